// Calls into zelvanto-core and zelvanto-desktop through their public headers only.
#include "zelvanto/archive.hpp"
#include "zelvanto/backend.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

int main() {
    const std::uint8_t bytes[] = {'z', 'v'};
    const std::string id = zelvanto::desktop::archive_id(bytes);
    const std::array<std::uint8_t, 32> key{};
    const auto archive = zelvanto::open_archive({}, key);
    // Returns 1 unless the id has 16 characters and opening an empty file failed.
    if (id.size() != 16 || archive) return 1;
    // Calling error() is valid here only because the check above proved the open failed.
    std::printf("archive id %s; an empty file: %s\n", id.c_str(), archive.error().c_str());
    return 0;
}
