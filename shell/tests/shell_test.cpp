// The neutral shell layer through a fake backend: who may call what, the
// bridge's error texts, the dialog's admission into the file-system scope,
// the file-system service's scope on every path, and scheme dispatch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zelvanto/json.hpp"
#include "zelvanto/shell.hpp"

namespace zelvanto::shell {
namespace {

namespace fs = std::filesystem;

// Records dialog requests; the test finishes them by hand.
class FakeShell final : public Shell {
 public:
  FakeShell(ShellParts parts, config::ShellContext context) : Shell(std::move(parts), std::move(context)) {}

  std::vector<OpenDialogOptions> dialogs;
  std::vector<DialogDone> pending;

 protected:
  std::expected<void, std::string> run_impl() override { return {}; }
  void open_dialog_impl(const std::string&, const OpenDialogOptions& options, DialogDone done) override {
    dialogs.push_back(options);
    pending.push_back(std::move(done));
  }
};

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zelvanto-shell-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    data_ = root_ / "data" / "com.zelvantochat.desktop";
    fs::create_directories(data_);
    picked_ = root_ / "downloads" / "picked.zelvanto";
    neighbour_ = root_ / "downloads" / "neighbour.zelvanto";
    write_file(picked_, "picked bytes");
    write_file(neighbour_, "neighbour bytes");

    ShellParts parts;
    parts.services = {Service::dialog, Service::fs};
    parts.schemes.emplace_back("zelvanto", [this](std::string_view uri) {
      scheme_uris_.emplace_back(uri);
      return HttpResponse{200, {{"Content-Type", "image/png"}}, {1, 2, 3}};
    });
    parts.commands = [this](std::string_view name, std::string_view args) -> std::optional<Answer> {
      app_calls_.emplace_back(name);
      if (name != "open_zelvanto_path") return std::nullopt;
      return Answer{true, std::string(args)};
    };
    auto context = config::build_app_context(config::embedded_assets(), {}, data_);
    ASSERT_TRUE(context) << context.error();
    shell_.emplace(std::move(parts), std::move(*context));
  }

  void TearDown() override { fs::remove_all(root_); }

  // One call from our page in the window "main" (or from `caller`); the answer
  // as it stands when the call returns.
  std::optional<Answer> call(std::string_view name, const json::Value& args, Caller caller = page()) {
    std::optional<Answer> answer;
    shell_->handle_call(caller, name, json::write(args), [&](Answer a) { answer = std::move(a); });
    return answer;
  }

  static Caller page() { return {"main", std::string(app_origin)}; }

  static std::string error_of(const std::optional<Answer>& answer) {
    if (!answer || answer->ok) return "<no error>";
    return json::parse(std::span(reinterpret_cast<const std::uint8_t*>(answer->json.data()), answer->json.size()))
        ->get<std::string>();
  }

  static json::Value value_of(const std::optional<Answer>& answer) {
    if (!answer || !answer->ok) return "<failed: " + (answer ? answer->json : std::string("none")) + ">";
    return *json::parse(std::span(reinterpret_cast<const std::uint8_t*>(answer->json.data()), answer->json.size()));
  }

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
    auto answer = call(c.command, {{"path", (data_ / "x").string()}}, c.caller);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->ok, c.allowed) << c.what << ": " << answer->json;
    if (!c.allowed) {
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
    const std::string error = error_of(answer);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.command << " " << c.args_json;
  }
  EXPECT_TRUE(shell_->dialogs.empty());
}

TEST_F(ShellTest, BackendCommandsGoToTheCommandHandler) {
  auto answer = call("open_zelvanto_path", {{"path", "/anywhere/a.zelvanto"}});
  EXPECT_EQ(value_of(answer), json::Value({{"path", "/anywhere/a.zelvanto"}}));
  EXPECT_EQ(app_calls_, std::vector<std::string>{"open_zelvanto_path"});
}

TEST_F(ShellTest, ApplicationAndPathServices) {
  EXPECT_EQ(value_of(call("app.name", json::Value::object())), "ZelvantoChat");
  EXPECT_EQ(value_of(call("app.version", json::Value::object())), "0.1.0");
  EXPECT_EQ(value_of(call("path.resolve_directory", {{"directory", "appLocalData"}})), data_.string());
  EXPECT_EQ(value_of(call("path.join", {{"paths", {data_.string(), "zelvantos", "a.zelvanto"}}})),
            (data_ / "zelvantos" / "a.zelvanto").string());
}

