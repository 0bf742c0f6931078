/*
 * Writes the OpenResult answer as compact JSON by appending text directly. Strings and numbers go
 * through json::write, so they come out escaped and formatted as the JSON library writes them.
 * Palettes and themes are written field by field in a fixed key order. open_result_json first
 * builds the media and themes tail, then writes the id and the two documents rewritten by
 * json::rewrite, and appends the tail last.
 */
#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

namespace {

void append_string(std::string& out, std::string_view text) { out += json::write(json::Value(text)); }

void append_number(std::string& out, double number) { out += json::write(json::Value(number)); }

// A key is written as a JSON string, so names holding quotes or control characters are escaped.
void append_key(std::string& out, std::string_view key) {
  append_string(out, key);
  out += ':';
}

void append_palette(std::string& out, const Palette& palette) {
  out += R"({"id":)";
  append_string(out, palette.id);
  out += R"(,"label":)";
  append_string(out, palette.label);
  out += R"(,"appearance":)";
  append_string(out, palette.appearance);
  out += R"(,"colors":{)";
  bool first = true;
  // Colours come out in the order palette.colors iterates.
  for (const auto& [key, colour] : palette.colors) {
    // std::exchange returns the old flag and clears it, so only the first entry is written without
    // a comma before it.
    if (!std::exchange(first, false)) out += ',';
    append_key(out, key);
    append_string(out, colour);
  }
  out += R"(},"doodleOpacity":)";
  append_number(out, palette.doodleOpacity);
  out += '}';
}

void append_theme(std::string& out, const Theme& theme) {
  out += R"({"id":)";
  append_string(out, theme.id);
  out += R"(,"label":)";
  append_string(out, theme.label);
  out += R"(,"hint":)";
  append_string(out, theme.hint);
  out += R"(,"palettes":[)";
  for (std::size_t i = 0; i < theme.palettes.size(); ++i) {
    if (i > 0) out += ',';
    append_palette(out, theme.palettes[i]);
  }
  out += R"(],"defaultPalette":)";
  append_string(out, theme.defaultPalette);
  out += R"(,"metrics":{)";
  bool first = true;
  for (const auto& [name, value] : theme.metrics) {
    if (!std::exchange(first, false)) out += ',';
    append_key(out, name);
    append_number(out, value);
  }
  out += R"(},"scene":)";
  // A theme without a scene still gets the key, with null, so every theme object has the same
  // keys.
  if (theme.scene) {
    out += R"({"html":)";
    append_string(out, theme.scene->html);
    out += R"(,"css":)";
    append_string(out, theme.scene->css);
    out += '}';
  } else {
    out += "null";
  }
  out += '}';
}

}  // namespace

std::expected<std::string, std::string> open_result_json(const Archive& archive, std::string_view id) {
  // The tail is built first so its length is known for the reserve below; its closing "]}" ends
  // both the themes array and the whole object.
  std::string tail = R"(,"media":[)";
  bool first = true;
  // Only the media names are written, never their bytes.
  for (const auto& [name, bytes] : archive.media) {
    if (!std::exchange(first, false)) tail += ',';
    append_string(tail, name);
  }
  tail += R"(],"themes":[)";
  for (std::size_t i = 0; i < archive.themes.size(); ++i) {
    if (i > 0) tail += ',';
    append_theme(tail, archive.themes[i]);
  }
  tail += "]}";

  // The documents are rewritten from the parser's events straight into the
  // answer, which is sized for them once: compact text is rarely longer than
  // the file's, and the reserve is committed only where it is written.
  std::string answer;
  // The 64 spare bytes cover the fixed key text (28 bytes: {"id":, ,"manifest":, ,"chat": and the
  // id's quotes) plus escaping in the id.
  answer.reserve(id.size() + archive.manifest_bytes.size() + archive.chat_bytes.size() + tail.size() + 64);
  answer = R"({"id":)";
  append_string(answer, id);
  answer += R"(,"manifest":)";
  // rewrite appends straight to `answer`; on a parse error the partial answer is dropped and only
  // the error text is returned.
  if (auto done = json::rewrite(archive.manifest_bytes, answer); !done) {
    return std::unexpected("manifest.json inválido: " + done.error());
  }
  answer += R"(,"chat":)";
  if (auto done = json::rewrite(archive.chat_bytes, answer); !done) {
    return std::unexpected("chat.json inválido: " + done.error());
  }
  answer += tail;
  return answer;
}

}  // namespace zelvanto::desktop
