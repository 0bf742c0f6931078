// The ZIP reader over raw payload bytes: open, then access and read every entry.
#include <cstddef>
#include <cstdint>

#include "zip_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reader = zelvanto::zip::Reader::open(zelvanto::ByteView(data, size));
  if (!reader) return 0;
  for (std::size_t i = 0; i < reader->count(); ++i) {
    auto entry = reader->access(i);
    if (!entry) continue;
    if (auto read = reader->read(*entry); read && read->bytes().size() != entry->size) __builtin_trap();
  }
  return 0;
}
