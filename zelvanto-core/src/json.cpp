#include "zelvanto/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "zelvanto/text.hpp"

// The parser reads from an input of our own type, so the one change below
// applies to this reader alone: nlohmann's lexer keeps every character since
// the last text, number or literal for its error messages, and without a
// bound a run of brackets, commas or white space (a chat of `[{},{},...]` or
// of blanks) is copied whole into that buffer. It keeps the last
// kept_token_bytes and more: error messages quote only a token's end.
namespace zelvanto::json::detail {

struct TextInput {
  using char_type = char;
  const char* at;
  const char* end;
  std::char_traits<char>::int_type get_character() noexcept {
    return at == end ? std::char_traits<char>::eof() : std::char_traits<char>::to_int_type(*at++);
  }
};

inline constexpr std::size_t kept_token_bytes = 4096;

}  // namespace zelvanto::json::detail

static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3 && NLOHMANN_JSON_VERSION_MINOR == 11,
              "the lexer's get() below is the one of nlohmann-json 3.11: check it against the new version");

template <>
auto nlohmann::detail::lexer<nlohmann::json, zelvanto::json::detail::TextInput>::get() -> char_int_type {
  ++position.chars_read_total;
  ++position.chars_read_current_line;
  if (next_unget) {
    next_unget = false;
  } else {
    current = ia.get_character();
  }
  if (current != std::char_traits<char_type>::eof()) {
    token_string.push_back(std::char_traits<char_type>::to_char_type(current));
    constexpr std::size_t kept = zelvanto::json::detail::kept_token_bytes;
    if (token_string.size() >= 2 * kept) {
      token_string.erase(token_string.begin(), token_string.begin() + static_cast<std::ptrdiff_t>(kept));
    }
  }
  if (current == '\n') {
    ++position.lines_read;
    position.chars_read_current_line = 0;
  }
  return current;
}

namespace zelvanto::json {
namespace {

constexpr std::size_t max_depth = 127;
// A lexer error quotes the token read so far, which may be a whole string
// of megabytes; the message keeps only its end.
constexpr std::size_t max_quoted_token = 40;

// What every reader of a JSON text shares: the nesting bound and the
// description of a fault. The parser keeps its own state on the heap, so deep
// input never recurses.
class Rules {
 public:
  bool parse_error(std::size_t position, const std::string& token, const Value::exception& fault) {
    fault_position_ = position;
    fault_ = describe(fault.what(), token);
    return false;
  }

  bool too_deep() const { return too_deep_; }
  std::size_t fault_position() const { return fault_position_; }
  const std::string& fault() const { return fault_; }