TEST_F(ShellTest, DialogAdmitsThePickedFileBeforeItAnswers) {
  const json::Value copy_args = {{"fromPath", picked_.string()},
                                 {"toPath", "zelvantos/a.zelvanto"},
                                 {"toPathBaseDir", "appLocalData"}};
  ASSERT_TRUE(call("fs.mkdir", {{"path", "zelvantos"}, {"baseDir", "appLocalData"}})->ok);
  EXPECT_FALSE(call("fs.copy_file", copy_args)->ok) << "not picked yet";

  const json::Value options = {{"multiple", false},
                               {"title", "Abrir"},
                               {"filters", {{{"name", "Zelvanto"}, {"extensions", {"zelvanto"}}}}}};
  EXPECT_FALSE(call("dialog.open", options)) << "the dialog answers only when the user has chosen";
  ASSERT_EQ(shell_->dialogs.size(), 1u);
  EXPECT_EQ(shell_->dialogs[0].title, "Abrir");
  ASSERT_EQ(shell_->dialogs[0].filters.size(), 1u);
  EXPECT_EQ(shell_->dialogs[0].filters[0].name, "Zelvanto");
  EXPECT_EQ(shell_->dialogs[0].filters[0].extensions, std::vector<std::string>{"zelvanto"});

  std::optional<Answer> answer;
  shell_->handle_call(page(), "dialog.open", json::write(options), [&](Answer a) {
    answer = std::move(a);
    // Already admitted when the page hears the path.
    EXPECT_TRUE(call("fs.exists", {{"path", picked_.string()}})->ok);
  });
  shell_->pending.back()({picked_});
  EXPECT_EQ(value_of(answer), picked_.string());

  EXPECT_TRUE(call("fs.copy_file", copy_args)->ok);
  EXPECT_EQ(read_file(data_ / "zelvantos" / "a.zelvanto"), "picked bytes");
  EXPECT_FALSE(call("fs.exists", {{"path", neighbour_.string()}})->ok) << "a picked file's neighbour";
  EXPECT_FALSE(call("fs.read_text_file", {{"path", picked_.parent_path().string()}})->ok) << "its folder";
}

TEST_F(ShellTest, CancelledDialogAnswersNullAndAdmitsNothing) {
  std::optional<Answer> answer;
  shell_->handle_call(page(), "dialog.open", "{}", [&](Answer a) { answer = std::move(a); });
  shell_->pending.back()({});
  EXPECT_EQ(value_of(answer), nullptr);

  shell_->handle_call(page(), "dialog.open", R"({"multiple":true})", [&](Answer a) { answer = std::move(a); });
  shell_->pending.back()({picked_, neighbour_});
  EXPECT_EQ(value_of(answer), json::Value({picked_.string(), neighbour_.string()}));
}

TEST_F(ShellTest, EveryFileSystemPathIsCheckedAgainstTheScope) {
  write_file(data_ / "inside.txt", "inside");
  write_file(root_ / "outside.txt", "outside");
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
  EXPECT_EQ(read_file(root_ / "outside.txt"), "outside");
  EXPECT_FALSE(fs::exists(root_ / "new.txt"));
  EXPECT_FALSE(fs::exists(root_ / "newdir"));
  EXPECT_FALSE(fs::exists(root_ / "copy.txt"));
  EXPECT_FALSE(fs::exists(data_ / "copy.txt"));

  EXPECT_EQ(value_of(call("fs.read_text_file", {{"path", "sub/../inside.txt"}, {"baseDir", base}})), "inside");
}

