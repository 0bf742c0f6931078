// Build-time tool: pack_assets <page build dir> <out.cpp> <function name>
// Packs every file found below the folder when it runs.
#include "asset_packer.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: pack_assets <page build dir> <out.cpp> <function name>\n", stderr);
        return 2;
    }
    // A page build without its start file is broken: fail rather than embed it.
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir / "index.html", ec)) {
        std::fprintf(stderr, "pack_assets: %s has no index.html\n", dir.string().c_str());
        return 1;
    }
    const auto packed = zelvanto::packer::pack_directory(dir);
    if (!packed) {
        std::fprintf(stderr, "pack_assets: %s\n", packed.error().c_str());
        return 1;
    }
    const std::string source = zelvanto::packer::generated_source(*packed, argv[3]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(source.data(), static_cast<std::streamsize>(source.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "pack_assets: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
