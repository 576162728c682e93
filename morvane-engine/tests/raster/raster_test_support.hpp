#pragma once
// Helpers shared by the raster tests: reading rasters back, styles, PNG files.

#include "morvane/engine/raster/generator_raster.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine::testing {

// Inclusive bounds of the pixels whose alpha is at least `threshold`.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    friend bool operator==(const Box&, const Box&) = default;
};

Box alpha_box(const CachedRaster& raster, std::uint8_t threshold = 1);

std::uint8_t alpha_at(const CachedRaster& raster, int x, int y);
models::Rgba pixel_at(const CachedRaster& raster, int x, int y);

// The alpha channel alone, row by row.
std::vector<std::uint8_t> alpha_plane(const CachedRaster& raster);

// DejaVu Sans at `size`, opaque white, no effects, wrapping on, centred.
models::TextStyle dejavu_style(float size);

models::Generator text_generator(std::string content, models::TextStyle style);

// Straight-alpha RGBA8 image in memory.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

Image image_of(const CachedRaster& raster);
bool write_png(const std::filesystem::path& path, const Image& image);
std::optional<Image> read_png(const std::filesystem::path& path);

}  // namespace morvane::engine::testing

namespace morvane::engine::testing {
// The image flattened onto a grey checkerboard, for looking at by eye.
Image on_checkerboard(const Image& image);
}  // namespace morvane::engine::testing
