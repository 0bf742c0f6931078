// Transparent huge pages, for buffers that are written once right after they
// are allocated: one 2 MiB fault instead of 512 of 4 KiB.
#pragma once

#include <cstddef>

namespace zelvanto::detail {

inline constexpr std::size_t huge_page = std::size_t{2} << 20;

// Advises the whole huge pages inside [data, data + size) for huge pages
// (the system only backs aligned 2 MiB ranges with one); does nothing for a
// range that holds none.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace zelvanto::detail
