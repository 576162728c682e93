// The values of one clip row: badges, labels, edge room, sampled values and
// the drawing paths.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "morvane/interface/rows/projection.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/param.hpp"
#include "project_builder.hpp"

namespace morvane::ui {
namespace {

using models::Easing;
using models::Keyframe;
using models::Rational;
using models::ScalarParam;
using models::TrackKind;
using test::MediaSpec;
using test::ProjectBuilder;

ScalarParam linear(std::int64_t t0, float v0, std::int64_t t1, float v1) {
    return ScalarParam::keyframed({{t0, v0, Easing::linear()}, {t1, v1, Easing::linear()}});
}

struct Row {
    ProjectBuilder builder;
    models::TrackId track;
    models::Clip* clip = nullptr;

    // One media clip of `duration` ticks at the timeline's start.
    explicit Row(std::int64_t duration = 60, Rational rate = {30, 1}) : builder(rate) {
        track = builder.track(TrackKind::Video);
        const auto media = builder.media({.rate = rate, .duration = 1'000'000});
        clip = &builder.clip(track, builder.media_source(media, 0, duration), 0, duration);
    }
    Clip row() const { return builder.clip_row(track); }
};

TEST(ClipRowSpeed, LabelShowsSpeedCurveAndReversal) {
    struct Case {
        Rational speed;
        bool reversed;
        ScalarParam curve;
        std::string label;
        float speed_value;
    };
    const Case cases[] = {
        {{1, 1}, false, ScalarParam(1.0f), "", 1.0f},
        {{2, 2}, false, ScalarParam(1.0f), "", 1.0f},
        {{2, 1}, false, ScalarParam(1.0f), "2x", 2.0f},
        {{1, 2}, false, ScalarParam(1.0f), "0.5x", 0.5f},
        {{3, 2}, false, ScalarParam(1.0f), "1.5x", 1.5f},
        {{5, 4}, false, ScalarParam(1.0f), "1.25x", 1.25f},
        {{1, 3}, false, ScalarParam(1.0f), "0.33x", 1.0f / 3.0f},
        // Mean 0.7 under a double speed.
        {{2, 1}, false, linear(0, 0.4f, 1000, 1.0f), "~1.4x", 2.0f},
        // A curve shows even when it averages out to normal speed.
        {{1, 1}, false, linear(0, 1.0f, 1000, 1.0f), "~1x", 1.0f},
        {{2, 1}, false, ScalarParam(0.5f), "~1x", 2.0f},
        {{2, 1}, true, ScalarParam(1.0f), "2x R", 2.0f},
        {{1, 1}, true, ScalarParam(1.0f), "R", 1.0f},
        // A speed part below 1 reads as normal speed.
        {{0, 1}, false, ScalarParam(1.0f), "", 1.0f},
    };
    for (const Case& c : cases) {
        Row r;
        r.clip->speed = c.speed;
        r.clip->reversed = c.reversed;
        r.clip->speed_curve = c.curve;
        const Clip row = r.row();
        EXPECT_EQ(row.speed_label, c.label) << c.speed.num << "/" << c.speed.den << " " << c.label;
        EXPECT_FLOAT_EQ(row.speed, c.speed_value) << c.label;
    }
}

TEST(ClipRowDuration, LabelSwitchesFromSecondsToClockForm) {
    struct Case {
        std::int64_t ticks;
        Rational rate;
        std::string label;
    };
    const Case cases[] = {
        {5996, {100, 1}, "60.0s"},  // 59.96 s: the seconds form is chosen before rounding
        {375, {30, 1}, "12.5s"},       {0, {30, 1}, "0.0s"},      {1830, {30, 1}, "1:01"},
        {7350, {30, 1}, "4:05"},       {121, {2, 1}, "1:01"},  // 60.5 s rounds away from zero
        {1800, {30000, 1001}, "1:00"}, {3725, {1, 1}, "1:02:05"}, {3725, {0, 1}, "0.0s"},
    };
    for (const Case& c : cases) {
        Row r(c.ticks, c.rate);
        EXPECT_EQ(r.row().duration_label, c.label) << c.ticks << " at " << c.rate.num << "/" << c.rate.den;
    }
}

// The room is the trim the model takes: the head as far as the source it
// moves by stays within the media, the tail as far as its length's source
// does; all of it, so a clip trimmed in comes back out to the media's edge.
TEST(ClipRowRoom, HeadAndTailRoomStayWithinTheSource) {
    struct Case {
        const char* name;
        Rational media_rate;
        Rational timeline_rate;
        std::int64_t source_start;
        std::int64_t source_duration;
        std::int64_t media_duration;
        std::int32_t head;
        std::int32_t tail;
        std::int64_t clip_ticks = 10;
    };
    const Case cases[] = {
        {"same rate", {30, 1}, {30, 1}, 5, 10, 100, 5, 85},
        // The tail's source follows the clip's 10 ticks, not the source
        // range it was given.
        {"same rate, source past the media end", {30, 1}, {30, 1}, 0, 100, 50, 0, 40},
        // 10 ticks at 50 move the source by 5 at 25; 190 ticks play 95.
        {"finer timeline", {25, 1}, {50, 1}, 5, 10, 100, 10, 180},
        // 4 ticks at 24 are 5 at 30; 76 ticks are 95.
        {"coarser timeline", {30, 1}, {24, 1}, 5, 10, 100, 4, 66},
        // The clip's 10 ticks already play more than the media holds.
        {"a tick plays 1000 source ticks", {1000, 1}, {1, 1}, 1600, 10, 3210, 1, 0},
        {"a source tick left at each end", {25, 1}, {50, 1}, 1, 10, 12, 2, 12},
        {"NTSC media", {30000, 1001}, {30, 1}, 1001, 10, 2012, 1002, 1002},
        {"media without a rate", {0, 1}, {30, 1}, 5, 10, 100, 0, 0},
        // A 10 s clip at 30 fps on a 24 fps timeline trimmed in by 10 ticks
        // at either end: all 10 come back, the source to its first and last
        // frame.
        {"30 fps on 24, start trimmed in", {30, 1}, {24, 1}, 13, 287, 300, 10, 0, 230},
        {"30 fps on 24, end trimmed in", {30, 1}, {24, 1}, 0, 288, 300, 0, 10, 230},
        // Sound counted in milliseconds: 7 ticks at 24 are 291.7 ms, which
        // the trim in rounded to 292.
        {"milliseconds on 24, start trimmed in", {1000, 1}, {24, 1}, 292, 9708, 10000, 7, 0, 233},
    };
    for (const Case& c : cases) {
        ProjectBuilder b(c.timeline_rate);
        const auto track = b.track(TrackKind::Video);
        const auto media = b.media({.rate = c.media_rate, .duration = c.media_duration});
        b.clip(track, b.media_source(media, c.source_start, c.source_duration), 0, c.clip_ticks);
        const Clip row = b.clip_row(track);
        EXPECT_EQ(row.head_room, c.head) << c.name;
        EXPECT_EQ(row.tail_room, c.tail) << c.name;
    }
}

// A clip with a speed ramp plays what a trim brings back at the speed of the
// ramp's edge: the Montage ramp's 2x at both ends, a tick at 1x playing
// about one source tick here, gives half as many ticks of room as there are
// source ticks beyond each edge, counted toward the media's end from a
// reversed clip's start.
TEST(ClipRowRoom, ARampsRoomCountsTheSourceItsEdgePlays) {
    struct Case {
        const char* name;
        bool reversed;
        std::optional<float> rate;  // the source ticks a tick plays at 1x, fixed by a trim
        std::int32_t head;
        std::int32_t tail;
    };
    // 60 source ticks before the clip's source, 48 after it.
    const Case cases[] = {
        {"forward", false, std::nullopt, 30, 24},
        {"reversed", true, std::nullopt, 24, 30},
        {"forward, trimmed before at 0.5 source ticks a tick", false, 0.5f, 60, 48},
        {"reversed, trimmed before at 0.5 source ticks a tick", true, 0.5f, 48, 60},
    };
    for (const Case& c : cases) {
        ProjectBuilder b({24, 1});
        const auto track = b.track(TrackKind::Video);
        const auto media = b.media({.rate = {24, 1}, .duration = 240});
        models::Clip& clip = b.clip(track, b.media_source(media, 60, 132), 0, 106);
        clip.speed_curve = *models::speed_preset("montage");
        clip.reversed = c.reversed;
        clip.curve_source_ticks_per_tick = c.rate;
        const Clip row = b.clip_row(track);
        EXPECT_EQ(row.head_room, c.head) << c.name;
        EXPECT_EQ(row.tail_room, c.tail) << c.name;
    }
}

TEST(ClipRowRoom, ImagesAndGeneratedClipsHaveNoLimitAndMissingMediaNone) {
    ProjectBuilder b;
    const auto video = b.track(TrackKind::Video);
    const auto text = b.track(TrackKind::Text);
    const auto image = b.media({.path = "/media/still.png", .is_image = true});
    b.clip(video, b.media_source(image, 0, 10), 0, 10);
    b.clip(text, models::ClipSource::generated(models::Generator::Text{"Hi", {}}), 0, 10);

    for (const auto track : {video, text}) {
        const Clip row = b.clip_row(track);
        EXPECT_EQ(row.head_room, 536870911);
        EXPECT_EQ(row.tail_room, 536870911);
    }

    // The media leaves the pool while its clip stays.
    b.project().media_pool.clear();
    const Clip orphan = b.clip_row(video);
    EXPECT_EQ(orphan.name, "Clip " + orphan.id);
    EXPECT_EQ(orphan.media_id, std::to_string(image.value()));
    EXPECT_EQ(orphan.head_room, 0);
    EXPECT_EQ(orphan.tail_room, 0);
    EXPECT_EQ(orphan.media_width, 0);
    EXPECT_EQ(orphan.media_height, 0);
    EXPECT_FALSE(orphan.has_audio);
}

TEST(ClipRowCurves, VolumePathSamplesFortyNinePointsAcrossTheClip) {
    // Silence to volume 2 over the 49 ticks: one tick per point.
    Row ramp(49);
    ramp.clip->volume = linear(0, 0.0f, 48, 2.0f);
    const std::string path = ramp.row().volume_path;
    EXPECT_TRUE(path.starts_with("M 0.0 1000.0 L 20.8 979.2 L 41.7 958.3 L 62.5 937.5 ")) << path;
    EXPECT_NE(path.find(" L 500.0 500.0 "), std::string::npos) << path;
    EXPECT_TRUE(path.ends_with(" L 979.2 20.8 L 1000.0 0.0")) << path;
    std::size_t segments = 0;
    for (std::size_t at = path.find(" L "); at != std::string::npos; at = path.find(" L ", at + 1)) ++segments;
    EXPECT_EQ(segments, 48u);

    // Point k samples tick round(k / 48 * 96) = 2k: held at 1 up to tick 10,
    // then rising past 2, where the path stays at the top.
    Row held(97);
    held.clip->volume = linear(10, 1.0f, 20, 4.0f);
    const Clip row = held.row();
    EXPECT_TRUE(row.volume_path.starts_with("M 0.0 500.0 L 20.8 500.0 ")) << row.volume_path;
    EXPECT_NE(row.volume_path.find(" L 104.2 500.0 L 125.0 200.0 L 145.8 0.0 "), std::string::npos) << row.volume_path;
    EXPECT_TRUE(row.volume_path.ends_with(" L 1000.0 0.0")) << row.volume_path;
    EXPECT_TRUE(row.has_volume_keyframes);
    EXPECT_FLOAT_EQ(row.volume, 1.0f);

    // Half ticks round away from zero: points 1 and 2 both sample tick 1.
    Row halves(25);
    halves.clip->volume = linear(0, 0.0f, 24, 2.0f);
    const std::string half_path = halves.row().volume_path;
    EXPECT_TRUE(half_path.starts_with("M 0.0 1000.0 L 20.8 958.3 L 41.7 958.3 L 62.5 916.7 ")) << half_path;

    Row constant;
    constant.clip->volume = ScalarParam(0.5f);
    const Clip flat = constant.row();
    EXPECT_EQ(flat.volume_path, "");
    EXPECT_TRUE(flat.kf_volume.empty());
    EXPECT_FALSE(flat.has_volume_keyframes);
    EXPECT_FLOAT_EQ(flat.volume, 0.5f);
}

TEST(ClipRowCurves, SpeedCurvePointsSampleThePerMilleAxis) {
    Row ramp;
    ramp.clip->speed_curve = linear(0, 0.5f, 1000, 2.0f);
    const Clip row = ramp.row();
    ASSERT_EQ(row.speed_curve_points.size(), 49u);
    EXPECT_FLOAT_EQ(row.speed_curve_points[0], 0.5f);
    EXPECT_FLOAT_EQ(row.speed_curve_points[12], 0.875f);
    EXPECT_FLOAT_EQ(row.speed_curve_points[24], 1.25f);
    EXPECT_FLOAT_EQ(row.speed_curve_points[48], 2.0f);
    EXPECT_TRUE(row.has_speed_curve);
    EXPECT_FLOAT_EQ(row.speed_average, 1.25f);

    Row constant;
    constant.clip->speed_curve = ScalarParam(2.0f);
    EXPECT_EQ(constant.row().speed_curve_points, std::vector<float>(49, 2.0f));

    Row none;
    EXPECT_TRUE(none.row().speed_curve_points.empty());
    EXPECT_FALSE(none.row().has_speed_curve);
}

TEST(ClipRowKeyframes, RowsCarryTimelineTicksValuesAndEasings) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media();
    models::Clip& clip = b.clip(track, b.media_source(media, 0, 100), 40, 100);
    clip.transform.position =
        models::PointParam::keyframed({{0, {0.1f, 0.2f}, Easing::ease_out()}, {30, {-0.5f, 0.25f}, Easing::linear()}});
    clip.transform.opacity =
        ScalarParam::keyframed({{5, 0.0f, Easing::bezier(0.1f, 0.2f, 0.3f, 0.4f)}, {20, 1.0f, Easing::ease_in_out()}});
    clip.speed_curve = ScalarParam::keyframed({{0, 1.0f, Easing::ease_in()}, {1000, 3.0f, Easing::linear()}});

