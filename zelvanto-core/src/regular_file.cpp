// open_regular: a regular file opened without waiting on whatever else the path names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "zelvanto/regular_file.hpp"

namespace zelvanto::files {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::expected<Descriptor, std::string> open_regular(const std::filesystem::path& path, int flags) {
  auto system = [](int error) { return std::unexpected(std::system_category().message(error)); };
  Descriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    // Opening a pipe that nobody reads, or a socket, for writing.
    if (errno == ENXIO) return std::unexpected(std::string(not_regular));
    return system(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system(errno);
  if (S_ISDIR(info.st_mode)) return system(EISDIR);
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string(not_regular));
  const int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return system(errno);
  return fd;
}

}  // namespace zelvanto::files
