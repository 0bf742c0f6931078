#include "zelvanto/shell_config.hpp"

#include <gtest/gtest.h>

namespace zelvanto::config {
namespace {

const std::filesystem::path data_folder = "/nonexistent/data/com.zelvantochat.desktop";

TEST(ConfigContext, BuildsTheWindowMetadataAndPermissions) {
    AssetSet assets;
    assets.script_hashes.push_back("'sha256-x'");
    const auto context = build_app_context(std::move(assets), {}, data_folder);
    ASSERT_TRUE(context) << context.error();

    const auto& app = context->configuration.app;
    EXPECT_EQ(app.product_name, "ZelvantoChat");
    EXPECT_EQ(app.version, "0.1.0");
    EXPECT_EQ(app.identifier, "com.zelvantochat.desktop");
    EXPECT_EQ(context->package.name, "ZelvantoChat");
    EXPECT_EQ(context->package.version, (SemanticVersion{0, 1, 0, "", ""}));

    ASSERT_EQ(context->configuration.windows.size(), 1u);
    const auto& window = context->main_window();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "ZelvantoChat");
    EXPECT_EQ(window.start_page, "index.html");
    EXPECT_EQ(window.width, 800.0);
    EXPECT_EQ(window.height, 600.0);
    EXPECT_TRUE(window.resizable && window.decorations && window.visible);
    EXPECT_FALSE(window.centered || window.fullscreen || window.maximized || window.private_browsing ||
                 window.https_custom_schemes);

    EXPECT_FALSE(context->configuration.security.content_security_policy);
    EXPECT_FALSE(context->configuration.security.dev_content_security_policy);
    EXPECT_TRUE(context->configuration.service_settings.empty());
    EXPECT_EQ(context->configuration.packaging.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                        "icons/icon.icns", "icons/icon.ico"}));

    EXPECT_EQ(context->assets.script_hashes, std::vector<std::string>{"'sha256-x'"});  // moved in whole
    EXPECT_EQ(context->window_icon.width, 32u);
    EXPECT_TRUE(is_allowed(context->permissions, "fs.mkdir", {true, "main"}));
    EXPECT_EQ(context->fs_scope.app_local_data(), data_folder);
}

TEST(ConfigContext, TheDefaultFolderFollowsTheEnvironment) {
    const auto context = build_shell_context();
    ASSERT_TRUE(context) << context.error();
    EXPECT_EQ(context->fs_scope.app_local_data(), *app_local_data_dir(identifier));
    EXPECT_TRUE(resolve_asset(context->assets, "/"));  // the embedded page is in it
}

TEST(ConfigContext, MalformedConstantsFailTheBuild) {
    const struct {
        const char* name;
        ShellConstants constants;
    } cases[] = {
        {"version with two parts", {.version = "0.1"}},
        {"version with a leading zero", {.version = "0.01.0"}},
        {"version with text", {.version = "v0.1.0"}},
        {"empty version", {.version = ""}},
        {"development address without scheme", {.dev_url = "localhost:5173"}},
        {"development address without host", {.dev_url = "http://:5173"}},
        {"development address with a bad port", {.dev_url = "http://localhost:51x3"}},
        {"window label with a space", {.window_label = "main window"}},
        {"empty window label", {.window_label = ""}},
        {"identifier with upper case", {.identifier = "com.Zelvanto.desktop"}},
        {"identifier of one label", {.identifier = "zelvanto"}},
        {"identifier with an empty label", {.identifier = "com..desktop"}},
        {"empty product name", {.product_name = ""}},
    };
    for (const auto& c : cases) {
        const auto context = build_app_context({}, c.constants, data_folder);
        ASSERT_FALSE(context) << c.name;
        EXPECT_TRUE(context.error().starts_with("shell configuration: ")) << context.error();
    }
}

TEST(ConfigContext, ParsesSemanticVersions) {
    EXPECT_EQ(*parse_semantic_version("1.22.333-rc.1+build.5"), (SemanticVersion{1, 22, 333, "rc.1", "build.5"}));
    EXPECT_EQ(*parse_semantic_version("0.0.0+001"), (SemanticVersion{0, 0, 0, "", "001"}));  // build may lead with 0
    for (const char* bad : {"1.2.3-01", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3.4", "1.2.-3", " 1.2.3",
                            "18446744073709551616.0.0"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

}  // namespace
}  // namespace zelvanto::config
