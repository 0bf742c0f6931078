// A large byte buffer backed by an anonymous mapping whose whole 2 MiB pages
// within its capacity are advised for transparent huge pages, never cleared: fresh 4 KiB pages cost more to fault in than the
// payload costs to decrypt, and zero-filling would fault in every page before
// the data does. Decrypted payloads, large inflated entries and archive files
// read from disk live in one of these, sized once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvanto {

// Owns its mapping; move-only. The contents are the first size() bytes; the
// rest of the capacity is reserved for writing into.
class PayloadBuffer {
 public:
  PayloadBuffer() = default;
  // Reserves `capacity` bytes; pages are faulted in only when written.
  // The first `small_pages_first` bytes keep the system's normal pages, so
  // data that stops early there commits only what it wrote, not a whole huge
  // page (for sizes that are only a claim until the data proves them).
  // Throws std::bad_alloc when the mapping cannot be made.
  explicit PayloadBuffer(std::size_t capacity, std::size_t small_pages_first = 0);
  ~PayloadBuffer();
  PayloadBuffer(PayloadBuffer&& other) noexcept;
  PayloadBuffer& operator=(PayloadBuffer&& other) noexcept;
  PayloadBuffer(const PayloadBuffer&) = delete;
  PayloadBuffer& operator=(const PayloadBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // The number of bytes in use; never more than the capacity.
  void set_size(std::size_t size);
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  void release();
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;
};

}  // namespace zelvanto
