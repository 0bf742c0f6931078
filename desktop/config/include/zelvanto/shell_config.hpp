// The shell configuration: application metadata, the one window, the security
// switches, the embedded page assets, the page's permissions and the
// file-system scope. Everything here is GUI-free; the shell layer reads it.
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

namespace zelvanto::config {

// ---- Application metadata -------------------------------------------------

inline constexpr std::string_view product_name = "ZelvantoChat";
inline constexpr std::string_view version_text = "0.1.0";
inline constexpr std::string_view identifier = "com.zelvantochat.desktop";

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;  // empty: none
    std::string build;        // empty: none
    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Strict semantic version 2.0.0 ("MAJOR.MINOR.PATCH[-pre][+build]").
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

struct AppMetadata {
    std::string product_name;
    std::string version;  // the text, "0.1.0"
    std::string identifier;
};

// What the application-information commands answer.
struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
};

// ---- Window ---------------------------------------------------------------

struct WindowConfig {
    std::string label;      // "main"
    std::string start_page; // "index.html" on the app origin
    std::string title;
    double width = 800.0;   // inner size, logical pixels
    double height = 600.0;
    bool centered = false;  // no position either: the system places the window
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool focused = true;
    bool visible = true;
    bool decorations = true;  // system frame
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool drag_drop = true;          // files dropped on the window handled by the shell
    bool private_browsing = false;  // storage persists between runs
    bool https_custom_schemes = false;  // Windows: custom schemes over plain http://<scheme>.localhost/
    bool zoom_hotkeys = false;
};

// 8-bit RGBA, rows top to bottom.
struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

// The 32x32 default window icon, compiled in.
Icon default_window_icon();

// ---- Application switches, build and packaging sections ---------------------

struct SecuritySwitches {
    std::optional<std::string> content_security_policy;      // none: no CSP header, no nonces
    std::optional<std::string> dev_content_security_policy;  // none
    bool freeze_prototype = false;
    bool asset_protocol = false;      // serving arbitrary local files: off, empty scope
    bool isolation = false;           // no isolating layer between page and shell
    bool inject_global_object = false;
    bool tray_icon = false;
    std::vector<std::pair<std::string, std::string>> extra_headers;  // none
};

struct BuildSection {
    std::filesystem::path frontend_dist;  // relative to the configuration's folder
    std::string dev_url;                  // parsed and checked as a URL
};

struct PackagingSection {
    std::vector<std::string> icons;
};

struct Configuration {
    AppMetadata app;
    std::vector<WindowConfig> windows;  // exactly one, "main"
    SecuritySwitches security;
    BuildSection build;
    PackagingSection packaging;
    std::map<std::string, std::string> service_settings;  // empty
};

// ---- Embedded asset set ----------------------------------------------------

// One file of the page's build output as a complete Brotli stream.
struct CompressedAsset {
    std::span<const std::uint8_t> brotli;
    std::size_t plain_size = 0;
};

struct AssetSet {
    // Key: "/" + path inside the build output, "/" separators. Exact match.
    std::map<std::string, CompressedAsset, std::less<>> assets;
    // "'sha256-<base64>'" of every .js file's plain bytes; order carries no meaning.
    std::vector<std::string> script_hashes;
    // HTML key -> hashes of its inline scripts and styles; empty without a CSP.
    std::map<std::string, std::vector<std::string>, std::less<>> page_hashes;
};

// The set packed from the page's build output when the program was built.
AssetSet embedded_assets();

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

// ---- Permissions -----------------------------------------------------------

enum class ExecutionContext { local, remote };

struct Grant {
    ExecutionContext context = ExecutionContext::local;
    std::vector<std::string> windows;   // window patterns ('*' matches any run of characters)
    std::vector<std::string> webviews;  // none
};

// Command names are "<service>.<command>", e.g. "fs.read_text_file".
struct PermissionList {
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;  // empty
    bool check_app_commands = false;  // the backend's own commands are not checked
};

// The resolved grants (of the shell services that our shell implements).
PermissionList resolved_permissions(std::string_view window_label = "main");

struct CallContext {
    bool local = false;             // the call comes from our own app origin
    std::string_view window_label;  // label of the window holding the calling web view
};

// True when `command` is allowed and one of its grants matches the call.
bool is_allowed(const PermissionList& permissions, std::string_view command, const CallContext& call);

// ---- File-system scope -----------------------------------------------------

// $XDG_DATA_HOME (when set and absolute), else $HOME/.local/share, joined
// with `app_identifier`. The two-argument form takes the variables' values.
std::expected<std::filesystem::path, std::string> app_local_data_dir(std::string_view app_identifier);
std::expected<std::filesystem::path, std::string> app_local_data_dir(
    std::string_view app_identifier, const char* xdg_data_home, const char* home);

// Allows the application-local-data folder and everything below it, plus each
// exact path admitted at run time (the files picked in the open dialog).
// Shared between the dialog and the file-system services: thread-safe.
class FsScope {
public:
    explicit FsScope(std::filesystem::path app_local_data);
    FsScope(FsScope&&) noexcept;
    FsScope& operator=(FsScope&&) noexcept;
    ~FsScope();

    const std::filesystem::path& app_local_data() const { return root_; }

    // Adds one exact path (resolved now) to the scope, for the rest of the run.
    void admit(const std::filesystem::path& exact_path);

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

// ---- The shell context -----------------------------------------------------

struct ShellContext {
    Configuration configuration;
    PackageInfo package;
    AssetSet assets;
    Icon window_icon;
    PermissionList permissions;
    FsScope fs_scope;

    const WindowConfig& main_window() const { return configuration.windows.front(); }
};

// The compiled-in constants the builder works from. A test may hand in
// malformed ones.
struct ShellConstants {
    std::string_view product_name = config::product_name;
    std::string_view version = config::version_text;
    std::string_view identifier = config::identifier;
    std::string_view window_label = "main";
    std::string_view dev_url = "http://localhost:5173";
    std::string_view frontend_dist = "../../app/dist";
};

// Builds the whole context from the asset set and the constants; fails with
// a text when a constant is malformed. `app_local_data` overrides the folder
// (tests); by default it comes from app_local_data_dir(identifier).
std::expected<ShellContext, std::string> build_app_context(
    AssetSet assets, const ShellConstants& constants = {},
    std::optional<std::filesystem::path> app_local_data = std::nullopt);

// The start-up thread's body: build_app_context(assets) unchanged.
std::expected<ShellContext, std::string> make_context(AssetSet assets);

// make_context(embedded_assets()).
std::expected<ShellContext, std::string> build_shell_context();

}  // namespace zelvanto::config
