// Seals a folder into an archive under the build's master key, for the tests
// and the demo:  zelvanto-pack-archive <folder> <output file>
// Every file below the folder becomes an entry named by its relative path
// (manifest.json, chat.json, media/..., themes/...); JSON is deflated, media
// are stored as they are.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "container_writer.hpp"
#include "zelvanto/master_key.hpp"
#include "zip_builder.hpp"

namespace fs = std::filesystem;
using zelvanto::Bytes;

namespace {

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> <output file>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::ranges::sort(files);

  zelvanto::testsupport::ZipBuilder zip;
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, folder).generic_string();
    if (file.extension() == ".json") {
      zip.add_deflated(name, read_file(file));
    } else {
      zip.add_stored(name, read_file(file));
    }
  }
  const auto key = zelvanto::testsupport::key_from_hex(zelvanto::build::master_key_hex);
  const Bytes sealed = zelvanto::testsupport::seal(zip.build(), key);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
  return out ? 0 : 1;
}
