// The archive id's hash, incremental so a large file can be hashed in pieces.
#pragma once

#include <cstdint>
#include <string>

#include "zelvanto/archive.hpp"

namespace zelvanto::desktop::detail {

class Fnv1a64 {
 public:
  void update(ByteView bytes) {
    std::uint64_t h = hash_;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
    hash_ = h;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Exactly 16 lower-case hexadecimal digits, leading zeros kept.
std::string id_text(std::uint64_t hash);

}  // namespace zelvanto::desktop::detail