    const Clip row = b.clip_row(track);
    ASSERT_EQ(row.kf_position.size(), 2u);
    EXPECT_EQ(row.kf_position[0], (ParamKeyframe{.easing = 2, .tick = 40, .value = 0.1f, .value_y = 0.2f}));
    EXPECT_EQ(row.kf_position[1], (ParamKeyframe{.easing = 0, .tick = 70, .value = -0.5f, .value_y = 0.25f}));
    ASSERT_EQ(row.kf_opacity.size(), 2u);
    EXPECT_EQ(row.kf_opacity[0], (ParamKeyframe{.bezier_x1 = 0.1f,
                                                .bezier_x2 = 0.3f,
                                                .bezier_y1 = 0.2f,
                                                .bezier_y2 = 0.4f,
                                                .easing = 4,
                                                .tick = 45,
                                                .value = 0.0f}));
    EXPECT_EQ(row.kf_opacity[1], (ParamKeyframe{.easing = 3, .tick = 60, .value = 1.0f}));
    // The speed curve keeps its per-mille axis.
    ASSERT_EQ(row.kf_speed.size(), 2u);
    EXPECT_EQ(row.kf_speed[0].tick, 0);
    EXPECT_EQ(row.kf_speed[0].easing, 1);
    EXPECT_EQ(row.kf_speed[1].tick, 1000);
    EXPECT_TRUE(row.kf_scale.empty());
    EXPECT_TRUE(row.kf_rotation.empty());
    EXPECT_TRUE(row.kf_anchor.empty());
    // Sampled at the clip's first tick.
    EXPECT_FLOAT_EQ(row.transform_position_x, 0.1f);
    EXPECT_FLOAT_EQ(row.transform_position_y, 0.2f);
    EXPECT_FLOAT_EQ(row.transform_opacity, 0.0f);
    EXPECT_FLOAT_EQ(row.transform_scale, 1.0f);
    EXPECT_FLOAT_EQ(row.transform_anchor_x, 0.5f);
}

TEST(ClipRowKeyframes, KeyframesATrimHidShapeTheValuesButAreNoHandlesOrDots) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Audio);
    const auto media = b.media();
    models::Clip& clip = b.clip(track, b.media_source(media, 0, 100), 40, 100);
    // Trims hid the volume keyframes at -20 and 130 and the speed curve's
    // before 0 and past 1000.
    clip.volume = ScalarParam::keyframed({{-20, 0.0f, Easing::linear()},
                                          {0, 0.2f, Easing::linear()},
                                          {100, 1.0f, Easing::linear()},
                                          {130, 2.0f, Easing::linear()}});
    clip.speed_curve = ScalarParam::keyframed({{-500, 0.5f, Easing::ease_in_out()},
                                               {200, 2.0f, Easing::linear()},
                                               {1000, 1.0f, Easing::linear()},
                                               {1400, 3.0f, Easing::linear()}});

    const Clip row = b.clip_row(track);
    // Every volume keyframe is a row, for sampling; the dots mark those on
    // the clip's box, its end included.
    ASSERT_EQ(row.kf_volume.size(), 4u);
    EXPECT_EQ(row.kf_volume.front().tick, 20);
    ASSERT_EQ(row.volume_dots.size(), 2u);
    EXPECT_EQ(row.volume_dots[0], row.kf_volume[1]);
    EXPECT_EQ(row.volume_dots[1], row.kf_volume[2]);
    // The ramp's handles are the keyframes on its axis, in order.
    ASSERT_EQ(row.kf_speed.size(), 2u);
    EXPECT_EQ(row.kf_speed[0].tick, 200);
    EXPECT_FLOAT_EQ(row.kf_speed[0].value, 2.0f);
    EXPECT_EQ(row.kf_speed[1].tick, 1000);
    // The ramp drawn from the clip's start follows the hidden segment.
    ASSERT_FALSE(row.speed_curve_points.empty());
    EXPECT_FLOAT_EQ(row.speed_curve_points.front(), clip.speed_curve.sample_at(0.0));
    EXPECT_GT(row.speed_curve_points.front(), 0.5f);
}

