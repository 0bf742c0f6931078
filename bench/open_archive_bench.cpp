// open_archive on large archives, as ratios against bounds measured in the
// same run:
//   1. 256 MiB of stored media plus a deflated 100k-message chat.json, against
//      decrypting the same chunks into one fresh huge-page-advised buffer plus
//      the CRC-32 of the payload (goal <= 1.15); and the peak resident memory
//      during the open beyond the file itself (goal <= 1.2 x the file size).
//   2. A deflated 50 MiB chat.json, against decrypting plus inflating it alone
//      (goal <= 1.15).
#include <libdeflate.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/archive.hpp"
#include "zelvanto/payload_buffer.hpp"
#include "zip_builder.hpp"

namespace {

using namespace zelvanto;
using namespace zelvanto::testsupport;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 11;

std::string chat_json(std::size_t messages) {
  static const char* words[] = {"hola", "qué", "tal", "mañana", "vamos", "al", "cine", "sí", "no", "claro",
                                "foto", "jaja", "después", "te", "llamo", "perfecto", "nos", "vemos", "ok", "🙂"};
  std::uint32_t x = 12345;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  std::string s = "{\"messages\":[";
  for (std::size_t i = 0; i < messages; ++i) {
    if (i) s += ',';
    s += "{\"id\":\"" + std::to_string(i) + "\",\"ts\":" + std::to_string(1600000000 + i * 37) + ",\"sender\":\"" +
         (next() % 2 ? "Ana" : "Luis") + "\",\"kind\":\"text\",\"text\":\"";
    int n = 9 + next() % 22;
    for (int w = 0; w < n; ++w) {
      if (w) s += ' ';
      s += words[(next() >> 8) % 20];
    }
    s += "\"}";
  }
  return s + "]}";
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Decrypts every chunk of `file` into one fresh buffer advised for huge pages,
// sized from the chunk lengths. No checks beyond what the work needs.
PayloadBuffer decrypt_only(ByteView file, const Key& master) {
  std::uint8_t data_key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  if (crypto_secretbox_open_easy(data_key, file.data() + 30, crypto_secretbox_MACBYTES + sizeof data_key, file.data() + 6,
                                 master.data()) != 0) {
    std::abort();
  }
  crypto_secretstream_xchacha20poly1305_state st;
  crypto_secretstream_xchacha20poly1305_init_pull(&st, file.data() + 78, data_key);
  std::size_t total = 0;
  for (std::size_t p = 102; p + 4 <= file.size(); p += 4 + be32(file.data() + p)) total += be32(file.data() + p) - 17;
  PayloadBuffer out(total);
  std::size_t written = 0;
  for (std::size_t p = 102; p + 4 <= file.size(); p += 4 + be32(file.data() + p)) {
    unsigned long long m = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&st, out.data() + written, &m, &tag, file.data() + p + 4,
                                                   be32(file.data() + p), nullptr, 0) != 0) {
      std::abort();
    }
    written += m;
  }
  out.set_size(written);
  sodium_memzero(data_key, sizeof data_key);
  return out;
}

template <typename F>
double seconds(F&& f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Each round measures the bound and the open right after each other; the
// ratio of each pair shares the machine's state of the moment (fresh huge
// pages come and go), so the median of those ratios is the figure to read.
void print_times(const char* bound_label, const std::vector<double>& bound, const std::vector<double>& open) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < bound.size(); ++r) ratios.push_back(open[r] / bound[r]);
  std::printf("  bound (%s): median %.1f ms, fastest %.1f ms\n", bound_label, median(bound) * 1e3,
              fastest(bound) * 1e3);
  std::printf("  open_archive: median %.1f ms, fastest %.1f ms\n", median(open) * 1e3, fastest(open) * 1e3);
  std::printf("  ratio open / bound = %.3f (median of the rounds' ratios; fastest against fastest %.3f; goal <= 1.15)\n",
              median(ratios), fastest(open) / fastest(bound));
}

// Resident set figures of this process, in bytes ("VmRSS", "VmHWM").
std::size_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field) + 1)) * 1024;
  }
  return 0;
}

bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

