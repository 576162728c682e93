// Time-stretching: exact lengths, speed and pitch proven by the spectrum,
// the epsilon rule for transposing, latency compensation and the streaming
// render a mixer runs.

#include "morvane/decoder/audio/stretch.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace morvane::decoder::audio {
namespace {

constexpr std::uint32_t kRate = 48000;

std::vector<float> stereo_tone(double hz, std::size_t frames, std::size_t silent_frames = 0) {
    std::vector<float> out(2 * frames, 0.0F);
    for (std::size_t i = silent_frames; i < frames; ++i) {
        const auto v = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * hz * i / kRate));
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    return out;
}

TEST(RenderStretched, NonPositiveCountsGiveSilenceWithoutOpeningTheFile) {
    struct Case {
        std::int64_t source;
        std::int64_t output;
        std::size_t floats;
    };
    for (const Case c : {Case{0, 10, 20}, Case{-3, 4, 8}, Case{10, 0, 0}, Case{-1, -1, 0}}) {
        auto out = render_stretched("/nonexistent/file.wav", kRate, 0, c.source, c.output, false, 1.0F);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->size(), c.floats);
        for (float v : *out) EXPECT_EQ(v, 0.0F);
    }
}

TEST(RenderStretched, GivesExactLengthsAndKeepsOrShiftsPitch) {
    const auto path = test::fixture("tone440_48k.wav");
    const double level = test::rms(test::channel_of(test::read_all(path, kRate), 0));
    struct Case {
        std::int64_t source;
        std::int64_t output;
        float pitch;
        double hz;
    };
    const Case cases[] = {
        {96000, 48000, 1.0F, 440.0},  // double speed, pitch kept
        {48000, 72000, 1.0F, 440.0},  // slower
        {48000, 48000, 2.0F, 880.0},  // an octave up
        {96000, 48000, 2.0F, 880.0},  // double speed and an octave up
        {40000, 40001, 0.5F, 220.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.output << " pitch " << c.pitch);
        auto out = render_stretched(path, kRate, 0, c.source, c.output, false, c.pitch);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->size(), 2 * static_cast<std::size_t>(c.output));
        const auto left = test::channel_of(*out, 0);
        EXPECT_NEAR(test::dominant_frequency(left, kRate), c.hz, c.hz * 0.01);
        // Level kept away from the edges.
        EXPECT_NEAR(test::rms(std::span(left).subspan(left.size() / 4, left.size() / 2)), level, level * 0.25);
    }
}

TEST(RenderStretched, SpeedOneWithoutTransposingIsTheWindowItself) {
    const auto path = test::fixture("signal.wav");
    auto window = read_source_window(path, kRate, 1000, 24000, true);
    auto out = render_stretched(path, kRate, 1000, 24000, 24000, true, 1.0F);
    ASSERT_TRUE(window);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, *window);
}

TEST(RenderStretched, TransposesOnlyBeyondFloatEpsilon) {
    const auto path = test::fixture("tone440_48k.wav");
    auto plain = render_stretched(path, kRate, 1000, 24000, 20000, false, 1.0F);
    auto tiny = render_stretched(path, kRate, 1000, 24000, 20000, false, 1.00000005F);
    auto small = render_stretched(path, kRate, 1000, 24000, 20000, false, 1.001F);
    ASSERT_TRUE(plain && tiny && small);
    EXPECT_EQ(*plain, *tiny);
    EXPECT_NE(*plain, *small);
}

TEST(Stretcher, ExactRenderPlacesAnOnsetAtItsStretchedTime) {
    auto stretcher = make_default_stretcher(2, kRate);
    const auto input = stereo_tone(440, 48000, 24000);  // sound from 0.5 s
    std::vector<float> output(2 * 32000);
    EXPECT_TRUE(stretcher->exact(input, output));  // speed 1.5
    std::size_t onset = 0;
    while (onset < 32000 && std::fabs(output[2 * onset]) < 0.1F) ++onset;
    EXPECT_NEAR(static_cast<double>(onset), 16000.0, 600.0);
}