TEST(ClipRowKeyframes, APartShowsItsStretchOfTheWholesRampAndKeepsThePresetsKeys) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media();
    models::Clip& clip = b.clip(track, b.media_source(media, 30, 60), 40, 100);
    // Ticks 40..140 of a 200-tick whole on the montage ramp.
    clip.speed_curve = *models::speed_preset("montage");
    clip.window = models::ClipWindow{40, 200, b.media_source(media, 0, 200).as_media()->source};

    const Clip row = b.clip_row(track);
    // The whole's keyframe at 500 lies at 600 of the part; those at 0 and
    // 1000 are beyond its edges.
    ASSERT_EQ(row.kf_speed.size(), 1u);
    EXPECT_EQ(row.kf_speed[0].tick, 600);
    ASSERT_FALSE(row.speed_curve_points.empty());
    EXPECT_FLOAT_EQ(row.speed_curve_points.front(), clip.speed_curve.sample_at(200.0));
    EXPECT_FLOAT_EQ(row.speed_curve_points.back(), clip.speed_curve.sample_at(700.0));
    // The preset's own keyframes, for its name.
    ASSERT_EQ(row.kf_speed_whole.size(), 3u);
    EXPECT_EQ(row.kf_speed_whole[1].tick, 500);
}

TEST(ClipRowKeyframes, TicksBeyondThirtyTwoBitsSaturate) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media();
    const std::int64_t start = 2147483647LL + 100;
    models::Clip& clip = b.clip(track, b.media_source(media, 0, 30), start, 30);
    clip.volume = linear(0, 1.0f, 10, 0.0f);

    const Clip row = b.clip_row(track);
    EXPECT_EQ(row.timeline.start, (RationalTime{.den = 1, .num = 30, .value = 2147483647}));
    EXPECT_EQ(row.timeline_start, row.timeline.start);
    EXPECT_EQ(row.timeline.duration, (RationalTime{.den = 1, .num = 30, .value = 30}));
    EXPECT_EQ(row.kf_volume.at(1).tick, 2147483647);
}

