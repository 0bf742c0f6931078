// What the shell is built with and reads for the life of the process: the
// application's names, the one window, the embedded page assets, the page's
// permissions and the file-system scope. The program fills it in
// (desktop/config); this layer defines its shape and the mechanisms that read
// it (asset resolution, the permission check, the scope check).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto::shell {

// ---- Application ------------------------------------------------------------

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  friend constexpr bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Strict semantic version 2.0.0 ("MAJOR.MINOR.PATCH[-pre][+build]"), usable
// in constant expressions so the program can check its version when built.
constexpr std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Application metadata and what the application-information commands answer.
// (Authors and description of the package information are placeholders that
// nothing in this shell reads.)
struct AppInfo {
  std::string name;          // the product name
  std::string version_text;  // as configured, e.g. "0.1.0"
  SemanticVersion version;
  std::string identifier;  // reverse-domain; names the application-local-data folder
};

// ---- Window -------------------------------------------------------------------

// The options of the one window that this shell carries out. The program's
// other window options (position, shadow, zoom keys, drop handling, private
// browsing off, custom schemes over plain HTTP on Windows...) are this
// shell's defaults already, so nothing here reads them.
struct WindowConfig {
  std::string label;       // the permission grants name the window by it
  std::string start_page;  // a path on the app origin
  std::string title;
  double width = 800.0;  // inner size, logical pixels
  double height = 600.0;
  bool resizable = true;
  bool closable = true;
  bool decorated = true;
  bool visible = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
};

// 8-bit RGBA, rows top to bottom.
struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// ---- Embedded asset set -------------------------------------------------------

// One file of the page's build output as a complete Brotli stream.
struct CompressedAsset {
  std::span<const std::uint8_t> brotli;
  std::size_t plain_size = 0;
};

// Key: "/" + path inside the build output, "/" separators; exact match.
// (Script and page hashes only matter with a content-security policy, which
// the program does not have: nothing reads them.)
struct AssetSet {
  std::map<std::string, CompressedAsset, std::less<>> assets;
};

struct Asset {
  std::string key;  // the key that answered, e.g. "/index.html"
  std::vector<std::uint8_t> bytes;
  std::string mime_type;
};

// Resolution order: drop one trailing '/', percent-decode, drop the leading
// '/', empty -> "index.html"; then try path, path + ".html",
// path + "/index.html", and finally "index.html". The stored stream is
// decompressed anew for every call. Fails when nothing (not even index.html)
// answers, or when a stored stream does not decode.
// `request_path` is the path part of the request URI (no query, no fragment).
std::expected<Asset, std::string> resolve_asset(const AssetSet& assets, std::string_view request_path);

// Content type chosen by the key's extension.
std::string_view mime_type_for(std::string_view key);

// ---- Permissions ----------------------------------------------------------------

// Every grant is for calls from the page on the app origin (the local
// context) in a window whose label matches one of `windows`.
struct Grant {
  std::vector<std::string> windows;  // window patterns ('*' matches any run of characters)
};

// Command names are "<service>.<command>", e.g. "fs.read_text_file". Nothing
// is denied, and the application's own commands are never checked here.
struct PermissionList {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;
};

struct CallContext {
  bool local = false;             // the call comes from our own app origin
  std::string_view window_label;  // label of the window holding the calling web view
};

// True when `command` is allowed and one of its grants matches the call.
bool is_allowed(const PermissionList& permissions, std::string_view command, const CallContext& call);

// ---- File-system scope ------------------------------------------------------------

// $XDG_DATA_HOME (when set and absolute), else $HOME/.local/share, joined
// with `app_identifier`. The three-argument form takes the variables' values.
std::expected<std::filesystem::path, std::string> app_local_data_dir(std::string_view app_identifier);
std::expected<std::filesystem::path, std::string> app_local_data_dir(std::string_view app_identifier,
                                                                     const char* xdg_data_home, const char* home);

// Allows the application-local-data folder and everything below it, each
// folder admitted with admit_folder() and everything below it, plus each
// exact path admitted at run time (the files picked in the open dialog).
// Folders are resolved once, when admitted (the application-local-data folder
// when the scope is made), so a folder that is a symbolic link the user made
// stays allowed where it leads; a link below it that leads out still does not.
// Shared between the dialog and the file-system services: thread-safe.
class FsScope {
 public:
  explicit FsScope(std::filesystem::path app_local_data);
  FsScope(FsScope&&) noexcept;
  FsScope& operator=(FsScope&&) noexcept;
  ~FsScope();

  // As given, not resolved: what the page is told the folder is.
  const std::filesystem::path& app_local_data() const { return root_; }

  // Adds one exact path (resolved now) to the scope, for the rest of the run.
  void admit(const std::filesystem::path& exact_path);

  // Adds a folder (absolute; resolved now) and everything below it to the
  // scope, for the rest of the run. A path that cannot be resolved admits
  // nothing.
  void admit_folder(const std::filesystem::path& folder);

  // Every admitted folder as resolved, the application-local-data folder first.
  std::vector<std::filesystem::path> folders() const;

  // Resolves `path` (absolute; "..", "." and symbolic links, also of
  // dangling links; for a path that does not exist yet, its deepest
  // existing ancestor) and answers the resolved path when the scope allows
  // it, else an error text. Operate on the answered path, not on the input.
  std::expected<std::filesystem::path, std::string> check(const std::filesystem::path& path) const;

  // As check(), but a symbolic link in the last component is the entry
  // itself, not its target: what removing the path must act on.
  std::expected<std::filesystem::path, std::string> check_entry(const std::filesystem::path& path) const;

 private:
  std::expected<std::filesystem::path, std::string> allow(std::filesystem::path resolved,
                                                          const std::filesystem::path& requested) const;
  struct Admitted;
  std::filesystem::path root_;
  std::unique_ptr<Admitted> admitted_;
};

// Resolves an absolute path as the kernel would, also when its tail does not
// exist yet (see FsScope::check).
std::expected<std::filesystem::path, std::string> resolve_path(const std::filesystem::path& path);

// ---- The shell context ----------------------------------------------------------------

struct ShellContext {
  AppInfo app;
  WindowConfig window;     // the one window
  std::string app_scheme;  // the embedded assets are served at <app_scheme>://localhost/
  AssetSet assets;
  Icon window_icon;
  PermissionList permissions;
  FsScope fs_scope;

  // "<app_scheme>://localhost": the page's own origin.
  std::string app_origin() const { return app_scheme + "://localhost"; }
};

// ---- Definitions ------------------------------------------------------------------------

namespace detail {

constexpr bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release
// identifiers carry no leading zero.
constexpr bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  while (true) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    if (part.empty()) return false;
    for (char c : part) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

constexpr bool parse_number(std::string_view text, std::uint64_t& out) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

}  // namespace detail

constexpr std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    if (!detail::valid_identifiers(rest.substr(plus + 1), false)) return std::nullopt;
    version.build = std::string(rest.substr(plus + 1));
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    if (!detail::valid_identifiers(rest.substr(dash + 1), true)) return std::nullopt;
    version.pre_release = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
  }
  const auto first = rest.find('.');
  const auto second = first == std::string_view::npos ? first : rest.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!detail::parse_number(rest.substr(0, first), version.major) ||
      !detail::parse_number(rest.substr(first + 1, second - first - 1), version.minor) ||
      !detail::parse_number(rest.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

}  // namespace zelvanto::shell
