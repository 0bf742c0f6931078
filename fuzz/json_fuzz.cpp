// The JSON reader: a value it reads is written and reads back the same, the
// rewrite gives what writing the parsed value gives, and a refusal is the
// same text both ways and valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelvanto/json.hpp"
#include "zelvanto/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvanto;
  const std::span<const std::uint8_t> text(data, size);
  auto value = json::parse(text);
  std::string rewritten;
  auto done = json::rewrite(text, rewritten);
  if (!value) {
    if (done || done.error() != value.error() || !utf8::is_valid(value.error())) __builtin_trap();
    return 0;
  }
  const std::string written = json::write(*value);
  if (!done || rewritten != written) __builtin_trap();
  auto again = json::parse(written);
  if (!again || json::write(*again) != written) __builtin_trap();
  return 0;
}
