// The shell's one writer: a temporary file beside the target, renamed over it
// once whole and flushed, so that a full disk, a failed write or a kill never
// leaves a target half written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "services.hpp"
#include "zelvanto/regular_file.hpp"

namespace zelvanto::shell::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view temporary_suffix = ".zvtmp";
constexpr std::size_t random_digits = 8;
// ".", the name part, ".", the digits and the suffix within NAME_MAX (255).
constexpr std::size_t max_name_part = 255 - 2 - random_digits - temporary_suffix.size();

std::unexpected<std::string> system_error(int error) { return std::unexpected(std::system_category().message(error)); }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

fs::path folder_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

}  // namespace

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(temporary_suffix)) return false;
  name.remove_suffix(temporary_suffix.size());
  // "." + at least one character of the name + "." + the digits
  if (name.size() < 3 + random_digits) return false;
  const std::string_view digits = name.substr(name.size() - random_digits);
  return name[name.size() - random_digits - 1] == '.' && std::ranges::all_of(digits, is_hex_digit);
}

Replacement::Replacement(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

Replacement::Replacement(Replacement&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), fd_(other.fd_) {
  other.temporary_.clear();
  other.fd_ = -1;
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

std::expected<Replacement, std::string> Replacement::begin(const fs::path& requested) {
  fs::path target = requested;
  struct stat existing {};
  bool exists = false;
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return system_error(EISDIR);
    if (!S_ISREG(existing.st_mode)) return std::unexpected(std::string(files::not_regular));
    // A file the user made read-only stays refused, as an open for writing would be.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return system_error(errno);
    exists = true;
    std::error_code error;
    if (fs::path real = fs::canonical(target, error); !error) target = std::move(real);
  } else if (errno != ENOENT) {
    return system_error(errno);
  }

  std::string name = target.filename().string();
  if (name.size() > max_name_part) name.resize(max_name_part);
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char digits[random_digits + 1];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    fs::path temporary = folder_of(target) / ("." + name + "." + digits + std::string(temporary_suffix));
    // 0666: open() applies the umask, as for any new file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return system_error(errno);
    Replacement replacement(std::move(target), std::move(temporary), fd);
    if (exists) {
      if (::fchmod(fd, existing.st_mode & 07777) != 0) return system_error(errno);
      // Only root can hand a file to its owner again; for anyone else the owner is already right.
      if ((existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
          ::fchown(fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM) {
        return system_error(errno);
      }
    }
    return replacement;
  }
  return system_error(EEXIST);
}

std::expected<void, std::string> Replacement::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return system_error(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> Replacement::commit() {
  auto failed = [this](int error) {
    discard();
    return system_error(error);
  };
  if (::fsync(fd_) != 0) return failed(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return failed(errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed(errno);
  temporary_.clear();
  // The rename itself lasts only once the folder is flushed. A file system
  // that cannot flush a folder (EINVAL) has nothing to flush.
  const int folder = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {};
  const bool flushed = ::fsync(folder) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(folder);
  if (!flushed) return system_error(error);
  return {};
}

std::expected<void, std::string> replace_file(const fs::path& target, std::string_view bytes) {
  auto replacement = Replacement::begin(target);
  if (!replacement) return std::unexpected(replacement.error());
  if (auto written = replacement->write(bytes); !written) return written;
  return replacement->commit();
}

void remove_leftovers(const FsScope& scope) {
  auto sweep = [](const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      std::error_code ignored;
      if (entry->symlink_status(ignored).type() == fs::file_type::regular &&
          is_temporary_name(entry->path().filename().string())) {
        fs::remove(entry->path(), ignored);
      }
    }
  };
  try {
    for (const fs::path& folder : scope.folders()) sweep(folder);
  } catch (...) {
    // Best effort: what stays is tried again at the next start.
  }
}

}  // namespace zelvanto::shell::detail
