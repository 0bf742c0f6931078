// The neutral shell layer through a fake backend: who may call what, the
// bridge's error texts, the dialog's admission into the file-system scope,
// the file-system service's scope on every path and its thread, scheme
// dispatch, and the navigation and download rules a backend carries out.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "special_files.hpp"
#include "test_files.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/shell.hpp"

namespace zelvanto::shell {
namespace {

namespace fs = std::filesystem;

// Records dialog requests (the test finishes them by hand) and keeps an event
// loop of its own that the test runs.
class FakeShell final : public Shell {
 public:
  FakeShell(ShellParts parts, ShellContext context) : Shell(std::move(parts), std::move(context)) {}
  // Stops the shell's services from the derived destructor, before the members below (the loop
  // queue, its mutex and its condition variable) are destroyed.
  ~FakeShell() override { stop_services(); }

  std::vector<OpenDialogOptions> dialogs;
  // Completion callbacks of open dialogs, in request order. A test finishes a dialog by calling
  // one with the paths a user would have chosen, or with none for a cancel.
  std::vector<DialogDone> pending;
  std::vector<SaveDialogOptions> saves;
  // Completion callbacks of save dialogs. A test calls one with a target path, or with
  // std::nullopt for a cancelled save.
  std::vector<SaveDone> pending_saves;
  // Texts the shell asked to show the user. Tests count them to tell a reported failure from a
  // silent one.
  std::vector<std::string> errors;
  // What the toolkit says about other instances, how often the running one
  // was asked to come forward, and what runs while the event loop would.
  InstanceClaim claim = InstanceClaim::this_process;
  int hand_overs = 0;
  // Called by run_impl in place of the toolkit's main loop. Tests put a second shell or a child
  // process here, so it runs while this instance is running.
  std::function<void()> while_running = [] {};

  // Runs what was handed to the event loop until `done()` holds; false when
  // it does not within a few seconds.
  bool run_loop_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        // Waits under the lock only until a task arrives. The task runs after the lock is
        // released, so it may post more work without blocking on mutex_.
        if (!wake_.wait_until(lock, deadline, [&] { return !loop_.empty(); })) return false;
        task = std::move(loop_.front());
        loop_.pop_front();
      }
      task();
    }
    return true;
  }

 protected:
  // Returns whatever the test put in claim, standing in for the toolkit's answer about other
  // instances.
  std::expected<InstanceClaim, std::string> claim_instance_impl() override { return claim; }
  void hand_over_impl() override { ++hand_overs; }
  std::expected<void, std::string> run_impl() override {
    while_running();
    return {};
  }
  void open_dialog_impl(const std::string&, const OpenDialogOptions& options, DialogDone done) override {
    dialogs.push_back(options);
    pending.push_back(std::move(done));
  }
  void save_dialog_impl(const SaveDialogOptions& options, SaveDone done) override {
    saves.push_back(options);
    pending_saves.push_back(std::move(done));
  }
  // Only queues the task for run_loop_until. Nothing runs here, so an answer given through post
  // never reaches the caller inside handle_call.
  void post_impl(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      loop_.push_back(std::move(task));
    }
    // Notified after the lock is dropped, so the woken thread can take the lock at once.
    wake_.notify_one();
  }
  void show_error_impl(const std::string& text) override { errors.push_back(text); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> loop_;
};

// Creates missing parent folders first. Binary mode keeps the bytes exactly as given, which the
// UTF-8 and Latin-1 tests rely on.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads the whole file as bytes. A missing file gives an empty string, which the download test
// polls on.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the program's configuration gives the shell, written out here so that
// these tests stand on the shell alone.
ShellContext test_context(const fs::path& app_local_data, const std::vector<std::uint8_t>& index_stream,
                          std::size_t index_size) {
  // Each listed command is granted to the window labelled main alone. Any other command, such as
  // dialog.message or fs.rename, has no entry and is refused.
  PermissionList permissions;
  for (const char* command : {"app.identifier", "app.name", "app.version", "dialog.open", "fs.copy_file", "fs.exists",
                              "fs.mkdir", "fs.read_text_file", "fs.remove", "fs.write_text_file", "path.join",
                              "path.resolve_directory"}) {
    permissions.allowed[command] = {Grant{{"main"}}};
  }
  AssetSet assets;
  // The start page is kept as a brotli stream together with its uncompressed length.
  assets.assets["/index.html"] = CompressedAsset{index_stream, index_size};
  WindowConfig window;
  window.label = "main";
  window.start_page = "index.html";
  window.title = "ZelvantoChat";
  // fs_scope starts at the application's data folder. The dialog tests show it growing by the
  // files the dialog admits.
  return ShellContext{
      .app = {"ZelvantoChat", "0.1.0", *parse_semantic_version("0.1.0"), "com.zelvantochat.desktop"},
      .window = std::move(window),
      .app_scheme = "zelvanto-app",
      .assets = std::move(assets),
      .window_icon = {},
      .permissions = std::move(permissions),
      .fs_scope = FsScope(app_local_data),
  };
}

