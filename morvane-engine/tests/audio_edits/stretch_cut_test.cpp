// The stretcher across a cut: the part after a split of a time-stretched
// clip (twice the speed with the pitch kept, or along the "ramp_up" speed
// curve) plays at the level the whole clip has there, 10 ms by 10 ms, on
// music-like sound and on speech, in the export mixer and in the playback
// mixer (played from the cut, as after a seek), and so does the start of
// each piece the playback mixer's cache keeps a long render in; a stretched
// clip from its file's start is rendered exactly as the stretcher renders its
// source on its own; and every part of a clip cut into several plays the
// whole clip's output cut at its edges, sample for sample.

#include "audio_edits_support.hpp"
#include "cut_mix_support.hpp"
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/decoder/audio/stretch.hpp"
#include "morvane/models/clip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
constexpr std::int64_t kFileTicks = 8 * kTicksPerSecond;
// The gain is compared 10 ms by 10 ms over the 60 ms after the cut, where
// a stretcher that starts empty rises to its level, wherever the whole clip
// sounds within 20 dB of its loudest 10 ms of the 300 ms after the cut (the
// fading end of a word says nothing: a shift of a few milliseconds, which
// two stretchers started apart may have, changes its level by decibels).
constexpr std::int64_t kStepFrames = kRate / 100;
constexpr std::int64_t kCompareFrames = 6 * kStepFrames;
constexpr std::int64_t kLoudnessFrames = 30 * kStepFrames;

// A clip of the first 8 s of a fixture on an audio track from tick 0. Its
// source counts in samples, so a split puts the right part's source exactly
// where the whole clip plays it at the cut (in frames of a video's rate it
// may move by up to half a frame, which would be heard as a time shift).
struct StretchedClip {
    AudioEditor e;
    models::TrackId track;
    ClipId clip;

    // The source counts in ticks of `source_rate`: samples, or a video's
    // frames.
    explicit StretchedClip(const std::string& file, std::int64_t source_start_frames = 0,
                           models::Rational source_rate = {kRate, 1}) {
        const std::int64_t source_ticks = 8 * source_rate.num / source_rate.den;
        track = e.f.add_track(TrackKind::Audio, "Sound");
        const auto media = e.add_media(fixture(file), source_rate, source_start_frames + source_ticks);
        clip = e.add_clip(track, media, source_rate, source_start_frames, source_ticks, 0, kFileTicks);
    }

    // The clip over timeline tick `t`.
    ClipId clip_at(std::int64_t t) {
        for (const models::Clip* c : e.project().timeline.track(track)->clips_ordered())
            if (c->timeline.start.value <= t && t < c->timeline.start.value + c->timeline.duration.value) return c->id;
        return clip;
    }

    void run(commands::EditCommand command) {
        auto done = e.run(std::move(command));
        ASSERT_TRUE(done) << done.error().message();
    }

    std::int64_t duration_ticks() { return e.clip(clip).timeline.duration.value; }
};

double energy(const std::vector<float>& stereo, std::int64_t from, std::int64_t frames) {
    double sum = 0.0;
    for (std::int64_t i = 2 * from; i < 2 * (from + frames); ++i) {
        sum += static_cast<double>(stereo[static_cast<std::size_t>(i)]) * stereo[static_cast<std::size_t>(i)];
    }
    return sum;
}

struct GainStep {
    std::int64_t from_frame = 0;
    double gain_db = 0.0;
};

// The gain of `cut` against `whole` over each 10 ms of the first
// kCompareFrames where the whole clip sounds, worst first.
std::vector<GainStep> gains_per_step(const std::vector<float>& whole, const std::vector<float>& cut) {
    double loudest = 0.0;
    for (std::int64_t k = 0; k < kLoudnessFrames / kStepFrames; ++k) {
        loudest = std::max(loudest, energy(whole, k * kStepFrames, kStepFrames));
    }
    std::vector<GainStep> gains;
    for (std::int64_t k = 0; k < kCompareFrames / kStepFrames; ++k) {
        const double w = energy(whole, k * kStepFrames, kStepFrames);
        if (w < loudest * 1e-2) continue;
        const double c = energy(cut, k * kStepFrames, kStepFrames);
        gains.push_back({k * kStepFrames, 10.0 * std::log10((c + 1e-20) / w)});
    }
    std::ranges::sort(gains, std::greater<>{}, [](const GainStep& g) { return std::fabs(g.gain_db); });
    return gains;
}

