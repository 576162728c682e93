// The two size rules of frame rendering: the composite canvas and the
// preview's scaled size.

#include "morvane/engine/composite.hpp"

#include "morvane/models/timeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::engine::composite {
namespace {

// Stands in when no footage gives a size. The chosen shape still applies to it, so 9x16 turns
// 1920x1080 into 1080x1920.
constexpr std::uint32_t kDefaultCanvasWidth = 1920;
constexpr std::uint32_t kDefaultCanvasHeight = 1080;
// Returned as the height without going through even_up, so it must itself be even.
constexpr std::uint32_t kPreviewMaxLines = 720;

// Odd sides grow by one pixel; the largest u32 (odd) stays even by losing one
// instead of wrapping to 0.
std::uint32_t even_up(std::uint64_t side) {
    constexpr std::uint64_t max_even = std::numeric_limits<std::uint32_t>::max() - 1;
    // Testing before the addition also caps shaped sides that have outgrown 32 bits, which the
    // narrowing cast would otherwise cut.
    if (side >= max_even) return static_cast<std::uint32_t>(max_even);
    return static_cast<std::uint32_t>(side + (side & 1));
}

// The largest width and height of the footage, before any shape is applied.
std::pair<std::uint32_t, std::uint32_t> footage_size(const models::Project& project) {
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
            // Stills and clips whose media is not in the pool have no say in the canvas size.
            if (source == project.media_pool.end() || source->second.is_image) continue;
            // Width and height are maximised separately: a 1920x1080 and a 1080x1920 clip together
            // give 1920x1920.
            max_w = std::max(max_w, source->second.width);
            max_h = std::max(max_h, source->second.height);
        }
    }
    if (max_w == 0 || max_h == 0) return {kDefaultCanvasWidth, kDefaultCanvasHeight};
    return {max_w, max_h};
}

}  // namespace

// Ignores the canvas aspect, unlike composite_canvas_size.
std::pair<std::uint32_t, std::uint32_t> auto_canvas_size(const models::Project& project) {
    const auto [w, h] = footage_size(project);
    return {even_up(w), even_up(h)};
}

std::pair<std::uint32_t, std::uint32_t> composite_canvas_size(const models::Project& project) {
    const models::Timeline& timeline = project.timeline;
    const auto [max_w, max_h] = footage_size(project);
    // Widened to 64 bits so that the multiplications below cannot overflow.
    const std::uint64_t w = max_w;
    const std::uint64_t h = max_h;
    // The shorter side of the footage is kept as the shorter side of every fixed shape, and the
    // other is derived from it.
    const std::uint64_t s = std::min(w, h);
    std::uint64_t out_w = w;
    std::uint64_t out_h = h;
    switch (timeline.canvas.aspect) {
        case models::CanvasAspect::Auto: break;
        case models::CanvasAspect::Ratio16x9:
            // Multiplying before dividing keeps the precision: 1000 gives 16000 / 9 = 1777, which
            // even_up makes 1778, whereas 16 / 9 alone would truncate to 1.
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
    // Only the height is limited, so a very wide, low picture keeps its width. A height of 0 also
    // leaves here, before the division.
    if (height <= kPreviewMaxLines) return {even_up(width), even_up(height)};
    // For 1366x768 this is 1280.625, rounded to 1281 and then evened to 1282.
    const double scaled = std::round(static_cast<double>(kPreviewMaxLines) / height * width);
    std::uint64_t x = 0;
    if (scaled > 0) {
        x = scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                ? std::numeric_limits<std::uint32_t>::max()
                : static_cast<std::uint64_t>(scaled);
    }
    // Keeps very narrow pictures from vanishing: 1x2000 scales to 0.36, rounds to 0 and becomes 2.
    if (x <= 2) x = 2;
    return {even_up(x), kPreviewMaxLines};
}

}  // namespace morvane::engine::composite
