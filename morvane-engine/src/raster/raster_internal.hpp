#pragma once
// Pieces shared by the shape and text rasterisers.

#include "morvane/engine/raster/generator_raster.hpp"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace morvane::engine::raster_detail {

inline constexpr std::string_view kLogTarget = "morvane_engine::generator_raster";

// Style sizes are in pixels of a 1080-line canvas.
inline float reference_scale(std::uint32_t canvas_height) { return static_cast<float>(canvas_height) / 1080.0f; }

// Wraps finished straight-alpha pixels as a raster and measures its content.
CachedRaster finish_raster(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

CachedRaster transparent_raster(std::uint32_t width, std::uint32_t height);

// Fills the path that `trace` builds with `colour` (anti-aliased, non-zero
// winding, source-over, identity transform) into a fresh premultiplied pixmap
// and writes it over `raster` as straight alpha. Returns false, leaving the
// raster untouched, when the pixmap cannot be created.
bool fill_path(std::span<std::uint8_t> raster, std::uint32_t width, std::uint32_t height, models::Rgba colour,
               const std::function<void(cairo_t*)>& trace);

CachedRaster render_shape(const models::Generator::Shape& shape, std::uint32_t canvas_width,
                          std::uint32_t canvas_height);

}  // namespace morvane::engine::raster_detail
