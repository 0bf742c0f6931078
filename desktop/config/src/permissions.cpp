#include "zelvanto/shell_config.hpp"

#include <array>
#include <utility>

namespace zelvanto::config {
namespace {

// The shell services' commands that our shell implements, each with as many
// grants as permissions of the resolved list allow it (duplicates change
// nothing but keep the list as it was resolved).
constexpr std::array<std::pair<std::string_view, int>, 11> granted_commands{{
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

// '*' matches any run of characters, everything else itself.
bool matches(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (matches(pattern.substr(1), text.substr(skip))) return true;
        }
        return false;
    }
    return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

bool grant_matches(const Grant& grant, const CallContext& call) {
    if ((grant.context == ExecutionContext::local) != call.local) return false;
    for (const auto& pattern : grant.windows) {
        if (matches(pattern, call.window_label)) return true;
    }
    return false;
}

bool any_matches(const std::map<std::string, std::vector<Grant>, std::less<>>& list, std::string_view command,
                 const CallContext& call) {
    const auto found = list.find(command);
    if (found == list.end()) return false;
    for (const auto& grant : found->second) {
        if (grant_matches(grant, call)) return true;
    }
    return false;
}

}  // namespace

PermissionList resolved_permissions(std::string_view window_label) {
    PermissionList list;
    const Grant grant{ExecutionContext::local, {std::string(window_label)}, {}};
    for (const auto& [command, count] : granted_commands) {
        list.allowed.emplace(std::string(command), std::vector<Grant>(static_cast<std::size_t>(count), grant));
    }
    return list;
}

bool is_allowed(const PermissionList& permissions, std::string_view command, const CallContext& call) {
    return any_matches(permissions.allowed, command, call) && !any_matches(permissions.denied, command, call);
}

}  // namespace zelvanto::config
