// read_archive_file: a whole file into one PayloadBuffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "zelvanto/archive.hpp"
#include "zelvanto/payload_buffer.hpp"
#include "zelvanto/regular_file.hpp"

namespace zelvanto {

namespace {

constexpr std::string_view read_failed = "no se pudo leer el archivo: ";

std::unexpected<std::string> failure(std::string_view description) {
  return std::unexpected(std::string(read_failed) + std::string(description));
}

std::unexpected<std::string> system_failure(int error) {
  return failure(std::system_category().message(error));
}

// A file whose size the system does not report (st_size 0, as files of
// /proc do) starts here.
constexpr std::size_t unknown_size_start = std::size_t{64} << 10;

}  // namespace

std::expected<PayloadBuffer, std::string> read_archive_file(std::string_view path) {
  // The system's call would stop at a NUL and open a different file.
  if (path.find('\0') != std::string_view::npos) return failure("the path contains a NUL byte");
  // A pipe or a device is refused at once: read, it would hold the event
  // loop until a writer came, or never end.
  auto opened = files::open_regular(std::filesystem::path(path), O_RDONLY);
  if (!opened) return failure(opened.error());
  const files::Descriptor fd = std::move(*opened);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_failure(errno);

  try {
    // One byte beyond the reported size, so the end of the file is seen
    // without growing the buffer.
    std::size_t capacity = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : unknown_size_start;
    PayloadBuffer buffer(capacity);
    std::size_t size = 0;
    for (;;) {
      if (size == buffer.capacity()) {
        // The file is longer than it said (it grew, or its size is not reported).
        PayloadBuffer larger(buffer.capacity() * 2);
        std::memcpy(larger.data(), buffer.data(), size);
        buffer = std::move(larger);
      }
      ssize_t n = ::read(fd.get(), buffer.data() + size, buffer.capacity() - size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return system_failure(errno);
      }
      if (n == 0) break;
      size += static_cast<std::size_t>(n);
    }
    buffer.set_size(size);
    return buffer;
  } catch (const std::bad_alloc&) {
    return system_failure(ENOMEM);
  }
}

}  // namespace zelvanto
