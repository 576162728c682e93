#include "morvane/interface/geometry/clip_decorations.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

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

// A reversed clip shows its tiles mirrored, in playing order, and asks for
// the columns whose source is in view.
TEST(ClipDecorations, ReversedStripsAreMirrored) {
    const struct {
        float x, width, clip_width;
        bool reversed;
        float shown_x;
    } tiles[] = {
        {0, 100, 1000, false, 0},    {0, 100, 1000, true, 900}, {900, 100, 1000, true, 0},
        {-40, 100, 1000, true, 940}, {250, 64, 600, true, 286}, {250, 64, 600, false, 250},
    };
    for (const auto& t : tiles)
        EXPECT_FLOAT_EQ(strip_tile_x(t.x, t.width, t.clip_width, t.reversed), t.shown_x) << t.x << " " << t.reversed;

    const struct {
        double from, to, clip_width;
        bool reversed;
        std::int32_t first, last;
    } views[] = {
        // A 2000 px clip seen from 0 to 600: columns 0 to 2 forward; reversed
        // the source of the pixels 1400 to 2000, columns 5 to 7.
        {0, 600, 2000, false, 0, 2},
        {0, 600, 2000, true, 5, 7},
        // Scrolled to the clip's left, the view starts before it.
        {-300, 300, 2000, true, 6, 8},
        {1800, 2400, 2000, true, -2, 0},
    };
    for (const auto& v : views) {
        EXPECT_EQ(first_strip_column(v.from, v.to, v.clip_width, v.reversed), v.first) << v.from << " " << v.reversed;
        EXPECT_EQ(last_strip_column(v.from, v.to, v.clip_width, v.reversed), v.last) << v.from << " " << v.reversed;
    }
}

TEST(ClipDecorations, FadeWidthsFollowTheDragInsideTheClip) {
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 30, 1), 2.0);
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 30000, 1001), 2.002);
    EXPECT_DOUBLE_EQ(clip_duration_secs(60, 0, 1), 0.0);
    // 0.5 s of a 2 s clip 200 px wide.
    EXPECT_FLOAT_EQ(fade_width(0.5f, 2.0, 200), 50);
    EXPECT_FLOAT_EQ(fade_width(0.5f, 0.0, 200), 0);
    // A 60-tick clip at 3.5 px per tick: the knob's travel is whole ticks,
    // so the fade it shows is one the project keeps; released at the clip's
    // end the fade lasts the whole clip, before its start there is none.
    const struct {
        std::int32_t stored;
        double dx, zoom;
        std::int32_t held;
    } drags[] = {
        {15, 0, 3.5, 15},    {15, 6, 3.5, 17},      // 1.71 ticks
        {15, 5.25, 3.5, 17}, {15, -5.25, 3.5, 13},  // halves away from zero
        {15, 1.7, 3.5, 15},  {15, 300, 3.5, 60},
        {15, -80, 3.5, 0},   {90, 0, 3.5, 60},  // a fade longer than the clip shows the clip
        {15, 30, 0, 15},                        // no zoom, no travel
    };
    for (const auto& d : drags) EXPECT_EQ(fade_drag_ticks(d.stored, d.dx, d.zoom, 60), d.held) << d.dx;
    EXPECT_EQ(fade_drag_ticks(15, 300, 3.5, 0), 0);
}

// The row carries fades in seconds; the knob starts from the ticks the
// project keeps, which survive the trip through a float at any rate.
TEST(ClipDecorations, StoredFadesBackToTheirTicks) {
    for (const std::int32_t ticks : {0, 1, 5, 7, 299, 54000}) {
        for (const auto& [num, den] : {std::pair{30, 1}, std::pair{24, 1}, std::pair{30000, 1001}}) {
            const auto secs = static_cast<float>(clip_duration_secs(ticks, num, den));
            EXPECT_EQ(fade_ticks(secs, num, den), ticks) << ticks << " at " << num << "/" << den;
        }
    }
    EXPECT_EQ(fade_ticks(0.1806f, 30, 1), 5);
    EXPECT_EQ(fade_ticks(1.0f, 0, 1), 0);
    EXPECT_EQ(fade_ticks(1.0f, 30, 0), 0);
    EXPECT_EQ(fade_ticks(std::numeric_limits<float>::quiet_NaN(), 30, 1), 0);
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
