#pragma once
// The preview panel's own numbers: the canvas fitted into the viewport, where
// a delivered frame is drawn inside its box, which selection handle lies under
// the pointer, the zoom badge and rotation read-out texts' numbers, and the
// full-screen preview's scrub slider and auto-hiding controls.

#include "morvane/interface/geometry/preview_view.hpp"

#include <cstdint>

namespace morvane::ui::geometry {

struct FitSize {
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The canvas at zoom 1: as large as fits into the view with its aspect kept.
// The aspect is taken in double precision; a minimum operand that is not a
// number is ignored, so a canvas height of 0 gives the view's width and a
// height of 0 instead of a division by zero.
FitSize fit_canvas(float view_width, float view_height, float canvas_width, float canvas_height);

struct FrameRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// Where an image is drawn inside a box with its aspect kept, centred: a frame
// whose aspect differs from the canvas is letterboxed. Empty for an empty
// box or image.
FrameRect contain_rect(float box_width, float box_height, float image_width, float image_height);

// A wheel turn in logical pixels, each axis converted by wheel_pixels
// (wheel.hpp).
struct WheelPixels {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const WheelPixels&, const WheelPixels&) = default;
};
WheelPixels wheel_pixels(double angle_x, double angle_y, double pixel_x, double pixel_y);

// Handle zones of the selection box under a press, in the order they are
// tested: the rotation handle wins over the anchor mark, the anchor mark over
// the corners.
enum class HandleZone : std::int32_t {
    none = 0,
    corner_1 = 1,  // top-left
    corner_2 = 2,  // top-right
    corner_3 = 3,  // bottom-right
    corner_4 = 4,  // bottom-left
    rotation = 5,
    anchor = 6,
};

// A handle is grabbed within this many logical pixels of its centre, the
// boundary included.
inline constexpr double kHandleRadius = 10.0;

HandleZone handle_zone(const PreviewSelectionBox& box, float x, float y);

// The zoom in whole percent, halves away from zero (0.125 gives 13).
std::int32_t zoom_percent(double zoom);
// The badge is filled while the zoom is not the fitted one.
bool zoom_badge_filled(double zoom);

// Whole degrees of the rotation read-out, halves away from zero.
std::int32_t rotation_degrees(double rotation);

// The full-screen scrub slider runs from 0 to 100 over the sequence. A
// playhead past the end gives more than 100; an empty sequence gives 0.
float scrub_value(std::int32_t playhead, std::int32_t duration_ticks);
// The playhead of a slider value, rounded to the nearest tick (halves away
// from zero).
std::int32_t scrub_playhead(double value, std::int32_t duration_ticks);

// The full-screen controls hide on the 13th timer tick without pointer
// activity; a pointer resting on the bar keeps them.
inline constexpr std::int32_t kControlsIdleTicks = 12;
struct IdleTick {
    std::int32_t idle_ticks = 0;
    bool hide = false;

    friend bool operator==(const IdleTick&, const IdleTick&) = default;
};
IdleTick controls_idle_tick(std::int32_t idle_ticks, bool bar_hovered);

}  // namespace morvane::ui::geometry
