// The shell's own services that the page reaches through the bridge, apart
// from the dialog itself: file system, path, application information, and
// the admission and answer of a dialog's choice, and the one writer that
// every write of the shell goes through. No toolkit types.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zelvanto/json.hpp"
#include "zelvanto/shell.hpp"

namespace zelvanto::shell::detail {

// The error text written as a JSON string.
Answer failure(std::string_view text);
Answer success(const json::Value& value);

// "invalid args for command <name>: <what>".
Answer invalid_args(std::string_view command, std::string_view what);

// ---- Replacing a file whole --------------------------------------------------
//
// Every write of the shell (the file-system service, a saved download) goes
// through a Replacement: the bytes go into a temporary file beside the target,
// named ".<target name>.<8 lower-case hex digits>.zvtmp" (the name part cut
// to fit the system's limit), which is flushed, renamed over the target, and
// then the folder is flushed. A failure at any step leaves the old target
// whole and removes the temporary file; a killed process leaves it behind for
// remove_leftovers().

// True for a file name of the temporary files' pattern above.
bool is_temporary_name(std::string_view file_name);

class Replacement {
 public:
  // Refuses, untouched, a target that exists and is not a regular file (the
  // text of EISDIR for a folder, files::not_regular for a pipe, a device or a
  // socket) or that we may not write; then creates the temporary file
  // (O_EXCL) with the existing target's mode, or 0666 & ~umask for a new
  // one. A symbolic link as the target is followed: its file is replaced.
  // The failure text is the system's reason alone.
  static std::expected<Replacement, std::string> begin(const std::filesystem::path& target);

  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  ~Replacement();  // removes the temporary file unless committed

  std::expected<void, std::string> write(std::string_view bytes);
  // Flushes, renames over the target, flushes the folder. Once it fails the
  // temporary file is gone and the old target is as it was.
  std::expected<void, std::string> commit();

 private:
  Replacement(std::filesystem::path target, std::filesystem::path temporary, int fd);
  void discard() noexcept;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

// `bytes` as the whole new content of `target`, by a Replacement.
std::expected<void, std::string> replace_file(const std::filesystem::path& target, std::string_view bytes);

// Removes every temporary file of the pattern above in the scope's folders
// (the application-local-data folder and each admitted folder, such as a
// library folder that the user moved to another disk), at any depth, and
// nothing else: no folder, no link, and no link is followed. Best effort:
// errors are skipped, nothing is thrown. Call only once this process is the
// one instance of the program.
void remove_leftovers(const FsScope& scope);

// fs.exists, fs.read_text_file, fs.write_text_file, fs.mkdir, fs.copy_file,
// fs.remove; every path goes through the scope first. `command` is the part
// after "fs.". std::nullopt: no such command. Writes and copies replace their
// target whole (Replacement). fs.copy_file answers null; with the option
// `keepDifferent` true it never writes over an existing target and answers
// whether the target holds the source's bytes (true when it was absent and
// has been copied).
std::optional<Answer> fs_command(std::string_view command, const json::Value& args, const FsScope& scope);

// path.resolve_directory, path.join.
std::optional<Answer> path_command(std::string_view command, const json::Value& args, const FsScope& scope);

// app.name, app.version, app.identifier.
std::optional<Answer> app_command(std::string_view command, const AppInfo& app);

// The options of dialog.open; without a title, "Open file" or "Open folder".
std::expected<OpenDialogOptions, std::string> dialog_options(const json::Value& args);

// Admits every chosen path into the scope, then answers: null when nothing was
// chosen, the one path, or (multiple) the list of paths. Paths travel to the
// page as JSON text, which holds only UTF-8: a choice whose path is not valid
// UTF-8 is refused whole with a text that says so, and nothing is admitted.
Answer admit_and_answer(const std::vector<std::filesystem::path>& chosen, bool multiple, FsScope& scope);

}  // namespace zelvanto::shell::detail
