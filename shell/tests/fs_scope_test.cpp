/*
 * Tests FsScope, which accepts an absolute path only if, after '.', '..' and symbolic links are
 * resolved, it lies in the application-local-data folder or is a file admitted one by one, and
 * then yields the resolved path. SetUp builds links that stay inside, lead out, dangle or loop,
 * plus a sibling sharing the folder's name as a prefix, so resolution is checked rather than
 * string prefixes. Admissions from another thread and the XDG rules of app_local_data_dir are
 * covered too.
 */
#include "zelvanto/shell_context.hpp"

#include "test_files.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace zelvanto::shell {
namespace {

namespace fs = std::filesystem;
using test_files::TempDir;
using test_files::write_file;

// <tmp>/data/com.example.app is the application-local-data folder;
// <tmp>/outside holds a picked file and its neighbour.
class ShellFsScope : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(app() / "zelvantos" / "index.json", "[]");
        write_file(outside() / "picked.zelvanto", "picked");
        write_file(outside() / "neighbour.zelvanto", "neighbour");
        // Its name begins with the scope folder's name, so a plain string-prefix comparison would
        // wrongly accept it.
        fs::create_directories(tmp_.path() / "data" / "com.example.app-evil");
        fs::create_directory_symlink(outside(), app() / "link-out");
        fs::create_directory_symlink(app() / "zelvantos", app() / "link-in");
        // Both dangling links point at files that do not exist; they are judged by where a write
        // through them would create the target.
        fs::create_symlink(outside() / "not-yet", app() / "dangling-out");
        fs::create_symlink(app() / "zelvantos" / "not-yet.json", app() / "dangling-in");
        // Each of these links points at the other, so resolving either can never end; check must
        // fail instead.
        fs::create_symlink(app() / "loop-b", app() / "loop-a");
        fs::create_symlink(app() / "loop-a", app() / "loop-b");
    }
    fs::path app() const { return tmp_.path() / "data" / "com.example.app"; }
    fs::path outside() const { return tmp_.path() / "outside"; }

    TempDir tmp_;
    // Built after tmp_ (declaration order) but before SetUp creates the folder, so the scope
    // cannot rely on the folder existing when it is constructed.
    FsScope scope_{tmp_.path() / "data" / "com.example.app"};
};

TEST_F(ShellFsScope, AllowsTheFolderAndEverythingBelowIt) {
    const fs::path allowed[] = {
        app(),
        app() / "zelvantos",
        app() / "zelvantos" / "index.json",
        app() / "zelvantos" / "0123456789abcdef.zelvanto",        // a file to write
        app() / "new" / "deeper" / "folder",                       // mkdir -p target
        app() / "new" / ".." / "zelvantos" / "index.json",         // ".." after a missing part
        app() / "zelvantos" / ".." / "zelvantos" / "." / "index.json",
        app() / "link-in" / "index.json",                          // a link that stays inside
        app() / "dangling-in",                                     // a dangling link inside
    };
    for (const auto& path : allowed) {
        const auto checked = scope_.check(path);
        EXPECT_TRUE(checked) << path << ": " << checked.error();
    }
    // check yields the resolved path, with the link replaced by its target.
    EXPECT_EQ(*scope_.check(app() / "link-in" / "index.json"), app() / "zelvantos" / "index.json");
    // A missing part followed by '..' is dropped by name: new/x/../y becomes new/y.
    EXPECT_EQ(*scope_.check(app() / "new" / "x" / ".." / "y"), app() / "new" / "y");
}

