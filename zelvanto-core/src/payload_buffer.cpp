#include "zelvanto/payload_buffer.hpp"

#include <sys/mman.h>

#include <cassert>
#include <cstdint>
#include <new>
#include <utility>

#include "huge_pages.hpp"

namespace zelvanto {

namespace detail {

void advise_huge_pages(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + huge_page - 1) / huge_page * huge_page;
  const std::uintptr_t last = (begin + size) / huge_page * huge_page;
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace detail

PayloadBuffer::PayloadBuffer(std::size_t capacity, std::size_t small_pages_first) : capacity_(capacity) {
  if (capacity == 0) return;
  // Whole huge pages, so the kernel can back every full 2 MiB of it with one.
  mapped_ = (capacity + detail::huge_page - 1) / detail::huge_page * detail::huge_page;
  void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<std::uint8_t*>(p);
  // Only huge pages that the contents fill: a small buffer, or the tail of a
  // large one, would commit a whole 2 MiB page for a few bytes.
  if (small_pages_first < capacity) detail::advise_huge_pages(data_ + small_pages_first, capacity - small_pages_first);
}

PayloadBuffer::~PayloadBuffer() { release(); }

PayloadBuffer::PayloadBuffer(PayloadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PayloadBuffer& PayloadBuffer::operator=(PayloadBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void PayloadBuffer::set_size(std::size_t size) {
  assert(size <= capacity_);
  size_ = size;
}

void PayloadBuffer::release() {
  if (data_ != nullptr) munmap(data_, mapped_);
  data_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
}

}  // namespace zelvanto
