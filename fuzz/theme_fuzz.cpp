// validate_theme over any descriptor that parses, with the scene files it may
// name present or not. What it admits keeps its bounds.
#include <cstddef>
#include <cstdint>

#include "zelvanto/archive.hpp"
#include "zelvanto/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelvanto;
  if (size == 0) return 0;
  auto descriptor = json::parse(std::span(data + 1, size - 1));
  if (!descriptor) return 0;
  static const std::uint8_t scene[] = {'<', 'p', '>', 0xFF, '<', '/', 'p', '>'};
  ThemeFiles files = {{"theme.json", ByteView(data + 1, size - 1)}};
  if (data[0] & 1) files.emplace("scene.html", scene);
  if (data[0] & 2) files.emplace("scene.css", scene);
  if (data[0] & 4) files.emplace("sub/scene.html", scene);
  auto theme = validate_theme(data[0] & 8 ? "" : "ocean", *descriptor, files);
  if (!theme) return 0;
  const auto& palettes = theme->theme.palettes;
  if (palettes.empty() || palettes.size() > 12) __builtin_trap();
  if (theme->scene_files && (!files.contains(theme->scene_files->first) || !files.contains(theme->scene_files->second))) {
    __builtin_trap();
  }
  return 0;
}
