/*
 * Decodes percent escapes: each "%" followed by two hex digits of either case becomes that byte,
 * and every other character is copied unchanged.
 */
#include "zelvanto/text.hpp"

namespace zelvanto::text {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    // At least three characters must remain here, so a trailing "%4" or "%" is copied as text.
    if (text[i] == '%' && text.size() - i >= 3) {
      high = hex_digit_value(text[i + 1]);
      low = hex_digit_value(text[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      out.push_back(static_cast<char>(high << 4 | low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace zelvanto::text
