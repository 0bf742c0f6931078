/*
 * Checks the resolved permission list through shell::is_allowed, one table row per case, each row
 * naming itself in the failure message. Every listed command is granted to a call that carries the
 * origin flag and the window label exactly "main". Unlisted commands, near-miss names (a prefix,
 * other letter case, a backend command), a false origin flag, any other label including "main2",
 * and the empty label are all refused. The test then checks how many entries two commands hold in
 * the list.
 */
#include "zelvanto/app_config.hpp"

#include <gtest/gtest.h>

namespace zelvanto::config {
namespace {

TEST(ConfigPermissions, GrantsOnlyLocalCallsFromTheMainWindow) {
  const auto list = resolved_permissions();
  // The single context every granted row uses; each refused row for a listed command changes only
  // the origin flag or the label.
  const shell::CallContext ours{true, "main"};
  const struct {
    const char* name;
    const char* command;
    shell::CallContext call;
    bool allowed;
  } cases[] = {
      {"granted: dialog open", "dialog.open", ours, true},
      {"granted: fs exists", "fs.exists", ours, true},
      {"granted: fs read_text_file", "fs.read_text_file", ours, true},
      {"granted: fs write_text_file", "fs.write_text_file", ours, true},
      {"granted: fs mkdir", "fs.mkdir", ours, true},
      {"granted: fs copy_file", "fs.copy_file", ours, true},
      {"granted: fs remove", "fs.remove", ours, true},
      {"granted: path resolve_directory", "path.resolve_directory", ours, true},
      {"granted: path join", "path.join", ours, true},
      {"granted: app name", "app.name", ours, true},
      {"granted: app version", "app.version", ours, true},
      {"granted: app identifier", "app.identifier", ours, true},
      {"not granted: save dialog", "dialog.save", ours, false},
      {"not granted: confirm dialog", "dialog.confirm", ours, false},
      {"not granted: unknown service", "shell.execute", ours, false},
      {"not granted: prefix of a command", "fs.read", ours, false},
      {"not granted: case differs", "FS.exists", ours, false},
      {"not granted: backend command", "open_zelvanto_path", ours, false},
      {"wrong origin", "fs.exists", {false, "main"}, false},
      {"wrong origin, other window", "dialog.open", {false, "viewer"}, false},
      {"wrong window", "fs.remove", {true, "viewer"}, false},
      {"wrong window: label extends main", "fs.remove", {true, "main2"}, false},
      {"no window", "dialog.open", {true, ""}, false},
  };
  // The comparison is exact: the name must match in letter case and in full, so "fs.read" does not
  // match "fs.read_text_file".
  for (const auto& c : cases) {
    EXPECT_EQ(shell::is_allowed(list, c.command, c.call), c.allowed) << c.name;
  }
  // at() throws if the command is absent, which fails the test; the counts are those of the
  // entries the list stores under each command.
  EXPECT_EQ(list.allowed.at("fs.exists").size(), 3u);
  EXPECT_EQ(list.allowed.at("fs.copy_file").size(), 2u);
}

}  // namespace
}  // namespace zelvanto::config