 protected:
  // Refuses the container that would nest deeper than max_depth.
  bool enter() {
    if (depth_ == max_depth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }
  void leave() { --depth_; }

 private:
  // nlohmann's text without its "[json.exception...]" tag and its own
  // position (the caller adds line and column), the quoted token shortened.
  static std::string describe(std::string_view what, const std::string& token) {
    if (what.starts_with("[json.exception.")) {
      if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    if (what.starts_with("parse error")) {
      if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    }
    std::string text(what);
    if (token.size() > max_quoted_token) {
      const std::string quoted = "'" + token + "'";
      if (const auto at = text.find(quoted); at != std::string::npos) {
        text.replace(at, quoted.size(), "'..." + token.substr(token.size() - max_quoted_token) + "'");
      }
    }
    return text;
  }

  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::size_t fault_position_ = 0;
  std::string fault_;
};

// Builds the value tree straight from the parser's events, as nlohmann's own
// DOM parser does.
class Builder : public Rules {
 public:
  explicit Builder(Value& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Value::number_integer_t value) {
    // The parser reports "-0" as the signed integer 0; it is no negative
    // integer, so it keeps its sign as the double -0.0.
    if (value == 0) return put(-0.0);
    return put(value);
  }
  bool number_unsigned(Value::number_unsigned_t value) { return put(value); }
  bool number_float(Value::number_float_t value, const Value::string_t&) { return put(value); }
  bool string(Value::string_t& value) { return put(std::move(value)); }
  bool binary(Value::binary_t& value) { return put(std::move(value)); }

  bool start_object(std::size_t) { return open(Value::value_t::object); }
  bool start_array(std::size_t) { return open(Value::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Value::string_t& name) {
    // A later duplicate key replaces the earlier value.
    auto& members = open_.back()->get_ref<Value::object_t&>();
    slot_ = &members[std::move(name)];
    return true;
  }

 private:
  template <typename T>
  Value* place(T&& value) {
    if (open_.empty()) {
      root_ = Value(std::forward<T>(value));
      return &root_;
    }
    Value& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.get_ref<Value::array_t&>();
      items.emplace_back(std::forward<T>(value));
      return &items.back();
    }
    *slot_ = Value(std::forward<T>(value));
    return slot_;
  }

  template <typename T>
  bool put(T&& value) {
    place(std::forward<T>(value));
    return true;
  }

  bool open(Value::value_t kind) {
    if (!enter()) return false;
    open_.push_back(place(kind));
    return true;
  }

  bool close() {
    open_.pop_back();
    leave();
    return true;
  }

  Value& root_;
  std::vector<Value*> open_;
  Value* slot_ = nullptr;
};

// Byte offset of the first array or object that opens deeper than
// max_depth. Only called after the parser stopped there, so everything
// before it is well-formed JSON and strings need no further checking.
std::size_t too_deep_offset(std::span<const std::uint8_t> text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return text.size();
}

// "line L, column C: " of the byte at `offset` (it may be the end of the
// text), both counted from 1; columns count Unicode scalar values.
std::string where(std::span<const std::uint8_t> text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const auto before = text.first(offset);
  const auto line = 1 + std::count(before.begin(), before.end(), std::uint8_t{'\n'});
  const auto newline = std::find(before.rbegin(), before.rend(), std::uint8_t{'\n'});
  const std::size_t line_start = static_cast<std::size_t>(before.rend() - newline);
  const auto current = before.subspan(line_start);
  const auto column =
      1 + std::count_if(current.begin(), current.end(), [](std::uint8_t b) { return (b & 0xC0) != 0x80; });
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

std::string failure(std::span<const std::uint8_t> text, std::size_t offset, std::string_view what) {
  std::string message = where(text, offset);
  message += what;
  // Quoted input may hold bytes that are not UTF-8; the message must be text.
  return utf8::sanitize(message);
}

// Runs the parser over `text` with `events`, under the rules every reader
// shares: no byte-order mark, nothing but white space after the value, the
// nesting bound, and a failure text with line and column.
template <typename Events>
std::expected<void, std::string> read(std::span<const std::uint8_t> text, Events& events) {
  // nlohmann skips a byte-order mark silently; a JSON text has none.
  static constexpr std::uint8_t bom[] = {0xEF, 0xBB, 0xBF};
  if (text.size() >= 3 && std::equal(bom, bom + 3, text.begin())) {
    return std::unexpected(failure(text, 0, "byte-order mark before the JSON text"));
  }
  try {
    const auto* first = reinterpret_cast<const char*>(text.data());
    nlohmann::detail::parser<Value, detail::TextInput> parser(detail::TextInput{first, first + text.size()}, nullptr,
                                                              true, false);
    if (parser.sax_parse(&events, true)) {
      // nlohmann takes a NUL byte for the end of the input. Inside a string
      // it is refused already, so one here lies after the value.
      const auto* nul = static_cast<const char*>(std::memchr(first, 0, text.size()));
      if (!nul) return {};
      return std::unexpected(failure(text, static_cast<std::size_t>(nul - first), "NUL byte after the JSON text"));
    }
    if (events.too_deep()) {
      return std::unexpected(failure(text, too_deep_offset(text), "more than 127 nested arrays and objects"));
    }
    // The parser's position counts the bytes read, the faulty one included.
    const std::size_t position = events.fault_position();
    const std::size_t offset = position == 0 ? 0 : position - 1;
    if (offset < text.size() && text[offset] == 0) {
      // A NUL byte outside a string, which nlohmann reports as the end.
      return std::unexpected(failure(text, offset, "unexpected NUL byte"));
    }
    return std::unexpected(failure(text, offset, events.fault()));
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("out of memory while parsing JSON"));
  } catch (const std::exception& fault) {
    return std::unexpected(utf8::sanitize(std::string_view(fault.what())));
  }
}

}  // namespace

std::expected<Value, std::string> parse(std::span<const std::uint8_t> text) {
  Value root;
  Builder builder(root);
  if (auto done = read(text, builder); !done) return std::unexpected(std::move(done.error()));
  return root;
}

std::expected<Value, std::string> parse(std::string_view text) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

namespace {

void write_text(std::string& out, std::string_view text) {
  // Text that is not UTF-8 (only ever built in code) is written with U+FFFD
  // rather than refused.
  std::string repaired;
  if (!utf8::is_valid(text)) {
    repaired = utf8::sanitize(text);
    text = repaired;
  }
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        constexpr char digits[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

template <typename Number>
void write_number(std::string& out, Number number) {
  char digits[32];
  // Without a format, to_chars writes a double as the shortest text that
  // reads back as the same value.
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void write_value(std::string& out, const Value& value) {
  switch (value.type()) {
    case Value::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        write_text(out, key);
        out.push_back(':');
        write_value(out, member);
      }
      out.push_back('}');
      return;
    }
    case Value::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, element);
      }
      out.push_back(']');
      return;
    }
    case Value::value_t::string: return write_text(out, value.get_ref<const std::string&>());
    case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Value::value_t::number_unsigned: return write_number(out, value.get<std::uint64_t>());
    case Value::value_t::number_integer: return write_number(out, value.get<std::int64_t>());
    case Value::value_t::number_float: {
      const double number = value.get<double>();
      if (std::isfinite(number)) return write_number(out, number);
      out += "null";
      return;
    }
    default: out += "null"; return;  // null; binary and discarded values are never built
  }
}

// Writes the text as write() writes the parsed value, straight from the
// parser's events. An object whose keys arrive in ascending order goes
// straight to where its parent writes; at its first key out of order it moves
// into a buffer of its own, and when it closes its members are written sorted,
// the last of a repeated key winning. So only objects that need sorting are
// held, one member list at a time.
class Rewriter : public Rules {
 public:
  explicit Rewriter(std::string& out) : out_(out) { frames_.reserve(max_depth); }

