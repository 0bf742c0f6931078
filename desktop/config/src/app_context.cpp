#include "zelvanto/shell_config.hpp"

namespace zelvanto::config {
namespace {

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Lower-case labels separated by dots, at least two of them.
bool is_reverse_domain(std::string_view text) {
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

bool is_window_label(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// scheme "://" host [":" port] [path]
bool is_url(std::string_view text) {
    const auto sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    const auto scheme = text.substr(0, sep);
    if (!(scheme.front() >= 'a' && scheme.front() <= 'z')) return false;
    for (char c : scheme) {
        if (!is_lower_alnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    auto authority = text.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const auto colon = authority.rfind(':');
    auto host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
        const auto port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    }
    if (host.empty()) return false;
    for (char c : host) {
        const bool ok = is_lower_alnum(c) || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

WindowConfig main_window(const ShellConstants& constants) {
    WindowConfig window;
    window.label = constants.window_label;
    window.start_page = "index.html";
    window.title = constants.product_name;
    return window;  // every other option keeps its declared value
}

}  // namespace

std::expected<ShellContext, std::string> build_app_context(AssetSet assets, const ShellConstants& constants,
                                                           std::optional<std::filesystem::path> app_local_data) {
    const auto fail = [](std::string what) { return std::unexpected("shell configuration: " + std::move(what)); };

    if (constants.product_name.empty()) return fail("empty product name");
    if (!is_reverse_domain(constants.identifier)) {
        return fail("identifier is not in reverse-domain form: \"" + std::string(constants.identifier) + "\"");
    }
    if (!is_window_label(constants.window_label)) {
        return fail("invalid window label: \"" + std::string(constants.window_label) + "\"");
    }
    if (!is_url(constants.dev_url)) return fail("development address is no URL: \"" + std::string(constants.dev_url) + "\"");
    if (constants.frontend_dist.empty()) return fail("empty front-end location");
    auto version = parse_semantic_version(constants.version);
    if (!version) return fail(version.error());

    if (!app_local_data) {
        auto folder = app_local_data_dir(constants.identifier);
        if (!folder) return fail(folder.error());
        app_local_data = std::move(*folder);
    }

    Configuration configuration{
        .app = {std::string(constants.product_name), std::string(constants.version), std::string(constants.identifier)},
        .windows = {main_window(constants)},
        .security = {},
        .build = {std::filesystem::path(constants.frontend_dist), std::string(constants.dev_url)},
        .packaging = {{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"}},
        .service_settings = {},
    };
    PackageInfo package{
        .name = std::string(constants.product_name),
        .version = std::move(*version),
        .authors = "The ZelvantoChat developers",
        .description = "A desktop viewer for chat keepsake archives",
    };
    return ShellContext{
        .configuration = std::move(configuration),
        .package = std::move(package),
        .assets = std::move(assets),
        .window_icon = default_window_icon(),
        .permissions = resolved_permissions(constants.window_label),
        .fs_scope = FsScope(std::move(*app_local_data)),
    };
}

std::expected<ShellContext, std::string> make_context(AssetSet assets) { return build_app_context(std::move(assets)); }

std::expected<ShellContext, std::string> build_shell_context() { return make_context(embedded_assets()); }

}  // namespace zelvanto::config
