// Splits and trims inside a clip's fades, heard through the export mixer
// and read from the saved file: a fade stays a fade, every part plays the
// gain the clip had at each instant, a trim or a split taken back plays the
// fade exactly, and a volume edit from the inspector (which sends both fades
// as the clip shows them with the volume) is accepted on every part and sets
// the level without touching the fades. Gains are compared per 10 ms.

#include "export_test_support.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
// How far a part's gain may stray from the clip's over 10 ms, in units of
// full gain: the closeness files of the previous version fitted a cut fade
// with.
constexpr float kGainTolerance = 0.001f;
constexpr std::size_t kWindow = 480;  // 10 ms at 48 kHz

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

// The left channel of `frames` sample frames from `first` on, as the export
// mixes them.
std::vector<float> mixed_frames(const models::Project& project, std::int64_t first, std::int64_t frames) {
    auto mixer = ExportAudioMixer::for_project(project);
    EXPECT_TRUE(mixer.has_value());
    if (!mixer) return {};
    std::vector<float> out(static_cast<std::size_t>(2 * frames));
    auto done = mixer->mix_into(first, out);
    EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message());
    std::vector<float> left(out.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = out[2 * i];
    return left;
}

// The left channel over the clip's span.
std::vector<float> mixed(const models::Project& project) {
    return mixed_frames(project, kStart * kSamplesPerTick, kLength * kSamplesPerTick);
}

// The project as its saved file holds it, opened again.
models::Project reopened(const models::Project& project) {
    auto text = models::project_file_text(project);
    EXPECT_TRUE(text.has_value());
    auto loaded = models::load_project_text(text.value_or(""));
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message());
    return loaded ? std::move(*loaded) : project;
}

std::string file_text(const models::Project& project) {
    auto text = models::project_file_text(project);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// The saved file's object for the clip.
nlohmann::json saved_clip(const models::Project& project, models::ClipId id) {
    const nlohmann::json file = nlohmann::json::parse(file_text(project));
    for (const auto& track : file["timeline"]["tracks"])
        for (const auto& clip : track[1]["clips"])
            if (clip[1]["id"] == id.value()) return clip[1];
    ADD_FAILURE() << "no clip " << id.value() << " in the saved file";
    return {};
}

// The mean gain of every 10 ms of a mix of the constant 0.5.
std::vector<double> gains(const std::vector<float>& mix) {
    std::vector<double> out;
    for (std::size_t i = 0; i + kWindow <= mix.size(); i += kWindow) {
        double sum = 0.0;
        for (std::size_t j = i; j < i + kWindow; ++j) sum += mix[j];
        out.push_back(sum / kWindow / kLevel);
    }
    return out;
}

// The largest difference of the gains per 10 ms of two mixes of the same
// span, which must stay within the tolerance.
float expect_same_gain(const std::vector<float>& want, const std::vector<float>& got) {
    EXPECT_EQ(want.size(), got.size());
    const auto w = gains(want);
    const auto g = gains(got);
    float worst = 0.0f;
    std::size_t worst_at = 0;
    for (std::size_t i = 0; i < std::min(w.size(), g.size()); ++i) {
        const auto d = static_cast<float>(std::fabs(w[i] - g[i]));
        if (d > worst) {
            worst = d;
            worst_at = i;
        }
    }
    EXPECT_LE(worst, kGainTolerance) << "at " << worst_at * 10 << " ms: gain " << g[worst_at] << ", wanted "
                                     << w[worst_at];
    return worst;
}

// Every clip of the track keeps the volume it was given (no fade turned into
// volume keyframes) and takes a volume edit sent with the fades it shows, as
// the inspector sends it, which sets the level and leaves the fades as they
// were.
void expect_fades_kept_and_editable(models::Project project, models::TrackId track, const models::ScalarParam& volume) {
    std::vector<models::ClipId> ids;
    for (const models::Clip* clip : project.timeline.track(track)->clips_ordered()) {
        SCOPED_TRACE("part at " + std::to_string(clip->timeline.start.value));
        EXPECT_EQ(clip->volume.is_keyframed(), volume.is_keyframed());
        if (!volume.is_keyframed()) {
            EXPECT_EQ(clip->volume, volume);
        }
        ids.push_back(clip->id);
    }
    for (const models::ClipId id : ids) {
        const models::Clip before = *project.clip(id);
        auto edited = models::set_clip_audio(project, id, 0.7f, tick(before.fade_in_ramp().shown()),
                                             tick(before.fade_out_ramp().shown()));
        ASSERT_TRUE(edited.has_value()) << edited.error().message();
        const models::Clip& after = *project.clip(id);
        EXPECT_EQ(after.fade_in_ramp(), before.fade_in_ramp());
        EXPECT_EQ(after.fade_out_ramp(), before.fade_out_ramp());
        EXPECT_EQ(after.volume, models::ScalarParam(0.7f));
    }
}

TEST(ExportFadeCut, SplitsInsideFadesPlayTheClipsGainAndEveryPartStaysEditable) {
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
            worst = std::max(worst, expect_same_gain(whole, mixed(reopened(s.b.project))));
            expect_fades_kept_and_editable(s.b.project, s.track, volume.param);
        }
    }
    std::cout << "split inside fades: largest gain difference " << worst << "\n";
}

