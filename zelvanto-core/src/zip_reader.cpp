#include "zip_reader.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>

#include "huge_pages.hpp"
#include "zelvanto/parallel.hpp"
#include "zelvanto/text.hpp"

namespace zelvanto::zip {

namespace {

constexpr std::uint32_t sig_local = 0x04034b50;
constexpr std::uint32_t sig_central = 0x02014b50;
constexpr std::uint32_t sig_zip64_end = 0x06064b50;
constexpr std::uint32_t sig_zip64_locator = 0x07064b50;
constexpr std::uint32_t sig_end = 0x06054b50;

constexpr std::size_t end_size = 22;
constexpr std::size_t locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t central_size = 46;
constexpr std::size_t local_size = 30;
constexpr std::size_t max_comment = 0xFFFF;

constexpr std::uint16_t extra_zip64 = 0x0001;
constexpr std::uint16_t extra_unicode_path = 0x7075;

constexpr std::uint16_t flag_encrypted = 0x0001;
constexpr std::uint16_t flag_utf8 = 0x0800;

// DEFLATE cannot expand one input byte into more than 1032 output bytes
// (a 258-byte match in two bits); a larger size is a lie, refused before
// anything is allocated for it.
constexpr std::uint64_t max_deflate_ratio = 1032;

// Inflated entries this large get a mapping of their own advised for huge
// pages and not cleared first: pages are committed only as far as the data
// really inflates, so a false size in the directory commits nothing. Its
// first 2 MiB keep small pages, so data that stops there commits no whole
// huge page either. Smaller entries would waste most of a huge page.
constexpr std::size_t own_mapping_from = std::size_t{8} << 20;

// IBM code page 437, bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string from_cp437(ByteView raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::uint8_t b : raw) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    char16_t c = cp437_high[b - 0x80];
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// True when [pos, pos + len) lies inside a buffer of `size` bytes, without
// forming a sum that could wrap.
bool fits(std::uint64_t pos, std::uint64_t len, std::uint64_t size) {
  return pos <= size && len <= size - pos;
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

std::string named(std::string_view name) { return "'" + std::string(name) + "'"; }

// n bytes, not cleared: a size from the directory is only a claim until the
// data inflates that far, and pages are committed only where it writes. The
// whole 2 MiB pages are advised for huge pages before they are first touched:
// fresh 4 KiB pages cost more to fault in than inflating into them.
std::unique_ptr<std::uint8_t[]> fresh_bytes(std::size_t n) {
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[n]);
  detail::advise_huge_pages(out.get(), n);
  return out;
}

// CRC-32 arithmetic modulo its polynomial (reflected), to join the CRCs of
// adjacent slices: crc(A B) = crc(A) * x^(8 |B|) + crc(B).
constexpr std::uint32_t crc_polynomial = 0xEDB88320;

std::uint32_t multiply_mod(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = b & 1 ? (b >> 1) ^ crc_polynomial : b >> 1;
  }
  return product;
}

// x^(8 n) modulo the polynomial, by squaring.
std::uint32_t shift_of_bytes(std::uint64_t n) {
  std::uint32_t result = 1u << 31;  // x^0
  std::uint32_t power = 1u << 23;   // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = multiply_mod(power, result);
    power = multiply_mod(power, power);
  }
  return result;
}

std::uint32_t crc32_join(std::uint32_t first, std::uint32_t second, std::uint64_t second_size) {
  return multiply_mod(shift_of_bytes(second_size), first) ^ second;
}

// CRC-32 of an entry's data. Large data is checked in slices on several
// threads: the checksum then costs less than the fresh pages it lies in.
std::uint32_t crc32_of(ByteView data) {
  constexpr std::size_t slice_from = std::size_t{4} << 20;
  constexpr std::size_t max_slices = 8;
  const std::size_t slices = std::min<std::size_t>({parallel::budget(), data.size() / slice_from, max_slices});
  if (slices < 2) return libdeflate_crc32(0, data.data(), data.size());
  const std::size_t slice = data.size() / slices;
  std::vector<std::uint32_t> crcs(slices);
  parallel::for_each(slices, [&](std::size_t k) {
    std::size_t begin = k * slice, end = k + 1 == slices ? data.size() : begin + slice;
    crcs[k] = libdeflate_crc32(0, data.data() + begin, end - begin);
  });
  std::uint32_t crc = crcs[0];
  for (std::size_t k = 1; k < slices; ++k) {
    crc = crc32_join(crc, crcs[k], k + 1 == slices ? data.size() - k * slice : slice);
  }
  return crc;
}

