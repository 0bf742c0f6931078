// Writers of the image containers the packaging needs: PNG (RGBA, 8 bits),
// ICO and ICNS holding PNG images.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zelvanto::icons {

std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> rgba);

// Images of `size` pixels square, each a PNG file.
using SizedPng = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

std::vector<std::uint8_t> make_ico(const std::vector<SizedPng>& images);

// `images`: pairs of ICNS element type ("icp4", "ic07"...) and PNG file.
std::vector<std::uint8_t> make_icns(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& images);

}  // namespace zelvanto::icons
