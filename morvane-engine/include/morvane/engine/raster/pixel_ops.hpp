#pragma once
// The rasteriser's own pixel operations on 8-bit masks and straight-alpha
// RGBA8 rasters. Text effects (shadow, outline, fill) are built from these
// rather than from a drawing library, so the pixels are the same on every
// platform.

#include "morvane/models/generator.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace morvane::engine {

// Horizontal box blur of radius r: each output is the sum over [x - r, x + r]
// (positions clamped to the row, so edge pixels repeat) divided by 2r + 1 with
// integer division; a uniform row stays unchanged.
std::vector<std::uint8_t> box_blur_h(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t radius);

// Output of height x width with out[x * height + y] = in[y * width + x].
std::vector<std::uint8_t> transpose(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height);

// The shadow's blur: three rounds of a horizontal and a vertical box blur of
// radius r (six blurs in all); the mask is returned unchanged for r = 0.
std::vector<std::uint8_t> shadow_blur(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t radius);

// Dilation by a square window: a horizontal maximum over [x - r, x + r], then
// a vertical maximum over [y - r, y + r]; positions outside are ignored.
std::vector<std::uint8_t> dilate(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t radius);

// Paints `colour` through `mask` (of the raster's size) onto a straight-alpha
// raster with source-over blending; raster pixel (x, y) takes the mask value
// at (x - dx, y - dy) when that lies inside the mask. 32-bit float arithmetic.
void composite_mask(std::span<std::uint8_t> raster, std::uint32_t width, std::uint32_t height,
                    std::span<const std::uint8_t> mask, models::Rgba colour, std::int32_t dx, std::int32_t dy);

// Copies a premultiplied pixmap in Cairo's ARGB32 layout (native-endian
// 0xAARRGGBB words, rows `stride` bytes apart) into a straight-alpha RGBA8
// raster of the same size.
void unpremultiply_argb32(std::span<const std::uint8_t> pixmap, std::uint32_t stride, std::span<std::uint8_t> raster,
                          std::uint32_t width, std::uint32_t height);

// One colour channel of that conversion: c / (a / 255), rounded, at most 255;
// 0 for a = 0 and c itself for a = 255.
std::uint8_t unpremultiply_channel(std::uint8_t c, std::uint8_t a);

struct ContentSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Size of the bounding box of the pixels whose alpha is not 0.
ContentSize content_size(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace morvane::engine
