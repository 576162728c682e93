// Preview gestures: move with centre snapping, scale, anchor, rotate, nudge.

#include "morvane/interface/geometry/gestures.hpp"
#include "geometry_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace morvane::ui::geometry {
namespace {

using test::generated_clip;
using test::media_clip;
using test::sequence_of;
using test::track_of;

// 1920 x 1080 canvas at half size in the viewport.
const Viewport kHalf{.width = 960.0f, .height = 540.0f, .zoom = 1.0f};

// One 800 x 600 media clip (placed 1440 x 1080) at half scale, centred.
Sequence one_clip() {
    // The fit factor is the smaller of 1920/800 = 2.4 and 1080/600 = 1.8, which gives 1440 x 1080.
    // Half scale makes that 720 x 540 canvas pixels, or 360 x 270 in the kHalf viewport.
    Clip clip = media_clip("c", 0, 30, 800, 600);
    clip.transform_scale = 0.5f;
    return sequence_of({track_of("t", TrackKind::Video, {clip})});
}

TEST(PreviewGestures, OnlyHandledClipsGiveAResult) {
    // A default-constructed resolution stands for "no result". Comparing whole structs also proves
    // that a refused gesture leaves no stray value in another field.
    const PreviewDragResolution none;
    Sequence locked = one_clip();
    locked.tracks[0].locked = true;
    Sequence disabled = one_clip();
    disabled.tracks[0].enabled = false;
    Sequence audio = one_clip();
    audio.tracks[0].kind = TrackKind::Audio;
    const Sequence adjustment =
        sequence_of({track_of("t", TrackKind::Adjustment, {generated_clip("c", "adjustment", 0, 30, 0, 0)})});
    // Each sequence differs from a working one_clip() in its track alone, so a result here would
    // mean that a gesture skipped the check of the track's state or kind.
    for (const Sequence& s : {locked, disabled, audio, adjustment}) {
        EXPECT_EQ(resolve_drag_in_viewport(s, "c", 0, {0, 0}, {10, 10}, kHalf, 5), none);
        EXPECT_EQ(resolve_scale_in_viewport(s, "c", 0, {0, 0}, {10, 10}, kHalf), none);
        EXPECT_EQ(resolve_anchor_in_viewport(s, "c", 0, {0, 0}, {10, 10}, kHalf), none);
        EXPECT_EQ(resolve_rotate_in_viewport(s, "c", 0, {0, 0}, {10, 10}, kHalf, 5), none);
        EXPECT_EQ(nudge_clip(s, "c", 0, 1, 0), none);
    }
    EXPECT_EQ(nudge_clip(one_clip(), "", 0, 1, 0), none);
    EXPECT_EQ(nudge_clip(one_clip(), "other", 0, 1, 0), none);
    // The playhead need not lie inside the clip.
    EXPECT_TRUE(nudge_clip(one_clip(), "c", 500, 1, 0).valid);
}

TEST(PreviewGestures, MoveSnapsTheAnchorPointPerAxis) {
    // The anchor point starts on the canvas centre, viewport (480, 270).
    struct Case {
        const char* name;
        ViewPoint current;
        float snap_distance;
        float position_x;
        float position_y;
        bool snap_v;
        bool snap_h;
    };
    // One viewport pixel is two canvas pixels, and a position is a fraction of the canvas side: 20
    // px down is 40 canvas px, so 40/1080. snap_v reports the vertical centre line and so goes
    // with x; snap_h goes with y.
    const Case cases[] = {
        // 3 viewport px = 6 canvas px off in x; 20 viewport px off in y.
        {"x within the distance snaps, y does not", {483, 290}, 5, 0, 40.0f / 1080, true, false},
        {"y within the distance snaps, x does not", {520, 272}, 5, 80.0f / 1920, 0, false, true},
        {"distance 0 snaps only exactly on the line", {480, 300}, 0, 0, 60.0f / 1080, true, false},
        {"both beyond the distance", {500, 250}, 5, 40.0f / 1920, -40.0f / 1080, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag starts exactly on the anchor point, so c.current is also where that point would
        // land without snapping.
        const auto r = resolve_drag_in_viewport(one_clip(), "c", 0, {480, 270}, c.current, kHalf, c.snap_distance);
        ASSERT_TRUE(r.valid);
        EXPECT_FLOAT_EQ(r.position_x, c.position_x);
        EXPECT_FLOAT_EQ(r.position_y, c.position_y);
        EXPECT_EQ(r.snap_v, c.snap_v);
        EXPECT_EQ(r.snap_h, c.snap_h);
        // A drag that snaps back on both axes would count as unchanged, because the comparison is
        // with the clip's starting position of 0.
        EXPECT_EQ(r.changed, c.position_x != 0 || c.position_y != 0);
        EXPECT_EQ(r.center_x, 480.0f);
        EXPECT_EQ(r.center_y, 270.0f);
        EXPECT_EQ(r.scale, 0.5f);
        EXPECT_EQ(r.anchor_x, 0.5f);
    }
}

TEST(PreviewGestures, ScaleAboutThePivot) {
    const Sequence s = one_clip();
    // Pivot at viewport (480, 270).
    auto r = resolve_scale_in_viewport(s, "c", 0, {580, 270}, {680, 270}, kHalf);
    // The pointer's distance from the pivot goes from 100 to 200 px, so the scale doubles from 0.5
    // to 1.0.
    ASSERT_TRUE(r.valid);
    EXPECT_FLOAT_EQ(r.scale, 1.0f);
    EXPECT_TRUE(r.changed);
    // A scale result leaves the centre at its default 0, unlike a move, which reports the canvas
    // centre.
    EXPECT_EQ(r.center_x, 0.0f);
    // Towards the pivot: never below 0.05.
    r = resolve_scale_in_viewport(s, "c", 0, {580, 270}, {481, 270}, kHalf);
    // The distance shrinks from 100 to 1 px, which alone would give 0.5 / 100 = 0.005; the lower
    // limit takes over.
    EXPECT_FLOAT_EQ(r.scale, 0.05f);
    // The same distance: unchanged.
    EXPECT_FALSE(resolve_scale_in_viewport(s, "c", 0, {580, 270}, {480, 370}, kHalf).changed);
    // Starting on the pivot gives nothing.
    EXPECT_FALSE(resolve_scale_in_viewport(s, "c", 0, {480, 270}, {600, 270}, kHalf).valid);
}

TEST(PreviewGestures, RotateSnapsToRightAngles) {
    struct Case {
        float from;  // the clip's rotation
        float turn;  // degrees swept by the pointer
        float snap;
        float rotation;
    };
    // The snap distance is in degrees and applies to the resulting angle: 88 is 2 off 90, so 5
    // snaps it and 1 does not. Results are wrapped to above -180 and up to 180, so 170 + 15 = 185
    // becomes -175.
    const Case cases[] = {
        {0, 88, 5, 90},     {0, 88, 1, 88},      {0, -93, 5, -90},
        {0, 30, 5, 30},     {170, 10, 0, 180},  // -180 is reported as 180
        {170, 15, 0, -175}, {-100, -80, 2, 180}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Sequence s = one_clip();
        s.tracks[0].clips[0].transform_rotation = c.from;
        // Pivot at viewport (480, 270); sweep a circle of radius 100.
        const float a = c.turn * 0.017453292f;
        // Viewport y grows downwards, so a positive turn runs clockwise on screen. The start point
        // (580, 270) lies at angle 0, which makes c.turn the whole sweep.
        const ViewPoint current{480.0f + 100.0f * std::cos(a), 270.0f + 100.0f * std::sin(a)};
        const auto r = resolve_rotate_in_viewport(s, "c", 0, {580, 270}, current, kHalf, c.snap);
        ASSERT_TRUE(r.valid);
        EXPECT_NEAR(r.rotation, c.rotation, 1e-3f) << c.from << " + " << c.turn << " snap " << c.snap;
        // Compared with the wrapped result, not the sweep, so turning from -100 to 180 counts as a
        // change.
        EXPECT_EQ(r.changed, std::abs(r.rotation - c.from) >= 1e-6f);
    }
}

TEST(PreviewGestures, MovingTheAnchorLeavesTheBoxInPlace) {
    Sequence s = one_clip();
    // A turn and an offset together make the test strict: the position that makes up for the new
    // anchor must be worked out along the clip's turned axes, then added to the old position.
    s.tracks[0].clips[0].transform_rotation = 30.0f;
    s.tracks[0].clips[0].transform_position_x = 0.1f;
    // Taken with the override flag off, so it shows the clip's stored values. The later call
    // passes true with r and shows the same clip as if the gesture had been applied.
    const PreviewSelectionBox before = selection_box_in_viewport(s, "c", 0, kHalf, false, {});
    const auto r = resolve_anchor_in_viewport(s, "c", 0, {0, 0}, {530, 240}, kHalf);
    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(r.changed);
    const PreviewSelectionBox after = selection_box_in_viewport(s, "c", 0, kHalf, true, r);
    const float b[] = {before.x1, before.y1, before.x2, before.y2, before.x3, before.y3, before.x4, before.y4};
    const float a[] = {after.x1, after.y1, after.x2, after.y2, after.x3, after.y3, after.x4, after.y4};
    // The four corners are compared in order, so a box that was mirrored or turned onto itself
    // would fail too.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(a[i], b[i], 1e-3f) << i;
    // The new anchor point is under the pointer.
    EXPECT_NEAR(after.anchor_x, 530.0f, 1e-3f);
    EXPECT_NEAR(after.anchor_y, 240.0f, 1e-3f);
    // Outside the clip the anchor leaves 0..1.
    const auto outside = resolve_anchor_in_viewport(s, "c", 0, {0, 0}, {950, 530}, kHalf);
    // The clip's centre is at viewport (576, 270), as 0.1 of 960 is 96. The pointer is (374, 260)
    // away; turned back by 30 degrees that is about (454, 38), so anchor_x is near 0.5 + 454/360 =
    // 1.76 while anchor_y stays below 1.
    EXPECT_TRUE(outside.anchor_x > 1.0f || outside.anchor_y > 1.0f);
}

TEST(PreviewGestures, NudgeMovesByCanvasPixels) {
    auto r = nudge_clip(one_clip(), "c", 0, 10, 0);
    ASSERT_TRUE(r.valid);
    // No viewport is passed: the step is in canvas pixels and does not depend on the zoom.
    EXPECT_FLOAT_EQ(r.position_x, 10.0f / 1920.0f);
    EXPECT_EQ(r.position_y, 0.0f);
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.snap_h || r.snap_v);
    // A zero step on a clip that can be moved is still valid; only changed tells the caller that
    // there is nothing to store.
    r = nudge_clip(one_clip(), "c", 0, 0, 0);
    EXPECT_TRUE(r.valid);
    EXPECT_FALSE(r.changed);
}

TEST(PreviewGestures, DraggableClipIsSampledAtThePlayhead) {
    Sequence s = one_clip();
    // Tick 10 is halfway between 1.0 and 3.0, so the sample is 2.0. The static 0.5 from one_clip()
    // must lose to the curve.
    s.tracks[0].clips[0].kf_scale = {test::keyframe(0, 1.0f), test::keyframe(20, 3.0f)};
    const auto clip = draggable_clip(s, "c", 10);
    ASSERT_TRUE(clip.has_value());
    EXPECT_FLOAT_EQ(clip->transform_scale, 2.0f);
    const auto pivot = pivot_in_viewport(*clip, 1920, 1080, kHalf);
    ASSERT_TRUE(pivot.has_value());
    // Scaling happens about the anchor point, so the pivot stays on the canvas centre although the
    // clip is sampled at scale 2.
    EXPECT_EQ(*pivot, (ViewPoint{480, 270}));
}

}  // namespace
}  // namespace morvane::ui::geometry
