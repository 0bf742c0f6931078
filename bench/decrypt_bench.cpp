// Decrypting a 256 MiB container: the reader against libsodium's own pull loop
// over the same chunks, each writing into a freshly allocated buffer of the
// payload's size. The reader should add only its framing (ratio <= 1.05).
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/archive.hpp"
#include "zelvanto/payload_buffer.hpp"

namespace {

using namespace zelvanto;
using Clock = std::chrono::steady_clock;

constexpr std::size_t payload_size = std::size_t{256} << 20;
constexpr std::size_t chunk_size = std::size_t{1} << 20;
constexpr int runs = 7;

// Locates one chunk's ciphertext inside the file. `size` is the length read from the chunk's
// 4-byte prefix, and it is passed whole to the pull.
struct Chunk {
  std::size_t offset;  // of the ciphertext
  std::size_t size;
};

std::vector<Chunk> chunks_of(ByteView file) {
  std::vector<Chunk> chunks;
  // Walks length-prefixed records from offset 102: a big-endian 4-byte length, then that many
  // bytes. The first ciphertext starts at 106, and the next prefix sits at 106 + n. The walk stops
  // once fewer than 4 bytes remain.
  for (std::size_t p = 102; p + 4 <= file.size();) {
    const std::size_t n = std::size_t{file[p]} << 24 | std::size_t{file[p + 1]} << 16 |
                          std::size_t{file[p + 2]} << 8 | file[p + 3];
    chunks.push_back({p + 4, n});
    p += 4 + n;
  }
  return chunks;
}

// libsodium alone: init-pull from the known data key, then one pull per chunk.
std::size_t pull_loop(ByteView file, const testsupport::Key& data_key, const std::vector<Chunk>& chunks,
                      std::uint8_t* out) {
  crypto_secretstream_xchacha20poly1305_state state;
  // The stream header is read at offset 78 and paired directly with the known data key, so this
  // loop skips every step that obtains that key from the master key.
  crypto_secretstream_xchacha20poly1305_init_pull(&state, file.data() + 78, data_key.data());
  std::size_t written = 0;
  for (const Chunk& chunk : chunks) {
    unsigned long long size = 0;
    unsigned char tag = 0;
    // Each pull appends its plaintext at `out + written` and reports its length in `size`. The tag
    // is not checked, and any authentication failure exits the bench.
    if (crypto_secretstream_xchacha20poly1305_pull(&state, out + written, &size, &tag, file.data() + chunk.offset,
                                                   chunk.size, nullptr, 0) != 0) {
      std::fprintf(stderr, "pull failed\n");
      std::exit(1);
    }
    written += size;
  }
  return written;
}

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps the compiler from dropping writes to a buffer that is freed unread.
void keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Uses decimal megabytes: 268435456 bytes in 0.1 s gives about 2684 MB/s.
double mb_per_s(double seconds) { return static_cast<double>(payload_size) / seconds / 1e6; }

}  // namespace