TEST(CompensateOutputLatency, FoldsAndShifts) {
    // Frames (L, R) = (k, -k) for k = 0 ... 5; latency 2.
    std::vector<float> buffer;
    for (int k = 0; k < 6; ++k) {
        buffer.push_back(static_cast<float>(k));
        buffer.push_back(static_cast<float>(-k));
    }
    auto folded = buffer;
    compensate_output_latency(folded, 2);
    // Frame 2 -= frame 1, frame 3 -= frame 0; then everything moves 2 earlier.
    const std::vector<float> expected = {1, -1, 3, -3, 4, -4, 5, -5, 4, -4, 5, -5};
    EXPECT_EQ(folded, expected);

    for (std::size_t latency : {std::size_t{0}, std::size_t{6}, std::size_t{7}}) {
        auto same = buffer;
        compensate_output_latency(same, latency);
        EXPECT_EQ(same, buffer) << latency;
    }
}

// The mixers' streaming render: seek with the first input_latency() frames,
// process the rest in steps of 1024 output frames, compensate, flush.
std::vector<float> streamed(Stretcher& stretcher, const std::vector<float>& source, std::size_t out_frames) {
    const std::size_t in_frames = source.size() / 2;
    const double speed = static_cast<double>(in_frames) / static_cast<double>(out_frames);
    const std::size_t li = std::min(in_frames, stretcher.input_latency());
    const std::size_t lo = stretcher.output_latency();
    stretcher.seek(std::span(source).first(2 * li), speed);
    std::vector<float> out(2 * out_frames, 0.0F);
    std::size_t consumed = li;
    for (std::size_t done = 0; done < out_frames; done += 1024) {
        const std::size_t n = std::min<std::size_t>(1024, out_frames - done);
        const auto until = std::min(in_frames, li + static_cast<std::size_t>(std::llround(speed * (done + n))));
        stretcher.process(std::span(source).subspan(2 * consumed, 2 * (until - consumed)),
                          std::span(out).subspan(2 * done, 2 * n));
        consumed = until;
    }
    compensate_output_latency(out, lo);
    stretcher.flush(std::span(out).subspan(2 * (out_frames - lo)));
    return out;
}

TEST(Stretcher, StreamingRenderRunsWithoutGapsAtTheRightSpeedAndPitch) {
    struct Case {
        double speed;
        float pitch;
    };
    for (const Case c : {Case{1.5, 1.0F}, Case{0.5, 1.0F}, Case{1.0, 2.0F}, Case{3.0, 1.0F}, Case{0.3, 1.0F}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " pitch " << c.pitch);
        auto stretcher = make_default_stretcher(2, kRate);
        ASSERT_GT(stretcher->output_latency(), 0U);
        stretcher->set_transpose_factor(c.pitch);
        const std::size_t out_frames = 48000;
        const auto source = stereo_tone(440, static_cast<std::size_t>(out_frames * c.speed), 12000);
        const auto out = streamed(*stretcher, source, out_frames);
        EXPECT_EQ(stretcher->underrun_frames(), 0U);
        const auto left = test::channel_of(out, 0);
        // Silence, then the tone from 12000 / speed on, steady to the end.
        const auto onset_expected = static_cast<std::size_t>(12000 / c.speed);
        std::size_t onset = 0;
        while (onset < left.size() && std::fabs(left[onset]) < 0.1F) ++onset;
        // Within the engine's analysis window (pre-echo of a hard onset);
        // a latency left in would be 4096 frames or more.
        EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(onset_expected), 1500.0);
        for (std::size_t block = onset_expected + 2048; block + 1024 <= left.size(); block += 1024) {
            EXPECT_NEAR(test::rms(std::span(left).subspan(block, 1024)), 0.5 / std::sqrt(2.0), 0.12) << block;
        }
        EXPECT_NEAR(test::dominant_frequency(std::span(left).subspan(onset_expected + 1024), kRate), 440.0 * c.pitch,
                    440.0 * c.pitch * 0.01);
    }
}

