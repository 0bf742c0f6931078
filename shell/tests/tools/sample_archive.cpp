// Writes a small archive sealed under the build's master key, for the tests
// that drive the real window:  zelvanto-sample-archive <output file> [title]
// It holds a manifest, a two-message chat, a 2x2 PNG photo and a text file;
// another title makes another archive (another id).
#include <cstdio>
#include <fstream>

#include "container_writer.hpp"
#include "image_files.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/master_key.hpp"
#include "zip_builder.hpp"

namespace {

using zelvanto::Bytes;
using zelvanto::testsupport::bytes_of;

// A width x height image of one opaque colour.
Bytes solid_png(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes rgba;
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 0xFF});
  return zelvanto::icons::encode_png(width, height, rgba);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <output file> [title]\n", argv[0]);
    return 2;
  }
  const std::string title = zelvanto::json::write(zelvanto::json::Value(std::string(argc == 3 ? argv[2] : "Muestra")));
  const Bytes manifest = bytes_of(R"({"title":)" + title +
                                  R"(,"meSender":"Ana","participants":["Ana","Luis"],"dateRange":{"from":"2024-01-01","to":"2024-01-02"}})");
  const Bytes chat = bytes_of(
      R"({"messages":[{"id":"1","ts":"2024-01-01T10:00:00Z","sender":"Ana","kind":"text","text":"Hola"},)"
      R"({"id":"2","ts":"2024-01-02T11:00:00Z","sender":"Luis","kind":"image","attachment":{"fileName":"photo.png"}}]})");
  const Bytes zip = zelvanto::testsupport::ZipBuilder()
                        .add_deflated("manifest.json", manifest)
                        .add_deflated("chat.json", chat)
                        .add_stored("media/photo.png", solid_png(2, 2, 0xD9, 0xA8, 0x6C))
                        .add_deflated("media/note.txt", bytes_of("nota de prueba\n"))
                        .build();
  const auto key = zelvanto::testsupport::key_from_hex(zelvanto::build::master_key_hex);
  const Bytes file = zelvanto::testsupport::seal(zip, key);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