  bool null() {
    value_sink() += "null";
    return true;
  }
  bool boolean(bool value) {
    value_sink() += value ? "true" : "false";
    return true;
  }
  bool number_integer(Value::number_integer_t value) {
    // "-0" is no negative integer: the reader holds it as the double -0.0.
    if (value == 0) return number_float(-0.0, {});
    write_number(value_sink(), value);
    return true;
  }
  bool number_unsigned(Value::number_unsigned_t value) {
    write_number(value_sink(), value);
    return true;
  }
  bool number_float(Value::number_float_t value, const Value::string_t&) {
    std::string& sink = value_sink();
    if (std::isfinite(value)) {
      write_number(sink, value);
    } else {
      sink += "null";
    }
    return true;
  }
  bool string(Value::string_t& value) {
    write_text(value_sink(), value);
    return true;
  }
  bool binary(Value::binary_t&) { return false; }  // never reported for JSON text

  bool start_object(std::size_t) { return open(true, '{'); }
  bool start_array(std::size_t) { return open(false, '['); }

  bool end_array() {
    Frame& frame = frames_.back();
    *frame.sink += ']';
    return close();
  }

  bool end_object() {
    Frame& frame = frames_.back();
    if (!frame.members.empty()) frame.members.back().text_end = frame.current().size();
    if (frame.buffer) {
      std::string& text = *frame.buffer;
      auto& members = frame.members;
      // Members lie in the text in their order, so among equal keys the
      // last one comes last in its run.
      std::ranges::sort(members, {}, [&](const Member& m) { return std::pair(frame.key_of(m), m.text_at); });
      bool first = true;
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && frame.key_of(members[i]) == frame.key_of(members[i + 1])) continue;
        if (!std::exchange(first, false)) *frame.sink += ',';
        frame.sink->append(text, members[i].text_at, members[i].text_end - members[i].text_at);
      }
    }
    *frame.sink += '}';
    return close();
  }

  bool key(Value::string_t& name) {
    Frame& frame = frames_.back();
    if (!frame.members.empty()) {
      Member& last = frame.members.back();
      last.text_end = frame.current().size();
      if (!frame.buffer && !(frame.key_of(last) < std::string_view(name))) frame.start_buffering();
      frame.current() += ',';
    }
    std::string& sink = frame.current();
    frame.members.push_back({frame.keys.size(), name.size(), sink.size(), 0});
    frame.keys += name;
    write_text(sink, name);
    sink += ':';
    return true;
  }

 private:
  // One member of an object: its raw key in `keys`, and its text ("key":value)
  // in the object's current sink.
  struct Member {
    std::size_t key_at;
    std::size_t key_size;
    std::size_t text_at;
    std::size_t text_end;
  };

  struct Frame {
    bool object;
    bool any = false;          // an array: an element was written
    std::string* sink;         // where the container's text goes
    std::size_t start;         // the offset in *sink right after its opening bracket
    std::string keys;          // an object's raw keys, one after another
    std::vector<Member> members;
    std::optional<std::string> buffer;  // an object's members once they need sorting

    std::string& current() { return buffer ? *buffer : *sink; }
    std::string_view key_of(const Member& m) const { return std::string_view(keys).substr(m.key_at, m.key_size); }

    // Moves the members written so far out of the parent's text.
    void start_buffering() {
      // Room to grow in place: what is reserved is committed only when written.
      buffer.emplace();
      buffer->reserve(2 * (sink->size() - start) + 64);
      buffer->append(*sink, start);
      sink->resize(start);
      for (Member& m : members) {
        m.text_at -= start;
        m.text_end -= start;
      }
    }
  };

  // Where the next value is written, after the comma that separates it from
  // an array's previous element.
  std::string& value_sink() {
    if (frames_.empty()) return out_;
    Frame& frame = frames_.back();
    if (frame.object) return frame.current();
    if (std::exchange(frame.any, true)) *frame.sink += ',';
    return *frame.sink;
  }

  bool open(bool object, char bracket) {
    if (!enter()) return false;
    std::string& sink = value_sink();
    sink += bracket;
    frames_.push_back(Frame{.object = object, .any = false, .sink = &sink, .start = sink.size(), .keys = {}, .members = {}, .buffer = {}});
    return true;
  }

  bool close() {
    frames_.pop_back();
    leave();
    return true;
  }

  std::string& out_;
  std::vector<Frame> frames_;  // reserved for max_depth: sinks of open frames never move
};

}  // namespace

std::string write(const Value& value) {
  std::string out;
  write_value(out, value);
  return out;
}

std::expected<void, std::string> rewrite(std::span<const std::uint8_t> text, std::string& out) {
  Rewriter rewriter(out);
  return read(text, rewriter);
}

}  // namespace zelvanto::json
