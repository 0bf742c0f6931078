#include "container.hpp"

#include <sodium.h>

#include <cassert>
#include <cstring>
#include <utility>

#include "zelvanto/archive.hpp"

namespace zelvanto::detail {

namespace {

constexpr std::uint64_t header_size = 102;
constexpr std::uint64_t length_size = 4;
constexpr std::uint64_t chunk_overhead = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr std::size_t nonce_offset = 6;
constexpr std::size_t wrapped_key_offset = 30;
constexpr std::size_t stream_header_offset = 78;

static_assert(crypto_secretbox_KEYBYTES == master_key_size);
static_assert(crypto_secretbox_NONCEBYTES == wrapped_key_offset - nonce_offset);
static_assert(crypto_secretbox_MACBYTES + crypto_secretstream_xchacha20poly1305_KEYBYTES ==
              stream_header_offset - wrapped_key_offset);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == header_size - stream_header_offset);
static_assert(chunk_overhead == 17);

// Every copy of key material one call makes, in one block that is wiped when
// the call ends, however it ends. The box opens straight into `data_key`,
// which is also the key the stream state is made from: no other copy exists.
class KeyMaterial {
 public:
  explicit KeyMaterial(KeyMaterialProbe* probe) : probe_(probe) {}
  ~KeyMaterial() {
    const std::span<const std::uint8_t> memory(reinterpret_cast<const std::uint8_t*>(&secrets_), sizeof secrets_);
    if (probe_ != nullptr) probe_->before_wipe(memory);
    sodium_memzero(&secrets_, sizeof secrets_);
    if (probe_ != nullptr) probe_->after_wipe(memory);
  }
  KeyMaterial(const KeyMaterial&) = delete;
  KeyMaterial& operator=(const KeyMaterial&) = delete;

  struct Secrets {
    std::uint8_t master_key[crypto_secretbox_KEYBYTES];
    std::uint8_t nonce[crypto_secretbox_NONCEBYTES];
    std::uint8_t data_key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    std::uint8_t stream_header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_state state;
  };
  Secrets* operator->() { return &secrets_; }

 private:
  Secrets secrets_{};
  KeyMaterialProbe* probe_;
};

std::uint32_t read_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// An upper bound of the payload: the messages of every chunk that the framing
// lets the loop reach. Tags are unknown until decryption, so chunks after the
// FINAL one count too; the bound never exceeds the file's own size.
std::uint64_t payload_bound(std::span<const std::uint8_t> file) {
  const std::uint64_t size = file.size();
  std::uint64_t bound = 0;
  for (std::uint64_t p = header_size; p + length_size <= size;) {
    const std::uint64_t n = read_be32(file.data() + p);
    if (p + length_size + n > size || n < chunk_overhead) break;
    bound += n - chunk_overhead;
    p += length_size + n;
  }
  return bound;
}

std::expected<PayloadBuffer, std::string> pull_chunks(std::span<const std::uint8_t> file,
                                                      crypto_secretstream_xchacha20poly1305_state& state) {
  const std::uint64_t size = file.size();
  PayloadBuffer payload(static_cast<std::size_t>(payload_bound(file)));
  // Empty messages need somewhere to point when nothing was reserved.
  std::uint8_t nowhere = 0;
  std::uint8_t* const out = payload.capacity() > 0 ? payload.data() : &nowhere;
  std::size_t written = 0;

  for (std::uint64_t p = header_size;;) {
    if (p >= size) return std::unexpected("stream incompleto (sin TAG_FINAL)");
    if (p + length_size > size) return std::unexpected("framing corrupto");
    const std::uint64_t n = read_be32(file.data() + p);
    if (p + length_size + n > size) return std::unexpected("truncado (chunk)");
    if (n < chunk_overhead) return std::unexpected("descifrado falló (chunk)");
    assert(written + (n - chunk_overhead) <= payload.capacity());

    unsigned long long message_size = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state, out + written, &message_size, &tag,
                                                   file.data() + p + length_size, n, nullptr, 0) != 0 ||
        tag > crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      return std::unexpected("descifrado falló (chunk)");
    }
    written += static_cast<std::size_t>(message_size);
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      payload.set_size(written);
      return payload;
    }
    p += length_size + n;
  }
}

}  // namespace

std::expected<PayloadBuffer, std::string> decrypt_payload(std::span<const std::uint8_t> file,
                                                          std::span<const std::uint8_t, master_key_size> master_key,
                                                          KeyMaterialProbe* probe) {
  // Thread-safe once-only initialisation; it picks the fastest implementations.
  static const bool sodium_ready = sodium_init() >= 0;
  if (!sodium_ready) return std::unexpected("libsodium no se pudo iniciar");

  if (file.size() < header_size) return std::unexpected("archivo truncado (header)");
  if (std::memcmp(file.data(), "ZVTN", 4) != 0) return std::unexpected("no es un .zelvanto (magic)");
  if (file[4] != 1) return std::unexpected("blobVersion " + std::to_string(file[4]) + " no soportada");

  KeyMaterial keys(probe);
  std::memcpy(keys->master_key, master_key.data(), sizeof keys->master_key);
  std::memcpy(keys->nonce, file.data() + nonce_offset, sizeof keys->nonce);
  if (crypto_secretbox_open_easy(keys->data_key, file.data() + wrapped_key_offset,
                                 stream_header_offset - wrapped_key_offset, keys->nonce, keys->master_key) != 0) {
    return std::unexpected("llave incorrecta o archivo corrupto");
  }
  std::memcpy(keys->stream_header, file.data() + stream_header_offset, sizeof keys->stream_header);
  // Cannot fail: it only derives the subkey and nonce from the header.
  crypto_secretstream_xchacha20poly1305_init_pull(&keys->state, keys->stream_header, keys->data_key);
  return pull_chunks(file, keys->state);
}

}  // namespace zelvanto::detail

namespace zelvanto {

std::expected<PayloadBuffer, std::string> decrypt_container(
    std::span<const std::uint8_t> file, std::span<const std::uint8_t, master_key_size> master_key) {
  return detail::decrypt_payload(file, master_key, nullptr);
}

}  // namespace zelvanto
