// The export settings resolved from the project and the caller's options,
// and the loop's arithmetic on frames, ticks and samples. No GPU needed.

#include "export/export_timing.hpp"
#include "export_test_support.hpp"
#include "morvane/engine/export.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace morvane::engine::export_loop {
namespace {

using export_test::ProjectBuilder;
using models::Rational;

// A project whose canvas follows one video of the given size.
models::Project footage(std::uint32_t width, std::uint32_t height, Rational rate = {30, 1}) {
    ProjectBuilder b(rate);
    // The path names no real file, as the settings come from the size recorded here. With `false`
    // the media has no sound, so no case expects an audio sample rate.
    const auto media = b.media("/nonexistent/footage.mp4", false, width, height);
    const auto video = b.track(models::TrackKind::Video);
    b.clip(video, media, 0, 30);
    return b.project;
}

struct ConfigCase {
    const char* name;
    std::uint32_t canvas_width;
    std::uint32_t canvas_height;
    Rational timeline_rate;
    // The requested height, the export rate and the crf, in that order. One left empty falls back
    // to the canvas height, the timeline's rate or crf 18.
    ExportOptions options;
    // Both sides are scaled from the height as requested, then rounded down to even: 1079 gives
    // 1920 x 1079 / 1080 = 1918.2, so 1918, where scaling from the rounded 1078 would give 1916.
    // Height 1 gives 2 x 2, not 0.
    std::uint32_t width;
    std::uint32_t height;
    Rational rate;
    // 0.15 bits a pixel of the export's own size and rate, fraction dropped, but at least 2000000:
    // 1920 x 1080 x 30 x 0.15 = 9331200, while 640 x 360 x 24 x 0.15 = 829440 is raised to the
    // floor.
    std::uint64_t bit_rate;
    std::uint8_t crf;
};

TEST(ExportConfig, ResolvesSizeRateBitRateAndCrf) {
    const ConfigCase cases[] = {
        {"canvas as is", 1920, 1080, {30, 1}, {}, 1920, 1080, {30, 1}, 9331200, 18},
        {"requested height keeps the aspect, rounded down to even",
         1920,
         1080,
         {30, 1},
         {721, {}, {}},
         1280,
         720,
         {30, 1},
         4147200,
         18},
        {"height 1 becomes 2", 1920, 1080, {30, 1}, {1, {}, {}}, 2, 2, {30, 1}, 2000000, 18},
        {"small export gets the bit rate floor", 640, 360, {24, 1}, {}, 640, 360, {24, 1}, 2000000, 18},
        {"export rate and crf overrides",
         1280,
         720,
         {30, 1},
         {{}, Rational{60, 1}, std::uint8_t{23}},
         1280,
         720,
         {60, 1},
         8294400,
         23},
        {"NTSC rate", 1920, 1080, {30000, 1001}, {}, 1920, 1080, {30000, 1001}, 9321878, 18},
        // Odd footage grows the canvas to even sides; a requested height is
        // then scaled from that canvas.
        {"odd footage", 1921, 1081, {30, 1}, {}, 1922, 1082, {30, 1}, 9358218, 18},
        {"odd height request", 1920, 1080, {30, 1}, {1079, {}, {}}, 1918, 1078, {30, 1}, 9304218, 18},
    };
    for (const ConfigCase& c : cases) {
        const auto project = footage(c.canvas_width, c.canvas_height, c.timeline_rate);
        auto config = export_config_with(project, c.options);
        ASSERT_TRUE(config.has_value()) << c.name << ": " << config.error().message();
        EXPECT_EQ(config->width, c.width) << c.name;
        EXPECT_EQ(config->height, c.height) << c.name;
        EXPECT_EQ(config->frame_rate.num, c.rate.num) << c.name;
        EXPECT_EQ(config->frame_rate.den, c.rate.den) << c.name;
        EXPECT_EQ(config->bit_rate, c.bit_rate) << c.name;
        EXPECT_EQ(config->crf, c.crf) << c.name;
        EXPECT_TRUE(config->prefer_hardware) << c.name;
        EXPECT_FALSE(config->audio_sample_rate.has_value()) << c.name;
    }
}

TEST(ExportConfig, RefusesInvalidRates) {
    struct Case {
        Rational timeline_rate;
        // None exports at the timeline's rate. A valid export rate does not excuse a bad timeline
        // rate, as the {30, 0} row shows.
        std::optional<Rational> export_rate;
        const char* text;
    };
    const Case cases[] = {
        {{0, 1}, std::nullopt, "export: invalid timeline frame rate"},
        {{30, 0}, Rational{30, 1}, "export: invalid timeline frame rate"},
        {{-30, 1}, std::nullopt, "export: invalid timeline frame rate"},
        {{30, 1}, Rational{0, 1}, "export: invalid export frame rate"},
        {{30, 1}, Rational{24, 0}, "export: invalid export frame rate"},
        {{30, 1}, Rational{24, -1}, "export: invalid export frame rate"},
    };
    for (const Case& c : cases) {
        // No clip is needed: an empty project resolves to the default canvas, so the refusal comes
        // from the rates.
        models::Project project("rates", c.timeline_rate);
        ExportOptions options;
        options.frame_rate = c.export_rate;
        auto config = export_config_with(project, options);
        ASSERT_FALSE(config.has_value()) << c.text;
        EXPECT_EQ(config.error().kind(), EngineError::Kind::Export);
        EXPECT_EQ(config.error().message(), c.text);
    }
}

// Resolving the settings succeeds without content; it is the export itself that refuses an empty
// timeline.
TEST(ExportConfig, EmptyTimelineUsesTheDefaultCanvas) {
    auto config = export_config_with(models::Project("empty", {25, 1}), {});
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->width, 1920u);
    EXPECT_EQ(config->height, 1080u);
}

