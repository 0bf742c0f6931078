// Containers written by a script read from the input: chunks with valid tags
// and messages of any size, length fields that lie, stray bytes. Every one is
// a well-sealed header with a stream behind it, so the fuzzer reaches the
// chunk loop instead of failing at the header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "container_writer.hpp"
#include "fuzz_key.hpp"

namespace {

struct Script {
  const std::uint8_t* at;
  const std::uint8_t* end;
  std::uint8_t byte() { return at < end ? *at++ : 0; }
  zelvanto::ByteView take(std::size_t n) {
    n = std::min<std::size_t>(n, end - at);
    zelvanto::ByteView out(at, n);
    at += n;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelvanto::fuzz::use_repeatable_randomness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvanto::testsupport;
  Script script{data, data + size};
  ContainerWriter writer(zelvanto::fuzz::master_key);
  for (int steps = 0; script.at < script.end && steps < 64; ++steps) {
    const std::uint8_t op = script.byte();
    switch (op % 4) {
      case 0:
      case 1: {  // a chunk of up to 64 KiB with one of the four tags
        std::size_t n = script.byte() | (script.byte() & 0xFF) << 8;
        const std::vector<std::uint8_t> message(n, static_cast<std::uint8_t>(op));
        writer.chunk(message, static_cast<Tag>((op >> 2) % 4));
        break;
      }
      case 2: {  // a length field that says anything, then a few bytes
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = n << 8 | script.byte();
        writer.length_field(n);
        writer.raw(script.take(script.byte()));
        break;
      }
      default:
        writer.raw(script.take(script.byte() % 32));
    }
  }
  const auto file = writer.write().bytes();
  (void)zelvanto::decrypt_container(file, zelvanto::fuzz::master_key);
  return 0;
}
