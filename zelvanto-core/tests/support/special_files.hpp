// Paths that name something other than a regular file, for the tests of the
// reads that must refuse them, and a bounded wait so that a read that does
// block fails its test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvanto::testsupport {

struct SpecialFile {
  const char* what;
  std::filesystem::path path;
  bool folder = false;  // refused as a folder ("Is a directory"), the others as "not a regular file"
};

// Makes a named pipe and a socket in `dir` (an existing folder) and answers
// them with an endless device and `dir` itself.
inline std::vector<SpecialFile> make_special_files(const std::filesystem::path& dir) {
  const auto pipe = dir / "pipe";
  if (::mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  const auto socket_path = dir / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = socket >= 0 && ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (socket >= 0) ::close(socket);
  if (!bound) throw std::runtime_error("cannot bind a socket at " + socket_path.string());
  return {
      {"a named pipe that nobody writes to", pipe},
      {"an endless device", "/dev/zero"},
      {"a socket", socket_path},
      {"a folder", dir, true},
  };
}

// A reader waiting on the pipe at `path` is let go: a writer comes and leaves
// at once, so the reader sees the end of the stream.
inline void release_pipe_reader(const std::filesystem::path& path) {
  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
}

// What `work` answers, or std::nullopt when it has not answered within
// `seconds`; then `release` is called to end the wait before the thread is
// joined.
template <typename Work, typename Release>
auto within_seconds(int seconds, Work&& work, Release&& release) -> std::optional<decltype(work())> {
  std::packaged_task<decltype(work())()> task(std::forward<Work>(work));
  auto answer = task.get_future();
  std::thread thread(std::move(task));
  const bool ready = answer.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready;
  while (!ready && answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) release();
  thread.join();
  if (!ready) return std::nullopt;
  return answer.get();
}

}  // namespace zelvanto::testsupport
