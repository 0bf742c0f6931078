// The JSON reader and writer shared by the archive reader and the backend.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelvanto::json {

// Objects are std::map, so members iterate in ascending byte order of their
// keys; numbers keep their kind (unsigned, negative integer, double).
using Value = nlohmann::json;

// One strict RFC 8259 text: no byte-order mark, only white space after the
// value, at most 127 nested arrays and objects, a later duplicate key
// replacing the earlier. A failure describes the fault with line and column.
std::expected<Value, std::string> parse(std::span<const std::uint8_t> text);
std::expected<Value, std::string> parse(std::string_view text);

// Compact JSON text.
std::string write(const Value& value);

// Reads `text` by the rules of parse() (the same failures, the same texts)
// and appends to `out` exactly what write() gives for the parsed value,
// without building it: objects are buffered only when their keys need
// sorting, so the cost is about the size of the text. After a failure `out`
// holds a part of the text; the caller drops it.
std::expected<void, std::string> rewrite(std::span<const std::uint8_t> text, std::string& out);

}  // namespace zelvanto::json
