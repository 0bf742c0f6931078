// UTF-8 helpers for entry names, scene texts and the length rules of themes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvanto::utf8 {

// Valid bytes unchanged (a leading byte-order mark included); each maximal
// subpart of an ill-formed sequence becomes one U+FFFD.
std::string sanitize(std::span<const std::uint8_t> bytes);

// Whether the bytes are well-formed UTF-8.
bool is_valid(std::string_view text);

// Number of Unicode scalar values of valid UTF-8 text: the bytes that are not
// continuation bytes.
std::size_t scalar_count(std::string_view text);

}  // namespace zelvanto::utf8