constexpr std::string_view app_origin = "zelvanto-app://localhost";
constexpr std::string_view index_html = "<!doctype html><title>ZelvantoChat</title>";

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    // Named after the process id, so two test processes running at once use different folders.
    // remove_all clears whatever an aborted run left behind.
    root_ = fs::temp_directory_path() / ("zelvanto-shell-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    data_ = root_ / "data" / "com.zelvantochat.desktop";
    fs::create_directories(data_);
    // picked_ and neighbour_ sit outside data_, so only an admission by the dialog brings picked_
    // into the scope. neighbour_ shows that the admission does not spread to the rest of the
    // folder.
    picked_ = root_ / "downloads" / "picked.zelvanto";
    neighbour_ = root_ / "downloads" / "neighbour.zelvanto";
    write_file(picked_, "picked bytes");
    write_file(neighbour_, "neighbour bytes");

    ShellParts parts;
    parts.services = {Service::dialog, Service::fs};
    // Scheme handler for zelvanto. It records each uri, answers 404 for any uri containing
    // /missing, and otherwise returns the bytes 1, 2, 3 as image/png, which the download tests
    // expect to find on disk.
    parts.schemes.emplace_back("zelvanto", [this](std::string_view uri) {
      scheme_uris_.emplace_back(uri);
      if (uri.find("/missing") != std::string_view::npos) return HttpResponse{404, {}, {}};
      return HttpResponse{200, {{"Content-Type", "image/png"}}, {1, 2, 3}};
    });
    // Backend command handler. It records every name it is asked for, answers only
    // open_zelvanto_path by echoing its arguments, and returns std::nullopt for any other name.
    parts.commands = [this](std::string_view name, std::string_view args) -> std::optional<Answer> {
      app_calls_.emplace_back(name);
      if (name != "open_zelvanto_path") return std::nullopt;
      return Answer{true, std::string(args)};
    };
    // The shell is made in SetUp and is the first thing reset in TearDown, so it is gone before
    // its folders are removed.
    shell_.emplace(std::move(parts), test_context(data_, index_stream_, index_html.size()));
  }

  void TearDown() override {
    shell_.reset();
    fs::remove_all(root_);
  }

  // One call from our page in the window "main" (or from `caller`); the
  // answer once the event loop has it.
  std::optional<Answer> call(std::string_view name, const json::Value& args, Caller caller = page()) {
    // Answers may arrive only through the event loop, so the loop runs until the callback has
    // fired. An unanswered call fails the test and returns std::nullopt.
    std::optional<Answer> answer;
    shell_->handle_call(caller, name, json::write(args), [&](Answer a) { answer = std::move(a); });
    EXPECT_TRUE(shell_->run_loop_until([&] { return answer.has_value(); })) << name << " was never answered";
    return answer;
  }

  static Caller page() { return {"main", std::string(app_origin)}; }

  static std::string error_of(const std::optional<Answer>& answer) {
    // Returns a marker instead of an empty string, so an unexpected success or a missing answer
    // shows plainly in a failed comparison.
    if (!answer || answer->ok) return "<no error>";
    return json::parse(answer->json)->get<std::string>();
  }

  static json::Value value_of(const std::optional<Answer>& answer) {
    // A failure becomes a string describing it, which no expected result equals. The comparison
    // then fails and prints the error JSON.
    if (!answer || !answer->ok) return "<failed: " + (answer ? answer->json : std::string("none")) + ">";
    return *json::parse(answer->json);
  }

  // Initialised with the fixture object, before SetUp runs, because SetUp passes it to
  // test_context.
  std::vector<std::uint8_t> index_stream_ = test_files::brotli(index_html);
  fs::path root_, data_, picked_, neighbour_;
  std::optional<FakeShell> shell_;
  std::vector<std::string> app_calls_;
  std::vector<std::string> scheme_uris_;
};

TEST_F(ShellTest, OnlyOurPageInTheMainWindowReachesAnything) {
  struct Case {
    const char* what;
    Caller caller;
    const char* command;
    bool allowed;
  };
  const Case cases[] = {
      {"granted service from our page", page(), "app.name", true},
      {"backend command from our page", page(), "open_zelvanto_path", true},
      {"granted service from another origin", {"main", "https://example.com"}, "app.name", false},
      {"backend command from another origin", {"main", "https://example.com"}, "open_zelvanto_path", false},
      {"an opaque origin", {"main", "null"}, "fs.exists", false},
      {"a look-alike origin", {"main", "zelvanto-app://localhost.evil"}, "app.name", false},
      {"another window", {"viewer", std::string(app_origin)}, "app.name", false},
      {"not granted: the dialog's message box", page(), "dialog.message", false},
      {"not granted: a window command", page(), "window.close", false},
      {"not granted: an fs command outside the list", page(), "fs.rename", false},
  };
  for (const Case& c : cases) {
    app_calls_.clear();
    // Every command gets a path inside the data folder, so a refusal can come only from the caller
    // or the grant, never from the scope.
    auto answer = call(c.command, {{"path", (data_ / "x").string()}}, c.caller);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->ok, c.allowed) << c.what << ": " << answer->json;
    if (!c.allowed) {
      // A refusal names the command and never reaches the backend handler, which would have
      // recorded the name in app_calls_.
      EXPECT_EQ(error_of(answer), std::string(c.command) + " not allowed") << c.what;
      EXPECT_TRUE(app_calls_.empty()) << c.what << ": the backend was called";
    }
  }
}

TEST_F(ShellTest, BridgeErrorTexts) {
  struct Case {
    const char* command;
    std::string args_json;
    std::string error;
  };
  // Only the start of each error is compared. The "not json" case expects nothing after the colon,
  // leaving the JSON parser's own message out of the comparison.
  const Case cases[] = {
      {"no_such_command", "{}", "command no_such_command not found"},
      {"fs.exists", "not json", "invalid args for command fs.exists: "},
      {"fs.exists", "[1]", "invalid args for command fs.exists: the arguments must be an object"},
      {"fs.exists", "{}", "invalid args for command fs.exists: missing string `path`"},
      {"fs.exists", R"({"path":"a","baseDir":"home"})",
       "invalid args for command fs.exists: `baseDir` must be \"appLocalData\""},
      {"fs.exists", R"({"path":"relative"})", "path must be absolute without a base directory: \"relative\""},
      {"fs.write_text_file", R"({"path":"index.json\u0000/../../x","contents":"","baseDir":"appLocalData"})",
       "invalid args for command fs.write_text_file: the path contains a NUL byte"},
      {"fs.write_text_file", R"({"path":"a","baseDir":"appLocalData"})",
       "invalid args for command fs.write_text_file: missing string `contents`"},
      {"fs.mkdir", R"({"path":"a","baseDir":"appLocalData","recursive":1})",
       "invalid args for command fs.mkdir: `recursive` must be a boolean"},
      {"path.resolve_directory", R"({"directory":"home"})", "unknown directory: home"},
      {"path.join", R"({"paths":"a"})", "invalid args for command path.join: missing array `paths`"},
      {"dialog.open", R"({"filters":[{"name":"Z"}]})",
       "invalid args for command dialog.open: every filter needs a string `name` and an array `extensions`"},
  };
  for (const Case& c : cases) {
    std::optional<Answer> answer;
    shell_->handle_call(page(), c.command, c.args_json, [&](Answer a) { answer = std::move(a); });
    // The result of run_loop_until is not checked here. A call left unanswered gives <no error>,
    // which fails the comparison anyway.
    shell_->run_loop_until([&] { return answer.has_value(); });
    const std::string error = error_of(answer);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.command << " " << c.args_json;
  }
  // No malformed dialog.open reached the backend's dialog.
  EXPECT_TRUE(shell_->dialogs.empty());
}

