// Waveform peaks: the accumulator, the reduction to N buckets and both entry
// points on real files.

#include "morvane/decoder/audio/peaks.hpp"
#include "audio/resample.hpp"
#include "fixtures.hpp"
#include "stoppable.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>

namespace morvane::decoder::audio {
namespace {

// The eleven samples fall into buckets of 4, 4 and 3. The second bucket starts in the first push
// and ends in the next one, so a bucket has to carry over between calls. Its 5.0 is clamped to 1,
// and the NaN in the third also reads as 1.
TEST(PeakAccumulator, BucketsClampAndCountNanAsFullScale) {
    PeakAccumulator acc(4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    acc.push_samples(std::vector<float>{0.1F, -0.3F, 0.2F, 0.0F, 5.0F, 0.0F});
    acc.push_samples(std::vector<float>{0.0F, 0.0F, 0.0F, nan, 0.0F});
    // The call to finish is made on an rvalue: the accumulator is used up by it and takes no more
    // samples.
    EXPECT_EQ(std::move(acc).finish(), (std::vector<float>{0.3F, 1.0F, 1.0F}));

    PeakAccumulator last(1024);
    last.push_samples(std::vector<float>(1025, 0.5F));
    EXPECT_EQ(std::move(last).finish().size(), 2U);  // the partial bucket counts
    EXPECT_EQ(PeakAccumulator(0).samples_per_bucket(), 1U);
}

// The expected values follow from output i covering the inputs from floor(i * n / buckets) up to
// ceil((i + 1) * n / buckets). For 5 into 2 that is 0 to 2 and 2 to 4, so no peak is lost between
// neighbours; for 2 into 4 each input is repeated.
TEST(ReducePeaks, CoversEveryInputAndRepeatsWhenStretching) {
    struct Case {
        std::vector<float> peaks;
        std::size_t buckets;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {{0.1F, 0.9F}, 4, {0.1F, 0.1F, 0.9F, 0.9F}},
        // 5 into 2: ranges 0..2 and 2..4 share peak 2.
        {{0.1F, 0.2F, 0.8F, 0.3F, 0.4F}, 2, {0.8F, 0.8F}},
        {{0.1F, 0.2F, 0.3F, 0.4F}, 2, {0.2F, 0.4F}},
        {{0.5F}, 3, {0.5F, 0.5F, 0.5F}},
        {{0.1F, 0.2F, 0.3F}, 3, {0.1F, 0.2F, 0.3F}},
    };
    for (const auto& c : cases) EXPECT_EQ(reduce_peaks(c.peaks, c.buckets), c.expected);
}

// The path does not exist, so an error about the request itself, and not about opening, shows that
// the arguments are checked first.
TEST(AudioPeaks, RefusesBadRequestsBeforeOpening) {
    auto zero = audio_peaks("/nonexistent.wav", 0);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().message(), "unsupported: zero waveform buckets");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::uint32_t max_count;
        double per_second;
    };
    // NaN compares false with everything, so a plain "zero or less" check would let it through.
    // The last case has a valid density and fails on its zero count alone.
    for (const Case c : {Case{100, 0.0}, Case{100, -5.0}, Case{100, nan}, Case{0, 100.0}}) {
        auto r = audio_peaks_per_second("/nonexistent.wav", c.max_count, c.per_second);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "unsupported: invalid waveform resolution");
    }
}

TEST(AudioPeaks, FilesWithoutUsableSoundFail) {
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"no_samples.wav", "unsupported: audio stream has no samples"},
        {"video_only.mkv", "unsupported: no audio stream found"},
        {"text.mp3", "failed to open media"},
        {"truncated.m4a", "failed to open media"},
    };
    // Both requests are valid in themselves, so the error must come from the file, and both entry
    // points have to word it alike.
    for (const auto& c : cases) {
        auto fixed = audio_peaks(test::fixture(c.name), 40);
        ASSERT_FALSE(fixed) << c.name;
        EXPECT_EQ(fixed.error().message(), c.message) << c.name;
        auto dense = audio_peaks_per_second(test::fixture(c.name), 2000000, 100.0);
        ASSERT_FALSE(dense) << c.name;
        EXPECT_EQ(dense.error().message(), c.message) << c.name;
    }
}

TEST(AudioPeaks, ReducesFinePeaksToTheRequestedCount) {
    // 1500 samples: the first 1024 at 0.25, the rest at 0.75.
    auto peaks = audio_peaks(test::fixture("samples1500.wav"), 4);
    ASSERT_TRUE(peaks);
    ASSERT_EQ(peaks->size(), 4U);
    EXPECT_NEAR((*peaks)[0], 0.25F, 0.01F);
    // Exact equality holds because both buckets repeat the same fine peak; only its level, decoded
    // from the file, needs a tolerance.
    EXPECT_EQ((*peaks)[0], (*peaks)[1]);
    EXPECT_NEAR((*peaks)[2], 0.75F, 0.01F);
    EXPECT_EQ((*peaks)[2], (*peaks)[3]);

    auto many = audio_peaks(test::fixture("signal.wav"), 40);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->size(), 40U);
    // FFmpeg's mono downmix is (left + right) / sqrt 2: two 0.5 signals that
    // meet at their peaks somewhere in every bucket.
    for (float p : *many) EXPECT_NEAR(p, 0.7071F, 0.01F);
}

