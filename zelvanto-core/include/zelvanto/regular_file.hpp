// Opening a file that must be a regular one, without ever waiting on it: the
// archive read and the shell's file-system service both go through here, so a
// named pipe, a device or a socket is refused at once instead of holding the
// caller until a writer appears, or feeding it bytes without end.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvanto::files {

// The description of a path that names a pipe, a device or a socket.
inline constexpr std::string_view not_regular = "not a regular file";

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens `path` with `flags` (O_RDONLY to read; O_WRONLY | O_CREAT to write,
// truncating only after this answers, since O_TRUNC would act before the
// check) non-blocking, so the open itself never waits, then checks what the
// descriptor names and answers it in blocking mode when it is a regular
// file. Otherwise the description of the failure: the system's for a failed
// open and for a folder (EISDIR's), `not_regular` for anything else. The
// path must hold no NUL byte; the callers refuse those first.
std::expected<Descriptor, std::string> open_regular(const std::filesystem::path& path, int flags);

}  // namespace zelvanto::files
