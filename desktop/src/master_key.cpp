/*
 * Wipes master-key bytes with libsodium when a key is destroyed or moved from, and decodes the hex
 * setting into a key.
 */
#include <sodium.h>

#include "zelvanto/backend.hpp"
#include "zelvanto/text.hpp"

namespace zelvanto::desktop {

MasterKey::~MasterKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

// Zeroing the source after the copy leaves one live copy of the key.
MasterKey::MasterKey(MasterKey&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

MasterKey& MasterKey::operator=(MasterKey&& other) noexcept {
  if (this != &other) {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}

std::expected<MasterKey, std::string> decode_master_key(std::string_view hex) {
  MasterKey key;
  // The length is checked before any digit, so both short and long text fail with the same
  // message.
  if (hex.size() != 2 * key.bytes().size()) return std::unexpected("master-key no es hex");
  for (std::size_t i = 0; i < key.bytes().size(); ++i) {
    int high = text::hex_digit_value(hex[2 * i]);
    int low = text::hex_digit_value(hex[2 * i + 1]);
    // Returning here destroys `key`, whose destructor wipes the bytes already decoded.
    if (high < 0 || low < 0) return std::unexpected("master-key no es hex");
    // High digit first: "aF" gives 10 << 4 | 15 = 0xAF.
    key.bytes()[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

}  // namespace zelvanto::desktop
