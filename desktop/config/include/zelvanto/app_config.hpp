// The program's shell configuration: its names and version, the one window,
// the embedded page assets, the page's permissions and the window icon, put
// into the shell's context once at start-up. Every value is a constant of
// the build; the malformed ones fail to compile.
//
// Values the program configures that this shell has no use for, so nothing
// reads them: no content-security policy (no header, no nonces, index.html
// as built), prototypes not frozen, no local-file asset protocol, no
// isolating layer, no injected global object, no tray icon, no extra response
// headers, no service settings; the development address and the front-end
// location `app/dist` (the build packs it, see CMakeLists.txt); the packaging
// icon list icons/32x32.png, icons/128x128.png, icons/128x128@2x.png,
// icons/icon.icns, icons/icon.ico (build inputs of a package, kept in icons/).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zelvanto/shell_context.hpp"

namespace zelvanto::config {

inline constexpr std::string_view product_name = "ZelvantoChat";
inline constexpr std::string_view version_text = "0.1.0";
// Names the application-local-data folder: changing it moves the library.
inline constexpr std::string_view identifier = "com.zelvantochat.desktop";
inline constexpr std::string_view window_label = "main";
inline constexpr std::string_view start_page = "index.html";
// The page's own origin is <app_scheme>://localhost.
inline constexpr std::string_view app_scheme = "zelvanto-app";

namespace detail {

constexpr bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-case labels separated by dots, at least two of them.
constexpr bool is_reverse_domain(std::string_view text) {
  int labels = 0;
  while (true) {
    const auto dot = text.find('.');
    const auto label = text.substr(0, dot);
    if (label.empty() || !(label.front() >= 'a' && label.front() <= 'z') || label.back() == '-') return false;
    for (char c : label) {
      if (!is_lower_alnum(c) && c != '-') return false;
    }
    ++labels;
    if (dot == std::string_view::npos) return labels >= 2;
    text.remove_prefix(dot + 1);
  }
}

constexpr bool is_window_label(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace detail

static_assert(!product_name.empty());
static_assert(shell::parse_semantic_version(version_text).has_value(), "the version is no semantic version");
static_assert(detail::is_reverse_domain(identifier), "the identifier is not in reverse-domain form");
static_assert(detail::is_window_label(window_label), "the window label is no valid window pattern");

// The 32x32 default window icon, drawn when the program is built.
shell::Icon default_window_icon();

// The set packed from the page's build output when the program was built.
shell::AssetSet embedded_assets();

// The shell services' commands the page in the window "main" may call.
shell::PermissionList resolved_permissions();

// The whole context from the asset set. `app_local_data` overrides the
// folder (tests); by default it comes from shell::app_local_data_dir, the one
// thing that can fail (no home folder to be found).
std::expected<shell::ShellContext, std::string> build_app_context(
    shell::AssetSet assets, std::optional<std::filesystem::path> app_local_data = std::nullopt);

}  // namespace zelvanto::config