TEST(ClipRowContent, GeneratedClipsAreNamedByKind) {
    using G = models::Generator;
    struct Case {
        TrackKind track;
        G generator;
        std::string name;
        std::string kind;
        Color fill;
    };
    const Case cases[] = {
        {TrackKind::Text, G::Text{"Hello", {}}, "Text", "text", {}},
        {TrackKind::Sticker, G::SolidColor{{10, 20, 30, 40}}, "Solid", "solid", {10, 20, 30, 40}},
        {TrackKind::Sticker,
         G::Shape{models::Shape::Rectangle, {1, 2, 3, 4}, 100.0f, 50.0f},
         "Shape",
         "rect",
         {1, 2, 3, 4}},
        {TrackKind::Sticker,
         G::Shape{models::Shape::Ellipse, {5, 6, 7, 8}, 100.0f, 50.0f},
         "Shape",
         "ellipse",
         {5, 6, 7, 8}},
        {TrackKind::Sticker, G::Sticker{}, "Sticker", "", {}},
        {TrackKind::Effect, G::Effect{}, "Effect", "", {}},
        {TrackKind::Filter, G::Filter{}, "Filter", "", {}},
        {TrackKind::Adjustment, G::Adjustment{}, "Adjustment", "", {}},
    };
    for (const Case& c : cases) {
        ProjectBuilder b;
        const auto track = b.track(c.track);
        const models::Clip& clip = b.clip(track, models::ClipSource::generated(c.generator), 0, 30);
        const Clip row = b.clip_row(track, {{clip.id, {640, 360}}});
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.generator_kind, c.kind) << c.name;
        EXPECT_EQ(row.fill, c.fill) << c.name;
        EXPECT_EQ(row.text, c.name == "Text" ? "Hello" : "") << c.name;
        EXPECT_EQ(row.shape_width, c.name == "Shape" ? 100.0f : 0.0f) << c.name;
        EXPECT_EQ(row.shape_height, c.name == "Shape" ? 50.0f : 0.0f) << c.name;
        EXPECT_EQ(row.media_id, "") << c.name;
        EXPECT_FALSE(row.has_audio) << c.name;
        EXPECT_EQ(row.media_width, 640) << c.name;
        EXPECT_EQ(row.media_height, 360) << c.name;
        // Without a reported size.
        EXPECT_EQ(b.clip_row(track).media_width, 0) << c.name;
    }
}

