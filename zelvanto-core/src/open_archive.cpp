// open_archive: decrypts the container, reads its ZIP payload and sorts the
// entries into the manifest, the chat, the media and the theme directories.

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvanto/archive.hpp"
#include "zelvanto/json.hpp"
#include "zelvanto/parallel.hpp"
#include "zelvanto/payload_buffer.hpp"
#include "zelvanto/text.hpp"
#include "zip_reader.hpp"

namespace zelvanto {

namespace {

// What an Archive's views point into: the payload (stored entries) and the
// buffers of inflated documents and media.
struct Storage {
  PayloadBuffer payload;
  std::vector<zip::Data> inflated;
};

enum class Role { chat, manifest, media, theme_file, ignored };

// The role of a normalised entry name; `key` is the media name, or the theme
// directory name with `path` the file's path inside it.
struct Place {
  Role role = Role::ignored;
  std::string key;
  std::string path;
};

Place place_of(std::string_view name) {
  constexpr std::string_view media = "media/", themes = "themes/";
  if (name == "chat.json") return {Role::chat, {}, {}};
  if (name == "manifest.json") return {Role::manifest, {}, {}};
  const bool directory = name.ends_with('/');
  if (name.starts_with(media)) {
    if (name.size() == media.size() || directory) return {};
    return {Role::media, std::string(name.substr(media.size())), {}};
  }
  if (name.starts_with(themes)) {
    std::string_view rest = name.substr(themes.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view path = rest.substr(slash + 1);
    if (path.empty() || directory) return {};
    return {Role::theme_file, std::string(rest.substr(0, slash)), std::string(path)};
  }
  return {};
}

std::string normalised(std::string_view name) {
  std::string out(name);
  std::ranges::replace(out, '\\', '/');
  return out;
}

// Whether the name, once normalised, begins with "themes/".
bool theme_entry(std::string_view name) {
  constexpr std::string_view themes = "themes";
  return name.size() > themes.size() && name.starts_with(themes) &&
         (name[themes.size()] == '/' || name[themes.size()] == '\\');
}

// One entry accessed, named and read to its end: its failure text, or its
// place and data (none kept for an ignored entry). Names under "themes/" are
// placed when the entry is accessed, the others when it is read.
struct Read {
  std::string failure;
  std::optional<zip::Entry> entry;
  Place place;
  std::optional<zip::Data> data;
};

void read_entry(const zip::Reader& reader, Read& out) {
  const zip::Entry& entry = *out.entry;
  if (!theme_entry(entry.name)) out.place = place_of(normalised(entry.name));
  auto data = reader.read(entry);
  if (!data) {
    out.failure = "lectura zip: " + data.error();
  } else if (out.place.role != Role::ignored) {
    out.data = std::move(*data);
  }
}

// Accesses every entry in directory order and sums what the theme files will
// inflate to (a size the read later proves), so that a keepsake of countless
// small themes is refused before anything is inflated. Answers the number of
// entries to read; the entry there, if any, holds the failure.
std::size_t access_entries(const zip::Reader& reader, std::vector<Read>& reads) {
  std::uint64_t theme_bytes = 0;
  std::set<std::string_view> theme_directories;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    Read& read = reads[i];
    auto entry = reader.access(i);
    if (!entry) {
      read.failure = "entrada zip: " + entry.error();
      return i;
    }
    read.entry = *entry;
    if (!theme_entry(entry->name)) continue;
    read.place = place_of(normalised(entry->name));
    if (read.place.role != Role::theme_file) continue;
    theme_directories.insert(read.place.key);
    if (theme_directories.size() > max_theme_directories) {
      read.failure = "más de " + std::to_string(max_theme_directories) + " directorios de temas";
      return i;
    }
    if (entry->size > max_theme_bytes - theme_bytes) {
      read.failure = "los temas exceden " + std::to_string(max_theme_bytes >> 20) + " MiB en total";
      return i;
    }
    theme_bytes += entry->size;
  }
  return reads.size();
}

// Reads every entry, in directory order as far as the result goes: the first
// failure in that order is the one reported, and nothing after it is looked
// at. The work itself (checksums over the whole payload, inflating) is shared
// by a few threads.
std::vector<Read> read_entries(const zip::Reader& reader) {
  const std::size_t count = reader.count();
  std::vector<Read> reads(count);
  const std::size_t accessed = access_entries(reader, reads);
  std::atomic<std::size_t> first_failure{accessed};
  constexpr std::size_t max_threads = 4;
  parallel::for_each(
      accessed,
      [&](std::size_t i) {
        if (i >= first_failure.load()) return;
        try {
          read_entry(reader, reads[i]);
        } catch (const std::bad_alloc&) {
          reads[i].data.reset();
          reads[i].failure = "lectura zip: not enough memory to read entry #" + std::to_string(i);
        }
        if (!reads[i].failure.empty()) {
          std::size_t seen = first_failure.load();
          while (i < seen && !first_failure.compare_exchange_weak(seen, i)) {
          }
        }
      },
      max_threads);
  const std::size_t end = first_failure.load();
  if (end < count) reads.resize(end + 1);
  return reads;
}

}  // namespace

std::expected<Archive, std::string> open_archive(std::span<const std::uint8_t> file,
                                                 std::span<const std::uint8_t, master_key_size> master_key) {
  auto payload = decrypt_container(file, master_key);
  if (!payload) return std::unexpected(std::move(payload.error()));
  auto storage = std::make_shared<Storage>();
  storage->payload = std::move(*payload);

  auto reader = zip::Reader::open(storage->payload.bytes());
  if (!reader) return std::unexpected("zip interno inválido: " + reader.error());

  std::vector<Read> reads = read_entries(*reader);
  std::optional<zip::Data> manifest, chat;
  std::map<std::string, zip::Data> media;
  std::map<std::string, std::map<std::string, zip::Data>> theme_dirs;
  for (Read& read : reads) {
    if (!read.failure.empty()) return std::unexpected(std::move(read.failure));
    Place& place = read.place;
    switch (place.role) {
      case Role::chat:
        chat = std::move(*read.data);
        break;
      case Role::manifest:
        manifest = std::move(*read.data);
        break;
      case Role::media:
        media.insert_or_assign(std::move(place.key), std::move(*read.data));
        break;
      case Role::theme_file:
        theme_dirs[std::move(place.key)].insert_or_assign(std::move(place.path), std::move(*read.data));
        break;
      case Role::ignored:
        break;
    }
  }

  Archive archive;
  for (const auto& [directory, dir_files] : theme_dirs) {
    ThemeFiles files;
    for (const auto& [path, data] : dir_files) files.emplace(path, data.bytes());
    auto descriptor_file = files.find("theme.json");
    if (descriptor_file == files.end()) continue;
    auto descriptor = json::parse(descriptor_file->second);
    if (!descriptor) continue;
    auto validated = validate_theme(directory, *descriptor, files);
    if (!validated) continue;
    if (validated->scene_files) {
      const auto& [html, css] = *validated->scene_files;
      validated->theme.scene = Scene{utf8::sanitize(files.at(html)), utf8::sanitize(files.at(css))};
    }
    archive.themes.push_back(std::move(validated->theme));
  }

  if (!manifest) return std::unexpected("falta manifest.json");
  if (!chat) return std::unexpected("falta chat.json");

  bool views_into_payload = false;
  auto keep = [&](zip::Data& data) {
    if (data.owns_buffer()) {
      storage->inflated.push_back(std::move(data));
    } else {
      views_into_payload = true;
    }
  };
  archive.manifest_bytes = manifest->bytes();
  archive.chat_bytes = chat->bytes();
  keep(*manifest);
  keep(*chat);
  for (auto& [name, data] : media) {
    archive.media.emplace(name, data.bytes());
    keep(data);
  }
  // Without a stored entry nothing refers to the payload any more.
  if (!views_into_payload) storage->payload = PayloadBuffer();
  archive.storage = std::move(storage);
  return archive;
}

}  // namespace zelvanto
