// The playback mixer driven block by block: timing at the device's rate,
// gains, fades and clamping, scrub bursts, frame-rate changes, readers,
// rendered (retimed, reversed, denoised) clips, the byte-bounded render cache
// and files that fail.

#include "morvane/playback/mixer.hpp"
#include "audio_test_support.hpp"
#include "morvane/support/test/files.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace morvane::playback {
namespace {

using test::channel;
using test::kFps;
using test::kRate;
using test::render;
using test::rms;
using test::snapshot;
using test::span;

const double kToneRms = 0.5 / std::sqrt(2.0);

std::size_t blocks_for(double seconds, std::uint32_t rate) {
    return static_cast<std::size_t>(std::ceil(seconds * rate / kBlockFrames));
}

TEST(MixerTiming, SilenceBeforeAClipThenItsToneAtTheDeviceRate) {
    for (const std::uint32_t rate : {48000U, 44100U}) {
        SCOPED_TRACE(rate);
        // The clip plays from 0.5 s to 1.5 s.
        auto mixer = test::playing(snapshot({span("tone440.wav", 15, 45)}), 0, rate);
        const auto out = render(mixer, blocks_for(2.0, rate));
        const std::size_t start = rate / 2;
        const std::size_t end = 3 * rate / 2;
        for (std::size_t i = 0; i < 2 * start; ++i) ASSERT_EQ(out[i], 0.0F) << "frame " << i / 2;
        for (std::size_t i = 2 * end; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0F) << "frame " << i / 2;
        const auto left = channel(out, 0, start, end - start);
        EXPECT_NEAR(rms(left), kToneRms, 0.01);
        EXPECT_NEAR(test::tone_frequency(left, rate), 440.0, 1.0);
        // The first frames of the clip are its first source frames.
        EXPECT_GT(std::fabs(out[2 * (start + 10)]), 0.05F);
    }
}

TEST(MixerTiming, PlayStartsAtTheTickAndSourceStartOffsetsTheSource) {
    // Source from 1 s on; playing from 0.5 s into the clip reads source 1.5 s.
    auto offset = test::playing(snapshot({span("tone440.wav", 30, 120, 30)}), 45);
    auto direct = test::playing(snapshot({span("tone440.wav", 0, 120)}), 45);
    const auto a = render(offset, 4);
    const auto b = render(direct, 4);
    EXPECT_EQ(offset.position(), 3 * kRate / 2 + 4 * kBlockFrames);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a, b);
}

TEST(MixerGain, RmsFollowsTheVolume) {
    for (const float volume : {0.25F, 0.5F, 1.0F, 1.5F}) {
        SCOPED_TRACE(volume);
        AudioSpan s = span("tone440.wav", 0, 60);
        s.volume = models::ScalarParam(volume);
        auto mixer = test::playing(snapshot({s}), 0);
        const auto out = render(mixer, 40);
        EXPECT_NEAR(rms(channel(out, 0, 0, 40 * kBlockFrames)), kToneRms * volume, 0.005 * volume);
    }
}

TEST(MixerGain, VolumeKeyframesAndFadesAreLinearInTime) {
    // A constant 0.5 source shows the gain sample for sample. Clip of 3 s:
    // volume falls from 1 to 0.5 over its first 2 s, a fade-in of 1 s and a
    // fade-out of 0.5 s.
    AudioSpan s = span("dc_half.wav", 0, 90);
    s.volume = models::ScalarParam::keyframed({{0, 1.0F, {}}, {60, 0.5F, {}}});
    s.fade_in = 30;
    s.fade_out = 15;
    auto mixer = test::playing(snapshot({s}), 0);
    const auto out = render(mixer, blocks_for(3.2, kRate));
    const auto expected = [](std::size_t k) {
        const double t = static_cast<double>(k) / kRate;
        double g = t < 2.0 ? 1.0 - 0.25 * t : 0.5;
        if (t < 1.0) g *= t;
        if (t > 2.5) g *= (3.0 - t) / 0.5;
        return 0.5 * std::max(g, 0.0);
    };
    for (std::size_t k = 0; k < 3 * kRate; k += 997) {
        ASSERT_NEAR(out[2 * k], expected(k), 2e-5) << "frame " << k;
        ASSERT_EQ(out[2 * k], out[2 * k + 1]);
    }
    EXPECT_EQ(out[0], 0.0F);
    EXPECT_EQ(out[2 * (3 * kRate)], 0.0F);
}

