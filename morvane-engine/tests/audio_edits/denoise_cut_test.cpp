// Noise reduction across a cut: the sound after a split, a trimmed start or
// a cut in a reversed or retimed clip is reduced as in the whole clip, in the
// export mixer and in the playback mixer (played from the cut, as after a
// seek), so is the start of each piece the playback mixer's cache keeps a
// long render in, and a clip from its file's start is denoised exactly as on
// its own.

#include "audio_edits_support.hpp"
#include "cut_mix_support.hpp"
#include "morvane/decoder/audio/denoise.hpp"
#include "morvane/decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using models::ClipId;
using models::TrackKind;
using testing::AudioEditor;
using testing::fixture;
using testing::frames_of_ticks;
using testing::Mixer;
using testing::mixers;
using testing::playback_mix;
using C = commands::EditCommand;

constexpr std::uint32_t kRate = export_audio::kExportSampleRate;
constexpr std::int64_t kTicksPerSecond = 24;
constexpr std::int64_t kFileTicks = 6 * kTicksPerSecond;
// The stretch after a cut the level is compared over.
constexpr std::int64_t kWindowFrames = kRate / 2;

// A denoised clip of all of pink_noise.wav on an audio track from tick 0.
struct NoiseClip {
    AudioEditor e;
    ClipId clip;

    NoiseClip() {
        const auto track = e.f.add_track(TrackKind::Audio, "Noise");
        const auto media = e.add_media(fixture("pink_noise.wav"), testing::kTimelineRate, kFileTicks);
        clip = e.add_clip(track, media, testing::kTimelineRate, 0, kFileTicks, 0, kFileTicks);
        run(C::SetDenoise{clip, true});
    }

    void run(commands::EditCommand command) {
        auto done = e.run(std::move(command));
        ASSERT_TRUE(done) << done.error().message();
    }
};

double level_db(const std::vector<float>& stereo) {
    double sum = 0.0;
    for (float v : stereo) sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(std::max<std::size_t>(stereo.size(), 1)) + 1e-20);
}

TEST(DenoiseAcrossACut, TheHalfSecondAfterTheCutSoundsAsInTheWholeClip) {
    struct Case {
        std::string name;
        // Makes the whole clip what it is before the cut (its speed).
        std::function<void(NoiseClip&)> prepare;
        // Cuts it; answers the timeline tick of the cut.
        std::function<std::int64_t(NoiseClip&)> cut;
    };
    const auto split_at = [](std::int64_t tick) {
        return [tick](NoiseClip& n) {
            n.run(C::SplitClip{n.clip, testing::ticks(tick)});
            return tick;
        };
    };
    const auto nothing = [](NoiseClip&) {};
    const std::vector<Case> cases = {
        // The suppressor hears all of the file before the cut.
        {"split at 2 s", nothing, split_at(48)},
        // It hears as much as it needs, not all of the file.
        {"split at 4 s", nothing, split_at(96)},
        {"start trimmed by 3 s", nothing,
         [](NoiseClip& n) {
             n.run(C::TrimClip{n.clip, testing::range(72, kFileTicks - 72)});
             const auto* media = n.e.clip(n.clip).content.as_media();
             EXPECT_EQ(media->source.start.value, 72);
             return std::int64_t{72};
         }},
        // Played backwards, what comes before the cut is the file after it.
        {"reversed, split at 2 s",
         [](NoiseClip& n) {
             n.run(C::SetClipSpeed{n.clip, {1, 1}, true});
         },
         split_at(48)},
        {"double speed, split at 1.5 s",
         [](NoiseClip& n) {
             n.run(C::SetClipSpeed{n.clip, {2, 1}, false});
         },
         split_at(36)},
        // 4 s on the timeline (the curve runs over 1000 steps of the clip).
        {"speed ramp from 1 to 2, split at 2 s",
         [](NoiseClip& n) {
             n.run(C::SetSpeedCurve{n.clip, models::ScalarParam::keyframed({{0, 1.0F, {}}, {1000, 2.0F, {}}})});
         },
         split_at(48)},
    };
    for (const Case& c : cases) {
        NoiseClip whole;
        c.prepare(whole);
        NoiseClip cut;
        c.prepare(cut);
        const std::int64_t tick = c.cut(cut);
        for (const Mixer& m : mixers()) {
            SCOPED_TRACE(c.name + ", " + m.name);
            const double unsplit = level_db(m.mix(whole.e.project(), tick, kWindowFrames));
            const double after_cut = level_db(m.mix(cut.e.project(), tick, kWindowFrames));
            EXPECT_LT(unsplit, -20.0);  // the noise is reduced at all
            EXPECT_NEAR(after_cut, unsplit, 2.0);
        }
    }
}

TEST(DenoiseAcrossACut, APieceOfTheRenderCacheSoundsAsTheWholeRender) {
    // A cache of 8 s of sound keeps renders in pieces of 1 s: the half second
    // after the start of the second piece against a render in one piece.
    constexpr std::size_t kSmallCacheBytes = 8 * kRate * 2 * sizeof(float);
    struct Case {
        std::string name;
        std::function<void(NoiseClip&)> prepare;
    };
    const std::vector<Case> cases = {
        {"at its own speed", [](NoiseClip&) {}},
        {"on a speed ramp from 1 to 2",
         [](NoiseClip& n) {
             n.run(C::SetSpeedCurve{n.clip, models::ScalarParam::keyframed({{0, 1.0F, {}}, {1000, 2.0F, {}}})});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoiseClip n;
        c.prepare(n);
        const double whole = level_db(playback_mix(n.e.project(), kTicksPerSecond, kWindowFrames));
        const double pieces = level_db(playback_mix(n.e.project(), kTicksPerSecond, kWindowFrames, kSmallCacheBytes));
        EXPECT_LT(whole, -20.0);
        EXPECT_NEAR(pieces, whole, 2.0);
    }
}

TEST(DenoiseAcrossACut, AClipFromItsFilesStartIsDenoisedExactlyAsOnItsOwn) {
    // The left part of a split at 4 s: the first 4 s of the whole clip's
    // source, denoised on its own.
    NoiseClip n;
    n.run(C::SplitClip{n.clip, testing::ticks(96)});
    const std::int64_t frames = frames_of_ticks(96);
    auto expected =
        decoder::audio::read_source_window(fixture("pink_noise.wav"), kRate, 0, frames_of_ticks(kFileTicks), false);
    ASSERT_TRUE(expected);
    decoder::audio::denoise_interleaved(*expected);
    expected->resize(2 * static_cast<std::size_t>(frames));
    for (float& v : *expected) v = std::clamp(v, -1.0F, 1.0F);
    for (const Mixer& m : mixers()) {
        SCOPED_TRACE(m.name);
        const auto mixed = m.mix(n.e.project(), 0, frames);
        ASSERT_EQ(mixed.size(), expected->size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < mixed.size(); ++i) differing += mixed[i] != (*expected)[i] ? 1 : 0;
        EXPECT_EQ(differing, 0U);
    }
}

}  // namespace
}  // namespace morvane::engine
