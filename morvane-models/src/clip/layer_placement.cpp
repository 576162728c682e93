// The two placement formulas. Every float step runs in 32-bit floats in one
// fixed order, so rendering and the viewport's hit-testing agree to the bit.

#include "morvane/models/layer_placement.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::models {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

LayerPlacement place(const ClipTransform& transform, float width, float height,
                     std::pair<std::uint32_t, std::uint32_t> canvas) {
    const float canvas_w = static_cast<float>(canvas.first);
    const float canvas_h = static_cast<float>(canvas.second);
    const float base_x = canvas_w * 0.5f + transform.position.x * canvas_w;
    const float base_y = canvas_h * 0.5f + transform.position.y * canvas_h;
    const float ox = (0.5f - transform.anchor_point.x) * width;
    const float oy = (0.5f - transform.anchor_point.y) * height;
    const float theta = transform.rotation * kDegreesToRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    float center_x = base_x + c * ox - s * oy;
    float center_y = base_y + s * ox + c * oy;
    // Unrotated layers start on a whole pixel, so an unscaled picture maps
    // texels to pixels one to one instead of blurring across two.
    if (transform.rotation == 0.0f) {
        center_x = std::round(center_x - width * 0.5f) + width * 0.5f;
        center_y = std::round(center_y - height * 0.5f) + height * 0.5f;
    }
    return LayerPlacement{
        .center = {center_x, center_y},
        .size = {width, height},
        .rotation = theta,
        .opacity = std::clamp(transform.opacity, 0.0f, 1.0f),
    };
}

}  // namespace

LayerPlacement cropped_layer_placement(const ClipTransform& transform, std::uint32_t frame_width,
                                       std::uint32_t frame_height, const CropRect& crop,
                                       std::pair<std::uint32_t, std::uint32_t> canvas) {
    const float cw = crop.w * static_cast<float>(frame_width);
    const float ch = crop.h * static_cast<float>(frame_height);
    float fit = 1.0f;
    if (cw > 0.0f && ch > 0.0f) {
        // fmin ignores a NaN operand.
        fit = std::fmin(static_cast<float>(canvas.first) / cw, static_cast<float>(canvas.second) / ch);
    }
    const float k = fit * transform.scale;
    return place(transform, cw * k, ch * k, canvas);
}

LayerPlacement generator_layer_placement(const ClipTransform& transform, std::uint32_t raster_width,
                                         std::uint32_t raster_height, const CropRect& crop,
                                         std::pair<std::uint32_t, std::uint32_t> canvas) {
    const float w = static_cast<float>(raster_width) * crop.w * transform.scale;
    const float h = static_cast<float>(raster_height) * crop.h * transform.scale;
    return place(transform, w, h, canvas);
}

}  // namespace morvane::models
