#include "zelvanto/app_config.hpp"

#include <array>
#include <utility>

namespace zelvanto::config {
namespace {

// The shell services' commands that our shell implements, each with as many
// grants as permissions of the resolved list allow it (duplicates change
// nothing but keep the list as it was resolved).
constexpr std::array<std::pair<std::string_view, int>, 12> granted_commands{{
    {"app.identifier", 1},
    {"app.name", 1},
    {"app.version", 1},
    {"dialog.open", 1},
    {"fs.copy_file", 2},
    {"fs.exists", 3},
    {"fs.mkdir", 2},
    {"fs.read_text_file", 2},
    {"fs.remove", 1},
    {"fs.write_text_file", 1},
    {"path.join", 2},
    {"path.resolve_directory", 2},
}};

}  // namespace

shell::PermissionList resolved_permissions() {
  shell::PermissionList list;
  const shell::Grant grant{{std::string(window_label)}};
  for (const auto& [command, count] : granted_commands) {
    list.allowed.emplace(std::string(command), std::vector<shell::Grant>(static_cast<std::size_t>(count), grant));
  }
  return list;
}

}  // namespace zelvanto::config
