/*
 * Resolves absolute paths the way the kernel walks them and decides whether the file services may
 * touch them, and also finds the application-local-data folder from the environment or the
 * password database. The constructor admits that folder through admit_folder; admit and
 * admit_folder resolve a path first and then store it under the shared mutex; check resolves a
 * request and hands it to allow, while check_entry resolves only the parent so that a final
 * symbolic link stays as it is. Each stored entry is already resolved, so comparisons are done on
 * resolved paths.
 */
#include "zelvanto/shell_context.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>

namespace zelvanto::shell {

namespace fs = std::filesystem;

namespace {

// The count covers every link met in one resolution, including links reached through earlier
// targets.
constexpr int max_symlink_hops = 40;  // as the kernel's ELOOP limit

// Puts the path's components, root dropped, ahead of whatever is pending, in order, so a link
// target is walked before the components that followed the link.
void push_components(std::deque<fs::path>& pending, const fs::path& path) {
    std::deque<fs::path> front;
    for (const auto& part : path.relative_path()) front.push_back(part);
    pending.insert(pending.begin(), front.begin(), front.end());
}

// Compares whole components, so "/data/app2" is not within "/data/app", while the folder itself
// counts as within.
bool is_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

// Any failure yields an empty string, which app_local_data_dir then rejects as not absolute.
std::string home_from_passwd() {
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr) {
        return {};
    }
    return result->pw_dir;
}

}  // namespace

std::expected<fs::path, std::string> resolve_path(const fs::path& path) {
    if (!path.is_absolute()) return std::unexpected("path must be absolute: " + path.string());

    // Walk component by component as the kernel does: a symbolic link is
    // replaced by its target before anything after it (".." included) is
    // applied. Once a component does not exist, the rest is taken lexically.
    fs::path existing = path.root_path();
    // Components from the first one that does not exist onward; these are handled by text only.
    std::vector<fs::path> missing;
    std::deque<fs::path> pending;
    push_components(pending, path);
    int hops = 0;
    while (!pending.empty()) {
        const fs::path part = std::move(pending.front());
        pending.pop_front();
        // Empty parts come from a trailing separator, e.g. "/a/b/".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." after a missing component cancels that component; otherwise it steps up the
            // resolved prefix, and at "/" the parent stays "/".
            if (!missing.empty()) {
                missing.pop_back();
            } else {
                existing = existing.parent_path();
            }
            continue;
        }
        if (!missing.empty()) {
            missing.push_back(part);
            continue;
        }
        const fs::path next = existing / part;
        std::error_code ec;
        const auto status = fs::symlink_status(next, ec);
        // Tested before the error code, so a component that does not exist counts as missing
        // rather than as a failure.
        if (status.type() == fs::file_type::not_found) {
            missing.push_back(part);
        } else if (ec) {
            return std::unexpected("cannot resolve " + path.string() + ": " + ec.message());
        } else if (status.type() == fs::file_type::symlink) {
            if (++hops > max_symlink_hops) return std::unexpected("too many symbolic links in " + path.string());
            const fs::path target = fs::read_symlink(next, ec);
            if (ec) return std::unexpected("cannot resolve " + path.string() + ": " + ec.message());
            // A relative target is walked from the link's own folder: for /a/l pointing to "../b",
            // "..", then "b" are pushed and the walk goes /a, /, /b.
            if (target.is_absolute()) existing = target.root_path();
            push_components(pending, target);
        } else {
            existing = next;
        }
    }
    // For a dangling link the missing part of its target is appended here, so the answer names
    // where a new file would land.
    for (const auto& part : missing) existing /= part;
    return existing;
}

std::expected<fs::path, std::string> app_local_data_dir(std::string_view app_identifier, const char* xdg_data_home,
                                                        const char* home) {
    // Per the XDG base-directory rules a relative XDG_DATA_HOME is ignored.
    if (xdg_data_home != nullptr && fs::path(xdg_data_home).is_absolute()) {
        // With XDG_DATA_HOME "/d" and identifier "demo" the answer is "/d/demo".
        return fs::path(xdg_data_home) / app_identifier;
    }
    if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "share" / app_identifier;
    return std::unexpected(std::string("cannot find the home folder"));
}

