// Writers of the image containers the build needs: PNG (RGBA, 8 bits) and ICO
// holding PNG images.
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

}  // namespace zelvanto::icons