struct EndRecords {
  std::uint64_t count;
  std::uint64_t central_offset;
  std::uint64_t central_size;
  std::uint64_t directory_limit;  // the central directory ends at or before this offset
};

std::expected<EndRecords, std::string> find_end(ByteView payload) {
  const std::uint64_t size = payload.size();
  if (size < end_size) return std::unexpected("not a zip archive (no end of central directory record)");
  // The end record is the last one whose comment fits into what follows it.
  std::uint64_t lowest = size - end_size > max_comment ? size - end_size - max_comment : 0;
  std::optional<std::uint64_t> at;
  for (std::uint64_t p = size - end_size + 1; p-- > lowest;) {
    const std::uint8_t* r = payload.data() + p;
    if (le32(r) == sig_end && le16(r + 20) <= size - end_size - p) {
      at = p;
      break;
    }
  }
  if (!at) return std::unexpected("not a zip archive (no end of central directory record)");
  const std::uint8_t* r = payload.data() + *at;
  std::uint64_t disk = le16(r + 4), central_disk = le16(r + 6);
  std::uint64_t disk_count = le16(r + 8);
  EndRecords end{le16(r + 10), le32(r + 16), le32(r + 12), *at};

  if (*at >= locator_size && le32(r - locator_size) == sig_zip64_locator) {
    const std::uint8_t* loc = r - locator_size;
    std::uint64_t z = le64(loc + 8);
    std::uint64_t locator_at = *at - locator_size;
    if (le32(loc + 4) != 0 || le32(loc + 16) > 1) {
      return std::unexpected("archives split over several disks are not supported");
    }
    if (!fits(z, zip64_end_size, locator_at)) return std::unexpected("ZIP64 end record outside the payload");
    const std::uint8_t* z64 = payload.data() + z;
    if (le32(z64) != sig_zip64_end) return std::unexpected("damaged ZIP64 end record");
    disk = le32(z64 + 16);
    central_disk = le32(z64 + 20);
    disk_count = le64(z64 + 24);
    end = EndRecords{le64(z64 + 32), le64(z64 + 48), le64(z64 + 40), z};
  }
  if (disk != 0 || central_disk != 0 || disk_count != end.count) {
    return std::unexpected("archives split over several disks are not supported");
  }
  if (!fits(end.central_offset, end.central_size, end.directory_limit)) {
    return std::unexpected("central directory outside the payload");
  }
  if (end.count > end.central_size / central_size) {
    return std::unexpected("entry count " + std::to_string(end.count) + " does not fit the central directory");
  }
  return end;
}

// The bytes one record's entry occupies: its local header and its data.
// Records whose local header is damaged have none (access() refuses them);
// data that runs past the payload counts only its header (read() refuses it).
struct Span {
  std::uint64_t begin;
  std::uint64_t end;
  std::size_t slot;  // the record's place in the reader
};

template <typename Record>
std::optional<std::pair<std::uint64_t, std::uint64_t>> span_of(ByteView payload, const Record& rec) {
  const std::uint64_t size = payload.size();
  if (!fits(rec.local_offset, local_size, size)) return std::nullopt;
  const std::uint8_t* l = payload.data() + rec.local_offset;
  if (le32(l) != sig_local) return std::nullopt;
  const std::uint64_t data_at = rec.local_offset + local_size + le16(l + 26) + le16(l + 28);
  if (data_at > size) return std::nullopt;
  const std::uint64_t end = fits(data_at, rec.compressed_size, size) ? data_at + rec.compressed_size : data_at;
  return std::pair{rec.local_offset, end};
}

