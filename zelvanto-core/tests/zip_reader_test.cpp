/*
 * Tests zip::Reader against payloads built in memory by ZipBuilder, including payloads whose
 * fields are altered on purpose. The helpers build a payload from ZipEntry values, patch raw
 * bytes, and drive the reader through its calls in order: open, then access for each index below
 * count, then read on each accessed entry. outcome reduces that sequence to "ok" or to the first
 * failing stage with its message, while contents returns the decoded names and data for
 * comparison. The tests cover accepted archive shapes, name decoding, duplicate names, damage at
 * each stage, overlapping records, memory committed for claimed sizes, and truncation and
 * corruption byte by byte.
 */
#include "zip_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "container_writer.hpp"
#include "peak_memory.hpp"
#include "zip_builder.hpp"

namespace zelvanto {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using namespace testsupport;

// Adds the entries in vector order, which the ordering tests below rely on; the vector is taken by
// value so each entry can be moved into the builder.
Bytes zip_of(std::vector<ZipEntry> entries) {
  ZipBuilder b;
  for (auto& e : entries) b.add(std::move(e));
  return b.build();
}

// One damaged entry "a.txt" in an otherwise good payload.
Bytes zip_with(const std::function<void(ZipEntry&)>& change, std::uint16_t method = zip_deflated) {
  // The change runs on the entry before it is built, so each case alters only the fields it sets.
  // Deflated is the default method; stored cases pass it explicitly.
  return zip_of({changed(entry("a.txt", "hello hello hello hello", method), change)});
}

// Writes value little-endian, the byte order of ZIP fields: byte i gets bits 8i to 8i+7, so
// 0x12345678 at offset 10 puts 0x78 at 10 and 0x12 at 13.
void patch32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}
// Writes the low word at at and the high word at at + 4, keeping little-endian order; for 2^40 the
// low word is 0 and the high word is 0x100.
void patch64(Bytes& bytes, std::uint64_t at, std::uint64_t value) {
  patch32(bytes, at, static_cast<std::uint32_t>(value));
  patch32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// Copies the bytes into a string so EXPECT_EQ can compare contents and print them as text.
std::string text_of(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opens the payload and reads every entry to its end: "ok", or the stage that
// failed first and its message.
std::string outcome(ByteView payload) {
  auto reader = zip::Reader::open(payload);
  if (!reader) return "open: " + reader.error();
  // count is only used after a successful open. Entries are accessed and read one at a time, and
  // the first failure ends the walk, so later entries are never examined.
  for (std::size_t i = 0; i < reader->count(); ++i) {
    auto e = reader->access(i);
    if (!e) return "access: " + e.error();
    // read takes the accessed entry, so access has to succeed first; the data is dropped at once
    // because only success matters here.
    auto data = reader->read(*e);
    if (!data) return "read: " + data.error();
  }
  return "ok";
}

// Every entry's decoded name and contents, in the reader's order.
std::vector<std::pair<std::string, std::string>> contents(ByteView payload) {
  auto reader = zip::Reader::open(payload);
  // EXPECT_TRUE rather than ASSERT lets the helper still return a value. On a failure it returns
  // what was gathered so far, which makes the caller's comparison fail as well.
  EXPECT_TRUE(reader) << reader.error();
  std::vector<std::pair<std::string, std::string>> out;
  if (!reader) return out;
  for (std::size_t i = 0; i < reader->count(); ++i) {
    auto e = reader->access(i);
    EXPECT_TRUE(e) << e.error();
    if (!e) return out;
    auto data = reader->read(*e);
    EXPECT_TRUE(data) << data.error();
    if (!data) return out;
    // The name is copied into a std::string because the reader and the entry are gone once the
    // helper returns.
    out.emplace_back(std::string(e->name), text_of(data->bytes()));
  }
  return out;
}

using Contents = std::vector<std::pair<std::string, std::string>>;

TEST(ZipReader, StoredEntriesAreViewsIntoThePayloadAndDeflatedOnesOwnTheirBytes) {
  Bytes payload = ZipBuilder()
                      .add_stored("manifest.json", bytes_of("{\"title\":\"x\"}"))
                      .add_deflated("chat.json", bytes_of(std::string(5000, 'm')))
                      .build();
  auto reader = zip::Reader::open(payload);
  ASSERT_TRUE(reader) << reader.error();
  ASSERT_EQ(reader->count(), 2u);

  auto stored = reader->access(0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->name, "manifest.json");
  auto stored_data = reader->read(*stored);
  ASSERT_TRUE(stored_data);
  // Together with the two bounds below, this shows the stored bytes lie inside the payload buffer,
  // so they were not copied.
  EXPECT_FALSE(stored_data->owns_buffer());
  EXPECT_GE(stored_data->bytes().data(), payload.data());
  EXPECT_LE(stored_data->bytes().data() + stored_data->bytes().size(), payload.data() + payload.size());
  EXPECT_EQ(text_of(stored_data->bytes()), "{\"title\":\"x\"}");

  auto deflated = reader->access(1);
  ASSERT_TRUE(deflated);
  EXPECT_EQ(deflated->name, "chat.json");
  // 5000 equal bytes need fewer stored bytes when deflated, which shows the entry really was
  // compressed.
  EXPECT_LT(deflated->stored.size(), 5000u);
  auto deflated_data = reader->read(*deflated);
  ASSERT_TRUE(deflated_data);
  EXPECT_TRUE(deflated_data->owns_buffer());
  // Moving the owning Data must keep its view valid, so the contents are checked only after the
  // move.
  zip::Data moved = std::move(*deflated_data);  // the view follows its buffer
  EXPECT_EQ(text_of(moved.bytes()), std::string(5000, 'm'));
}

// One accepted archive shape: a label for the trace, a factory that builds the payload, and the
// names and contents the reader must yield, in order.
struct ShapeCase {
  std::string label;
  std::function<Bytes()> payload;
  Contents expected;
};

std::string big_text(std::size_t n) {
  std::string s;
  s.reserve(n);
  // Appends numbered JSON-like records until the text reaches n characters, then trims it to
  // exactly n, possibly mid-record. The numbers keep the text from being a single repeated
  // pattern.
  for (std::size_t i = 0; s.size() < n; ++i) s += "{\"id\":" + std::to_string(i) + ",\"text\":\"hola\"},";
  s.resize(n);
  return s;
}

TEST(ZipReader, ReadsTheShapesThatWritersProduce) {
  // (9 << 20) + 123 is 9,437,307 bytes; the extra 123 keeps the size off a MiB boundary.
  const std::string big = big_text((std::size_t{9} << 20) + 123);  // past the size that gets a mapping of its own
  std::vector<ShapeCase> cases = {
      {"data descriptors after stored and deflated data",
       [] {
         // Each entry sets data_descriptor, one stored and one deflated, so both methods are read
         // with a descriptor after their data.
         return zip_of({changed(entry("s.txt", "stored", zip_stored), [](ZipEntry& e) { e.data_descriptor = true; }),
                        changed(entry("d.txt", "deflated deflated"), [](ZipEntry& e) { e.data_descriptor = true; })});
       },
       {{"s.txt", "stored"}, {"d.txt", "deflated deflated"}}},
      {"ZIP64 extra fields and end records",
       [] {
         ZipBuilder b;
         // a.txt carries only a ZIP64 field, while b.txt combines one with a data descriptor;
         // zip64_end then adds the ZIP64 end records after both.
         b.add(changed(entry("a.txt", "sixty-four"), [](ZipEntry& e) { e.zip64 = true; }));
         b.add(changed(entry("b.txt", "plain", zip_stored), [](ZipEntry& e) { e.zip64 = true; e.data_descriptor = true; }));
         return b.zip64_end().build();
       },
       {{"a.txt", "sixty-four"}, {"b.txt", "plain"}}},
      {"archive comment, also holding an end-record signature",
       [] {
         // A signature inside the comment whose own comment length would not fit.
         Bytes comment = bytes_of("PK\x05\x06zzzzzzzzzzzzzzzzzz and more");
         // The case passes only if the signature match inside the comment is passed over and the
         // real end record is used.
         return ZipBuilder().add_stored("a", bytes_of("1")).comment(comment).build();
       },
       {{"a", "1"}}},
      {"bytes before the first entry", [] { return ZipBuilder().prefix(bytes_of("#!stub\n")).add_stored("a", bytes_of("1")).build(); },
       {{"a", "1"}}},
      {"empty stored and deflated entries and a directory",
       [] { return ZipBuilder().add_stored("dir/", {}).add_stored("e0", {}).add_deflated("e8", {}).build(); },
       {{"dir/", ""}, {"e0", ""}, {"e8", ""}}},
      {"no entries at all", [] { return ZipBuilder().build(); }, {}},
      {"a large deflated entry", [&] { return ZipBuilder().add_deflated("chat.json", bytes_of(big)).build(); },
       {{"chat.json", big}}},
      {"a large stored entry of an odd size (its CRC-32 is checked in slices)",
       [&] { return ZipBuilder().add_stored("big.bin", bytes_of(big + "x")).build(); }, {{"big.bin", big + "x"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Building the payload inside the trace scope ties any failure in contents to this case's
    // label.
    Bytes payload = c.payload();
    EXPECT_EQ(contents(payload), c.expected);
  }
}

// raw holds the name bytes as stored, utf8_flag the UTF-8 flag the entry is built with,
// unicode_path an optional extra field that can override both, and expected the UTF-8 name the
// reader must report.
struct NameCase {
  std::string label;
  std::string raw;
  bool utf8_flag;
  std::optional<UnicodePathField> unicode_path;
  std::string expected;
};

TEST(ZipReader, DecodesNamesAsUtf8WhenFlaggedElseAsCodePage437) {
  std::string all_high;
  // Collects all 128 bytes from 0x80 to 0xFF in ascending order, so the expected string lists
  // their code page 437 characters in that same order.
  for (int b = 0x80; b <= 0xFF; ++b) all_high.push_back(static_cast<char>(b));
  std::vector<NameCase> cases = {
      {"ASCII either way", "media/a b.jpg", false, {}, "media/a b.jpg"},
      {"UTF-8 with the flag", "media/fot\xC3\xB3.jpg", true, {}, "media/fot\xC3\xB3.jpg"},
      {"ill-formed UTF-8 with the flag: one U+FFFD per maximal subpart", "a\xE2\x82" "b\xFF\xC0\xAF", true, {},
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 bytes without the flag are code page 437", "fot\xC3\xB3", false, {}, "fot\xE2\x94\x9C\xE2\x94\x82"},
      {"the whole upper half of code page 437", all_high, false, {},
       "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"},
      {"a Unicode path field supplies the name", "foto\xA2.jpg", false, UnicodePathField{.name = "fot\xC3\xB3.jpg", .crc = {}, .version = 1},
       "fot\xC3\xB3.jpg"},
      {"a Unicode path field wins over the flag", "x.jpg", true, UnicodePathField{.name = "y.jpg", .crc = {}, .version = 1}, "y.jpg"},
      {"a Unicode path field of another version is ignored", "fot\xA2", false,
       UnicodePathField{.name = "other", .crc = {}, .version = 2}, "fot\xC3\xB3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case is a stored entry holding "x", so only the name differs from case to case.
    ZipEntry e = entry(c.raw, "x", zip_stored);
    e.utf8_flag = c.utf8_flag;
    e.unicode_path = c.unicode_path;
    EXPECT_EQ(contents(zip_of({e})), (Contents{{c.expected, "x"}}));
  }
}

TEST(ZipReader, ANameListedTwiceIsOfferedOnceAtItsFirstPlaceWithItsLastData) {
  // chat.json is listed first and third. The result keeps it in first position with the third
  // record's data, and b and c follow in their own order.
  EXPECT_EQ(contents(zip_of({entry("chat.json", "first"), entry("b", "b"), entry("chat.json", "last", zip_stored),
                             entry("c", "c")})),
            (Contents{{"chat.json", "last"}, {"b", "b"}, {"c", "c"}}));
  // The same decoded name from different raw bytes is the same name.
  ZipEntry cp437 = entry("\x82", "first", zip_stored);
  cp437.utf8_flag = false;
  ZipEntry utf8 = entry("\xC3\xA9", "last", zip_stored);
  utf8.utf8_flag = true;
  EXPECT_EQ(contents(zip_of({cp437, utf8})), (Contents{{"\xC3\xA9", "last"}}));
}

TEST(ZipReader, OnlyTheLastRecordOfANameIsAccessedAndRead) {
  // Three kinds of damage, each of which fails at access or read when it lands on the record that
  // is actually used.
  auto bad_crc = [](ZipEntry& e) { e.crc = 1; };
  auto encrypted = [](ZipEntry& e) { e.encrypted = true; };
  auto bzip2 = [](ZipEntry& e) { e.method = zip_bzip2; };
  for (const auto& damage : std::vector<std::function<void(ZipEntry&)>>{bad_crc, encrypted, bzip2}) {
    // Damage on the earlier record of "a" goes unseen, because only the later record is accessed
    // and read.
    EXPECT_EQ(outcome(zip_of({changed(entry("a", "old"), damage), entry("a", "new")})), "ok");
    // The same damage on the later record has to make the walk fail.
    EXPECT_NE(outcome(zip_of({entry("a", "old"), changed(entry("a", "new"), damage)})), "ok");
  }
}

struct DamageCase {
  std::string label;
  std::function<Bytes()> payload;
  std::string stage;     // "open", "access" or "read"
  std::string fragment;  // part of our message
};

TEST(ZipReader, DamageFailsAtItsStageWithOurMessage) {
  // Wraps any callable taking a ZipEntry& in a lambda that zip_with accepts as its std::function.
  auto set = [](auto field) { return [field](ZipEntry& e) { field(e); }; };
  std::vector<DamageCase> cases = {
      {"empty payload", [] { return Bytes{}; }, "open", "no end of central directory record"},
      {"21 bytes", [] { return Bytes(21, 0); }, "open", "no end of central directory record"},
      {"not a ZIP archive", [] { return pattern_bytes(4096); }, "open", "no end of central directory record"},
      {"comment length reaching past the end", [] { return ZipBuilder().add_stored("a", bytes_of("1")).comment_length(10).build(); },
       "open", "no end of central directory record"},
      {"central directory offset outside the payload",
       [] { return ZipBuilder().add_stored("a", bytes_of("1")).central_offset(1 << 20).build(); }, "open",
       "central directory outside the payload"},
      {"central directory size reaching past the end",
       [] { return ZipBuilder().add_stored("a", bytes_of("1")).central_size(0xFFFFFFF0).build(); }, "open",
       "central directory outside the payload"},
      {"ZIP64 central directory offset near 2^64",
       [] { return ZipBuilder().add_stored("a", bytes_of("1")).zip64_end().central_offset(~std::uint64_t{0} - 8).build(); },
       "open", "central directory outside the payload"},
      {"absurd entry count", [] { return ZipBuilder().add_stored("a", bytes_of("1")).entry_count(0xFFFF).build(); }, "open",
       "does not fit the central directory"},
      {"absurd ZIP64 entry count",
       [] { return ZipBuilder().add_stored("a", bytes_of("1")).zip64_end().entry_count(std::uint64_t{1} << 60).build(); },
       "open", "does not fit the central directory"},
      {"central directory offset off by one",
       [] {
         // build_layout on an identical builder shows where the central directory really starts.
         // The second builder repeats the same entries, so only the stored offset moves, by one
         // byte, and record #0 is read from the wrong place.
         auto layout = ZipBuilder().add_stored("a", bytes_of("1")).add_stored("b", bytes_of("2")).build_layout();
         // With a 46-byte fixed record part, central_size(46 + 3) in the case below leaves 3 bytes
         // for the 5-byte name "abcde".
         return ZipBuilder().add_stored("a", bytes_of("1")).add_stored("b", bytes_of("2")).central_offset(layout.central_offset - 1).build();
       },
       "open", "damaged central directory record #0"},
      {"a name reaching past the central directory",
       [] { return ZipBuilder().add_stored("abcde", bytes_of("1")).central_size(46 + 3).build(); }, "open",
       "damaged central directory record #0"},
      {"an extra field reaching past its area",
       [&] { return zip_with(set([](ZipEntry& e) { e.central_extra = {0x34, 0x12, 0xFF, 0x00}; })); }, "open",
       "damaged extra field"},
      {"Unicode path field whose CRC does not match the name",
       [&] { return zip_with(set([](ZipEntry& e) { e.unicode_path = UnicodePathField{.name = "b.txt", .crc = 0xDEADBEEF, .version = 1}; })); },
       "open", "does not match its name"},
      {"size of all ones without a ZIP64 field", [&] { return zip_with(set([](ZipEntry& e) { e.size = 0xFFFFFFFF; })); },
       "open", "missing ZIP64 extra field"},
      {"ZIP64 field too short for the values it must hold",
       [&] {
         return zip_with(set([](ZipEntry& e) {
           e.size = e.compressed_size = 0xFFFFFFFF;
           // Header ID 0x0001 with 8 data bytes holds one 64-bit value. With both size and
           // compressed_size at 0xFFFFFFFF, though, the field has to hold two values, which is 16
           // bytes.
           e.central_extra = {0x01, 0x00, 0x08, 0x00, 1, 0, 0, 0, 0, 0, 0, 0};
         }));
       },
       "open", "short ZIP64 extra field"},
      {"archive split over disks", [] { return ZipBuilder().add_stored("a", bytes_of("1")).disk_number(1).build(); }, "open",
       "several disks"},
      {"ZIP64 locator pointing outside the payload",
       [] {
         auto layout = ZipBuilder().add_stored("a", bytes_of("1")).zip64_end().build_layout();
         // The ZIP64 locator is the 20 bytes just before the end record, and its offset of the
         // ZIP64 end record sits 8 bytes in. Setting that offset to 2^40 points far past this
         // small payload.
         patch64(layout.bytes, layout.end_offset - 20 + 8, std::uint64_t{1} << 40);
         return layout.bytes;
       },
       "open", "ZIP64 end record outside the payload"},
      {"ZIP64 end record with a wrong signature",
       [] {
         auto layout = ZipBuilder().add_stored("a", bytes_of("1")).zip64_end().build_layout();
         // Overwrites the first four bytes of the ZIP64 end record, where its signature lies,
         // while the locator still points at it.
         patch32(layout.bytes, layout.zip64_end_offset, 0x12345678);
         return layout.bytes;
       },
       "open", "damaged ZIP64 end record"},

      {"encryption flag", [&] { return zip_with(set([](ZipEntry& e) { e.encrypted = true; })); }, "access", "is encrypted"},
      {"bzip2", [&] { return zip_with(set([](ZipEntry& e) { e.method = zip_bzip2; })); }, "access",
       "compression method 12 is not supported"},
      {"local header offset outside the payload", [&] { return zip_with(set([](ZipEntry& e) { e.local_offset = 1 << 20; })); },
       "access", "damaged local header"},
      {"ZIP64 local header offset near 2^64",
       [&] { return zip_with(set([](ZipEntry& e) { e.zip64 = true; e.local_offset = ~std::uint64_t{0} - 4; })); }, "access",
       "damaged local header"},
      {"local header signature", [&] { return zip_with(set([](ZipEntry& e) { e.local_signature = 0x04034b51; })); }, "access",
       "damaged local header"},
      {"compressed size reaching past the end",
       [&] { return zip_with(set([](ZipEntry& e) { e.compressed_size = 1 << 20; })); }, "read",
       "data reaches past the end"},
      {"ZIP64 compressed size of 2^64 - 1",
       [&] { return zip_with(set([](ZipEntry& e) { e.zip64 = true; e.compressed_size = ~std::uint64_t{0}; })); }, "read",
       "data reaches past the end"},
      {"local name length reaching past the end",
       [] {
         auto layout = ZipBuilder().add_stored("a", bytes_of("1")).build_layout();
         // Bytes 26 and 27 of a local header hold the name length. Setting both to 0xFF claims a
         // 65,535-byte name, far beyond this payload.
         layout.bytes[layout.local_offsets[0] + 26] = 0xFF;
         layout.bytes[layout.local_offsets[0] + 27] = 0xFF;
         return layout.bytes;
       },
       "access", "damaged local header"},

      {"CRC of a stored entry", [&] { return zip_with(set([](ZipEntry& e) { e.crc = 7; }), zip_stored); }, "read",
       "CRC-32 mismatch"},
      {"CRC of a deflated entry", [&] { return zip_with(set([](ZipEntry& e) { e.crc = 7; })); }, "read", "CRC-32 mismatch"},
      {"CRC of an entry with a data descriptor",
       [&] { return zip_with(set([](ZipEntry& e) { e.crc = 7; e.data_descriptor = true; })); }, "read", "CRC-32 mismatch"},
      {"CRC of a directory entry",
       [] { return zip_of({changed(entry("media/sub/", "", zip_stored), [](ZipEntry& e) { e.crc = 7; })}); }, "read",
       "CRC-32 mismatch"},
      {"CRC of a large entry, checked in slices",
       [] {
         return zip_of({changed(entry("big.bin", "", zip_stored), [](ZipEntry& e) {
           // A 17 MiB body makes the CRC cover more than one slice, as the label says; the wrong
           // CRC must still be caught across them.
           e.data = pattern_bytes(std::size_t{17} << 20);
           e.crc = 0x12345678;
         })});
       },
       "read", "CRC-32 mismatch"},
      {"stored entry whose sizes differ", [&] { return zip_with(set([](ZipEntry& e) { e.size = 24; }), zip_stored); }, "read",
       "stored sizes differ"},
      {"damaged deflate data",
       [&] { return zip_with(set([](ZipEntry& e) { e.stored_bytes = Bytes{0xFF, 0xFF, 0xFF, 0xFF}; })); }, "read",
       "damaged deflate data"},
      {"deflate data cut short",
       [&] { return zip_with(set([](ZipEntry& e) { e.stored_bytes = deflate_bytes(e.data);
         // Dropping the last 3 bytes of a correct deflate stream cuts it before its end, so only
         // "deflate data" is required of the message.
         e.stored_bytes->resize(e.stored_bytes->size() - 3); })); },
       "read", "deflate data"},
      {"size larger than the inflated data", [&] { return zip_with(set([](ZipEntry& e) { e.size = e.data.size() + 1; })); },
       "read", "shorter than its size"},
      {"size smaller than the inflated data", [&] { return zip_with(set([](ZipEntry& e) { e.size = e.data.size() - 1; })); },
       "read", "longer than its size"},
      {"absurd ZIP64 size", [&] { return zip_with(set([](ZipEntry& e) { e.zip64 = true; e.size = std::uint64_t{1} << 50; })); },
       "read", "is impossible for its compressed data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string got = outcome(c.payload());
    // Both matchers are needed: the prefix checks the stage, and the substring checks the reader's
    // own message after it.
    EXPECT_THAT(got, StartsWith(c.stage + ": "));
    EXPECT_THAT(got, HasSubstr(c.fragment));
  }
}

// Records whose bytes overlap are refused when the directory is read, before
// anything is inflated; records of one name with data of their own are not.
TEST(ZipReader, EntriesWhoseBytesOverlapAreRefused) {
  const std::string text = std::string(4000, 'x');
  // The cases that use a_at or b_at begin with the same entries as this layout, so these offsets
  // match their payloads.
  auto layout = ZipBuilder().add_deflated("a", bytes_of(text)).add_deflated("b", bytes_of("b")).build_layout();
  const std::uint64_t a_at = layout.local_offsets[0], b_at = layout.local_offsets[1];
  struct Case {
    std::string label;
    std::vector<ZipEntry> entries;
    std::string message;  // empty: no overlap
  };
  // Builds an entry whose central record points at offset instead of at its own local header, so
  // it reuses bytes that belong to another entry.
  auto pointing_at = [&](std::string name, std::uint64_t offset) {
    return changed(entry(std::move(name), text), [offset](ZipEntry& e) { e.local_offset = offset; });
  };
  // In the second case the compressed size b_at - a_at is counted from a's header, but the data
  // starts after that header, so the claimed data runs into b's header. In the last case the
  // record points past the payload, which open does not check and access reports later.
  std::vector<Case> cases = {
      {"many records sharing one local header and its deflate stream",
       {entry("a", text), pointing_at("b", a_at), pointing_at("c", a_at)},
       "entries 'a' and 'b' overlap in the archive"},
      {"data claimed to run into the next entry's header",
       {changed(entry("a", text), [&](ZipEntry& e) { e.compressed_size = b_at - a_at; }), entry("b", "b")},
       "entries 'a' and 'b' overlap in the archive"},
      {"one name twice over the same bytes", {entry("a", text), pointing_at("a", a_at)},
       "entries 'a' and 'a' overlap in the archive"},
      {"one name twice, each with its data", {entry("a", "one"), entry("a", "two")}, ""},
      {"a damaged local header is left to access", {entry("a", text), pointing_at("b", 1 << 20)}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto reader = zip::Reader::open(zip_of(c.entries));
    // An empty message means open must succeed. Otherwise the exact error is compared, naming the
    // two records as shown in each case.
    if (c.message.empty()) {
      EXPECT_TRUE(reader) << reader.error();
    } else {
      ASSERT_FALSE(reader);
      EXPECT_EQ(reader.error(), c.message);
    }
  }
}

// A directory size is a claim: memory for it is committed only as far as
// the data really inflates, below and above the size that gets a mapping of
// its own.
TEST(ZipReader, AClaimedSizeCommitsNoMemoryBeforeTheDataProvesIt) {
  // With a sanitized allocator the peak figures carry no meaning, so the test is skipped rather
  // than failed.
  if (!peak_memory_is_meaningful()) GTEST_SKIP() << "a sanitized allocator";
  for (std::size_t claimed : {std::size_t{7} << 20, std::size_t{64} << 20}) {
    SCOPED_TRACE(claimed);
    // claimed / 1000 is 7,340 bytes for the 7 MiB claim and 67,108 bytes for the 64 MiB one, far
    // below either claim.
    const Bytes real = pattern_bytes(claimed / 1000);  // incompressible: the claim passes the ratio bound
    const Bytes payload = zip_of({changed(entry("chat.json", ""), [&](ZipEntry& e) {
      e.data = real;
      // Only size is changed; the data and its compressed form stay real, so inflating ends early
      // and read has to report the shortfall.
      e.size = claimed;
    })});
    std::string got;
    const std::size_t growth = peak_growth_kib([&] { got = outcome(payload); });
    EXPECT_THAT(got, HasSubstr("shorter than its size"));
    // 3 << 10 KiB is 3 MiB, which is below the 7 MiB claim, so reserving the claimed size up front
    // would fail both runs.
    EXPECT_LT(growth, 3u << 10) << "KiB committed for a claim of " << (claimed >> 20) << " MiB";
  }
}

TEST(ZipReader, TruncatedOrCorruptedPayloadsNeverCrash) {
  std::vector<Bytes> payloads;
  payloads.push_back(ZipBuilder()
                         .add_stored("manifest.json", bytes_of("{}"))
                         .add_deflated("chat.json", bytes_of(std::string(300, 'c')))
                         .build());
  {
    ZipBuilder b;
    b.add(changed(entry("media/a.jpg", std::string(200, 'a')), [](ZipEntry& e) { e.zip64 = true; }));
    b.add(changed(entry("media/b.jpg", "bb", zip_stored), [](ZipEntry& e) {
      e.data_descriptor = true;
      e.unicode_path = UnicodePathField{.name = "media/\xC3\xA9.jpg", .crc = {}, .version = 1};
    }));
    payloads.push_back(b.zip64_end().build());
  }
  for (const Bytes& full : payloads) {
    // Each full payload has to read cleanly first, or the damage loops below would prove nothing.
    ASSERT_EQ(outcome(full), "ok");
    // Every proper prefix, from empty to one byte short, loses at least the tail of the end
    // record, since these payloads carry no archive comment. So open must fail for each prefix.
    for (std::size_t n = 0; n < full.size(); ++n) {
      Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_THAT(outcome(cut), StartsWith("open: ")) << "cut at " << n;
    }
    for (std::size_t at = 0; at < full.size(); ++at) {
      // Each byte is set in turn to three values, giving three damaged payloads per byte. The
      // outcome is discarded because some changes still leave a readable archive.
      for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
        Bytes damaged = full;
        damaged[at] = value;
        (void)outcome(damaged);  // any outcome, as long as nothing is read outside the payload
      }
    }
  }
}

}  // namespace
}  // namespace zelvanto