// ---------------------------------------------------------------- frames and ticks

struct CountCase {
    std::int64_t length;
    Rational timeline_rate;
    Rational export_rate;
    // length x export rate / timeline rate, rounded up so that a part of a frame at the end still
    // gets one: 301 ticks from 30 to 24 make 240.8, so 241.
    std::uint64_t frames;
};

TEST(ExportTiming, FrameCountCoversTheWholeTimeline) {
    const CountCase cases[] = {
        {300, {30, 1}, {30, 1}, 300},
        {300, {30, 1}, {24, 1}, 240},
        {300, {30, 1}, {60, 1}, 600},
        {1, {30, 1}, {30, 1}, 1},
        {1, {30, 1}, {24, 1}, 1},
        {1, {30, 1}, {60, 1}, 2},
        {1, {24, 1}, {30000, 1001}, 2},
        {301, {30, 1}, {24, 1}, 241},
        {300, {30000, 1001}, {30, 1}, 301},
        {300, {30, 1}, {30000, 1001}, 300},
        {24000, {24000, 1001}, {24, 1}, 24024},
    };
    for (const CountCase& c : cases) {
        const auto ratio = timing::RateRatio::of(c.timeline_rate, c.export_rate);
        EXPECT_EQ(timing::frame_count(c.length, ratio), c.frames)
            << c.length << " ticks at " << c.timeline_rate.num << "/" << c.timeline_rate.den << " to "
            << c.export_rate.num << "/" << c.export_rate.den;
    }
}

TEST(ExportTiming, FramesMapToTicksAndSubFrameFractions) {
    // 30 -> 60: every tick twice, half a tick apart.
    const auto up = timing::RateRatio::of({30, 1}, {60, 1});
    for (std::uint64_t i = 0; i < 600; ++i) {
        const auto tick = timing::frame_tick(i, up, 300);
        ASSERT_EQ(tick, static_cast<std::int64_t>(i / 2));
        ASSERT_EQ(timing::frame_fraction(i, tick, up), i % 2 == 0 ? 0.0f : 0.5f);
    }
    // 30 -> 24: ticks 0, 1, 2, 3, 5, 6, 7, 8, 10 ...; every fraction in [0, 1).
    const auto down = timing::RateRatio::of({30, 1}, {24, 1});
    // Frame i lies at i x 30 / 24 ticks, rounded down: frame 3 at 3.75 shows tick 3, and frame 4
    // at exactly 5 skips tick 4.
    const std::int64_t expected[] = {0, 1, 2, 3, 5, 6, 7, 8, 10};
    for (std::uint64_t i = 0; i < 9; ++i) EXPECT_EQ(timing::frame_tick(i, down, 300), expected[i]);
    // Quarters are exact in a float, so the fractions can be compared for equality.
    EXPECT_EQ(timing::frame_fraction(1, 1, down), 0.25f);
    EXPECT_EQ(timing::frame_fraction(3, 3, down), 0.75f);
    // The last frames never pass the last tick.
    const auto slow = timing::RateRatio::of({30, 1}, {30000, 1001});
    // Frame 299 lies at 299.299 and rounds down to 299 unaided; frame 1000 would lie at 1001 and
    // is held at the last of the 300 ticks.
    EXPECT_EQ(timing::frame_tick(299, slow, 300), 299);
    EXPECT_EQ(timing::frame_tick(1000, slow, 300), 299);
}

TEST(ExportTiming, AudioPerFrameNeverDrifts) {
    // 30/1: exactly 1600 stereo frames per video frame.
    std::int64_t done = 0;
    for (std::uint64_t i = 0; i < 90; ++i) {
        // The target is the running total at the end of frame i, so frame 0 already asks for 1600
        // and a frame's share is the difference from the total before.
        const std::int64_t target = timing::audio_target(i, {30, 1});
        ASSERT_EQ(target - done, 1600);
        done = target;
    }
    // 30000/1001: 1601 or 1602 per frame, the running total exact.
    done = 0;
    for (std::uint64_t i = 0; i < 3000; ++i) {
        const std::int64_t target = timing::audio_target(i, {30000, 1001});
        ASSERT_EQ(target, static_cast<std::int64_t>((i + 1) * 48000 * 1001 / 30000));
        // A frame lasts 1601.6 samples. Rounding the total, not each share, gives 1601, then 3203
        // - 1601 = 1602, so the lost parts never add up.
        ASSERT_TRUE(target - done == 1601 || target - done == 1602) << i;
        done = target;
    }
    EXPECT_EQ(timing::audio_target(29999, {30000, 1001}), 48048000);
    // The largest index whose i + 1 does not wrap, at 1000 seconds a frame: the product is far
    // beyond 64 bits, and the total must stop at the largest value instead of overflowing.
    EXPECT_EQ(timing::audio_target(std::numeric_limits<std::uint64_t>::max() - 1, {1, 1000}),
              std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace morvane::engine::export_loop