struct Retime {
    std::string name;
    std::function<void(StretchedClip&)> apply;
};

const std::vector<Retime>& retimes() {
    static const std::vector<Retime> all = {
        {"twice the speed, pitch kept",
         [](StretchedClip& c) {
             c.run(C::SetClipSpeed{c.clip, {2, 1}, false});
         }},
        {"ramp up",
         [](StretchedClip& c) {
             c.run(C::SetSpeedCurve{c.clip, models::speed_preset("ramp_up")});
         }},
    };
    return all;
}

TEST(StretchAcrossACut, EachTenMillisecondsAfterASplitSoundAsInTheWholeClip) {
    // Two renders of the same source by stretchers that started at different
    // points agree in level, not in phase or to the sample: within what each
    // material shows with the lead-in, a small part of the dip without it
    // (melody: 1.2 to 2.5 dB at twice the speed, up to 1.5 dB on the ramp).
    // Speech, whose level swings within 10 ms, agrees less closely.
    const struct {
        std::string file;
        std::size_t retime;
        double tolerance_db;
    } cases[] = {{"melody.wav", 0, 0.5}, {"melody.wav", 1, 1.25}, {"speech.wav", 0, 2.5}};
    for (const auto& [file, which, tolerance_db] : cases) {
        const Retime& retime = retimes()[which];
        StretchedClip whole(file);
        retime.apply(whole);
        const std::int64_t duration = whole.duration_ticks();
        std::size_t compared = 0;
        for (const std::int64_t cut_tick : {duration / 3, duration / 2 + 1, 2 * duration / 3}) {
            StretchedClip cut(file);
            retime.apply(cut);
            cut.run(C::SplitClip{cut.clip, testing::ticks(cut_tick)});
            for (const Mixer& m : mixers()) {
                SCOPED_TRACE(file + ", " + retime.name + ", split at " + std::to_string(cut_tick) + ", " + m.name);
                const auto gains = gains_per_step(m.mix(whole.e.project(), cut_tick, kLoudnessFrames),
                                                  m.mix(cut.e.project(), cut_tick, kLoudnessFrames));
                compared += gains.size();
                if (gains.empty()) continue;
                EXPECT_LE(std::fabs(gains.front().gain_db), tolerance_db)
                    << "worst " << gains.front().gain_db << " dB at "
                    << 1000.0 * static_cast<double>(gains.front().from_frame) / kRate << " ms after the cut";
            }
        }
        // Enough of the steps sound to say something.
        EXPECT_GE(compared, 12U) << file << ", " << retime.name;
    }
}

TEST(StretchAcrossACut, APieceOfTheRenderCacheSoundsAsTheWholeRender) {
    // A cache of 8 s of sound keeps renders in pieces of 1 s: the start of
    // the second piece against a render in one piece. The clip starts 0.1 s
    // into the melody, so that no note begins right at the piece's start,
    // where two stretchers' phases make the level of the first 10 ms differ
    // by up to 2.5 dB whatever either heard before.
    constexpr std::size_t kSmallCacheBytes = 8 * kRate * 2 * sizeof(float);
    for (const Retime& retime : retimes()) {
        SCOPED_TRACE(retime.name);
        StretchedClip c("melody.wav", kRate / 10);
        retime.apply(c);
        const auto gains =
            gains_per_step(playback_mix(c.e.project(), kTicksPerSecond, kLoudnessFrames),
                           playback_mix(c.e.project(), kTicksPerSecond, kLoudnessFrames, kSmallCacheBytes));
        ASSERT_FALSE(gains.empty());
        EXPECT_LE(std::fabs(gains.front().gain_db), 0.5)
            << "worst " << gains.front().gain_db << " dB at "
            << 1000.0 * static_cast<double>(gains.front().from_frame) / kRate << " ms into the piece";
    }
}

