// Small text helpers shared by the reader, the backend and the shell.
#pragma once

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
