#include "morvane/interface/geometry/clip_decorations.hpp"

#include <gtest/gtest.h>

namespace morvane::ui::geometry {
namespace {

TEST(ClipDecorations, StripColumnsAndAudioBand) {
    // Columns are 256 px wide and counted from the clip's left edge, so a
    // view scrolled to the clip's left has column -1 on its left.
    const struct {
        double offset;
        std::int32_t column;
    } columns[] = {{0, 0}, {255.9, 0}, {256, 1}, {-0.1, -1}, {-256, -1}, {-256.1, -2}, {1e12, 2147483647}};
    for (const auto& c : columns) EXPECT_EQ(strip_column(c.offset), c.column) << c.offset;
    // A third of the body, never more than 26 px.
    EXPECT_FLOAT_EQ(audio_band_height(55), 18.7f);
    EXPECT_FLOAT_EQ(audio_band_height(100), 26);
    EXPECT_FLOAT_EQ(audio_band_height(0), 0);
}

TEST(ClipDecorations, FadeWidthsFollowTheDragInsideTheClip) {
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 30, 1), 2.0);
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 30000, 1001), 2.002);
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 0, 1), 0.0);
    // 0.5 s of a 2 s clip 200 px wide.
    EXPECT_FLOAT_EQ(fade_width(0.5f, 2.0, 200), 50);
    EXPECT_FLOAT_EQ(fade_width(0.5f, 0.0, 200), 0);
    const struct {
        float stored, dx, width, shown;
    } drags[] = {{50, 0, 200, 50}, {50, 30, 200, 80}, {50, 180, 200, 200}, {50, -80, 200, 0}, {10, 5, 0, 0}};
    for (const auto& d : drags) EXPECT_FLOAT_EQ(fade_drag_width(d.stored, d.dx, d.width), d.shown) << d.dx;
    // Released at the clip's end the fade lasts the whole clip; a clip
    // without a width stores nothing.
    EXPECT_DOUBLE_EQ(fade_secs(200, 200, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(fade_secs(50, 200, 2.0), 0.5);
    EXPECT_DOUBLE_EQ(fade_secs(0, 200, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(fade_secs(5, 0, 2.0), 0.0);
}

TEST(ClipDecorations, ShapeSwatchWidth) {
    EXPECT_FLOAT_EQ(swatch_width(200, 55), 38.5f);
    EXPECT_FLOAT_EQ(swatch_width(30, 55), 22);
    EXPECT_LE(swatch_width(8, 55), 0);
}

TEST(ClipDecorations, KeyframeDragTargetStaysOnTheClip) {
    const struct {
        std::int32_t origin;
        double dx, zoom;
        std::int32_t target;
    } cases[] = {
        {1100, 30, 0.25, 1220},                                 // 30 px at 0.25 px per tick is 120 ticks
        {1100, 0.125, 0.25, 1101},                              // half a tick goes away from zero
        {1100, -0.125, 0.25, 1099}, {1100, 10000, 0.25, 1999},  // the clip's last tick
        {1100, -10000, 0.25, 1000},                             // its first tick
        {2000, 0, 0.25, 1999},                                  // a mark at the clip's end clamps back
        {900, 0, 0.25, 1000},       {1100, 30, 0, 1100},        // no zoom, no travel
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyframe_drag_target(c.origin, c.dx, c.zoom, 1000, 1000), c.target) << c.origin << " " << c.dx;
}

TEST(ClipDecorations, VolumeCurveStretchedToTheClip) {
    const std::vector<CurvePoint> points = volume_curve_points("M 0 500 L 500 0 L1000 1000", 200, 50);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], (CurvePoint{0, 25}));
    EXPECT_EQ(points[1], (CurvePoint{100, 0}));
    EXPECT_EQ(points[2], (CurvePoint{200, 50}));
    // Anything but a move followed by lines draws nothing.
    for (const char* bad : {"", "L 0 0", "M 0 0 M 1 1", "M 0", "M 0 0 L x 1", "M 0 0 C 1 1"})
        EXPECT_TRUE(volume_curve_points(bad, 200, 50).empty()) << bad;
}

}  // namespace
}  // namespace morvane::ui::geometry
