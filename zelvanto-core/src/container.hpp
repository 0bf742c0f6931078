// The container: header checks, data-key unwrapping and the chunk stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "zelvanto/archive.hpp"
#include "zelvanto/payload_buffer.hpp"

namespace zelvanto::detail {

// Lets a test see the memory that held a call's key material as it is
// released: once as the call left it and once after the wipe. The program
// itself never passes one.
struct KeyMaterialProbe {
  virtual void before_wipe(std::span<const std::uint8_t> memory) = 0;
  virtual void after_wipe(std::span<const std::uint8_t> memory) = 0;

 protected:
  ~KeyMaterialProbe() = default;
};

// decrypt_container, its key material shown to `probe` when one is given.
std::expected<PayloadBuffer, std::string> decrypt_payload(std::span<const std::uint8_t> file,
                                                          std::span<const std::uint8_t, master_key_size> master_key,
                                                          KeyMaterialProbe* probe);

}  // namespace zelvanto::detail
