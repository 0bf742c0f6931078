/*
 * Builds test containers: a 102-byte header holding a magic, a version, byte 5, a secretbox nonce,
 * the data key sealed under the master key and the secretstream header, followed by pieces in the
 * order they were added. ContainerWriter only records settings and pieces until write(), which
 * draws any key or nonce not set, seals the data key and pushes each chunk piece through one
 * secretstream state, while raw pieces pass through untouched. seal() is the short path to a
 * well-formed file; the free functions make damaged copies and payloads.
 */
#include "container_writer.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zelvanto::testsupport {

namespace {

// Four magic bytes, version, byte 5, a 24-byte nonce, the 48-byte sealed data key (32 bytes plus a
// 16-byte tag) and the 24-byte stream header: 4+1+1+24+48+24 = 102, placed by write() at offsets
// 0, 4, 5, 6, 30 and 78.
constexpr std::size_t header_size = 102;

void init_sodium() {
  // The static runs sodium_init once per process; a failed result is kept, so every later call
  // throws again.
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("sodium_init failed");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Most significant byte first: 0x01020304 is written as 01 02 03 04.
void put_be32(Bytes& out, std::uint32_t n) {
  out.push_back(static_cast<std::uint8_t>(n >> 24));
  out.push_back(static_cast<std::uint8_t>(n >> 16));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.push_back(static_cast<std::uint8_t>(n));
}

}  // namespace

Key key_from_hex(std::string_view hex) {
  if (hex.size() != 64) throw std::invalid_argument("key_from_hex: need 64 hexadecimal digits");
  Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int hi = hex_digit(hex[2 * i]);
    const int lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("key_from_hex: not a hexadecimal digit");
    // Byte i comes from digits 2i and 2i+1, high digit first: "a0" gives 0xA0.
    key[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return key;
}

Bytes seal(ByteView payload, std::span<const std::uint8_t, master_key_size> master_key, std::size_t chunk_size) {
  if (chunk_size == 0) throw std::invalid_argument("seal: chunk_size must be positive");
  ContainerWriter writer(master_key);
  std::size_t offset = 0;
  // Strictly greater keeps at least one byte for the FINAL chunk: 10 bytes with chunk_size 4 give
  // MESSAGE 4, MESSAGE 4, FINAL 2, while exactly 8 bytes give MESSAGE 4 and FINAL 4; an empty
  // payload gives one empty FINAL chunk.
  while (payload.size() - offset > chunk_size) {
    writer.chunk(payload.subspan(offset, chunk_size), Tag::message);
    offset += chunk_size;
  }
  writer.chunk(payload.subspan(offset), Tag::final);
  return writer.write().bytes();
}

Bytes Container::bytes() const {
  // Sizes everything first so the output is allocated once.
  std::size_t total = header.size();
  for (const Bytes& piece : pieces) total += piece.size();
  Bytes out;
  out.reserve(total);
  out.insert(out.end(), header.begin(), header.end());
  for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

Bytes Container::bytes(std::span<const std::size_t> order) const {
  Bytes out = header;
  for (std::size_t index : order) {
    // at() throws std::out_of_range for an index past the last piece; an empty order yields the
    // header alone.
    const Bytes& piece = pieces.at(index);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

ContainerWriter::ContainerWriter(std::span<const std::uint8_t, master_key_size> master_key) {
  std::copy(master_key.begin(), master_key.end(), master_key_.begin());
}

ContainerWriter& ContainerWriter::data_key(std::span<const std::uint8_t, crypto_secretstream_xchacha20poly1305_KEYBYTES> key) {
  Key copy{};
  std::copy(key.begin(), key.end(), copy.begin());
  data_key_ = copy;
  return *this;
}

ContainerWriter& ContainerWriter::nonce(std::span<const std::uint8_t, crypto_secretbox_NONCEBYTES> nonce) {
  Nonce copy{};
  std::copy(nonce.begin(), nonce.end(), copy.begin());
  nonce_ = copy;
  return *this;
}

ContainerWriter& ContainerWriter::version(std::uint8_t version) {
  version_ = version;
  return *this;
}

ContainerWriter& ContainerWriter::byte5(std::uint8_t value) {
  byte5_ = value;
  return *this;
}

ContainerWriter& ContainerWriter::chunk(ByteView message, Tag tag) {
  return chunk(message, static_cast<std::uint8_t>(tag));
}

ContainerWriter& ContainerWriter::chunk(ByteView message, std::uint8_t raw_tag) {
  // Any byte is kept as the tag; nothing is encrypted until write().
  pieces_.push_back({Bytes(message.begin(), message.end()), raw_tag});
  return *this;
}

ContainerWriter& ContainerWriter::split(ByteView payload, std::span<const std::size_t> sizes, Tag tag,
                                        Tag last) {
  std::vector<ByteView> parts;
  std::size_t offset = 0;
  for (std::size_t size : sizes) {
    // Comparing against the remaining length instead of adding to the offset keeps huge sizes from
    // wrapping past the check.
    if (size > payload.size() - offset) throw std::invalid_argument("split: sizes exceed the payload");
    parts.push_back(payload.subspan(offset, size));
    offset += size;
  }
  // Example: 10 bytes with sizes {3,7} give chunks of 3 and 7; sizes {3} give 3 and a final 7; no
  // sizes give the whole payload as one chunk, which for an empty payload is a single empty chunk.
  if (offset < payload.size() || parts.empty()) parts.push_back(payload.subspan(offset));
  for (std::size_t i = 0; i < parts.size(); ++i) chunk(parts[i], i + 1 == parts.size() ? last : tag);
  return *this;
}

ContainerWriter& ContainerWriter::length_field(std::uint32_t n) {
  Bytes field;
  put_be32(field, n);
  // No tag marks the piece as raw, so write() copies it out without encryption.
  pieces_.push_back({std::move(field), std::nullopt});
  return *this;
}

ContainerWriter& ContainerWriter::raw(ByteView bytes) {
  pieces_.push_back({Bytes(bytes.begin(), bytes.end()), std::nullopt});
  return *this;
}

Container ContainerWriter::write() const {
  init_sodium();
  Container out;
  // Without a set key or nonce each call draws new ones, so two writes from one writer differ.
  if (data_key_) {
    out.data_key = *data_key_;
  } else {
    crypto_secretstream_xchacha20poly1305_keygen(out.data_key.data());
  }
  Nonce nonce{};
  if (nonce_) {
    nonce = *nonce_;
  } else {
    randombytes_buf(nonce.data(), nonce.size());
  }

  out.header.resize(header_size);
  std::memcpy(out.header.data(), "ZVTN", 4);
  out.header[4] = version_;
  out.header[5] = byte5_;
  std::copy(nonce.begin(), nonce.end(), out.header.begin() + 6);
  // The secretbox output is the 32-byte key followed by its tag, filling bytes 30 to 77.
  crypto_secretbox_easy(out.header.data() + 30, out.data_key.data(), out.data_key.size(), nonce.data(),
                        master_key_.data());

  crypto_secretstream_xchacha20poly1305_state state;
  // init_push fills bytes 78 to 101 with the stream header; the state it sets up carries through
  // every chunk that follows, in order.
  crypto_secretstream_xchacha20poly1305_init_push(&state, out.header.data() + 78, out.data_key.data());
  for (const Piece& piece : pieces_) {
    // Raw pieces do not advance the stream state.
    if (!piece.tag) {
      out.pieces.push_back(piece.bytes);
      continue;
    }
    // The length field counts the ciphertext, the message plus the stream's authentication bytes:
    // a 10-byte message gives n = 10 + 17 = 27.
    const std::size_t n = piece.bytes.size() + crypto_secretstream_xchacha20poly1305_ABYTES;
    if (n > 0xffffffffu) throw std::invalid_argument("chunk: message too long for a length field");
    Bytes frame;
    frame.reserve(4 + n);
    put_be32(frame, static_cast<std::uint32_t>(n));
    frame.resize(4 + n);
    crypto_secretstream_xchacha20poly1305_push(&state, frame.data() + 4, nullptr, piece.bytes.data(),
                                               piece.bytes.size(), nullptr, 0, *piece.tag);
    out.pieces.push_back(std::move(frame));
  }
  // Wipes the stream state before it leaves scope.
  sodium_memzero(&state, sizeof state);
  return out;
}

Bytes flip_bit(Bytes file, std::size_t offset, unsigned bit) {
  // The bit index is taken modulo 8, so bit 9 flips bit 1; at() throws when offset is past the
  // end.
  file.at(offset) ^= static_cast<std::uint8_t>(1u << (bit % 8));
  return file;
}

Bytes with_byte(Bytes file, std::size_t offset, std::uint8_t value) {
  file.at(offset) = value;
  return file;
}

Bytes pattern_bytes(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  // Each byte is the low eight bits of a xorshift state stepped by shifts of 13, 17 and 5, so the
  // same n and seed always give the same bytes.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<std::uint8_t>(x);
  }
  return out;
}

}  // namespace zelvanto::testsupport
