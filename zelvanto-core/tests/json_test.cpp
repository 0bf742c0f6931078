/*
 * Checks zelvanto::json's three entry points against one another. parse builds a Value, write
 * renders a Value as compact JSON, and rewrite turns raw bytes directly into that same compact
 * text. For every accepted text, rewrite's output must equal write of parse's Value; for every
 * refused text, both must give the identical error string. The rules pinned here are strict JSON
 * only, at most 127 levels of nesting, keys written in ascending byte order with later duplicates
 * winning, numbers kept as unsigned, signed or double, and error texts that begin with a line and
 * a character column.
 */
#include "zelvanto/json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zelvanto/text.hpp"

namespace {

using zelvanto::json::Value;

std::expected<Value, std::string> parse_text(const std::string& text) {
  return zelvanto::json::parse(text);
}

// The text rewrite() appends, or its failure text.
std::expected<std::string, std::string> rewritten(const std::string& text) {
  std::string out;
  auto done = zelvanto::json::rewrite(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
  if (!done) return std::unexpected(done.error());
  return out;
}

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each opener `{"k":` is 5 characters, so depth d puts the last `{` at column 5(d-1)+1.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"k\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

struct ParsedCase {
  const char* name;
  std::string text;
  std::string written;  // the value written back as compact JSON
};

TEST(JsonParse, AcceptsStrictJsonAndWritesItCompactly) {
  const std::vector<ParsedCase> cases = {
      {"keys in ascending byte order", R"({"b":1,"a":2,"B":3,"é":4,"":0})", R"({"":0,"B":3,"a":2,"b":1,"é":4})"},
      {"later duplicate key replaces the earlier", R"({"a":1,"b":2,"a":{"x":[3]}})", R"({"a":{"x":[3]},"b":2})"},
      {"white space around the value", " \t\r\n[1 , 2]\n\t\r ", "[1,2]"},
      {"a scalar as the whole text", "\"x\"", "\"x\""},
      {"escapes decoded", R"("\u00e9\ud83d\ude00\/\n\u0000")", "\"é😀/\\n\\u0000\""},
      {"127 nested arrays", nested_arrays(127), nested_arrays(127)},
      {"127 nested objects", nested_objects(127), nested_objects(127)},
      {"depth counts nesting, not containers", "[" + nested_arrays(126) + "," + nested_arrays(126) + "]",
       "[" + nested_arrays(126) + "," + nested_arrays(126) + "]"},
  };
  for (const auto& c : cases) {
    const auto value = parse_text(c.text);
    ASSERT_TRUE(value.has_value()) << c.name << ": " << value.error();
    EXPECT_EQ(zelvanto::json::write(*value), c.written) << c.name;
    EXPECT_EQ(rewritten(c.text), c.written) << c.name;
  }
}

// rewrite() writes an object straight through while its keys ascend and
// buffers it from the first key out of order: every way in and out of that
// switch gives what write() gives for the parsed value.
TEST(JsonRewrite, WritesWhatWriteWritesForTheParsedValue) {
  // The texts cover out-of-order keys nested inside in-order objects, a duplicate key replacing an
  // earlier large value, keys that need escaping, number extremes, empty containers, and bare
  // scalars. These exercise every switch between streaming and buffering.
  const std::vector<std::string> texts = {
      R"({"a":1,"b":[{"d":1,"c":2}],"c":{"x":[1,{"z":0,"y":1}]}})",
      R"({"a":{"big":[1,2,3]},"b":2,"a":3})",
      R"({"b":1,"a":{"d":{"f":1,"e":2},"c":3},"b":{"k":[{},[]]}})",
      R"({"a":1,"a":2,"a":{"a":[]}})",
      R"([{"id":1,"ts":2,"sender":"x","text":"\u00e9\"\\"},{"kind":null,"edited":true}])",
      R"({"\u0000":1,"\"":2,"\\":3,"é":4,"e":5,"":6})",
      R"({"z":[-0,0,-1,1.5e300,18446744073709551615,-9223372036854775808,1E2,0.1]})",
      R"([[],{},[{}],{"":{}}])",
      R"("only a text")",
      " 7 ",
      nested_objects(127),
  };
  for (const auto& text : texts) {
    const auto value = parse_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    EXPECT_EQ(rewritten(text), zelvanto::json::write(*value)) << text;
  }
}

