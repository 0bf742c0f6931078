/*
 * Tests the compiled-in window icon and the icon files by reading their raw formats by hand: big-
 * and little-endian readers, a minimal PNG decoder built on libdeflate's zlib and CRC-32, and
 * fixed offsets into the ICO directory, BMP info header and ICNS header. The window icon is probed
 * at a few pixels, its corners, its partly transparent rim and its mirror symmetry. Each PNG in
 * the executable icon must equal render_icon pixel for pixel. The packaging icons are checked for
 * sizes, formats and a few pixels.
 */
#include "icon_art.hpp"
#include "image_files.hpp"
#include "zelvanto/app_config.hpp"

#include "test_files.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <memory>

namespace zelvanto::config {
namespace {

using test_files::read_file;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Reads back what encode_png writes (RGBA, 8 bits, filter type 0 on each row);
// anything else fails the test.
Image decode_png(std::span<const std::uint8_t> png) {
    Image image;
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
    std::vector<std::uint8_t> idat;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12 added
    // to the length. The CRC covers type and data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = be32(&png[at]);
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const auto data = png.subspan(at + 8, length);
        EXPECT_EQ(be32(&png[at + 8 + length]), libdeflate_crc32(0, &png[at + 4], length + 4)) << type;
        if (type == "IHDR") {
            image.width = be32(&data[0]);
            image.height = be32(&data[4]);
            EXPECT_EQ(data[8], 8);  // bits
            EXPECT_EQ(data[9], 6);  // RGBA
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data.begin(), data.end());
        }
        at += 12 + length;
    }
    // Each decoded row is one filter byte followed by width*4 bytes, so 32 pixels give 129.
    const std::size_t stride = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    // With no actual-size pointer, libdeflate succeeds only when the output fills raw exactly, so
    // a wrong image size also fails here.
    EXPECT_EQ(libdeflate_zlib_decompress(decompressor.get(), idat.data(), idat.size(), raw.data(), raw.size(), nullptr),
              LIBDEFLATE_SUCCESS);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Filter type 0 stores the row bytes as they are, so skipping the filter byte leaves the
        // pixels.
        EXPECT_EQ(raw[y * (stride + 1)], 0);
        image.rgba.insert(image.rgba.end(), raw.begin() + y * (stride + 1) + 1, raw.begin() + (y + 1) * (stride + 1));
    }
    return image;
}

std::array<std::uint8_t, 4> pixel(const shell::Icon& icon, std::uint32_t x, std::uint32_t y) {
    // Pixels are stored row by row, four bytes each, so (16, 16) on a 32-wide icon starts at byte
    // (16*32+16)*4 = 2112.
    const auto* p = &icon.rgba[(y * icon.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ConfigIcons, WindowIconIsAGoldStarOnANavySquare) {
    const shell::Icon icon = default_window_icon();
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);

    using Px = std::array<std::uint8_t, 4>;
    EXPECT_EQ(pixel(icon, 16, 16), (Px{0xD9, 0xA8, 0x6C, 255}));  // centre: the star
    EXPECT_EQ(pixel(icon, 16, 1), (Px{0x2E, 0x3A, 0x59, 255}));   // above the star's top point
    EXPECT_EQ(pixel(icon, 1, 16), (Px{0x2E, 0x3A, 0x59, 255}));
    for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
        EXPECT_EQ(pixel(icon, x, y)[3], 0) << x << "," << y;  // transparent corners
    }
    int rim = 0;  // partly covered pixels along the rounded corners
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const auto alpha = pixel(icon, x, y)[3];
            rim += alpha > 0 && alpha < 255;
        }
    }
    EXPECT_GE(rim, 8);
    // Left-right and top-bottom symmetric, as the artwork is.
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            // Each pixel is compared with its mirror column and its mirror row; for example, x 3
            // pairs with x 28.
            ASSERT_EQ(pixel(icon, x, y), pixel(icon, 31 - x, y));
            ASSERT_EQ(pixel(icon, x, y), pixel(icon, x, 31 - y));
        }
    }
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | std::uint32_t{le16(p + 2)} << 16; }