// Two records whose spans share a byte, as the slots of both. No writer makes
// them; they only serve to inflate the same data again and again.
std::optional<std::pair<std::size_t, std::size_t>> find_overlap(std::vector<Span>& spans) {
  std::ranges::sort(spans, {}, [](const Span& s) { return std::pair(s.begin, s.slot); });
  const Span* reaching = nullptr;  // of the spans so far, the one that ends last
  for (const Span& span : spans) {
    if (reaching != nullptr && span.begin < reaching->end) return std::pair{reaching->slot, span.slot};
    if (reaching == nullptr || span.end > reaching->end) reaching = &span;
  }
  return std::nullopt;
}

}  // namespace

std::expected<Reader, std::string> Reader::open(ByteView payload) {
  auto end = find_end(payload);
  if (!end) return std::unexpected(end.error());

  Reader reader;
  reader.payload_ = payload;
  reader.records_.reserve(end->count);
  std::unordered_map<std::string, std::size_t> first_place;
  first_place.reserve(end->count);
  std::vector<Span> spans;
  spans.reserve(end->count);

  const std::uint8_t* dir = payload.data() + end->central_offset;
  const std::uint64_t dir_size = end->central_size;
  std::uint64_t pos = 0;
  for (std::uint64_t i = 0; i < end->count; ++i) {
    auto which = [i] { return "central directory record #" + std::to_string(i); };
    if (!fits(pos, central_size, dir_size) || le32(dir + pos) != sig_central) {
      return std::unexpected("damaged " + which());
    }
    const std::uint8_t* c = dir + pos;
    std::uint64_t name_len = le16(c + 28), extra_len = le16(c + 30), comment_len = le16(c + 32);
    if (!fits(pos + central_size, name_len + extra_len + comment_len, dir_size)) {
      return std::unexpected("damaged " + which());
    }
    Record rec{.name = {},
               .flags = le16(c + 8),
               .method = le16(c + 10),
               .crc32 = le32(c + 16),
               .compressed_size = le32(c + 20),
               .size = le32(c + 24),
               .local_offset = le32(c + 42)};
    ByteView raw_name(c + central_size, name_len);
    ByteView extra(c + central_size + name_len, extra_len);
    pos += central_size + name_len + extra_len + comment_len;

    bool need_size = rec.size == 0xFFFFFFFF, need_csize = rec.compressed_size == 0xFFFFFFFF;
    bool need_offset = rec.local_offset == 0xFFFFFFFF;
    std::optional<std::string> unicode_name;
    std::size_t e = 0;
    while (extra.size() - e >= 4) {
      std::uint16_t id = le16(extra.data() + e);
      std::size_t len = le16(extra.data() + e + 2);
      if (len > extra.size() - e - 4) return std::unexpected("damaged extra field in " + which());
      const std::uint8_t* f = extra.data() + e + 4;
      if (id == extra_zip64) {
        // The 64-bit values follow in this order, each only when its 32-bit field is all ones.
        std::size_t need = 8 * (need_size + need_csize + need_offset);
        if (len < need) return std::unexpected("short ZIP64 extra field in " + which());
        if (need_size) rec.size = le64(f), f += 8, need_size = false;
        if (need_csize) rec.compressed_size = le64(f), f += 8, need_csize = false;
        if (need_offset) rec.local_offset = le64(f), need_offset = false;
      } else if (id == extra_unicode_path && len >= 5 && f[0] == 1) {
        if (le32(f + 1) != libdeflate_crc32(0, raw_name.data(), raw_name.size())) {
          return std::unexpected("Unicode path field of " + which() + " does not match its name");
        }
        unicode_name = utf8::sanitize(ByteView(f + 5, len - 5));
      }
      e += 4 + len;
    }
    if (need_size || need_csize || need_offset) return std::unexpected("missing ZIP64 extra field in " + which());

    if (unicode_name) {
      rec.name = std::move(*unicode_name);
    } else if (rec.flags & flag_utf8) {
      rec.name = utf8::sanitize(raw_name);
    } else {
      rec.name = from_cp437(raw_name);
    }

    auto [it, first] = first_place.try_emplace(rec.name, reader.records_.size());
    if (auto span = span_of(payload, rec)) spans.push_back({span->first, span->second, it->second});
    if (first) {
      reader.records_.push_back(std::move(rec));
    } else {
      reader.records_[it->second] = std::move(rec);
    }
  }
  if (auto overlap = find_overlap(spans)) {
    // Records of one name keep only the last one's name, which they share.
    return std::unexpected("entries " + named(reader.records_[overlap->first].name) + " and " +
                           named(reader.records_[overlap->second].name) + " overlap in the archive");
  }
  return reader;
}

