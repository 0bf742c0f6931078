// Small text helpers shared by the reader, the backend and the shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvanto::text {

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1.
int hex_digit_value(char c);

// Percent-decodes byte by byte: '%' and two hexadecimal digits become that
// byte; any other '%' stays a '%' and decoding goes on right after it, so
// "%%41" gives "%A"; every other byte, '+' included, is copied unchanged.
std::string percent_decode(std::string_view text);

}  // namespace zelvanto::text

// UTF-8 for entry names, file texts, scene texts and the length rules of themes.
namespace zelvanto::utf8 {

// Valid bytes unchanged (a leading byte-order mark included); each maximal
// subpart of an ill-formed sequence becomes one U+FFFD.
std::string sanitize(std::span<const std::uint8_t> bytes);
std::string sanitize(std::string_view bytes);

// Whether the bytes are well-formed UTF-8.
bool is_valid(std::string_view text);

// Number of Unicode scalar values of valid UTF-8 text: the bytes that are not
// continuation bytes.
std::size_t scalar_count(std::string_view text);

}  // namespace zelvanto::utf8
