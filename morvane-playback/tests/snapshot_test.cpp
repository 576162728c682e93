// Building the audio snapshot from a project: which clips are heard and how
// each clip's timing and sound settings reach its span.

#include "morvane/playback/snapshot.hpp"
#include "morvane/models/project.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace morvane::playback {
namespace {

using models::TrackKind;

// Checks which clips of a project become audio spans and what each span carries. Every test fills
// a fresh project through the builder, adding tracks and media before the clips that refer to
// them, then adjusts the stored clips and takes a snapshot with from_project. The snapshot is
// built from the project as it stands at that call, so edits have to come first. The tests cover
// selection and order, linked clips, timing and sound settings, and the upper limit of the tick
// range.
struct Builder {
    models::Project project{"audio", {25, 1}};

    models::TrackId track(TrackKind kind) {
        auto added = project.timeline.add_track(models::Track(models::TrackId::next(), kind, "t"));
        // An exception ends the test here, since gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        if (!added) throw std::runtime_error("add_track");
        return *added;
    }
    models::MediaId media(const char* path, bool has_audio) {
        models::MediaSource source;
        source.id = models::MediaId::next();
        source.path = path;
        // Differs from the project's 25/1, so a span that mixed up source and timeline rates would
        // show it.
        source.frame_rate = {30000, 1001};
        source.duration = {100000, {30000, 1001}};
        source.has_audio = has_audio;
        return project.add_media(source);
    }
    models::Clip& clip(models::TrackId track, models::MediaId media, std::int64_t start, std::int64_t length) {
        const models::Rational rate = project.timeline.frame_rate;
        // The source range starts at frame 10 and is twice as long as the timeline range, which
        // keeps the two apart in the checks: length 20 gives 40 source frames.
        models::Clip c(models::ClipId::next(),
                       models::ClipSource::media(media, {{10, {30000, 1001}}, {2 * length, {30000, 1001}}}),
                       {{start, rate}, {length, rate}});
        auto added = project.timeline.add_clip(track, c);
        if (!added) throw std::runtime_error("add_clip: " + added.error().message());
        // Refers to the clip stored in the timeline, not to the local `c`, so a test's later
        // changes reach the project.
        return *project.timeline.clip_mut(*added);
    }
};

TEST(AudioSnapshot, HoldsEveryAudibleClipInTrackThenStartOrder) {
    Builder b;
    const auto sound = b.media("/m/sound.wav", true);
    const auto silent = b.media("/m/silent.mp4", false);
    const auto video = b.track(TrackKind::Video);
    const auto audio = b.track(TrackKind::Audio);
    const auto muted = b.track(TrackKind::Audio);
    const auto hidden = b.track(TrackKind::Audio);
    // Muting removes a track's clips from the snapshot, while clearing `enabled` does not.
    b.project.timeline.track_mut(muted)->muted = true;
    b.project.timeline.track_mut(hidden)->enabled = false;

    b.clip(audio, sound, 100, 10).volume = models::ScalarParam(0.0F);  // constant 0: not heard
    b.clip(audio, sound, 50, 10);
    b.clip(audio, silent, 0, 10);                                       // media without sound
    b.clip(audio, sound, 200, 10).volume = models::ScalarParam(-1.0F);  // at or below 0
    auto& ducked = b.clip(audio, sound, 300, 10);                       // keyframed, even to 0
    ducked.volume = models::ScalarParam::keyframed({{0, 0.0F, {}}, {5, 0.0F, {}}});
    b.clip(muted, sound, 0, 10);
    b.clip(hidden, sound, 0, 10);
    b.clip(video, sound, 0, 10);
    // The clip is added with known media first and then pointed at a fresh id that was never put
    // in the pool; it must yield no span.
    b.project.timeline.tracks.at(video).clips.begin()->second.content =
        models::ClipSource::media(models::MediaId::next(), {});  // missing from the pool

    const AudioSnapshot snap = AudioSnapshot::from_project(b.project);
    EXPECT_EQ(snap.frame_rate, (models::Rational{25, 1}));
    // Audio tracks stand first in the timeline's order.
    ASSERT_EQ(snap.spans.size(), 3U);
    EXPECT_EQ(snap.spans[0].timeline_start, 50);
    EXPECT_EQ(snap.spans[1].timeline_start, 300);
    // Start 0 comes after start 300 because track order counts before start order.
    EXPECT_EQ(snap.spans[2].timeline_start, 0);  // the hidden track still sounds
}

TEST(AudioSnapshot, ALinkedVideoClipLeavesItsSoundToTheAudioTrack) {
    Builder b;
    const auto sound = b.media("/m/sound.mp4", true);
    const auto video = b.track(TrackKind::Video);
    const auto audio = b.track(TrackKind::Audio);
    const models::LinkId link = models::LinkId::next();
    b.clip(video, sound, 0, 10).link = link;
    // A link with no partner on an audio track does not silence the video clip.
    EXPECT_EQ(AudioSnapshot::from_project(b.project).spans.size(), 1U);
    b.clip(audio, sound, 0, 10).link = link;
    const auto snap = AudioSnapshot::from_project(b.project);
    ASSERT_EQ(snap.spans.size(), 1U);
}

TEST(AudioSnapshot, SpansCarryTheClipsTimingAndSound) {
    struct Case {
        const char* name;
        models::Rational speed;
        bool reversed;
        std::optional<models::ScalarParam> curve;
        bool preserve_pitch;
        // Expected to be true once the speed differs from 1, the clip is reversed or a speed curve
        // is set.
        bool stretch;
        // Stays 1 while pitch is preserved; otherwise it follows the speed, 2/1 giving 2.0, or the
        // curve, whose constant 3 wins over a speed of 1/1.
        float pitch;
    };
    // The 3/3 case shows that speed is judged by its value: it equals 1, so no stretch is
    // expected.
    const Case cases[] = {
        {"plain", {1, 1}, false, std::nullopt, true, false, 1.0F},
        {"faster keeping pitch", {2, 1}, false, std::nullopt, true, true, 1.0F},
        {"faster with pitch", {2, 1}, false, std::nullopt, false, true, 2.0F},
        {"reversed", {1, 1}, true, std::nullopt, true, true, 1.0F},
        {"curve", {1, 1}, false, models::ScalarParam(3.0F), false, true, 3.0F},
        {"speed 3/3", {3, 3}, false, std::nullopt, true, false, 1.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Builder b;
        const auto sound = b.media("/m/sound.wav", true);
        const auto audio = b.track(TrackKind::Audio);
        auto& clip = b.clip(audio, sound, 40, 20);
        clip.speed = c.speed;
        clip.reversed = c.reversed;
        if (c.curve) clip.speed_curve = *c.curve;
        clip.preserve_pitch = c.preserve_pitch;
        clip.fade_in = 3;
        clip.fade_out = 4;
        clip.denoise = true;
        clip.volume = models::ScalarParam::keyframed({{0, 0.5F, {}}, {10, 1.0F, {}}});

        const auto snap = AudioSnapshot::from_project(b.project);
        // Must stop the test on a mismatch, as `spans[0]` would be out of bounds in an empty
        // snapshot.
        ASSERT_EQ(snap.spans.size(), 1U);
        const AudioSpan& s = snap.spans[0];
        EXPECT_EQ(s.path, "/m/sound.wav");
        EXPECT_EQ(s.volume, clip.volume);
        EXPECT_EQ(s.speed_curve, c.curve);
        EXPECT_EQ(s.timeline_start, 40);
        // The end is exclusive: 40 + 20 = 60.
        EXPECT_EQ(s.timeline_end, 60);
        EXPECT_EQ(s.source_start, 10);
        EXPECT_EQ(s.source_rate, (models::Rational{30000, 1001}));
        // Counted in the media's own frames and not scaled by speed, so it is 2 * 20 = 40 in every
        // case.
        EXPECT_EQ(s.source_duration, 40);
        EXPECT_EQ(s.fade_in, 3);
        EXPECT_EQ(s.fade_out, 4);
        EXPECT_EQ(s.stretch, c.stretch);
        EXPECT_EQ(s.reversed, c.reversed);
        EXPECT_TRUE(s.denoise);
        EXPECT_FLOAT_EQ(s.pitch, c.pitch);
    }
}

TEST(AudioSnapshot, ATimelineEndPastTheTickRangeSaturates) {
    Builder b;
    const auto sound = b.media("/m/sound.wav", true);
    const auto audio = b.track(TrackKind::Audio);
    auto& clip = b.clip(audio, sound, 0, 10);
    // Set on the stored clip after it was added at 0. With length 10 the end would lie 5 past the
    // largest int64, so the sum has to clamp instead of overflowing.
    clip.timeline.start.value = std::numeric_limits<std::int64_t>::max() - 5;
    const auto snap = AudioSnapshot::from_project(b.project);
    ASSERT_EQ(snap.spans.size(), 1U);
    EXPECT_EQ(snap.spans[0].timeline_end, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace morvane::playback
