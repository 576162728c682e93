// A clip split or trimmed inside its fades, heard through the playback
// mixer: the parts play the gain the whole clip had at every instant, and a
// trim or a split taken back plays the whole fade again. Gains are compared
// per 10 ms.

#include "audio_test_support.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"
#include "morvane/playback/snapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvane::playback {
namespace {

using models::Easing;

constexpr models::Rational kTimelineRate{24, 1};
// A 4 s clip of a constant 0.5 from the timeline's start.
constexpr std::int64_t kLength = 96;
constexpr std::uint32_t kFramesPerTick = test::kRate / 24;
constexpr float kLevel = 0.5F;
// The closeness files of the previous version fitted a cut fade with, in
// units of full gain.
constexpr double kGainTolerance = 0.001;
constexpr std::size_t kWindow = test::kRate / 100;

struct FadedClip {
    models::Project project{"fades", kTimelineRate};
    models::ClipId clip;

    FadedClip(std::int64_t fade_in, std::int64_t fade_out, const models::ScalarParam& volume) {
        models::MediaSource source;
        source.id = models::MediaId::next();
        source.path = test::fixture("dc_half.wav");
        source.frame_rate = kTimelineRate;
        source.duration = {8 * 24, kTimelineRate};
        source.has_audio = true;
        const models::MediaId media = project.add_media(source);
        auto track = project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Audio, "a"));
        if (!track) throw std::runtime_error("add_track");
        models::Clip c(models::ClipId::next(),
                       models::ClipSource::media(media, {{0, kTimelineRate}, {kLength, kTimelineRate}}),
                       {{0, kTimelineRate}, {kLength, kTimelineRate}});
        c.fade_in = fade_in;
        c.fade_out = fade_out;
        c.volume = volume;
        auto added = project.timeline.add_clip(*track, c);
        if (!added) throw std::runtime_error("add_clip: " + added.error().message());
        clip = *added;
    }
};

// The left channel of the clip's span as playback from its start mixes it.
std::vector<float> played(const models::Project& project) {
    const std::size_t frames = kLength * kFramesPerTick;
    auto mixer = test::playing(AudioSnapshot::from_project(project), 0);
    const auto out = test::render(mixer, (frames + kBlockFrames - 1) / kBlockFrames);
    return test::channel(out, 0, 0, frames);
}

// Every 10 ms of two mixes of the clip's span have the same mean gain.
void expect_same_gain(const std::vector<float>& want, const std::vector<float>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i + kWindow <= want.size(); i += kWindow) {
        double w = 0.0;
        double g = 0.0;
        for (std::size_t j = i; j < i + kWindow; ++j) {
            w += want[j];
            g += got[j];
        }
        ASSERT_NEAR(g / kWindow / kLevel, w / kWindow / kLevel, kGainTolerance) << "at " << i / kWindow * 10 << " ms";
    }
}

models::TimeRange span(std::int64_t from, std::int64_t to) {
    return {{from, kTimelineRate}, {to - from, kTimelineRate}};
}

TEST(MixerFadeCut, PartsOfAClipSplitInsideItsFadesPlayItsGain) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> cuts;  // ascending
    };
    const Case cases[] = {
        {"inside the fade-in and inside the fade-out", {24, 72}},
        {"twice inside the fade-in", {12, 36}},
        {"in the first and the last frame", {1, kLength - 1}},
    };
    const models::ScalarParam volumes[] = {
        models::ScalarParam(1.0F),
        models::ScalarParam::keyframed({{0, 0.4F, Easing::ease_out()}, {30, 1.5F, Easing::linear()}, {96, 0.7F, {}}}),
    };
    for (const models::ScalarParam& volume : volumes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (volume.is_keyframed() ? ", keyframed volume" : ", constant volume"));
            FadedClip s(48, 48, volume);
            const auto whole = played(s.project);
            models::ClipId last = s.clip;
            for (const std::int64_t cut : c.cuts) {
                auto right = models::split_clip(s.project, last, {cut, kTimelineRate});
                ASSERT_TRUE(right.has_value()) << right.error().message();
                last = *right;
            }
            expect_same_gain(whole, played(s.project));
        }
    }
}

TEST(MixerFadeCut, AFadeATrimOrASplitShortenedPlaysWholeOnceTakenBack) {
    // The 96-tick clip with a 72-tick fade-in and a 48-tick fade-out; each
    // case shortens it and brings its edges back to where they were.
    struct Case {
        const char* name;
        std::int64_t cut;   // split there first, then take away the other part; 0: no split
        bool keep_left;     // the part kept
        std::int64_t from;  // the kept clip trimmed to [from, to) first
        std::int64_t to;
    };
    const Case cases[] = {
        {"start trimmed to 19 ticks", 0, true, 77, kLength},
        {"end trimmed to 19 ticks", 0, true, 0, 19},
        {"right part of a cut inside the fade-in", 30, false, 30, kLength},
        {"left part of a cut inside both fades", 60, true, 0, 60},
        {"right part of a cut inside both fades, trimmed further in", 60, false, 70, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadedClip s(72, 48, models::ScalarParam(1.0F));
        const auto whole = played(s.project);
        models::ClipId kept = s.clip;
        if (c.cut > 0) {
            auto right = models::split_clip(s.project, s.clip, {c.cut, kTimelineRate});
            ASSERT_TRUE(right.has_value()) << right.error().message();
            expect_same_gain(whole, played(s.project));
            kept = c.keep_left ? s.clip : *right;
            ASSERT_TRUE(models::remove_clip(s.project, c.keep_left ? *right : s.clip).has_value());
        }
        ASSERT_TRUE(models::trim_clip(s.project, kept, span(c.from, c.to)).has_value());
        ASSERT_TRUE(models::trim_clip(s.project, kept, span(0, kLength)).has_value());
        expect_same_gain(whole, played(s.project));
    }
}

}  // namespace
}  // namespace morvane::playback