TEST_F(ShellTest, FileSystemCommandsInsideTheFolder) {
  const std::string base = "appLocalData";
  write_file(data_ / "bad-utf8.txt", "a\xff" "b\xe2\x82");
  EXPECT_EQ(value_of(call("fs.read_text_file", {{"path", "bad-utf8.txt"}, {"baseDir", base}})),
            "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  EXPECT_EQ(value_of(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  EXPECT_EQ(value_of(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  EXPECT_FALSE(call("fs.mkdir", {{"path", "a/b"}, {"baseDir", base}})->ok) << "exists, not recursive";
  EXPECT_FALSE(call("fs.mkdir", {{"path", "x/y"}, {"baseDir", base}})->ok) << "no parent, not recursive";
  EXPECT_EQ(error_of(call("fs.read_text_file", {{"path", "a"}, {"baseDir", base}})),
            "failed to read file \"" + (data_ / "a").string() + "\": Is a directory");
  EXPECT_FALSE(call("fs.read_text_file", {{"path", "missing.json"}, {"baseDir", base}})->ok);
  EXPECT_EQ(value_of(call("fs.write_text_file", {{"path", "a/b/i.json"}, {"contents", "[]"}, {"baseDir", base}})),
            nullptr);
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
  EXPECT_EQ(value_of(call("fs.remove", {{"path", "link-dir/"}, {"baseDir", base}, {"recursive", true}})), nullptr);
  EXPECT_EQ(value_of(call("fs.remove", {{"path", "link-out.txt"}, {"baseDir", base}})), nullptr)
      << "the link lies inside the folder, so it may go";
  for (const char* link : {"link.txt", "link-dir", "link-out.txt"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / link))) << link;
  }
  EXPECT_EQ(read_file(data_ / "real.txt"), "kept");
  EXPECT_EQ(read_file(data_ / "real-dir/inner.txt"), "kept");
  EXPECT_EQ(read_file(root_ / "outside.txt"), "outside");
}

TEST_F(ShellTest, SchemeRequestsGoToTheirHandlers) {
  auto media = shell_->handle_scheme_request("zelvanto", "zelvanto://localhost/0123456789abcdef/a.png");
  EXPECT_EQ(media.status, 200);
  EXPECT_EQ(scheme_uris_, std::vector<std::string>{"zelvanto://localhost/0123456789abcdef/a.png"});

  auto page = shell_->handle_scheme_request(app_scheme, "zelvanto-app://localhost/");
  EXPECT_EQ(page.status, 200);
  ASSERT_FALSE(page.headers.empty());
  EXPECT_EQ(page.headers[0], (std::pair<std::string, std::string>{"Content-Type", "text/html"}));
  for (const auto& [name, value] : page.headers) EXPECT_NE(name, "Content-Security-Policy");
  auto same = shell_->handle_scheme_request(app_scheme, "zelvanto-app://localhost/index.html?x=1#top");
  EXPECT_EQ(same.body, page.body);

  EXPECT_EQ(shell_->handle_scheme_request("other", "other://x/").status, 404);
  EXPECT_EQ(shell_->start_url(), "zelvanto-app://localhost/index.html");
  EXPECT_EQ(shell_->scheme_names(), (std::vector<std::string>{"zelvanto-app", "zelvanto"}));
}

TEST_F(ShellTest, DownloadLinksSaveTheEntryUnderItsName) {
  struct Case {
    const char* uri;
    const char* name;
  };
  const Case names[] = {
      {"zelvanto://localhost/0123456789abcdef/Ana%20L%C3%B3pez.vcf", "Ana López.vcf"},
      {"zelvanto://localhost/0123456789abcdef/docs%2Fplan.pdf?x=1", "plan.pdf"},
      {"zelvanto://localhost/0123456789abcdef/..", "download"},
      {"zelvanto://localhost/", "download"},
  };
  for (const Case& c : names) EXPECT_EQ(Shell::suggested_file_name(c.uri), c.name) << c.uri;

  const fs::path target = root_ / "saved.vcf";
  ASSERT_TRUE(shell_->save_scheme_resource("zelvanto://localhost/0123456789abcdef/a.vcf", target));
  EXPECT_EQ(read_file(target), std::string("\x01\x02\x03"));
  EXPECT_FALSE(shell_->save_scheme_resource("other://x/a.vcf", root_ / "other.vcf")) << "a 404 saves nothing";
  EXPECT_FALSE(fs::exists(root_ / "other.vcf"));
  EXPECT_FALSE(shell_->save_scheme_resource("zelvanto://localhost/0123456789abcdef/a.vcf", root_ / "no/such/dir/a"));
}

}  // namespace
}  // namespace zelvanto::shell
