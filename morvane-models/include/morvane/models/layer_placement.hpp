#pragma once
// Where a clip's picture lands on the canvas. Rendering places its layers
// with these rules and the preview viewport hit-tests with them, so they live
// here, free of the GPU and of FFmpeg: a click must land on exactly the pixels
// the compositor drew.

#include "morvane/models/clip.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace morvane::models {

// Canvas pixels, origin top-left, y downwards.
struct LayerPlacement {
    std::array<float, 2> center{};
    std::array<float, 2> size{};
    float rotation = 0.0f;  // radians, clockwise
    float opacity = 1.0f;   // 0..1

    friend constexpr bool operator==(const LayerPlacement&, const LayerPlacement&) = default;
};

// A (cropped) picture fitted into the canvas keeping its aspect, then
// scaled, anchored, rotated and snapped.
LayerPlacement cropped_layer_placement(const ClipTransform& transform, std::uint32_t frame_width,
                                       std::uint32_t frame_height, const CropRect& crop,
                                       std::pair<std::uint32_t, std::uint32_t> canvas);

// A generator raster drawn at its own pixel size, never fitted.
LayerPlacement generator_layer_placement(const ClipTransform& transform, std::uint32_t raster_width,
                                         std::uint32_t raster_height, const CropRect& crop,
                                         std::pair<std::uint32_t, std::uint32_t> canvas);

}  // namespace morvane::models