// value is compared through get<double>, which works for all three number kinds.
struct NumberCase {
  const char* text;
  Value::value_t kind;
  double value;
};

// The boundaries: 18446744073709551615 is unsigned and one more becomes a double.
// -9223372036854775808 is signed and one less becomes a double. Any fraction or exponent gives a
// double, even "1.0".
TEST(JsonParse, NumbersKeepThreeKinds) {
  using enum Value::value_t;
  const std::vector<NumberCase> cases = {
      {"0", number_unsigned, 0},
      {"18446744073709551615", number_unsigned, 18446744073709551615.0},
      {"-1", number_integer, -1},
      {"-9223372036854775808", number_integer, -9223372036854775808.0},
      {"1.0", number_float, 1},
      {"1E-2", number_float, 0.01},
      {"18446744073709551616", number_float, 18446744073709551616.0},
      {"-9223372036854775809", number_float, -9223372036854775809.0},
  };
  for (const auto& c : cases) {
    const auto value = parse_text(c.text);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(value->type(), c.kind) << c.text;
    EXPECT_EQ(value->get<double>(), c.value) << c.text;
  }
  // "-0" is no negative integer; it stays the double -0.0.
  const auto minus_zero = parse_text("-0");
  ASSERT_TRUE(minus_zero.has_value());
  EXPECT_TRUE(minus_zero->is_number_float());
  EXPECT_TRUE(std::signbit(minus_zero->get<double>()));
}

struct FailureCase {
  const char* name;
  std::string text;
  std::string message_start;  // where the fault is, and its kind
};

TEST(JsonParse, RefusesAnythingButOneStrictJsonText) {
  // Columns are 1-based characters. "{}{}" fails at column 3, where the second value begins. A
  // byte-order mark is named only at column 1. For 128 objects, 127 openers of 5 characters take
  // 635 columns, so the 128th `{` is at column 636. In the strings row, `["[[{\"",` is 9
  // characters, so the 127th bracket that follows sits at column 136 and is the 128th level.
  const std::vector<FailureCase> cases = {
      {"empty input", "", "line 1, column 1: "},
      {"byte-order mark", "\xEF\xBB\xBF{}", "line 1, column 1: byte-order mark"},
      {"byte-order mark after white space", " \xEF\xBB\xBF{}", "line 1, column 2: "},
      {"a second value", "{}{}", "line 1, column 3: "},
      {"text after the value", "[1] x", "line 1, column 5: "},
      {"NUL byte after the value", std::string("{} \0x", 5), "line 1, column 4: NUL byte"},
      {"NUL byte where a value belongs", std::string("[1,\0]", 5), "line 1, column 4: unexpected NUL byte"},
      {"NUL byte in a string", std::string("[\"a\0\"]", 6), "line 1, column 4: "},
      {"form feed is not JSON white space", "\f1", "line 1, column 1: "},
      {"no-break space is not JSON white space", "1\xC2\xA0", "line 1, column 2: "},
      {"block comment", "[1 /* c */]", "line 1, column 4: "},
      {"line comment", "// c\n[1]", "line 1, column 1: "},
      {"trailing comma in an array", "[1,]", "line 1, column 4: "},
      {"trailing comma in an object", "{\"a\":1,}", "line 1, column 8: "},
      {"single quotes", "['a']", "line 1, column 2: "},
      {"key that is not a text", "{1:2}", "line 1, column 2: "},
      {"NaN", "NaN", "line 1, column 1: "},
      {"plus sign", "+1", "line 1, column 1: "},
      {"leading zero", "01", "line 1, column 2: "},
      {"fraction without digits", "1.]", "line 1, column 3: "},
      {"number out of range", "[1e400]", "line 1, column 6: number overflow"},
      {"unescaped control character", "\"a\tb\"", "line 1, column 3: "},
      {"ill-formed UTF-8 in a string", "\"\xC3\x28\"", "line 1, column 3: "},
      {"encoded surrogate in a string", "\"\xED\xA0\x80\"", "line 1, column 3: "},
      {"unterminated array", "[1,\n 2", "line 2, column 3: "},
      {"line and column of a later line", "{\n  \"a\": 1,\n  \"b\": x\n}", "line 3, column 8: "},
      {"columns count characters, not bytes", "[\"\xC3\xA9\xC3\xA9\xC3\xA9\", x]", "line 1, column 9: "},
      {"128 nested arrays", nested_arrays(128), "line 1, column 128: more than 127 nested"},
      {"128 nested objects", nested_objects(128), "line 1, column 636: more than 127 nested"},
      {"brackets inside strings are not nesting", "[\"[[{\\\"\"," + nested_arrays(127) + "]",
       "line 1, column 136: more than 127 nested"},
      {"very deep input", std::string(100000, '['), "line 1, column 128: more than 127 nested"},
  };
  for (const auto& c : cases) {
    const auto value = parse_text(c.text);
    ASSERT_FALSE(value.has_value()) << c.name;
    EXPECT_THAT(value.error(), testing::StartsWith(c.message_start)) << c.name;
    // rewrite must refuse the same texts with the same message.
    EXPECT_EQ(rewritten(c.text), std::unexpected(value.error())) << c.name;
  }
}