TEST_F(ShellTest, BackendCommandsGoToTheCommandHandler) {
  auto answer = call("open_zelvanto_path", {{"path", "/anywhere/a.zelvanto"}});
  // The handler's echo of the arguments comes back to the page as the answer's value.
  EXPECT_EQ(value_of(answer), json::Value({{"path", "/anywhere/a.zelvanto"}}));
  EXPECT_EQ(app_calls_, std::vector<std::string>{"open_zelvanto_path"});
}

TEST_F(ShellTest, ApplicationAndPathServices) {
  EXPECT_EQ(value_of(call("app.name", json::Value::object())), "ZelvantoChat");
  EXPECT_EQ(value_of(call("app.version", json::Value::object())), "0.1.0");
  EXPECT_EQ(value_of(call("app.identifier", json::Value::object())), "com.zelvantochat.desktop");
  // The appLocalData directory resolves to the fs_scope folder handed to test_context.
  EXPECT_EQ(value_of(call("path.resolve_directory", {{"directory", "appLocalData"}})), data_.string());
  EXPECT_EQ(value_of(call("path.join", {{"paths", {data_.string(), "zelvantos", "a.zelvanto"}}})),
            (data_ / "zelvantos" / "a.zelvanto").string());
}

TEST_F(ShellTest, DialogAdmitsThePickedFileBeforeItAnswers) {
  const json::Value copy_args = {{"fromPath", picked_.string()},
                                 {"toPath", "zelvantos/a.zelvanto"},
                                 {"toPathBaseDir", "appLocalData"}};
  ASSERT_TRUE(call("fs.mkdir", {{"path", "zelvantos"}, {"baseDir", "appLocalData"}})->ok);
  // picked_ is outside the data folder, so copying from it is refused until the dialog admits it.
  EXPECT_FALSE(call("fs.copy_file", copy_args)->ok) << "not picked yet";

  const json::Value options = {{"multiple", false},
                               {"title", "Abrir"},
                               {"filters", {{{"name", "Zelvanto"}, {"extensions", {"zelvanto"}}}}}};
  std::optional<Answer> early;
  // This first dialog is left pending. It only shows that handle_call returns before any answer,
  // and which options reach the backend.
  shell_->handle_call(page(), "dialog.open", json::write(options), [&](Answer a) { early = std::move(a); });
  EXPECT_FALSE(early) << "the dialog answers only when the user has chosen";
  ASSERT_EQ(shell_->dialogs.size(), 1u);
  EXPECT_EQ(shell_->dialogs[0].title, "Abrir");
  ASSERT_EQ(shell_->dialogs[0].filters.size(), 1u);
  EXPECT_EQ(shell_->dialogs[0].filters[0].name, "Zelvanto");
  EXPECT_EQ(shell_->dialogs[0].filters[0].extensions, std::vector<std::string>{"zelvanto"});

  std::optional<Answer> answer;
  // The nested call inside the callback runs the loop again, checking that the path was admitted
  // before the page is told of it.
  shell_->handle_call(page(), "dialog.open", json::write(options), [&](Answer a) {
    answer = std::move(a);
    // Already admitted when the page hears the path.
    EXPECT_TRUE(call("fs.exists", {{"path", picked_.string()}})->ok);
  });
  // Finishes the second dialog as if the user chose picked_. pending.back() is the dialog just
  // opened.
  shell_->pending.back()({picked_});
  EXPECT_EQ(value_of(answer), picked_.string());

  EXPECT_TRUE(call("fs.copy_file", copy_args)->ok);
  EXPECT_EQ(read_file(data_ / "zelvantos" / "a.zelvanto"), "picked bytes");
  // The library's copy imported again, by its own path or through a link: nothing to copy.
  fs::create_directory_symlink(data_ / "zelvantos", data_ / "alias");
  // Copying a file onto itself, by its own path or through the link, succeeds and leaves its bytes
  // unchanged.
  for (const fs::path& same : {data_ / "zelvantos" / "a.zelvanto", data_ / "alias" / "a.zelvanto"}) {
    EXPECT_TRUE(call("fs.copy_file", {{"fromPath", same.string()},
                                      {"toPath", "zelvantos/a.zelvanto"},
                                      {"toPathBaseDir", "appLocalData"}})
                    ->ok)
        << same;
    EXPECT_EQ(read_file(data_ / "zelvantos" / "a.zelvanto"), "picked bytes");
  }
  // Only the chosen file is admitted, not the file beside it and not its folder.
  EXPECT_FALSE(call("fs.exists", {{"path", neighbour_.string()}})->ok) << "a picked file's neighbour";
  EXPECT_FALSE(call("fs.read_text_file", {{"path", picked_.parent_path().string()}})->ok) << "its folder";
}