TEST(ExportFadeCut, TrimsShorterThanAFadeKeepTheFadeAndATrimBackOutPlaysItExactly) {
    // A trim keeps each fade at its own edge, as long as it was: a clip left
    // shorter than one plays that stretch of the fade's ramp and keeps its
    // volume. Where the trim leaves the fade's edge in place (an end trim
    // inside the fade-in, a start trim inside the fade-out), that is the gain
    // the remaining instants had before the trim. Dragged back out, the clip
    // plays the whole fade again and saves as it did.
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
            // The trimmed clip given its fades afterwards: the mixer plays a
            // fade longer than the clip as the fade's stretch.
            FadedClip reference(0, 0, volume.param);
            ASSERT_TRUE(models::trim_clip(reference.b.project, reference.clip, kept).has_value());
            models::Clip& held = *reference.b.project.timeline.clip_mut(reference.clip);
            held.fade_in = c.fade_in;
            held.fade_out = c.fade_out;

            FadedClip s(c.fade_in, c.fade_out, volume.param);
            const std::string file_before = file_text(s.b.project);
            const auto before = mixed(s.b.project);
            ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, kept).has_value());
            const nlohmann::json saved = saved_clip(s.b.project, s.clip);
            EXPECT_EQ(saved.value("fade_in", 0), c.fade_in);
            EXPECT_EQ(saved.value("fade_out", 0), c.fade_out);
            const auto got = mixed(reopened(s.b.project));
            worst = std::max(worst, expect_same_gain(mixed(reference.b.project), got));
            if (c.same_instants) {
                // The instants the trim keeps sound as before it.
                const auto from = static_cast<std::size_t>(c.head * kSamplesPerTick);
                const auto to = static_cast<std::size_t>((kLength - c.tail) * kSamplesPerTick);
                expect_same_gain(std::vector<float>(before.begin() + from, before.begin() + to),
                                 std::vector<float>(got.begin() + from, got.begin() + to));
            }
            expect_fades_kept_and_editable(s.b.project, s.track, volume.param);
            ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, {tick(kStart), tick(kLength)}).has_value());
            worst = std::max(worst, expect_same_gain(before, mixed(reopened(s.b.project))));
            EXPECT_EQ(file_text(s.b.project), file_before);
        }
    }
    std::cout << "trim shorter than a fade: largest gain difference " << worst << "\n";
}

// A 144-tick clip at 48 fps (3 s, 1000 samples a tick) from the timeline's
// start.
struct LongFadedClip {
    static constexpr models::Rational kRate{48, 1};
    static constexpr std::int64_t kTicks = 144;
    ProjectBuilder b{kRate};
    models::TrackId track;
    models::ClipId clip;

    LongFadedClip(std::int64_t fade_in, std::int64_t fade_out, std::int64_t length = kTicks) {
        const auto dc = b.media(fixture("dc_half.wav"), true, 0, 0, kRate, kTicks);
        track = b.track(TrackKind::Audio);
        models::Clip& c = b.clip(track, dc, 0, length);
        c.fade_in = fade_in;
        c.fade_out = fade_out;
        clip = c.id;
    }

    static models::RationalTime at(std::int64_t t) { return {t, kRate}; }
    static models::TimeRange span(std::int64_t from, std::int64_t to) { return {at(from), at(to - from)}; }
    std::vector<float> played() const { return mixed_frames(reopened(b.project), 0, kTicks * 1000); }
};