// Equality is meant: full scale must not end slightly below 1 through conversion, and louder
// samples must not show above it.
TEST(AudioPeaks, FullScaleIsExactlyOneAndLouderIsClamped) {
    for (const char* name : {"square_full.wav", "square_loud.wav"}) {
        auto peaks = audio_peaks(test::fixture(name), 10);
        ASSERT_TRUE(peaks) << name;
        for (float p : *peaks) EXPECT_EQ(p, 1.0F) << name;
    }
}

// The bucket size is the source rate divided by the wanted density, rounded to whole samples, and
// the density reported is the one that size really gives. At 22050 Hz, 221 samples per bucket give
// about 99.77 a second; 99 full buckets leave 171 samples, which make the hundredth. With a cap of
// 10, the 100 peaks become 10 and the density falls by the same factor.
TEST(AudioPeaksPerSecond, BucketSizeFollowsTheSourceRate) {
    struct Case {
        const char* name;
        std::uint32_t max_count;
        std::size_t count;
        double effective;
    };
    const Case cases[] = {
        {"sine_48000.wav", 2000000, 100, 100.0},          // 480 per bucket
        {"sine_44100.wav", 2000000, 100, 100.0},          // 441
        {"sine_22050.wav", 2000000, 100, 22050.0 / 221},  // 220.5 rounds up
        {"sine_48000.wav", 10, 10, 10.0},                 // capped: reduced, density lowered
    };
    for (const auto& c : cases) {
        auto r = audio_peaks_per_second(test::fixture(c.name), c.max_count, 100.0);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->peaks.size(), c.count) << c.name;
        EXPECT_DOUBLE_EQ(r->peaks_per_second, c.effective) << c.name;
        for (float p : r->peaks) EXPECT_NEAR(p, 0.125F, 0.002F) << c.name;  // a 300 Hz sine at 1/8 of full scale
    }
}

// The rule receives the source rate and answers 0, which is raised to 1. One peak per sample then
// gives 22050 peaks for this file.
TEST(DecodeCoarsePeaks, ReportsTheSourceRateAndRaisesAZeroBucketSize) {
    auto coarse = decode_coarse_peaks(test::fixture("sine_22050.wav"), [](std::uint32_t) { return std::size_t{0}; });
    ASSERT_TRUE(coarse);
    EXPECT_EQ(coarse->source_rate, 22050U);
    EXPECT_EQ(coarse->samples_per_bucket, 1U);
    EXPECT_EQ(coarse->peaks.size(), 22050U);
}

TEST(DecodeCoarsePeaks, AStopEndsThePassPartWayWithNoPeaks) {
    const BucketSizeRule fine = [](std::uint32_t) { return std::size_t{1024}; };
    for (const char* name : {"signal.wav", "signal.flac", "gated.mp3"}) {
        int frames = 0;
        // This first pass never stops; it only counts how often the stop is asked, which gives the
        // stop points used below.
        auto whole = decode_coarse_peaks(test::fixture(name), fine, StopCheck([&] {
                                             ++frames;
                                             return false;
                                         }));
        ASSERT_TRUE(whole) << name;
        // Enough questions to keep the three stop points apart: with 100 of them the passes end at
        // the 1st, 50th and 99th.
        ASSERT_GE(frames, 50) << name;
        // Stopped at the start, in the middle and before the last frame: the
        // pass asks no more and gives no peaks.
        for (const int stop_at : {1, frames / 2, frames - 1}) {
            int asked = 0;
            auto stopped =
                decode_coarse_peaks(test::fixture(name), fine, StopCheck([&] { return ++asked >= stop_at; }));
            ASSERT_FALSE(stopped) << name << " " << stop_at;
            EXPECT_EQ(stopped.error(), DecodeError::stopped()) << name << " " << stop_at;
            EXPECT_EQ(asked, stop_at) << name;
        }
    }
}

// A long file's opening (its index read and parsed) asks the stop as it
// reads, so a stop then ends it there; an opening the stop ended says so.
TEST(DecodeCoarsePeaks, TheOpeningAsksTheStop) {
    int asked = 0;
    // The opening takes the check by address, so it is a named variable that outlives the call.
    const StopCheck never = [&] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(open_audio_input(test::fixture("signal.flac"), &never));
    EXPECT_GT(asked, 0);

    const StopCheck at_once = [] { return true; };
    auto ended = open_audio_input(test::fixture("signal.flac"), &at_once);
    ASSERT_FALSE(ended);
    // An opening ended by the stop has to report exactly that, so a caller can tell it from a file
    // that cannot be opened.
    EXPECT_EQ(ended.error(), DecodeError::stopped());
}

TEST(AudioPeaks, BothEntryPointsHearTheOwnersStop) {
    std::stop_source stop;
    // The stop is requested before either call, so both must fail with the stopped error and not
    // hand back empty or partial peaks.
    stop.request_stop();
    auto fixed = audio_peaks(test::fixture("signal.flac"), 40, stop.get_token());
    ASSERT_FALSE(fixed);
    EXPECT_EQ(fixed.error(), DecodeError::stopped());
    auto dense = audio_peaks_per_second(test::fixture("signal.flac"), 2000000, 100.0, stop.get_token());
    ASSERT_FALSE(dense);
    EXPECT_EQ(dense.error(), DecodeError::stopped());
}

}  // namespace
}  // namespace morvane::decoder::audio
