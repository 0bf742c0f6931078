/*
 * Builds ZIP archive bytes for tests, malformed ones included: each ZipEntry carries its data plus
 * optional overrides for signatures, CRC, sizes, offsets, flags and extra fields. build_layout
 * writes the prefix, then per entry a local header, its stored bytes and an optional data
 * descriptor, then the central directory, an optional Zip64 end record with locator, and the end
 * record with its comment. prepare() runs once per entry so local and central records share the
 * same stored bytes, CRC and flags, and ZipLayout reports where each record landed so tests can
 * patch it.
 */
#include "zip_builder.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zelvanto::testsupport {

namespace {

// ZIP record signatures, written little-endian like every other field.
constexpr std::uint32_t sig_local = 0x04034b50;
constexpr std::uint32_t sig_central = 0x02014b50;
constexpr std::uint32_t sig_descriptor = 0x08074b50;
constexpr std::uint32_t sig_zip64_end = 0x06064b50;
constexpr std::uint32_t sig_zip64_locator = 0x07064b50;
constexpr std::uint32_t sig_end = 0x06054b50;
constexpr std::uint32_t all_ones32 = 0xFFFFFFFF;
constexpr std::uint16_t dos_date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

// Little-endian, keeping only the low bytes: put16(0x12345) writes 45 23; put32 and put64 build on
// it, so put32(0x12345678) writes 78 56 34 12.
void put16(Bytes& out, std::uint64_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint64_t v) {
  put16(out, v);
  put16(out, v >> 16);
}
void put64(Bytes& out, std::uint64_t v) {
  put32(out, v);
  put32(out, v >> 32);
}
void put(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// CRC-32 started from 0, the value ZIP headers hold.
std::uint32_t crc32_of(ByteView data) { return libdeflate_crc32(0, data.data(), data.size()); }

// What one entry puts into its headers, after every override.
struct Written {
  Bytes stored;  // the bytes after the local header
  std::uint32_t crc;
  std::uint16_t flags;
};

// stored_bytes wins over the method, so a test can put any bytes behind the header; the CRC still
// comes from the uncompressed data unless overridden.
Written prepare(const ZipEntry& e) {
  Written w;
  if (e.stored_bytes) {
    w.stored = *e.stored_bytes;
  } else if (e.method == zip_deflated) {
    w.stored = deflate_bytes(e.data);
  } else {
    w.stored = e.data;
  }
  w.crc = e.crc.value_or(crc32_of(e.data));
  // Bit 0 marks encryption, bit 3 a data descriptor, bit 11 a UTF-8 name; the last defaults to on
  // only for a name with a non-ASCII byte.
  w.flags = 0;
  if (e.encrypted) w.flags |= 0x0001;
  if (e.data_descriptor) w.flags |= 0x0008;
  if (e.utf8_flag.value_or(!is_ascii(e.name))) w.flags |= 0x0800;
  return w;
}

}  // namespace

// Level 6; the output is sized by compress_bound, so a result of 0 means failure, and the
// unique_ptr frees the compressor on every path, throws included.
Bytes deflate_bytes(ByteView data) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
      libdeflate_alloc_compressor(6), &libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  Bytes out(libdeflate_deflate_compress_bound(c.get(), data.size()));
  std::size_t n = libdeflate_deflate_compress(c.get(), data.data(), data.size(), out.data(), out.size());
  if (n == 0) throw std::runtime_error("deflate failed");
  out.resize(n);
  return out;
}

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

ZipBuilder& ZipBuilder::add_stored(std::string name, ByteView data) {
  ZipEntry e;
  e.name = std::move(name);
  e.data.assign(data.begin(), data.end());
  return add(std::move(e));
}

ZipEntry entry(std::string name, std::string_view data, std::uint16_t method) {
  ZipEntry e;
  e.name = std::move(name);
  e.data = bytes_of(data);
  e.method = method;
  return e;
}

