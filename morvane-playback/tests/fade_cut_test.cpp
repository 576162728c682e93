// A clip split inside its fades, heard through the playback mixer: the parts
// play the gain the whole clip had at every instant.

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
            const auto parts = played(s.project);
            ASSERT_EQ(parts.size(), whole.size());
            for (std::size_t i = 0; i < whole.size(); ++i)
                ASSERT_NEAR(parts[i] / kLevel, whole[i] / kLevel, 0.01F)
                    << "tick " << i / kFramesPerTick << ", frame " << i % kFramesPerTick;
        }
    }
}

}  // namespace
}  // namespace morvane::playback