TEST(ClipRowContent, TextStyleFillsMissingPartsWithDefaults) {
    models::TextStyle style;
    style.font = "DejaVu Sans";
    style.size = 48.0f;
    style.bold = true;
    style.text_case = models::TextCase::Upper;
    style.fill = {250, 240, 230, 128};
    style.align_h = models::TextAlignH::Right;
    style.align_v = models::TextAlignV::Bottom;
    style.wrap = false;
    style.stroke = models::TextStroke{{9, 8, 7, 10}, 3.0f};
    style.background = models::TextBackground{{20, 30, 40, 51}, 12.0f};

    ProjectBuilder b;
    const auto track = b.track(TrackKind::Text);
    b.clip(track, models::ClipSource::generated(models::Generator::Text{"Title", style}), 0, 30);
    const TextClipStyle row = b.clip_row(track).text_style;

    EXPECT_EQ(row.align_h, 2);
    EXPECT_EQ(row.align_v, 2);
    EXPECT_TRUE(row.bold);
    EXPECT_EQ(row.text_case, 1);
    EXPECT_EQ(row.fill, (Color{250, 240, 230, 128}));
    EXPECT_EQ(row.font, "DejaVu Sans");
    EXPECT_FLOAT_EQ(row.size, 48.0f);
    EXPECT_FALSE(row.wrap);
    EXPECT_TRUE(row.background_enabled);
    EXPECT_EQ(row.background_color, (Color{20, 30, 40, 255}));
    EXPECT_FLOAT_EQ(row.background_opacity, 0.2f);
    EXPECT_FLOAT_EQ(row.background_radius, 12.0f);
    // The outline's alpha is not carried.
    EXPECT_TRUE(row.stroke_enabled);
    EXPECT_EQ(row.stroke_color, (Color{9, 8, 7, 255}));
    EXPECT_FLOAT_EQ(row.stroke_width, 3.0f);
    // No shadow: the shadow fields keep their defaults.
    EXPECT_FALSE(row.shadow_enabled);
    EXPECT_FLOAT_EQ(row.shadow_blur, 0.15f);
    EXPECT_FLOAT_EQ(row.shadow_distance, 5.0f);
    EXPECT_FLOAT_EQ(row.shadow_opacity, 230.0f / 255.0f);
    EXPECT_EQ(row.shadow_color, (Color{0, 0, 0, 255}));

    // The model's default style reads as the defaults other clips carry.
    ProjectBuilder plain;
    const auto text = plain.track(TrackKind::Text);
    plain.clip(text, models::ClipSource::generated(models::Generator::Text{"x", {}}), 0, 30);
    EXPECT_EQ(plain.clip_row(text).text_style, TextClipStyle{});
    Row media;
    EXPECT_EQ(media.row().text_style, TextClipStyle{});
}

