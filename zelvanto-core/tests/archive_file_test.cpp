#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "container_writer.hpp"
#include "zelvanto/archive.hpp"

namespace zelvanto {
namespace {

class ReadArchiveFile : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("zelvanto-read-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// The buffer is sized from the reported size, one byte more to see the end;
// a file that reports no size (a pipe) grows the buffer as it is read.
TEST_F(ReadArchiveFile, ReadsEveryByteWhetherTheSizeIsReportedOrNot) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, (std::size_t{3} << 20) + 5}) {
    SCOPED_TRACE("regular file of " + std::to_string(size) + " bytes");
    const Bytes bytes = testsupport::pattern_bytes(size, 3);
    const auto path = dir / "file.zelvanto";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto read = read_archive_file(path.string());
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(std::ranges::equal(read->bytes(), bytes));
  }

  // Several times the first guess for an unknown size.
  const Bytes streamed = testsupport::pattern_bytes((std::size_t{300} << 10) + 7, 9);
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::jthread writer([&] {
    std::ofstream(fifo, std::ios::binary).write(reinterpret_cast<const char*>(streamed.data()), streamed.size());
  });
  auto read = read_archive_file(fifo.string());
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(std::ranges::equal(read->bytes(), streamed));
}

}  // namespace
}  // namespace zelvanto
