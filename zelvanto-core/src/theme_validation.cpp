/*
 * Checks a theme's parsed descriptor against the files of its directory and builds the Theme it
 * describes, or answers the first refusal text found. validate_theme works in a fixed order:
 * descriptor keys, the id against the directory name, label and hint, the optional scene via
 * validate_scene, the directory's total size, each palette via validate_palette, defaultPalette,
 * then the optional metrics, returning at the first failure. The palette checks share two lists
 * owned by validate_theme: the ids accepted so far, which refuse a repeated id and later anchor
 * defaultPalette, and each palette's look, which refuses two palettes identical in colours and
 * opacity. Every object's keys are held to fixed allow-lists.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "zelvanto/archive.hpp"
#include "zelvanto/text.hpp"

namespace zelvanto {
namespace {

// The only top-level keys a descriptor may have; hint, scene and metrics among them are optional,
// the rest are required by later checks.
constexpr std::array<std::string_view, 7> descriptor_keys = {"id",       "label",          "hint",   "scene",
                                                             "palettes", "defaultPalette", "metrics"};
constexpr std::array<std::string_view, 5> palette_keys = {"id", "label", "colors", "appearance", "doodleOpacity"};
// The colour names a palette's colors object may use; a palette needs at least one of them but not
// all.
constexpr std::array<std::string_view, 15> colour_keys = {
    "text",     "wa-bg",     "wa-in",     "wa-out",       "wa-meta",      "wa-link",       "date-bg",      "chip-bg",
    "wa-green", "date-text", "header-bg", "wa-system-bg", "doodle-color", "wa-green-dark", "bubble-border"};
constexpr std::array<std::string_view, 3> metric_keys = {"bubble-blur", "bubble-in-radius", "bubble-border-width"};

// 512 KiB per scene file and 2 MiB for all the files of one theme directory together, matching the
// sizes named in the refusal texts.
constexpr std::size_t max_scene_file = 524'288;
constexpr std::uint64_t max_directory = 2'097'152;
constexpr std::size_t min_palettes = 1;
constexpr std::size_t max_palettes = 12;
// Upper bound of every metric value; the lower bound is 0.
constexpr double max_metric = 24;

using Refusal = std::unexpected<std::string>;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The first key of the object (in its ascending byte order) outside `keys`.
template <std::size_t N>
const std::string* unknown_key(const json::Value& object, const std::array<std::string_view, N>& keys) {
  for (const auto& [key, value] : object.get_ref<const json::Value::object_t&>()) {
    if (!listed(keys, key)) return &key;
  }
  return nullptr;
}

// The member, or nullptr when the object has none of that name.
const json::Value* member(const json::Value& object, std::string_view key) {
  const auto& members = object.get_ref<const json::Value::object_t&>();
  const auto found = members.find(key);
  return found == members.end() ? nullptr : &found->second;
}

// Answers the member's text only when it is a JSON string; an absent member and one of any other
// type both give nullptr, so callers refuse or skip them alike.
const std::string* text_member(const json::Value& object, std::string_view key) {
  const json::Value* value = member(object, key);
  return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// Counts Unicode scalar values rather than bytes, so a 32-character label in a multi-byte script
// still passes; nullptr fails.
bool valid_label(const std::string* label) {
  if (!label) return false;
  const std::size_t length = utf8::scalar_count(*label);
  return length >= 1 && length <= 32;
}

// Inclusive range test; a NaN is outside every range.
bool within(double value, double low, double high) { return value >= low && value <= high; }

// The fewest digits that read back as the same double, never with an
// exponent: 1 -> "1", 0.5 -> "0.5", 1e-7 -> "0.0000001".
std::string shortest_decimal(double value) {
  // A fixed-notation double needs at most 309 integer digits, a sign and 17
  // significant digits after up to 324 leading zeros.
  std::array<char, 700> text;
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return {};
  return std::string(text.data(), end);
}

bool simple_file_name(std::string_view name) {
  // Refusing both slash kinds means the name can only match a file placed directly in the theme
  // directory, never one in a subdirectory.
  return !name.empty() && name.find_first_of("/\\") == std::string_view::npos;
}

bool has_suffix_ignoring_ascii_case(std::string_view name, std::string_view lower_suffix) {
  if (name.size() < lower_suffix.size()) return false;
  // Only ASCII letters are lowered, so "Scene.HTML" matches ".html" while other bytes are compared
  // as they are.
  std::string tail(name.substr(name.size() - lower_suffix.size()));
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == lower_suffix;
}

std::string in_apostrophes(std::string_view text) { return "'" + std::string(text) + "'"; }

// What makes two palettes look the same: their colour map plus their opacity as shortest decimal
// text; id, label and appearance play no part.
struct Look {
  std::map<std::string, std::string> colors;
  std::string opacity;
  bool operator==(const Look&) const = default;
};

std::expected<Palette, std::string> validate_palette(const json::Value& entry, std::size_t index,
                                                     std::vector<std::string>& accepted_ids, std::vector<Look>& looks) {
  // The palette's zero-based position in the palettes array, used only in refusal texts.
  const std::string n = std::to_string(index);
  if (!entry.is_object()) return Refusal("la entrada de paleta #" + n + " debe ser un objeto");
  if (const std::string* key = unknown_key(entry, palette_keys)) {
    return Refusal("clave desconocida en la paleta #" + n + ": " + in_apostrophes(*key));
  }
  const std::string* id = text_member(entry, "id");
  if (!id) return Refusal("falta id en la paleta #" + n);
  if (!is_valid_id(*id)) return Refusal("id de paleta inválido en la entrada #" + n);
  // The id is recorded as soon as it is new, before the palette's other checks.
  if (std::find(accepted_ids.begin(), accepted_ids.end(), *id) != accepted_ids.end()) {
    return Refusal("id de paleta repetido: " + in_apostrophes(*id));
  }
  accepted_ids.push_back(*id);

  const std::string* label = text_member(entry, "label");
  if (!valid_label(label)) return Refusal("label inválido en la paleta #" + n);
  const std::string* appearance = text_member(entry, "appearance");
  if (!appearance || (*appearance != "light" && *appearance != "dark")) {
    return Refusal("appearance de la paleta #" + n + " debe ser 'light' o 'dark'");
  }

  const json::Value* colors = member(entry, "colors");
  if (!colors || !colors->is_object()) return Refusal("colors debe ser un objeto en la paleta #" + n);
  // Colour keys are visited in the object's key order, so the first unlisted key in that order is
  // the one reported.
  if (colors->empty()) return Refusal("colors no puede estar vacío en la paleta #" + n);
  Palette palette{.id = *id, .label = *label, .appearance = *appearance, .colors = {}, .doodleOpacity = 0.0};
  for (const auto& [key, value] : colors->get_ref<const json::Value::object_t&>()) {
    if (!listed(colour_keys, key)) {
      return Refusal("clave de color fuera de la lista blanca en la paleta #" + n + ": " + in_apostrophes(key));
    }
    if (!value.is_string()) return Refusal("el color debe ser texto");
    const auto& colour = value.get_ref<const std::string&>();
    // is_hex_colour also lets through the nine-character #rrggbbaa form.
    if (!is_hex_colour(colour))
      return Refusal("el color de " + in_apostrophes(key) + " debe ser #rrggbb en minúsculas");
    palette.colors.emplace(key, colour);
  }

  const json::Value* opacity = member(entry, "doodleOpacity");
  if (!opacity || !opacity->is_number()) return Refusal("doodleOpacity de la paleta #" + n + " debe ser un número");
  // An integer in the JSON reads as its double, so 1 gives 1.0.
  palette.doodleOpacity = opacity->get<double>();
  if (!within(palette.doodleOpacity, 0, 1)) {
    return Refusal("doodleOpacity de la paleta #" + n + " debe estar entre 0 y 1");
  }

  // Example: if palette #0 and palette #2 both have the same colours and doodleOpacity 0.5, their
  // looks compare equal and palette #2 is refused.
  Look look{palette.colors, shortest_decimal(palette.doodleOpacity)};
  if (std::find(looks.begin(), looks.end(), look) != looks.end()) {
    return Refusal("dos paletas son idénticas en colors y doodleOpacity (entrada #" + n + ")");
  }
  looks.push_back(std::move(look));
  return palette;
}

// Checks of the scene object; answers the (html, css) file names.
std::expected<std::pair<std::string, std::string>, std::string> validate_scene(const json::Value& scene,
                                                                               const ThemeFiles& files) {
  // Only html and css may appear; this runs before their presence is checked.
  for (const auto& [key, value] : scene.get_ref<const json::Value::object_t&>()) {
    if (key != "html" && key != "css") return Refusal("clave desconocida en scene: " + in_apostrophes(key));
  }
  const std::string* html = text_member(scene, "html");
  if (!html) return Refusal("falta scene.html");
  const std::string* css = text_member(scene, "css");
  if (!css) return Refusal("falta scene.css");
  if (!simple_file_name(*html)) return Refusal("scene.html debe ser un nombre de archivo simple");
  if (!has_suffix_ignoring_ascii_case(*html, ".html")) return Refusal(in_apostrophes(*html) + " no termina en .html");
  if (!simple_file_name(*css)) return Refusal("scene.css debe ser un nombre de archivo simple");
  if (!has_suffix_ignoring_ascii_case(*css, ".css")) return Refusal(in_apostrophes(*css) + " no termina en .css");
  const auto html_file = files.find(*html);
  if (html_file == files.end()) return Refusal(in_apostrophes(*html) + " no existe en el directorio del tema");
  const auto css_file = files.find(*css);
  if (css_file == files.end()) return Refusal(in_apostrophes(*css) + " no existe en el directorio del tema");
  // Checked only once both files are found; a file of exactly 524288 bytes still passes.
  if (html_file->second.size() > max_scene_file || css_file->second.size() > max_scene_file) {
    return Refusal("un archivo de la escena excede 512 KiB");
  }
  return std::pair{*html, *css};
}

}  // namespace

// Accepts 1 to 32 bytes of lowercase ASCII letters, digits and hyphens, not starting with a
// hyphen: "ocean-2" passes, "-ocean" and "Ocean" fail.
bool is_valid_id(std::string_view id) {
  if (id.empty() || id.size() > 32) return false;
  const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lower_or_digit(id.front())) return false;
  return std::all_of(id.begin(), id.end(), [&](char c) { return lower_or_digit(c) || c == '-'; });
}

bool is_hex_colour(std::string_view colour) {
  // The length test runs first, so front() is never read on an empty string; "#1a2b3c" and
  // "#1a2b3c80" pass, "#1A2B3C" fails.
  if ((colour.size() != 7 && colour.size() != 9) || colour.front() != '#') return false;
  return std::all_of(colour.begin() + 1, colour.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::expected<ValidatedTheme, std::string> validate_theme(std::string_view directory, const json::Value& descriptor,
                                                          const ThemeFiles& files) {
  if (!descriptor.is_object()) return Refusal("el descriptor no es un objeto");
  if (const std::string* key = unknown_key(descriptor, descriptor_keys)) {
    return Refusal("clave desconocida en el descriptor: " + in_apostrophes(*key));
  }
  const std::string* id = text_member(descriptor, "id");
  if (!id) return Refusal("falta id");
  if (!is_valid_id(*id)) return Refusal("id inválido");
  // The match is exact, so a theme under themes/ocean/ must have the id "ocean".
  if (*id != directory) {
    return Refusal("id " + in_apostrophes(*id) + " no coincide con su directorio " + in_apostrophes(directory));
  }
  const std::string* label = text_member(descriptor, "label");
  if (!valid_label(label)) return Refusal("label inválido");
  // A hint that is not a text counts as the empty hint.
  const std::string* hint = text_member(descriptor, "hint");
  // Unlike a label, a hint may be empty; only its length of at most 64 scalar values is checked.
  if (hint && utf8::scalar_count(*hint) > 64) return Refusal("hint inválido");

  ValidatedTheme result;
  const json::Value* scene = member(descriptor, "scene");
  // A null scene counts as no scene, and scene_files then stays empty.
  if (scene && !scene->is_null()) {
    if (!scene->is_object()) return Refusal("scene debe ser un objeto {html, css} o null");
    auto scene_files = validate_scene(*scene, files);
    if (!scene_files) return Refusal(std::move(scene_files.error()));
    result.scene_files = std::move(*scene_files);
  }

  // Every file of the directory counts, the descriptor and unreferenced files included; for
  // example three files of 1 MiB each total 3 MiB and are refused.
  std::uint64_t directory_size = 0;
  for (const auto& [path, data] : files) directory_size += data.size();
  if (directory_size > max_directory) return Refusal("el directorio del tema excede 2 MiB");

  const json::Value* palettes = member(descriptor, "palettes");
  if (!palettes || !palettes->is_array()) return Refusal("palettes debe ser una lista");
  // An empty array, or one of more than 12 entries, is refused before any palette is looked at.
  if (palettes->size() < min_palettes || palettes->size() > max_palettes) {
    return Refusal("palettes debe tener entre " + std::to_string(min_palettes) + " y " + std::to_string(max_palettes) +
                   " entradas");
  }
  std::vector<std::string> accepted_ids;
  std::vector<Look> looks;
  Theme& theme = result.theme;
  for (std::size_t index = 0; index < palettes->size(); ++index) {
    // Palettes are checked in array order, and the first failing one ends the validation with its
    // text.
    auto palette = validate_palette((*palettes)[index], index, accepted_ids, looks);
    if (!palette) return Refusal(std::move(palette.error()));
    theme.palettes.push_back(std::move(*palette));
  }

  const std::string* default_palette = text_member(descriptor, "defaultPalette");
  if (!default_palette) return Refusal("falta defaultPalette");
  // The match is exact and case-sensitive against the ids of the palettes that were accepted.
  if (std::find(accepted_ids.begin(), accepted_ids.end(), *default_palette) == accepted_ids.end()) {
    return Refusal("defaultPalette debe nombrar el id de una entrada de palettes");
  }

  // Only an absent metrics means none; null is refused like any non-object.
  if (const json::Value* metrics = member(descriptor, "metrics")) {
    if (!metrics->is_object()) return Refusal("metrics debe ser un objeto");
    for (const auto& [key, value] : metrics->get_ref<const json::Value::object_t&>()) {
      if (!listed(metric_keys, key))
        return Refusal("clave de metrics fuera de la lista blanca: " + in_apostrophes(key));
      if (!value.is_number()) return Refusal("el valor de " + in_apostrophes(key) + " debe ser un número");
      const double number = value.get<double>();
      // The bounds are inclusive, so 0 and 24 both pass; the refusal prints them as "0" and "24".
      if (!within(number, 0, max_metric)) {
        return Refusal(in_apostrophes(key) + " debe estar entre " + shortest_decimal(0) + " y " +
                       shortest_decimal(max_metric));
      }
      // Only the metrics present are stored; absent ones stay unset in the theme.
      theme.metrics.emplace(key, number);
    }
  }

  // The identity fields are filled only after every check passed; a refusal discards the partly
  // built result with its palettes and metrics.
  theme.id = *id;
  theme.label = *label;
  theme.hint = hint ? *hint : std::string();
  theme.defaultPalette = *default_palette;
  return result;
}

}  // namespace zelvanto
