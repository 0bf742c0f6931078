/*
 * Tests utf8::sanitize, which replaces ill-formed UTF-8 with U+FFFD, and utf8::scalar_count, on
 * short byte strings.
 */
#include "zelvanto/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zelvanto::utf8::sanitize;
using zelvanto::utf8::scalar_count;

std::string sanitized(const std::string& bytes) {
  return sanitize(std::string_view(bytes));
}

// U+FFFD encoded in UTF-8, the replacement that each ill-formed part becomes.
const std::string fffd = "\xEF\xBF\xBD";

struct SanitizeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

TEST(Utf8Sanitize, OneReplacementPerMaximalSubpart) {
  // The replacement counts follow from which second bytes a lead byte allows. E0 needs A0–BF and
  // ED needs 80–9F, so E0 80 80 and ED A0 80 each give three. F4 needs 80–8F, so F4 90 80 80 gives
  // four. A truncated but well-begun sequence such as E2 82 gives one.
  const std::vector<SanitizeCase> cases = {
      {"empty", "", ""},
      {"valid text unchanged", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
      {"byte-order mark kept", "\xEF\xBB\xBFhola", "\xEF\xBB\xBFhola"},
      // The worked example of the Unicode Standard (chapter 3, U+FFFD substitution).
      {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"},
      {"lone continuation bytes", "\x80\xBF", fffd + fffd},
      {"C0/C1 leads are never valid", "\xC0\xAF\xC1\xBF", fffd + fffd + fffd + fffd},
      {"F5 and above are never valid", "\xF5\x80\xFF", fffd + fffd + fffd},
      {"overlong three-byte form", "\xE0\x80\x80", fffd + fffd + fffd},
      {"surrogate code point", "\xED\xA0\x80", fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"truncated sequence at the end", "ab\xE2\x82", "ab" + fffd},
      {"truncated sequence before ASCII",
       "\xF0\x9F\x98"
       "A",
       fffd + "A"},
      {"highest scalar value kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitized(c.bytes), c.text) << c.name;
  }
}

// 'a€😀' is 8 bytes but only 3 scalar values.
TEST(Utf8ScalarCount, CountsScalarValuesNotBytes) {
  EXPECT_EQ(scalar_count(""), 0u);
  EXPECT_EQ(scalar_count("abc"), 3u);
  EXPECT_EQ(scalar_count("\xC3\xA9\xC3\xA9"), 2u);
  EXPECT_EQ(scalar_count("a\xE2\x82\xAC\xF0\x9F\x98\x80"), 3u);
}

}  // namespace