ZipEntry changed(ZipEntry e, const std::function<void(ZipEntry&)>& change) {
  // e is taken by value, so the caller's entry stays as it was.
  change(e);
  return e;
}

ZipBuilder& ZipBuilder::add_deflated(std::string name, ByteView data) {
  ZipEntry e;
  e.name = std::move(name);
  e.data.assign(data.begin(), data.end());
  e.method = zip_deflated;
  return add(std::move(e));
}

ZipBuilder& ZipBuilder::add(ZipEntry entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

ZipBuilder& ZipBuilder::zip64_end(bool on) {
  zip64_end_ = on;
  return *this;
}
ZipBuilder& ZipBuilder::prefix(ByteView bytes) {
  prefix_.assign(bytes.begin(), bytes.end());
  return *this;
}
ZipBuilder& ZipBuilder::comment(ByteView bytes) {
  comment_.assign(bytes.begin(), bytes.end());
  return *this;
}
ZipBuilder& ZipBuilder::comment_length(std::uint16_t length) {
  comment_length_ = length;
  return *this;
}
ZipBuilder& ZipBuilder::entry_count(std::uint64_t count) {
  entry_count_ = count;
  return *this;
}
ZipBuilder& ZipBuilder::central_offset(std::uint64_t offset) {
  central_offset_ = offset;
  return *this;
}
ZipBuilder& ZipBuilder::central_size(std::uint64_t size) {
  central_size_ = size;
  return *this;
}
ZipBuilder& ZipBuilder::disk_number(std::uint32_t disk) {
  disk_number_ = disk;
  return *this;
}

Bytes ZipBuilder::build() const { return build_layout().bytes; }

ZipLayout ZipBuilder::build_layout() const {
  ZipLayout layout;
  Bytes& out = layout.bytes;
  put(out, prefix_);

  std::vector<Written> written;
  written.reserve(entries_.size());
  for (const ZipEntry& e : entries_) {
    Written w = prepare(e);
    // Offsets count from the start of the output, prefix included.
    std::uint64_t offset = out.size();
    layout.local_offsets.push_back(offset);
    Bytes extra;
    // Local Zip64 extra: two 8-byte values, uncompressed size then compressed size, both zero when
    // a data descriptor carries them instead.
    if (e.zip64) {
      put16(extra, 0x0001);
      put16(extra, 16);
      put64(extra, e.data_descriptor ? 0 : e.data.size());
      put64(extra, e.data_descriptor ? 0 : w.stored.size());
    }
    put(extra, e.local_extra);

    // local_signature lets a test write a wrong signature.
    put32(out, e.local_signature.value_or(sig_local));
    put16(out, e.zip64 ? 45 : 20);
    put16(out, w.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, dos_date);
    // With a data descriptor the CRC and both sizes here are 0; with zip64 the sizes are all ones
    // and the real ones sit in the extra field.
    put32(out, e.data_descriptor ? 0 : w.crc);
    put32(out, e.zip64 ? all_ones32 : e.data_descriptor ? 0 : w.stored.size());
    put32(out, e.zip64 ? all_ones32 : e.data_descriptor ? 0 : e.data.size());
    put16(out, e.name.size());
    put16(out, extra.size());
    put(out, e.name);
    put(out, extra);
    put(out, w.stored);
    // The descriptor repeats CRC and sizes after the data, with 8-byte sizes for zip64 and 4-byte
    // ones otherwise.
    if (e.data_descriptor) {
      put32(out, sig_descriptor);
      put32(out, w.crc);
      if (e.zip64) {
        put64(out, w.stored.size());
        put64(out, e.data.size());
      } else {
        put32(out, w.stored.size());
        put32(out, e.data.size());
      }
    }
    written.push_back(std::move(w));
  }

  // Taken from the real position even when central_offset() overrides what the end records say.
  layout.central_offset = out.size();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ZipEntry& e = entries_[i];
    const Written& w = written[i];
    // The size, compressed_size and local_offset overrides reach only the central record; the
    // local header keeps the real values, so tests can make the two disagree.
    std::uint64_t size = e.size.value_or(e.data.size());
    std::uint64_t csize = e.compressed_size.value_or(w.stored.size());
    std::uint64_t offset = e.local_offset.value_or(layout.local_offsets[i]);
    Bytes extra;
    // The central Zip64 extra carries all three 8-byte values, hence length 24.
    if (e.zip64) {
      put16(extra, 0x0001);
      put16(extra, 24);
      put64(extra, size);
      put64(extra, csize);
      put64(extra, offset);
    }
    if (e.unicode_path) {
      const UnicodePathField& u = *e.unicode_path;
      put16(extra, 0x7075);
      // One version byte and a 4-byte CRC precede the name: 5 plus the name length.
      put16(extra, 5 + u.name.size());
      extra.push_back(u.version);
      // Defaults to the CRC-32 of the name in the header, not of the unicode name.
      put32(extra, u.crc.value_or(libdeflate_crc32(0, e.name.data(), e.name.size())));
      put(extra, u.name);
    }
    put(extra, e.central_extra);

    put32(out, sig_central);
    put16(out, 0x031E);
    put16(out, e.zip64 ? 45 : 20);
    put16(out, w.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, dos_date);
    put32(out, w.crc);
    put32(out, e.zip64 ? all_ones32 : csize);
    put32(out, e.zip64 ? all_ones32 : size);
    put16(out, e.name.size());
    put16(out, extra.size());
    put16(out, 0);  // comment length
    put16(out, 0);  // disk number start
    put16(out, 0);  // internal attributes
    // A trailing '/' marks a folder entry, whose external attributes get 0x10.
    put32(out, !e.name.empty() && e.name.back() == '/' ? 0x10 : 0);
    put32(out, e.zip64 ? all_ones32 : offset);
    put(out, e.name);
    put(out, extra);
  }
  std::uint64_t central_end = out.size();
  // Overrides for count, size and offset feed both end records; without them a two-entry archive
  // gets count 2 and the real central offset and size.
  std::uint64_t count = entry_count_.value_or(entries_.size());
  std::uint64_t cd_size = central_size_.value_or(central_end - layout.central_offset);
  std::uint64_t cd_offset = central_offset_.value_or(layout.central_offset);

  // Zip64 end record, then a locator pointing back at it; 44 is the record's size counted after
  // its first 12 bytes, 56 in all, and the locator names disk 0 of 1 disk.
  if (zip64_end_) {
    layout.zip64_end_offset = out.size();
    put32(out, sig_zip64_end);
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, disk_number_);
    put32(out, disk_number_);
    put64(out, count);
    put64(out, count);
    put64(out, cd_size);
    put64(out, cd_offset);
    put32(out, sig_zip64_locator);
    put32(out, 0);
    put64(out, layout.zip64_end_offset);
    put32(out, 1);
  }
  layout.end_offset = out.size();
  put32(out, sig_end);
  // With a Zip64 end record the disk, count, size and offset fields are all ones so readers turn
  // to it; otherwise put16 and put32 keep only the low bits, so a count of 70000 is written as
  // 4464.
  put16(out, zip64_end_ ? 0xFFFF : disk_number_);
  put16(out, zip64_end_ ? 0xFFFF : disk_number_);
  put16(out, zip64_end_ ? 0xFFFF : count);
  put16(out, zip64_end_ ? 0xFFFF : count);
  put32(out, zip64_end_ ? all_ones32 : cd_size);
  put32(out, zip64_end_ ? all_ones32 : cd_offset);
  // comment_length can differ from the comment bytes actually appended.
  put16(out, comment_length_.value_or(comment_.size()));
  put(out, comment_);
  return layout;
}

}  // namespace zelvanto::testsupport
