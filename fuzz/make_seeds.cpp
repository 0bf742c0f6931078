// Writes the fuzz targets' seed corpora, one folder per target, from the
// test-support writers: well-formed archives, containers and texts, plus a
// few damaged ones, for the fuzzers to start from.
//   zelvanto-make-fuzz-seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "container_writer.hpp"
#include "fuzz_key.hpp"
#include "zip_builder.hpp"

namespace fs = std::filesystem;
using namespace zelvanto::testsupport;

namespace {

// Creates the target's folder first, since the corpus root may be empty; the file is written in
// binary, so the bytes pass unchanged.
void write(const fs::path& dir, const std::string& name, zelvanto::ByteView bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void write_text(const fs::path& dir, const std::string& name, std::string_view text) {
  write(dir, name, zelvanto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A theme descriptor with one palette, used both inside the archive seed and, behind a leading
// byte, as the theme corpus.
constexpr std::string_view theme = R"({"id":"ocean","label":"Océano","hint":"Azul",)"
                                   R"("scene":{"html":"scene.html","css":"scene.css"},"palettes":[)"
                                   R"({"id":"claro","label":"Claro","appearance":"light","colors":{"wa-bg":"#ffffff"},"doodleOpacity":0.5}],)"
                                   R"("defaultPalette":"claro","metrics":{"bubble-blur":4}})";

// Each payload is a ZIP: one well-formed archive, then damaged ones. Each payload goes to
// zip_reader as it stands and, sealed, to decrypt_container.
std::vector<std::pair<std::string, Bytes>> payloads() {
  std::vector<std::pair<std::string, Bytes>> out;
  out.emplace_back("archive", ZipBuilder()
                                  .add_deflated("manifest.json", bytes_of(R"({"title":"Viaje"})"))
                                  .add_deflated("chat.json", bytes_of(R"({"messages":[{"id":"1","text":"hola"}]})"))
                                  .add_stored("media/a.png", bytes_of("png"))
                                  .add_deflated("themes/ocean/theme.json", bytes_of(theme))
                                  .add_stored("themes/ocean/scene.html", bytes_of("<p>"))
                                  .add_stored("themes/ocean/scene.css", bytes_of("p{}"))
                                  .build());
  // Holds a Zip64 entry, a data-descriptor entry whose stored name has a backslash and carries a
  // Unicode path field, and chat.json twice with different contents, all closed by a Zip64 end
  // record.
  ZipBuilder odd;
  odd.add(changed(entry("media/b.jpg", std::string(300, 'b')), [](ZipEntry& e) { e.zip64 = true; }));
  odd.add(changed(entry("media\\c.jpg", "cc", zip_stored), [](ZipEntry& e) {
    e.data_descriptor = true;
    e.unicode_path = UnicodePathField{.name = "media/\xC3\xA9.jpg", .crc = {}, .version = 1};
  }));
  odd.add(entry("chat.json", "[]"));
  odd.add(entry("chat.json", "{}", zip_stored));
  out.emplace_back("zip64-descriptor-duplicates", odd.zip64_end().build());
  // A one-entry build yields the first entry's local offset, and entry "b" is pointed at it, so
  // two central entries share one local record.
  const auto layout = ZipBuilder().add_deflated("a", bytes_of(std::string(2000, 'a'))).build_layout();
  out.emplace_back("overlapping", ZipBuilder()
                                      .add_deflated("a", bytes_of(std::string(2000, 'a')))
                                      .add(changed(entry("b", std::string(2000, 'a')),
                                                   [&](ZipEntry& e) { e.local_offset = layout.local_offsets[0]; }))
                                      .build());
  // The recorded size of chat.json says 90000 while only 100 bytes are written.
  out.emplace_back("lying-size", ZipBuilder()
                                     .add(changed(entry("chat.json", std::string(100, 'x')),
                                                  [](ZipEntry& e) { e.size = 90000; }))
                                     .build());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const auto key = zelvanto::fuzz::master_key;

  for (const auto& [name, payload] : payloads()) {
    write(root / "zip_reader", name, payload);
    write(root / "decrypt_container", name, seal(payload, key, 97));
  }
  write(root / "decrypt_container", "empty-payload", seal({}, key));
  // A push chunk holding "PK", a rekey chunk and an empty final chunk, written without the seal
  // helper.
  write(root / "decrypt_container", "rekey-push",
        ContainerWriter(key).chunk(bytes_of("PK"), Tag::push).chunk(bytes_of("x"), Tag::rekey).chunk({}, Tag::final)
            .write().bytes());

  // container_script: op bytes (see container_script_fuzz.cpp).
  write(root / "container_script", "three-chunks", Bytes{0x00, 10, 0, 0x04, 200, 1, 0x0C, 3, 0});
  // Traced through the script: 0x00 selects a chunk, with n = 5 | 0 << 8 = 5 and tag 0. Then 0x02
  // selects a length field, reads 0xFFFFFFFF from the next four bytes, and appends the 4 raw bytes
  // 1, 2, 3, 4.
  write(root / "container_script", "lying-length", Bytes{0x00, 5, 0, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 4, 1, 2, 3, 4});
  // Op 0x03 takes the default case and appends 7 % 32 = 7 raw bytes, 1 to 7. Then 0x0C makes a
  // 0-byte chunk with tag (0x0C >> 2) % 4 = 3.
  write(root / "container_script", "stray-bytes", Bytes{0x03, 7, 1, 2, 3, 4, 5, 6, 7, 0x0C, 0, 0});

  // The texts cover a duplicate key, escapes including a surrogate pair, 2^64 − 1, deep nesting,
  // empty and NUL-escaped keys, leading non-ASCII bytes and a trailing comma.
  const std::string_view json_texts[] = {
      R"({"b":1,"a":[1,2.5,-0,1e2,{"d":null,"c":true}],"a":"x"})",
      R"([{"id":"1","ts":1700000000000,"text":"hola \"tú\" \u00e9\ud83d\ude00"}])",
      " 18446744073709551615 ", "[[[[[[[[[[]]]]]]]]]]", R"({"":{},"\u0000":[]})", "\xEF\xBB\xBF{}", "[1,]",
  };
  for (std::size_t i = 0; i < std::size(json_texts); ++i) write_text(root / "json", "text-" + std::to_string(i), json_texts[i]);

  // Each theme seed is one leading byte followed by the descriptor, and the file name gives that
  // byte in decimal; 0x0B, for example, gives "descriptor-11".
  for (std::uint8_t flags : {0x03, 0x00, 0x0B}) {
    write_text(root / "theme", "descriptor-" + std::to_string(flags), std::string(1, static_cast<char>(flags)) + std::string(theme));
  }

  const std::string_view requests[] = {
      "/00c00f17f1675104/photo%201.JPG", "zelvanto://localhost/00c00f17f1675104/sub%2Fa.png?x#y", "//00c00f17f1675104//a.png",
      "a%G1.png", "%C3%A9.gif", "nul%00.pdf", "%%41", "a+b.txt",
  };
  for (std::size_t i = 0; i < std::size(requests); ++i) write_text(root / "scheme_handler", "request-" + std::to_string(i), requests[i]);

  // "%2541" escapes a '%' placed before "41", aimed at the "/%41.txt" key.
  const std::string_view asset_paths[] = {"/", "/about", "/docs/", "/assets/app.js", "/%2541.txt", "/%C3%A9.svg", "//x/"};
  for (std::size_t i = 0; i < std::size(asset_paths); ++i) write_text(root / "asset_path", "path-" + std::to_string(i), asset_paths[i]);

  // fs_scope: each byte picks one component (see fs_scope_fuzz.cpp).
  const Bytes walks[] = {{2, 3}, {4, 9}, {5, 3}, {6}, {7}, {8}, {0, 12, 15}, {2, 16, 16, 4}, {0, 0, 14, 9}, {10, 0, 0}};
  // With the component list in fs_scope_fuzz.cpp, {2, 3} walks to zelvantos/index.json inside the
  // folder, and {4, 9} reaches link-out/picked.zelvanto, which a link puts outside it.
  for (std::size_t i = 0; i < std::size(walks); ++i) write(root / "fs_scope", "walk-" + std::to_string(i), walks[i]);
  return 0;
}
