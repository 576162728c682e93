#pragma once
// Rules the preview's hit-testing, gestures and inspector share.

#include "morvane/interface/rows/records.hpp"

#include <cmath>

namespace morvane::ui::geometry::detail {

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kFloatEpsilon = 1.1920929e-7f;

// Media, or a generated kind that draws a picture of its own (an adjustment
// clip, for one, only changes what lies below it).
inline bool has_picture(const Clip& clip) {
    return !clip.media_id.empty() || clip.generator_kind == "text" || clip.generator_kind == "rect" ||
           clip.generator_kind == "solid" || clip.generator_kind == "ellipse";
}

// A track whose clips the preview may show and handle; the selection box
// also draws clips of locked tracks.
inline bool is_visual(const Track& track) { return track.kind != TrackKind::Audio && track.enabled; }
inline bool is_handled(const Track& track) { return is_visual(track) && !track.locked; }

struct Vec {
    float x = 0.0f;
    float y = 0.0f;
};

// (x, y) turned by `theta` radians, clockwise on screen (y down).
inline Vec rotated(Vec v, float theta) {
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace morvane::ui::geometry::detail
