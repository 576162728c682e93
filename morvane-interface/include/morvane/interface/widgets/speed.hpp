#pragma once
// The numbers of a clip's speed sections, free of Qt: the eight rates the
// speed drop-down offers and how a speed maps to one of them, the fraction
// the reverse toggle re-sends, the speed-ramp presets and their keys, and the
// ramp view's geometry (bars, handles, the drag's speed) and its
// effective-speed line.

#include <array>
#include <string>
#include <string_view>

namespace morvane::ui::widgets {

// A speed as the fraction the edit worker takes.
struct SpeedFraction {
    int num = 1;
    int den = 1;

    friend bool operator==(const SpeedFraction&, const SpeedFraction&) = default;
};

struct SpeedPreset {
    std::string_view label;
    double value = 1.0;
    SpeedFraction fraction;
};

// In the order the drop-down lists them.
inline constexpr std::array<SpeedPreset, 8> kSpeedPresets{{
    {"0.25x", 0.25, {1, 4}},
    {"0.5x", 0.5, {1, 2}},
    {"0.75x", 0.75, {3, 4}},
    {"1x", 1.0, {1, 1}},
    {"1.5x", 1.5, {3, 2}},
    {"2x", 2.0, {2, 1}},
    {"3x", 3.0, {3, 1}},
    {"4x", 4.0, {4, 1}},
}};

// A speed closer than this to a preset shows as that preset.
inline constexpr double kSpeedPresetTolerance = 0.001;

// The label of the first preset within the tolerance of `speed`; empty for
// any other speed, a speed that is not a number included.
std::string_view speed_preset_label(double speed);
// The fraction of a preset label (exact match); 1/1 for any other text.
SpeedFraction speed_preset_fraction(std::string_view label);
// The fraction that toggling the direction re-sends: a preset's own
// fraction, else the speed in hundredths (halves away from zero, saturating
// at the int range; a speed that is not a number gives 0/100).
SpeedFraction reverse_fraction(double speed);

struct RampPreset {
    std::string_view label;
    std::string_view key;
};

// In the order the drop-down lists them; "Normal" removes the ramp.
inline constexpr std::array<RampPreset, 6> kRampPresets{{
    {"Normal", ""},
    {"Ramp up", "ramp_up"},
    {"Ramp down", "ramp_down"},
    {"Montage", "montage"},
    {"Hero", "hero"},
    {"Bullet", "bullet"},
}};

// The key sent for a chosen label (exact match); empty, which removes the
// ramp, for "Normal" and any other text.
std::string_view ramp_preset_key(std::string_view label);

// The ramp view: speeds from 0 at its bottom to kRampTopSpeed at its top.
inline constexpr double kRampViewHeight = 104.0;
inline constexpr double kRampTopSpeed = 4.0;
// The slowest speed a dragged handle asks for.
inline constexpr double kRampMinDragSpeed = 0.1;
// The curve is sampled at kRampSampleSteps + 1 evenly spaced points.
inline constexpr int kRampSampleSteps = 48;
// Keyframe positions are per mille of the clip.
inline constexpr double kRampTickSpan = 1000.0;
inline constexpr double kRampHandleSize = 12.0;

// How far above the view's bottom a speed is drawn; speeds past the top
// stay on it.
double ramp_speed_height(double speed);
// Where a speed is drawn, from the view's top: speed 1 lies on 78.
double ramp_speed_y(double speed);

struct RampBar {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    friend bool operator==(const RampBar&, const RampBar&) = default;
};

// The bar of sample `index` in a view `view_width` wide. Neighbours overlap
// by a pixel so no gap shows; the last sample starts at the right edge.
RampBar ramp_bar(int index, double speed, double view_width);
// The left edge of the handle of a keyframe at `tick` per mille, centred on it.
double ramp_handle_x(double tick, double view_width);
// The top edge of a handle showing `speed`, centred on its height.
double ramp_handle_y(double speed);
// The speed under a dragged pointer `pointer_y` below the view's top, kept
// between kRampMinDragSpeed and kRampTopSpeed.
double ramp_drag_speed(double pointer_y);

// "Effective speed 1.24×.": the curve's mean rounded to hundredths (halves
// away from zero), written in its shortest single-precision form.
std::string effective_speed_text(float average);

}  // namespace morvane::ui::widgets