TEST_F(ShellTest, CancelledDialogAnswersNullAndAdmitsNothing) {
  std::optional<Answer> answer;
  shell_->handle_call(page(), "dialog.open", "{}", [&](Answer a) { answer = std::move(a); });
  // An empty choice is a cancel, and the answer is JSON null.
  shell_->pending.back()({});
  EXPECT_EQ(value_of(answer), nullptr);

  shell_->handle_call(page(), "dialog.open", R"({"multiple":true})", [&](Answer a) { answer = std::move(a); });
  // With multiple set, the answer is an array of the chosen paths in the order they were given.
  shell_->pending.back()({picked_, neighbour_});
  EXPECT_EQ(value_of(answer), json::Value({picked_.string(), neighbour_.string()}));
}

TEST_F(ShellTest, EveryFileSystemPathIsCheckedAgainstTheScope) {
  write_file(data_ / "inside.txt", "inside");
  write_file(root_ / "outside.txt", "outside");
  // A link inside the data folder that points outside it. Reading through it must be refused, even
  // though the link's own path is inside.
  fs::create_symlink(root_ / "outside.txt", data_ / "link-out.txt");
  const std::string base = "appLocalData";
  struct Case {
    const char* what;
    const char* command;
    json::Value args;
  };
  const Case refused[] = {
      {"`..` out of the folder", "fs.read_text_file", {{"path", "../../outside.txt"}, {"baseDir", base}}},
      {"absolute path outside", "fs.read_text_file", {{"path", (root_ / "outside.txt").string()}}},
      {"a symbolic link pointing out", "fs.read_text_file", {{"path", "link-out.txt"}, {"baseDir", base}}},
      {"write outside", "fs.write_text_file", {{"path", (root_ / "new.txt").string()}, {"contents", "x"}}},
      {"mkdir outside", "fs.mkdir", {{"path", (root_ / "newdir").string()}, {"recursive", true}}},
      {"remove outside", "fs.remove", {{"path", (root_ / "outside.txt").string()}}},
      {"copy from outside", "fs.copy_file",
       {{"fromPath", (root_ / "outside.txt").string()}, {"toPath", "copy.txt"}, {"toPathBaseDir", base}}},
      {"copy to outside", "fs.copy_file",
       {{"fromPath", "inside.txt"}, {"fromPathBaseDir", base}, {"toPath", (root_ / "copy.txt").string()}}},
  };
  for (const Case& c : refused) {
    auto answer = call(c.command, c.args);
    EXPECT_FALSE(answer->ok) << c.what;
    EXPECT_NE(error_of(answer), "") << c.what;
  }
  // After the refusals, nothing outside was changed or made, and the refused copy left no target
  // inside either.
  EXPECT_EQ(read_file(root_ / "outside.txt"), "outside");
  EXPECT_FALSE(fs::exists(root_ / "new.txt"));
  EXPECT_FALSE(fs::exists(root_ / "newdir"));
  EXPECT_FALSE(fs::exists(root_ / "copy.txt"));
  EXPECT_FALSE(fs::exists(data_ / "copy.txt"));

  // A .. that stays inside the folder is accepted, even though sub does not exist.
  EXPECT_EQ(value_of(call("fs.read_text_file", {{"path", "sub/../inside.txt"}, {"baseDir", base}})), "inside");
}

TEST_F(ShellTest, FileSystemCommandsInsideTheFolder) {
  const std::string base = "appLocalData";
  // The literal is split in two so that b is not read as part of the \xff escape. The text holds a
  // stray 0xff byte and a three-byte sequence cut short.
  write_file(data_ / "bad-utf8.txt", "a\xff" "b\xe2\x82");
  // Each bad sequence reads back as one U+FFFD, encoded EF BF BD in UTF-8. The four bytes after
  // the a therefore become replacement, b, replacement.
  EXPECT_EQ(value_of(call("fs.read_text_file", {{"path", "bad-utf8.txt"}, {"baseDir", base}})),
            "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  EXPECT_EQ(value_of(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  // A recursive mkdir of a folder that already exists succeeds again, while the plain form below
  // fails on it.
  EXPECT_EQ(value_of(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  EXPECT_FALSE(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}})->ok) << "exists, not recursive";
  EXPECT_FALSE(call("fs.mkdir", {{"path", "x/y"}, {"baseDir", base}})->ok) << "no parent, not recursive";
  // Reading a folder fails with the system's message after the resolved absolute path.
  EXPECT_EQ(error_of(call("fs.read_text_file", {{"path", "a"}, {"baseDir", base}})),
            "failed to open file \"" + (data_ / "a").string() + "\": Is a directory");
  EXPECT_FALSE(call("fs.read_text_file", {{"path", "missing.json"}, {"baseDir", base}})->ok);
  EXPECT_EQ(value_of(call("fs.write_text_file", {{"path", "a/b/i.json"}, {"contents", "[]"}, {"baseDir", base}})),
            nullptr);
  // A second write replaces the contents rather than appending to them.
  EXPECT_EQ(value_of(call("fs.write_text_file", {{"path", "a/b/i.json"}, {"contents", "[1]"}, {"baseDir", base}})),
            nullptr);
  EXPECT_EQ(read_file(data_ / "a/b/i.json"), "[1]");
  EXPECT_FALSE(call("fs.remove", {{"path", "a"}, {"baseDir", base}})->ok) << "a folder that is not empty";
  EXPECT_EQ(value_of(call("fs.remove", {{"path", "a/b/i.json"}, {"baseDir", base}})), nullptr);
  EXPECT_FALSE(call("fs.remove", {{"path", "a/b/i.json"}, {"baseDir", base}})->ok) << "gone already";
  EXPECT_EQ(value_of(call("fs.exists", {{"path", "a/b/i.json"}, {"baseDir", base}})), false);
}

