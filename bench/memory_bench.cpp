// Peak memory of one open through the open command, for small files built to
// make it large and for large real content, each as a ratio to the archive's
// real content: the file plus the bytes it really decompresses to (the
// decrypted payload and what its entries inflate to). Goal: every ratio
// <= 2, the overlapping entries refused in milliseconds. Each case runs in
// a child process of its own, its peak reset just before the command.
// Then four concurrent requests for one 1 GiB media entry: the memory they
// add and how long they take together.
#include <libdeflate.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "container_writer.hpp"
#include "peak_memory.hpp"
#include "zelvanto/backend.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/master_key.hpp"
#include "zip_builder.hpp"

namespace {

using namespace zelvanto;
using namespace zelvanto::testsupport;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t MiB = std::size_t{1} << 20;

struct Case {
  std::string label;
  Bytes payload;             // the ZIP payload
  std::uint64_t inflated;    // what its entries really inflate to
};

ZipEntry deflated_entry(std::string name, Bytes data) {
  ZipEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = zip_deflated;
  return e;
}

ZipBuilder with_documents(std::string_view chat = R"({"messages":[]})") {
  ZipBuilder zip;
  zip.add_deflated("manifest.json", bytes_of(R"({"title":"Viaje"})"));
  zip.add_deflated("chat.json", bytes_of(chat));
  return zip;
}

Case overlapping() {
  constexpr std::size_t records = 48;
  const Bytes zeros(64 * MiB, 0);
  const Bytes stream = deflate_bytes(zeros);
  const std::uint32_t crc = libdeflate_crc32(0, zeros.data(), zeros.size());
  ZipBuilder zip = with_documents();
  zip.add(deflated_entry("media/0.bin", zeros));
  const std::uint64_t first = zip.build_layout().local_offsets.back();
  for (std::size_t i = 1; i < records; ++i) {
    // Only a directory record, pointing at the first entry's header and stream.
    ZipEntry e = deflated_entry("media/" + std::to_string(i) + ".bin", {});
    e.stored_bytes = Bytes{};
    e.local_offset = first;
    e.compressed_size = stream.size();
    e.size = zeros.size();
    e.crc = crc;
    zip.add(std::move(e));
  }
  return {"48 records sharing one 64 MiB deflate stream", zip.build(), 0};
}

Case empty_items() {
  std::string chat = "[";
  chat.reserve(64 * MiB + 2);
  while (chat.size() < 64 * MiB) chat += chat.size() == 1 ? "{}" : ",{}";
  chat += "]";
  return {"chat.json of 64 MiB [{},{},...], deflated", with_documents(chat).build(), chat.size()};
}

Case lying_sizes() {
  ZipBuilder zip;
  for (const char* name : {"manifest.json", "chat.json"}) {
    ZipEntry e = deflated_entry(name, {});
    e.stored_bytes = pattern_bytes(256 * 1024 + 4096, name[0]);  // junk, yet long enough for the claim
    e.size = 256 * MiB;
    zip.add(std::move(e));
  }
  return {"manifest and chat claiming 256 MiB each, junk deflate data", zip.build(), 0};
}

Case bomb() {
  ZipBuilder zip = with_documents();
  zip.add(deflated_entry("media/zeros.bin", Bytes(1024 * MiB, 0)));
  return {"a real 1 GiB deflate bomb (one media entry)", zip.build(), 1024 * MiB};
}

Case empty_entries(std::size_t n, std::string label) {
  ZipBuilder zip = with_documents();
  for (std::size_t i = 0; i < n; ++i) zip.add_stored("media/" + std::to_string(i), {});
  return {std::move(label), zip.build(), 0};
}

Case blanks() {
  std::string chat(300 * MiB, ' ');
  chat.front() = '[';
  chat.back() = ']';
  return {"chat.json of 300 MiB of blanks, deflated", with_documents(chat).build(), chat.size()};
}

struct Measured {
  std::size_t peak_kib;
  double seconds;
  bool opened;
  char answer[160];
};

// Runs `work` in a child with its peak reset first; the peak it adds and the
// time it takes come back through a pipe.
template <typename Work>
Measured in_child(Work work) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Measured m{};
    reset_peak_resident();
    const std::size_t before = peak_resident_kib();
    const auto start = Clock::now();
    work(m);
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peak_kib = peak_resident_kib() - before;
    if (write(fds[1], &m, sizeof m) != sizeof m) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Measured m{};
  const bool got = read(fds[0], &m, sizeof m) == sizeof m;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!got) std::snprintf(m.answer, sizeof m.answer, "child failed (status %d)", status);
  return m;
}

