/*
 * Checks zelvanto::validate_theme against a theme directory that passes, and against variants of
 * it that each change one thing. Each Directory holds a directory name, a parsed descriptor and a
 * map of file paths to bytes, and validate() hands all three to the validator. Refusal rows assert
 * the exact message of the first check that fails, so their order follows the validator's order of
 * checks. Admission rows assert that values right at each limit still pass. The last tests pin
 * down defaults for optional fields, how numbers are read, and the id and colour rules on their
 * own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zelvanto/archive.hpp"

namespace {

using zelvanto::Bytes;
using zelvanto::ThemeFiles;
using zelvanto::json::Value;

// Throws the parser's error text, so a malformed literal fails the test at the point where it is
// built.
Value parse_text(const std::string& text) {
  auto value = zelvanto::json::parse(text);
  if (!value) throw std::runtime_error(value.error());
  return std::move(*value);
}

// A theme directory "ocean" that passes every check; each case changes one
// thing in it.
struct Directory {
  // Must equal the descriptor's id, since the c05 checks compare the two.
  std::string name = "ocean";
  Value descriptor = parse_text(R"({
    "id": "ocean", "label": "Océano", "hint": "Azul profundo",
    "scene": {"html": "scene.html", "css": "scene.css"},
    "palettes": [
      {"id": "claro", "label": "Claro", "appearance": "light",
       "colors": {"wa-bg": "#ffffff", "text": "#000000"}, "doodleOpacity": 0.5},
      {"id": "oscuro", "label": "Oscuro", "appearance": "dark",
       "colors": {"wa-bg": "#000000", "text": "#ffffff"}, "doodleOpacity": 0.25}
    ],
    "defaultPalette": "oscuro",
    "metrics": {"bubble-blur": 4, "bubble-in-radius": 12.5}
  })");
  // The sizes add up to 300 + 100 + 50 = 450 bytes, the base for the 2 MiB cases: 2,097,152 − 450
  // more bytes reach the limit exactly, and one more byte refuses the directory. The contents are
  // only filler of the right size.
  std::map<std::string, Bytes> files = {
      {"theme.json", Bytes(300, '{')}, {"scene.html", Bytes(100, '<')}, {"scene.css", Bytes(50, '.')}};

  // Zero-based index into the palettes list; messages number entries the same way, with #0 for the
  // first.
  Value& palette(std::size_t n) { return descriptor["palettes"][n]; }

  // Rebuilds the ThemeFiles argument on every call, so changes a case makes to files are seen by
  // the validator.
  auto validate() const {
    ThemeFiles views;
    for (const auto& [path, data] : files) views.emplace(path, data);
    return zelvanto::validate_theme(name, descriptor, views);
  }
};

// Builds text from a multi-byte piece, so limits counted in characters can be told apart from byte
// lengths: 33 'é' make 66 bytes and are refused as a label, while 32 (64 bytes) pass, and 64
// four-byte emoji pass as a hint.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A minimal valid palette whose only colour is 'text', with label equal to id; every entry has
// opacity 1, so two entries with the same colour count as identical.
Value palette_entry(const std::string& id, const std::string& colour) {
  return Value{
      {"id", id}, {"label", id}, {"appearance", "light"}, {"colors", {{"text", colour}}}, {"doodleOpacity", 1}};
}

// Scene file names come back in scene_files, not in theme.scene; colors and metrics come back as
// maps ordered by key, so 'text' comes before 'wa-bg'.
TEST(ThemeValidation, TheBaseDirectoryIsAdmitted) {
  const auto result = Directory().validate();
  ASSERT_TRUE(result.has_value()) << result.error();
  const auto& theme = result->theme;
  EXPECT_EQ(theme.id, "ocean");
  EXPECT_EQ(theme.label, "Océano");
  EXPECT_EQ(theme.hint, "Azul profundo");
  EXPECT_EQ(theme.defaultPalette, "oscuro");
  EXPECT_FALSE(theme.scene.has_value());
  ASSERT_EQ(theme.palettes.size(), 2u);
  EXPECT_EQ(theme.palettes[0].id, "claro");
  EXPECT_EQ(theme.palettes[0].label, "Claro");
  EXPECT_EQ(theme.palettes[0].appearance, "light");
  EXPECT_EQ(theme.palettes[0].colors, (std::map<std::string, std::string>{{"text", "#000000"}, {"wa-bg", "#ffffff"}}));
  EXPECT_EQ(theme.palettes[0].doodleOpacity, 0.5);
  EXPECT_EQ(theme.palettes[1].id, "oscuro");
  EXPECT_EQ(theme.palettes[1].appearance, "dark");
  EXPECT_EQ(theme.metrics, (std::map<std::string, double>{{"bubble-blur", 4.0}, {"bubble-in-radius", 12.5}}));
  EXPECT_EQ(result->scene_files, (std::pair<std::string, std::string>{"scene.html", "scene.css"}));
}

// name becomes the gtest parameter name, so it may hold only letters, digits and underscores.
struct Refusal {
  const char* name;
  std::function<void(Directory&)> change;
  std::string message;
};

class ThemeRefusal : public testing::TestWithParam<Refusal> {};

// Each row starts from a fresh passing Directory, so only its own change can cause the refusal.
TEST_P(ThemeRefusal, GivesTheMessageOfTheFirstFailingCheck) {
  Directory directory;
  GetParam().change(directory);
  const auto result = directory.validate();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().message);
}

// One row per check (numbered as they run), then rows that pin down the order.
const Refusal refusals[] = {
    {"c01_list", [](Directory& d) { d.descriptor = Value::array({1}); }, "el descriptor no es un objeto"},
    {"c01_text", [](Directory& d) { d.descriptor = "ocean"; }, "el descriptor no es un objeto"},
    {"c02_unknown_key_Id_sorts_first", [](Directory& d) { d.descriptor["Id"] = "ocean"; },
     "clave desconocida en el descriptor: 'Id'"},
    {"c02_before_a_missing_label",
     [](Directory& d) {
       // The label is missing and two keys are unknown; the unknown-key check wins over the label
       // check, and of 'extra' and 'zz' the one that comes first in byte order is named.
       d.descriptor.erase("label");
       d.descriptor["zz"] = 1;
       d.descriptor["extra"] = 1;
     },
     "clave desconocida en el descriptor: 'extra'"},
    {"c03_empty_object", [](Directory& d) { d.descriptor = Value::object(); }, "falta id"},
    {"c03_id_not_text", [](Directory& d) { d.descriptor["id"] = 7; }, "falta id"},
    {"c04_leading_hyphen", [](Directory& d) { d.descriptor["id"] = "-a"; }, "id inválido"},
    {"c04_upper_case", [](Directory& d) { d.descriptor["id"] = "Ocean"; }, "id inválido"},
    {"c04_accented", [](Directory& d) { d.descriptor["id"] = "océano"; }, "id inválido"},
    {"c04_33_characters", [](Directory& d) { d.descriptor["id"] = std::string(33, 'a'); }, "id inválido"},
    {"c04_empty", [](Directory& d) { d.descriptor["id"] = ""; }, "id inválido"},
    {"c05_id_differs_from_directory", [](Directory& d) { d.descriptor["id"] = "sea"; },
     "id 'sea' no coincide con su directorio 'ocean'"},
    {"c05_empty_directory_name", [](Directory& d) { d.name = ""; }, "id 'ocean' no coincide con su directorio ''"},
    {"c06_label_absent", [](Directory& d) { d.descriptor.erase("label"); }, "label inválido"},
    {"c06_label_not_text", [](Directory& d) { d.descriptor["label"] = 1; }, "label inválido"},
    {"c06_label_empty", [](Directory& d) { d.descriptor["label"] = ""; }, "label inválido"},
    {"c06_label_33_characters", [](Directory& d) { d.descriptor["label"] = repeat("é", 33); }, "label inválido"},
    {"c07_hint_65_characters", [](Directory& d) { d.descriptor["hint"] = repeat("ñ", 65); }, "hint inválido"},
    {"c08_scene_text", [](Directory& d) { d.descriptor["scene"] = "scene.html"; },
     "scene debe ser un objeto {html, css} o null"},
    {"c08_scene_list", [](Directory& d) { d.descriptor["scene"] = Value::array(); },
     "scene debe ser un objeto {html, css} o null"},
    {"c09_scene_key_HTML", [](Directory& d) { d.descriptor["scene"]["HTML"] = "scene.html"; },
     "clave desconocida en scene: 'HTML'"},
    {"c10_empty_scene", [](Directory& d) { d.descriptor["scene"] = Value::object(); }, "falta scene.html"},
    {"c10_html_not_text", [](Directory& d) { d.descriptor["scene"]["html"] = nullptr; }, "falta scene.html"},
    {"c11_only_html", [](Directory& d) { d.descriptor["scene"].erase("css"); }, "falta scene.css"},
    {"c12_html_with_slash_even_if_it_exists",
     [](Directory& d) {
       // The file exists, so the refusal comes from the simple-name rule itself, not from a failed
       // lookup.
       d.descriptor["scene"]["html"] = "sub/scene.html";
       d.files["sub/scene.html"] = Bytes(1, '<');
     },
     "scene.html debe ser un nombre de archivo simple"},
    {"c12_html_with_backslash", [](Directory& d) { d.descriptor["scene"]["html"] = "sub\\scene.html"; },
     "scene.html debe ser un nombre de archivo simple"},
    {"c12_html_empty", [](Directory& d) { d.descriptor["scene"]["html"] = ""; },
     "scene.html debe ser un nombre de archivo simple"},
    {"c13_html_suffix", [](Directory& d) { d.descriptor["scene"]["html"] = "scene.htm"; },
     "'scene.htm' no termina en .html"},
    {"c14_css_with_slash", [](Directory& d) { d.descriptor["scene"]["css"] = "a/scene.css"; },
     "scene.css debe ser un nombre de archivo simple"},
    {"c15_css_suffix", [](Directory& d) { d.descriptor["scene"]["css"] = "scene.css.txt"; },
     "'scene.css.txt' no termina en .css"},
    {"c16_upper_case_name_must_exist_as_written", [](Directory& d) { d.descriptor["scene"]["html"] = "SCENE.HTML"; },
     "'SCENE.HTML' no existe en el directorio del tema"},
    {"c17_css_missing",
     [](Directory& d) {
       // A scene.css inside a subdirectory does not satisfy the lookup; only the path exactly as
       // written in the descriptor counts.
       d.files.erase("scene.css");
       d.files["sub/scene.css"] = Bytes(1, '.');
     },
     "'scene.css' no existe en el directorio del tema"},
    {"c18_html_one_byte_over", [](Directory& d) { d.files["scene.html"] = Bytes(524'289, '<'); },
     "un archivo de la escena excede 512 KiB"},
    {"c18_css_one_byte_over", [](Directory& d) { d.files["scene.css"] = Bytes(524'289, '.'); },
     "un archivo de la escena excede 512 KiB"},
    {"c19_directory_one_byte_over_2_mib",
     [](Directory& d) { d.files["fonts/big.woff"] = Bytes(2'097'152 - 450 + 1, 0); },
     "el directorio del tema excede 2 MiB"},
    {"c19_before_palettes",
     [](Directory& d) {
       // Palettes are gone too, yet the size message wins: 450 + 2,097,152 bytes exceed 2 MiB, and
       // the size check runs before the palettes checks.
       d.descriptor.erase("palettes");
       d.files["unused.bin"] = Bytes(2'097'152, 0);
     },
     "el directorio del tema excede 2 MiB"},
    {"c20_palettes_absent", [](Directory& d) { d.descriptor.erase("palettes"); }, "palettes debe ser una lista"},
    {"c20_palettes_object", [](Directory& d) { d.descriptor["palettes"] = Value::object(); },
     "palettes debe ser una lista"},
    {"c21_no_palettes", [](Directory& d) { d.descriptor["palettes"] = Value::array(); },
     "palettes debe tener entre 1 y 12 entradas"},
    {"c21_13_palettes",
     [](Directory& d) {
       // 13 entries is one over the limit. i % 10 gives entries 10 to 12 the colours of entries 0
       // to 2, and all of them share opacity 1, so they are also duplicates, but the count check
       // runs first.
       d.descriptor["palettes"] = Value::array();
       for (int i = 0; i < 13; ++i)
         d.descriptor["palettes"].push_back(palette_entry("p" + std::to_string(i), "#00000" + std::to_string(i % 10)));
     },
     "palettes debe tener entre 1 y 12 entradas"},
    {"c22_first_entry_text", [](Directory& d) { d.palette(0) = "claro"; },
     "la entrada de paleta #0 debe ser un objeto"},
    {"c23_unknown_palette_key", [](Directory& d) { d.palette(1)["Id"] = "x"; },
     "clave desconocida en la paleta #1: 'Id'"},
    {"c24_palette_id_absent", [](Directory& d) { d.palette(1).erase("id"); }, "falta id en la paleta #1"},
    {"c25_palette_id_rule", [](Directory& d) { d.palette(1)["id"] = "Oscuro"; },
     "id de paleta inválido en la entrada #1"},
    {"c26_repeated_id_before_its_bad_label",
     [](Directory& d) {
       // Entry #1 now repeats 'claro' and also has an empty label; the repeated-id check runs
       // before that entry's label check.
       d.palette(1)["id"] = "claro";
       d.palette(1)["label"] = "";
     },
     "id de paleta repetido: 'claro'"},
    {"c27_palette_label_empty", [](Directory& d) { d.palette(1)["label"] = ""; }, "label inválido en la paleta #1"},
    {"c27_palette_label_33_characters", [](Directory& d) { d.palette(1)["label"] = std::string(33, 'x'); },
     "label inválido en la paleta #1"},
    {"c28_appearance_case", [](Directory& d) { d.palette(1)["appearance"] = "Dark"; },
     "appearance de la paleta #1 debe ser 'light' o 'dark'"},
    {"c28_appearance_absent", [](Directory& d) { d.palette(1).erase("appearance"); },
     "appearance de la paleta #1 debe ser 'light' o 'dark'"},
    {"c29_colors_list", [](Directory& d) { d.palette(1)["colors"] = Value::array(); },
     "colors debe ser un objeto en la paleta #1"},
    {"c30_colors_empty", [](Directory& d) { d.palette(1)["colors"] = Value::object(); },
     "colors no puede estar vacío en la paleta #1"},
    {"c31_colour_key_outside_list", [](Directory& d) { d.palette(1)["colors"]["wa-purple"] = "#ffffff"; },
     "clave de color fuera de la lista blanca en la paleta #1: 'wa-purple'"},
    {"c32_colour_not_text", [](Directory& d) { d.palette(1)["colors"]["wa-bg"] = 0; }, "el color debe ser texto"},
    {"c33_upper_case_digits", [](Directory& d) { d.palette(1)["colors"]["text"] = "#FFFFFF"; },
     "el color de 'text' debe ser #rrggbb en minúsculas"},
    {"c33_three_digits", [](Directory& d) { d.palette(1)["colors"]["text"] = "#fff"; },
     "el color de 'text' debe ser #rrggbb en minúsculas"},
    {"c33_colour_name", [](Directory& d) { d.palette(1)["colors"]["text"] = "white"; },
     "el color de 'text' debe ser #rrggbb en minúsculas"},
    {"c33_one_colour_fully_before_the_next",
     [](Directory& d) {
       // 'text' is malformed and 'zz-unknown' is outside the list; 'text' is reported, so each
       // colour key gets its whitelist and format checks before the next key is looked at.
       d.palette(1)["colors"]["text"] = "#FFF";
       d.palette(1)["colors"]["zz-unknown"] = "#ffffff";
     },
     "el color de 'text' debe ser #rrggbb en minúsculas"},
    {"c34_opacity_as_text", [](Directory& d) { d.palette(1)["doodleOpacity"] = "0.5"; },
     "doodleOpacity de la paleta #1 debe ser un número"},
    {"c34_opacity_absent", [](Directory& d) { d.palette(1).erase("doodleOpacity"); },
     "doodleOpacity de la paleta #1 debe ser un número"},
    {"c35_opacity_above_one", [](Directory& d) { d.palette(1)["doodleOpacity"] = 1.01; },
     "doodleOpacity de la paleta #1 debe estar entre 0 y 1"},
    {"c35_opacity_negative", [](Directory& d) { d.palette(1)["doodleOpacity"] = -0.5; },
     "doodleOpacity de la paleta #1 debe estar entre 0 y 1"},
    {"c35_opacity_negative_integer", [](Directory& d) { d.palette(1)["doodleOpacity"] = -1; },
     "doodleOpacity de la paleta #1 debe estar entre 0 y 1"},
    {"c36_same_look_0_5_and_0_50",
     [](Directory& d) {
       // The same colours in the other key order, and 0.50 against palette 0's 0.5: colors and
       // doodleOpacity are compared as values, and a different id, label and appearance do not
       // make the entry distinct. The later entry, #1, is named.
       d.palette(1) = parse_text(R"({"id": "otra", "label": "Otra", "appearance": "dark",
         "colors": {"text": "#000000", "wa-bg": "#ffffff"}, "doodleOpacity": 0.50})");
     },
     "dos paletas son idénticas en colors y doodleOpacity (entrada #1)"},
    {"c36_same_look_1_and_1_0",
     [](Directory& d) {
       // Integer 1 and 1.0 count as the same opacity.
       d.palette(0)["doodleOpacity"] = 1;
       d.palette(1)["colors"] = d.palette(0)["colors"];
       d.palette(1)["doodleOpacity"] = 1.0;
     },
     "dos paletas son idénticas en colors y doodleOpacity (entrada #1)"},
    {"c36_earlier_palette_in_a_longer_list",
     [](Directory& d) {
       // A copy of palette 0 with a new id becomes entry #2; the message names the later entry of
       // the pair, not #0.
       auto later = d.palette(0);
       later["id"] = "tercera";
       d.descriptor["palettes"].push_back(later);
     },
     "dos paletas son idénticas en colors y doodleOpacity (entrada #2)"},
    {"c37_default_absent", [](Directory& d) { d.descriptor.erase("defaultPalette"); }, "falta defaultPalette"},
    {"c37_default_not_text", [](Directory& d) { d.descriptor["defaultPalette"] = 0; }, "falta defaultPalette"},
    {"c38_default_differs_in_case", [](Directory& d) { d.descriptor["defaultPalette"] = "Oscuro"; },
     "defaultPalette debe nombrar el id de una entrada de palettes"},
    {"c39_metrics_null", [](Directory& d) { d.descriptor["metrics"] = nullptr; }, "metrics debe ser un objeto"},
    {"c39_metrics_list", [](Directory& d) { d.descriptor["metrics"] = Value::array({4}); },
     "metrics debe ser un objeto"},
    {"c40_metric_key_outside_list", [](Directory& d) { d.descriptor["metrics"]["bubble-out-radius"] = 4; },
     "clave de metrics fuera de la lista blanca: 'bubble-out-radius'"},
    {"c41_metric_as_text", [](Directory& d) { d.descriptor["metrics"]["bubble-blur"] = "4"; },
     "el valor de 'bubble-blur' debe ser un número"},
    {"c42_metric_above_24", [](Directory& d) { d.descriptor["metrics"]["bubble-in-radius"] = 24.5; },
     "'bubble-in-radius' debe estar entre 0 y 24"},
    {"c42_metric_negative", [](Directory& d) { d.descriptor["metrics"]["bubble-border-width"] = -0.1; },
     "'bubble-border-width' debe estar entre 0 y 24"},
    {"c42_one_metric_fully_before_the_next",
     [](Directory& d) {
       // bubble-blur is out of range and 'zz' is unknown; bubble-blur is named because each metric
       // key is checked fully before the next.
       d.descriptor["metrics"]["bubble-blur"] = 25;
       d.descriptor["metrics"]["zz"] = 1;
     },
     "'bubble-blur' debe estar entre 0 y 24"},
    {"order_palette_0_fully_before_palette_1",
     [](Directory& d) {
       // Palette 0 is bad and palette 1 is not even an object; palette 0's appearance is reported,
       // so every check of one entry runs before the next entry is looked at.
       d.palette(0)["appearance"] = "sepia";
       d.palette(1) = 5;
     },
     "appearance de la paleta #0 debe ser 'light' o 'dark'"},
    {"order_palettes_before_default",
     [](Directory& d) {
       // Both defaultPalette and palette #1 are wrong; the palette error is reported, so every
       // palette check runs before the default check.
       d.descriptor.erase("defaultPalette");
       d.palette(1)["doodleOpacity"] = 2;
     },
     "doodleOpacity de la paleta #1 debe estar entre 0 y 1"},
    {"placeholder_inserted_unchanged", [](Directory& d) { d.descriptor["clé 'x'"] = 1; },
     "clave desconocida en el descriptor: 'clé 'x''"},
};

// Each row's name becomes the last part of its test's name, e.g.
// EveryCheck/ThemeRefusal.GivesTheMessageOfTheFirstFailingCheck/c01_list.
INSTANTIATE_TEST_SUITE_P(EveryCheck, ThemeRefusal, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

struct Admission {
  const char* name;
  std::function<void(Directory&)> change;
};

class ThemeAdmission : public testing::TestWithParam<Admission> {};

// Each row pins the last accepted value of a limit, the refusal rows sitting one step beyond it.
TEST_P(ThemeAdmission, AdmitsTheEdgeValue) {
  Directory directory;
  GetParam().change(directory);
  const auto result = directory.validate();
  EXPECT_TRUE(result.has_value()) << result.error();
}

const Admission admissions[] = {
    {"id_with_trailing_hyphen",
     [](Directory& d) {
       // name and id change together so the directory-match check still passes; a trailing hyphen
       // is allowed, though a leading one is not.
       d.name = "a-";
       d.descriptor["id"] = "a-";
     }},
    {"id_single_digit",
     [](Directory& d) {
       d.name = "0";
       d.descriptor["id"] = "0";
     }},
    {"id_with_doubled_hyphen_32_long",
     [](Directory& d) {
       // 4 + 28 = 32 characters, the maximum length; doubled hyphens are allowed.
       d.name = "a--b" + std::string(28, '9');
       d.descriptor["id"] = d.name;
     }},
    {"label_of_32_accented_characters", [](Directory& d) { d.descriptor["label"] = repeat("é", 32); }},
    {"label_of_spaces", [](Directory& d) { d.descriptor["label"] = "   "; }},
    {"hint_of_64_characters", [](Directory& d) { d.descriptor["hint"] = repeat("😀", 64); }},
    {"html_upper_case_suffix_existing",
     [](Directory& d) {
       // The suffix check ignores case while the file lookup does not: 'Scene.HTML' passes once a
       // file by that exact name exists, whereas 'SCENE.HTML' with no such file is refused.
       d.descriptor["scene"]["html"] = "Scene.HTML";
       d.files["Scene.HTML"] = Bytes(1, '<');
     }},
    {"html_named_only_suffix",
     [](Directory& d) {
       // A name that is only the suffix passes both the simple-name check and the suffix check.
       d.descriptor["scene"] = Value{{"html", ".html"}, {"css", ".CSS"}};
       d.files[".html"] = Bytes(1, '<');
       d.files[".CSS"] = Bytes(1, '.');
     }},
    {"scene_files_of_exactly_512_kib",
     [](Directory& d) {
       // Each scene file at exactly 524,288 bytes passes; with theme.json the directory totals
       // 1,048,876 bytes, still under 2 MiB.
       d.files["scene.html"] = Bytes(524'288, '<');
       d.files["scene.css"] = Bytes(524'288, '.');
     }},
    {"directory_of_exactly_2_mib", [](Directory& d) { d.files["sub/font.woff"] = Bytes(2'097'152 - 450, 0); }},
    {"twelve_palettes",
     [](Directory& d) {
       // Colours #000010 to #000021 keep all twelve entries distinct, and defaultPalette must move
       // to p11 because 'oscuro' no longer exists.
       d.descriptor["palettes"] = Value::array();
       for (int i = 0; i < 12; ++i) {
         d.descriptor["palettes"].push_back(palette_entry("p" + std::to_string(i), "#0000" + std::to_string(10 + i)));
       }
       d.descriptor["defaultPalette"] = "p11";
     }},
    {"opacity_integers_0_and_1",
     [](Directory& d) {
       // The integer bounds 0 and 1 are both inside the inclusive range.
       d.palette(0)["doodleOpacity"] = 0;
       d.palette(1)["doodleOpacity"] = 1;
     }},
    {"six_digits_and_the_same_with_alpha_ff_differ",
     [](Directory& d) {
       // Colours compare as written: #123456 and #123456ff differ even though ff is full alpha.
       // Both opacities are 0.5, so the colours alone decide.
       d.palette(0)["colors"] = Value{{"text", "#123456"}};
       d.palette(1)["colors"] = Value{{"text", "#123456ff"}};
       d.palette(1)["doodleOpacity"] = 0.5;
     }},
    {"opacities_a_tiny_step_apart_differ",
     [](Directory& d) {
       // Same colours and opacities about 2e-23 apart: looks are compared with no tolerance.
       d.palette(1)["colors"] = d.palette(0)["colors"];
       d.palette(0)["doodleOpacity"] = 1e-7;
       d.palette(1)["doodleOpacity"] = 1.0000000000000002e-7;
     }},
    {"metric_at_the_bounds",
     [](Directory& d) {
       // 0 and 24 are the inclusive ends of the metric range.
       d.descriptor["metrics"] = Value{{"bubble-blur", 0}, {"bubble-in-radius", 24}};
     }},
    {"no_scene_files_needed_when_scene_null",
     [](Directory& d) {
       // With scene null no scene file is looked up, so removing scene.html does no harm.
       d.descriptor["scene"] = nullptr;
       d.files.erase("scene.html");
     }},
};

INSTANTIATE_TEST_SUITE_P(EdgeValues, ThemeAdmission, testing::ValuesIn(admissions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeValidation, OptionalFieldsDefaultToEmpty) {
  // A hint that is not text is ignored and yields an empty hint rather than a refusal, unlike
  // label.
  for (const Value& hint : {Value(nullptr), Value(3), Value::array({"x"})}) {
    Directory directory;
    directory.descriptor["hint"] = hint;
    const auto result = directory.validate();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->theme.hint, "") << hint.dump();
  }
  // hint, scene and metrics may all be absent; scene_files then has no value and metrics is an
  // empty map.
  Directory absent;
  absent.descriptor.erase("hint");
  absent.descriptor.erase("scene");
  absent.descriptor.erase("metrics");
  const auto bare = absent.validate();
  ASSERT_TRUE(bare.has_value()) << bare.error();
  EXPECT_EQ(bare->theme.hint, "");
  EXPECT_FALSE(bare->scene_files.has_value());
  EXPECT_TRUE(bare->theme.metrics.empty());

  // An empty metrics object is accepted, unlike empty colors in a palette, and scene null behaves
  // like an absent scene.
  Directory empty_metrics;
  empty_metrics.descriptor["metrics"] = Value::object();
  empty_metrics.descriptor["scene"] = nullptr;
  const auto none = empty_metrics.validate();
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_TRUE(none->theme.metrics.empty());
  EXPECT_FALSE(none->scene_files.has_value());
}

// Integer, negative-zero and exponent forms all end up as doubles; -0 lies within 0 to 24 and
// equals 0.0.
TEST(ThemeValidation, NumbersOfEveryKindAreReadAsDoubles) {
  Directory directory;
  directory.descriptor["metrics"] =
      parse_text(R"({"bubble-blur": 7, "bubble-in-radius": -0, "bubble-border-width": 1e1})");
  // Parsed from text so that the JSON parser reads the exponent form; 1E-1 yields 0.1.
  directory.palette(0)["doodleOpacity"] = parse_text("1E-1");
  const auto result = directory.validate();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(
      result->theme.metrics,
      (std::map<std::string, double>{{"bubble-blur", 7.0}, {"bubble-border-width", 10.0}, {"bubble-in-radius", 0.0}}));
  EXPECT_EQ(result->theme.palettes[0].doodleOpacity, 0.1);
}

// Shared by the id and colour tables: an input text and whether the rule accepts it.
struct IdCase {
  std::string text;
  bool valid;
};

TEST(ThemeRules, IdRule) {
  // As the cases show it, the id rule is 1 to 32 characters of lower-case ASCII letters, digits
  // and hyphen, with no leading hyphen.
  const std::vector<IdCase> cases = {
      {"a", true},
      {"0", true},
      {"a-", true},
      {"a--b", true},
      {"classic-dark-2", true},
      {std::string(32, 'z'), true},
      {"", false},
      {"-a", false},
      {"Ab", false},
      {"a_b", false},
      {"a b", false},
      {"é", false},
      {std::string(33, 'z'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(zelvanto::is_valid_id(c.text), c.valid) << c.text;
}

TEST(ThemeRules, ColourRule) {
  // As the cases show it, a colour is '#' followed by exactly 6 or 8 lower-case hex digits, with
  // nothing after; 3, 4 and 10 digits are refused.
  const std::vector<IdCase> cases = {
      {"#000000", true}, {"#abcdef", true},   {"#0123456789", false}, {"#01234567", true}, {"#ABCDEF", false},
      {"#fff", false},   {"#ffff", false},    {"ffffff0", false},     {"#gggggg", false},  {"white", false},
      {"", false},       {"#ffffff ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zelvanto::is_hex_colour(c.text), c.valid) << c.text;
}

}  // namespace