TEST(MixerGain, OutputNearFullScaleClampsAtOne) {
    // 0.8 left and -0.8 right, twice over the middle second.
    auto mixer = test::playing(snapshot({span("dc_high.wav", 0, 60), span("dc_high.wav", 30, 90)}), 0);
    const auto out = render(mixer, blocks_for(3.0, kRate));
    EXPECT_FLOAT_EQ(out[2 * (kRate / 2)], 0.8F);
    for (std::size_t k = kRate; k < 2 * kRate; k += 101) {
        ASSERT_EQ(out[2 * k], 1.0F);
        ASSERT_EQ(out[2 * k + 1], -1.0F);
    }
    EXPECT_FLOAT_EQ(out[2 * (5 * kRate / 2)], 0.8F);
}

TEST(MixerScrub, RendersExactlyFourBlocksFromItsPosition) {
    PlaybackMixer mixer(kRate);
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({span("tone440.wav", 0, 90)})}});
    mixer.apply_pending_snapshot();
    for (const std::int64_t tick : {30, 45}) {
        mixer.handle(AudioMsg{AudioMsg::Scrub{tick, 7}});
        EXPECT_EQ(mixer.epoch(), 7U);
        EXPECT_EQ(mixer.position(), tick * kRate / 30);
        int blocks = 0;
        while (mixer.wants_block()) {
            const auto out = render(mixer, 1);
            EXPECT_NEAR(rms(channel(out, 0, 0, kBlockFrames)), kToneRms, 0.02);
            ++blocks;
            ASSERT_LE(blocks, 10);
        }
        EXPECT_EQ(blocks, kScrubBlocks);
        EXPECT_EQ(mixer.position(), tick * kRate / 30 + kScrubBlocks * static_cast<std::int64_t>(kBlockFrames));
    }
    // A pause stops even a burst at once.
    mixer.handle(AudioMsg{AudioMsg::Scrub{0, 8}});
    render(mixer, 1);
    mixer.handle(AudioMsg{AudioMsg::Pause{}});
    EXPECT_FALSE(mixer.wants_block());
}

TEST(MixerRate, PlayBeforeTheFirstSnapshotStartsAtSampleZero) {
    PlaybackMixer mixer(kRate);
    mixer.handle(AudioMsg{AudioMsg::Play{90, 1}});
    EXPECT_EQ(mixer.position(), 0);
    EXPECT_TRUE(mixer.wants_block());
    const auto out = render(mixer, 2);
    for (float v : out) ASSERT_EQ(v, 0.0F);
    // An unusable rate in a snapshot keeps positions at 0 as well.
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({}, models::Rational{30, 0})}});
    mixer.apply_pending_snapshot();
    mixer.handle(AudioMsg{AudioMsg::Play{90, 2}});
    EXPECT_EQ(mixer.position(), 0);
}

TEST(MixerRate, ChangingTheFrameRateWhilePlayingKeepsTheTick) {
    auto mixer = test::playing(snapshot({span("tone440.wav", 0, 300)}), 40);
    render(mixer, 7);
    const std::int64_t before = mixer.position();
    const std::int64_t tick = before * kFps.num / (static_cast<std::int64_t>(kFps.den) * kRate);
    // The worker publishes the timeline at its new rate.
    const models::Rational ntsc{30000, 1001};
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({span("tone440.wav", 0, 300)}, ntsc)}});
    mixer.apply_pending_snapshot();
    EXPECT_EQ(mixer.rate(), ntsc);
    EXPECT_EQ(mixer.position(), ticks_to_frames(tick, ntsc, kRate));
    // The start of the same tick at the new rate, to the frame.
    EXPECT_NEAR(static_cast<double>(mixer.position()), tick * 1001.0 * kRate / 30000.0, 1.0);
    EXPECT_GT(tick, 40);
    EXPECT_TRUE(mixer.playing());

    // Not playing: the position stays where it is.
    mixer.handle(AudioMsg{AudioMsg::Pause{}});
    const std::int64_t paused = mixer.position();
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({}, models::Rational{60, 1})}});
    mixer.apply_pending_snapshot();
    EXPECT_EQ(mixer.position(), paused);
}

