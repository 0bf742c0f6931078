/*
 * Builds PNG and ICO files in memory. encode_png stores RGBA rows unfiltered, zlib-compresses them
 * and wraps them in the IHDR, IDAT and IEND chunks. make_ico puts already encoded PNGs behind an
 * ICO header and directory. The put_* helpers append big-endian values for PNG and little-endian
 * values for ICO.
 */
#include "image_files.hpp"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>
#include <string_view>

namespace zelvanto::icons {
namespace {

// Most significant byte first: 13 becomes 00 00 00 0D.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Only the low 16 bits are kept, low byte first: 0x1234 becomes 34 12.
void put_le16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}

// The length counts only the data; the CRC covers type and data, which is why `start` is taken
// after the length.
void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> rgba) {
    // Every row behind filter type 0 (none).
    std::vector<std::uint8_t> raw;
    // Each row is one filter byte plus four bytes per pixel: 32 by 32 gives (128 + 1) * 32 = 4128
    // bytes.
    raw.reserve((std::size_t{width} * 4 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        // Row y starts at y * width * 4, so `rgba` must hold width * height * 4 bytes, tightly
        // packed.
        const auto row = rgba.subspan(std::size_t{y} * width * 4, std::size_t{width} * 4);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(12), &libdeflate_free_compressor);
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> idat(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
    // The output is sized by the compressor's own bound; a returned size of 0 leaves `idat` empty
    // and is reported as a failure.
    idat.resize(libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), idat.data(), idat.size()));
    if (idat.empty()) throw std::runtime_error("zlib compression failed");

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> make_ico(const std::vector<SizedPng>& images) {
    std::vector<std::uint8_t> ico;
    put_le16(ico, 0);  // reserved
    put_le16(ico, 1);  // icon
    put_le16(ico, static_cast<std::uint32_t>(images.size()));
    // The first image starts after the 6-byte header and one 16-byte entry per image: with two
    // images, at offset 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [size, png] : images) {
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 stands for 256
        ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put_le16(ico, 1);   // planes
        put_le16(ico, 32);  // bits per pixel
        put_le32(ico, static_cast<std::uint32_t>(png.size()));
        put_le32(ico, offset);
        // Each offset moves past the previous PNG, so the data appended below must follow the same
        // order as the entries.
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.second.begin(), image.second.end());
    return ico;
}

}  // namespace zelvanto::icons
