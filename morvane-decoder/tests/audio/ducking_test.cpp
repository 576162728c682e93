// The ducking analysis: speech-band envelope, gain smoothing and curve
// reduction, then the three together on real speech.

#include "morvane/decoder/audio/ducking.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvane::decoder::audio {
namespace {

std::vector<float> sine(double hz, double amplitude, std::size_t n, std::uint32_t rate) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * 3.14159265358979 * hz * i / rate));
    return out;
}

TEST(SpeechBandEnergy, WindowsAreTenMillisecondsWithAShorterLastOne) {
    struct Case {
        std::uint32_t rate;
        std::size_t samples;
        std::size_t values;
    };
    const Case cases[] = {
        {16000, 16000, 100},   {16000, 250, 2},           {44100, 44100, 100},
        {22050, 221 * 10, 10}, {22050, 221 * 10 + 1, 11}, {16000, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speech_band_energy(std::vector<float>(c.samples, 0.1F), c.rate).size(), c.values)
            << c.rate << " " << c.samples;
    }
    EXPECT_TRUE(speech_band_energy(std::vector<float>(100, 0.1F), 0).empty());
}

TEST(SpeechBandEnergy, PassesTheSpeechBandAndRejectsHum) {
    const auto in_band = speech_band_energy(sine(1000, 1.0, 16000, 16000), 16000);
    const auto hum = speech_band_energy(sine(50, 1.0, 16000, 16000), 16000);
    // Past the filters' settling.
    for (std::size_t k = 10; k < in_band.size(); ++k) {
        EXPECT_NEAR(in_band[k], 0.7071F, 0.03F) << k;
        EXPECT_LT(hum[k], 0.05F) << k;
    }
}

TEST(DuckGain, DepthAttackAndRelease) {
    const std::vector<float> speech_then_quiet = {0.0F, 0.5F, 0.5F, 0.5F, 0.0F, 0.0F, 0.0F};
    // Instant attack to the ducked level; amounts beyond 1 duck to silence.
    auto g = duck_gain(speech_then_quiet, {0.1F, 1.5F, 0.0F, 0.0F});
    EXPECT_EQ(g, (std::vector<float>{1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F}));
    // A negative amount never ducks.
    g = duck_gain(speech_then_quiet, {0.1F, -1.0F, 0.0F, 0.0F});
    EXPECT_EQ(g, std::vector<float>(7, 1.0F));
    // Release of 0.32 s: the distance to 1 shrinks by exp(-1/32) per window.
    g = duck_gain(speech_then_quiet, {0.1F, 0.66F, 0.0F, 0.32F});
    EXPECT_NEAR(g[3], 0.34F, 1e-6F);
    const float c = std::exp(-1.0F / 32.0F);
    EXPECT_NEAR(1.0F - g[4], (1.0F - g[3]) * c, 1e-6F);
    EXPECT_NEAR(1.0F - g[5], (1.0F - g[4]) * c, 1e-6F);
    // Attack of 0.08 s moves 1 - exp(-1/8) of the way per window.
    g = duck_gain(speech_then_quiet, {0.1F, 0.5F, 0.08F, 0.0F});
    EXPECT_NEAR(g[1], 0.5F + 0.5F * std::exp(-1.0F / 8.0F), 1e-6F);
    // Unusable times mean instant changes; an empty envelope an empty curve.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(duck_gain(speech_then_quiet, {0.1F, 0.5F, nan, inf})[1], 0.5F);
    EXPECT_EQ(duck_gain(speech_then_quiet, {0.1F, 0.5F, -1.0F, nan})[4], 1.0F);
    EXPECT_TRUE(duck_gain({}, {0.1F, 0.5F, 0.1F, 0.1F}).empty());
}

