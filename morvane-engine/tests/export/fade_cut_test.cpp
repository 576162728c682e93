// Splits and trims inside a clip's fades, heard through the export mixer:
// every part plays the gain the clip had at each instant, within a hundredth
// of full gain, and holds only fades that fit inside it, so a volume edit
// from the inspector (which sends both stored fades with the volume) is
// accepted on every part.

#include "export_test_support.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/models/edit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace morvane::engine::export_audio {
namespace {

using export_test::fixture;
using export_test::ProjectBuilder;
using models::Easing;
using models::TrackKind;

// The clip: 3 s of a constant 0.5 at 30 fps, from 1 s on the timeline.
constexpr std::int64_t kStart = 30;
constexpr std::int64_t kLength = 90;
constexpr std::int64_t kSamplesPerTick = 1600;
constexpr float kLevel = 0.5f;
// How far a part's gain may stray from the clip's, in units of full gain.
constexpr float kGainSlack = 0.01f;

struct Volume {
    const char* name;
    models::ScalarParam param;
};

std::vector<Volume> volumes() {
    return {
        {"constant volume", models::ScalarParam(0.8f)},
        {"keyframed volume", models::ScalarParam::keyframed({{0, 0.3f, Easing::ease_in()},
                                                             {40, 1.6f, Easing::ease_in_out()},
                                                             {70, 0.5f, Easing::bezier(0.2f, 0.9f, 0.4f, 1.0f)},
                                                             {90, 1.0f, Easing::linear()}})},
    };
}

struct FadedClip {
    ProjectBuilder b;
    models::TrackId track;
    models::ClipId clip;

    FadedClip(std::int64_t fade_in, std::int64_t fade_out, const models::ScalarParam& volume) {
        const auto dc = b.media(fixture("dc_half.wav"), true);
        track = b.track(TrackKind::Audio);
        models::Clip& c = b.clip(track, dc, kStart, kLength);
        c.fade_in = fade_in;
        c.fade_out = fade_out;
        c.volume = volume;
        clip = c.id;
    }
};

models::RationalTime tick(std::int64_t t) { return models::RationalTime{t, {30, 1}}; }

// The left channel over the clip's span, as the export mixes it.
std::vector<float> mixed(const models::Project& project) {
    auto mixer = ExportAudioMixer::for_project(project);
    EXPECT_TRUE(mixer.has_value());
    if (!mixer) return {};
    std::vector<float> out(2 * kLength * kSamplesPerTick);
    auto done = mixer->mix_into(kStart * kSamplesPerTick, out);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message());
    std::vector<float> left(out.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
    return left;
}

// The largest gain difference between two mixes of the clip's span; every
// frame is checked.
float expect_same_gain(const std::vector<float>& want, const std::vector<float>& got) {
    EXPECT_EQ(want.size(), got.size());
    float worst = 0.0f;
    std::size_t worst_at = 0;
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        const float d = std::fabs(want[i] - got[i]) / kLevel;
        if (d > worst) {
            worst = d;
            worst_at = i;
        }
    }
    EXPECT_LE(worst, kGainSlack) << "at tick " << kStart + static_cast<std::int64_t>(worst_at) / kSamplesPerTick
                                 << " (frame " << worst_at % kSamplesPerTick << ")";
    return worst;
}

// Every clip of the track holds fades that fit inside it and takes a volume
// edit sent with its stored fades, as the inspector sends it.
void expect_fades_fit_and_editable(models::Project project, models::TrackId track) {
    const auto clips = project.timeline.track(track)->clips_ordered();
    std::vector<models::ClipId> ids;
    for (const models::Clip* clip : clips) {
        SCOPED_TRACE("part at " + std::to_string(clip->timeline.start.value));
        const std::int64_t length = clip->timeline.duration.value;
        EXPECT_GE(clip->fade_in, 0);
        EXPECT_GE(clip->fade_out, 0);
        EXPECT_LE(clip->fade_in, length);
        EXPECT_LE(clip->fade_out, length);
        ids.push_back(clip->id);
    }
    for (const models::ClipId id : ids) {
        const models::Clip& clip = *project.clip(id);
        auto edited = models::set_clip_audio(project, id, 0.7f, tick(clip.fade_in), tick(clip.fade_out));
        EXPECT_TRUE(edited.has_value()) << (edited ? "" : edited.error().message());
    }
}

