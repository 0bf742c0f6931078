// The process's peak resident memory, for tests and benchmarks that show what
// an operation commits. Linux only (/proc/self). Not part of the program.
#pragma once

#include <cstddef>
#include <functional>

namespace zelvanto::testsupport {

// VmHWM of this process, in KiB.
std::size_t peak_resident_kib();

// Gives freed memory back to the system and resets the peak to the current
// resident size, so a following peak_resident_kib() shows only what is new.
void reset_peak_resident();

// False in a sanitized build, whose allocator keeps redzones and freed
// memory: there the peak says nothing about what the code commits.
constexpr bool peak_memory_is_meaningful() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
  return !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
  return true;
#endif
}

// How far the peak grows, in KiB, while `work` runs.
std::size_t peak_growth_kib(const std::function<void()>& work);

}  // namespace zelvanto::testsupport
