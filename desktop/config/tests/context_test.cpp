/*
 * Tests build_app_context in three ways. With an explicit folder it checks the metadata, window
 * defaults, origin, icon size, one permission and the scope root. With no folder it checks the
 * environment-derived folder and the embedded page. With a library folder that is a symbolic link
 * it checks what the scope admits and refuses.
 */
#include "zelvanto/app_config.hpp"

#include <gtest/gtest.h>

#include "test_files.hpp"

namespace zelvanto::config {
namespace {

// Nothing exists at this path, yet building the context still succeeds.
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
  // No folder is given, so the result depends on XDG_DATA_HOME and HOME at run time, and the
  // expectation computes it through the same function.
  const auto context = build_app_context(embedded_assets());
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->fs_scope.app_local_data(), *shell::app_local_data_dir(identifier));
  EXPECT_TRUE(shell::resolve_asset(context->assets, "/"));  // the embedded page is in it
}

// The user moved the library to another disk and left a link in its place.
TEST(ConfigContext, ALibraryFolderThatIsALinkStaysInTheScope) {
  const test_files::TempDir tmp;
  const std::filesystem::path app = tmp.path() / "com.zelvantochat.desktop";
  const std::filesystem::path moved = tmp.path() / "other-disk" / "zelvantos";
  test_files::write_file(moved / "index.json", "[]");
  std::filesystem::create_directories(app);
  std::filesystem::create_directory_symlink(moved, app / "zelvantos");
  std::filesystem::create_directory_symlink(tmp.path(), moved / "out");

  const auto context = build_app_context({}, app);
  ASSERT_TRUE(context) << context.error();
  // The link app/zelvantos resolves to the moved folder, so check answers the target path rather
  // than the requested one.
  const auto index = context->fs_scope.check(app / "zelvantos" / "index.json");
  ASSERT_TRUE(index) << index.error();
  EXPECT_EQ(*index, moved / "index.json");
  // This file does not exist, so its deepest existing ancestor, the moved folder, is what gets
  // checked, and that folder is admitted.
  EXPECT_TRUE(context->fs_scope.check(app / "zelvantos" / "0123456789abcdef.zelvanto"));
  // "out" links back to tmp, so this resolves to tmp/other-disk. That is a parent of the admitted
  // folder and lies outside the data folder, so it is refused.
  EXPECT_FALSE(context->fs_scope.check(app / "zelvantos" / "out" / "other-disk"));
}

}  // namespace
}  // namespace zelvanto::config
