/*
 * Converts a playback speed into what speed controls show: a preset label, an integer fraction,
 * positions on a ramp graph and a line of text. The label and fraction lookups walk one preset
 * table, and an empty label means no match. The ramp functions share one linear scale from speed
 * to height, and ramp_drag_speed runs it backwards within limits.
 */
#include "morvane/interface/widgets/speed.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace morvane::ui::widgets {

std::string_view speed_preset_label(double speed) {
    for (const SpeedPreset& preset : kSpeedPresets) {
        // A NaN fails every comparison, so it matches no preset.
        if (std::abs(speed - preset.value) < kSpeedPresetTolerance) return preset.label;
    }
    return {};
}

SpeedFraction speed_preset_fraction(std::string_view label) {
    for (const SpeedPreset& preset : kSpeedPresets) {
        if (preset.label == label) return preset.fraction;
    }
    return {};
}

// A speed near a preset takes the preset's own fraction; others become hundredths, unreduced, so
// 1.37 gives 137/100 if no preset is near. The limits are tested before the cast because
// converting an out-of-range double to int is undefined. NaN leaves 0/100.
SpeedFraction reverse_fraction(double speed) {
    const std::string_view label = speed_preset_label(speed);
    if (!label.empty()) return speed_preset_fraction(label);
    const double hundredths = std::round(speed * 100.0);
    int num = 0;
    if (hundredths >= static_cast<double>(std::numeric_limits<int>::max())) {
        num = std::numeric_limits<int>::max();
    } else if (hundredths <= static_cast<double>(std::numeric_limits<int>::min())) {
        num = std::numeric_limits<int>::min();
    } else if (!std::isnan(hundredths)) {
        num = static_cast<int>(hundredths);
    }
    return {num, 100};
}

std::string_view ramp_preset_key(std::string_view label) {
    for (const RampPreset& preset : kRampPresets) {
        if (preset.label == label) return preset.key;
    }
    return {};
}

double ramp_speed_height(double speed) { return kRampViewHeight / kRampTopSpeed * std::min(speed, kRampTopSpeed); }

double ramp_speed_y(double speed) { return kRampViewHeight - ramp_speed_height(speed); }

RampBar ramp_bar(int index, double speed, double view_width) {
    const double step = view_width / kRampSampleSteps;
    const double height = ramp_speed_height(speed);
    // Each bar is one unit wider than its step, so neighbours overlap and no seam shows.
    return {step * index, kRampViewHeight - height, step + 1.0, height};
}

double ramp_handle_x(double tick, double view_width) { return view_width * tick / kRampTickSpan - kRampHandleSize / 2; }

double ramp_handle_y(double speed) { return ramp_speed_y(speed) - kRampHandleSize / 2; }

// Inverts ramp_speed_y: the top edge gives kRampTopSpeed, and the bottom edge gives 0, raised to
// kRampMinDragSpeed.
double ramp_drag_speed(double pointer_y) {
    const double speed = kRampTopSpeed * (1.0 - pointer_y / kRampViewHeight);
    return std::max(std::min(speed, kRampTopSpeed), kRampMinDragSpeed);
}

std::string effective_speed_text(float average) {
    double rounded = std::round(static_cast<double>(average) * 100.0) / 100.0;
    // A mean that rounds to nothing reads "0", not "-0".
    if (rounded == 0.0) rounded = 0.0;
    // Shortest text that reads back as the same float, never with an exponent.
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<float>(rounded), std::chars_format::fixed);
    std::string text = "Effective speed ";
    text.append(digits, result.ptr);
    text += "\u00d7.";
    return text;
}

}  // namespace morvane::ui::widgets
