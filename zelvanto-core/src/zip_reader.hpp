// A small reader of ZIP archives held in memory: the end records (ZIP64 ones
// included), the central directory and the local headers, every offset and
// size checked against the payload. Stored entries stay views into the
// payload; deflate entries are inflated with libdeflate straight into a
// buffer of exactly the size the directory gives (a large one is a
// PayloadBuffer, not cleared first). Messages are ours, without prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zelvanto/archive.hpp"
#include "zelvanto/payload_buffer.hpp"

namespace zelvanto::zip {

inline constexpr std::uint16_t method_stored = 0;
inline constexpr std::uint16_t method_deflate = 8;

// An entry that passed its access checks (method, encryption, local header).
struct Entry {
  std::string_view name;   // decoded; lives as long as the reader
  std::uint16_t method;
  std::uint32_t crc32;
  std::uint64_t size;      // uncompressed size from the central directory
  ByteView stored;         // the entry's data as it lies in the payload
  bool cut_short = false;  // its data reaches past the end of the payload: read() fails
};

// The contents of one entry read to its end: a view into the payload for a
// stored entry, or a buffer of its own for an inflated one. Moving keeps the
// view valid.
class Data {
 public:
  ByteView bytes() const { return view_; }
  bool owns_buffer() const { return !std::holds_alternative<std::monostate>(buffer_); }

 private:
  friend class Reader;
  ByteView view_;
  std::variant<std::monostate, std::unique_ptr<std::uint8_t[]>, PayloadBuffer> buffer_;
};

class Reader {
 public:
  // Reads the directory. A name listed twice is offered once, at the place of
  // its first record, with the fields of its last.
  static std::expected<Reader, std::string> open(ByteView payload);

  std::size_t count() const { return records_.size(); }
  // Entry i in central-directory order: fails for an encrypted entry, a method
  // other than stored or deflate, or a local header that does not fit.
  std::expected<Entry, std::string> access(std::size_t i) const;
  // The entry's data to its end, its size and CRC-32 verified. Safe to call
  // from several threads at once.
  std::expected<Data, std::string> read(const Entry& entry) const;

 private:
  struct Record {
    std::string name;
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc32;
    std::uint64_t compressed_size;
    std::uint64_t size;
    std::uint64_t local_offset;
  };
  Reader() = default;

  ByteView payload_;
  std::vector<Record> records_;
};

}  // namespace zelvanto::zip