TEST_F(ShellFsScope, RefusesEverythingElse) {
    const fs::path refused[] = {
        outside() / "picked.zelvanto",                        // not picked (yet)
        tmp_.path() / "data",                                 // the folder's parent
        tmp_.path() / "data" / "com.example.app-evil",        // a name that shares the prefix
        app() / ".." / "com.example.app-evil" / "x",
        app() / "zelvantos" / ".." / ".." / ".." / "outside" / "neighbour.zelvanto",
        app() / "link-out" / "neighbour.zelvanto",            // a link pointing out
        app() / "link-out" / "new-file.txt",                  // ...also for a file to create
        app() / "link-out",
        app() / "link-out" / ".." / "zelvantos" / "index.json",  // ".." applies after the link
        app() / "dangling-out",                               // writing would create it outside
        app() / "loop-a",                                     // a loop of links
        "zelvantos/index.json",                               // relative
    };
    for (const auto& path : refused) {
        EXPECT_FALSE(scope_.check(path)) << path;
    }
    // A refusal carries a message containing 'not allowed'.
    EXPECT_NE(scope_.check(app() / "link-out" / "x").error().find("not allowed"), std::string::npos);
}

// Admitting grants only that file: reached directly, through '.', or through a link that resolves
// to it, but not its folder, its neighbour or a path below it.
TEST_F(ShellFsScope, AdmitsExactlyThePickedFile) {
    scope_.admit(outside() / "picked.zelvanto");
    EXPECT_TRUE(scope_.check(outside() / "picked.zelvanto"));
    EXPECT_TRUE(scope_.check(outside() / "." / "picked.zelvanto"));
    EXPECT_TRUE(scope_.check(app() / "link-out" / "picked.zelvanto"));  // the same file through a link
    EXPECT_FALSE(scope_.check(outside() / "neighbour.zelvanto"));
    EXPECT_FALSE(scope_.check(outside()));
    EXPECT_FALSE(scope_.check(outside() / "picked.zelvanto" / "x"));
}

// While a second thread admits 64 paths the main thread checks them; outcomes during the race are
// ignored, but once the thread is joined every admission must be seen.
TEST_F(ShellFsScope, AdmissionsFromAnotherThreadAreSeen) {
    std::vector<fs::path> picked;
    for (int i = 0; i < 64; ++i) picked.push_back(outside() / ("file-" + std::to_string(i)));
    std::thread dialog([&] {
        for (const auto& path : picked) scope_.admit(path);
    });
    // i % 64 cycles through the picked paths, so the 200 checks visit each of them three or four
    // times.
    for (int i = 0; i < 200; ++i) (void)scope_.check(picked[static_cast<std::size_t>(i) % picked.size()]);
    dialog.join();
    for (const auto& path : picked) EXPECT_TRUE(scope_.check(path)) << path;
}

TEST_F(ShellFsScope, FolderThatDoesNotExistYetIsStillTheScope) {
    FsScope fresh(tmp_.path() / "fresh" / "com.example.app");
    EXPECT_TRUE(fresh.check(tmp_.path() / "fresh" / "com.example.app" / "zelvantos"));
    EXPECT_FALSE(fresh.check(tmp_.path() / "fresh" / "other"));
}

// The second argument stands for the XDG data home and the third for the home folder: an absolute
// data home is used, a null, empty or relative one falls back to home/.local/share, and with
// neither there is no folder.
TEST(ShellAppLocalData, FollowsTheXdgRules) {
    EXPECT_EQ(*app_local_data_dir("com.example.app", "/xdg/data", "/home/u"), fs::path("/xdg/data/com.example.app"));
    EXPECT_EQ(*app_local_data_dir("com.example.app", nullptr, "/home/u"),
              fs::path("/home/u/.local/share/com.example.app"));
    EXPECT_EQ(*app_local_data_dir("com.example.app", "", "/home/u"), fs::path("/home/u/.local/share/com.example.app"));
    EXPECT_EQ(*app_local_data_dir("com.example.app", "relative/data", "/home/u"),
              fs::path("/home/u/.local/share/com.example.app"));
    EXPECT_FALSE(app_local_data_dir("com.example.app", nullptr, nullptr));
}

}  // namespace
}  // namespace zelvanto::shell