TEST(MixerReaders, OnePerClipInstanceSharedByClipsStartingTogether) {
    // Two clips of one file at different starts, and two starting at the same
    // sample on different tracks: three spans, two readers.
    auto mixer = test::playing(
        snapshot({span("dc_half.wav", 0, 60), span("dc_half.wav", 0, 60), span("dc_half.wav", 60, 120, 90)}), 0);
    const auto out = render(mixer, blocks_for(4.0, kRate));
    EXPECT_EQ(mixer.reader_count(), 2U);
    // The shared reader is sought for each clip in every block.
    for (std::size_t k = 0; k < 2 * kRate; k += 4801) ASSERT_FLOAT_EQ(out[2 * k], 1.0F) << k;
    EXPECT_FLOAT_EQ(out[2 * (3 * kRate)], 0.5F);
    // A snapshot without them drops them.
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({span("dc_half.wav", 60, 120, 90)})}});
    mixer.apply_pending_snapshot();
    EXPECT_EQ(mixer.reader_count(), 1U);
}

struct RetimeCase {
    const char* name;
    models::Rational speed;
    std::optional<models::ScalarParam> curve;
    float pitch;
    double hz;
};

TEST(MixerRenders, RetimedClipsPlayAtTheExpectedPitch) {
    const RetimeCase cases[] = {
        {"constant speed 2 keeping pitch", {2, 1}, std::nullopt, 1.0F, 1000.0},
        {"constant speed 2 with pitch", {2, 1}, std::nullopt, 2.0F, 2000.0},
        {"constant curve 2 with pitch", {1, 1}, models::ScalarParam(2.0F), 2.0F, 2000.0},
        {"ramp curve keeping pitch",
         {1, 1},
         models::ScalarParam::keyframed({{0, 1.0F, {}}, {1000, 3.0F, {}}}),
         1.0F,
         1000.0},
    };
    for (const RetimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds of source in one second of timeline.
        AudioSpan s = span("tone1000.wav", 0, 30);
        s.source_duration = 60;
        s.stretch = true;
        s.speed_curve = c.curve;
        s.pitch = c.pitch;
        auto mixer = test::playing(snapshot({s}), 0);
        const auto out = render(mixer, blocks_for(1.0, kRate));
        EXPECT_EQ(mixer.reader_count(), 0U);
        EXPECT_EQ(mixer.cache().entries(), 1U);
        const auto left = channel(out, 0, kRate / 10, 8 * kRate / 10);
        EXPECT_NEAR(test::tone_frequency(left, kRate), c.hz, c.hz * 0.01);
        for (std::size_t at : {kRate / 10, kRate / 2, 4 * kRate / 5}) {
            EXPECT_NEAR(rms(channel(out, 0, at, 4800)), kToneRms, 0.08) << "at " << at;
        }
    }
}

TEST(MixerRenders, ReversedClipAtSpeedOneIsRenderedOnceReversed) {
    // A constant source cannot show reversal; the tone's phase can: a reversed
    // sine is the negated sine read forward from its end.
    AudioSpan s = span("tone440.wav", 0, 30);
    s.stretch = true;
    s.reversed = true;
    auto mixer = test::playing(snapshot({s}), 0);
    const auto out = render(mixer, blocks_for(1.0, kRate));
    EXPECT_EQ(mixer.reader_count(), 0U);
    EXPECT_EQ(mixer.cache().entries(), 1U);
    for (std::size_t k : {std::size_t{0}, std::size_t{1234}, std::size_t{40000}}) {
        const double source_frame = static_cast<double>(kRate - 1 - k);
        EXPECT_NEAR(out[2 * k], 0.5 * std::sin(2.0 * M_PI * 440.0 * source_frame / kRate), 1e-4) << k;
    }
}

