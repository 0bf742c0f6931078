/*
 * Answers the page's fs, path and app commands and the options and result of the open dialog, each
 * as an Answer that holds a success flag and JSON text built by failure() or success(). fs_command
 * picks a handler by command name after scoped_path has turned each path argument into an absolute
 * path that the FsScope has checked. path_command and app_command answer without touching the
 * disk. Reads and copies open files through files::open_regular, and writes and copies go through
 * Replacement, so a target is either replaced whole or left as it was. admit_and_answer converts
 * every chosen path to text before it admits any of them.
 */
#include "services.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "zelvanto/regular_file.hpp"
#include "zelvanto/text.hpp"

namespace zelvanto::shell::detail {

namespace fs = std::filesystem;

namespace {

// The one value accepted for a base-directory key and for path.resolve_directory's `directory`.
constexpr std::string_view app_local_data_name = "appLocalData";

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string os_reason(const std::error_code& error) { return error.message(); }

// A path as the page gets it: JSON text, so UTF-8 only. A path of other bytes
// (a Latin-1 name from an old disk, say) would come back from the page as
// another path, so it is refused rather than repaired.
std::expected<std::string, std::string> path_text(const fs::path& path) {
  // The native bytes are tested as they are; utf8::sanitize is used only to show them in the error
  // text.
  std::string text = path.string();
  if (utf8::is_valid(text)) return text;
  return std::unexpected("its path is not valid UTF-8 (" + utf8::sanitize(std::string_view(text)) + ")");
}

// Returns null for arguments that are not an object, for a missing key and for an explicit JSON
// null, so callers treat {"recursive": null} like an absent key.
const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// The absolute path that `path_key` names (relative to the application-local-
// data folder when `base_key` says so), checked and resolved by the scope.
std::expected<fs::path, Answer> scoped_path(std::string_view command, const json::Value& args,
                                            std::string_view path_key, std::string_view base_key,
                                            const FsScope& scope, bool follow_last_link = true) {
  const json::Value* path = member(args, path_key);
  if (!path || !path->is_string()) {
    return std::unexpected(invalid_args(command, "missing string `" + std::string(path_key) + "`"));
  }
  const std::string& text = path->get_ref<const std::string&>();
  // The system's calls would stop at a NUL and reach another file than the one checked.
  if (text.find('\0') != std::string::npos) return std::unexpected(invalid_args(command, "the path contains a NUL byte"));
  // With a base, the requested text is joined under app_local_data() with operator/, where an
  // absolute right side replaces the left, so only the scope's check decides what the path may
  // reach.
  fs::path requested(text);
  if (const json::Value* base = member(args, base_key)) {
    if (!base->is_string() || base->get<std::string>() != app_local_data_name) {
      return std::unexpected(
          invalid_args(command, "`" + std::string(base_key) + "` must be \"" + std::string(app_local_data_name) + "\""));
    }
    requested = scope.app_local_data() / requested;
  } else if (!requested.is_absolute()) {
    return std::unexpected(failure("path must be absolute without a base directory: " + quoted(requested)));
  }
  // fs.remove passes false, so its path is checked by check_entry instead of check.
  auto checked = follow_last_link ? scope.check(requested) : scope.check_entry(requested);
  if (!checked) return std::unexpected(failure(checked.error()));
  return *checked;
}

// Three outcomes: an absent or null key reads as false, a boolean reads as itself, and anything
// else (such as "yes") gives nullopt, which every caller turns into invalid_args.
std::optional<bool> flag(const json::Value& args, std::string_view key) {
  const json::Value* value = member(args, key);
  if (!value) return false;
  if (!value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

Answer answer_exists(const fs::path& path) {
  std::error_code error;
  bool found = fs::exists(path, error);
  // A missing file is an answer of false, not a failure; only other errors fail.
  if (error && error != std::errc::no_such_file_or_directory) {
    return failure("failed to check " + quoted(path) + ": " + os_reason(error));
  }
  return success(found);
}

// Every byte from the descriptor to its end, or the errno of a failed read.
std::expected<std::vector<std::uint8_t>, int> read_to_end(int fd) {
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  // The size is only a reservation hint: reading goes on until read() returns 0, so a file that
  // grows or shrinks in the meantime is still read to its end.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  // 64 KiB on the stack for each call, appended to `bytes` after every successful read.
  std::uint8_t block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), block, block + n);
  }
}

// Up to `size` bytes, fewer only at the end of the file; -1 with errno set
// when a read fails.
ssize_t read_full(int fd, char* into, std::size_t size) {
  // read() may return fewer bytes than asked, so this loops. For a 1.5 MiB file read in 1 MiB
  // blocks, the calls return 1 MiB, then 0.5 MiB, then 0.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// 1 MiB, used for the copy buffer and for each of same_bytes' two buffers.
constexpr std::size_t copy_block = std::size_t{1} << 20;

// Files are opened through files::open_regular: a pipe, a device or a socket
// is refused at once, so the service thread never waits on one (and the
// window can close) nor reads /dev/zero until memory runs out.
Answer answer_read_text(const fs::path& path) {
  auto file = files::open_regular(path, O_RDONLY);
  if (!file) return failure("failed to open file " + quoted(path) + ": " + file.error());
  std::expected<std::vector<std::uint8_t>, int> bytes;
  // A bad_alloc while the vector grows is reported as ENOMEM through strerror, like any failed
  // read.
  try {
    bytes = read_to_end(file->get());
  } catch (const std::bad_alloc&) {
    bytes = std::unexpected(ENOMEM);
  }
  if (!bytes) return failure("failed to read file " + quoted(path) + ": " + std::strerror(bytes.error()));
  return success(utf8::sanitize(*bytes));
}

Answer answer_write_text(const fs::path& path, const std::string& contents) {
  auto replacement = Replacement::begin(path);
  if (!replacement) return failure("failed to open file " + quoted(path) + ": " + replacement.error());
  auto written = replacement->write(contents);
  // Commit runs only after a whole write; on any failure the Replacement's destructor removes the
  // temporary file when this function returns.
  if (written) written = replacement->commit();
  if (!written) return failure("failed to write file " + quoted(path) + ": " + written.error());
  return success(nullptr);
}

Answer answer_mkdir(const fs::path& path, bool recursive) {
  std::error_code error;
  if (recursive) {
    fs::create_directories(path, error);
  } else if (!fs::create_directory(path, error) && !error) {
    error = std::make_error_code(std::errc::file_exists);
  }
  if (error) return failure("failed to create directory " + quoted(path) + ": " + os_reason(error));
  return success(nullptr);
}

// Whether the two open files hold the same bytes, read side by side in
// blocks; files of different sizes answer at once.
std::expected<bool, std::string> same_bytes(int one, int other) {
  struct stat a {}, b {};
  if (::fstat(one, &a) != 0 || ::fstat(other, &b) != 0) return std::unexpected(std::strerror(errno));
  // Files of different sizes answer false before any byte is read.
  if (a.st_size != b.st_size) return false;
  std::vector<char> left(copy_block), right(copy_block);
  for (;;) {
    const ssize_t n = read_full(one, left.data(), left.size());
    // When the first read fails, the second file is not read and m is left at 0.
    const ssize_t m = n < 0 ? 0 : read_full(other, right.data(), right.size());
    if (n < 0 || m < 0) return std::unexpected(std::strerror(errno));
    // Two 2.5 MiB files compare in blocks of 1, 1 and 0.5 MiB, then both reads return 0 and the
    // answer is true; n != m means one file ended first.
    if (n != m || std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) != 0) return false;
    if (n == 0) return true;
  }
}

// The copy replaces the target only once it is whole (see Replacement). With
// `keep_different`, an existing target is never written: the answer says
// whether it already holds the source's bytes.
Answer answer_copy(const fs::path& from, const fs::path& to, bool keep_different) {
  // With keep_different the answer is true (the target now holds the source's bytes); otherwise it
  // is null.
  const json::Value copied = keep_different ? json::Value(true) : json::Value(nullptr);
  std::error_code error;
  // A file copied onto itself (the same path, or one reached through a link) already holds its bytes.
  if (fs::equivalent(from, to, error)) return success(copied);
  auto failed = [&](std::string_view reason) {
    return failure("failed to copy " + quoted(from) + " to " + quoted(to) + ": " + std::string(reason));
  };
  // The source is checked before the target is touched.
  auto source = files::open_regular(from, O_RDONLY);
  if (!source) return failed(source.error());
  // symlink_status counts a link, even a dangling one, as an existing target, so such a target is
  // compared and never written.
  if (keep_different && fs::exists(fs::symlink_status(to, error))) {
    auto target = files::open_regular(to, O_RDONLY);
    if (!target) return failed(target.error());
    auto same = same_bytes(source->get(), target->get());
    if (!same) return failed(same.error());
    return success(*same);
  }
  auto replacement = Replacement::begin(to);
  if (!replacement) return failed(replacement.error());
  std::vector<char> block(copy_block);
  for (;;) {
    // The loop ends only when read_full returns 0; a failed read or write returns early, and the
    // Replacement then removes its temporary file.
    const ssize_t n = read_full(source->get(), block.data(), block.size());
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    if (auto written = replacement->write(std::string_view(block.data(), static_cast<std::size_t>(n))); !written) {
      return failed(written.error());
    }
  }
  if (auto committed = replacement->commit(); !committed) return failed(committed.error());
  return success(copied);
}

Answer answer_remove(const fs::path& path, bool recursive) {
  std::error_code error;
  // symlink_status lets a dangling link be found and removed; a path that is absent fails with the
  // ENOENT text, because fs::remove alone would report no error.
  if (!fs::exists(fs::symlink_status(path, error))) {
    return failure("failed to remove " + quoted(path) + ": " +
                   os_reason(std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  if (recursive) {
    fs::remove_all(path, error);
  } else {
    fs::remove(path, error);
  }
  if (error) return failure("failed to remove " + quoted(path) + ": " + os_reason(error));
  return success(nullptr);
}

}  // namespace

// The text is written as a JSON string, so the page always receives a string as the reason.
Answer failure(std::string_view text) { return {false, json::write(json::Value(std::string(text)))}; }

Answer success(const json::Value& value) { return {true, json::write(value)}; }

Answer invalid_args(std::string_view command, std::string_view what) {
  return failure("invalid args for command " + std::string(command) + ": " + std::string(what));
}

std::optional<Answer> fs_command(std::string_view command, const json::Value& args, const FsScope& scope) {
  // The "fs."-prefixed name is what the error texts show.
  const std::string name = "fs." + std::string(command);
  // Runs `act` on the scoped absolute path, or returns scoped_path's error Answer unchanged.
  auto with_path = [&](auto&& act) -> Answer {
    auto path = scoped_path(name, args, "path", "baseDir", scope);
    if (!path) return path.error();
    return act(*path);
  };

  if (command == "exists") return with_path(answer_exists);
  if (command == "read_text_file") return with_path(answer_read_text);
  if (command == "write_text_file") {
    // `contents` is validated before the path, so a missing `contents` is reported even when the
    // path is bad as well.
    const json::Value* contents = member(args, "contents");
    if (!contents || !contents->is_string()) return invalid_args(name, "missing string `contents`");
    return with_path([&](const fs::path& path) { return answer_write_text(path, contents->get_ref<const std::string&>()); });
  }
  if (command == "mkdir" || command == "remove") {
    // `recursive` is parsed for both commands before either path is resolved.
    auto recursive = flag(args, "recursive");
    if (!recursive) return invalid_args(name, "`recursive` must be a boolean");
    if (command == "mkdir") return with_path([&](const fs::path& path) { return answer_mkdir(path, *recursive); });
    // A link is removed itself, never the file or folder it points to.
    auto path = scoped_path(name, args, "path", "baseDir", scope, false);
    if (!path) return path.error();
    return answer_remove(*path, *recursive);
  }
  if (command == "copy_file") {
    // Each path has its own base key; `keepDifferent` is checked only after both paths pass.
    auto from = scoped_path(name, args, "fromPath", "fromPathBaseDir", scope);
    if (!from) return from.error();
    auto to = scoped_path(name, args, "toPath", "toPathBaseDir", scope);
    if (!to) return to.error();
    auto keep_different = flag(args, "keepDifferent");
    if (!keep_different) return invalid_args(name, "`keepDifferent` must be a boolean");
    return answer_copy(*from, *to, *keep_different);
  }
  return std::nullopt;
}

std::optional<Answer> path_command(std::string_view command, const json::Value& args,
                                   const FsScope& scope) {
  const std::string name = "path." + std::string(command);
  if (command == "resolve_directory") {
    const json::Value* directory = member(args, "directory");
    if (!directory || !directory->is_string()) return invalid_args(name, "missing string `directory`");
    // Any other directory name is a failure, not invalid_args.
    if (directory->get<std::string>() != app_local_data_name) {
      return failure("unknown directory: " + directory->get<std::string>());
    }
    auto folder = path_text(scope.app_local_data());
    if (!folder) return failure("the application-local-data folder " + folder.error());
    return success(*folder);
  }
  if (command == "join") {
    const json::Value* paths = member(args, "paths");
    if (!paths || !paths->is_array()) return invalid_args(name, "missing array `paths`");
    // Parts are joined with operator/, so an absolute part starts the path again: ["a", "/b", "c"]
    // gives "/b/c", and an empty array gives "". No scope check or disk access is done here.
    fs::path joined;
    for (const json::Value& part : *paths) {
      if (!part.is_string()) return invalid_args(name, "`paths` must hold strings");
      joined /= part.get<std::string>();
    }
    return success(joined.string());
  }
  return std::nullopt;
}

std::optional<Answer> app_command(std::string_view command, const AppInfo& app) {
  if (command == "name") return success(app.name);
  if (command == "version") return success(app.version_text);
  if (command == "identifier") return success(app.identifier);
  return std::nullopt;
}

std::expected<OpenDialogOptions, std::string> dialog_options(const json::Value& args) {
  OpenDialogOptions options;
  // Both flags are read before either is tested; absent ones are false.
  auto multiple = flag(args, "multiple");
  auto directory = flag(args, "directory");
  if (!multiple) return std::unexpected("`multiple` must be a boolean");
  if (!directory) return std::unexpected("`directory` must be a boolean");
  options.multiple = *multiple;
  options.directory = *directory;
  // The default title depends on `directory` and is replaced when a `title` string is given.
  options.title = options.directory ? "Open folder" : "Open file";
  if (const json::Value* title = member(args, "title")) {
    if (!title->is_string()) return std::unexpected("`title` must be a string");
    options.title = title->get<std::string>();
  }
  if (const json::Value* filters = member(args, "filters")) {
    if (!filters->is_array()) return std::unexpected("`filters` must be an array");
    for (const json::Value& filter : *filters) {
      // member returns null for a filter that is not an object, so such a filter gets the same
      // error as one without its fields.
      const json::Value* name = member(filter, "name");
      const json::Value* extensions = member(filter, "extensions");
      if (!name || !name->is_string() || !extensions || !extensions->is_array()) {
        return std::unexpected("every filter needs a string `name` and an array `extensions`");
      }
      FileFilter parsed{name->get<std::string>(), {}};
      for (const json::Value& extension : *extensions) {
        if (!extension.is_string()) return std::unexpected("`extensions` must hold strings");
        parsed.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(parsed));
    }
  }
  return options;
}

Answer admit_and_answer(const std::vector<fs::path>& chosen, bool multiple, FsScope& scope) {
  json::Value paths = json::Value::array();
  // Every path is converted before the first is admitted, so one path that is not UTF-8 leaves the
  // scope unchanged.
  for (const fs::path& path : chosen) {
    auto text = path_text(path);
    if (!text) return failure("the chosen file cannot be opened: " + text.error() + "; rename it and choose it again");
    paths.push_back(std::move(*text));
  }
  for (const fs::path& path : chosen) scope.admit(path);
  // An empty choice answers null even when multiple is set; without multiple only the first path
  // is answered, though all chosen paths were admitted.
  if (chosen.empty()) return success(nullptr);
  if (!multiple) return success(paths.front());
  return success(paths);
}

}  // namespace zelvanto::shell::detail
