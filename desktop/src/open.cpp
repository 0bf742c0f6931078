#include <atomic>
#include <exception>
#include <optional>

#include "archive_id.hpp"
#include "zelvanto/backend.hpp"
#include "zelvanto/parallel.hpp"

namespace zelvanto::desktop {

namespace {

// FNV-1a is serial and about as slow per byte as decrypting, so for a large
// file the id is hashed beside the reader when the thread budget has room.
// The result is the same as hashing afterwards; a failed read stops the
// hashing early.
constexpr std::size_t hash_beside_from = std::size_t{4} << 20;
constexpr std::size_t hash_piece = std::size_t{1} << 20;

// The answer begins {"id":"<16 digits>": it is written beside the hashing
// under a stand-in id of the same length, filled in once the hash is done.
constexpr std::string_view answer_start = R"({"id":")";

}  // namespace

std::expected<std::string, std::string> open_zelvanto(ByteView file, std::string_view master_key_hex,
                                                      Opened& state) {
  auto key = decode_master_key(master_key_hex);
  if (!key) return std::unexpected(std::move(key.error()));

  std::optional<std::expected<Archive, std::string>> archive;
  std::optional<std::expected<std::string, std::string>> answer;
  std::exception_ptr fault;  // rethrown here, as when the reader ran on this thread
  std::atomic<bool> failed{false};
  std::uint64_t hash = 0;
  parallel::for_each(
      2,
      [&](std::size_t k) {
        if (k == 0) {
          try {
            archive = open_archive(file, key->bytes());
            *key = MasterKey();  // wiped as soon as the reader is done with it
            // The answer is written from the record before it is stored, so a
            // failure here stores nothing and nothing outside the lock refers
            // into Opened.
            if (*archive) answer = open_result_json(**archive, detail::id_text(0));
          } catch (...) {
            fault = std::current_exception();
          }
          if (fault || !*archive || !*answer) failed = true;
          return;
        }
        detail::Fnv1a64 fnv;
        for (std::size_t at = 0; at < file.size() && !failed; at += hash_piece) {
          fnv.update(file.subspan(at, std::min(hash_piece, file.size() - at)));
        }
        hash = fnv.value();
      },
      file.size() >= hash_beside_from ? 2 : 1);
  if (fault) std::rethrow_exception(fault);
  if (!*archive) return std::unexpected(std::move(archive->error()));
  if (!*answer) return std::unexpected(std::move(answer->error()));

  std::string archive_id = detail::id_text(hash);
  std::string& text = **answer;
  text.replace(answer_start.size(), archive_id.size(), archive_id);
  state.insert(std::move(archive_id), std::move(**archive));
  return std::move(text);
}

std::expected<std::string, std::string> open_zelvanto_path(std::string_view path, std::string_view master_key_hex,
                                                           Opened& state) {
  auto file = read_archive_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return open_zelvanto(file->bytes(), master_key_hex, state);
}

void close_zelvanto(std::string_view id, Opened& state) { state.remove(id); }

}  // namespace zelvanto::desktop