TEST(ConfigIcons, CommittedExecutableIconMatchesTheWindowIconArtwork) {
    // Six PNG images of 16 to 256 pixels behind the ICO directory.
    const auto ico = read_file(ZELVANTO_TEST_RESOURCE_ICON);
    // Six bytes of ICO header plus six 16-byte directory entries must be present before any entry
    // is read.
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    // Bytes 2-3 hold the type, 1 for an icon, and bytes 4-5 hold the image count, both
    // little-endian.
    EXPECT_EQ(le16(&ico[2]), 1);  // icon
    ASSERT_EQ(le16(&ico[4]), 6);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        const auto* entry = &ico[6 + 16 * i];
        // A width byte of 0 encodes 256, the one listed size that does not fit in a byte.
        const std::uint32_t width = entry[0] == 0 ? 256 : entry[0];
        EXPECT_EQ(width, sizes[i]);
        EXPECT_EQ(le16(entry + 6), 32);  // bits per pixel
        // Bytes 8 and 12 of an entry give the image's length and its offset in the file.
        const std::uint32_t length = le32(entry + 8);
        const std::uint32_t offset = le32(entry + 12);
        ASSERT_LE(std::size_t{offset} + length, ico.size());
        const auto image = decode_png(std::span(ico).subspan(offset, length));
        EXPECT_TRUE(image.rgba == icons::render_icon(sizes[i])) << "ico image " << sizes[i] << ": run zelvanto-config-icons";
    }
}

// The packaging icons show the page's moon artwork (app/public/icon.svg), not
// the window icon's star: a pale moon at the centre, transparent corners.
TEST(ConfigIcons, PackagingIconsShowThePageArtwork) {
    const std::filesystem::path dir = ZELVANTO_TEST_ICONS;
    for (auto [file, size] : {std::pair{"32x32.png", 32u}, {"128x128.png", 128u}, {"128x128@2x.png", 256u}}) {
        SCOPED_TRACE(file);
        const auto png = read_file(dir / file);
        // At least 26 bytes are needed to reach the colour-type byte: 8 signature bytes, then a
        // 4-byte length and 4-byte type, then width, height, bit depth and colour type at 16, 20,
        // 24 and 25.
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
        EXPECT_EQ(be32(&png[16]), size);
        EXPECT_EQ(be32(&png[20]), size);
        EXPECT_EQ(png[24], 8);  // bits
        EXPECT_EQ(png[25], 6);  // RGBA
    }

    // Seven bitmaps of 16 to 256 pixels, 32 bits with alpha; the centre of
    // the 32-pixel one is the moon and its corner is clear.
    const auto ico = read_file(dir / "icon.ico");
    ASSERT_GE(ico.size(), 6u + 7 * 16);
    ASSERT_EQ(le16(&ico[4]), 7);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 128, 256};
    for (int i = 0; i < 7; ++i) {
        const auto* entry = &ico[6 + 16 * i];
        EXPECT_EQ(entry[0] == 0 ? 256u : entry[0], sizes[i]);
        const std::uint32_t offset = le32(entry + 12);
        ASSERT_LE(std::size_t{offset} + 40, ico.size());
        const auto* header = &ico[offset];  // BITMAPINFOHEADER, no compression
        // The header size field reads 40, the bit count sits at byte 14, and compression sits at
        // byte 16, where 0 means uncompressed.
        EXPECT_EQ(le32(header), 40u);
        EXPECT_EQ(le16(header + 14), 32);
        EXPECT_EQ(le32(header + 16), 0u);
        if (sizes[i] != 32) continue;
        // Rows run bottom to top, pixels as BGRA.
        const auto* pixels = header + 40;
        // This is row 16 counted from the bottom, column 16. B, G and R above 0xC0 make it pale,
        // and alpha 255 makes it opaque.
        const auto* centre = pixels + (16 * 32 + 16) * 4;
        EXPECT_GT(centre[0], 0xC0);
        EXPECT_GT(centre[1], 0xC0);
        EXPECT_GT(centre[2], 0xC0);
        EXPECT_EQ(centre[3], 255);
        // Because rows run bottom to top, the first stored pixel is the bottom-left corner, and
        // its alpha must be 0.
        EXPECT_EQ(pixels[3], 0);
    }

    const auto icns = read_file(dir / "icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    // The four-byte magic is followed by the whole file's length, big-endian.
    EXPECT_EQ(be32(&icns[4]), icns.size());
}

}  // namespace
}  // namespace zelvanto::config
