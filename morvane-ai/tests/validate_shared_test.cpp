// The checks and conversions shared by the tool rules, with their texts.

#include "morvane/ai/validate.hpp"
#include "validate_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace morvane::ai::validate {
namespace {

namespace m = morvane::models;
using testing::kRate;
using testing::small_project;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ValidateNumbers, TextForms) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{2.0, "2"},      {0.1, "0.1"},  {2.5, "2.5"},
                          {-1.0, "-1"},    {3.0, "3"},    {kInf, "inf"},
                          {-kInf, "-inf"}, {kNaN, "NaN"}, {1e21, "1000000000000000000000"}};
    for (const Case& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.text;
    const std::string huge = number_text(1e300);
    EXPECT_EQ(huge.find_first_of("eE."), std::string::npos);
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(seconds_text(1.5), "1.500");
    EXPECT_EQ(narrow(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrow(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(narrow(kNaN)));
    EXPECT_EQ(ticks_to_seconds(45, {30, 1}), 1.5);
    EXPECT_EQ(ticks_to_seconds(45, {0, 1}), 0.0);
}

TEST(ValidateIds, ListsAreSortedAndCappedAt32) {
    EXPECT_EQ(list_ids({}), "none");
    EXPECT_EQ(list_ids({9, 3, 12}), "3, 9, 12");
    std::vector<std::uint64_t> forty(40);
    std::iota(forty.rbegin(), forty.rend(), 1);  // 40 .. 1
    std::string first32;
    for (int i = 1; i <= 32; ++i) first32 += (i > 1 ? ", " : "") + std::to_string(i);
    EXPECT_EQ(list_ids(forty), first32 + " (and 8 more)");
    std::vector<std::uint64_t> exactly32(forty.begin() + 8, forty.end());
    EXPECT_EQ(list_ids(exactly32), first32);
}

TEST(ValidateIds, MissingReferencesListWhatExists) {
    const m::Project empty("E", kRate);
    EXPECT_EQ(clip_ref(empty, 7).error(), "clip 7 does not exist; clips on the timeline: none");
    const m::Project p = small_project();
    EXPECT_EQ(clip_ref(p, 99).error(), "clip 99 does not exist; clips on the timeline: 10, 11, 12, 20, 30, 40");
    EXPECT_EQ(track_ref(p, 9).error(), "track 9 does not exist; tracks on the timeline: 1, 2, 3, 4");
    EXPECT_EQ(media_ref(p, 5).error(), "media 5 does not exist; media in the pool: 100, 101");
    EXPECT_EQ(marker_ref(p, 1).error(), "marker 1 does not exist; markers on the timeline: 500");
    EXPECT_EQ((*clip_ref(p, 12))->id, m::ClipId(12));
    EXPECT_EQ((*track_ref(p, 3))->kind, m::TrackKind::Sticker);
    EXPECT_EQ((*media_ref(p, 101))->frame_rate, (m::Rational{25, 1}));
    EXPECT_EQ((*marker_ref(p, 500))->name, "intro");
}

TEST(ValidateIds, ManyClipsShowTheSmallest32) {
    m::Project p("P", kRate);
    ASSERT_TRUE(p.timeline.add_track(m::Track(m::TrackId(1), m::TrackKind::Sticker, "S")).has_value());
    for (std::uint64_t i = 0; i < 40; ++i) {
        m::Clip c(m::ClipId(1000 - i), m::ClipSource::generated(m::Generator::SolidColor{}),
                  testing::ticks(static_cast<std::int64_t>(i) * 10, 10));
        ASSERT_TRUE(p.timeline.add_clip(m::TrackId(1), c).has_value());
    }
    const std::string text = clip_ref(p, 7).error();
    EXPECT_TRUE(text.starts_with("clip 7 does not exist; clips on the timeline: 961, 962, ")) << text;
    EXPECT_TRUE(text.ends_with(", 992 (and 8 more)")) << text;
}

TEST(ValidateSeconds, ConversionTable) {
    struct Case {
        m::Rational rate;
        double seconds;
        std::int64_t ticks;
    };
    const Case cases[] = {
        {{30, 1}, 1.0 / 3.0, 10}, {{30000, 1001}, 1.0, 30},
        {{30, 1}, 0.05, 2},       {{30, 1}, -0.05, -2},
        {{30, 1}, 0.016, 0},      {{30, 1}, -0.0, 0},
        {{30, 1}, 2.5, 75},       {{1, 1}, 9007199254740992.0, 9007199254740992},
    };
    for (const Case& c : cases) {
        auto time = timeline_time(c.rate, "start", c.seconds);
        ASSERT_TRUE(time.has_value()) << c.seconds;
        EXPECT_EQ(time->value, c.ticks) << c.seconds;
        EXPECT_EQ(time->rate, c.rate);
    }
    EXPECT_EQ(*seconds_to_ticks(kRate, 1.0), 30);
    EXPECT_EQ(timeline_time_signed(kRate, -1.0)->value, -30);
}

TEST(ValidateSeconds, RefusalTable) {
    struct Case {
        m::Rational rate;
        const char* field;
        double seconds;
        std::string text;
    };
    const Case cases[] = {
        {kRate, "start", kInf, "start must be a finite number"},
        {kRate, "at", -kInf, "at must be a finite number"},
        {kRate, "fade_in", kNaN, "fade_in must be a finite number"},
        {{1, 1}, "from", 9007199254740994.0, "from of 9007199254740994s is out of range"},
        {kRate, "start", 1e300, "start of " + number_text(1e300) + "s is out of range"},
        {{30, 0}, "start", 1.0, "start of 1s is out of range"},
        {{30, 0}, "start", 0.0, "start of 0s is out of range"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeline_time(c.rate, c.field, c.seconds).error(), c.text) << c.text;
    EXPECT_EQ(timeline_time_signed(kRate, kNaN).error(), "delta must be a finite number");
    EXPECT_EQ(seconds_to_ticks(kRate, 1e300).error(), "duration of " + number_text(1e300) + "s is out of range");
}

TEST(ValidateSeconds, SignChecksLetNaNAndNegativeZeroPass) {
    EXPECT_EQ(require_non_negative("start", -1).error(), "start must not be negative (got -1s)");
    EXPECT_EQ(require_non_negative("at", -kInf).error(), "at must not be negative (got -infs)");
    EXPECT_TRUE(require_non_negative("start", -0.0).has_value());
    EXPECT_TRUE(require_non_negative("start", kNaN).has_value());
}

TEST(ValidateRanges, TimelineRangeTable) {
    struct Case {
        double start, duration;
        std::string text;  // empty: accepted
        std::int64_t start_ticks = 0, duration_ticks = 0;
    };
    const Case cases[] = {
        {-1, 1, "start must not be negative (got -1s)"},
        {-kInf, 0, "start must not be negative (got -infs)"},
        {0, 0, "duration must be positive (got 0s)"},
        {0, -kInf, "duration must be positive (got -infs)"},
        {kInf, 1, "start must be a finite number"},
        {0, kNaN, "duration must be a finite number"},
        {0, 1e300, "duration of " + number_text(1e300) + "s is out of range"},
        {-0.0, 0.016, "", 0, 1},
        {2.5, 0.5, "", 75, 15},
    };
    for (const Case& c : cases) {
        auto range = timeline_range(kRate, c.start, c.duration);
        if (c.text.empty()) {
            ASSERT_TRUE(range.has_value()) << range.error();
            EXPECT_EQ(*range, testing::ticks(c.start_ticks, c.duration_ticks));
        } else {
            EXPECT_EQ(range.error(), c.text);
        }
    }
}

TEST(ValidateRanges, MediaPlacementTable) {
    const m::Project p = small_project();
    const m::MediaSource& footage = *p.media(m::MediaId(100));
    const m::MediaSource& other = *p.media(m::MediaId(101));
    struct Case {
        const m::MediaSource* media;
        double source_start, source_duration, start;
        std::string text;
    };
    const Case refused[] = {
        {&footage, -1, 0, -1, "source_start must not be negative (got -1s)"},
        {&footage, 0, 0, -1, "source_duration must be positive (got 0s)"},
        {&footage, 0, 1, -1, "at must not be negative (got -1s)"},
        {&footage, kInf, 1, 0, "source_start must be a finite number"},
        {&footage, 0, kInf, 0, "source_duration must be a finite number"},
        {&footage, 9, 1 + 1.0 / 30, 0, "source range 9.000s + 1.033s exceeds media 100 which is 10.000s long"},
        {&other, 1.5, 0.6, 0, "source range 1.500s + 0.600s exceeds media 101 which is 2.000s long"},
        {&footage, 0, 1, kInf, "at must be a finite number"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(media_placement(kRate, *c.media, "at", c.source_start, c.source_duration, c.start).error(), c.text);

    // Ending exactly at the media's end is fine; source times use the media's rate.
    auto placed = media_placement(kRate, other, "start", 1.4, 0.6, 2);
    ASSERT_TRUE(placed.has_value()) << placed.error();
    EXPECT_EQ(placed->source, testing::ticks(35, 15, {25, 1}));
    EXPECT_EQ(placed->start, (m::RationalTime{60, kRate}));
    auto halves = media_placement(kRate, other, "start", 0.1, 0.5, 0);  // 2.5 and 12.5 ticks
    ASSERT_TRUE(halves.has_value()) << halves.error();
    EXPECT_EQ(halves->source, testing::ticks(3, 13, {25, 1}));
    auto tiny = media_placement(kRate, footage, "start", 0, 0.001, 0);
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->source.duration.value, 1);
}

TEST(ValidateValues, SpeedFactors) {
    struct Case {
        double speed;
        m::Rational rational;
    };
    const Case accepted[] = {{1.5, {3, 2}},      {0.05, {1, 20}}, {100, {100, 1}},     {0.75, {3, 4}},
                             {0.333, {33, 100}}, {2.004, {2, 1}}, {1.234, {123, 100}}, {1, {1, 1}}};
    for (const Case& c : accepted) EXPECT_EQ(*rational_speed(c.speed), c.rational) << c.speed;
    const std::pair<double, const char*> refused[] = {
        {0.049, "speed must be between 0.05 and 100 (got 0.049)"},
        {100.01, "speed must be between 0.05 and 100 (got 100.01)"},
        {kNaN, "speed must be between 0.05 and 100 (got NaN)"},
        {kInf, "speed must be between 0.05 and 100 (got inf)"},
        {-2, "speed must be between 0.05 and 100 (got -2)"},
    };
    for (const auto& [speed, text] : refused) EXPECT_EQ(rational_speed(speed).error(), text);
}

TEST(ValidateValues, KeyframePositionIsInsideTheClip) {
    const m::Project p = small_project();
    const m::Clip& clip = *p.clip(m::ClipId(11));  // 2 s .. 3 s
    EXPECT_EQ(*keyframe_position(kRate, clip, 2.0), (m::RationalTime{60, kRate}));
    EXPECT_EQ(keyframe_position(kRate, clip, 2.9)->value, 87);
    EXPECT_EQ(keyframe_position(kRate, clip, 3.0).error(),
              "keyframe position 3.000s is outside clip 11 (2.000s to 3.000s)");
    EXPECT_EQ(keyframe_position(kRate, clip, 1.5).error(),
              "keyframe position 1.500s is outside clip 11 (2.000s to 3.000s)");
    EXPECT_EQ(keyframe_position(kRate, clip, kNaN).error(), "at must be a finite number");
}

TEST(ValidateValues, ParamValues) {
    using P = wire::WireClipParam;
    EXPECT_EQ(param_value(P::Opacity, std::nullopt, std::nullopt).error(),
              "param 'opacity' needs the 'value' argument (a number)");
    EXPECT_EQ(param_value(P::Scale, std::nullopt, std::array<double, 2>{1, 2}).error(),
              "param 'scale' needs the 'value' argument (a number)");
    EXPECT_EQ(param_value(P::Position, 1.0, std::nullopt).error(),
              "param 'position' needs the 'position' argument as [x, y]");
    EXPECT_EQ(*param_value(P::Position, 1.0, std::array<double, 2>{0.25, -0.5}),
              commands::ParamValue::vec2(0.25f, -0.5f));
    EXPECT_EQ(*param_value(P::Volume, 12.5, std::array<double, 2>{1, 1}), commands::ParamValue::scalar(12.5f));
    // Finite as a double, infinite as the float the model stores.
    EXPECT_EQ(param_value(P::Rotation, 1e39, std::nullopt).error(), "value must be a finite number");
    EXPECT_EQ(param_value(P::Position, std::nullopt, std::array<double, 2>{0, -1e39}).error(),
              "position must be a finite number");
}

TEST(ValidateValues, EffectIndexAndCatalogues) {
    EXPECT_EQ(*effect_index(2, 1, 12), 1u);
    EXPECT_EQ(effect_index(2, 2, 12).error(), "clip 12 has no effect at index 2 (2 on the chain)");
    EXPECT_EQ(effect_index(0, 4294967295u, 3).error(), "clip 3 has no effect at index 4294967295 (0 on the chain)");
    // Every listed id is in the registries, so a listed choice is always accepted.
    for (std::string_view list : {effect_ids(), transition_ids()}) {
        std::size_t begin = 0;
        while (begin < list.size()) {
            std::size_t end = list.find(", ", begin);
            if (end == std::string_view::npos) end = list.size();
            const std::string_view id = list.substr(begin, end - begin);
            EXPECT_TRUE(m::effect_spec(id) || m::transition_spec(id)) << id;
            begin = end + 2;
        }
    }
}

TEST(ValidateValues, GeneratorLowering) {
    const wire::WireGenerator text{wire::WireGenerator::Text{"hi"}};
    const wire::WireGenerator solid{wire::WireGenerator::Solid{{1, 2, 3, 4}}};
    const wire::WireGenerator sized{
        wire::WireGenerator::Shape{wire::WireShape::Rectangle, {5, 6, 7, 8}, 50.0f, std::nullopt}};
    m::TextStyle bold;
    bold.bold = true;
    const m::Generator current_text = m::Generator::Text{"old", bold};
    const m::Generator current_shape = m::Generator::Shape{m::Shape::Ellipse, {}, 300.0f, 100.0f};

    EXPECT_EQ(*lower_generator(text, nullptr), m::Generator(m::Generator::Text{"hi", m::TextStyle{}}));
    EXPECT_EQ(*lower_generator(text, &current_text), m::Generator(m::Generator::Text{"hi", bold}));
    EXPECT_EQ(*lower_generator(text, &current_shape), m::Generator(m::Generator::Text{"hi", m::TextStyle{}}));
    EXPECT_EQ(*lower_generator(solid, &current_text), m::Generator(m::Generator::SolidColor{{1, 2, 3, 4}}));
    EXPECT_EQ(*lower_generator(sized, nullptr),
              m::Generator(m::Generator::Shape{m::Shape::Rectangle, {5, 6, 7, 8}, 50.0f, 200.0f}));
    EXPECT_EQ(*lower_generator(sized, &current_shape),
              m::Generator(m::Generator::Shape{m::Shape::Rectangle, {5, 6, 7, 8}, 50.0f, 100.0f}));
    const wire::WireGenerator infinite{
        wire::WireGenerator::Shape{wire::WireShape::Ellipse, {}, std::nullopt, std::numeric_limits<float>::infinity()}};
    EXPECT_EQ(lower_generator(infinite, nullptr).error(), "height must be a finite number");

    // The default text style.
    const m::TextStyle style;
    EXPECT_EQ(style.size, 90.0f);
    EXPECT_EQ(style.line_spacing, 1.2f);
    EXPECT_EQ(style.fill, (m::Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(style.wrap);
}

TEST(ValidateLanes, Texts) {
    const m::Generator text = m::Generator::Text{"t", {}};
    const m::Generator solid = m::Generator::SolidColor{};
    EXPECT_EQ(require_generator_lane(3, m::TrackKind::Sticker, text).error(),
              "track 3 is a sticker lane; this generator needs a text track");
    EXPECT_EQ(require_generator_lane(4, m::TrackKind::Text, solid).error(),
              "track 4 is a text lane; this generator needs a sticker (overlay) track");
    EXPECT_EQ(require_generator_lane(1, m::TrackKind::Video, solid).error(),
              "track 1 is a video lane; this generator needs a sticker (overlay) track");
    EXPECT_TRUE(require_generator_lane(3, m::TrackKind::Sticker, solid).has_value());
    EXPECT_TRUE(require_generator_lane(4, m::TrackKind::Text, text).has_value());
    EXPECT_EQ(require_media_lane(m::TrackKind::Adjustment, 8).error(),
              "track 8 is a adjustment lane; media clips need a video or audio track");
    EXPECT_TRUE(require_media_lane(m::TrackKind::Audio, 2).has_value());

    const m::Project p = small_project();
    EXPECT_EQ(reject_audio_lane(p, m::ClipId(20), "effects need a visual frame", 20).error(),
              "clip 20 is on an audio lane; effects need a visual frame");
    EXPECT_TRUE(reject_audio_lane(p, m::ClipId(10), "effects need a visual frame", 10).has_value());
}

TEST(ValidateLanes, KindNames) {
    const char* names[] = {"video", "audio", "text", "sticker", "effect", "filter", "adjustment"};
    for (std::size_t i = 0; i < m::kAllTrackKinds.size(); ++i) EXPECT_EQ(kind_name(m::kAllTrackKinds[i]), names[i]);
}

TEST(ValidateJunctions, NeighboursAndTransitions) {
    m::Project p = small_project();
    EXPECT_TRUE(has_right_neighbor(p, *p.clip(m::ClipId(10))));
    EXPECT_FALSE(has_right_neighbor(p, *p.clip(m::ClipId(11))));  // clip 12 starts 2 s later
    EXPECT_TRUE(require_transition(p, m::ClipId(10), 10).has_value());
    EXPECT_EQ(require_transition(p, m::ClipId(11), 11).error(), "clip 11 has no transition at its right cut");

    // A one-tick gap is no junction.
    m::Clip gap(m::ClipId(13), m::ClipSource::media(m::MediaId(100), testing::ticks(0, 10)), testing::ticks(91, 10));
    ASSERT_TRUE(p.timeline.add_clip(m::TrackId(1), gap).has_value());
    EXPECT_FALSE(has_right_neighbor(p, *p.clip(m::ClipId(11))));
}

TEST(ValidateAudio, LinkedCompanion) {
    m::Project p = small_project();
    EXPECT_EQ(linked_audio_companion(p, m::LinkId(7)), m::ClipId(20));
    EXPECT_EQ(linked_audio_companion(p, std::nullopt), std::nullopt);
    EXPECT_EQ(linked_audio_companion(p, m::LinkId(8)), std::nullopt);
    // Of two clips of the link on one audio track, the earlier one is named.
    m::Clip later(m::ClipId(5), m::ClipSource::media(m::MediaId(100), testing::ticks(0, 10)), testing::ticks(100, 10));
    later.link = m::LinkId(7);
    ASSERT_TRUE(p.timeline.add_clip(m::TrackId(2), later).has_value());
    EXPECT_EQ(linked_audio_companion(p, m::LinkId(7)), m::ClipId(20));
}

TEST(ValidateEnums, WireValuesMapInOrder) {
    EXPECT_EQ(lower(wire::WireTrackKind::Sticker), m::TrackKind::Sticker);
    EXPECT_EQ(lower(wire::WireTrackKind::Audio), m::TrackKind::Audio);
    EXPECT_EQ(lower(wire::WireClipParam::Volume), m::ClipParam::Volume);
    EXPECT_EQ(lower(wire::WireClipParam::Scale), m::ClipParam::Scale);
    EXPECT_EQ(lower(std::optional<wire::WireEasing>{}), m::Easing::linear());
    EXPECT_EQ(lower(std::optional{wire::WireEasing::EaseInOut}), m::Easing::ease_in_out());
    EXPECT_EQ(lower(wire::WireMarkerColor::Green), m::MarkerColor::Green);
    EXPECT_EQ(lower(wire::WireMarkerColor::Pink), m::MarkerColor::Pink);
    EXPECT_EQ(lower(wire::WireCanvasAspect::Ratio21x9), m::CanvasAspect::Ratio21x9);
    EXPECT_EQ(lower(wire::WireCanvasAspect::Ratio4x5), m::CanvasAspect::Ratio4x5);
    EXPECT_EQ(lower(wire::WireShape::Ellipse), m::Shape::Ellipse);
}

}  // namespace
}  // namespace morvane::ai::validate
