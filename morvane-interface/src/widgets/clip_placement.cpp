/*
 * Converts a clip's placement between the forms the controls use and the forms that are stored:
 * percents to fractions, and a crop box to edge insets and back. The comparisons tell whether an
 * edit changes anything, within a small tolerance.
 */
#include "morvane/interface/widgets/clip_placement.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::ui::widgets {

bool unchanged_value(double a, double b) {
    const double difference = std::abs(a - b);
    // A NaN compares false, so it counts as a change.
    return difference < kUnchangedTolerance;
}

// Every field must stay within the tolerance, so one changed or NaN field makes the whole
// transform count as changed.
bool transform_unchanged(const TransformValues& next, const TransformValues& current) {
    return unchanged_value(next.position_x, current.position_x) &&
           unchanged_value(next.position_y, current.position_y) && unchanged_value(next.anchor_x, current.anchor_x) &&
           unchanged_value(next.anchor_y, current.anchor_y) && unchanged_value(next.scale, current.scale) &&
           unchanged_value(next.rotation, current.rotation) && unchanged_value(next.opacity, current.opacity);
}

// A percent that is not a number counts as the bound it fails to compare
// with: the smallest scale, full opacity.
float scale_from_percent(double percent) {
    // The NaN is replaced before the comparison, so the result does not hang on the argument order
    // of std::max. Scale has no upper bound: 250 percent gives 2.5.
    if (std::isnan(percent)) percent = kScaleMinPercent;
    return static_cast<float>(std::max(percent, kScaleMinPercent) / 100.0);
}

float opacity_from_percent(double percent) {
    if (std::isnan(percent)) percent = 100.0;
    return static_cast<float>(std::min(std::max(percent, 0.0), 100.0) / 100.0);
}

CropInsets crop_insets(const CropBox& box) {
    // Written so that NaN fails the test.
    if (!(box.w > 0.0f) || !(box.h > 0.0f)) return {};
    // The right and bottom insets are what the box leaves over: x 0.1 and w 0.6 give a right inset
    // of 0.3. The sums are done in double to keep float rounding small.
    return {box.x, box.y, static_cast<float>(1.0 - static_cast<double>(box.x) - static_cast<double>(box.w)),
            static_cast<float>(1.0 - static_cast<double>(box.y) - static_cast<double>(box.h))};
}

CropBox crop_box(const CropInsets& insets) {
    const double w = 1.0 - static_cast<double>(insets.left) - static_cast<double>(insets.right);
    const double h = 1.0 - static_cast<double>(insets.top) - static_cast<double>(insets.bottom);
    // Insets that meet or cross, such as 0.6 left and 0.5 right, would give a negative width; the
    // smallest extent is used instead.
    return {insets.left, insets.top, std::max(static_cast<float>(w), kCropMinExtent),
            std::max(static_cast<float>(h), kCropMinExtent)};
}

float crop_edge_from_percent(double percent) {
    return static_cast<float>(std::max(std::min(percent, kCropEdgeMaxPercent), 0.0) / 100.0);
}

bool crop_unchanged(const CropInsets& next, const CropInsets& current) {
    return unchanged_value(next.left, current.left) && unchanged_value(next.top, current.top) &&
           unchanged_value(next.right, current.right) && unchanged_value(next.bottom, current.bottom);
}

}  // namespace morvane::ui::widgets