TEST(ReduceCurve, KeepsEndsAndPointsBeyondTheTolerance) {
    using P = CurvePoint;
    struct Case {
        const char* label;
        std::vector<float> curve;
        float tolerance;
        std::vector<P> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"empty", {}, 0.02F, {}},
        {"single", {0.3F}, 0.02F, {{0, 0.3F}}},
        {"two", {0.3F, 0.9F}, 0.02F, {{0, 0.3F}, {1, 0.9F}}},
        {"constant", std::vector<float>(50, 0.7F), 0.02F, {{0, 0.7F}, {49, 0.7F}}},
        {"straight ramp", {0.0F, 0.25F, 0.5F, 0.75F, 1.0F}, 0.0F, {{0, 0.0F}, {4, 1.0F}}},
        {"single spike", {0.0F, 0.5F, 1.0F, 0.5F, 0.0F}, 0.02F, {{0, 0.0F}, {2, 1.0F}, {4, 0.0F}}},
        // Vertical distance to the chord: the flat run before a dip is off the
        // line from the first point to the dip, so its last point stays.
        {"dip in a flat run", {1.0F, 1.0F, 1.0F, 0.2F, 1.0F}, 0.02F, {{0, 1.0F}, {2, 1.0F}, {3, 0.2F}, {4, 1.0F}}},
        {"deviation equal to tolerance", {0.0F, 0.5F, 0.0F}, 0.5F, {{0, 0.0F}, {2, 0.0F}}},
        {"deviation just above", {0.0F, 0.5F, 0.0F}, 0.49F, {{0, 0.0F}, {1, 0.5F}, {2, 0.0F}}},
        {"nan tolerance reads as 0", {0.0F, 0.1F, 0.0F, 0.0F}, nan, {{0, 0.0F}, {1, 0.1F}, {2, 0.0F}, {3, 0.0F}}},
        {"negative tolerance reads as 0", {0.0F, 0.0F, 0.3F}, -1.0F, {{0, 0.0F}, {1, 0.0F}, {2, 0.3F}}},
    };
    for (const auto& c : cases) EXPECT_EQ(reduce_curve(c.curve, c.tolerance), c.expected) << c.label;
}

TEST(ReduceCurve, LongCurvesStayWithinToleranceWithoutDeepRecursion) {
    // A staircase of a million values: many left splits, bounded depth.
    std::vector<float> curve(1000000);
    for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = static_cast<float>((i / 1000) % 2);
    const auto points = reduce_curve(curve, 0.02F);
    ASSERT_GE(points.size(), 2U);
    EXPECT_LE(points.size(), 2001U);
    // Linear interpolation through the kept points reproduces the curve.
    for (std::size_t p = 1; p < points.size(); ++p) {
        const auto& a = points[p - 1];
        const auto& b = points[p];
        for (std::size_t i = a.index; i <= b.index; i += 97) {
            const float t = static_cast<float>(i - a.index) / static_cast<float>(b.index - a.index);
            EXPECT_LE(std::fabs(a.value + (b.value - a.value) * t - curve[i]), 0.02F + 1e-6F);
        }
    }
}

TEST(Ducking, EnvelopeFallsWhileSpeechPlaysAndRecoversAfter) {
    // As the engine does it: 16 kHz, mono, the duck-under-voice parameters.
    const auto mono = test::mono_of(test::read_all(test::fixture("speech48.wav"), 16000));
    const auto envelope = speech_band_energy(mono, 16000);
    ASSERT_NEAR(static_cast<double>(envelope.size()), mono.size() / 160.0, 1.0);
    const auto gain = duck_gain(envelope, {0.025F, 0.66F, 0.08F, 0.32F});
    ASSERT_EQ(gain.size(), envelope.size());
    // The speech lasts a few seconds, followed by 2 s of silence.
    const std::size_t silence_start = envelope.size() - 200;
    float lowest_in_speech = 1.0F;
    for (std::size_t k = 0; k < silence_start; ++k) lowest_in_speech = std::min(lowest_in_speech, gain[k]);
    EXPECT_LT(lowest_in_speech, 0.45F);
    std::size_t ducked = 0;
    for (std::size_t k = 0; k < silence_start; ++k) ducked += gain[k] < 0.6F;
    EXPECT_GT(ducked, silence_start / 3);
    EXPECT_GT(gain.back(), 0.999F);
    for (std::size_t k = silence_start + 150; k < gain.size(); ++k) EXPECT_GT(gain[k], 0.99F);

    const auto points = reduce_curve(gain, 0.02F);
    EXPECT_LT(points.size(), gain.size() / 4);
    EXPECT_EQ(points.front().index, 0U);
    EXPECT_EQ(points.back().index, gain.size() - 1);
}

}  // namespace
}  // namespace morvane::decoder::audio
