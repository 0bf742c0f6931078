// Writes ZIP payloads for tests and benchmarks, with every field of an entry and
// of the end records open to choice or damage. Not part of the program.
//   Bytes zip = ZipBuilder().add_stored("manifest.json", m).add_deflated("chat.json", c).build();
#pragma once

#include <functional>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvanto/archive.hpp"

namespace zelvanto::testsupport {

using zelvanto::Bytes;
using zelvanto::ByteView;

// Compression methods by their ZIP ids; any other id can be written too.
inline constexpr std::uint16_t zip_stored = 0;
inline constexpr std::uint16_t zip_deflated = 8;
inline constexpr std::uint16_t zip_bzip2 = 12;

// Info-ZIP Unicode path extra field (id 0x7075).
struct UnicodePathField {
  std::string name;                  // the UTF-8 name it supplies
  std::optional<std::uint32_t> crc;  // written instead of the CRC-32 of the header's name
  std::uint8_t version = 1;
};

// One entry as it is written. The defaults give a well-formed entry; every
// optional field replaces the true value in the headers.
struct ZipEntry {
  std::string name;  // raw name bytes, written in both headers
  Bytes data;        // the contents
  // 0: stored; 8: deflated; any other id: `data` written unchanged under it.
  std::uint16_t method = zip_stored;
  // Language-encoding flag (bit 11). Unset: set when the name is not ASCII.
  std::optional<bool> utf8_flag;
  bool encrypted = false;        // flag bit 0 (the data stays plain)
  bool data_descriptor = false;  // flag bit 3: zero CRC and sizes in the local header, descriptor after the data
  // Sizes and the local header offset as 0xFFFFFFFF, their values in ZIP64
  // extra fields (central and local).
  bool zip64 = false;
  std::optional<UnicodePathField> unicode_path;  // added to the central record's extra field

  std::optional<std::uint32_t> crc;              // CRC-32 written in every header
  std::optional<std::uint64_t> size;             // uncompressed size in the central directory
  std::optional<std::uint64_t> compressed_size;  // compressed size in the central directory
  std::optional<std::uint64_t> local_offset;     // local header offset in the central directory
  std::optional<Bytes> stored_bytes;             // the bytes after the local header instead of the (compressed) data
  std::optional<std::uint32_t> local_signature;  // written instead of "PK\3\4"
  Bytes central_extra;                           // raw bytes appended to the central record's extra field
  Bytes local_extra;                             // raw bytes appended to the local header's extra field
};

// Where the parts of a built payload lie.
struct ZipLayout {
  Bytes bytes;
  std::vector<std::uint64_t> local_offsets;  // one per entry, in order
  std::uint64_t central_offset = 0;          // first central record
  std::uint64_t zip64_end_offset = 0;        // ZIP64 end record (0 when not written)
  std::uint64_t end_offset = 0;              // end-of-central-directory record
};

class ZipBuilder {
 public:
  ZipBuilder& add_stored(std::string name, ByteView data);
  ZipBuilder& add_deflated(std::string name, ByteView data);
  ZipBuilder& add(ZipEntry entry);

  // Writes the ZIP64 end record and its locator, the classic end record then
  // holding 0xFFFF / 0xFFFFFFFF in its count, size and offset fields.
  ZipBuilder& zip64_end(bool on = true);
  ZipBuilder& prefix(ByteView bytes);        // bytes before the first local header
  ZipBuilder& comment(ByteView bytes);       // archive comment (its length as written)
  ZipBuilder& comment_length(std::uint16_t length);  // written instead of the comment's length
  ZipBuilder& entry_count(std::uint64_t count);      // written instead of the number of entries
  ZipBuilder& central_offset(std::uint64_t offset);  // written instead of the directory's offset
  ZipBuilder& central_size(std::uint64_t size);      // written instead of the directory's size
  ZipBuilder& disk_number(std::uint32_t disk);       // "number of this disk" in the end records

  Bytes build() const;
  ZipLayout build_layout() const;

 private:
  std::vector<ZipEntry> entries_;
  bool zip64_end_ = false;
  Bytes prefix_;
  Bytes comment_;
  std::optional<std::uint16_t> comment_length_;
  std::optional<std::uint64_t> entry_count_;
  std::optional<std::uint64_t> central_offset_;
  std::optional<std::uint64_t> central_size_;
  std::uint32_t disk_number_ = 0;
};

// Raw DEFLATE data of `data` (libdeflate, level 6).
Bytes deflate_bytes(ByteView data);

// Bytes of a text, for payloads written inline in tests.
Bytes bytes_of(std::string_view text);

// An entry named `name` holding `data`, deflated unless another method is given.
ZipEntry entry(std::string name, std::string_view data, std::uint16_t method = zip_deflated);

// `e` with one change made to it.
ZipEntry changed(ZipEntry e, const std::function<void(ZipEntry&)>& change);

}  // namespace zelvanto::testsupport
