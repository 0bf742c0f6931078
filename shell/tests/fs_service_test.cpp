// The file-system service's writes under real faults (a full disk, a process
// killed halfway), the copy that keeps a different target, a library folder
// that is a link, and the removal of what killed writes leave behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../src/services.hpp"
#include "test_files.hpp"
#include "zelvanto/json.hpp"

namespace zelvanto::shell {
namespace {

namespace fs = std::filesystem;
using test_files::TempDir;

// The baseDir value that places a relative path in the scope's folder, as the checks against
// app/zelvantos show.
constexpr const char* base = "appLocalData";
constexpr const char* copy_name = "zelvantos/0123456789abcdef.zelvanto";

std::string read_text(const fs::path& path) {
  const auto bytes = test_files::read_file(path);
  return {bytes.begin(), bytes.end()};
}

void write_text(const fs::path& path, std::string_view text) { test_files::write_file(path, text); }

// Only entries directly in folder; comparing these sets shows whether a temporary file was left.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// detail::fs_command answers nothing for a command it does not know; that case becomes a failed
// Answer so every outcome is read the same way.
Answer run(const FsScope& scope, std::string_view command, const json::Value& args) {
  auto answer = detail::fs_command(command, args, scope);
  return answer ? *answer : Answer{false, "\"no such command\""};
}

// A failed Answer holds its message as a JSON string; a success yields a marker so that find on it
// simply fails.
std::string error_of(const Answer& answer) {
  return answer.ok ? "<no error>" : json::parse(answer.json)->get<std::string>();
}

// The two writes of the service, each replacing an old file of the library
// with `bytes`; the copy's source is `source`, a picked file that holds them.
struct Write {
  const char* what;
  const char* target;
  // Each entry takes the scope, the picked source file and the new bytes, ignoring whichever of
  // the last two it does not use.
  Answer (*run)(FsScope& scope, const fs::path& source, const std::string& bytes);
};

const Write writes[] = {
    {"write_text_file", "zelvantos/index.json",
     [](FsScope& scope, const fs::path&, const std::string& bytes) {
       return run(scope, "write_text_file", {{"path", "zelvantos/index.json"}, {"contents", bytes}, {"baseDir", base}});
     }},
    {"copy_file", copy_name,
     [](FsScope& scope, const fs::path& source, const std::string&) {
       // The source lies outside the scope's folder, so it is admitted first; otherwise the copy
       // would be refused.
       scope.admit(source);
       return run(scope, "copy_file", {{"fromPath", source.string()}, {"toPath", copy_name}, {"toPathBaseDir", base}});
     }},
};

TEST(FsServiceFaults, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
  TempDir tmp;
  const fs::path disk = tmp.path() / "disk";
  fs::create_directories(disk);
  // A 1 MiB tmpfs gives a real full disk; mounting needs privileges, so without them the test is
  // skipped rather than failed.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  // Its destructor unmounts on every way out of the test, including a failed assertion; MNT_DETACH
  // lets the unmount go ahead even while the mount is busy.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  const fs::path app = disk / "app";
  FsScope scope(app);
  // 2 << 20 is 2 MiB, twice the disk, so each write runs out of space partway.
  const std::string too_big(2 << 20, 'x');
  for (const Write& write : writes) {
    write_text(app / write.target, "the old bytes");
    write_text(tmp.path() / "picked.zelvanto", too_big);
    const Answer answer = write.run(scope, tmp.path() / "picked.zelvanto", too_big);
    EXPECT_FALSE(answer.ok) << write.what;
    EXPECT_NE(error_of(answer).find("No space left on device"), std::string::npos)
        << write.what << ": " << error_of(answer);
    EXPECT_EQ(read_text(app / write.target), "the old bytes") << write.what;
    // With the old target gone the folder must be empty; any remaining entry is a temporary file
    // the failed write left behind.
    fs::remove(app / write.target);
    EXPECT_EQ(names_in(app / "zelvantos"), std::set<std::string>{}) << write.what << ": a temporary file is left";
  }
}

// The child writes through the service until its file-size limit stops it at
// once with SIGKILL, halfway through the new bytes.
TEST(FsServiceFaults, AWriteKilledHalfwayLeavesTheOldFileWholeAndItsLeftoverGoesAtTheNextStart) {
  // 1 MiB; the new bytes are four times this, so the cap is reached well before the write ends.
  constexpr rlim_t limit = 1 << 20;
  for (const Write& write : writes) {
    TempDir tmp;
    const fs::path app = tmp.path() / "app";
    FsScope scope(app);
    write_text(app / write.target, "the old bytes");
    const std::string new_bytes(4 * limit, 'n');
    write_text(tmp.path() / "picked.zelvanto", new_bytes);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child: no core dump, a file-size cap, and a SIGXFSZ handler that turns the overrun
    // into SIGKILL, so nothing in the write can clean up, as in a crash. Reaching _exit would mean
    // the write finished, which the parent reports.
    if (child == 0) {
      const rlimit no_core{0, 0};
      const rlimit file_size{limit, limit};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::setrlimit(RLIMIT_FSIZE, &file_size);
      ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
      (void)write.run(scope, tmp.path() / "picked.zelvanto", new_bytes);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only death by SIGKILL shows the write was cut off halfway.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << write.what << ": the child was not killed";

    EXPECT_EQ(read_text(app / write.target), "the old bytes") << write.what;
    const fs::path folder = app / "zelvantos";
    // Apart from the target exactly one entry must remain: a temporary file whose name
    // is_temporary_name accepts, holding exactly limit bytes where the cap stopped it.
    std::set<std::string> left = names_in(folder);
    left.erase(fs::path(write.target).filename().string());
    ASSERT_EQ(left.size(), 1u) << write.what << ": the half-written temporary file";
    EXPECT_TRUE(detail::is_temporary_name(*left.begin())) << *left.begin();
    EXPECT_EQ(fs::file_size(folder / *left.begin()), limit);

    // A fresh scope over the same folder, as at the next start; remove_leftovers deletes the
    // temporary file and leaves the old target untouched.
    detail::remove_leftovers(FsScope(app));
    EXPECT_EQ(names_in(folder), std::set<std::string>{fs::path(write.target).filename().string()}) << write.what;
    EXPECT_EQ(read_text(app / write.target), "the old bytes") << write.what;
  }
}

TEST(FsService, KeepDifferentWritesNothingOverAnExistingTarget) {
  TempDir tmp;
  const fs::path app = tmp.path() / "app";
  FsScope scope(app);
  fs::create_directories(app / "zelvantos");
  // 1 MiB, one whole comparison block; the cases append 'abc' and 'abd', so the two differ only
  // after the first block.
  const std::string big(std::size_t{1} << 20, 'k');  // one whole block of the comparison, then more
  struct Case {
    const char* what;
    // Null leaves the option out of the arguments; true or false is passed as given.
    json::Value keep_different;  // null: the option is not given
    std::optional<std::string> target;  // std::nullopt: absent
    json::Value answer;
    std::string source;
  };
  // With keepDifferent true an absent target is copied and answers true, equal bytes answer true,
  // and any difference answers false and keeps the target; without the option or with false the
  // target is replaced and the answer is null.
  const Case cases[] = {
      {"absent target: copied", true, std::nullopt, true, "keepsake"},
      {"the same bytes", true, "keepsake", true, "keepsake"},
      {"other bytes of the same size", true, "keepsakf", false, "keepsake"},
      {"other bytes after the first block", true, big + "abd", false, big + "abc"},
      {"another size", true, "keep", false, "keepsake"},
      {"without the option: replaced", nullptr, "old", nullptr, "keepsake"},
      {"false: replaced", false, "old", nullptr, "keepsake"},
  };
  for (const Case& c : cases) {
    const fs::path source = tmp.path() / "picked.zelvanto";
    write_text(source, c.source);
    scope.admit(source);
    fs::remove(app / copy_name);
    if (c.target) write_text(app / copy_name, *c.target);
    // With no target, stat fails and before stays zeroed; it is compared only when a target was
    // kept.
    struct stat before {};
    ::stat((app / copy_name).c_str(), &before);

    json::Value args = {{"fromPath", source.string()}, {"toPath", copy_name}, {"toPathBaseDir", base}};
    if (!c.keep_different.is_null()) args["keepDifferent"] = c.keep_different;
    const Answer answer = run(scope, "copy_file", args);
    ASSERT_TRUE(answer.ok) << c.what << ": " << answer.json;
    EXPECT_EQ(*json::parse(answer.json), c.answer) << c.what;

    // Kept also covers equal bytes, where the content matches either way, so the unchanged inode
    // and modification time are what show nothing was written.
    const bool kept = c.target && c.keep_different == true;
    EXPECT_EQ(read_text(app / copy_name), kept ? *c.target : c.source) << c.what;
    if (kept) {
      struct stat after {};
      ::stat((app / copy_name).c_str(), &after);
      EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                  after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
          << c.what << ": the target was written";
    }
    // Only the target may remain, so no temporary file was left.
    EXPECT_EQ(names_in(app / "zelvantos").size(), 1u) << c.what;
  }
  EXPECT_EQ(error_of(run(scope, "copy_file",
                         {{"fromPath", copy_name}, {"fromPathBaseDir", base}, {"toPath", "x"}, {"toPathBaseDir", base},
                          {"keepDifferent", "yes"}})),
            "invalid args for command fs.copy_file: `keepDifferent` must be a boolean");
}

TEST(FsService, AReplacedFileKeepsItsModeAndALongNameStillFits) {
  TempDir tmp;
  // A fixed umask of 022 makes the new file's mode predictable; it is restored before the ASSERTs,
  // which could otherwise leave the test with it changed.
  const mode_t old_mask = ::umask(022);
  const fs::path kept = tmp.path() / "kept.txt";
  write_text(kept, "old");
  // 0640, which must carry over to the replaced file instead of the umask's default.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path fresh = tmp.path() / "fresh.txt";
  // 250 'a's plus '.pdf' is 254 bytes, just under the usual 255-byte name limit, so the write must
  // succeed even for a name this long.
  const fs::path long_name = tmp.path() / (std::string(250, 'a') + ".pdf");
  std::vector<std::expected<void, std::string>> written;
  for (const fs::path& target : {kept, fresh, long_name}) written.push_back(detail::replace_file(target, "new"));
  ::umask(old_mask);
  for (const auto& result : written) ASSERT_TRUE(result) << result.error();
  for (const fs::path& target : {kept, fresh, long_name}) EXPECT_EQ(read_text(target), "new") << target;
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0644));
  // Only the three targets: no temporary file remains beside them.
  EXPECT_EQ(names_in(tmp.path()).size(), 3u);
}

// The user moved the library to another disk and left a link in its place.
TEST(FsService, ALinkedLibraryFolderReadsAndWritesButALinkOutOfItIsRefused) {
  TempDir tmp;
  const fs::path app = tmp.path() / "app";
  const fs::path moved = tmp.path() / "other-disk" / "zelvantos";
  const fs::path outside = tmp.path() / "outside";
  write_text(moved / "index.json", "[1]");
  write_text(outside / "secret.txt", "secret");
  fs::create_directories(app);
  fs::create_directory_symlink(moved, app / "zelvantos");
  // A link inside the moved library leads outside; paths through it must be refused.
  fs::create_directory_symlink(outside, moved / "out");

  FsScope scope(app);
  // Admitting the linked folder lets paths through app/zelvantos resolve into moved; a scope
  // without this admission refuses the same read, as the last check shows.
  scope.admit_folder(app / "zelvantos");
  const json::Value index = {{"path", "zelvantos/index.json"}, {"baseDir", base}};
  EXPECT_EQ(*json::parse(run(scope, "read_text_file", index).json), "[1]");
  EXPECT_TRUE(
      run(scope, "write_text_file", {{"path", "zelvantos/index.json"}, {"contents", "[2]"}, {"baseDir", base}}).ok);
  EXPECT_EQ(read_text(moved / "index.json"), "[2]");
  // The write went into moved through the link instead of replacing the link with a file.
  EXPECT_TRUE(fs::is_symlink(app / "zelvantos")) << "the link was replaced";
  const fs::path picked = tmp.path() / "picked.zelvanto";
  write_text(picked, "keepsake");
  scope.admit(picked);
  EXPECT_TRUE(
      run(scope, "copy_file", {{"fromPath", picked.string()}, {"toPath", copy_name}, {"toPathBaseDir", base}}).ok);
  EXPECT_EQ(read_text(moved / "0123456789abcdef.zelvanto"), "keepsake");
  EXPECT_TRUE(run(scope, "remove", {{"path", copy_name}, {"baseDir", base}}).ok);
  EXPECT_FALSE(fs::exists(moved / "0123456789abcdef.zelvanto"));

  const json::Value refused[] = {
      {{"path", "zelvantos/out/secret.txt"}, {"baseDir", base}},
      {{"path", "zelvantos/out/new.txt"}, {"contents", "x"}, {"baseDir", base}},
  };
  for (const json::Value& args : refused) {
    const Answer answer = run(scope, args.contains("contents") ? "write_text_file" : "read_text_file", args);
    // rfind from position 0 tests that the error starts with the prefix.
    EXPECT_EQ(error_of(answer).rfind("path not allowed: ", 0), 0u) << args;
  }
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  // Admitting the library is what lets it work: the folder alone does not reach where it leads.
  EXPECT_FALSE(run(FsScope(app), "read_text_file", index).ok);
}

TEST(FsService, RemoveLeftoversRemovesOurTemporaryFilesAndNothingElse) {
  TempDir tmp;
  const fs::path app = tmp.path() / "app";
  const fs::path library = tmp.path() / "other-disk" / "zelvantos";
  const fs::path outside = tmp.path() / "outside";
  fs::create_directories(app);
  fs::create_directory_symlink(library, app / "zelvantos");
  fs::create_directories(library);
  fs::create_directory_symlink(outside, library / "out");
  // Names made of '.', the target name, '.', eight lowercase hex digits and '.zvtmp'; they are
  // found below webview and inside the admitted library reached through its link.
  const fs::path ours[] = {
      library / ".index.json.0123abcd.zvtmp",
      app / "webview" / "deep" / ".cache.deadbeef.zvtmp",
      app / "..zelvanto.00000000.zvtmp",
  };
  // Each differs from that shape by one detail: no hex part, seven digits, capitals, an extra
  // suffix, a hyphen, an empty name; the last lies outside and is reachable only through a link.
  const fs::path others[] = {
      library / "index.json",
      library / "index.json.zvtmp",
      library / ".index.json.zvtmp",
      library / ".index.json.0123abc.zvtmp",
      library / ".index.json.0123ABCD.zvtmp",
      library / ".index.json.0123abcd.zvtmp.old",
      library / ".index.json-0123abcd.zvtmp",
      app / "..0123abcd.zvtmp",
      outside / ".secret.0123abcd.zvtmp",  // reached only through a link inside the library
  };
  for (const auto& path : ours) write_text(path, "x");
  for (const auto& path : others) write_text(path, "x");
  // A folder and a link whose names match the shape must both survive.
  fs::create_directories(app / ".folder.0123abcd.zvtmp");
  fs::create_symlink(outside / ".secret.0123abcd.zvtmp", app / ".link.0123abcd.zvtmp");

  FsScope scope(app);
  scope.admit_folder(app / "zelvantos");
  detail::remove_leftovers(scope);
  for (const auto& path : ours) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : others) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::is_directory(app / ".folder.0123abcd.zvtmp"));
  EXPECT_TRUE(fs::is_symlink(app / ".link.0123abcd.zvtmp"));
  // A scope over a folder that does not exist leaves nothing to walk and must not throw.
  detail::remove_leftovers(FsScope(tmp.path() / "missing"));  // nothing to walk: no throw
}

}  // namespace
}  // namespace zelvanto::shell