TEST(MixerRenders, DenoisedClipIsQuieterAndKeepsItsGains) {
    AudioSpan plain = span("noise.wav", 0, 60);
    AudioSpan cleaned = plain;
    cleaned.denoise = true;
    cleaned.fade_in = 30;
    auto raw = test::playing(snapshot({plain}), 0);
    auto quiet = test::playing(snapshot({cleaned}), 0);
    const auto a = render(raw, blocks_for(2.0, kRate));
    const auto b = render(quiet, blocks_for(2.0, kRate));
    EXPECT_EQ(quiet.cache().entries(), 1U);
    EXPECT_LT(rms(channel(b, 0, kRate + 4800, 24000)), 0.5 * rms(channel(a, 0, kRate + 4800, 24000)));
    EXPECT_EQ(b[0], 0.0F);
}

TEST(RenderCacheBound, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    RenderCache cache(8 * 1000 * sizeof(float));
    const auto buffer = [](std::size_t floats) { return std::make_shared<const std::vector<float>>(floats, 0.0F); };
    RenderKey a{.path = "/a"};
    RenderKey b{.path = "/b"};
    RenderKey c{.path = "/c"};
    cache.insert(a, 0, buffer(3000));
    cache.insert(b, 0, buffer(3000));
    EXPECT_NE(cache.find(a, 0), nullptr);  // a is now the more recent
    cache.insert(c, 0, buffer(3000));
    EXPECT_LE(cache.bytes(), cache.budget_bytes());
    EXPECT_EQ(cache.find(b, 0), nullptr);
    EXPECT_NE(cache.find(a, 0), nullptr);
    EXPECT_NE(cache.find(c, 0), nullptr);
    EXPECT_EQ(cache.find(c, 1), nullptr);
    // Keys compare floats by their bits.
    RenderKey zero{.path = "/a", .pitch = 0.0F};
    RenderKey negative_zero{.path = "/a", .pitch = -0.0F};
    EXPECT_FALSE(zero == negative_zero);
    cache.retain({&c});
    EXPECT_EQ(cache.entries(), 1U);
    EXPECT_EQ(cache.bytes(), 3000 * sizeof(float));
}

TEST(RenderCacheBound, LongRendersPlayPieceByPieceWithinTheBudget) {
    // Pieces of one second and room for eight; two reversed clips of six
    // seconds need twelve.
    const std::size_t budget = 8 * kRate * 2 * sizeof(float);
    PlaybackMixer mixer(kRate, budget);
    ASSERT_EQ(mixer.cache().piece_frames(), kRate);
    AudioSpan first = span("tone440.wav", 0, 180);
    AudioSpan second = span("tone1000.wav", 0, 180, 30);
    for (AudioSpan* s : {&first, &second}) {
        s->stretch = true;
        s->reversed = true;
    }
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snapshot({first, second})}});
    mixer.apply_pending_snapshot();
    mixer.handle(AudioMsg{AudioMsg::Play{0, 1}});
    std::vector<float> out;
    for (std::size_t b = 0; b < blocks_for(6.0, kRate); ++b) {
        const auto block = render(mixer, 1);
        out.insert(out.end(), block.begin(), block.end());
        ASSERT_LE(mixer.cache().bytes(), budget);
    }
    EXPECT_LE(mixer.cache().entries(), 8U);
    // Both tones run on across the piece seams: the sum keeps its level
    // everywhere.
    const double level = std::sqrt(2.0) * kToneRms;
    for (std::size_t at = 2400; at + 4800 < 6 * kRate; at += 12000) {
        EXPECT_NEAR(rms(channel(out, 0, at, 4800)), level, 0.05) << "at " << at;
    }
    for (std::size_t seam = kRate; seam < 6 * kRate; seam += kRate) {
        EXPECT_NEAR(rms(channel(out, 0, seam - 256, 512)), level, 0.1) << "seam " << seam;
    }
}