TEST(ExportFadeCut, AClipTrimmedToNineteenTicksOfItsFadeAndBackOutPlaysTheWholeFade) {
    // A 100-tick fade on 144 ticks, trimmed to 19 ticks at either end: the
    // fade stays 100 ticks long and the volume stays 1, so dragging the edge
    // back out gives back the clip as it was.
    struct Case {
        const char* name;
        std::int64_t fade_in;
        std::int64_t fade_out;
        std::int64_t from, to;  // the trimmed clip
    };
    const Case cases[] = {
        {"fade-in, start trimmed", 100, 0, 125, 144},
        {"fade-in, end trimmed", 100, 0, 0, 19},
        {"fade-out, start trimmed", 0, 100, 125, 144},
        {"fade-out, end trimmed", 0, 100, 0, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongFadedClip s(c.fade_in, c.fade_out);
        const std::string file_before = file_text(s.b.project);
        const auto whole = s.played();
        ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, LongFadedClip::span(c.from, c.to)).has_value());
        const nlohmann::json trimmed = saved_clip(s.b.project, s.clip);
        EXPECT_EQ(trimmed.value("fade_in", 0), c.fade_in);
        EXPECT_EQ(trimmed.value("fade_out", 0), c.fade_out);
        EXPECT_FALSE(trimmed.contains("volume"));
        ASSERT_TRUE(models::trim_clip(s.b.project, s.clip, LongFadedClip::span(0, LongFadedClip::kTicks)).has_value());
        EXPECT_EQ(file_text(s.b.project), file_before);
        expect_same_gain(whole, s.played());
    }
}