void open_command(const fs::path& path, Measured& m) {
  desktop::Opened opened;
  auto answer = desktop::handle_command("open_zelvanto_path", json::write(json::Value{{"path", path.string()}}), opened);
  m.opened = answer && answer->ok;
  std::snprintf(m.answer, sizeof m.answer, "%s", m.opened ? "opened" : answer ? answer->json.c_str() : "not handled");
}

}  // namespace

int main() {
  const auto key = key_from_hex(build::master_key_hex);
  const fs::path dir = fs::temp_directory_path() / ("zelvanto-memory-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::vector<std::function<Case()>> makers = {
      [] { return Case{"(fixed cost: the smallest archive)", with_documents().build(), 0}; },
      overlapping, empty_items, lying_sizes, bomb,
      [] { return empty_entries(100000, "100k empty entries"); },
      [] { return empty_entries(1000000, "1M empty entries"); },
      blanks,
  };

  std::printf("peak memory of one open through the open command (content = file + payload + inflated bytes)\n");
  std::printf("%-58s %10s %12s %12s %10s %8s  %s\n", "case", "file", "content", "peak", "time", "ratio", "outcome");
  const fs::path path = dir / "case.zelvanto";
  for (const auto& make : makers) {
    std::string label;
    std::uint64_t file_size = 0, content = 0;
    {
      Case c = make();
      const Bytes file = seal(c.payload, key);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
      label = c.label;
      file_size = file.size();
      content = file.size() + c.payload.size() + c.inflated;
    }
    const Measured m = in_child([&](Measured& out) { open_command(path, out); });
    std::printf("%-58s %8.2f MB %9.2f MB %9.2f MB %7.1f ms %8.2f  %.60s\n", label.c_str(), file_size / 1e6,
                content / 1e6, m.peak_kib * 1024 / 1e6, m.seconds * 1e3, m.peak_kib * 1024.0 / content, m.answer);
  }

  // One 1 GiB media entry (inflated from a small file), requested four times
  // at once, each answer read to its end as the web view would.
  {
    Case c = bomb();
    const Bytes file = seal(c.payload, key);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  }
  const Measured m = in_child([&](Measured& out) {
    desktop::Opened opened;
    const auto answer =
        desktop::handle_command("open_zelvanto_path", json::write(json::Value{{"path", path.string()}}), opened);
    const std::string id = json::parse(answer->json)->at("id").get<std::string>();
    reset_peak_resident();
    const std::size_t before = peak_resident_kib();
    const auto start = Clock::now();
    std::vector<std::thread> requests;
    std::vector<std::uint64_t> sums(4);
    for (std::size_t r = 0; r < sums.size(); ++r) {
      requests.emplace_back([&, r] {
        const HttpResponse response = desktop::handle_archive_request("/" + id + "/zeros.bin", opened);
        std::uint64_t sum = response.body.size();
        for (std::size_t at = 0; at < response.body.size(); at += 4096) sum += response.body.data()[at];
        sums[r] = sum;
      });
    }
    for (auto& t : requests) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::snprintf(out.answer, sizeof out.answer, "4 requests: +%.1f MB, %.1f ms, %s", (peak_resident_kib() - before) / 1024.0 * 1.048576,
                  seconds * 1e3, sums[0] == 1024 * MiB ? "whole entry each" : "WRONG BODY");
  });
  std::printf("one 1 GiB media entry requested 4 times at once: %s\n", m.answer);
  fs::remove_all(dir);
  return 0;
}
