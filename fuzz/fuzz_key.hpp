// What the fuzz targets and their seed writer share: the master key the seed
// containers are sealed under, and randomness that repeats, so one input
// always takes the same path.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "zelvanto/archive.hpp"

namespace zelvanto::fuzz {

inline constexpr std::array<std::uint8_t, master_key_size> master_key = [] {
  std::array<std::uint8_t, master_key_size> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
  return key;
}();

// libsodium's randomness replaced by a counter: containers written during a
// run (data keys, nonces, stream headers) are the same for the same input.
inline void use_repeatable_randomness() {
  static std::uint64_t counter = 0;
  static randombytes_implementation repeatable = {
      .implementation_name = [] { return "repeatable"; },
      .random = [] { return static_cast<std::uint32_t>(++counter * 0x9E3779B97F4A7C15ULL >> 32); },
      .stir = nullptr,
      .uniform = nullptr,
      .buf =
          [](void* buf, std::size_t size) {
            auto* out = static_cast<std::uint8_t*>(buf);
            for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(++counter * 0x9E3779B97F4A7C15ULL >> 56);
          },
      .close = nullptr,
  };
  randombytes_set_implementation(&repeatable);
  if (sodium_init() < 0) __builtin_trap();
}

}  // namespace zelvanto::fuzz
