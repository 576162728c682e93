/*
 * Checks how a clip turns timeline ticks into source ticks, animation ticks, beat positions, pitch
 * and gain. Small helpers build a clip from plain integers, and most tests then walk a table of
 * inputs with hand-computed results. The groups build on each other: the area under a speed curve
 * gives the fraction of source played, and that fraction gives the source tick. Rounding, clamping
 * and 64-bit limits are pinned with exact comparisons, while curve areas get a small tolerance.
 */
#include "morvane/models/clip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace morvane::models;

namespace {

constexpr Rational k30{30, 1};
constexpr Rational k60{60, 1};
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// An unknown name records a failure but does not stop the test; the constant 1.0 is returned so
// that the caller never dereferences an empty result.
ScalarParam preset(std::string_view name) {
    auto curve = speed_preset(name);
    EXPECT_TRUE(curve) << name;
    return curve ? *curve : ScalarParam(1.0f);
}

// A media clip on the timeline from `start` for `duration` ticks at 30/1,
// showing `length` source ticks from `source_start`.
Clip media_clip(std::int64_t start, std::int64_t duration, std::int64_t source_start, std::int64_t length,
                Rational source_rate = k30) {
    // Start and length share one rate, so a source rate other than 30/1 changes the meaning of
    // both numbers while the timeline stays at 30/1.
    return Clip(ClipId(1), ClipSource::media(MediaId(1), {{source_start, source_rate}, {length, source_rate}}),
                {{start, k30}, {duration, k30}});
}

// ---------------------------------------------------------------- curves

TEST(SpeedCurve, IntegralOfAConstantClampsTheFraction) {
    // For a constant the integral is the value times the fraction held to 0..1: 2.0 × 0.25 = 0.5,
    // and 3.0 counts as 1.0, giving 2.0.
    const ScalarParam two(2.0f);
    EXPECT_EQ(speed_curve_integral(two, 0.25), 0.5);
    EXPECT_EQ(speed_curve_integral(two, -1.0), 0.0);
    EXPECT_EQ(speed_curve_integral(two, 3.0), 2.0);
    // NaN fails every ordered comparison, so a plain clamp would let it through; the result must
    // be 0 instead.
    EXPECT_EQ(speed_curve_integral(two, std::nan("")), 0.0);
}

TEST(SpeedCurve, IntegralHoldsTheEndValuesOutsideTheKeyframes) {
    // 1.0 before 0.2, linear from 1.0 to 3.0 over 0.2..0.6, 3.0 after.
    const ScalarParam curve = ScalarParam::keyframed({{200, 1.0f, Easing::linear()}, {600, 3.0f, Easing::ease_in()}});
    // Keyframe ticks are thousandths of the clip, so x = 0.4 matches tick 400. The curve has
    // reached 2.0 there, which gives 0.2 + 0.2 × 1.5 = 0.5. The easing on the last keyframe has no
    // segment to shape, so its ease-in must not show in the value at 1.0.
    const struct {
        double x, expected;
    } cases[] = {
        {0.1, 0.1},              // before the first keyframe
        {0.2, 0.2},              // on it
        {0.4, 0.2 + 0.2 * 1.5},  // half the ramp: mean of 1.0 and 2.0
        {0.6, 0.2 + 0.4 * 2.0},  // the whole ramp
        {1.0, 1.0 + 0.4 * 3.0},  // held at 3.0 after it
    };
    for (const auto& c : cases) EXPECT_NEAR(speed_curve_integral(curve, c.x), c.expected, 1e-6) << c.x;

    // Two keyframes at one tick add nothing for their empty segment.
    const ScalarParam step = ScalarParam::keyframed(
        {{0, 1.0f, Easing::linear()}, {500, 1.0f, Easing::linear()}, {500, 3.0f, Easing::linear()}});
    // The curve jumps at 500: half the clip at 1.0 adds 0.5 and half at 3.0 adds 1.5. The
    // zero-width segment must not cause a division by zero.
    EXPECT_NEAR(speed_curve_integral(step, 1.0), 0.5 + 1.5, 1e-9);
}

TEST(SpeedCurve, KeyframesOutsideTheAxisShapeTheEdgesAndSpanTheHiddenPart) {
    // Linear from 1.0 at -0.5 to 3.0 at 1.5 (trims hid both ends): 1.5 at
    // the clip's start, 2.5 at its end.
    const ScalarParam curve = ScalarParam::keyframed({{-500, 1.0f, Easing::linear()}, {1500, 3.0f, Easing::linear()}});
    // The visible part runs from 1.5 to 2.5, so its mean over the full axis is 2.0.
    EXPECT_NEAR(speed_curve_integral(curve, 1.0), 2.0, 1e-6);
    EXPECT_NEAR(speed_curve_integral(curve, 0.5), 0.5 * (1.5 + 2.0) / 2.0, 1e-6);
    EXPECT_NEAR(speed_curve_span(curve, -0.5, 0.0), 0.5 * (1.0 + 1.5) / 2.0, 1e-6);
    // A span is not clamped to the axis. From 1.0 to 1.5 the ramp still climbs from 2.5 to 3.0 and
    // adds 1.375; from 1.5 to 2.0 the end value is held and adds 1.5.
    EXPECT_NEAR(speed_curve_span(curve, 1.0, 2.0), 0.5 * (2.5 + 3.0) / 2.0 + 0.5 * 3.0, 1e-6);
    EXPECT_NEAR(speed_curve_span(curve, -1.0, -0.5), 0.5, 1e-6);
    // An empty span and one whose end lies before its start both give exactly 0, not a negative
    // area.
    EXPECT_EQ(speed_curve_span(curve, 0.5, 0.5), 0.0);
    EXPECT_EQ(speed_curve_span(curve, 0.5, 0.2), 0.0);

    // The clip maps its span by the visible part of the curve only.
    Clip clip = media_clip(0, 100, 0, 200);
    clip.speed_curve = curve;
    // Dividing by the visible total makes the clip cover exactly its source range, whatever the
    // hidden keyframes say. At tick 25 the area is 0.25 × (1.5 + 1.75) / 2 = 0.40625; over 2.0
    // that is 0.203125, and × 200 it is 40.625, so source tick 41.
    const double total = speed_curve_integral(curve, 1.0);
    for (std::int64_t t : {0, 25, 50, 99}) {
        const double played = speed_curve_integral(curve, static_cast<double>(t) / 100.0) / total;
        EXPECT_EQ((*clip.source_time_at({t, k30}))->value, std::llround(played * 200.0)) << t;
    }

    // Every keyframe inside the axis: the span from 0 is the integral.
    const ScalarParam hero = preset("hero");
    for (double x : {0.0, 0.1, 0.37, 0.5, 0.93, 1.0})
        EXPECT_EQ(speed_curve_span(hero, 0.0, x), speed_curve_integral(hero, x));
}

TEST(SpeedCurve, PresetsAndTheirAverages) {
    const struct {
        const char* name;
        // The average is the curve's area over the whole clip, so it is also the number of source
        // ticks used per timeline tick at speed 1/1.
        double average;
    } cases[] = {{"hero", 0.9}, {"montage", 1.25}, {"bullet", 1.35}, {"ramp_up", 1.1}, {"ramp_down", 1.1}};
    for (const auto& c : cases) {
        Clip clip = media_clip(0, 100, 0, 100);
        clip.speed_curve = preset(c.name);
        EXPECT_NEAR(clip.speed_curve_average(), c.average, 1e-6) << c.name;
        const auto* k = clip.speed_curve.keyframes();
        // Stops here on null, because the checks below dereference the pointer.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->front().t, 0) << c.name;
        EXPECT_EQ(k->back().t, 1000) << c.name;
        // Nothing follows the last keyframe, so its easing has no effect on playback; it is pinned
        // to linear so that comparisons of whole curves stay predictable.
        EXPECT_EQ(k->back().e, Easing::linear()) << c.name;
    }
    const auto bullet = *speed_preset("bullet")->keyframes();
    ASSERT_EQ(bullet.size(), 4u);
    // Keyframes 1 and 2 hold the same value, so the middle fifth of the clip, 400 to 600, stays at
    // quarter speed.
    EXPECT_EQ(bullet[1], (Keyframe<float>{400, 0.25f, Easing::ease_in_out()}));
    EXPECT_EQ(bullet[2], (Keyframe<float>{600, 0.25f, Easing::ease_in_out()}));
    EXPECT_EQ((*speed_preset("hero")->keyframes())[1].v, 0.3f);
    EXPECT_EQ((*speed_preset("ramp_up")->keyframes())[0], (Keyframe<float>{0, 0.4f, Easing::ease_in()}));
    EXPECT_EQ((*speed_preset("ramp_down")->keyframes())[0], (Keyframe<float>{0, 2.5f, Easing::ease_out()}));

    EXPECT_EQ(Clip().speed_curve_average(), 1.0);
    // Names must match exactly: a different case, a stray space or a hyphen in place of the
    // underscore finds no preset.
    for (const char* other : {"Hero", " hero", "hero ", "", "ramp-up", "slow"})
        EXPECT_FALSE(speed_preset(other)) << other;
}

TEST(SpeedCurve, SourceFraction) {
    const ScalarParam montage = preset("montage");
    // The fraction is the area up to x divided by the total area. For montage at 0.25 that means
    // an area of 0.4296875 out of 1.25.
    EXPECT_DOUBLE_EQ(speed_curve_source_fraction(montage, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(speed_curve_source_fraction(montage, 0.25), 0.34375);
    EXPECT_EQ(speed_curve_source_fraction(montage, 0.0), 0.0);
    EXPECT_EQ(speed_curve_source_fraction(montage, 1.0), 1.0);
    // The curve starts at 0.4, so the first half of the clip uses only about 26% of the source.
    EXPECT_NEAR(speed_curve_source_fraction(preset("ramp_up"), 0.5), 0.2614, 5e-5);

    // No positive total: the clip fraction itself, clamped.
    const ScalarParam zero(0.0f);
    for (double x : {-0.5, 0.0, 0.3, 1.0, 1.7})
        EXPECT_EQ(speed_curve_source_fraction(zero, x), std::clamp(x, 0.0, 1.0));

    // The mixers advance through the source block by block: never backwards.
    for (const char* name : {"hero", "montage", "bullet", "ramp_up", "ramp_down"}) {
        // The 1001 samples include both ends. The first step backwards ends the test, and after
        // the loop `previous` holds the fraction at 1.0, which must be the whole source.
        const ScalarParam curve = preset(name);
        double previous = 0.0;
        for (int i = 0; i <= 1000; ++i) {
            const double f = speed_curve_source_fraction(curve, i / 1000.0);
            ASSERT_GE(f, previous) << name << " at " << i;
            previous = f;
        }
        EXPECT_NEAR(previous, 1.0, 1e-12) << name;
    }
}

// ---------------------------------------------------------------- source time

struct SourceCase {
    // `expected` counts in the source's own rate. An empty value still means a successful call
    // that found no source time, which is different from an error.
    const char* name;
    Clip clip;
    RationalTime t;
    std::optional<std::int64_t> expected;  // source tick, none for nothing
};

// Takes the clip by value, so the clip passed in stays unchanged and one base can serve several
// cases.
Clip with(Clip clip, auto&& change) {
    change(clip);
    return clip;
}

TEST(SourceTimeAt, MapsTheTextsExamplePoints) {
    // Timeline 100..150 at 30/1 over source 1000..1100 at speed 2/1.
    const Clip fast = with(media_clip(100, 50, 1000, 100), [](Clip& c) { c.speed = {2, 1}; });
    const Clip fast_reversed = with(fast, [](Clip& c) { c.reversed = true; });
    // 125 source ticks are 100 timeline ticks times the montage average of 1.25. Half the clip is
    // half the source, 62.5, and the reversed case mirrors the already rounded 63 about tick 124.
    const Clip montage = with(media_clip(0, 100, 0, 125), [](Clip& c) { c.speed_curve = preset("montage"); });
    // Offsets 1, 2 and 3 become 0.67, 1.33 and 2, and the fraction is dropped, giving 0, 1 and 2.
    const Clip two_thirds = with(media_clip(0, 100, 0, 100), [](Clip& c) { c.speed = {2, 3}; });

    const SourceCase cases[] = {
        {"speed 2", fast, {110, k30}, 1020},
        {"speed 2 first tick", fast, {100, k30}, 1000},
        {"speed 2 last tick", fast, {149, k30}, 1098},
        {"reversed", fast_reversed, {110, k30}, 1079},
        {"reversed first tick", fast_reversed, {100, k30}, 1099},
        {"before the clip", fast, {99, k30}, std::nullopt},
        {"at the clip's end", fast, {150, k30}, std::nullopt},
        {"source at 60/1",
         with(fast,
              [](Clip& c) {
                  // The offset is scaled by speed at the timeline rate and then resampled: 10 × 2
                  // = 20 ticks at 30/1 are 40 ticks at 60/1, hence 1040.
                  c.content = ClipSource::media(MediaId(1), {{1000, k60}, {100, k60}});
              }),
         {110, k30},
         1040},
        {"montage middle", montage, {50, k30}, 63},  // 62.5 rounds away from zero
        {"montage start", montage, {0, k30}, 0},
        {"montage reversed middle", with(montage, [](Clip& c) { c.reversed = true; }), {50, k30}, 124 - 63},
        {"speed 2/3 offset 1", two_thirds, {1, k30}, 0},  // truncated before resampling
        {"speed 2/3 offset 2", two_thirds, {2, k30}, 1},
        {"speed 2/3 offset 3", two_thirds, {3, k30}, 2},
        // A duration not re-derived after a speed change still stays in the source range.
        {"stale duration",
         with(media_clip(0, 100, 500, 10),
              [](Clip& c) {
                  // Offset 90 × 4 = 360 lies far past a 10-tick source, so it is held at the last
                  // tick, 9, giving 509. Reversed, the held offset is mirrored to the first tick,
                  // 500.
                  c.speed = {4, 1};
              }),
         {90, k30},
         509},
        {"stale duration reversed",
         with(media_clip(0, 100, 500, 10),
              [](Clip& c) {
                  c.speed = {4, 1};
                  c.reversed = true;
              }),
         {90, k30},
         500},
        {"empty source", media_clip(0, 100, 700, 0), {42, k30}, 700},
        {"empty source curve",
         with(media_clip(0, 100, 700, 0), [](Clip& c) { c.speed_curve = preset("hero"); }),
         {42, k30},
         700},
        // Any curve but the exact constant 1.0 selects the curve mapping, which ignores the constant speed.
        {"constant 2.0 curve",
         with(media_clip(0, 100, 0, 200),
              [](Clip& c) {
                  // The curve path gives 25/100 of 200 = 50; using the constant speed of 5 would
                  // give 125. The zero curve below has no area to divide by and falls back to the
                  // plain clip fraction, also 50.
                  c.speed_curve = ScalarParam(2.0f);
                  c.speed = {5, 1};
              }),
         {25, k30},
         50},
        {"zero curve",
         with(media_clip(0, 100, 0, 200), [](Clip& c) { c.speed_curve = ScalarParam(0.0f); }),
         {25, k30},
         50},
        {"generated content",
         Clip(ClipId(2), ClipSource::generated(Generator(Generator::Sticker{})), {{0, k30}, {10, k30}}),
         {5, k30},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = c.clip.source_time_at(c.t);
        // The result has two layers: the call may fail, and a successful call may hold no time.
        // Each layer is asserted before it is dereferenced.
        ASSERT_TRUE(r) << c.name << ": " << r.error().message();
        if (!c.expected) {
            EXPECT_FALSE(*r) << c.name;
            continue;
        }
        ASSERT_TRUE(*r) << c.name;
        EXPECT_EQ((*r)->value, *c.expected) << c.name;
        // The answer carries the source's rate, not the timeline's. Generated content has already
        // left through the `continue`, so the media pointer is present here.
        EXPECT_EQ((*r)->rate, c.clip.content.as_media()->source.start.rate) << c.name;
    }
}

TEST(SourceTimeAt, RefusesAnotherRate) {
    const Clip clip = media_clip(100, 50, 1000, 100);
    // 60/2 equals 30/1 as a number but is still refused: rates are compared as written, without
    // reducing them.
    for (const Rational other : {k60, Rational{60, 2}}) {
        const auto r = clip.source_time_at({110, other});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), ModelError::rate_mismatch(other, k30));
    }
    // Also outside the clip and for generated content: the rate is checked first.
    const Clip generated(ClipId(2), ClipSource::generated(Generator(Generator::Effect{})), {{0, k30}, {10, k30}});
    // This must be an error. An empty time would still count as success and fail the check.
    EXPECT_FALSE(generated.source_time_at({500, k60}));
}

TEST(SourceTimeAt, ExtremeTicksNeitherWrapNorCrash) {
    // The widest span: the last tick's offset still fits.
    const Clip huge = media_clip(kI64Min, kI64Max, 0, 100);
    const auto widest = huge.source_time_at({-2, k30});
    ASSERT_TRUE(widest && *widest);
    EXPECT_EQ((*widest)->value, 99);

    // offset × num beyond 64 bits: an overflow, not a wrapped source position.
    const Clip fast = with(media_clip(0, kI64Max, 0, 100), [](Clip& c) {
        // The offset is about 2^62 and the factor about 2^31. The error is expected even though
        // clamping to the 100-tick source would have given a valid tick.
        c.speed = {std::numeric_limits<std::int32_t>::max(), 1};
    });
    const auto product = fast.source_time_at({kI64Max / 2, k30});
    ASSERT_FALSE(product);
    EXPECT_EQ(product.error(), ModelError::time_overflow());

    // A clip reaching past the 64-bit range and a source range ending past it.
    const Clip far = media_clip(kI64Max - 10, 100, kI64Max - 5, 100);
    // Offset 10 from kI64Max - 5 would pass the limit, so the position saturates at kI64Max
    // instead of turning negative.
    const auto end = far.source_time_at({kI64Max, k30});
    ASSERT_TRUE(end && *end);
    EXPECT_EQ((*end)->value, kI64Max);
}

// ---------------------------------------------------------------- other timing

TEST(ClipTiming, AnimationTickIsHeldWithinTheClipsFrames) {
    // Fractions are kept inside the clip, but the upper bound is the last frame, duration - 1:
    // 149.5 is offset 49.5 and is held at 49.
    const Clip clip = media_clip(100, 50, 0, 50);
    EXPECT_EQ(clip.animation_tick_f(90.0), 0.0);
    EXPECT_EQ(clip.animation_tick_f(100.0), 0.0);
    EXPECT_EQ(clip.animation_tick_f(112.25), 12.25);
    EXPECT_EQ(clip.animation_tick_f(149.5), 49.0);
    EXPECT_EQ(clip.animation_tick_f(150.0), 49.0);
    EXPECT_EQ(clip.animation_tick_f(1e9), 49.0);
    EXPECT_EQ(media_clip(100, 0, 0, 50).animation_tick_f(120.0), 0.0);
    // An empty or negative duration has no last frame, so the tick is 0. Computing duration - 1 on
    // this value would overflow.
    EXPECT_EQ(media_clip(0, kI64Min, 0, 50).animation_tick_f(3.0), 0.0);
}

TEST(ClipTiming, PitchFactor) {
    const struct {
        const char* name;
        Rational speed;
        // The factor is the constant speed times the curve's average, so montage at 2/1 gives 2 ×
        // 1.25 = 2.5. Preserved pitch overrides both with 1, and playing in reverse does not
        // change the factor.
        const char* curve;  // preset name or null for none
        bool preserve;
        bool reversed;
        float expected;
    } cases[] = {
        {"speed 2 follows", {2, 1}, nullptr, false, false, 2.0f},
        {"speed 1/2 follows", {1, 2}, nullptr, false, true, 0.5f},
        {"montage at 1/1", {1, 1}, "montage", false, false, 1.25f},
        {"montage at 2/1", {2, 1}, "montage", false, false, 2.5f},
        {"kept at 2/1", {2, 1}, nullptr, true, false, 1.0f},
        {"kept with bullet at 3/1", {3, 1}, "bullet", true, true, 1.0f},
    };
    for (const auto& c : cases) {
        Clip clip = media_clip(0, 10, 0, 10);
        clip.speed = c.speed;
        clip.preserve_pitch = c.preserve;
        clip.reversed = c.reversed;
        if (c.curve) clip.speed_curve = preset(c.curve);
        EXPECT_FLOAT_EQ(clip.audio_pitch_factor(), c.expected) << c.name;
    }
}

TEST(ClipTiming, BeatTicksLandLinearlyOnTheSpan) {
    Clip clip = media_clip(100, 50, 1000, 100);
    // A beat lands at start + (beat - source start) × duration / length, so 1050 gives 100 + 50 ×
    // 50 / 100 = 125. The source range is half-open: 999, 1100 and 1200 are dropped. The result is
    // in ascending order although the input is not.
    clip.beats = {1200, 1050, 1000, 999, 1100, 1099};
    EXPECT_EQ(clip.beat_timeline_ticks(), (std::vector<std::int64_t>{100, 125, 150}));  // 1099 -> 149.5 -> 150
    clip.beats = {1000, 1050, 1200};
    EXPECT_EQ(clip.beat_timeline_ticks(), (std::vector<std::int64_t>{100, 125}));
    clip.reversed = true;
    // Reversed beats are mirrored about the span's end, without the one-tick shift of
    // source_time_at: 1000 lands on 150 itself.
    EXPECT_EQ(clip.beat_timeline_ticks(), (std::vector<std::int64_t>{125, 150}));

    // Equal ticks all remain; the speed curve and speed play no part.
    clip.reversed = false;
    clip.beats = {1010, 1010, 1012};
    clip.speed_curve = preset("ramp_up");
    clip.speed = {3, 1};
    EXPECT_EQ(clip.beat_timeline_ticks(), (std::vector<std::int64_t>{105, 105, 106}));

    // A source of length zero would mean dividing by zero, and generated content has no source
    // range, so both give an empty list.
    clip.content = ClipSource::media(MediaId(1), {{1000, k30}, {0, k30}});
    EXPECT_TRUE(clip.beat_timeline_ticks().empty());
    clip.content = ClipSource::generated(Generator(Generator::SolidColor{}));
    EXPECT_TRUE(clip.beat_timeline_ticks().empty());
}

TEST(AudioGain, FadesMultiplyTheVolumeCurve) {
    const ScalarParam unit(1.0f);
    // Volume keyframes are read at the clip position in ticks, not in thousandths as speed curves
    // are: position 50 gives 1.0.
    const ScalarParam ramp = ScalarParam::keyframed({{0, 0.0f, Easing::linear()}, {100, 2.0f, Easing::linear()}});
    const struct {
        // Fade-in gain is position / length and fade-out gain is (duration - position) / length,
        // each held to 0..1 and multiplied with the volume. At 95 of 100 with a 10-tick fade-out,
        // the ramp's 1.9 × 0.5 gives 0.95. In the last row the subtraction alone would overflow.
        std::int64_t position, duration;
        const ScalarParam* volume;
        std::int64_t fade_in, fade_out;
        float expected;
    } cases[] = {
        {0, 100, &unit, 10, 0, 0.0f},
        {5, 100, &unit, 10, 0, 0.5f},
        {10, 100, &unit, 10, 0, 1.0f},
        {-5, 100, &unit, 10, 0, 0.0f},
        {95, 100, &unit, 0, 10, 0.5f},
        {99, 100, &unit, 0, 10, 0.1f},
        {100, 100, &unit, 0, 10, 0.0f},
        {120, 100, &unit, 0, 10, 0.0f},
        {90, 100, &unit, 0, 10, 1.0f},
        {50, 100, &unit, 0, 0, 1.0f},
        // Overlapping fades both apply.
        {5, 10, &unit, 10, 10, 0.25f},
        // The curve is sampled at the position, then faded.
        {50, 100, &ramp, 0, 0, 1.0f},
        {95, 100, &ramp, 0, 10, 0.95f},
        {5, 100, &ramp, 10, 0, 0.05f},
        // Fades below one tick are none.
        {0, 100, &unit, -3, -3, 1.0f},
        // Extreme lengths neither overflow nor fade.
        {kI64Min, kI64Max, &unit, 0, 10, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(audio_gain_at(c.position, c.duration, *c.volume, c.fade_in, c.fade_out), c.expected)
            << c.position << "/" << c.duration << " in " << c.fade_in << " out " << c.fade_out;
}

TEST(AudioGain, FadesRunningOnPastTheClipPlayTheirRampThere) {
    const ScalarParam unit(1.0f);
    const struct {
        std::int64_t position, duration;
        // `hidden` is the part of the fade lying beyond the clip's edge, and it is added to the
        // distance from that edge. Fade-in: (20 + 60) / 100 = 0.8; fade-out at the clip's end: (0
        // + 30) / 40 = 0.75. An empty FadeRamp leaves the gain alone.
        FadeRamp fade_in, fade_out;
        float expected;
    } cases[] = {
        // A 100-tick fade-in begun 60 ticks before the clip.
        {0, 40, {100, 60}, {}, 0.6f},
        {20, 40, {100, 60}, {}, 0.8f},
        {39, 40, {100, 60}, {}, 0.99f},
        // A 100-tick fade-in on a 19-tick clip: the start of its ramp.
        {18, 19, {100, 0}, {}, 0.18f},
        // A fade-out ending 30 ticks after the clip.
        {10, 10, {}, {40, 30}, 0.75f},
        {0, 10, {}, {40, 30}, 1.0f},
        // Hidden wholly: full gain.
        {0, 10, {20, 25}, {20, 20}, 1.0f},
        // Both at once.
        {5, 10, {20, 5}, {20, 5}, 0.5f * 0.5f},
        // Extreme lengths neither overflow nor fade.
        {kI64Max, kI64Max, {10, kI64Max}, {10, kI64Max}, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(audio_gain_at(c.position, c.duration, unit, c.fade_in, c.fade_out), c.expected)
            << c.position << "/" << c.duration << " in " << c.fade_in.length << "+" << c.fade_in.hidden << " out "
            << c.fade_out.length << "+" << c.fade_out.hidden;
}

}  // namespace