TEST_F(ShellTest, RemovingALinkRemovesTheLinkNotWhatItPointsTo) {
  const std::string base = "appLocalData";
  write_file(data_ / "real.txt", "kept");
  fs::create_directories(data_ / "real-dir");
  write_file(data_ / "real-dir/inner.txt", "kept");
  write_file(root_ / "outside.txt", "outside");
  fs::create_symlink(data_ / "real.txt", data_ / "link.txt");
  fs::create_symlink(data_ / "real-dir", data_ / "link-dir");
  fs::create_symlink(root_ / "outside.txt", data_ / "link-out.txt");

  EXPECT_EQ(value_of(call("fs.remove", {{"path", "link.txt"}, {"baseDir", base}})), nullptr);
  // Even with a trailing slash and recursive set, only the link goes; real-dir and the file inside
  // it stay.
  EXPECT_EQ(value_of(call("fs.remove", {{"path", "link-dir/"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  EXPECT_EQ(value_of(call("fs.remove", {{"path", "link-out.txt"}, {"baseDir", base}})), nullptr)
      << "the link lies inside the folder, so it may go";
  for (const char* link : {"link.txt", "link-dir", "link-out.txt"}) {
    // symlink_status looks at the link itself, so this is false only once the link is gone,
    // whether or not its target still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / link))) << link;
  }
  EXPECT_EQ(read_file(data_ / "real.txt"), "kept");
  EXPECT_EQ(read_file(data_ / "real-dir/inner.txt"), "kept");
  EXPECT_EQ(read_file(root_ / "outside.txt"), "outside");
}

TEST_F(ShellTest, SchemeRequestsGoToTheirHandlers) {
  // A request for a registered scheme goes to its handler with the full uri.
  auto media = shell_->handle_scheme_request("zelvanto", "zelvanto://localhost/0123456789abcdef/a.png");
  EXPECT_EQ(media.status, 200);
  EXPECT_EQ(scheme_uris_, std::vector<std::string>{"zelvanto://localhost/0123456789abcdef/a.png"});

  auto page = shell_->handle_scheme_request("zelvanto-app", "zelvanto-app://localhost/");
  EXPECT_EQ(page.status, 200);
  ASSERT_FALSE(page.headers.empty());
  EXPECT_EQ(page.headers[0], (std::pair<std::string, std::string>{"Content-Type", "text/html"}));
  for (const auto& [name, value] : page.headers) EXPECT_NE(name, "Content-Security-Policy");
  // The query and fragment make no difference to the page served.
  auto same = shell_->handle_scheme_request("zelvanto-app", "zelvanto-app://localhost/index.html?x=1#top");
  EXPECT_EQ(same.body, page.body);

  EXPECT_EQ(shell_->handle_scheme_request("other", "other://x/").status, 404);
  EXPECT_EQ(shell_->start_url(), "zelvanto-app://localhost/index.html");
  // The application scheme comes first, then the schemes given in ShellParts.
  EXPECT_EQ(shell_->scheme_names(), (std::vector<std::string>{"zelvanto-app", "zelvanto"}));
}

TEST_F(ShellTest, DownloadLinksAskWhereAndSaveTheEntryOffTheEventLoop) {
  struct Case {
    const char* uri;
    const char* name;
  };
  // Names are percent-decoded and only the last path segment is kept. %2F decodes to a slash, so
  // docs%2Fplan.pdf gives plan.pdf, the query is dropped, and .. or an empty path falls back to
  // download.
  const Case names[] = {
      {"zelvanto://localhost/0123456789abcdef/Ana%20L%C3%B3pez.vcf", "Ana López.vcf"},
      {"zelvanto://localhost/0123456789abcdef/docs%2Fplan.pdf?x=1", "plan.pdf"},
      {"zelvanto://localhost/0123456789abcdef/..", "download"},
      {"zelvanto://localhost/", "download"},
  };
  for (const Case& c : names) EXPECT_EQ(Shell::suggested_file_name(c.uri), c.name) << c.uri;

  const fs::path target = root_ / "saved.vcf";
  // save_download opens the save dialog first. Nothing is fetched until pending_saves[0] receives
  // the target.
  shell_->save_download("zelvanto://localhost/0123456789abcdef/Ana%20L%C3%B3pez.vcf");
  ASSERT_EQ(shell_->saves.size(), 1u);
  EXPECT_EQ(shell_->saves[0].title, "Save file");
  EXPECT_EQ(shell_->saves[0].suggested_name, "Ana López.vcf");
  shell_->pending_saves[0](target);
  // The entry is written off the event loop, so the test polls the file for up to 1000 × 5 ms = 5
  // s instead of running the loop.
  for (int i = 0; i < 1000 && read_file(target).size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(read_file(target), std::string("\x01\x02\x03"));

  shell_->save_download("zelvanto://localhost/0123456789abcdef/missing.vcf");
  shell_->pending_saves[1](root_ / "missing.vcf");
  // The failure is reported through the event loop, so the loop runs until the error appears. No
  // file is left at the chosen path.
  ASSERT_TRUE(shell_->run_loop_until([&] { return !shell_->errors.empty(); }));
  EXPECT_EQ(shell_->errors[0], "nothing to save at zelvanto://localhost/0123456789abcdef/missing.vcf");
  EXPECT_FALSE(fs::exists(root_ / "missing.vcf"));

  shell_->save_download("zelvanto://localhost/0123456789abcdef/a.vcf");
  shell_->pending_saves[2](std::nullopt);  // cancelled: nothing is written, nothing is shown
  // Called directly, a failed save returns an error without showing one, so the count stays at the
  // single error from the missing entry.
  EXPECT_FALSE(shell_->save_scheme_resource("zelvanto://localhost/0123456789abcdef/a.vcf", root_ / "no/such/dir/a"));
  EXPECT_EQ(shell_->errors.size(), 1u);
}

// A download saved over an existing file replaces it only once written whole:
// a write that fails halfway (here at the file-size limit) leaves the old file.
TEST_F(ShellTest, ASaveThatFailsHalfwayLeavesTheOldFileWhole) {
  const fs::path target = root_ / "saved.png";
  write_file(target, "old");
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // A two-byte file-size limit against the three-byte entry makes the write fail after it has
  // begun. The hard limit is kept, so the soft limit can be raised back afterwards.
  const rlimit two_bytes{2, saved.rlim_max};
  // SIGXFSZ is ignored, so going past the limit makes the write fail with File too large instead
  // of ending the process.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &two_bytes);
  // The limit and the signal are restored right after this call and before any assertion, so later
  // writes in the process are unaffected.
  const auto written = shell_->save_scheme_resource("zelvanto://localhost/0123456789abcdef/a.png", target);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "failed to write " + target.string() + ": File too large");
  EXPECT_EQ(read_file(target), "old");
  // Looks for a temporary file named .saved.png. plus a suffix beside the target. None may remain
  // after the failed write.
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".saved.png.")) << entry.path() << " is left";
  }
}

// A pipe, a device, a socket or a folder where the page expects a file is
// refused at once: the service thread never waits on one (which also kept the
// process alive after its window closed), nor reads /dev/zero without end.
TEST_F(ShellTest, FileSystemCommandsRefuseWhatIsNotARegularFileWithoutWaiting) {
  const fs::path special_dir = data_ / "special";
  fs::create_directories(special_dir);
  write_file(data_ / "index.json", "[]");
  fs::create_directories(data_ / "zelvantos");
  const auto specials = testsupport::make_special_files(special_dir);
  // Picked in the dialog, so that /dev/zero lies inside the scope.
  std::vector<fs::path> picked;
  // Every special file goes through the dialog, so each lies in the scope and the refusal below
  // comes from its type, not from the scope.
  for (const auto& special : specials) picked.push_back(special.path);
  shell_->handle_call(page(), "dialog.open", R"({"multiple":true})", [](Answer) {});
  shell_->pending.back()(picked);
  for (const auto& special : specials) {
    const std::string path = special.path.string();
    // Folders fail with the system's text, and everything else fails with the shell's own reason.
    const std::string reason = special.folder ? ": Is a directory" : ": not a regular file";
    const std::string copy_prefix = "failed to copy \"" + path + "\" to \"";
    struct Case {
      const char* command;
      json::Value args;
      std::string error;
    };
    const Case cases[] = {
        {"fs.read_text_file", {{"path", path}}, "failed to open file \"" + path + "\"" + reason},
        {"fs.copy_file",
         {{"fromPath", path}, {"toPath", "zelvantos/copy.zelvanto"}, {"toPathBaseDir", "appLocalData"}},
         copy_prefix + (data_ / "zelvantos/copy.zelvanto").string() + "\"" + reason},
        {"fs.copy_file",
         {{"fromPath", "index.json"}, {"fromPathBaseDir", "appLocalData"}, {"toPath", path}},
         "failed to copy \"" + (data_ / "index.json").string() + "\" to \"" + path + "\"" + reason},
        {"fs.write_text_file", {{"path", path}, {"contents", "[]"}}, "failed to open file \"" + path + "\"" + reason},
    };
    for (const Case& c : cases) {
      std::optional<Answer> answer;
      shell_->handle_call(page(), c.command, json::write(c.args), [&](Answer a) { answer = std::move(a); });
      // answered must both be present and hold true: the loop finished within five seconds, and
      // the answer came.
      const auto answered = testsupport::within_seconds(
          5, [&] { return shell_->run_loop_until([&] { return answer.has_value(); }); },
          [&] { testsupport::release_pipe_reader(special_dir / "pipe"); });
      ASSERT_TRUE(answered && *answered) << special.what << ", " << c.command << ": still waiting after 5 s";
      EXPECT_EQ(error_of(answer), c.error) << special.what << ", " << c.command;
    }
    // The copy into the library must fail before it creates its target.
    EXPECT_FALSE(fs::exists(data_ / "zelvantos/copy.zelvanto")) << special.what << ": the target was made first";
  }
}

// The file-system service answers through the event loop, never from within
// the call, and in the order the calls came.
TEST_F(ShellTest, FileSystemAnswersComeThroughTheEventLoopInOrder) {
  std::vector<json::Value> answers;
  for (int k = 0; k < 20; ++k) {
    // k % 3 reuses three files, so round 4 writes 4 to order/1.txt after round 1 wrote 1 there. A
    // read that ran early or late would see another round's number.
    const json::Value path = "order/" + std::to_string(k % 3) + ".txt";
    shell_->handle_call(page(), "fs.mkdir", json::write({{"path", "order"}, {"baseDir", "appLocalData"}, {"recursive", true}}),
                        [&](Answer a) { answers.push_back(value_of(a)); });
    shell_->handle_call(page(), "fs.write_text_file",
                        json::write({{"path", path}, {"contents", std::to_string(k)}, {"baseDir", "appLocalData"}}),
                        [&](Answer a) { answers.push_back(value_of(a)); });
    shell_->handle_call(page(), "fs.read_text_file", json::write({{"path", path}, {"baseDir", "appLocalData"}}),
                        [&](Answer a) { answers.push_back(value_of(a)); });
  }
  // All sixty calls were made without running the loop, so none of them may have been answered
  // yet.
  EXPECT_TRUE(answers.empty()) << "answered inside the call, on the caller's thread";
  ASSERT_TRUE(shell_->run_loop_until([&] { return answers.size() == 60; }));
  for (int k = 0; k < 20; ++k) {
    // Answers arrive in call order: mkdir, then write, then read, for each round.
    EXPECT_EQ(answers[3 * k], nullptr);
    EXPECT_EQ(answers[3 * k + 1], nullptr);
    EXPECT_EQ(answers[3 * k + 2], std::to_string(k)) << "read " << k << " saw another write";
  }
}

// Paths reach the page as JSON text, which holds UTF-8 only; a picked file
// whose name is Latin-1 would come back as another path.
TEST_F(ShellTest, APickedPathThatIsNotUtf8IsRefusedAtOnce) {
  // The name carries a 0xe9 byte that does not form valid UTF-8 there, so the name cannot travel
  // as JSON text.
  const fs::path latin1 = root_ / "downloads" / "charla-\xe9.zelvanto";
  write_file(latin1, "bytes");
  std::optional<Answer> answer;
  shell_->handle_call(page(), "dialog.open", "{}", [&](Answer a) { answer = std::move(a); });
  shell_->pending.back()({latin1});
  // The message shows the path with the bad byte replaced by U+FFFD.
  EXPECT_EQ(error_of(answer), "the chosen file cannot be opened: its path is not valid UTF-8 (" +
                                  (root_ / "downloads").string() +
                                  "/charla-\xef\xbf\xbd.zelvanto); rename it and choose it again");
  // The refused path is not admitted into the scope either.
  EXPECT_FALSE(shell_->context().fs_scope.check(latin1)) << "admitted although refused";

  shell_->handle_call(page(), "dialog.open", R"({"multiple":true})", [&](Answer a) { answer = std::move(a); });
  shell_->pending.back()({picked_, latin1});
  EXPECT_FALSE(answer->ok) << "one path that cannot travel refuses the whole choice";
  // picked_ is not admitted either, although its own path is valid.
  EXPECT_FALSE(shell_->context().fs_scope.check(picked_));
}

TEST_F(ShellTest, NavigationRules) {
  struct Case {
    const char* what;
    Navigation navigation;
    NavigationDecision decision;
  };
  using enum NavigationDecision;
  // Frames may load the page, blank and srcdoc documents, and media. A media link is saved only
  // when the user clicked it; the two download cases differ only in their last flag. Everything
  // else is ignored.
  const Case frames[] = {
      {"the page itself", {"zelvanto-app://localhost/index.html"}, load},
      {"a frame's empty document", {"about:blank"}, load},
      {"the theme scene", {"about:srcdoc"}, load},
      {"a frame showing a photo", {"zelvanto://localhost/0123456789abcdef/a.png"}, load},
      {"a download link the user clicked", {"zelvanto://localhost/0123456789abcdef/a.pdf", true, true}, save},
      {"a download link a script clicked", {"zelvanto://localhost/0123456789abcdef/a.pdf", true, false}, ignore},
      {"a look-alike origin", {"zelvanto-app://localhost.evil/index.html"}, ignore},
      {"the web", {"https://example.com/", true, true}, ignore},
      {"a local file", {"file:///etc/passwd"}, ignore},
      {"inline data", {"data:text/html,<p>x</p>"}, ignore},
  };
  for (const Case& c : frames) EXPECT_EQ(shell_->decide_navigation(c.navigation), c.decision) << c.what;

  // In new windows, web links go to the system browser, media opens in the viewer, and anything
  // else is dropped.
  EXPECT_EQ(shell_->decide_new_window("https://example.com/"), open_in_browser);
  EXPECT_EQ(shell_->decide_new_window("http://example.com/"), open_in_browser);
  EXPECT_EQ(shell_->decide_new_window("zelvanto://localhost/0123456789abcdef/a.png"), open_viewer);
  EXPECT_EQ(shell_->decide_new_window("zelvanto-app://localhost/index.html"), ignore);
  EXPECT_EQ(shell_->decide_new_window("file:///etc/passwd"), ignore);

  // The main frame never leaves the page's origin.
  EXPECT_TRUE(shell_->main_frame_may_show("zelvanto-app://localhost/index.html"));
  for (const char* uri : {"about:blank", "about:srcdoc", "zelvanto://localhost/0123456789abcdef/a.png",
                          "zelvanto-app://localhost.evil/", "https://example.com/"}) {
    EXPECT_FALSE(shell_->main_frame_may_show(uri)) << uri;
  }

  // Media URLs are saved by the shell itself, while a blob URL asks the user where to save.
  EXPECT_EQ(shell_->decide_download("zelvanto://localhost/0123456789abcdef/a.pdf"), DownloadDecision::save_ourselves);
  EXPECT_EQ(shell_->decide_download("blob:zelvanto-app://localhost/5b6c"), DownloadDecision::ask_where);

  EXPECT_EQ(shell_->decide_viewer_navigation("zelvanto://localhost/0123456789abcdef/a.png"), load);
  EXPECT_EQ(shell_->decide_viewer_navigation("zelvanto-app://localhost/index.html"), ignore);
  EXPECT_EQ(shell_->decide_viewer_navigation("https://example.com/"), ignore);
  EXPECT_EQ(shell_->viewer_window().title, "ZelvantoChat");
  EXPECT_EQ(shell_->viewer_window().width, 800.0);
  EXPECT_FALSE(shell_->viewer_window().document_scripts) << "a PDF's own JavaScript never runs";
}

// A link leaves only through the system's browser, the way a click sends it.
TEST_F(ShellTest, ContextMenusKeepWhatCopiesAndOpensLinksAsAClickDoes) {
  struct Case {
    const char* what;
    MenuItem item;
    const char* link;
    bool kept;
  };
  const Case cases[] = {
      {"copy the selection", MenuItem::copy, "", true},
      {"copy a link's address", MenuItem::copy, "https://example.com/", true},
      {"a web link opens in the browser", MenuItem::open_link_in_new_window, "https://example.com/", true},
      {"a media link opens in the viewer", MenuItem::open_link_in_new_window,
       "zelvanto://localhost/0123456789abcdef/a.pdf", true},
      {"a link that a click ignores", MenuItem::open_link_in_new_window, "file:///etc/passwd", false},
      {"no link at all", MenuItem::open_link_in_new_window, "", false},
      {"download, reload, open in this window...", MenuItem::other, "https://example.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_->keeps_menu_item(c.item, c.link), c.kept) << c.what;
}

// Each shell opens the lock file itself, as a second process does; the
// toolkit's answer comes first.
TEST_F(ShellTest, OneInstanceWorksInAnApplicationFolder) {
  struct Case {
    const char* what;
    InstanceClaim claim;
    bool same_folder;  // otherwise a folder of its own, not there yet
    RunEnd end;
  };
  const Case cases[] = {
      {"a second shell on the same folder touches nothing", InstanceClaim::this_process, true, RunEnd::already_running},
      {"a shell on another folder runs beside it", InstanceClaim::this_process, false, RunEnd::closed},
      {"an instance that the toolkit finds is asked to come forward", InstanceClaim::another_process, false,
       RunEnd::handed_over},
  };
  int folders = 0;
  // The second shells run inside the first shell's while_running, so the first instance is running
  // on data_ throughout.
  shell_->while_running = [&] {
    for (const Case& c : cases) {
      // ++folders gives each other-folder case a fresh path home-N/app that does not exist yet.
      const fs::path folder = c.same_folder ? data_ : root_ / ("home-" + std::to_string(++folders)) / "app";
      FakeShell second({}, test_context(folder, index_stream_, index_html.size()));
      second.claim = c.claim;
      bool ran = false;
      second.while_running = [&] { ran = true; };
      auto end = second.run();
      ASSERT_TRUE(end) << c.what << ": " << end.error();
      EXPECT_EQ(*end, c.end) << c.what;
      // Only a shell that reached its own run_impl sets ran.
      EXPECT_EQ(ran, c.end == RunEnd::closed) << c.what;
      EXPECT_EQ(second.hand_overs, c.end == RunEnd::handed_over ? 1 : 0) << c.what;
      // A shell that hands over to another instance leaves its folder uncreated.
      if (c.end == RunEnd::handed_over) EXPECT_FALSE(fs::exists(folder)) << c.what;
    }
  };
  ASSERT_EQ(shell_->run(), RunEnd::closed);
}

// A child that the instance starts (a web process) and that outlives it
// does not keep the next start out.
TEST_F(ShellTest, TheInstanceLockEndsWithTheProcessNotItsChildren) {
  pid_t child = -1;
  shell_->while_running = [&] {
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    // sleep 30 is started while this instance runs and is still alive after the instance ends.
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  };
  ASSERT_EQ(shell_->run(), RunEnd::closed);
  // Destroys the first shell. The child is still running when the next shell starts.
  shell_.reset();
  FakeShell next({}, test_context(data_, index_stream_, index_html.size()));
  EXPECT_EQ(next.run(), RunEnd::closed);
  // Kills and reaps the child so that it does not outlive the test.
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

TEST_F(ShellTest, ACrashedPageIsReloadedUnlessItKeepsCrashing) {
  using std::chrono::seconds;
  // Times are built from a fixed point one hour past the steady clock's zero, not read from the
  // clock. In the first loop, crashes 25 s apart leave at most three in any minute, for example 0,
  // 25 and 50 s; by 75 s the crash at 0 has left the window.
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // Never more than three within a minute: reloaded every time.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(shell_->reload_after_page_crash(start + seconds(25 * i))) << i;
  EXPECT_TRUE(shell_->errors.empty());

  // An hour on, the first run's crashes are long out of the window.
  const auto later = start + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(shell_->reload_after_page_crash(later + seconds(i))) << i;
  // The fourth crash within 59 s of the first is not reloaded and produces one error naming the
  // count.
  EXPECT_FALSE(shell_->reload_after_page_crash(later + seconds(59)));
  ASSERT_EQ(shell_->errors.size(), 1u);
  EXPECT_NE(shell_->errors[0].find("stopped working 4 times"), std::string::npos) << shell_->errors[0];
}

TEST_F(ShellTest, ACallOrRequestThatRunsOutOfMemoryIsAnsweredAndTheShellGoesOn) {
  ShellParts parts;
  parts.commands = [](std::string_view name, std::string_view) -> std::optional<Answer> {
    if (name == "greedy") throw std::bad_alloc();
    return Answer{true, "1"};
  };
  parts.schemes.emplace_back("zelvanto", [](std::string_view) -> HttpResponse { throw std::bad_alloc(); });
  FakeShell shell(std::move(parts), test_context(data_, index_stream_, index_html.size()));
  std::vector<std::optional<Answer>> answers;
  for (const char* name : {"greedy", "modest"}) {
    shell.handle_call(page(), name, "{}", [&](Answer answer) { answers.emplace_back(std::move(answer)); });
  }
  // Both answers are already in without running the loop, so backend commands are answered inside
  // handle_call.
  ASSERT_EQ(answers.size(), 2u);
  // The throwing call is answered with out of memory, and the next call is served as usual.
  EXPECT_EQ(error_of(answers[0]), "out of memory");
  EXPECT_EQ(value_of(answers[1]), json::Value(1));
  // A scheme handler that throws bad_alloc becomes a 500 response.
  EXPECT_EQ(shell.handle_scheme_request("zelvanto", "zelvanto://localhost/0123456789abcdef/a.png").status, 500);
}

TEST(NetworkRule, OnlyTheShellsOwnLoopbackEndpointsAreReachable) {
  EXPECT_EQ(Shell::reachable_endpoints({"http://127.0.0.1:41234/0f1e/"}), std::vector<std::string>{"127.0.0.1:41234"});
  EXPECT_EQ(Shell::reachable_endpoints({}), std::vector<std::string>{});
  // Another host, another loopback address, no port, user info before another host, https, a port
  // containing a non-digit, or no scheme at all each give nothing.
  for (const char* other : {"http://example.com:80/", "http://127.0.0.2:80/", "http://127.0.0.1/",
                            "http://127.0.0.1:80@example.com/", "https://127.0.0.1:443/", "http://127.0.0.1:8x/",
                            "127.0.0.1:80"}) {
    EXPECT_EQ(Shell::reachable_endpoints({other}), std::vector<std::string>{}) << other;
  }
}

}  // namespace
}  // namespace zelvanto::shell