TEST(ExportFadeCut, SplitsInsideFadesPlayTheClipsGainAndEveryPartsFadesFitIt) {
    struct Case {
        const char* name;
        std::int64_t fade_in;
        std::int64_t fade_out;
        std::vector<std::int64_t> cuts;  // clip-relative, ascending
    };
    const Case cases[] = {
        {"inside the fade-in", 30, 0, {12}},           {"inside the fade-out", 0, 30, {75}},
        {"twice inside the fade-in", 30, 0, {10, 21}}, {"inside each fade", 30, 30, {12, 75}},
        {"where both fades overlap", 60, 50, {45}},    {"in the first frame", 30, 30, {1}},
        {"in the last frame", 30, 30, {kLength - 1}},  {"in the first and the last frame", 30, 30, {1, kLength - 1}},
    };
    float worst = 0.0f;
    for (const Volume& volume : volumes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + volume.name);
            FadedClip s(c.fade_in, c.fade_out, volume.param);
            const auto whole = mixed(s.b.project);
            models::ClipId last = s.clip;
            for (const std::int64_t cut : c.cuts) {
                auto right = models::split_clip(s.b.project, last, tick(kStart + cut));
                ASSERT_TRUE(right.has_value()) << right.error().message();
                last = *right;
            }
            ASSERT_EQ(s.b.project.timeline.track(s.track)->clips_ordered().size(), c.cuts.size() + 1);
            worst = std::max(worst, expect_same_gain(whole, mixed(s.b.project)));
            expect_fades_fit_and_editable(s.b.project, s.track);
        }
    }
    std::cout << "split inside fades: largest gain difference " << worst << "\n";
}

TEST(ExportFadeCut, TrimsShorterThanAFadeKeepItsSoundAndStayEditable) {
    // A trim keeps each fade at its own edge; a clip left shorter than one
    // plays what the fade played there, now held by a fade of the clip's
    // length over an envelope scaled to the level the fade reaches. Where
    // the trim leaves the fade's edge in place (an end trim inside the
    // fade-in, a start trim inside the fade-out), that is the gain the
    // remaining instants had before the trim.
    struct Case {
        const char* name;
        std::int64_t fade_in;
        std::int64_t fade_out;
        std::int64_t head;  // ticks trimmed off the start
        std::int64_t tail;  // ticks trimmed off the end
        bool same_instants;
    };
    const Case cases[] = {
        {"end trim inside the fade-in", 60, 0, 0, 60, true},
        {"start trim inside the fade-out", 0, 60, 60, 0, true},
        {"start trim shorter than the fade-in", 60, 0, 50, 0, false},
        {"both ends, shorter than both fades", 60, 60, 40, 20, false},
    };
    float worst = 0.0f;
    for (const Volume& volume : volumes()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + volume.name);
            const models::TimeRange kept{tick(kStart + c.head), tick(kLength - c.head - c.tail)};
            // The trimmed clip with its fades as they were stored: the
            // mixer plays a fade longer than the clip as the fade's stretch.
            FadedClip reference(0, 0, volume.param);
            ASSERT_TRUE(models::trim_clip(reference.b.project, reference.clip, kept).has_value());
            models::Clip& held = *reference.b.project.timeline.clip_mut(reference.clip);
            held.fade_in = c.fade_in;
            held.fade_out = c.fade_out;

            FadedClip s(c.fade_in, c.fade_out, volume.param);
            const auto before = mixed(s.b.project);
            ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, kept).has_value());
            const auto want = mixed(reference.b.project);
            const auto got = mixed(s.b.project);
            worst = std::max(worst, expect_same_gain(want, got));
            if (c.same_instants) {
                // The instants the trim keeps sound as before it.
                const auto from = static_cast<std::size_t>(c.head * kSamplesPerTick);
                const auto to = static_cast<std::size_t>((kLength - c.tail) * kSamplesPerTick);
                for (std::size_t i = from; i < to; ++i)
                    ASSERT_NEAR(got[i], before[i], kGainSlack * kLevel) << "frame " << i;
            }
            expect_fades_fit_and_editable(s.b.project, s.track);
            if (c.same_instants && (c.head == 0 || !volume.param.is_keyframed())) {
                // Taken back out, the clip plays the whole fade again. (A
                // start trim drops the volume keyframes it trims away, so the
                // keyframed volume is checked on the end trim.)
                ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, {tick(kStart), tick(kLength)}).has_value());
                worst = std::max(worst, expect_same_gain(before, mixed(s.b.project)));
            }
        }
    }
    std::cout << "trim shorter than a fade: largest gain difference " << worst << "\n";
}

}  // namespace
}  // namespace morvane::engine::export_audio
