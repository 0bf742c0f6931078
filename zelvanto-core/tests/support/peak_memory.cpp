/*
 * Reads and resets the process's peak resident size through /proc/self; peak_growth_kib resets the
 * peak, samples it, runs the work and samples again, so the difference covers only what the work
 * committed.
 */
#include "peak_memory.hpp"

#include <malloc.h>

#include <fstream>
#include <string>

namespace zelvanto::testsupport {

std::size_t peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // stoul skips the spaces after the label and stops at " kB", so "VmHWM:   2048 kB" gives 2048;
    // a missing line gives 0.
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
  }
  return 0;
}

void reset_peak_resident() {
  malloc_trim(0);  // freed memory that stays resident would hide fresh commits
  // Writing 5 to clear_refs resets the peak to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t peak_growth_kib(const std::function<void()>& work) {
  reset_peak_resident();
  const std::size_t before = peak_resident_kib();
  work();
  return peak_resident_kib() - before;
}

}  // namespace zelvanto::testsupport