int main() {
  if (sodium_init() < 0) return 1;
  testsupport::Key master_key{};
  // The data key is chosen here and handed to the writer, so pull_loop can decrypt without the
  // master key.
  testsupport::Key data_key{};
  randombytes_buf(master_key.data(), master_key.size());
  randombytes_buf(data_key.data(), data_key.size());

  const Bytes payload = testsupport::pattern_bytes(payload_size);
  // 256 MiB / 1 MiB gives 256 chunks, each of 1 MiB of plaintext.
  const std::vector<std::size_t> sizes(payload_size / chunk_size, chunk_size);
  const Bytes file = testsupport::ContainerWriter(master_key).data_key(data_key).split(payload, sizes).write().bytes();
  const std::vector<Chunk> chunks = chunks_of(file);

  // Each run takes the best of `runs`, interleaved so drift hits all alike.
  double reader = 1e9, sodium_mapped = 1e9, sodium_new = 1e9, fresh_mapped = 1e9,
         fresh_new = 1e9, sodium_warm = 1e9;
  unsigned sink = 0;
  // Zeroed once before the loop, so its pages are already mapped and the warm figure excludes
  // page-fault cost.
  std::unique_ptr<std::uint8_t[]> warm(new std::uint8_t[payload_size]);
  std::memset(warm.get(), 0, payload_size);
  for (int run = 0; run < runs; ++run) {
    reader = std::min(reader, seconds_of([&] {
                        // Takes only the master key, so this figure also includes recovering the
                        // data key and parsing the framing.
                        auto result = decrypt_container(file, master_key);
                        if (!result || result->size() != payload_size) std::exit(1);
                        sink += result->data()[payload_size - 1];
                      }));
    sodium_mapped = std::min(sodium_mapped, seconds_of([&] {
                               PayloadBuffer out(payload_size);
                               // The buffer is allocated at full payload size; set_size then
                               // records how many bytes the pulls actually wrote.
                               out.set_size(pull_loop(file, data_key, chunks, out.data()));
                               sink += out.data()[payload_size - 1];
                             }));
    sodium_new = std::min(sodium_new, seconds_of([&] {
                            std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[payload_size]);
                            pull_loop(file, data_key, chunks, out.get());
                            keep(out.get());
                            sink += out[payload_size - 1];
                          }));
    sodium_warm = std::min(sodium_warm, seconds_of([&] {
                             pull_loop(file, data_key, chunks, warm.get());
                             keep(warm.get());
                           }));
    // These two timings measure allocation plus first touch with no decryption, showing how much
    // of each fresh-buffer figure comes from memory alone.
    fresh_mapped = std::min(fresh_mapped, seconds_of([&] {
                              PayloadBuffer out(payload_size);
                              std::memset(out.data(), 1, payload_size);
                              keep(out.data());
                              sink += out.data()[payload_size / 2];
                            }));
    fresh_new = std::min(fresh_new, seconds_of([&] {
                           std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[payload_size]);
                           std::memset(out.get(), 1, payload_size);
                           keep(out.get());
                           sink += out[payload_size / 2];
                         }));
  }

  std::printf("decrypt 256 MiB container, %zu chunks of 1 MiB, best of %d runs\n", chunks.size(), runs);
  std::printf("  decrypt_container      -> fresh PayloadBuffer     %8.0f MB/s  %7.1f ms\n", mb_per_s(reader),
              reader * 1e3);
  std::printf("  libsodium pull loop    -> fresh PayloadBuffer     %8.0f MB/s  %7.1f ms\n", mb_per_s(sodium_mapped),
              sodium_mapped * 1e3);
  std::printf("  libsodium pull loop    -> fresh new[] buffer      %8.0f MB/s  %7.1f ms\n", mb_per_s(sodium_new),
              sodium_new * 1e3);
  std::printf("  libsodium pull loop    -> warm buffer (no faults)   %8.0f MB/s  %7.1f ms\n", mb_per_s(sodium_warm),
              sodium_warm * 1e3);
  std::printf("fresh-buffer cost (allocate + first touch of 256 MiB)\n");
  std::printf("  PayloadBuffer (huge-page advised mmap)            %8.0f MB/s  %7.1f ms\n", mb_per_s(fresh_mapped),
              fresh_mapped * 1e3);
  std::printf("  new[]                                             %8.0f MB/s  %7.1f ms\n", mb_per_s(fresh_new),
              fresh_new * 1e3);
  // Compares the reader with the loop writing into the same kind of fresh buffer, so allocation
  // cost cancels out of the ratio.
  std::printf("ratio reader / libsodium loop, same fresh buffer kind: %.3f (goal <= 1.05)\n", reader / sodium_mapped);
  std::printf("ratio reader / libsodium loop into fresh new[]:         %.3f\n", reader / sodium_new);
  return sink == 0xdeadbeef ? 2 : 0;
}
