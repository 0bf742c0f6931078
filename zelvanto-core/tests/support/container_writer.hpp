// Writes .zelvanto containers for tests and benchmarks: a payload sealed under a
// master key, with every part of the container open to choice or damage.
// Not part of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "zelvanto/archive.hpp"

namespace zelvanto::testsupport {

using zelvanto::Bytes;
using zelvanto::ByteView;

// A master key or a data key: both are secretbox-sized.
using Key = std::array<std::uint8_t, master_key_size>;
using Nonce = std::array<std::uint8_t, crypto_secretbox_NONCEBYTES>;
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == master_key_size);

// 64 hexadecimal digits (either case) -> 32 bytes. Throws std::invalid_argument
// on a wrong length or a digit that is not hexadecimal.
Key key_from_hex(std::string_view hex);

// Seals `payload` under `master_key` with a random data key and nonce: MESSAGE
// chunks of `chunk_size` bytes, the last piece (possibly shorter, or empty for
// an empty payload) as the one FINAL chunk.
Bytes seal(ByteView payload, std::span<const std::uint8_t, master_key_size> master_key,
           std::size_t chunk_size = std::size_t{1} << 20);

// Stream tags; any other byte value can be written too (see ContainerWriter::chunk).
enum class Tag : std::uint8_t { message = 0, push = 1, rekey = 2, final = 3 };

// A written container: the 102 header bytes, then its pieces (chunk frames and
// raw bytes) in the order they were added.
struct Container {
  Bytes header;
  std::vector<Bytes> pieces;
  // The data key the stream was written under.
  Key data_key{};

  // Header followed by every piece.
  Bytes bytes() const;
  // Header followed by the pieces named by index, in that order: pieces can be
  // dropped, repeated or swapped.
  Bytes bytes(std::span<const std::size_t> order) const;
};

// Builds a container piece by piece. Unset data key and nonce are random.
//   auto file = ContainerWriter(key).chunk(a).chunk(b, Tag::final).raw(junk).write().bytes();
class ContainerWriter {
 public:
  explicit ContainerWriter(std::span<const std::uint8_t, master_key_size> master_key);

  ContainerWriter& data_key(std::span<const std::uint8_t, crypto_secretstream_xchacha20poly1305_KEYBYTES> key);
  ContainerWriter& nonce(std::span<const std::uint8_t, crypto_secretbox_NONCEBYTES> nonce);
  ContainerWriter& version(std::uint8_t version);
  ContainerWriter& byte5(std::uint8_t value);

  // One chunk frame carrying `message`, pushed with `tag` (any byte value;
  // values above 3 are written as the stream encrypts them).
  ContainerWriter& chunk(ByteView message, Tag tag = Tag::message);
  ContainerWriter& chunk(ByteView message, std::uint8_t raw_tag);
  // `payload` cut into chunks of the given message sizes (the last size may be
  // left out: the rest becomes one more chunk); every chunk gets `tag` except
  // the last, which gets `last`.
  ContainerWriter& split(ByteView payload, std::span<const std::size_t> sizes,
                         Tag tag = Tag::message, Tag last = Tag::final);
  // A big-endian 32-bit length field with nothing behind it (add raw bytes next).
  ContainerWriter& length_field(std::uint32_t n);
  // Bytes written as they are: stray bytes, garbage after the end, ...
  ContainerWriter& raw(ByteView bytes);

  // Encrypts everything added so far; each call draws a fresh stream header.
  Container write() const;

 private:
  struct Piece {
    Bytes bytes;  // the message of a chunk, or the raw bytes
    std::optional<std::uint8_t> tag;  // set for a chunk
  };
  Key master_key_;
  std::optional<Key> data_key_;
  std::optional<Nonce> nonce_;
  std::uint8_t version_ = 1;
  std::uint8_t byte5_ = 0;
  std::vector<Piece> pieces_;
};

// Copies of `file` with one bit flipped / one byte replaced.
Bytes flip_bit(Bytes file, std::size_t offset, unsigned bit);
Bytes with_byte(Bytes file, std::size_t offset, std::uint8_t value);

// `n` bytes of a deterministic pseudo-random pattern (cheap; for payloads).
Bytes pattern_bytes(std::size_t n, std::uint32_t seed = 1);

}  // namespace zelvanto::testsupport