TEST(StretchAcrossACut, AClipFromItsFilesStartIsStretchedExactlyAsOnItsOwn) {
    // The left part of a split at twice the speed: the start of the whole
    // clip's source, stretched on its own with nothing before it.
    StretchedClip c("melody.wav");
    c.run(C::SetClipSpeed{c.clip, {2, 1}, false});
    const std::int64_t whole = frames_of_ticks(c.duration_ticks());
    c.run(C::SplitClip{c.clip, testing::ticks(40)});
    const std::int64_t frames = frames_of_ticks(40);
    auto source = decoder::audio::read_source_window(fixture("melody.wav"), kRate, 0, 2 * whole, false);
    ASSERT_TRUE(source);
    std::vector<float> expected(2 * static_cast<std::size_t>(whole));
    (void)decoder::audio::make_default_stretcher(2, kRate)->exact(*source, expected);
    expected.resize(2 * static_cast<std::size_t>(frames));
    for (float& v : expected) v = std::clamp(v, -1.0F, 1.0F);
    for (const Mixer& m : mixers()) {
        SCOPED_TRACE(m.name);
        const auto mixed = m.mix(c.e.project(), 0, frames);
        ASSERT_EQ(mixed.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < mixed.size(); ++i) differing += mixed[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0U);
    }
}

// A part of a clip cut in three places sounds as the whole did over its
// stretch, sample for sample, in both mixers: the export from the start and
// the playback from inside a part, as after a seek. At constant
// speeds and on ramps, with the pitch kept or not, forward and reversed, on
// speech with its source counted in a 30 fps video's frames (where a cut
// between two frames once moved the part's sound by up to half a frame) and
// on a chord of whole-period tones counted in samples.
TEST(StretchAcrossACut, EveryPartPlaysTheWholeClipsSoundCutAtItsEdges) {
    const std::vector<Retime> cases = {
        {"twice the speed, pitch kept",
         [](StretchedClip& c) {
             c.run(C::SetClipSpeed{c.clip, {2, 1}, false});
         }},
        {"half the speed, pitch follows",
         [](StretchedClip& c) {
             c.run(C::SetClipSpeed{c.clip, {1, 2}, false});
             c.run(C::SetClipPitch{c.clip, false});
         }},
        {"reversed at 1x",
         [](StretchedClip& c) {
             c.run(C::SetClipSpeed{c.clip, {1, 1}, true});
         }},
        {"montage, reversed",
         [](StretchedClip& c) {
             c.run(C::SetClipSpeed{c.clip, {1, 1}, true});
             c.run(C::SetSpeedCurve{c.clip, models::speed_preset("montage")});
         }},
        {"ramp up, pitch follows",
         [](StretchedClip& c) {
             c.run(C::SetSpeedCurve{c.clip, models::speed_preset("ramp_up")});
             c.run(C::SetClipPitch{c.clip, false});
         }},
        {"plain", [](StretchedClip&) {}},
    };
    const struct {
        std::string file;
        models::Rational source_rate;
    } sounds[] = {{"speech.wav", {30, 1}}, {"chord.wav", {kRate, 1}}};
    for (const auto& [file, source_rate] : sounds) {
        for (const Retime& retime : cases) {
            SCOPED_TRACE(file + ", " + retime.name + ", source at " + std::to_string(source_rate.num) +
                         " ticks a second");
            StretchedClip whole(file, 0, source_rate);
            retime.apply(whole);
            StretchedClip cut(file, 0, source_rate);
            retime.apply(cut);
            const std::int64_t d = whole.duration_ticks();
            const std::vector<std::int64_t> cuts = {d / 3 + 1, d / 2, 3 * d / 4};
            for (const std::int64_t at : cuts) cut.run(C::SplitClip{cut.clip_at(at), testing::ticks(at)});
            ASSERT_EQ(cut.e.project().timeline.track(cut.track)->clips_ordered().size(), 4U);
            const std::int64_t frames = frames_of_ticks(d);
            const auto differing = [](const std::vector<float>& a, const std::vector<float>& b) {
                std::size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
                for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i] ? 1 : 0;
                return n;
            };
            EXPECT_EQ(differing(testing::export_mix(whole.e.project(), 0, frames),
                                testing::export_mix(cut.e.project(), 0, frames)),
                      0U)
                << "export";
            // Played from inside the second part, as after a seek.
            const std::int64_t seek = cuts[0] + 5;
            EXPECT_EQ(differing(playback_mix(whole.e.project(), seek, kLoudnessFrames),
                                playback_mix(cut.e.project(), seek, kLoudnessFrames)),
                      0U)
                << "playback";
        }
    }
}

}  // namespace
}  // namespace morvane::engine
