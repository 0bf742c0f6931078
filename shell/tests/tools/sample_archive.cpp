// Writes a small archive sealed under the build's master key, for the tests
// that drive the real window:  zelvanto-sample-archive <output file>
// It holds a manifest, a two-message chat, a 2x2 PNG photo and a text file.
#include <libdeflate.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "container_writer.hpp"
#include "zelvanto/master_key.hpp"
#include "zip_builder.hpp"

namespace {

using zelvanto::Bytes;

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(Bytes& png, std::string_view type, const Bytes& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  Bytes typed = bytes_of(type);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  put_u32(png, libdeflate_crc32(0, typed.data(), typed.size()));
}

// A width x height RGB image of one colour.
Bytes solid_png(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bytes raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) raw.insert(raw.end(), {r, g, b});
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  Bytes packed(libdeflate_zlib_compress_bound(compressor, raw.size()));
  packed.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(compressor);

  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter method, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  const Bytes manifest = bytes_of(
      R"({"title":"Muestra","meSender":"Ana","participants":["Ana","Luis"],"dateRange":{"from":"2024-01-01","to":"2024-01-02"}})");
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
