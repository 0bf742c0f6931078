#include "zelvanto/app_config.hpp"

#include <gtest/gtest.h>

namespace zelvanto::config {
namespace {

const std::filesystem::path data_folder = "/nonexistent/data/com.zelvantochat.desktop";

TEST(ConfigContext, BuildsTheWindowMetadataAndPermissions) {
  const auto context = build_app_context({}, data_folder);
  ASSERT_TRUE(context) << context.error();

  EXPECT_EQ(context->app.name, "ZelvantoChat");
  EXPECT_EQ(context->app.version_text, "0.1.0");
  EXPECT_EQ(context->app.version, (shell::SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(context->app.identifier, "com.zelvantochat.desktop");

  const auto& window = context->window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "ZelvantoChat");
  EXPECT_EQ(window.start_page, "index.html");
  EXPECT_EQ(window.width, 800.0);
  EXPECT_EQ(window.height, 600.0);
  EXPECT_TRUE(window.resizable && window.decorated && window.visible && window.closable);
  EXPECT_FALSE(window.fullscreen || window.maximized || window.always_on_top);
  EXPECT_EQ(context->app_origin(), "zelvanto-app://localhost");

  EXPECT_EQ(context->window_icon.width, 32u);
  EXPECT_TRUE(shell::is_allowed(context->permissions, "app.identifier", {true, "main"}));
  EXPECT_EQ(context->fs_scope.app_local_data(), data_folder);
}

TEST(ConfigContext, TheDefaultFolderFollowsTheEnvironment) {
  const auto context = build_app_context(embedded_assets());
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->fs_scope.app_local_data(), *shell::app_local_data_dir(identifier));
  EXPECT_TRUE(shell::resolve_asset(context->assets, "/"));  // the embedded page is in it
}

}  // namespace
}  // namespace zelvanto::config
