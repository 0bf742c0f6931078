/*
 * Decides whether a page call may run a command: the call must come from the local origin, the
 * command must be listed, and some window pattern of one of its grants must match the calling
 * window's label.
 */
#include "zelvanto/shell_context.hpp"

namespace zelvanto::shell {
namespace {

// '*' matches any run of characters, everything else itself.
bool matches(std::string_view pattern, std::string_view text) {
  // An empty pattern matches only empty text.
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // A star tries every suffix, shortest skip first: "main-*" matches "main-2" by skipping "2".
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

}  // namespace

bool is_allowed(const PermissionList& permissions, std::string_view command, const CallContext& call) {
  // Calls from other origins are refused before any lookup.
  if (!call.local) return false;
  const auto found = permissions.allowed.find(command);
  if (found == permissions.allowed.end()) return false;
  for (const Grant& grant : found->second) {
    for (const std::string& pattern : grant.windows) {
      if (matches(pattern, call.window_label)) return true;
    }
  }
  return false;
}

}  // namespace zelvanto::shell
