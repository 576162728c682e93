/*
 * Checks how a probe's description becomes a media source, first with hand-built MediaProbe values
 * and then with descriptions obtained by probing fixture files. The hand-built cases pin down the
 * conversion alone; the last test runs probe and conversion together, so it also depends on the
 * fixture directory.
 */
#include "fixtures.hpp"
#include "morvane/probe/media.hpp"
#include "morvane/probe/probe.hpp"

#include <gtest/gtest.h>

namespace morvane::probe {
namespace {

using models::Rational;
using models::RationalTime;

TEST(ToMediaSource, VideoKeepsRateDurationAndAudio) {
    // The initialiser runs codec, rate, duration in ticks, width, height, audio, image.
    const MediaProbe video{"h264", {30000, 1001}, 299, 1920, 1080, true, false};
    const auto source = video.to_media_source("/media/clip.mov");
    EXPECT_EQ(source.path, std::filesystem::path("/media/clip.mov"));
    EXPECT_EQ(source.width, 1920u);
    EXPECT_EQ(source.height, 1080u);
    EXPECT_EQ(source.frame_rate, (Rational{30000, 1001}));
    EXPECT_EQ(source.duration, (RationalTime{299, {30000, 1001}}));
    EXPECT_TRUE(source.has_audio);
    EXPECT_FALSE(source.is_image);
}

TEST(ToMediaSource, NegativeDurationBecomesZero) {
    // Only the tick count is raised to zero; the 25/1 rate stays.
    const MediaProbe odd{"h264", {25, 1}, -40, 64, 48, false, false};
    EXPECT_EQ(odd.to_media_source("x.mp4").duration, (RationalTime{0, {25, 1}}));
}

TEST(ToMediaSource, ImageIsFiveSecondsAtMillisecondsWithoutAudio) {
    // Whatever the probe says about rate, length and sound, a still enters
    // the pool as five silent seconds of its own size.
    const MediaProbe still{"png", {25, 1}, 1, 640, 480, true, true};
    // One tick at 25/1 with sound differs from the expected 5000 ticks at 1000/1 without it, so
    // merely copying the probe's fields would fail here.
    const auto source = still.to_media_source("photo.png");
    EXPECT_EQ(source.frame_rate, (Rational{1000, 1}));
    EXPECT_EQ(source.duration, (RationalTime{5000, {1000, 1}}));
    EXPECT_EQ(source.width, 640u);
    EXPECT_EQ(source.height, 480u);
    EXPECT_FALSE(source.has_audio);
    EXPECT_TRUE(source.is_image);
}

TEST(ToMediaSource, EverySourceGetsAFreshId) {
    const MediaProbe audio{"none", {1000, 1}, 1234, 0, 0, true, false};
    const auto first = audio.to_media_source("a.wav");
    // Same probe and same path again, so an id derived from either would repeat.
    const auto second = audio.to_media_source("a.wav");
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.id.value(), 0u);
}

TEST(ToMediaSource, FromProbedFiles) {
    const auto still_path = test::fixture("still.png");
    auto still = probe(still_path);
    // ASSERT ends the test here on failure, before the result is dereferenced below.
    ASSERT_TRUE(still.has_value()) << still.error().message();
    const auto image = still->to_media_source(still_path);
    EXPECT_EQ(image.path, still_path);
    EXPECT_EQ(image.duration, (RationalTime{5000, {1000, 1}}));
    EXPECT_EQ(image.width, 64u);
    EXPECT_TRUE(image.is_image);

    const auto wav_path = test::fixture("tone.wav");
    auto wav = probe(wav_path);
    ASSERT_TRUE(wav.has_value()) << wav.error().message();
    const auto audio = wav->to_media_source(wav_path);
    EXPECT_EQ(audio.frame_rate, (Rational{1000, 1}));
    // 1234 ticks at 1000/1 are 1.234 s: sound keeps its probed length, unlike the still above.
    EXPECT_EQ(audio.duration, (RationalTime{1234, {1000, 1}}));
    EXPECT_EQ(audio.width, 0u);
    EXPECT_TRUE(audio.has_audio);
    EXPECT_FALSE(audio.is_image);
}

}  // namespace
}  // namespace morvane::probe