void keep(const Archive& a) {
  static volatile std::size_t sink;
  sink = sink + a.media.size() + a.chat_bytes.size();
}

void stored_media(const Key& key) {
  const std::size_t media_count = 1024, media_size = 256 << 10;
  const std::string chat = chat_json(100'000);
  Bytes file;
  {
    ZipBuilder b;
    b.add_stored("manifest.json", bytes_of("{\"title\":\"bench\"}"));
    b.add_deflated("chat.json", bytes_of(chat));
    for (std::size_t i = 0; i < media_count; ++i) {
      b.add_stored("media/" + std::to_string(i) + ".jpg", pattern_bytes(media_size, static_cast<std::uint32_t>(i + 1)));
    }
    file = seal(b.build(), key);
  }
  std::printf("archive 1: %zu stored media of %zu KiB + deflated chat.json of %.1f MB (100k messages); file %.1f MiB\n",
              media_count, media_size >> 10, chat.size() / 1e6, file.size() / 1048576.0);

  std::vector<double> bound, open, decrypt;
  for (int r = 0; r < rounds; ++r) {
    bound.push_back(seconds([&] {
      PayloadBuffer p = decrypt_only(file, key);
      static volatile std::uint32_t crc;
      crc = crc + libdeflate_crc32(0, p.data(), p.size());
    }));
    decrypt.push_back(seconds([&] {
      if (!decrypt_container(file, key)) std::abort();
    }));
    open.push_back(seconds([&] {
      auto a = open_archive(file, key);
      if (!a) std::abort();
      keep(*a);
    }));
  }
  print_times("decrypt into one fresh huge-page buffer + CRC-32 of the payload", bound, open);
  std::printf("  the container's decryption alone (decrypt_container), for scale: median %.1f ms\n", median(decrypt) * 1e3);

  // Peak memory of one open, beyond what was resident before it (the file included).
  std::size_t before = status_kib("VmRSS:");
  if (!reset_peak()) {
    std::printf("  peak memory: /proc/self/clear_refs not writable, not measured\n");
    return;
  }
  {
    auto a = open_archive(file, key);
    if (!a) std::abort();
    keep(*a);
  }
  std::size_t peak = status_kib("VmHWM:");
  double extra = peak > before ? static_cast<double>(peak - before) : 0.0;
  std::printf("  peak resident memory during the open beyond the file: %.1f MiB = %.3f x the file size (goal <= 1.2)\n",
              extra / 1048576.0, extra / file.size());
}

void deflated_chat(const Key& key) {
  std::string chat = chat_json(300'000);
  Bytes zip = ZipBuilder().add_stored("manifest.json", bytes_of("{}")).add_deflated("chat.json", bytes_of(chat)).build();
  Bytes compressed = deflate_bytes(bytes_of(chat));
  Bytes file = seal(zip, key);
  std::printf("archive 2: deflated chat.json of %.1f MiB (%.1f MiB compressed); file %.1f MiB\n",
              chat.size() / 1048576.0, compressed.size() / 1048576.0, file.size() / 1048576.0);

  // The deflate data's place in the payload: after the manifest's local header and data.
  const std::size_t manifest_end = 30 + 13 + 2;
  const std::size_t chat_data = manifest_end + 30 + 9;
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::vector<double> bound, open;
  for (int r = 0; r < rounds; ++r) {
    bound.push_back(seconds([&] {
      PayloadBuffer p = decrypt_only(file, key);
      PayloadBuffer out(chat.size());
      if (libdeflate_deflate_decompress(d, p.data() + chat_data, compressed.size(), out.data(), chat.size(), nullptr) !=
          LIBDEFLATE_SUCCESS) {
        std::abort();
      }
    }));
    open.push_back(seconds([&] {
      auto a = open_archive(file, key);
      if (!a || a->chat_bytes.size() != chat.size()) std::abort();
    }));
  }
  libdeflate_free_decompressor(d);
  print_times("decrypt + inflate into a fresh huge-page buffer", bound, open);
}

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  Key key{};
  randombytes_buf(key.data(), key.size());
  std::printf("open_archive benchmark (%d rounds, each measuring the bound and then the open)\n", rounds);
  stored_media(key);
  deflated_chat(key);
  return 0;
}
