#pragma once
// The numbers of the visual clip's transform and crop sections, free of Qt:
// the display units the rows show and the model units they send back, the
// crop's edge insets against the model's crop rectangle, and when a release
// changes nothing and so sends no edit.

#include <array>

namespace morvane::ui::widgets {

// A committed value closer than this to the stored one is no change: the
// release sends no edit.
inline constexpr double kUnchangedTolerance = 1e-6;
// The furthest a crop edge may move in, in percent: two opposite edges
// always leave a sliver of the picture.
inline constexpr double kCropEdgeMaxPercent = 49.0;
// The narrowest crop rectangle the model is sent, as a fraction of the frame.
inline constexpr float kCropMinExtent = 0.01f;
// The smallest scale a typed or dragged value reaches, in percent.
inline constexpr double kScaleMinPercent = 1.0;

// True when |a - b| < kUnchangedTolerance in double precision; a difference
// that is not a number is a change.
bool unchanged_value(double a, double b);

// The seven transform values in model units: position as canvas fractions,
// anchor as fractions of the clip, scale as a factor, rotation in degrees,
// opacity 0..1.
struct TransformValues {
    float position_x = 0.0f;
    float position_y = 0.0f;
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float scale = 0.0f;
    float rotation = 0.0f;
    float opacity = 0.0f;
};

// Whether every one of the seven values is an unchanged value.
bool transform_unchanged(const TransformValues& next, const TransformValues& current);

// The scale factor of a Scale row's percent, at least 1 %.
float scale_from_percent(double percent);
// The opacity of an Opacity row's percent, limited to 0..100 %.
float opacity_from_percent(double percent);

// A crop as the rows show it: how far each edge lies inside the frame, as
// fractions of the frame.
struct CropInsets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    friend bool operator==(const CropInsets&, const CropInsets&) = default;
};

// The model's crop rectangle, fractions of the frame.
struct CropBox {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    friend bool operator==(const CropBox&, const CropBox&) = default;
};

// The insets a stored rectangle shows. A rectangle without a positive width
// and height (not a number counts as not positive) shows no crop at all;
// right and bottom are worked out in double precision.
CropInsets crop_insets(const CropBox& box);
// The rectangle the model stores for these insets; width and height never
// fall below kCropMinExtent.
CropBox crop_box(const CropInsets& insets);
// The edge fraction a crop row's percent stands for: at most
// kCropEdgeMaxPercent, then at least 0.
float crop_edge_from_percent(double percent);
// Whether each of the four edges is an unchanged value.
bool crop_unchanged(const CropInsets& next, const CropInsets& current);

}  // namespace morvane::ui::widgets
