// The desktop backend: the opened archives, the page's three commands and the
// handler of the `zelvanto` URI scheme. No GUI types: the shell layer only
// forwards its calls here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zelvanto/archive.hpp"
#include "zelvanto/http.hpp"
#include "zelvanto/json.hpp"

namespace zelvanto::desktop {

// The archives the page has opened, keyed by archive id. Every access to
// them takes the lock, and holds it only for one insert, one removal or one
// lookup.
class Opened {
 public:
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  // Stores `archive` under `id`. A record already stored under that id is
  // replaced and released before the lock is let go.
  void insert(std::string id, Archive archive);

  // Removes and releases the record stored under exactly `id`, if any.
  void remove(std::string_view id);

  // Calls `visit` with the archive stored under exactly `id` (nullptr when
  // there is none) while the lock is held, and returns what it returns.
  template <typename Visit>
  std::invoke_result_t<Visit&, const Archive*> lookup(std::string_view id, Visit&& visit) const {
    std::lock_guard lock(mutex_);
    auto it = archives_.find(id);
    return visit(it == archives_.end() ? static_cast<const Archive*>(nullptr) : &it->second);
  }

  bool contains(std::string_view id) const;
  std::size_t size() const;


 private:
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Archive, IdHash, std::equal_to<>> archives_;
};

// The answer of one handled command: `json` is the answer as JSON text, or for
// a failure the error text written as a JSON string.
struct CommandAnswer {
  bool ok;
  std::string json;
};

// Runs the command `name` (exact, case-sensitive) with its JSON arguments.
// std::nullopt: not one of ours; the shell answers its own "command not found".
// A command that runs out of memory fails with "memoria insuficiente" and
// leaves `state` as it was; no std::bad_alloc leaves this call.
std::optional<CommandAnswer> handle_command(std::string_view name, std::string_view args_json, Opened& state);

// The name of the URI scheme that serves archive entries to the page.
inline constexpr std::string_view archive_scheme = "zelvanto";

// Answers one request of the `zelvanto` scheme. `request_uri` is an absolute
// URI (any scheme, host and query) or an origin-form path; only its path is
// read: /<archive id>/<percent-encoded entry name>.
HttpResponse handle_archive_request(std::string_view request_uri, Opened& state);

// The building blocks of the commands and the scheme handler.

// 16 lower-case hexadecimal digits: the 64-bit FNV-1a hash of every byte.
std::string archive_id(ByteView file);

// master_key_size key bytes, wiped when the value goes out of use.
class MasterKey {
 public:
  MasterKey() = default;
  ~MasterKey();
  MasterKey(MasterKey&& other) noexcept;
  MasterKey& operator=(MasterKey&& other) noexcept;
  MasterKey(const MasterKey&) = delete;
  MasterKey& operator=(const MasterKey&) = delete;

  std::span<const std::uint8_t, master_key_size> bytes() const { return bytes_; }
  std::span<std::uint8_t, master_key_size> bytes() { return bytes_; }

 private:
  std::array<std::uint8_t, master_key_size> bytes_{};
};

// Exactly 64 hexadecimal digits (0-9, a-f, A-F), high half of each byte first;
// anything else fails with "master-key no es hex".
std::expected<MasterKey, std::string> decode_master_key(std::string_view hex);

// The open commands with the master-key setting given as text (the commands
// pass the build setting). They answer the OpenResult JSON text or one error
// text; a failure leaves `state` as it was, std::bad_alloc included, which
// they let through to handle_command.
std::expected<std::string, std::string> open_zelvanto(ByteView file, std::string_view master_key_hex,
                                                      Opened& state);
std::expected<std::string, std::string> open_zelvanto_path(std::string_view path, std::string_view master_key_hex,
                                                           Opened& state);
void close_zelvanto(std::string_view id, Opened& state);

// The OpenResult answer as compact JSON: "id", "manifest", "chat", "media",
// "themes" in that order, each theme, palette and scene with its keys in the
// answer's order. The documents are written as the JSON reader rewrites them
// (json::rewrite); the first that does not parse fails the answer with
// "manifest.json inválido: " or "chat.json inválido: " and the reader's text.
std::expected<std::string, std::string> open_result_json(const Archive& archive, std::string_view id);

// Percent-decodes an entry name byte by byte ('%' without two hexadecimal
// digits stays '%', '+' stays '+'), then decodes it as UTF-8 with U+FFFD.
std::string decode_entry_name(std::string_view encoded);

// The Content-Type for an entry name, chosen by its extension.
std::string_view content_type_for(std::string_view name);

}  // namespace zelvanto::desktop