TEST(ClipRowContent, EffectsListRegistryParametersWithSampledValues) {
    Row r;
    models::EffectInstance blur("gaussian_blur");
    ASSERT_TRUE(blur.set_param_constant(0, 10.0f).has_value());
    r.clip->effects = {blur, models::EffectInstance("glitch"), models::EffectInstance("warp_drive")};

    const std::vector<EffectView> effects = r.row().effects;
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[0], (EffectView{"gaussian_blur", "Gaussian Blur", {{"Radius", 64.0f, 0.0f, "radius", 10.0f}}}));
    // Nothing stored: the registry defaults.
    EXPECT_EQ(
        effects[1],
        (EffectView{
            "glitch", "Glitch", {{"Amount", 1.0f, 0.0f, "amount", 0.5f}, {"Seed", 1000.0f, 0.0f, "seed", 0.0f}}}));
    EXPECT_EQ(effects[2], (EffectView{"warp_drive", "warp_drive", {}}));
}

TEST(ClipRowContent, SecondsLinksAndFlagsComeFromTheClip) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media({.width = 1280, .height = 720});
    models::Clip& clip = b.clip(track, b.media_source(media, 45, 60), 0, 60);
    clip.fade_in = 15;
    clip.fade_out = 60;
    clip.link = models::LinkId(77);
    clip.crop = {0.1f, 0.2f, 0.5f, 0.6f};
    clip.flip_h = true;
    clip.denoise = true;
    clip.preserve_pitch = false;

    const Clip row = b.clip_row(track);
    EXPECT_EQ(row.name, "shot");
    EXPECT_EQ(row.media_id, std::to_string(media.value()));
    EXPECT_EQ(row.media_width, 1280);
    EXPECT_EQ(row.media_height, 720);
    EXPECT_TRUE(row.has_audio);
    EXPECT_FLOAT_EQ(row.source_start, 1.5f);
    EXPECT_FLOAT_EQ(row.fade_in, 0.5f);
    EXPECT_FLOAT_EQ(row.fade_out, 2.0f);
    EXPECT_EQ(row.link_id, "77");
    EXPECT_EQ(row.crop_x, 0.1f);
    EXPECT_EQ(row.crop_h, 0.6f);
    EXPECT_TRUE(row.flip_h);
    EXPECT_FALSE(row.flip_v);
    EXPECT_TRUE(row.denoise);
    EXPECT_FALSE(row.preserve_pitch);
    EXPECT_EQ(row.id, std::to_string(clip.id.value()));
    EXPECT_FLOAT_EQ(row.fade_in_start_gain, 0.0f);
    EXPECT_FLOAT_EQ(row.fade_out_end_gain, 0.0f);
}

