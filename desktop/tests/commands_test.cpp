/*
 * Tests handle_command and the open and close calls behind it, together with the archive scheme,
 * against an Opened that already holds one other archive. Archives are sealed files from
 * archive_files.hpp, handed over as a JSON byte array or written to a per-process temporary folder
 * and opened by path. Beyond answers and error texts, the tests check that failures store nothing,
 * that one file keeps one id, that served bodies share and outlive the archive's bytes, and that
 * running out of memory in a child process gives a text answer.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "archive_files.hpp"
#include "peak_memory.hpp"
#include "zelvanto/backend.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/master_key.hpp"

namespace zelvanto::desktop {
namespace {

using namespace std::literals;
using testing::archive_file;
using testing::ArchiveContent;

// Writes the command's argument as a JSON array of decimal bytes; for example the bytes 0 and 255
// give {"data":[0,255]}.
std::string data_args(ByteView file) {
  std::string args = R"({"data":[)";
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i > 0) args += ',';
    args += std::to_string(file[i]);
  }
  return args + "]}";
}

// Built with json::write so a path with quotes or backslashes is escaped as JSON rather than
// pasted in.
std::string path_args(const std::filesystem::path& path) {
  return json::write(json::Value{{"path", path.string()}});
}

// A text that does not parse records a test failure and yields an empty Value, so the caller goes
// on.
json::Value parsed(const CommandAnswer& answer) {
  auto value = json::parse(answer.json);
  EXPECT_TRUE(value.has_value()) << answer.json;
  return value.value_or(json::Value());
}

// The error text of a failed answer (written as a JSON string).
std::string error_text(const std::optional<CommandAnswer>& answer) {
  // Marks a command that was not handled or that succeeded, so such answers show up as mismatches
  // against an expected error text.
  if (!answer) return "<not handled>";
  if (answer->ok) return "<ok: " + answer->json.substr(0, 200) + ">";
  json::Value text = parsed(*answer);
  return text.is_string() ? text.get<std::string>() : "<not a JSON string: " + answer->json + ">";
}

// One archive already open, so every test also sees that a command leaves
// the other records alone.
class BackendCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes out of one another's folder.
    dir = std::filesystem::temp_directory_path() / ("zelvanto-commands-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ArchiveContent other;
    other.entries = {{"media/other.png", "other"}};
    other_file = archive_file(other);
    // The id is computed independently from the same bytes that the command opens.
    other_id = archive_id(other_file);
    // Opened through the command, so each test starts from a real record whose media key other.png
    // comes from the entry media/other.png.
    ASSERT_TRUE(handle_command("open_zelvanto", data_args(other_file), opened)->ok);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path write(std::string_view name, ByteView bytes) {
    auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  // One record, and the other archive still served: the check that a command touched nothing else.
  void expect_only_the_other_archive() {
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(handle_archive_request("/" + other_id + "/other.png", opened).status, 200);
  }

  std::filesystem::path dir;
  Opened opened;
  Bytes other_file;
  std::string other_id;
};

TEST_F(BackendCommands, NamesThatAreNotExactlyOursAreNotHandled) {
  // Exact matching: case, surrounding or trailing blanks, a trailing NUL kept by the sv literal,
  // an empty name, a prefix or a dotted name all make handle_command answer nullopt.
  const std::string_view names[] = {"Open_zelvanto", "open_zelvanto ", " close_zelvanto", "OPEN_ZELVANTO_PATH",
                                    "open_zelvanto\0"sv, "", "open", "dialog.open"};
  for (auto name : names) EXPECT_FALSE(handle_command(name, R"({"id":"x","path":"x","data":[]})", opened));
  expect_only_the_other_archive();
}

// Each case must fail with a text naming both the command and the key in backticks; bytes must be
// plain integers 0 to 255, so 1.0, -0 and 1e2 fail too although their values are whole.
TEST_F(BackendCommands, ArgumentErrorsNameTheKeyAndTheCommandAndRunNothing) {
  struct Case {
    std::string_view command;
    std::string_view key;
    std::string args;
  };
  const Case cases[] = {
      {"open_zelvanto", "data", "{}"},
      {"open_zelvanto", "data", R"({"Data":[1]})"},
      {"open_zelvanto", "data", R"({"data":"AAEC"})"},
      {"open_zelvanto", "data", R"({"data":null})"},
      {"open_zelvanto", "data", R"({"data":{"0":1}})"},
      {"open_zelvanto", "data", R"({"data":[256]})"},
      {"open_zelvanto", "data", R"({"data":[-1]})"},
      {"open_zelvanto", "data", R"({"data":[1.5]})"},
      {"open_zelvanto", "data", R"({"data":[1.0]})"},
      {"open_zelvanto", "data", R"({"data":[-0]})"},
      {"open_zelvanto", "data", R"({"data":[1e2]})"},
      {"open_zelvanto", "data", R"({"data":[18446744073709551616]})"},
      {"open_zelvanto", "data", R"({"data":["1"]})"},
      {"open_zelvanto", "data", R"({"data":[null]})"},
      {"open_zelvanto", "data", R"({"data":[true]})"},
      {"open_zelvanto", "data", R"({"data":[[1]]})"},
      {"open_zelvanto", "data", data_args(other_file).insert(10, "256,")},  // one bad element among good ones
      {"open_zelvanto", "data", "[]"},
      {"open_zelvanto", "data", "not json"},
      {"open_zelvanto", "data", ""},
      {"open_zelvanto_path", "path", "{}"},
      {"open_zelvanto_path", "path", R"({"path":1})"},
      {"open_zelvanto_path", "path", R"({"path":null})"},
      {"open_zelvanto_path", "path", R"({"path":["/tmp/a"]})"},
      {"open_zelvanto_path", "path", R"({"Path":"/tmp/a"})"},
      {"close_zelvanto", "id", "{}"},
      {"close_zelvanto", "id", R"({"id":5})"},
      {"close_zelvanto", "id", R"({"id":null})"},
      {"close_zelvanto", "id", "null"},
  };
  for (const auto& c : cases) {
    auto answer = handle_command(c.command, c.args, opened);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->ok) << c.args.substr(0, 80);
    std::string text = error_text(answer);
    EXPECT_NE(text.find(c.command), std::string::npos) << text;
    EXPECT_NE(text.find("`" + std::string(c.key) + "`"), std::string::npos) << text;
  }
  expect_only_the_other_archive();
}

TEST_F(BackendCommands, BytesZeroTo255ReachTheReaderWhichAnswersWithItsOwnText) {
  // Every byte value passes argument checking; the error then comes from the reader, compared word
  // for word with what open_archive says directly, and the unknown key other is ignored.
  const Bytes two = {0, 255};
  auto reader = open_archive(two, testsupport::key_from_hex(build::master_key_hex));
  ASSERT_FALSE(reader.has_value());
  auto answer = handle_command("open_zelvanto", R"({"data":[0,255],"other":"ignored"})", opened);
  EXPECT_EQ(error_text(answer), reader.error());
  expect_only_the_other_archive();
}

TEST_F(BackendCommands, CloseAnswersNullForAnyIdAndRemovesOnlyThatOne) {
  // Closing answers null whether or not the id was open, including empty and NUL ids.
  for (std::string_view id : {""sv, "0000000000000000"sv, "never opened"sv, "\0"sv}) {
    auto answer = handle_command("close_zelvanto", json::write(json::Value{{"id", id}}), opened);
    ASSERT_TRUE(answer && answer->ok);
    EXPECT_EQ(answer->json, "null");
  }
  expect_only_the_other_archive();
  auto upper = other_id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Ids are compared exactly, so the upper-case spelling of a hex id closes nothing; an id with no
  // letters is its own upper case, and then the check is skipped.
  if (upper != other_id) {
    handle_command("close_zelvanto", json::write(json::Value{{"id", upper}}), opened);
    expect_only_the_other_archive();
  }
  EXPECT_EQ(handle_command("close_zelvanto", json::write(json::Value{{"id", other_id}}), opened)->json, "null");
  EXPECT_EQ(opened.size(), 0u);
  EXPECT_EQ(handle_archive_request("/" + other_id + "/other.png", opened).status, 404);
}

// Opening the same bytes by path, by bytes and by path again ends as one record: the id depends
// only on the file's bytes and a later insert replaces the earlier record, so Opened holds two.
TEST_F(BackendCommands, TheSameFileByPathAndByBytesIsOneRecordUnderOneId) {
  ArchiveContent content;
  content.entries = {{"media/a.png", "png bytes"}};
  Bytes file = archive_file(content);
  auto path = write("same.zelvanto", file);

  auto by_path = handle_command("open_zelvanto_path", path_args(path), opened);
  ASSERT_TRUE(by_path && by_path->ok) << error_text(by_path);
  auto by_bytes = handle_command("open_zelvanto", data_args(file), opened);
  ASSERT_TRUE(by_bytes && by_bytes->ok) << error_text(by_bytes);
  auto again = handle_command("open_zelvanto_path", path_args(path), opened);
  ASSERT_TRUE(again && again->ok) << error_text(again);

  std::string id = parsed(*by_path)["id"].get<std::string>();
  EXPECT_EQ(id, archive_id(file));
  EXPECT_EQ(parsed(*by_bytes)["id"], id);
  EXPECT_EQ(by_path->json, again->json);
  EXPECT_EQ(opened.size(), 2u);

  // A full URI with scheme and host is served too; only its path is used.
  HttpResponse served = handle_archive_request("zelvanto://localhost/" + id + "/a.png", opened);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(std::string(served.body.begin(), served.body.end()), "png bytes");

  // Closing it leaves the other archive servable.
  handle_command("close_zelvanto", json::write(json::Value{{"id", id}}), opened);
  EXPECT_EQ(handle_archive_request("/" + id + "/a.png", opened).status, 404);
  expect_only_the_other_archive();
}

// A served entry is a view of the archive's own bytes, not a copy, and it
// stays readable after the archive is closed or replaced: the response keeps
// the storage alive until the last copy of its body goes.
TEST_F(BackendCommands, AServedEntrySharesTheArchivesBytesAndOutlivesItsClose) {
  ArchiveContent content;
  const Bytes clip = testsupport::pattern_bytes(std::size_t{3} << 20);
  content.entries = {{"media/clip.webm", std::string(clip.begin(), clip.end())}};
  const Bytes file = archive_file(content);
  ASSERT_TRUE(open_zelvanto(file, build::master_key_hex, opened).has_value());
  const std::string id = archive_id(file);

  const HttpResponse first = handle_archive_request("/" + id + "/clip.webm", opened);
  std::optional<HttpResponse> second = handle_archive_request("/" + id + "/clip.webm", opened);
  // lookup returns what the callback returns, here the address of the stored media bytes, compared
  // with the bodies' addresses.
  const std::uint8_t* stored = opened.lookup(id, [](const Archive* a) { return a->media.at("clip.webm").data(); });
  EXPECT_EQ(first.body.data(), stored);
  EXPECT_EQ(second->body.data(), stored);

  close_zelvanto(id, opened);
  EXPECT_FALSE(opened.contains(id));
  EXPECT_EQ(handle_archive_request("/" + id + "/clip.webm", opened).status, 404);
  EXPECT_TRUE(std::ranges::equal(first.body.bytes(), clip));
  // Copying the body and dropping the response leaves only the copy, which must still read the
  // whole clip.
  HttpBody last = second->body;  // as the shell hands it on
  second.reset();
  EXPECT_TRUE(std::ranges::equal(last.bytes(), clip));
  expect_only_the_other_archive();
}

// Past a few MiB the id is hashed beside the reader while the answer is
// written; that may not change the answer.
TEST_F(BackendCommands, ALargeArchiveAnswersLikeASmallOne) {
  // With 20000 messages and 5 MiB of media the sealed file passes the 4 MiB size at which
  // open_zelvanto lets the id be hashed beside the reader.
  ArchiveContent content;
  content.chat = R"({"messages":[)";
  for (int i = 0; i < 20000; ++i) content.chat += R"({"text":"mensaje número )" + std::to_string(i) + R"(","id":"m"},)";
  content.chat += "{}]}";
  Bytes big = testsupport::pattern_bytes(std::size_t{5} << 20);
  content.entries = {{"media/big.mp4", std::string(big.begin(), big.end())}};
  Bytes file = archive_file(content);

  auto answer = open_zelvanto(file, build::master_key_hex, opened);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  json::Value value = *json::parse(*answer);
  EXPECT_EQ(value["id"], archive_id(file));
  // Both sides are parsed and written again, so the comparison ignores the key order and spacing
  // of the original chat.
  EXPECT_EQ(json::write(value["chat"]), json::write(*json::parse(content.chat)));
  HttpResponse served = handle_archive_request("/" + archive_id(file) + "/big.mp4", opened);
  EXPECT_EQ(served.body, big);
  // mp4 is not in the content-type table, so the body goes out as application/octet-stream.
  EXPECT_EQ(served.headers, (decltype(served.headers){{"Content-Type", "application/octet-stream"}}));

  // A large file that fails stops its hashing and stores nothing.
  testsupport::Key other_key{};
  // The sealed 5 MiB also takes the path with hashing beside the reader; the reader's failure
  // leaves the count at the other archive plus the one just opened.
  auto failed = open_zelvanto(testsupport::seal(big, other_key), build::master_key_hex, opened);
  EXPECT_FALSE(failed.has_value());
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(BackendCommands, TheAnswerRewritesTheDocumentsAndCarriesMediaAndThemes) {
  ArchiveContent content;
  content.manifest = "{\n  \"title\": \"Viaje\",\n  \"dateRange\": {\"to\": \"2024\", \"from\": \"2023\"},\n  \"title\": \"Otro\"\n}\n";
  content.chat = R"({"messages":[{"ts":1.5e12,"id":"m1","kind":"text"}]})";
  content.entries = {
      {"media/z.jpg", "z"},
      {"media/a b.ogg", "a"},
      {"themes/noche/theme.json",
       R"({"id":"noche","label":"Noche","palettes":[{"id":"azul","label":"Azul","appearance":"dark",)"
       R"("colors":{"wa-bg":"#102030","text":"#ffffff"},"doodleOpacity":0.5}],"defaultPalette":"azul",)"
       R"("metrics":{"bubble-blur":4},"scene":{"html":"s.html","css":"s.css"}})"},
      {"themes/noche/s.html", "<p>hola</p>"},
      {"themes/noche/s.css", "p{}"},
  };
  Bytes file = archive_file(content);
  auto answer = handle_command("open_zelvanto", data_args(file), opened);
  ASSERT_TRUE(answer && answer->ok) << error_text(answer);
  EXPECT_EQ(answer->json,
            R"({"id":")" + archive_id(file) +
                R"(","manifest":{"dateRange":{"from":"2023","to":"2024"},"title":"Otro"},)"
                R"("chat":{"messages":[{"id":"m1","kind":"text","ts":1.5e+12}]},)"
                R"("media":["a b.ogg","z.jpg"],)"
                R"("themes":[{"id":"noche","label":"Noche","hint":"","palettes":[{"id":"azul","label":"Azul",)"
                R"("appearance":"dark","colors":{"text":"#ffffff","wa-bg":"#102030"},"doodleOpacity":0.5}],)"
                R"("defaultPalette":"azul","metrics":{"bubble-blur":4},"scene":{"html":"<p>hola</p>","css":"p{}"}}]})");
}

TEST_F(BackendCommands, AManifestThatIsNoObjectIsPassedThrough) {
  ArchiveContent content;
  content.manifest = "42";
  auto answer = handle_command("open_zelvanto", data_args(archive_file(content)), opened);
  ASSERT_TRUE(answer && answer->ok) << error_text(answer);
  EXPECT_NE(answer->json.find(R"(,"manifest":42,"chat":{"messages":[]},"media":[],"themes":[]})"), std::string::npos);
}

TEST_F(BackendCommands, AFailedOpenAnswersItsTextAndStoresNothing) {
  auto with = [](std::string manifest, std::string chat) {
    ArchiveContent content;
    content.manifest = std::move(manifest);
    content.chat = std::move(chat);
    return archive_file(content);
  };
  Bytes good = with("{}", "{}");
  testsupport::Key other_key{};
  other_key[0] = 1;
  Bytes wrong_key = testsupport::seal(testsupport::pattern_bytes(100), other_key);
  // The reader's text is taken from open_archive itself, so the test does not depend on its
  // wording.
  auto reader_text = open_archive(wrong_key, testsupport::key_from_hex(build::master_key_hex)).error();
  const std::string not_hex(64, 'g');

  struct Case {
    std::string_view what;
    Bytes file;
    std::string_view key;
    std::string text;  // the whole text, or its start when it ends in ": "
  };
  // 64 characters that are not hex, and the build's key minus its first character, both fail
  // decoding with the same text.
  const Case cases[] = {
      {"bom", with("\xef\xbb\xbf{}", "{}"), build::master_key_hex, "manifest.json inválido: "},
      {"trailing text", with("{} {}", "{}"), build::master_key_hex, "manifest.json inválido: "},
      {"broken chat", with("{}", R"({"messages":[)"), build::master_key_hex, "chat.json inválido: "},
      {"reader", wrong_key, build::master_key_hex, reader_text},
      {"key", good, not_hex, "master-key no es hex"},
      {"short key", good, build::master_key_hex.substr(1), "master-key no es hex"},
  };
  for (const auto& c : cases) {
    auto result = open_zelvanto(c.file, c.key, opened);
    ASSERT_FALSE(result.has_value()) << c.what;
    if (c.text.ends_with(": ")) {
      EXPECT_TRUE(result.error().starts_with(c.text)) << c.what << ": " << result.error();
      EXPECT_GT(result.error().size(), c.text.size()) << c.what;
    } else {
      EXPECT_EQ(result.error(), c.text) << c.what;
    }
    // The same by path: read first, then the same steps.
    auto by_path = open_zelvanto_path(write("failing.zelvanto", c.file).string(), c.key, opened);
    ASSERT_FALSE(by_path.has_value());
    EXPECT_EQ(by_path.error(), result.error()) << c.what;
  }
  expect_only_the_other_archive();
}

TEST_F(BackendCommands, AFileThatCannotBeReadFailsBeforeTheKeyIsDecoded) {
  const std::string not_hex(64, 'g');
  struct Case {
    std::string path;
    std::string text;
  };
  // The texts join a fixed prefix with the system's error description or a check of its own:
  // /dev/zero is not a regular file, an embedded NUL is refused, and a 1 MiB name is too long.
  const Case cases[] = {
      {(dir / "missing.zelvanto").string(), "no se pudo leer el archivo: No such file or directory"},
      {dir.string(), "no se pudo leer el archivo: Is a directory"},
      {"/dev/zero", "no se pudo leer el archivo: not a regular file"},
      {"", "no se pudo leer el archivo: No such file or directory"},
      {(dir / "x").string() + std::string(1, '\0') + "y", "no se pudo leer el archivo: the path contains a NUL byte"},
      {std::string(1 << 20, 'a'), "no se pudo leer el archivo: File name too long"},
  };
  for (const auto& c : cases) {
    auto result = open_zelvanto_path(c.path, not_hex, opened);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.text);
    // The command path must give the same text as the direct call.
    auto answer = handle_command("open_zelvanto_path", json::write(json::Value{{"path", c.path}}), opened);
    EXPECT_EQ(error_text(answer), c.text);
  }
  expect_only_the_other_archive();
}

// Runs `work` in a child process whose address space may grow by only
// `headroom` bytes; answers the report it returned, or how the child ended.
template <typename Work>
std::string in_limited_child(std::size_t headroom, Work work) {
  // Runs the work in a forked child so a failed allocation cannot disturb this process; the pipe
  // carries the report back.
  int fds[2];
  if (pipe(fds) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    mallopt(M_ARENA_MAX, 1);  // no 64 MiB arena reservations per helper thread
    unsigned long pages = 0;
    // The first field of /proc/self/statm is the current size of the address space in pages, which
    // the limit extends by headroom.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit as{limit, limit};
    // Exit code 2 marks a child that could not set its limit, so the parent reports a status
    // instead of the work running unlimited.
    if (pages == 0 || setrlimit(RLIMIT_AS, &as) != 0) _exit(2);
    // An exception that escapes ends the child as it would end the program.
    const std::string report = [&]() noexcept { return work(); }();
    // _exit skips the exit handlers and static destructors that the forked copy of the test
    // program would otherwise run; code 3 marks a short write.
    if (write(fds[1], report.data(), report.size()) != static_cast<ssize_t>(report.size())) _exit(3);
    _exit(0);
  }
  // The parent closes its write end first, or read would never see end of file after the child
  // exits.
  close(fds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Any abnormal end, such as terminate from the noexcept wrapper or the limit code 2, is appended
  // so the equality check shows it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    report += "<child ended with status " + std::to_string(status) + ">";
  }
  return report;
}

// An open whose answer cannot get its memory: the chat inflates to 64 MiB
// and the child may hold little more, so writing the answer fails for real.
TEST_F(BackendCommands, ACommandOutOfMemoryAnswersItsTextAndTheProgramGoesOn) {
  if (!testsupport::peak_memory_is_meaningful()) GTEST_SKIP() << "a sanitized allocator reserves its memory up front";
  // The blank chat compresses to little in the sealed file but inflates to 64 MiB, and the child
  // may grow by only 48 MiB more than that.
  constexpr std::size_t chat_size = std::size_t{64} << 20;
  ArchiveContent content;
  // The brackets plus chat_size - 2 blanks make the chat exactly chat_size bytes.
  content.chat = "[" + std::string(chat_size - 2, ' ') + "]";
  const auto big = write("big-chat.zelvanto", archive_file(content));
  const auto small = write("small.zelvanto", archive_file(ArchiveContent{}));

  const std::string report = in_limited_child(chat_size + (std::size_t{48} << 20), [&] {
    auto answer = handle_command("open_zelvanto_path", path_args(big), opened);
    std::string report = error_text(answer);
    const bool other_kept = opened.size() == 1 &&
                            handle_archive_request("/" + other_id + "/other.png", opened).status == 200;
    report += other_kept ? "; other kept" : "; Opened changed";
    auto next = handle_command("open_zelvanto_path", path_args(small), opened);
    report += next && next->ok ? "; next open ok" : "; next open: " + error_text(next);
    return report;
  });
  // The failed open answers its text, keeps the other record, and the next small open still
  // succeeds in the same process.
  EXPECT_EQ(report, "memoria insuficiente; other kept; next open ok");
}

TEST_F(BackendCommands, ARelativePathResolvesAgainstTheWorkingDirectory) {
  write("relative.zelvanto", other_file);
  auto previous = std::filesystem::current_path();
  // The working directory is restored before any assertion, so a failing ASSERT cannot leave later
  // tests inside dir.
  std::filesystem::current_path(dir);
  auto answer = handle_command("open_zelvanto_path", R"({"path":"relative.zelvanto"})", opened);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(answer && answer->ok) << error_text(answer);
  // The copy has the same bytes as the other archive, so it gets other_id and replaces that
  // record, leaving one.
  EXPECT_EQ(parsed(*answer)["id"], other_id);
  expect_only_the_other_archive();
}

}  // namespace
}  // namespace zelvanto::desktop
