// The program's icon artwork, drawn by code at any size: a gold four-pointed
// star on a navy square with rounded, anti-aliased corners. The build makes
// the compiled-in window icon and the packaging icons from it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zelvanto::icons {

struct Colour {
    std::uint8_t r, g, b;
};

inline constexpr Colour navy{0x2E, 0x3A, 0x59};
inline constexpr Colour gold{0xD9, 0xA8, 0x6C};

namespace detail {

enum class Paint { none, square, star };

// Which paint covers the point (x, y), in pixels of an image `size` wide.
inline Paint paint_at(double x, double y, double size) {
    // Square filling the image, corners rounded enough that the corner
    // pixels stay fully transparent at every size.
    const double radius = std::max(0.18 * size, 3.5);
    const double half = size / 2;
    const double cx = std::max(std::abs(x - half) - (half - radius), 0.0);
    const double cy = std::max(std::abs(y - half) - (half - radius), 0.0);
    if (cx * cx + cy * cy > radius * radius) return Paint::none;

    // Star with points up, right, down and left: fold into the octant
    // 0 <= v <= u, where its edge runs from (outer, 0) to (inner, inner).
    double u = std::abs(x - half) / size;
    double v = std::abs(y - half) / size;
    if (v > u) std::swap(u, v);
    constexpr double outer = 0.40;
    const double inner = 0.13 / std::sqrt(2.0);
    const double side = (inner - outer) * v - inner * (u - outer);
    return side >= 0 ? Paint::star : Paint::square;
}

inline std::uint8_t channel(double sum, int count) {
    return static_cast<std::uint8_t>(std::lround(sum / count));
}

}  // namespace detail

// size x size pixels, 8-bit RGBA, rows top to bottom; colours are straight
// (not premultiplied), each pixel's coverage sampled on a regular grid.
inline std::vector<std::uint8_t> render_icon(std::uint32_t size) {
    const int grid = size <= 64 ? 16 : 6;
    std::vector<std::uint8_t> rgba(std::size_t{size} * size * 4);
    for (std::uint32_t py = 0; py < size; ++py) {
        for (std::uint32_t px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0;
            int painted = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    const auto paint = detail::paint_at(px + (sx + 0.5) / grid, py + (sy + 0.5) / grid, size);
                    if (paint == detail::Paint::none) continue;
                    const Colour c = paint == detail::Paint::star ? gold : navy;
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++painted;
                }
            }
            auto* out = &rgba[(std::size_t{py} * size + px) * 4];
            if (painted > 0) {
                out[0] = detail::channel(r, painted);
                out[1] = detail::channel(g, painted);
                out[2] = detail::channel(b, painted);
            }
            out[3] = detail::channel(255.0 * painted, grid * grid);
        }
    }
    return rgba;
}

}  // namespace zelvanto::icons