// The control byte sits at column 2 + 1048576 + 1 = 1048579. An error under 300 bytes means the
// long token is not echoed whole.
TEST(JsonParse, FailureTextIsShortValidUtf8) {
  const std::string huge_string = "[\"" + std::string(1 << 20, 'a') + "\x01\"]";
  const auto long_token = parse_text(huge_string);
  ASSERT_FALSE(long_token.has_value());
  EXPECT_LT(long_token.error().size(), 300u);
  EXPECT_THAT(long_token.error(), testing::HasSubstr("line 1, column 1048579: "));

  const auto bad_bytes = parse_text("\"\xFF\xFE\"");
  ASSERT_FALSE(bad_bytes.has_value());
  const auto& text = bad_bytes.error();
  // sanitize leaves the text unchanged, so the error holds no copy of the ill-formed input bytes.
  EXPECT_EQ(zelvanto::utf8::sanitize(text), text);
}

// Keys come out sorted ("t" before "z"), -0.0 is written "-0" and 1.0 is written "1".
TEST(JsonWrite, WritesCompactTextAndNeverThrows) {
  const auto value = parse_text(R"({ "n": [18446744073709551615, -9223372036854775808, 0.1, -0.0, 1.0],
                                    "s": "\"\\", "z": null, "t": true })");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(zelvanto::json::write(*value),
            R"({"n":[18446744073709551615,-9223372036854775808,0.1,-0,1],"s":"\"\\","t":true,"z":null})");
  // A text that is not UTF-8 (built in code, never parsed) is written with U+FFFD.
  EXPECT_EQ(zelvanto::json::write(Value("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

// 1500000000000 is written as "1.5e+12" and 0.1+0.2 keeps its 17 digits. Infinity and NaN become
// null. Bytes below 0x20 are escaped, with short forms for \t, \b, \f and \r, while 0x7f, '/' and
// é pass through raw.
TEST(JsonWrite, NumbersAreTheShortestTextThatReadsBackAndTextIsEscaped) {
  const struct {
    Value value;
    const char* written;
  } cases[] = {
      {Value(1.0), "1"},
      {Value(0.5), "0.5"},
      {Value(12.5), "12.5"},
      {Value(1500000000000.0), "1.5e+12"},
      {Value(0.1 + 0.2), "0.30000000000000004"},
      {Value(std::numeric_limits<double>::infinity()), "null"},
      {Value(std::nan("")), "null"},
      {Value(std::uint64_t{42}), "42"},
      {Value(std::int64_t{-42}), "-42"},
      {Value(std::string("\x01\x1f\x7f\t\b\f\r/\u00e9")), "\"\\u0001\\u001f\x7f\\t\\b\\f\\r/\u00e9\""},
      {Value(std::string("a\0b", 3)), "\"a\\u0000b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(zelvanto::json::write(c.value), c.written) << c.written;
}

}  // namespace
