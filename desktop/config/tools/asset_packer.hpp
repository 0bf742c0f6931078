// Packs the page's build output into the embedded asset set: every file as
// one Brotli stream. (Script hashes would only serve a content-security
// policy, which the program does not have, so none are made.)
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto::packer {

struct PackedFile {
    std::string key;  // "/" + path inside the build output, "/" separators
    std::vector<std::uint8_t> brotli;
    std::size_t plain_size = 0;
};

struct Packed {
    std::vector<PackedFile> files;  // by key, ascending
};

std::expected<Packed, std::string> pack_directory(const std::filesystem::path& dir);

// C++ source defining `zelvanto::shell::AssetSet zelvanto::config::<function_name>()`.
std::string generated_source(const Packed& packed, std::string_view function_name);

}  // namespace zelvanto::packer