TEST(ExportFadeCut, APartOfASplitInsideAFadeExtendedAgainPlaysTheWholeFade) {
    // The other part taken away and this one dragged out over its place: the
    // fade it held a share of plays as on the clip that was split.
    struct Case {
        const char* name;
        std::int64_t fade_in;
        std::int64_t fade_out;
        std::int64_t cut;
        bool keep_left;  // else the right part is kept and extended back
    };
    const Case cases[] = {
        {"right part of a fade-in", 100, 0, 60, false},
        {"left part of a fade-in", 100, 0, 60, true},
        {"left part of a fade-out", 0, 100, 84, true},
        {"right part of a fade-out", 0, 100, 84, false},
        {"left part where both fades overlap", 100, 100, 72, true},
        {"right part where both fades overlap", 100, 100, 72, false},
        {"right part cut in the fade-in's first tick", 100, 40, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongFadedClip s(c.fade_in, c.fade_out);
        const auto whole = s.played();
        const std::string file_before = file_text(s.b.project);
        auto right = models::split_clip(s.b.project, s.clip, LongFadedClip::at(c.cut));
        ASSERT_TRUE(right.has_value()) << right.error().message();
        expect_same_gain(whole, s.played());
        const models::ClipId kept = c.keep_left ? s.clip : *right;
        const nlohmann::json part = saved_clip(s.b.project, kept);
        EXPECT_FALSE(part.contains("volume"));
        ASSERT_TRUE(models::remove_clip(s.b.project, c.keep_left ? *right : s.clip).has_value());
        ASSERT_TRUE(models::trim_clip(s.b.project, kept, LongFadedClip::span(0, LongFadedClip::kTicks)).has_value());
        const models::Clip& back = *s.b.project.clip(kept);
        EXPECT_EQ(back.fade_in_ramp(), (models::FadeRamp{c.fade_in, 0}));
        EXPECT_EQ(back.fade_out_ramp(), (models::FadeRamp{c.fade_out, 0}));
        expect_same_gain(whole, s.played());
        if (c.keep_left) {
            EXPECT_EQ(file_text(s.b.project), file_before);
        }
    }
}

TEST(ExportFadeCut, AVolumeTypedOnAPartInsideAFadeSetsTheLevelWithoutADip) {
    // What the inspector sends: the typed level with the fades it shows. The
    // part keeps its share of the fade and plays the clip's fades at the
    // level set, which the file holds as the part's constant volume.
    LongFadedClip s(100, 100);
    LongFadedClip at_level(100, 100);
    at_level.b.project.timeline.clip_mut(at_level.clip)->volume = models::ScalarParam(0.5f);
    const auto want = at_level.played();
    auto right = models::split_clip(s.b.project, s.clip, LongFadedClip::at(60));
    ASSERT_TRUE(right.has_value());
    for (const models::ClipId id : {s.clip, *right}) {
        const models::Clip& part = *s.b.project.clip(id);
        // A constant volume: the inspector sets a level, not a keyframe.
        ASSERT_FALSE(part.volume.is_keyframed());
        auto edited = models::set_clip_audio(s.b.project, id, 0.5f, LongFadedClip::at(part.fade_in_ramp().shown()),
                                             LongFadedClip::at(part.fade_out_ramp().shown()));
        ASSERT_TRUE(edited.has_value()) << edited.error().message();
        EXPECT_EQ(saved_clip(s.b.project, id).value("volume", 0.0), 0.5);
    }
    expect_same_gain(want, s.played());
}

TEST(ExportFadeCut, AVolumeEditIsAcceptedOnAClipWhoseFadeIsLongerThanIt) {
    // 96 ticks with a 72-tick fade-in, at 2x: 48 ticks, the fade still 72
    // long. A level typed then is set and the fade plays on under it, as on
    // the same clip given that level directly; so it is on the clip as a
    // file of the previous version holds it.
    LongFadedClip s(72, 0, 96);
    LongFadedClip at_level(72, 0, 96);
    for (LongFadedClip* clip : {&s, &at_level})
        ASSERT_TRUE(models::set_clip_speed(clip->b.project, clip->clip, {2, 1}, false).has_value());
    ASSERT_EQ(s.b.project.clip(s.clip)->timeline.duration.value, 48);
    ASSERT_EQ(s.b.project.clip(s.clip)->fade_in, 72);
    at_level.b.project.timeline.clip_mut(at_level.clip)->volume = models::ScalarParam(0.5f);
    const auto want = mixed_frames(at_level.b.project, 0, 48 * 1000);

    auto old_file = models::load_project_text(file_text(s.b.project));
    ASSERT_TRUE(old_file.has_value());
    for (models::Project* project : {&s.b.project, &*old_file}) {
        auto edited = models::set_clip_audio(*project, s.clip, 0.5f, LongFadedClip::at(72), LongFadedClip::at(0));
        ASSERT_TRUE(edited.has_value()) << edited.error().message();
        const nlohmann::json saved = saved_clip(*project, s.clip);
        EXPECT_EQ(saved.value("fade_in", 0), 72);
        EXPECT_EQ(saved.value("volume", 0.0), 0.5);
        expect_same_gain(want, mixed_frames(reopened(*project), 0, 48 * 1000));
    }
    // A new fade longer than the clip is still refused.
    auto longer = models::set_clip_audio(s.b.project, s.clip, 0.5f, LongFadedClip::at(60), LongFadedClip::at(0));
    ASSERT_FALSE(longer.has_value());
    EXPECT_EQ(longer.error().message(), "invalid parameter: fade_in (60 ticks) is longer than the clip (48 ticks)");
}

TEST(ExportFadeCut, AFileOfThePreviousVersionLoadsAndPlaysAsItDid) {
    // The previous version gave a part its share of a fade as volume
    // keyframes and a scaled volume, with fades no longer than the part.
    // Such a file loads as it is, saves byte for byte and plays the ramp its
    // keyframes draw; a volume edit on it is accepted.
    LongFadedClip s(19, 0, 19);
    models::Clip& old = *s.b.project.timeline.clip_mut(s.clip);
    old.volume = models::ScalarParam::keyframed({{0, 0.19f, Easing::linear()}, {19, 0.19f, Easing::linear()}});
    const std::string text = file_text(s.b.project);
    auto loaded = models::load_project_text(text);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(file_text(*loaded), text);
    const auto got = gains(mixed_frames(*loaded, 0, 19 * 1000));
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], 0.19 * (static_cast<double>(i) * 480 + 239.5) / 19000.0, kGainTolerance) << i * 10 << " ms";
    EXPECT_TRUE(models::set_clip_audio(*loaded, s.clip, 0.5f, LongFadedClip::at(19), LongFadedClip::at(0)).has_value());
}

}  // namespace
}  // namespace morvane::engine::export_audio
