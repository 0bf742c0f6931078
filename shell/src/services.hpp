// The shell's own services that the page reaches through the bridge, apart
// from the dialog itself: file system, path, application information, and
// the admission and answer of a dialog's choice. No toolkit types.
#pragma once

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

// Removes the temporary files that the file-system service's writes leave
// behind when the program is killed halfway (below the application-local-data
// folder). Call only once this process is the one instance of the program.
void remove_leftovers(const std::filesystem::path& app_local_data);

// fs.exists, fs.read_text_file, fs.write_text_file, fs.mkdir, fs.copy_file,
// fs.remove; every path goes through the scope first. `command` is the part
// after "fs.". std::nullopt: no such command.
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
