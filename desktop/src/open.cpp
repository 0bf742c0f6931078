#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "archive_file.hpp"
#include "archive_id.hpp"
#include "zelvanto/backend.hpp"

namespace zelvanto::desktop {

namespace {

constexpr std::size_t release_in_background_from = std::size_t{1} << 20;

// FNV-1a is serial and about as slow per byte as decrypting, so for a large
// file the id is hashed on a second thread while the reader works. The result
// is the same as hashing afterwards; a failed open stops the thread early.
class IdInBackground {
 public:
  explicit IdInBackground(ByteView file) : file_(file) {
    if (file.size() < background_from) return;
    try {
      thread_ = std::jthread([this](std::stop_token stop) {
        detail::Fnv1a64 hash;
        for (std::size_t at = 0; at < file_.size(); at += piece) {
          if (stop.stop_requested()) return;
          hash.update(file_.subspan(at, std::min(piece, file_.size() - at)));
        }
        hash_ = hash.value();
      });
    } catch (const std::system_error&) {
      // No thread to be had: get() hashes in the caller.
    }
  }

  std::string get() {
    if (!thread_.joinable()) return archive_id(file_);
    thread_.join();
    return detail::id_text(*hash_);
  }

 private:
  static constexpr std::size_t background_from = std::size_t{4} << 20;
  static constexpr std::size_t piece = std::size_t{1} << 20;
  ByteView file_;
  std::optional<std::uint64_t> hash_;
  std::jthread thread_;  // last: stopped and joined before the members above go
};

// A large parsed chat is about a million small nodes, and freeing them takes
// nearly as long as parsing did; a short-lived thread of its own frees them
// so the answer goes back at once.
void release(Documents documents, std::size_t text_size) {
  if (text_size < release_in_background_from) return;
  try {
    std::thread([documents = std::move(documents)]() mutable { documents = {}; }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: freed here.
  }
}

}  // namespace

std::expected<std::string, std::string> open_zelvanto(ByteView file, std::string_view master_key_hex,
                                                      Opened& state) {
  auto key = decode_master_key(master_key_hex);
  if (!key) return std::unexpected(std::move(key.error()));
  IdInBackground id(file);
  auto archive = open_archive(file, key->bytes());
  *key = MasterKey();  // wiped as soon as the reader is done with it
  if (!archive) return std::unexpected(std::move(archive.error()));
  auto documents = parse_documents(*archive);
  if (!documents) return std::unexpected(std::move(documents.error()));
  std::string archive_id = id.get();
  // The answer is written from the record before it is stored, so a failure
  // here stores nothing and nothing outside the lock refers into Opened.
  std::string answer = write_open_result(archive_id, *documents, *archive);
  release(std::move(*documents), archive->manifest_bytes.size() + archive->chat_bytes.size());
  state.insert(std::move(archive_id), std::move(*archive));
  return answer;
}

std::expected<std::string, std::string> open_zelvanto_path(std::string_view path, std::string_view master_key_hex,
                                                           Opened& state) {
  auto file = detail::read_archive_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  return open_zelvanto(file->bytes(), master_key_hex, state);
}

void close_zelvanto(std::string_view id, Opened& state) { state.remove(id); }

}  // namespace zelvanto::desktop
