// A clip row's parameters sampled at timeline ticks, and its keyframe ticks.

#include "morvane/interface/geometry/sampling.hpp"
#include "geometry_rows.hpp"
#include "morvane/models/param.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvane::ui::geometry {
namespace {

using test::keyframe;
using test::media_clip;

// The result is the union of the position, anchor, scale, rotation and opacity ticks. 150 and 180
// each sit in two of those lists and come out once, and the volume ticks 110 and 111 are absent. A
// clip without keyframes gives an empty list.
TEST(MergedKeyframeTicks, TransformTicksSortedWithoutDuplicatesOrVolume) {
    Clip clip = media_clip("1", 100, 100);
    clip.kf_position = {keyframe(150, 0), keyframe(180, 0)};
    clip.kf_anchor = {keyframe(120, 0)};
    clip.kf_scale = {keyframe(150, 1), keyframe(190, 2)};
    clip.kf_rotation = {keyframe(105, 0)};
    clip.kf_opacity = {keyframe(180, 1)};
    clip.kf_volume = {keyframe(110, 1), keyframe(111, 1)};
    EXPECT_EQ(merged_keyframe_ticks(clip), (std::vector<std::int32_t>{105, 120, 150, 180, 190}));
    EXPECT_TRUE(merged_keyframe_ticks(media_clip("2", 0, 10)).empty());
}

TEST(MergedKeyframeTicks, KeyframesATrimHidAreNotMarked) {
    // [100, 200): trims left keyframes before the start and from the end on.
    Clip clip = media_clip("1", 100, 100);
    // Opacity keeps 100 and 199 but loses 60, 99 and 200, so the start tick counts and the end
    // tick does not. Scale adds only 150.
    clip.kf_opacity = {keyframe(60, 1), keyframe(99, 1), keyframe(100, 0), keyframe(199, 1), keyframe(200, 0)};
    clip.kf_scale = {keyframe(40, 1), keyframe(150, 2), keyframe(260, 1)};
    EXPECT_EQ(merged_keyframe_ticks(clip), (std::vector<std::int32_t>{100, 150, 199}));
}

TEST(Sampling, TickIsHeldInsideTheClip) {
    // Clip over ticks [100, 200); volume 0 at 100 rising to 1 at 199.
    Clip clip = media_clip("1", 100, 100);
    // The two volume keyframes are 99 ticks apart, so tick 150 is 50/99 of the way, not one half.
    clip.kf_volume = {keyframe(100, 0.0f), keyframe(199, 1.0f)};
    // This second keyframe lies one tick past the clip's last tick, 199, yet it still shapes the
    // curve: rotation at 199 is 99. A sample at tick 500 also gives 99, where holding it at the
    // end tick 200 would give 100.
    clip.kf_rotation = {keyframe(100, 0.0f), keyframe(200, 100.0f)};
    struct Case {
        std::int32_t tick;
        float volume;
        float rotation;
    };
    const Case cases[] = {
        {0, 0.0f, 0.0f},    // before the start: the first tick
        {100, 0.0f, 0.0f},  //
        {150, 50.0f / 99.0f, 50.0f},
        {199, 1.0f, 99.0f},  // the last tick
        {500, 1.0f, 99.0f},  // after the end: the last tick
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(sampled_volume(clip, c.tick), c.volume) << c.tick;
        EXPECT_FLOAT_EQ(sampled_transform(clip, c.tick).rotation, c.rotation) << c.tick;
    }
    // A clip of no length samples at its start.
    Clip empty = clip;
    // With no length there is no last tick, and start + duration - 1 would be 99, before the
    // start. Tick 150 has to give the value at 100, which is 0, and not the 50/99 of the full
    // clip.
    empty.timeline.duration.value = 0;
    EXPECT_FLOAT_EQ(sampled_volume(empty, 150), 0.0f);
}

TEST(Sampling, ConstantsWithoutKeyframes) {
    Clip clip = media_clip("1", 0, 30);
    // Each component has its own value, so two swapped fields would fail the test. All of them are
    // exact in binary, which lets the checks below compare with plain equality.
    clip.transform_position_x = 0.25f;
    clip.transform_position_y = -0.5f;
    clip.transform_anchor_x = 0.0f;
    clip.transform_anchor_y = 1.0f;
    clip.transform_scale = 2.0f;
    clip.transform_rotation = 45.0f;
    clip.transform_opacity = 0.5f;
    clip.volume = 0.75f;
    const models::ClipTransform t = sampled_transform(clip, 10);
    EXPECT_EQ(t.position, (models::Vec2{0.25f, -0.5f}));
    EXPECT_EQ(t.anchor_point, (models::Vec2{0.0f, 1.0f}));
    EXPECT_EQ(t.scale, 2.0f);
    EXPECT_EQ(t.rotation, 45.0f);
    EXPECT_EQ(t.opacity, 0.5f);
    EXPECT_EQ(sampled_volume(clip, 10), 0.75f);
}

TEST(Sampling, PointsAndEasingsFollowTheRows) {
    Clip clip = media_clip("1", 0, 100);
    clip.kf_position = {keyframe(0, 0.0f, 0.0f), keyframe(100, 1.0f, -2.0f)};
    // Halfway between the keyframes each axis is interpolated separately: x from 0 to 1 gives 0.5,
    // y from 0 to -2 gives -1.
    EXPECT_EQ(sampled_transform(clip, 50).position, (models::Vec2{0.5f, -1.0f}));

    struct Case {
        std::int32_t easing;
        models::Easing model;
    };
    const Case cases[] = {
        {0, models::Easing::linear()},
        {1, models::Easing::ease_in()},
        {2, models::Easing::ease_out()},
        {3, models::Easing::ease_in_out()},
        {4, models::Easing::bezier(0.1f, 0.9f, 0.3f, 0.2f)},
        {17, models::Easing::linear()},  // unknown numbers ease linearly
    };
    for (const Case& c : cases) {
        // The easing of a segment is read from the keyframe that opens it; the closing keyframe is
        // built without one.
        ParamKeyframe first = keyframe(0, 0.0f, 0.0f, c.easing);
        // The control points are set for every easing number, so a number other than 4 that
        // wrongly read them would show up as a different value.
        first.bezier_x1 = 0.1f;
        first.bezier_y1 = 0.9f;
        first.bezier_x2 = 0.3f;
        first.bezier_y2 = 0.2f;
        clip.kf_scale = {first, keyframe(100, 1.0f)};
        // Tick 30 of 100 is a fraction of 0.3, and scale runs from 0 to 1, so the sampled scale is
        // the eased fraction itself.
        EXPECT_FLOAT_EQ(sampled_transform(clip, 30).scale, c.model.apply(0.3f)) << c.easing;
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
