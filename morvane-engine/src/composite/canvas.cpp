// The two size rules of frame rendering and the two placement formulas. The
// preview viewport's hit-testing calls the placements too, so every float
// step here runs in 32-bit floats in one fixed order: a click must land on
// exactly the pixels the compositor drew.

#include "morvane/engine/composite.hpp"

#include "morvane/models/timeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::engine::composite {
namespace {

constexpr std::uint32_t kDefaultCanvasWidth = 1920;
constexpr std::uint32_t kDefaultCanvasHeight = 1080;
constexpr std::uint32_t kPreviewMaxLines = 720;
constexpr float kDegreesToRadians = 0.017453292f;

// Odd sides grow by one pixel; the largest u32 (odd) stays even by losing one
// instead of wrapping to 0.
std::uint32_t even_up(std::uint64_t side) {
    constexpr std::uint64_t max_even = std::numeric_limits<std::uint32_t>::max() - 1;
    if (side >= max_even) return static_cast<std::uint32_t>(max_even);
    return static_cast<std::uint32_t>(side + (side & 1));
}

compositor::LayerPlacement place(const models::ClipTransform& transform, float width, float height,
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
    return compositor::LayerPlacement{
        .center = {center_x, center_y},
        .size = {width, height},
        .rotation = theta,
        .opacity = std::clamp(transform.opacity, 0.0f, 1.0f),
    };
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> composite_canvas_size(const models::Project& project) {
    const models::Timeline& timeline = project.timeline;
    std::uint32_t max_w = 0;
    std::uint32_t max_h = 0;
    for (const models::TrackId& track_id : timeline.order) {
        const auto track = timeline.tracks.find(track_id);
        if (track == timeline.tracks.end() || track->second.kind != models::TrackKind::Video) continue;
        for (const auto& [clip_id, clip] : track->second.clips) {
            const auto* media = clip.content.as_media();
            if (media == nullptr) continue;
            const auto source = project.media_pool.find(media->media);
            if (source == project.media_pool.end() || source->second.is_image) continue;
            max_w = std::max(max_w, source->second.width);
            max_h = std::max(max_h, source->second.height);
        }
    }
    if (max_w == 0 || max_h == 0) {
        max_w = kDefaultCanvasWidth;
        max_h = kDefaultCanvasHeight;
    }

    const std::uint64_t w = max_w;
    const std::uint64_t h = max_h;
    const std::uint64_t s = std::min(w, h);
    std::uint64_t out_w = w;
    std::uint64_t out_h = h;
    switch (timeline.canvas.aspect) {
        case models::CanvasAspect::Auto: break;
        case models::CanvasAspect::Ratio16x9:
            out_w = s * 16 / 9;
            out_h = s;
            break;
        case models::CanvasAspect::Ratio9x16:
            out_w = s;
            out_h = s * 16 / 9;
            break;
        case models::CanvasAspect::Ratio1x1:
            out_w = s;
            out_h = s;
            break;
        case models::CanvasAspect::Ratio4x5:
            out_w = s;
            out_h = s * 5 / 4;
            break;
        case models::CanvasAspect::Ratio21x9:
            out_w = s * 21 / 9;
            out_h = s;
            break;
    }
    return {even_up(out_w), even_up(out_h)};
}

std::pair<std::uint32_t, std::uint32_t> preview_scaled_dims(std::uint32_t width, std::uint32_t height) {
    if (height <= kPreviewMaxLines) return {even_up(width), even_up(height)};
    const double scaled = std::round(static_cast<double>(kPreviewMaxLines) / height * width);
    std::uint64_t x = 0;
    if (scaled > 0) {
        x = scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                ? std::numeric_limits<std::uint32_t>::max()
                : static_cast<std::uint64_t>(scaled);
    }
    if (x <= 2) x = 2;
    return {even_up(x), kPreviewMaxLines};
}

compositor::LayerPlacement cropped_layer_placement(const models::ClipTransform& transform, std::uint32_t frame_width,
                                                   std::uint32_t frame_height, const models::CropRect& crop,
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

compositor::LayerPlacement generator_layer_placement(const models::ClipTransform& transform, std::uint32_t raster_width,
                                                     std::uint32_t raster_height, const models::CropRect& crop,
                                                     std::pair<std::uint32_t, std::uint32_t> canvas) {
    const float w = static_cast<float>(raster_width) * crop.w * transform.scale;
    const float h = static_cast<float>(raster_height) * crop.h * transform.scale;
    return place(transform, w, h, canvas);
}

}  // namespace morvane::engine::composite