std::expected<fs::path, std::string> app_local_data_dir(std::string_view app_identifier) {
    const char* home = std::getenv("HOME");
    std::string passwd_home;
    // An empty HOME is treated as unset.
    if (home == nullptr || *home == '\0') {
        passwd_home = home_from_passwd();
        // passwd_home lives until the return, so the pointer stays valid for the call below.
        home = passwd_home.c_str();
    }
    return app_local_data_dir(app_identifier, std::getenv("XDG_DATA_HOME"), home);
}

struct FsScope::Admitted {
    mutable std::mutex lock;
    std::vector<fs::path> folders;  // resolved when admitted, each with everything below it
    std::vector<fs::path> paths;    // resolved when admitted
};

FsScope::FsScope(fs::path app_local_data)
    : root_(std::move(app_local_data)), admitted_(std::make_unique<Admitted>()) {
    // When root_ cannot be resolved, e.g. a relative path, nothing is admitted, though
    // app_local_data() still reports root_.
    admit_folder(root_);
}
FsScope::FsScope(FsScope&&) noexcept = default;
FsScope& FsScope::operator=(FsScope&&) noexcept = default;
FsScope::~FsScope() = default;

void FsScope::admit(const fs::path& exact_path) {
    auto resolved = resolve_path(exact_path);
    if (!resolved) return;  // a path that cannot be resolved can never pass check() either
    std::lock_guard guard(admitted_->lock);
    // Duplicates are judged after resolution, so "/a/./f" and "/a/f" become one entry.
    if (std::ranges::find(admitted_->paths, *resolved) == admitted_->paths.end()) {
        admitted_->paths.push_back(std::move(*resolved));
    }
}

void FsScope::admit_folder(const fs::path& folder) {
    auto resolved = resolve_path(folder);
    if (!resolved) return;
    std::lock_guard guard(admitted_->lock);
    if (std::ranges::find(admitted_->folders, *resolved) == admitted_->folders.end()) {
        admitted_->folders.push_back(std::move(*resolved));
    }
}

std::vector<fs::path> FsScope::folders() const {
    std::lock_guard guard(admitted_->lock);
    // A copy is returned under the lock, so callers never see the list while it is changing.
    return admitted_->folders;
}

std::expected<fs::path, std::string> FsScope::check(const fs::path& path) const {
    auto resolved = resolve_path(path);
    if (!resolved) return resolved;
    return allow(std::move(*resolved), path);
}

std::expected<fs::path, std::string> FsScope::check_entry(const fs::path& path) const {
    // Trailing slashes are trimmed so "/d/link/" names the entry "link" and not its target; a lone
    // "/" is kept.
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const fs::path entry(text);
    const fs::path name = entry.filename();
    // The root, "." and ".." name no single entry, so these fall back to a full check.
    if (name.empty() || name == "." || name == "..") return check(path);
    auto parent = resolve_path(entry.parent_path());
    if (!parent) return parent;
    // Only the parent is resolved: for /data/app/l linking to /etc, check_entry answers
    // /data/app/l, which is allowed, whereas check answers /etc and denies it.
    return allow(*parent / name, path);
}

std::expected<fs::path, std::string> FsScope::allow(fs::path resolved, const fs::path& requested) const {
    std::lock_guard guard(admitted_->lock);
    const bool inside =
        std::ranges::any_of(admitted_->folders, [&](const fs::path& folder) { return is_within(resolved, folder); });
    // An exact path allows only itself, not anything below it.
    if (inside || std::ranges::find(admitted_->paths, resolved) != admitted_->paths.end()) return resolved;
    // The error names the path as requested, not the resolved one.
    return std::unexpected("path not allowed: " + requested.string());
}

}  // namespace zelvanto::shell
