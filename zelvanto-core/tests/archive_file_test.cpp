#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "container_writer.hpp"
#include "special_files.hpp"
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
// a regular file that reports no size (as files of /proc do) grows it as it
// is read.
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

  const std::filesystem::path unsized = "/proc/self/cmdline";
  ASSERT_EQ(std::filesystem::file_size(unsized), 0u);
  std::ifstream in(unsized, std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto read = read_archive_file(unsized.string());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(std::string(read->bytes().begin(), read->bytes().end()), expected);
}

// Whatever is not a regular file is refused at once: a pipe would hold the
// caller until a writer came, /dev/zero would be read until memory ran out.
TEST_F(ReadArchiveFile, RefusesWhatIsNotARegularFileWithoutWaitingOnIt) {
  for (const auto& special : testsupport::make_special_files(dir)) {
    auto read = testsupport::within_seconds(5, [&] { return read_archive_file(special.path.string()); },
                                            [&] { testsupport::release_pipe_reader(dir / "pipe"); });
    ASSERT_TRUE(read) << special.what << ": still reading after 5 s";
    ASSERT_FALSE(*read) << special.what;
    EXPECT_EQ(read->error(), special.folder ? "no se pudo leer el archivo: Is a directory"
                                            : "no se pudo leer el archivo: not a regular file")
        << special.what;
  }
}

}  // namespace
}  // namespace zelvanto
