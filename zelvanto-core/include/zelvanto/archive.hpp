// The archive reader: reads an encrypted .zelvanto file and turns it, held in
// memory, into an Archive record, or one error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvanto/json.hpp"
#include "zelvanto/payload_buffer.hpp"

namespace zelvanto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The master key the data key is wrapped under (a secretbox key).
inline constexpr std::size_t master_key_size = 32;

struct Scene {
  std::string html;
  std::string css;
};

struct Palette {
  std::string id;
  std::string label;
  std::string appearance;  // "light" or "dark"
  std::map<std::string, std::string> colors;
  double doodleOpacity = 0.0;
};

struct Theme {
  std::string id;
  std::string label;
  std::string hint;
  std::vector<Palette> palettes;
  std::string defaultPalette;
  std::map<std::string, double> metrics;
  std::optional<Scene> scene;
};

// The two documents and the media values are views into buffers that
// `storage` keeps alive: the decrypted payload for stored entries, and one
// buffer per inflated entry that the inflater writes straight into (from
// 8 MiB on a PayloadBuffer, not cleared first). So a large archive is never
// copied entry by entry. Copies of an Archive share that storage; the record
// is never changed after open_archive returns it.
struct Archive {
  ByteView manifest_bytes;
  ByteView chat_bytes;
  std::vector<Theme> themes;
  std::map<std::string, ByteView> media;
  std::shared_ptr<const void> storage;
};

// The whole file at `path` (taken as it is; a relative path resolves against
// the working directory), or "no se pudo leer el archivo: " and the system's
// description of the failure ("the path contains a NUL byte" for a path the
// system would cut short, "not a regular file" for a pipe, a device or a
// socket, refused without waiting on it). The bytes land in a buffer advised for huge pages:
// faulting in fresh 4 KiB pages costs more than reading a large file.
std::expected<PayloadBuffer, std::string> read_archive_file(std::string_view path);

// Checks the container header, unwraps the data key with the master key and
// decrypts the chunk stream up to its FINAL chunk, into one buffer sized once.
std::expected<PayloadBuffer, std::string> decrypt_container(
    std::span<const std::uint8_t> file, std::span<const std::uint8_t, master_key_size> master_key);

// What a keepsake's themes may take all together. validate_theme bounds one
// theme directory (2 MiB); these bound how many there are, since every
// theme file is inflated and every scene text goes into the open answer
// (escaped, up to six times its size). A real theme is a descriptor of a few
// KiB and a scene of tens of KiB; the byte bound still holds four
// directories at their largest.
inline constexpr std::uint64_t max_theme_bytes = std::uint64_t{8} << 20;
inline constexpr std::size_t max_theme_directories = 64;

// Decrypts the container, reads its ZIP payload and collects the manifest,
// the chat, the media and every theme that passes validation.
// The theme bounds are checked on the central directory's sizes before
// anything is inflated, counting every entry filed under a theme directory:
// the entry that takes the sum past max_theme_bytes fails the open with
// "los temas exceden 8 MiB en total", the first file of directory number
// max_theme_directories + 1 with "más de 64 directorios de temas". As for
// any damaged entry, an earlier entry's failure comes first.
std::expected<Archive, std::string> open_archive(std::span<const std::uint8_t> file,
                                                 std::span<const std::uint8_t, master_key_size> master_key);

// What validate_theme admits: the theme (scene still absent) and, when the
// descriptor names a scene, its (html file name, css file name).
struct ValidatedTheme {
  Theme theme;
  std::optional<std::pair<std::string, std::string>> scene_files;
};

// Files of one theme directory: path inside the directory -> file bytes.
using ThemeFiles = std::map<std::string, ByteView>;

std::expected<ValidatedTheme, std::string> validate_theme(std::string_view directory,
                                                          const json::Value& descriptor,
                                                          const ThemeFiles& files);

bool is_valid_id(std::string_view id);
bool is_hex_colour(std::string_view colour);

}  // namespace zelvanto
