// Beat detection: degenerate inputs, the documented envelope rate and search
// range, and real click tracks whose tempo and phase are known.

#include "morvane/decoder/audio/beats.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace morvane::decoder::audio {
namespace {

// Clicks of 10 ms (a 3 kHz burst) every 60/bpm seconds from `first_s` on.
std::vector<float> click_track(double bpm, double first_s, double seconds, std::uint32_t rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate), 0.0F);
    const double period = 60.0 / bpm;
    for (double t = first_s; t < seconds; t += period) {
        const auto start = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < rate / 100 && start + i < out.size(); ++i) {
            out[start + i] = 0.8F * static_cast<float>(std::sin(2 * 3.14159265358979 * 3000.0 * i / rate));
        }
    }
    return out;
}

void expect_grid(const std::vector<double>& beats, double bpm, double first_s, std::size_t samples,
                 std::uint32_t rate) {
    ASSERT_GE(beats.size(), 4U);
    const double span = beats.back() - beats.front();
    const double measured_bpm = 60.0 * static_cast<double>(beats.size() - 1) / span;
    EXPECT_NEAR(measured_bpm, bpm, 1.0);
    const double period = 60.0 / bpm;
    for (double t : beats) {
        // Every beat near a click: within 60 ms, where a wrong phase would be
        // a quarter period or more away. (Beat times are the starts of the
        // 1024-sample analysis frames, so they run up to a hop early.)
        const double k = std::round((t - first_s) / period);
        EXPECT_NEAR(t, first_s + k * period, 0.06) << t;
    }
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_LT(beats[i - 1], beats[i]);
    EXPECT_LT(beats.back(), static_cast<double>((samples - 1024) / 512 + 1) / (rate / 512.0));
}

TEST(DetectBeats, DegenerateInputsGiveNoBeats) {
    const std::vector<float> noise = test::white_noise(30000, 7);
    struct Case {
        const char* label;
        std::vector<float> samples;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {"empty", {}, 22050},
        {"1023 samples", std::vector<float>(noise.begin(), noise.begin() + 1023), 22050},
        {"one envelope frame", std::vector<float>(noise.begin(), noise.begin() + 1024), 22050},
        {"zero rate", noise, 0},
        {"digital silence", std::vector<float>(30000, 0.0F), 22050},
        // 24063 samples give 45 envelope values: one short of a search.
        {"too short to search", std::vector<float>(noise.begin(), noise.begin() + 24063), 22050},
    };
    for (const auto& c : cases) EXPECT_TRUE(detect_beats(c.samples, c.rate).empty()) << c.label;
    EXPECT_EQ(onset_envelope(std::vector<float>(noise.begin(), noise.begin() + 1024), 22050).size(), 1U);
    EXPECT_EQ(onset_envelope(std::vector<float>(noise.begin(), noise.begin() + 24064), 22050).size(), 46U);
}

TEST(OnsetEnvelope, FirstFrameScoresItsOwnMagnitudesAndSteadyToneScoresNothing) {
    std::vector<float> tone(1024 + 512 * 4);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(2 * 3.14159265358979 * 0.125 * i));
    const auto env = onset_envelope(tone, 22050);
    ASSERT_EQ(env.size(), 5U);
    EXPECT_GT(env[0], 100.0F);
    // A tone at an exact bin period looks the same in every frame.
    for (std::size_t k = 1; k < env.size(); ++k) EXPECT_LT(env[k], env[0] * 1e-3F);
}

TEST(DetectBeats, ClickTrackFileAt120BpmGivesTempoAndPhase) {
    // Read as the engine does: 22050 Hz, (left + right) * 0.5.
    const auto stereo = test::read_all(test::fixture("clicks_120bpm.wav"), 22050);
    const auto mono = test::mono_of(stereo);
    const auto beats = detect_beats(mono, 22050);
    expect_grid(beats, 120.0, 0.1, mono.size(), 22050);
}

TEST(DetectBeats, SyntheticTempiAreFoundNotJustTheFavouredOne) {
    struct Case {
        double bpm;
        double first_s;
    };
    for (const Case c : {Case{90.0, 0.3}, Case{140.0, 0.05}, Case{75.0, 0.6}}) {
        SCOPED_TRACE(c.bpm);
        const auto samples = click_track(c.bpm, c.first_s, 12.0, 22050);
        expect_grid(detect_beats(samples, 22050), c.bpm, c.first_s, samples.size(), 22050);
    }
}

// The drift over a long track and the first beat after leading silence: the
// searched lag alone is a quarter envelope frame coarse, which over three
// minutes at 120 BPM adds up to beats; the file is read as the engine reads.
TEST(DetectBeats, LongClickTracksKeepTheirGridToTheEndAndStartAtTheFirstClick) {
    struct Case {
        const char* file;
        double first_s;
        double seconds;
    };
    for (const Case c :
         {Case{"clicks_120bpm_3min.wav", 0.1, 180.0}, Case{"clicks_120bpm_silent_start.wav", 2.0, 30.0}}) {
        SCOPED_TRACE(c.file);
        const auto mono = test::mono_of(test::read_all(test::fixture(c.file), 22050));
        const auto beats = detect_beats(mono, 22050);
        ASSERT_GE(beats.size(), 4U);
        const double period = 0.5;
        // One beat per click: none in the silence before the first, none
        // skipped or added over the track.
        const auto clicks = static_cast<std::size_t>(std::floor((c.seconds - c.first_s) / period)) + 1;
        EXPECT_NEAR(static_cast<double>(beats.size()), static_cast<double>(clicks), 1.0);
        EXPECT_GT(beats.front(), c.first_s - 0.02);
        EXPECT_NEAR(beats.front(), c.first_s, 0.02);
        double worst = 0;
        for (double t : beats) {
            const double k = std::round((t - c.first_s) / period);
            worst = std::max(worst, std::fabs(t - (c.first_s + k * period)));
        }
        EXPECT_LT(worst, 0.02);
        const double last_click = c.first_s + std::round((beats.back() - c.first_s) / period) * period;
        EXPECT_NEAR(beats.back(), last_click, 0.02);
        EXPECT_GT(beats.back(), c.seconds - 1.0);
    }
}

TEST(DetectBeats, FastTempoIsFoundAtItsOwnSpeed) {
    // 174 BPM lies further from the favoured 120 than its half does, but the
    // search's comb reaches four beats ahead, where every click fits the
    // full tempo and only every other one the half.
    const auto samples = click_track(174.0, 0.1, 20.0, 22050);
    expect_grid(detect_beats(samples, 22050), 174.0, 0.1, samples.size(), 22050);
}

TEST(DetectBeats, IsDeterministic) {
    const auto samples = click_track(100.0, 0.2, 8.0, 22050);
    EXPECT_EQ(detect_beats(samples, 22050), detect_beats(samples, 22050));
}

}  // namespace
}  // namespace morvane::decoder::audio