std::expected<Entry, std::string> Reader::access(std::size_t i) const {
  const Record& rec = records_.at(i);
  if (rec.flags & flag_encrypted) return std::unexpected(named(rec.name) + " is encrypted");
  if (rec.method != method_stored && rec.method != method_deflate) {
    return std::unexpected(named(rec.name) + ": compression method " + std::to_string(rec.method) +
                           " is not supported");
  }
  const std::uint64_t size = payload_.size();
  if (!fits(rec.local_offset, local_size, size) || le32(payload_.data() + rec.local_offset) != sig_local) {
    return std::unexpected(named(rec.name) + ": damaged local header");
  }
  const std::uint8_t* l = payload_.data() + rec.local_offset;
  std::uint64_t data_at = rec.local_offset + local_size + le16(l + 26) + le16(l + 28);
  if (data_at > size) return std::unexpected(named(rec.name) + ": damaged local header");
  // Data that cannot be read to its end is a failure of the read, not of the access.
  const bool cut_short = !fits(data_at, rec.compressed_size, size);
  return Entry{.name = rec.name,
               .method = rec.method,
               .crc32 = rec.crc32,
               .size = rec.size,
               .stored = ByteView(payload_.data() + data_at, cut_short ? 0 : rec.compressed_size),
               .cut_short = cut_short};
}

std::expected<Data, std::string> Reader::read(const Entry& entry) const {
  Data data;
  if (entry.cut_short) return std::unexpected(named(entry.name) + ": data reaches past the end of the archive");
  if (entry.method == method_stored) {
    if (entry.stored.size() != entry.size) return std::unexpected(named(entry.name) + ": stored sizes differ");
    data.view_ = entry.stored;
  } else {
    if (entry.size > entry.stored.size() * max_deflate_ratio + max_deflate_ratio ||
        entry.size > std::numeric_limits<std::size_t>::max()) {
      return std::unexpected(named(entry.name) + ": size " + std::to_string(entry.size) +
                             " is impossible for its compressed data");
    }
    // One decompressor per call (a small allocation), so reads can run in parallel.
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater) return std::unexpected("not enough memory to inflate " + named(entry.name));
    const std::size_t n = entry.size;
    std::uint8_t* out = nullptr;
    try {
      if (n >= own_mapping_from) {
        PayloadBuffer buffer(n, detail::huge_page);
        buffer.set_size(n);
        out = buffer.data();
        data.buffer_ = std::move(buffer);
      } else {
        auto buffer = fresh_bytes(n);
        out = buffer.get();
        data.buffer_ = std::move(buffer);
      }
    } catch (const std::bad_alloc&) {
      return std::unexpected("not enough memory to inflate " + named(entry.name));
    }
    std::uint8_t none = 0;
    auto result = libdeflate_deflate_decompress(inflater.get(), entry.stored.data(), entry.stored.size(),
                                                out != nullptr ? out : &none, n, nullptr);
    switch (result) {
      case LIBDEFLATE_SUCCESS:
        break;
      case LIBDEFLATE_SHORT_OUTPUT:
        return std::unexpected(named(entry.name) + ": inflated data shorter than its size");
      case LIBDEFLATE_INSUFFICIENT_SPACE:
        return std::unexpected(named(entry.name) + ": inflated data longer than its size");
      default:
        return std::unexpected(named(entry.name) + ": damaged deflate data");
    }
    data.view_ = ByteView(out, n);
  }
  if (crc32_of(data.view_) != entry.crc32) {
    return std::unexpected(named(entry.name) + ": CRC-32 mismatch");
  }
  return data;
}

}  // namespace zelvanto::zip