TEST(MixerFailures, AFileThatFailsIsSilentUntilTheNextSnapshot) {
    support::test::TempDir dir;
    AudioSpan late = span("dc_half.wav", 0, 120);
    late.path = dir.path() / "late.wav";
    AudioSpan rendered = late;
    rendered.stretch = true;
    rendered.reversed = true;
    rendered.timeline_start = 120;
    rendered.timeline_end = 240;
    const auto snap = snapshot({late, rendered});
    auto mixer = test::playing(snap, 0);
    for (float v : render(mixer, 2)) ASSERT_EQ(v, 0.0F);
    std::filesystem::copy_file(test::fixture("dc_half.wav"), late.path);
    // Not tried again within this snapshot.
    for (float v : render(mixer, 2)) ASSERT_EQ(v, 0.0F);
    mixer.handle(AudioMsg{AudioMsg::Snapshot{snap}});
    mixer.apply_pending_snapshot();
    EXPECT_FLOAT_EQ(render(mixer, 1)[0], 0.5F);
    mixer.handle(AudioMsg{AudioMsg::Play{150, 2}});
    EXPECT_FLOAT_EQ(render(mixer, 1)[0], 0.5F);
}

// Sound where the file puts it, as FFmpeg reads it, and silence where it
// cannot be read: playing from the start and from a tick in the middle, on
// past the sound's end.
TEST(MixerTimeline, PlaysTheSoundFfmpegDecodesAtItsPlace) {
    struct Case {
        const char* file;
        const char* reference;
        // Frames the sound may start late against the reference.
        std::size_t most_lead;
    };
    for (const Case& c :
         {Case{"delay_opus.webm", "delay_opus.webm.placed.f32", 0},
          Case{"late_sound.mp4", "late_sound.mp4.placed.f32", 0},
          Case{"long_sound.mkv", "long_sound.mkv.placed.f32", 0}, Case{"offset10.mkv", "offset10.mkv.placed.f32", 0},
          Case{"cut_short.mp4", "cut_short.mp4.placed.f32", 0}, Case{"garbage.mp4", "garbage.mp4.placed.f32", 0}}) {
        SCOPED_TRACE(c.file);
        const std::vector<float> reference = support::test::read_f32(test::fixture(c.reference));
        const std::size_t frames = reference.size() / 2;
        const auto snap = snapshot({span(c.file, 0, 30 * 20)});
        auto from_start = test::playing(snap, 0);
        const std::vector<float> whole = render(from_start, frames / kBlockFrames + 8);
        std::size_t lead = 0;
        while (lead < c.most_lead && whole[2 * lead] == 0.0F && whole[2 * lead + 1] == 0.0F) ++lead;
        // A tick three quarters in: 1600 frames a tick.
        const std::int64_t tick = static_cast<std::int64_t>(frames * 3 / 4 / 1600);
        auto from_middle = test::playing(snap, tick);
        const std::vector<float> middle = render(from_middle, (frames - 1600 * tick) / kBlockFrames + 8);
        for (const auto& [from, got] :
             {std::pair{std::size_t{0}, &whole}, std::pair{1600 * static_cast<std::size_t>(tick), &middle}}) {
            SCOPED_TRACE(::testing::Message() << "from frame " << from);
            double difference = 0.0;
            std::size_t worst = 0;
            for (std::size_t i = 0; i < got->size(); ++i) {
                const std::size_t frame = from + i / 2;
                const std::size_t r = 2 * (frame - std::min(frame, lead)) + i % 2;
                const float want = frame < lead || r >= reference.size() ? 0.0F : reference[r];
                if (std::fabs((*got)[i] - want) > difference) {
                    difference = std::fabs((*got)[i] - want);
                    worst = frame;
                }
            }
            // Opus after a seek converges to its sequential decode only.
            EXPECT_LT(difference, from > 0 && c.most_lead > 0 ? 0.1 : 1e-5) << "worst at frame " << worst;
        }
    }
}

}  // namespace
}  // namespace morvane::playback
