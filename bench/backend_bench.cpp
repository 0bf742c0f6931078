// The backend's own share of the work, as ratios of what it sits on:
// 1. the open command's JSON work (rewriting manifest.json and chat.json into
//    the OpenResult answer) against open_archive of the same archive, shaped
//    like the reader's benchmark: 1024 stored media of 256 KiB plus a deflated
//    100k-message chat.json (goal <= 0.5);
// 2. the scheme handler serving a 10 MiB entry against one memcpy of it
//    (goal <= 1.5).
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/archive.hpp"
#include "zelvanto/backend.hpp"
#include "zelvanto/json.hpp"
#include "zip_builder.hpp"

namespace {

using namespace zelvanto;
using Clock = std::chrono::steady_clock;

constexpr std::size_t media_size = std::size_t{256} << 20;
constexpr std::size_t media_entries = 1024;
constexpr int messages = 100'000;
constexpr std::size_t entry_size = std::size_t{10} << 20;

// Measures wall time on the steady clock, so system clock changes cannot skew the result; the
// result is in seconds as a double.
double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// This empty asm takes the pointer as an input and clobbers memory, so the compiler must treat the
// pointed-to bytes as read and cannot drop the writes before it.
void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Only views the string's bytes without copying, so the view is valid only while `text` lives.
ByteView as_bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// A chat.json shaped like an exported conversation: ~165 bytes a message,
// some attachments, some edits, non-ASCII text and escapes.
std::string chat_json() {
  // The five texts are used in turn by `i % 5`. They cover accents, an emoji, an escaped quote and
  // an embedded newline, so the writer and the rewrite both handle non-ASCII text and escapes.
  const char* texts[] = {
      "¿Nos vemos mañana a las diez en la estación? Llevo el café ☕",
      "Vale, perfecto. \"Puntual\" esta vez, eh 😄",
      "Mira la foto del viaje\nque hicimos en junio",
      "ok, luego te llamo",
      "Recuerda traer el cargador, el adaptador y las entradas del museo para el sábado, que luego no hay manera",
  };
  // Each message is written on its own and joined with commas, so the whole array is never held as
  // one json::Value.
  std::string chat = R"({"messages":[)";
  for (int i = 0; i < messages; ++i) {
    if (i > 0) chat += ',';
    // Every fourth message replies to message `i / 2` and the others carry null. Message 8, for
    // example, has replyTo "m4".
    json::Value message = {{"id", "m" + std::to_string(i)},
                           {"ts", 1'690'000'000'000LL + 37'000LL * i},
                           {"sender", i % 3 == 0 ? "Luis" : "Ana"},
                           {"kind", i % 10 == 0 ? "photo" : "text"},
                           {"text", texts[i % 5]},
                           {"replyTo", i % 4 == 0 ? json::Value("m" + std::to_string(i / 2)) : json::Value()}};
    if (i % 10 == 0) {
      message["attachment"] = {{"name", "p" + std::to_string(i) + ".jpg"}, {"mime", "image/jpeg"}, {"size", 123456}};
    }
    message["edited"] = i % 17 == 0;
    chat += json::write(message);
  }
  return chat + "]}";
}

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  testsupport::Key key{};
  randombytes_buf(key.data(), key.size());
  // sodium_bin2hex writes two digits per byte plus a terminating NUL. Passing `size() + 1` lets
  // that NUL land in the string's own terminator slot.
  std::string key_hex(64, '0');
  sodium_bin2hex(key_hex.data(), key_hex.size() + 1, key.data(), key.size());

  // 1. The open command.
  const std::string manifest =
      R"({"title":"Viaje a Lisboa","displayName":"Ana y Luis","meSender":"Ana","participants":["Ana","Luis"],)"
      R"("dateRange":{"from":"2023-06-01","to":"2024-01-31"},"skin":"classic"})";
  const std::string chat = chat_json();
  Bytes file;
  {
    testsupport::ZipBuilder zip;
    zip.add_stored("manifest.json", as_bytes(manifest));
    zip.add_deflated("chat.json", as_bytes(chat));
    for (std::size_t i = 0; i < media_entries; ++i) {
      zip.add_stored("media/" + std::to_string(i) + ".jpg",
                     testsupport::pattern_bytes(media_size / media_entries, static_cast<std::uint32_t>(i + 1)));
    }
    // The builder sits in its own block, so its buffers are freed before anything is timed.
    file = testsupport::seal(zip.build(), key);
  }

  constexpr int runs = 5;
  // Each figure starts high, so the first run's time always replaces it. After that, std::min
  // keeps the best of `runs`.
  double open = 1e9, write = 1e9, command = 1e9, id = 1e9;
  std::size_t answer_size = 0;
  // Folds a byte of each result into `sink`, which decides the exit code at the end, so none of
  // the timed work can be optimised away.
  unsigned sink = 0;
  for (int run = 0; run < runs; ++run) {
    std::expected<Archive, std::string> archive;
    open = std::min(open, seconds_of([&] { archive = open_archive(file, key); }));
    if (!archive) {
      std::fprintf(stderr, "open_archive: %s\n", archive.error().c_str());
      return 1;
    }
    write = std::min(write, seconds_of([&] {
                       auto text = desktop::open_result_json(*archive, "0123456789abcdef");
                       // Exits on failure, so a failed rewrite is never recorded as a fast one.
                       if (!text) std::exit(1);
                       answer_size = text->size();
                       sink += static_cast<unsigned char>(text->back());
                     }));
    id = std::min(id, seconds_of([&] { sink += desktop::archive_id(file).back(); }));
    // Assigning an error destroys this run's Archive before the whole command builds its own, so
    // the two are never resident together.
    archive = std::unexpected(std::string());
    // Each run gets a new Opened, so no earlier run's entry is carried into the command's timing.
    desktop::Opened opened;
    command = std::min(command, seconds_of([&] {
                         auto text = desktop::open_zelvanto(file, key_hex, opened);
                         if (!text) std::exit(1);
                         sink += static_cast<unsigned char>(text->back());
                       }));
  }
  std::printf("open command on a %.0f MiB archive: %zu stored media entries + deflated chat.json of %.1f MB (%d messages), best of %d\n",
              file.size() / 1048576.0, media_entries, chat.size() / 1e6, messages, runs);
  std::printf("  open_archive                                    %8.1f ms\n", open * 1e3);
  std::printf("  rewrite the documents into the OpenResult answer %7.1f ms  %6.0f MB/s  (%.1f MB)\n", write * 1e3,
              answer_size / write / 1e6, answer_size / 1e6);
  std::printf("  archive id alone (hashed beside the reader)     %8.1f ms\n", id * 1e3);
  std::printf("  whole open_zelvanto, bytes in memory            %8.1f ms\n", command * 1e3);
  std::printf("ratio JSON rewrite / open_archive: %.3f (goal <= 0.5)\n", write / open);
  std::printf("ratio whole command / open_archive: %.3f\n", command / open);

  // 2. The scheme handler.
  desktop::Opened opened;
  {
    // The Archive's media entry is only a view into `*storage`. Sharing ownership through
    // `archive.storage` keeps those bytes alive as long as the Archive.
    auto storage = std::make_shared<Bytes>(testsupport::pattern_bytes(entry_size, 7));
    Archive archive;
    archive.media.emplace("clip.mp4", ByteView(*storage));
    archive.storage = storage;
    opened.insert("00c00f17f1675104", std::move(archive));
  }
  // Uses the same seed and size as the served entry, so memcpy and the handler move identical
  // bytes.
  const Bytes source = testsupport::pattern_bytes(entry_size, 7);
  // Filling with 1 touches every page before timing, so the memcpy baseline pays no page faults.
  std::vector<std::uint8_t> target(entry_size, 1);
  constexpr int requests = 200;
  std::vector<double> served, copied, fresh;
  for (int i = 0; i < requests; ++i) {
    served.push_back(seconds_of([&] {
      HttpResponse response = desktop::handle_archive_request("zelvanto://localhost/00c00f17f1675104/clip.mp4", opened);
      // Status and size are checked in every request, so a short or failed answer ends the bench
      // instead of looking fast.
      if (response.status != 200 || response.body.size() != entry_size) std::exit(1);
      sink += response.body.data()[entry_size - 1];
    }));
    copied.push_back(seconds_of([&] {
      std::memcpy(target.data(), source.data(), entry_size);
      keep(target.data());
    }));
    // Measures allocation, page faults and the copy together, which a fresh response body also
    // pays.
    fresh.push_back(seconds_of([&] {
      std::vector<std::uint8_t> body(source.begin(), source.end());
      keep(body.data());
      sink += body[entry_size - 1];
    }));
  }
  // Takes a copy and sorts it. With 200 samples it returns element 100, the upper of the two
  // middle values.
  auto median = [](std::vector<double> v) {
    std::ranges::sort(v);
    return v[v.size() / 2];
  };
  std::printf("scheme handler, 10 MiB entry, median of %d requests\n", requests);
  std::printf("  handle_archive_request                         %8.3f ms  first request %.3f ms\n",
              median(served) * 1e3, served.front() * 1e3);
  std::printf("  memcpy into a warm buffer                      %8.3f ms\n", median(copied) * 1e3);
  std::printf("  copy into a fresh std::vector                  %8.3f ms\n", median(fresh) * 1e3);
  std::printf("ratio handler / memcpy: %.3f (goal <= 1.5)\n", median(served) / median(copied));
  return sink == 0xdeadbeef ? 2 : 0;
}