TEST(Stretcher, SeekStartsAFreshStream) {
    auto stretcher = make_default_stretcher(2, kRate);
    const auto source = stereo_tone(440, 96000);
    const auto first = streamed(*stretcher, source, 64000);
    const auto second = streamed(*stretcher, source, 64000);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace morvane::decoder::audio

namespace morvane::decoder::audio {
namespace {

// A clip along a speed curve rendered whole and in two pieces: the pieces
// line up with the whole render (so a long clip can be made piece by piece),
// the sound runs through the seam, and the source is used up at the end.
TEST(RenderCurveStretched, PiecesMatchTheWholeRender) {
    const auto path = test::fixture("signal.wav");
    const auto ramp = models::ScalarParam::keyframed({{0, 1.0F, {}}, {1000, 3.0F, {}}});
    constexpr std::int64_t kSource = 6 * kRate;
    constexpr std::int64_t kOut = 3 * kRate;
    auto whole = render_curve_stretched(path, kRate, 0, kSource, kOut, false, 1.0F, ramp);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 2U * kOut);

    constexpr std::int64_t kSeam = 70000;
    auto first = render_curve_stretched(path, kRate, 0, kSource, kOut, false, 1.0F, ramp, {0, kSeam});
    auto second = render_curve_stretched(path, kRate, 0, kSource, kOut, false, 1.0F, ramp, {kSeam, kOut + 5});
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    ASSERT_EQ(first->size(), 2U * kSeam);
    ASSERT_EQ(second->size(), 2U * (kOut - kSeam));
    // The first piece starts the same stream as the whole render.
    EXPECT_EQ(std::memcmp(first->data(), whole->data(), 2 * 40000 * sizeof(float)), 0);

    const auto channel = [](const std::vector<float>& v, std::size_t c, std::size_t from, std::size_t n) {
        const std::vector<float> all = test::channel_of(v, c);
        return std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                  all.begin() + static_cast<std::ptrdiff_t>(std::min(from + n, all.size())));
    };
    // Either side of the seam each piece plays the same stretch of source as
    // the whole render, give or take the few milliseconds by which a stretcher
    // started afresh drifts from one that has run since the clip's start. The
    // right channel is a chirp, so its lag is unambiguous.
    constexpr int kSlack = 240;
    const auto lag = [&](const std::vector<float>& piece, std::size_t piece_at, std::size_t whole_at) {
        return test::best_lag(channel(*whole, 1, whole_at, 8192), channel(piece, 1, piece_at, 8192), 2 * kSlack);
    };
    EXPECT_LE(std::abs(lag(*first, kSeam - 8192, kSeam - 8192)), 8);
    for (const std::size_t at : {std::size_t{0}, std::size_t{20000}, std::size_t{60000}}) {
        EXPECT_LE(std::abs(lag(*second, at, kSeam + at)), kSlack) << "at " << at;
    }
    // The 440 Hz tone of the left channel goes on across the seam.
    std::vector<float> joined(first->begin(), first->end());
    joined.insert(joined.end(), second->begin(), second->end());
    EXPECT_NEAR(test::rms(channel(joined, 0, kSeam - 512, 1024)), test::rms(channel(*whole, 0, kSeam - 512, 1024)),
                0.05);
    EXPECT_NEAR(test::dominant_frequency(channel(joined, 0, kSeam - 4096, 8192), kRate), 440.0, 5.0);
}

TEST(RenderCurveStretched, EmptyWindowsAndCountsOpenNothing) {
    const models::ScalarParam curve(2.0F);
    auto none = render_curve_stretched("/nonexistent/file.wav", kRate, 0, 0, 500, false, 1.0F, curve);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 1000U);
    auto outside = render_curve_stretched("/nonexistent/file.wav", kRate, 0, 100, 500, false, 1.0F, curve, {600, 700});
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->empty());
    auto missing = render_curve_stretched("/nonexistent/file.wav", kRate, 0, 100, 500, false, 1.0F, curve, {0, 10});
    EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace morvane::decoder::audio
