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
    const std::size_t stride = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> raw((stride + 1) * image.height);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    EXPECT_EQ(libdeflate_zlib_decompress(decompressor.get(), idat.data(), idat.size(), raw.data(), raw.size(), nullptr),
              LIBDEFLATE_SUCCESS);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        EXPECT_EQ(raw[y * (stride + 1)], 0);
        image.rgba.insert(image.rgba.end(), raw.begin() + y * (stride + 1) + 1, raw.begin() + (y + 1) * (stride + 1));
    }
    return image;
}

std::array<std::uint8_t, 4> pixel(const shell::Icon& icon, std::uint32_t x, std::uint32_t y) {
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
            ASSERT_EQ(pixel(icon, x, y), pixel(icon, 31 - x, y));
            ASSERT_EQ(pixel(icon, x, y), pixel(icon, x, 31 - y));
        }
    }
}

TEST(ConfigIcons, CommittedPackagingIconsMatchTheArtwork) {
    const std::filesystem::path dir = ZELVANTO_TEST_ICONS;
    for (auto [file, size] : {std::pair{"32x32.png", 32u}, {"128x128.png", 128u}, {"128x128@2x.png", 256u}}) {
        SCOPED_TRACE(file);
        const auto image = decode_png(read_file(dir / file));
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        EXPECT_TRUE(image.rgba == icons::render_icon(size)) << "run the zelvanto-config-icons target";
    }

    // Six PNG images of 16 to 256 pixels behind the ICO directory.
    const auto ico = read_file(dir / "icon.ico");
    ASSERT_GE(ico.size(), 6u + 6 * 16);
    EXPECT_EQ(ico[2] | ico[3] << 8, 1);  // icon
    ASSERT_EQ(ico[4] | ico[5] << 8, 6);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        const auto* entry = &ico[6 + 16 * i];
        const std::uint32_t width = entry[0] == 0 ? 256 : entry[0];
        EXPECT_EQ(width, sizes[i]);
        EXPECT_EQ(entry[6] | entry[7] << 8, 32);  // bits per pixel
        const std::uint32_t length = entry[8] | entry[9] << 8 | entry[10] << 16 | std::uint32_t{entry[11]} << 24;
        const std::uint32_t offset = entry[12] | entry[13] << 8 | entry[14] << 16 | std::uint32_t{entry[15]} << 24;
        ASSERT_LE(std::size_t{offset} + length, ico.size());
        const auto image = decode_png(std::span(ico).subspan(offset, length));
        EXPECT_TRUE(image.rgba == icons::render_icon(sizes[i])) << "ico image " << sizes[i];
    }

    const auto icns = read_file(dir / "icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    EXPECT_EQ(be32(&icns[4]), icns.size());
}

}  // namespace
}  // namespace zelvanto::config
