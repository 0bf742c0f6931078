#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

namespace {

void append_string(std::string& out, std::string_view text) { out += json::write(json::Value(text)); }

void append_number(std::string& out, double number) { out += json::write(json::Value(number)); }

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
  for (const auto& [key, colour] : palette.colors) {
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

std::expected<Documents, std::string> parse_documents(const Archive& archive) {
  auto manifest = json::parse(archive.manifest_bytes);
  if (!manifest) return std::unexpected("manifest.json inválido: " + manifest.error());
  auto chat = json::parse(archive.chat_bytes);
  if (!chat) return std::unexpected("chat.json inválido: " + chat.error());
  return Documents{std::move(*manifest), std::move(*chat)};
}

std::string write_open_result(std::string_view id, const Documents& documents, const Archive& archive) {
  std::string head = R"({"id":)";
  append_string(head, id);
  head += R"(,"manifest":)";
  head += json::write(documents.manifest);
  head += R"(,"chat":)";

  std::string tail = R"(,"media":[)";
  bool first = true;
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

  // The chat is nearly all of the answer: its text becomes the answer's
  // buffer, so its many megabytes are written once and not copied into a
  // fresh allocation.
  std::string answer = json::write(documents.chat);
  answer.reserve(head.size() + answer.size() + tail.size());
  answer.insert(0, head);
  answer += tail;
  return answer;
}

std::expected<std::string, std::string> open_result_json(const Archive& archive, std::string_view id) {
  auto documents = parse_documents(archive);
  if (!documents) return std::unexpected(std::move(documents.error()));
  return write_open_result(id, *documents, archive);
}

}  // namespace zelvanto::desktop
