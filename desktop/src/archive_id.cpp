/*
 * Turns the FNV-1a hash of an archive's bytes into its 16-digit id text.
 */
#include "archive_id.hpp"

#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

namespace detail {

std::string id_text(std::uint64_t hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the last digit, four bits per step, so hash 0x1f gives "000000000000001f".
  for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = digits[hash & 0xf];
  return text;
}

}  // namespace detail

std::string archive_id(ByteView file) {
  detail::Fnv1a64 hash;
  hash.update(file);
  return detail::id_text(hash.value());
}

}  // namespace zelvanto::desktop
