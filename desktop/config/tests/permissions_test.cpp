#include "zelvanto/shell_config.hpp"

#include <gtest/gtest.h>

namespace zelvanto::config {
namespace {

TEST(ConfigPermissions, GrantsOnlyLocalCallsFromTheMainWindow) {
    const auto list = resolved_permissions();
    const CallContext ours{true, "main"};
    const struct {
        const char* name;
        const char* command;
        CallContext call;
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
    for (const auto& c : cases) {
        EXPECT_EQ(is_allowed(list, c.command, c.call), c.allowed) << c.name;
    }
}

TEST(ConfigPermissions, DeniedEntriesAndPatternsDecide) {
    auto list = resolved_permissions();
    EXPECT_TRUE(list.denied.empty());
    EXPECT_FALSE(list.check_app_commands);

    list.allowed["fs.stat"] = {Grant{ExecutionContext::local, {"viewer-*"}, {}}};
    EXPECT_TRUE(is_allowed(list, "fs.stat", {true, "viewer-2"}));
    EXPECT_FALSE(is_allowed(list, "fs.stat", {true, "main"}));

    list.denied["fs.exists"] = {Grant{ExecutionContext::local, {"main"}, {}}};
    EXPECT_FALSE(is_allowed(list, "fs.exists", {true, "main"}));
}

}  // namespace
}  // namespace zelvanto::config
