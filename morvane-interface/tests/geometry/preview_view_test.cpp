// The preview viewport: view limits, clip placement, hit testing, the
// selection box and containment.

#include "morvane/interface/geometry/preview_view.hpp"
#include "geometry_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morvane::ui::geometry {
namespace {

using test::generated_clip;
using test::media_clip;
using test::sequence_of;
using test::track_of;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 1920 x 1080 canvas in a 960 x 540 viewport: half size, no letterbox.
const Viewport kHalf{.width = 960.0f, .height = 540.0f, .zoom = 1.0f};

TEST(PreviewView, ZoomAndPanStayWithinLimits) {
    struct Case {
        const char* name;
        PreviewView got;
        PreviewView expected;
    };
    const Viewport at2{.width = 960.0f, .height = 540.0f, .zoom = 2.0f, .pan_x = 100.0f, .pan_y = -50.0f};
    const Case cases[] = {
        {"zoom 20 gives 8", zoom_to(1920, 1080, kHalf, 480, 270, 20.0f), {0, 0, 8.0f}},
        {"zoom 0 gives 0.1", zoom_to(1920, 1080, kHalf, 480, 270, 0.0f), {0, 0, 0.1f}},
        {"zoom not a number gives 1", zoom_to(1920, 1080, kHalf, 480, 270, kNaN), {0, 0, 1.0f}},
        // At zoom 2 the canvas overhangs 480 px left and right, 270 up and down.
        {"pan kept", clamp_view(1920, 1080, at2), {100, -50, 2}},
        {"pan clamped to the overhang", pan_view(1920, 1080, at2, 500, -500), {480, -270, 2}},
        {"canvas smaller than the viewport: pan reset",
         clamp_view(1920, 1080, Viewport{.width = 960, .height = 540, .zoom = 0.5f, .pan_x = 30, .pan_y = -7}),
         {0, 0, 0.5f}},
        {"view zoom clamped before the limits",
         clamp_view(1920, 1080, Viewport{.width = 960, .height = 540, .zoom = 100, .pan_x = 5000, .pan_y = 0}),
         {(960 * 8 - 960) * 0.5f, 0, 8}},
        // About the viewport centre the pan scales by the zoom ratio.
        {"zoom about the centre", zoom_to(1920, 1080, at2, 480, 270, 4.0f), {200, -100, 4}},
        // About a focus 100 px right of centre that point stays put.
        {"zoom about a focus", zoom_to(1920, 1080, at2, 580, 270, 4.0f), {100, -100, 4}},
        {"zoom from zero keeps the pan", zoom_to(1920, 1080, Viewport{960, 540, 0, 10, 0}, 0, 0, 2), {10, 0, 2}},
        {"pan not a number is no pan", clamp_view(1920, 1080, Viewport{960, 540, 2, kNaN, 3}), {0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.got.pan_x, c.expected.pan_x);
        EXPECT_FLOAT_EQ(c.got.pan_y, c.expected.pan_y);
        EXPECT_FLOAT_EQ(c.got.zoom, c.expected.zoom);
    }
}

TEST(ClipPlacement, MediaFitsGeneratedKeepsItsContentSize) {
    // 1280 x 720 media on a 1920 x 1080 canvas: fitted up to the canvas.
    auto placed = clip_placement(media_clip("1", 0, 10, 1280, 720), 1920, 1080);
    EXPECT_EQ(placed.center, (std::array<float, 2>{960, 540}));
    EXPECT_EQ(placed.size, (std::array<float, 2>{1920, 1080}));
    // Without a source size the canvas size stands in.
    placed = clip_placement(media_clip("1", 0, 10, 0, 0), 1920, 1080);
    EXPECT_EQ(placed.size, (std::array<float, 2>{1920, 1080}));
    // A 400 x 300 text at scale 2: its content size, around the canvas centre.
    Clip text = generated_clip("2", "text", 0, 10, 400, 300);
    text.transform_scale = 2.0f;
    placed = clip_placement(text, 1920, 1080);
    EXPECT_EQ(placed.center, (std::array<float, 2>{960, 540}));
    EXPECT_EQ(placed.size, (std::array<float, 2>{800, 600}));
    // A crop cuts into the canvas-sized raster: the raster's size holds.
    text.crop_w = 0.5f;
    text.crop_h = 1.0f;
    placed = clip_placement(text, 1920, 1080);
    EXPECT_EQ(placed.size, (std::array<float, 2>{1920, 2160}));
    // Rotation in radians, opacity clamped; odd canvas sizes rounded.
    Clip turned = media_clip("3", 0, 10);
    turned.transform_rotation = 90.0f;
    turned.transform_opacity = 3.0f;
    placed = clip_placement(turned, 1919.6f, 1080.4f);
    EXPECT_FLOAT_EQ(placed.rotation, 90.0f * 0.017453292f);
    EXPECT_EQ(placed.opacity, 1.0f);
    EXPECT_FLOAT_EQ(placed.center[0], 960.0f);
}

// Two 400 x 300 rectangles: "upper" on track "t1" centred, "lower" on "t2"
// moved 300 canvas px right so that they overlap in x 1060..1160.
Sequence overlapping() {
    Clip upper = generated_clip("upper", "rect", 0, 30, 400, 300);
    Clip lower = generated_clip("lower", "rect", 0, 30, 400, 300);
    lower.transform_position_x = 300.0f / 1920.0f;
    return sequence_of({track_of("t1", TrackKind::Video, {upper}), track_of("t2", TrackKind::Video, {lower})});
}

// A canvas point as a viewport point of kHalf.
ViewPoint view(float canvas_x, float canvas_y) { return {canvas_x * 0.5f, canvas_y * 0.5f}; }

TEST(PreviewHitTest, FindsTheTopmostEligibleClip) {
    struct Case {
        const char* name;
        Sequence sequence;
        std::int32_t playhead;
        ViewPoint pointer;
        PreviewHit hit;
    };
    Sequence locked = overlapping();
    locked.tracks[0].locked = true;
    Sequence disabled = overlapping();
    disabled.tracks[0].enabled = false;
    Sequence audio = overlapping();
    audio.tracks[0].kind = TrackKind::Audio;
    Sequence adjustment = overlapping();
    adjustment.tracks[0].clips[0].generator_kind = "adjustment";
    Sequence zoomed = overlapping();
    zoomed.tracks[0].clips[0].transform_scale = 6.0f;  // 2400 x 1800: past the canvas
    const Viewport letterboxed{.width = 960.0f, .height = 740.0f, .zoom = 1.0f};
    Sequence near_limit = sequence_of(
        {track_of("t1", TrackKind::Video,
                  {generated_clip("late", "solid", std::numeric_limits<std::int32_t>::max() - 10, 100, 1920, 1080)})});
    const PreviewHit none;
    const Case cases[] = {
        {"overlap: the track listed first", overlapping(), 0, view(1100, 540), {"upper", "t1"}},
        {"only the lower one there", overlapping(), 0, view(1200, 540), {"lower", "t2"}},
        {"edge counts as inside", overlapping(), 0, view(760, 390), {"upper", "t1"}},
        {"just outside the edge", overlapping(), 0, view(758, 390), none},
        {"locked track never hit", locked, 0, view(1100, 540), {"lower", "t2"}},
        {"disabled track never hit", disabled, 0, view(1100, 540), {"lower", "t2"}},
        {"audio track never hit", audio, 0, view(1100, 540), {"lower", "t2"}},
        {"adjustment clip never hit", adjustment, 0, view(1100, 540), {"lower", "t2"}},
        {"playhead at the end is outside", overlapping(), 30, view(1100, 540), none},
        {"playhead before the start", overlapping(), -1, view(1100, 540), none},
        {"end near the 32-bit limit saturates",
         near_limit,
         std::numeric_limits<std::int32_t>::max() - 1,
         view(960, 540),
         {"late", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hit_test_in_viewport(c.sequence, c.playhead, c.pointer, kHalf), c.hit);
    }
    // The letterbox above the canvas hits nothing, even where a scaled-up
    // clip is drawn; the selected clip still contains the point.
    const ViewPoint in_letterbox{480.0f, 50.0f};  // canvas y -100
    EXPECT_EQ(hit_test_in_viewport(zoomed, 0, in_letterbox, letterboxed), none);
    EXPECT_TRUE(selected_clip_contains_in_viewport(zoomed, "upper", 0, in_letterbox, letterboxed));
    EXPECT_EQ(hit_test_in_viewport(zoomed, 0, {480.0f, 150.0f}, letterboxed), (PreviewHit{"upper", "t1"}));
}

TEST(PreviewHitTest, RotatedClipsAreTestedInTheirOwnFrame) {
    Sequence sequence = overlapping();
    sequence.tracks.pop_back();
    sequence.tracks[0].clips[0].transform_rotation = 90.0f;  // now 300 wide, 400 high
    EXPECT_EQ(hit_test_in_viewport(sequence, 0, view(960, 360), kHalf).clip_id, "upper");
    EXPECT_EQ(hit_test_in_viewport(sequence, 0, view(1140, 540), kHalf).clip_id, "");
}

TEST(PreviewSelectedContains, OnlyTheGivenHandledClip) {
    const Sequence sequence = overlapping();
    EXPECT_TRUE(selected_clip_contains_in_viewport(sequence, "lower", 0, view(1100, 540), kHalf));
    EXPECT_FALSE(selected_clip_contains_in_viewport(sequence, "lower", 0, view(800, 540), kHalf));
    EXPECT_FALSE(selected_clip_contains_in_viewport(sequence, "lower", 40, view(1100, 540), kHalf));
    EXPECT_FALSE(selected_clip_contains_in_viewport(sequence, "", 0, view(1100, 540), kHalf));
    EXPECT_FALSE(selected_clip_contains_in_viewport(sequence, "missing", 0, view(1100, 540), kHalf));
    Sequence locked = sequence;
    locked.tracks[1].locked = true;
    EXPECT_FALSE(selected_clip_contains_in_viewport(locked, "lower", 0, view(1100, 540), kHalf));
}

TEST(PreviewSelectionBox, CornersAnchorAndHandle) {
    const Sequence sequence = overlapping();
    const PreviewSelectionBox box = selection_box_in_viewport(sequence, "upper", 0, kHalf, false, {});
    ASSERT_TRUE(box.valid);
    // Canvas 760..1160 x 390..690, at half size.
    EXPECT_EQ((std::array{box.x1, box.y1, box.x2, box.y2, box.x3, box.y3, box.x4, box.y4}),
              (std::array<float, 8>{380, 195, 580, 195, 580, 345, 380, 345}));
    EXPECT_EQ(box.anchor_x, 480.0f);
    EXPECT_EQ(box.anchor_y, 270.0f);
    // 26 viewport px below the middle of the bottom edge.
    EXPECT_FLOAT_EQ(box.handle_x, 480.0f);
    EXPECT_FLOAT_EQ(box.handle_y, 345.0f + 26.0f);

    // Turned by 90 degrees the bottom edge faces left: the handle too.
    Sequence turned = sequence;
    turned.tracks[0].clips[0].transform_rotation = 90.0f;
    const PreviewSelectionBox side = selection_box_in_viewport(turned, "upper", 0, kHalf, false, {});
    EXPECT_NEAR(side.handle_x, 480.0f - 75.0f - 26.0f, 1e-3f);
    EXPECT_NEAR(side.handle_y, 270.0f, 1e-3f);
}

TEST(PreviewSelectionBox, FollowsTheGestureAndSkipsOnlyTheLockTest) {
    // 800 x 600 media fitted to 1440 x 1080.
    const Sequence media = sequence_of({track_of("t1", TrackKind::Video, {media_clip("m", 0, 30, 800, 600)})});
    const PreviewDragResolution gesture{.anchor_x = 0.0f,
                                        .anchor_y = 0.0f,
                                        .opacity = 0.3f,
                                        .position_x = 0.0f,
                                        .position_y = 0.0f,
                                        .rotation = 0.0f,
                                        .scale = 0.5f,
                                        .valid = true};
    // Anchor at the top-left corner, placed at the canvas centre, 720 x 540.
    const PreviewSelectionBox box = selection_box_in_viewport(media, "m", 0, kHalf, true, gesture);
    ASSERT_TRUE(box.valid);
    EXPECT_EQ((std::array{box.x1, box.y1, box.x3, box.y3}), (std::array<float, 4>{480, 270, 840, 540}));
    EXPECT_EQ(box.anchor_x, 480.0f);
    EXPECT_EQ(box.anchor_y, 270.0f);
    // Ignored while no gesture runs.
    EXPECT_EQ(selection_box_in_viewport(media, "m", 0, kHalf, false, gesture).x1, 120.0f);

    Sequence sequence = overlapping();
    sequence.tracks[0].locked = true;
    EXPECT_TRUE(selection_box_in_viewport(sequence, "upper", 0, kHalf, false, {}).valid);
    const PreviewSelectionBox none;
    EXPECT_EQ(selection_box_in_viewport(sequence, "upper", 30, kHalf, false, {}), none);
    EXPECT_EQ(selection_box_in_viewport(sequence, "", 0, kHalf, false, {}), none);
    sequence.tracks[0].enabled = false;
    EXPECT_EQ(selection_box_in_viewport(sequence, "upper", 0, kHalf, false, {}), none);
    sequence.tracks[1].clips[0].generator_kind = "adjustment";
    EXPECT_EQ(selection_box_in_viewport(sequence, "lower", 0, kHalf, false, {}), none);
    EXPECT_EQ(selection_box_in_viewport(sequence_of({}), "lower", 0, kHalf, false, {}), none);
}

}  // namespace
}  // namespace morvane::ui::geometry