TEST(ClipRowContent, FadesRunningOnPastTheClipShowWhatPlaysFromItsEdges) {
    // The middle of a clip split inside both fades: a 90-tick fade-in begun
    // 60 ticks before it and a 40-tick fade-out ending 10 after it.
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Audio);
    const auto media = b.media({});
    models::Clip& clip = b.clip(track, b.media_source(media, 0, 60), 0, 60);
    clip.fade_in = 90;
    clip.fade_in_before = 60;
    clip.fade_out = 40;
    clip.fade_out_after = 10;
    Clip row = b.clip_row(track);
    EXPECT_FLOAT_EQ(row.fade_in, 1.0f);
    EXPECT_FLOAT_EQ(row.fade_in_start_gain, 60.0f / 90.0f);
    EXPECT_FLOAT_EQ(row.fade_out, 1.0f);
    EXPECT_FLOAT_EQ(row.fade_out_end_gain, 0.25f);
    // A trim that hid all of the fade-in: none shown, full gain at the start.
    clip.fade_in_before = 95;
    row = b.clip_row(track);
    EXPECT_FLOAT_EQ(row.fade_in, 0.0f);
    EXPECT_FLOAT_EQ(row.fade_in_start_gain, 1.0f);
}

}  // namespace
}  // namespace morvane::ui
