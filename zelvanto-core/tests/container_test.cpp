/*
 * Runs decrypt_container and detail::decrypt_payload on files that ContainerWriter builds byte by
 * byte, and checks the exact error text each fault gives and the payload a good file gives. The
 * offsets used here show one layout: a 102-byte header, then chunks that each start with a 4-byte
 * length. The header holds the magic at bytes 0..3, the version at byte 4, a byte 5 whose value is
 * never checked, 72 bytes of nonce and wrapped key at 6..77, and a 24-byte stream header at
 * 78..101. Most tests gather Case rows and compare outcome() strings through expect_cases.
 * RecordingProbe captures the key-material block just before and just after its wipe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "container.hpp"
#include "container_writer.hpp"
#include "zelvanto/archive.hpp"

namespace zelvanto {
namespace {

using testsupport::ContainerWriter;
using testsupport::Tag;

// The default key for every file built here. other_key is a second key that must fail to open
// those files.
const testsupport::Key master_key =
    testsupport::key_from_hex("8f3a1c5e7b2d4f6a9c0e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9f2a4c6e8b0d1f3A");
const testsupport::Key other_key =
    testsupport::key_from_hex("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

// Copies the characters without a terminator, so text("alpha") is exactly 5 bytes.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Folds success and failure into one string so a single EXPECT_EQ covers both. The "payload "
// prefix keeps an empty payload ("payload ") apart from any error text.
std::string outcome(ByteView file, std::span<const std::uint8_t, master_key_size> key = master_key) {
  auto result = decrypt_container(file, key);
  if (!result) return result.error();
  const ByteView payload = result->bytes();
  return "payload " + std::string(payload.begin(), payload.end());
}

// key points at one of the namespace-scope keys, so rows can be copied freely; it defaults to
// master_key.
struct Case {
  std::string name;
  Bytes file;
  std::string expected;  // "payload <bytes>" or the error text
  const testsupport::Key* key = &master_key;
};

// SCOPED_TRACE adds the row name to any failure, and EXPECT_EQ lets the loop go on to the
// remaining rows.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.file, *c.key), c.expected);
  }
}

// Three chunks: "alpha" MESSAGE, "beta" MESSAGE, "gamma" FINAL.
testsupport::Container three_chunks() {
  // Returns the Container itself rather than bytes, so tests can take .header alone or reorder
  // chunks through bytes(order).
  return ContainerWriter(master_key)
      .chunk(text("alpha"))
      .chunk(text("beta"))
      .chunk(text("gamma"), Tag::final)
      .write();
}

// The rows pin the order of the header checks. Length comes first: any file under 102 bytes is
// "truncated", even one whose magic is wrong. Magic comes before version, and version before the
// key. In the version 255 row a bit is also flipped at byte 40, inside the wrapped key, yet the
// version error still wins.
TEST(ContainerHeader, ChecksRunInOrderWithTheirTexts) {
  const Bytes good = three_chunks().bytes();
  // One byte short of the 102-byte header.
  const Bytes first_101(good.begin(), good.begin() + 101);
  const std::vector<Case> cases = {
      {"empty file", {}, "archivo truncado (header)"},
      {"101 bytes starting ZVTN 1", first_101, "archivo truncado (header)"},
      {"101 bytes with a wrong magic", testsupport::with_byte(first_101, 0, 'X'), "archivo truncado (header)"},
      {"wrong magic and wrong version", testsupport::with_byte(testsupport::with_byte(good, 3, 'M'), 4, 7),
       "no es un .zelvanto (magic)"},
      {"version 0", ContainerWriter(master_key).version(0).chunk({}, Tag::final).write().bytes(),
       "blobVersion 0 no soportada"},
      {"version 2", ContainerWriter(master_key).version(2).chunk({}, Tag::final).write().bytes(),
       "blobVersion 2 no soportada"},
      {"version 255, bad key too", testsupport::flip_bit(testsupport::with_byte(good, 4, 255), 40, 0),
       "blobVersion 255 no soportada"},
      {"wrong master key", good, "llave incorrecta o archivo corrupto", &other_key},
      {"exactly 102 bytes, good header", three_chunks().header, "stream incompleto (sin TAG_FINAL)"},
      {"good", good, "payload alphabetagamma"},
  };
  // The 102-byte header alone opens with the key but has no chunks, so it ends as an incomplete
  // stream rather than as truncated.
  expect_cases(cases);
}

// 72 bytes times 8 bits gives 576 single-bit flips. Each must make the key fail, so the unwrap
// authenticates the whole nonce and wrapped-key range.
TEST(ContainerHeader, EveryFlippedBitOfNonceOrWrappedKeyFailsTheKey) {
  const Bytes good = three_chunks().bytes();
  for (std::size_t offset = 6; offset < 78; ++offset) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE("byte " + std::to_string(offset) + " bit " + std::to_string(bit));
      EXPECT_EQ(outcome(testsupport::flip_bit(good, offset, bit)), "llave incorrecta o archivo corrupto");
    }
  }
}

// 24 bytes times 8 bits gives 192 flips. Each leaves the key opening but makes the first chunk
// fail, so the stream header takes part in chunk decryption.
TEST(ContainerHeader, EveryFlippedBitOfStreamHeaderFailsTheFirstChunk) {
  const Bytes good = three_chunks().bytes();
  for (std::size_t offset = 78; offset < 102; ++offset) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE("byte " + std::to_string(offset) + " bit " + std::to_string(bit));
      EXPECT_EQ(outcome(testsupport::flip_bit(good, offset, bit)), "descifrado falló (chunk)");
    }
  }
}

// All 256 values of byte 5 still decrypt to the full payload.
TEST(ContainerHeader, AnyByte5IsAccepted) {
  const Bytes good = three_chunks().bytes();
  for (int value = 0; value < 256; ++value) {
    SCOPED_TRACE(value);
    EXPECT_EQ(outcome(testsupport::with_byte(good, 5, static_cast<std::uint8_t>(value))), "payload alphabetagamma");
  }
}

TEST(ChunkStream, FailuresGiveTheirTexts) {
  const auto three = three_chunks();
  const std::size_t order_swapped[] = {1, 0, 2};
  const std::size_t order_dropped[] = {0, 2};
  const std::size_t order_repeated[] = {0, 0, 1, 2};
  const std::size_t order_first_two[] = {0, 1};
  // Header from one container, chunks from another with its own data key.
  auto foreign = three;
  foreign.header = ContainerWriter(master_key).write().header;

  // A length of 0xffffffff, or 21 with only 20 bytes behind it, reports "truncado (chunk)", so a
  // length running past the end is caught before decryption. Four zero bytes, by contrast, make a
  // complete zero length field and reach decryption.
  std::vector<Case> cases = {
      {"swapped chunks", three.bytes(order_swapped), "descifrado falló (chunk)"},
      {"dropped chunk", three.bytes(order_dropped), "descifrado falló (chunk)"},
      {"repeated chunk", three.bytes(order_repeated), "descifrado falló (chunk)"},
      {"chunks of another data key", foreign.bytes(), "descifrado falló (chunk)"},
      {"FINAL chunk missing", three.bytes(order_first_two), "stream incompleto (sin TAG_FINAL)"},
      {"last bit of the FINAL chunk", testsupport::flip_bit(three.bytes(), three.bytes().size() - 1, 7),
       "descifrado falló (chunk)"},
      {"length 4294967295 in a small file",
       ContainerWriter(master_key).chunk(text("a")).length_field(0xffffffffu).raw(text("tail")).write().bytes(),
       "truncado (chunk)"},
      {"length one past the end",
       ContainerWriter(master_key).chunk(text("a")).length_field(21).raw(Bytes(20)).write().bytes(),
       "truncado (chunk)"},
      {"four stray zero bytes read as length 0",
       ContainerWriter(master_key).chunk(text("a")).raw(Bytes(4)).write().bytes(), "descifrado falló (chunk)"},
  };
  // A stream ending on a message, push or rekey chunk, with no FINAL chunk, is reported as
  // incomplete and not as a decryption failure.
  for (Tag tag : {Tag::message, Tag::push, Tag::rekey}) {
    const std::string name = "ends after a tag " + std::to_string(static_cast<int>(tag)) + " chunk";
    cases.push_back({name, ContainerWriter(master_key).chunk(text("a")).chunk(text("b"), tag).write().bytes(),
                     "stream incompleto (sin TAG_FINAL)"});
  }
  // One to three leftover bytes cannot fill a 4-byte length field, either after a chunk or
  // straight after the header, so they give "framing corrupto".
  for (std::size_t stray = 1; stray <= 3; ++stray) {
    cases.push_back({std::to_string(stray) + " stray bytes after a MESSAGE chunk",
                     ContainerWriter(master_key).chunk(text("a")).raw(Bytes(stray, 0xff)).write().bytes(),
                     "framing corrupto"});
    cases.push_back({std::to_string(stray) + " stray bytes right after the header",
                     ContainerWriter(master_key).raw(Bytes(stray, 0)).write().bytes(), "framing corrupto"});
  }
  // Each length from 0 to 16 with that many bytes fails decryption. The smallest chunk that opens,
  // an empty FINAL chunk, is 17 bytes, as the 17-byte row in TagsAndSplitsGiveTheSamePayload
  // shows.
  for (std::uint32_t n = 0; n <= 16; ++n) {
    cases.push_back({"length " + std::to_string(n) + " with its bytes",
                     ContainerWriter(master_key).length_field(n).raw(Bytes(n, 0xab)).write().bytes(),
                     "descifrado falló (chunk)"});
  }
  // Raw tag bytes 4, 5, 7, 128 and 255 on the middle chunk make it fail decryption, even though a
  // FINAL chunk follows.
  for (int tag : {4, 5, 7, 128, 255}) {
    cases.push_back({"tag " + std::to_string(tag),
                     ContainerWriter(master_key)
                         .chunk(text("a"))
                         .chunk(text("b"), static_cast<std::uint8_t>(tag))
                         .chunk(text("c"), Tag::final)
                         .write()
                         .bytes(),
                     "descifrado falló (chunk)"});
  }
  expect_cases(cases);
}

// Reading stops at the first FINAL chunk. Garbage, a huge length, further good chunks or a failing
// chunk after it never change the result.
TEST(ChunkStream, AnythingAfterTheFinalChunkIsIgnored) {
  // A lambda gives each row a fresh writer, because each row appends different trailing bytes.
  const auto writer = [] { return ContainerWriter(master_key).chunk(text("head")).chunk(text("tail"), Tag::final); };
  std::vector<Case> cases = {
      {"nothing", writer().write().bytes(), "payload headtail"},
      {"1 stray byte", writer().raw(Bytes(1, 9)).write().bytes(), "payload headtail"},
      {"3 stray bytes", writer().raw(Bytes(3, 9)).write().bytes(), "payload headtail"},
      {"a huge length field", writer().length_field(0xffffffffu).write().bytes(), "payload headtail"},
      {"garbage", writer().raw(testsupport::pattern_bytes(1000)).write().bytes(), "payload headtail"},
      {"more well-formed chunks", writer().chunk(text("more")).chunk(text("end"), Tag::final).write().bytes(),
       "payload headtail"},
      {"a chunk that fails", writer().length_field(17).raw(Bytes(17)).write().bytes(), "payload headtail"},
  };
  expect_cases(cases);
}

// The payload depends only on the chunk contents in order, not on tags or on how the bytes are
// split. Empty chunks add nothing, and an empty FINAL chunk alone gives the empty payload "payload
// ".
TEST(ChunkStream, TagsAndSplitsGiveTheSamePayload) {
  const Bytes abc = text("abcdefghij");
  std::vector<Case> cases = {
      {"only a 17-byte FINAL chunk", ContainerWriter(master_key).chunk({}, Tag::final).write().bytes(), "payload "},
      {"empty messages around",
       ContainerWriter(master_key).chunk({}).chunk(text("abc")).chunk({}).chunk({}, Tag::push).chunk({}, Tag::final)
           .write()
           .bytes(),
       "payload abc"},
      {"PUSH and REKEY mixed in",
       ContainerWriter(master_key)
           .chunk(text("ab"), Tag::push)
           .chunk(text("cd"), Tag::rekey)
           .chunk(text("ef"))
           .chunk(text("gh"), Tag::rekey)
           .chunk(text("ij"), Tag::final)
           .write()
           .bytes(),
       "payload abcdefghij"},
      {"FINAL after REKEY", ContainerWriter(master_key).chunk(text("ab"), Tag::rekey).chunk(text("c"), Tag::final)
                                .write()
                                .bytes(),
       "payload abc"},
  };
  // The sizes 3, 0 and 4 cover 7 of the 10 bytes. The expected full payload means split also
  // carries the remaining "hij". The 0 entry produces an empty chunk.
  const std::size_t sizes[] = {3, 0, 4};
  cases.push_back({"split 3,0,4,rest", ContainerWriter(master_key).split(abc, sizes).write().bytes(), "payload abcdefghij"});
  cases.push_back(
      {"split all PUSH", ContainerWriter(master_key).split(abc, sizes, Tag::push).write().bytes(), "payload abcdefghij"});
  expect_cases(cases);
}

TEST(ChunkStream, AnyChunkSplitReturnsExactlyThePayload) {
  // A fixed seed makes every run draw the same splits.
  std::mt19937 random(20261215);
  for (std::size_t payload_size : {0, 1, 16, 17, 100, 4096, 70000}) {
    const Bytes payload = testsupport::pattern_bytes(payload_size, static_cast<std::uint32_t>(payload_size));
    for (int round = 0; round < 8; ++round) {
      std::vector<std::size_t> sizes;
      std::size_t left = payload_size;
      // The cap of 200 sizes can stop short of the payload. For example, 70000 bytes in an odd
      // round, at most 63 bytes per chunk, cover at most 12600 bytes, so split must carry the
      // rest.
      while (left > 0 && sizes.size() < 200) {
        // Odd rounds draw sizes 0..63 and even rounds 0..19999. A draw of 0 yields an empty chunk,
        // and min keeps the last size within what is left.
        const std::size_t size = std::min<std::size_t>(left, random() % (round % 2 ? 64 : 20000));
        sizes.push_back(size);
        left -= size;
      }
      // round % 3 picks the tag, so the 8 rounds use each of the three non-final tags.
      const Tag tags[] = {Tag::message, Tag::push, Tag::rekey};
      const Bytes file = ContainerWriter(master_key).split(payload, sizes, tags[round % 3]).write().bytes();
      auto result = decrypt_container(file, master_key);
      ASSERT_TRUE(result) << result.error();
      SCOPED_TRACE("payload " + std::to_string(payload_size) + " round " + std::to_string(round));
      EXPECT_TRUE(std::ranges::equal(result->bytes(), payload));
      // The decrypted buffer never reports more bytes than it has allocated.
      EXPECT_LE(result->size(), result->capacity());
    }
  }
  // Uses the seal helper with chunk sizes 1, 7 and 1 MiB on (3 << 20) | 5 = 3145733 bytes. Chunk
  // size 1 uses only the first 300 bytes, which keeps it at 300 chunks.
  for (std::size_t chunk_size : {1, 7, 1 << 20}) {
    const Bytes payload = testsupport::pattern_bytes(3 << 20 | 5);
    SCOPED_TRACE("seal chunk size " + std::to_string(chunk_size));
    const auto small = chunk_size == 1 ? ByteView(payload).first(300) : ByteView(payload);
    auto result = decrypt_container(testsupport::seal(small, master_key, chunk_size), master_key);
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(std::ranges::equal(result->bytes(), small));
  }
}

// Keeps what the call's key-material block held just before and after its wipe.
struct RecordingProbe final : detail::KeyMaterialProbe {
  // Copies the bytes so the test can still inspect them after the call has returned.
  void before_wipe(std::span<const std::uint8_t> memory) override { before.assign(memory.begin(), memory.end()); }
  void after_wipe(std::span<const std::uint8_t> memory) override { after.assign(memory.begin(), memory.end()); }
  Bytes before;
  Bytes after;
};

// True when secret appears as one contiguous run anywhere in memory.
bool holds(const Bytes& memory, ByteView secret) {
  return std::ranges::search(memory, secret).begin() != memory.end();
}

// On every exit the block held the master key and the nonce. It held the data key and the stream
// header only when the key opened. It was then zeroed over its full length.
TEST(ContainerKeyMaterial, IsWipedOnEveryExit) {
  // A fixed data key and an all-0x5c nonce make both easy for holds() to find in the block.
  const auto data_key = testsupport::key_from_hex("d1" + std::string(60, '7') + "e2");
  testsupport::Nonce nonce{};
  nonce.fill(0x5c);
  const auto container = ContainerWriter(master_key)
                             .data_key(data_key)
                             .nonce(nonce)
                             .chunk(text("alpha"))
                             .chunk(text("beta"), Tag::final)
                             .write();
  const Bytes good = container.bytes();
  // The stream header occupies bytes 78..101 of the file.
  const ByteView stream_header = ByteView(good).subspan(78, 24);
  // Keeps only the first, non-FINAL chunk.
  const std::size_t first_only[] = {0};
  struct Exit {
    std::string name;
    Bytes file;
    std::span<const std::uint8_t, master_key_size> key;
    bool key_opens;
  };
  // Byte 110 lies inside the first chunk, because chunk data starts at 106 after the 102-byte
  // header and its 4-byte length. So the key opens and only the chunk fails.
  const Exit exits[] = {
      {"success", good, master_key, true},
      {"wrong master key", good, other_key, false},
      {"damaged chunk", testsupport::flip_bit(good, 110, 3), master_key, true},
      {"no FINAL chunk", container.bytes(first_only), master_key, true},
      {"truncated chunk", Bytes(good.begin(), good.end() - 1), master_key, true},
  };
  for (const Exit& exit : exits) {
    SCOPED_TRACE(exit.name);
    RecordingProbe probe;
    auto result = detail::decrypt_payload(exit.file, exit.key, &probe);
    EXPECT_EQ(result.has_value(), exit.name == "success");
    // The probe saw the real block: it held the secrets until the wipe.
    ASSERT_FALSE(probe.before.empty());
    EXPECT_TRUE(holds(probe.before, exit.key));
    EXPECT_TRUE(holds(probe.before, nonce));
    EXPECT_EQ(holds(probe.before, data_key), exit.key_opens);
    EXPECT_EQ(holds(probe.before, stream_header), exit.key_opens);
    // Same size before and after, so the check below covers the whole block.
    ASSERT_EQ(probe.after.size(), probe.before.size());
    EXPECT_TRUE(std::ranges::all_of(probe.after, [](std::uint8_t b) { return b == 0; }));
  }
}

// A version failure returns before any key material is gathered, so the probe is never called.
TEST(ContainerKeyMaterial, HeaderFailuresCopyNoKey) {
  RecordingProbe probe;
  const Bytes file = ContainerWriter(master_key).version(2).chunk({}, Tag::final).write().bytes();
  EXPECT_FALSE(detail::decrypt_payload(file, master_key, &probe));
  EXPECT_TRUE(probe.before.empty());
}

// Hex digits may be upper or lower case. A length other than 64 digits, or a non-hex character,
// throws std::invalid_argument.
TEST(ContainerKeyFromHex, DecodesBothCasesAndRefusesOthers) {
  const auto key = testsupport::key_from_hex("00ff10Ab" + std::string(56, '0'));
  EXPECT_EQ(key[0], 0x00);
  EXPECT_EQ(key[1], 0xff);
  EXPECT_EQ(key[2], 0x10);
  EXPECT_EQ(key[3], 0xab);
  EXPECT_THROW(testsupport::key_from_hex(std::string(63, '0')), std::invalid_argument);
  EXPECT_THROW(testsupport::key_from_hex(std::string(63, '0') + "g"), std::invalid_argument);
}

}  // namespace
}  // namespace zelvanto
