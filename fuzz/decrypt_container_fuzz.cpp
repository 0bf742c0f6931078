// decrypt_container over whole files, and open_archive behind it.
#include <cstddef>
#include <cstdint>

#include "fuzz_key.hpp"
#include "zelvanto/archive.hpp"

// Repeatable randomness makes each input take the same path on every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelvanto::fuzz::use_repeatable_randomness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zelvanto::ByteView file(data, size);
  auto payload = zelvanto::decrypt_container(file, zelvanto::fuzz::master_key);
  // open_archive runs only when the container decrypts, so archive reading sees only well-sealed
  // files.
  if (payload) (void)zelvanto::open_archive(file, zelvanto::fuzz::master_key);
  return 0;
}
