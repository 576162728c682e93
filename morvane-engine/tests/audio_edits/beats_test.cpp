// Beat detection on a media clip: beats of a 120 BPM click track land on
// the right source ticks whatever the source rate and start, detecting
// replaces the stored list, clearing stores an empty one, both undo, and
// the refusals come in order with their texts.

#include "audio_edits_support.hpp"
#include "morvane/engine/action/audio_edits.hpp"
#include "morvane/engine/action/property.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using models::ClipId;
using models::MediaId;
using models::Rational;
using models::TrackId;
using models::TrackKind;
using testing::AudioEditor;
using testing::fixture;
using C = commands::EditCommand;

// The clicks of clicks_120bpm.wav: every 0.5 s from 0.1 s on.
constexpr double kFirstClick = 0.1;
constexpr double kPeriod = 0.5;

struct Clicks {
    // Declared before `track`, because the constructor's initialiser for `track` already calls
    // into `e`.
    AudioEditor e;
    TrackId track;
    MediaId media;

    Clicks() : track(e.f.add_track(TrackKind::Audio, "Beat")) {}

    // A clip of the click file with source ticks at `rate`, placed at tick
    // 50 of the timeline.
    ClipId clip(Rational rate, std::int64_t source_start, std::int64_t source_duration, bool has_audio = true) {
        // The media ends exactly where the source range does: a start of 29 and a duration of 168
        // give a file entry of 197 ticks. A later call overwrites `media`, so it names the latest
        // clip's entry.
        media = e.add_media(fixture("clicks_120bpm.wav"), rate, source_start + source_duration, has_audio);
        // The clip covers 24 timeline ticks however long its source is. Ten seconds of source over
        // one second of timeline must still give all its beats, which ties the expectations to the
        // source range alone.
        return e.add_clip(track, media, rate, source_start, source_duration, 50, 24);
    }
};

TEST(DetectBeatsTest, BeatsOfAClickTrackLandOnTheClicksInSourceTicks) {
    struct Case {
        Rational rate;
        std::int64_t start;
        std::int64_t duration;
    };
    // Starts that are no whole number of click periods: a beat list read
    // from the wrong place or mapped from the wrong start lands between the
    // clicks.
    const Case cases[] = {
        {{24, 1}, 0, 240},           {{24, 1}, 29, 168},      {{30000, 1001}, 37, 210},
        {{48000, 1}, 60000, 336000}, {{1000, 1}, 2830, 6500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(models::debug(c.rate) + " from " + std::to_string(c.start));
        Clicks k;
        const ClipId clip = k.clip(c.rate, c.start, c.duration);
        auto outcome = k.e.run(C::DetectBeats{clip});
        ASSERT_TRUE(outcome) << outcome.error().message();
        EXPECT_EQ(debug(*outcome), testing::updated(clip));

        const std::vector<std::int64_t>& beats = k.e.clip(clip).beats;
        const double seconds = static_cast<double>(c.duration) * c.rate.den / c.rate.num;
        // Allows three beats to be missed: 240 ticks at 24/1 are 10 s or 20 periods, so at least
        // 17 beats are expected. The subtraction is unsigned, so a new case must last at least
        // three periods; the shortest here is 6.5 s, which asks for 10.
        EXPECT_GE(beats.size(), static_cast<std::size_t>(seconds / kPeriod) - 3);
        const double tick_s = static_cast<double>(c.rate.den) / c.rate.num;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            if (i > 0) {
                // Strictly rising order also rules out duplicates.
                EXPECT_LT(beats[i - 1], beats[i]);
            }
            // Beats are absolute ticks of the source, not offsets from the clip's start, and the
            // range is half open: the tick at start + duration is already outside.
            EXPECT_GE(beats[i], c.start);
            EXPECT_LT(beats[i], c.start + c.duration);
            // The detector's frames run up to a hop (23 ms) early; a wrong
            // phase is a fifth of a period or more away.
            const double t = static_cast<double>(beats[i]) * tick_s;
            // Rounds to the nearest click: t = 1.62 is 3.04 periods after the first click, which
            // rounds to 3 and gives 1.6, an error of 0.02 s.
            const double click = kFirstClick + std::round((t - kFirstClick) / kPeriod) * kPeriod;
            // Half a tick is added because a beat is stored as a whole tick. At 24 ticks a second
            // the limit is about 0.081 s, still below the 0.1 s that a fifth of a period makes.
            EXPECT_NEAR(t, click, 0.06 + tick_s / 2) << beats[i];
        }
    }
}

TEST(DetectBeatsTest, DetectingReplacesTheListAndUndoBringsTheFormerOneBack) {
    Clicks k;
    const ClipId clip = k.clip({24, 1}, 24, 192);
    EditCtx ctx = k.e.f.ctx();
    // Called directly with its result only checked, not recorded, so the history holds just the
    // two detections that follow. The ticks are given out of order on purpose: the stored list has
    // to come back sorted.
    ASSERT_TRUE(commit_beats(ctx, clip, {30, 100, 31}));
    const std::vector<std::int64_t> stored = {30, 31, 100};
    ASSERT_EQ(k.e.clip(clip).beats, stored);

    ASSERT_TRUE(k.e.run(C::DetectBeats{clip}));
    const std::vector<std::int64_t> first = k.e.clip(clip).beats;
    // The source is 192 ticks at 24 a second, 8 s or 16 click periods, so 12 leaves room for
    // missed beats.
    EXPECT_GE(first.size(), 12U);
    EXPECT_NE(first, stored);

    // A second detection over a shorter range replaces the first result.
    k.e.project().timeline.clip_mut(clip)->content.as_media()->source.duration.value = 96;
    // The source was shortened in the model itself, from 8 s to 4 s, so that change adds no undo
    // step between the two detections.
    ASSERT_TRUE(k.e.run(C::DetectBeats{clip}));
    const std::vector<std::int64_t> second = k.e.clip(clip).beats;
    EXPECT_LT(second.size(), first.size());
    // The start has not moved, so the shorter list must match the front of the longer one; one
    // tick of difference is allowed for each beat. The comparison walks `second` and reads as many
    // entries of `first`, which therefore has to be the longer list.
    EXPECT_TRUE(std::equal(second.begin(), second.end(), first.begin(),
                           [](std::int64_t a, std::int64_t b) { return std::llabs(a - b) <= 1; }));

    // Steps come back in reverse: the first undo restores the list of the first detection, the
    // second the list committed by hand.
    ASSERT_TRUE(k.e.undo());
    EXPECT_EQ(k.e.clip(clip).beats, first);
    ASSERT_TRUE(k.e.undo());
    EXPECT_EQ(k.e.clip(clip).beats, stored);
}

TEST(DetectBeatsTest, NothingToAnalyseStoresAnEmptyList) {
    struct Case {
        const char* label;
        Rational rate;
        std::int64_t duration;
    };
    const Case cases[] = {
        {"zero numerator", {0, 1}, 96},
        {"zero denominator", {24, 0}, 96},
        {"empty source range", {24, 1}, 0},
        // One tick at 30 MHz is less than one sample at the analysis rate.
        {"shorter than one sample", {30000000, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Clicks k;
        const ClipId clip = k.clip({24, 1}, 24, 192);
        EditCtx ctx = k.e.f.ctx();
        // A list that is already filled shows that a detection with nothing to analyse replaces
        // it, and does not just leave it as it was.
        ASSERT_TRUE(commit_beats(ctx, clip, {30, 40}));
        auto& source = k.e.project().timeline.clip_mut(clip)->content.as_media()->source;
        // Start and duration get the same rate, so the range stays consistent and only the value
        // under test is unusual.
        source.start.rate = c.rate;
        source.duration.rate = c.rate;
        source.duration.value = c.duration;
        // Copied after the source was altered, so the undo check compares the whole clip, odd rate
        // included, and not only its beats.
        const models::Clip before = k.e.clip(clip);
        ASSERT_FALSE(before.beats.empty());

        auto outcome = k.e.run(C::DetectBeats{clip});
        ASSERT_TRUE(outcome) << outcome.error().message();
        EXPECT_TRUE(k.e.clip(clip).beats.empty());
        ASSERT_TRUE(k.e.undo());
        EXPECT_EQ(k.e.clip(clip), before);
    }
}

TEST(DetectBeatsTest, ClearingStoresAnEmptyListAndUndoes) {
    Clicks k;
    const ClipId clip = k.clip({24, 1}, 0, 240);
    ASSERT_TRUE(k.e.run(C::DetectBeats{clip}));
    const std::vector<std::int64_t> detected = k.e.clip(clip).beats;
    // Clearing an empty list would prove nothing, so the test stops here if no beat was found.
    ASSERT_FALSE(detected.empty());

    auto outcome = k.e.run(C::ClearBeats{clip});
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(debug(*outcome), testing::updated(clip));
    EXPECT_TRUE(k.e.clip(clip).beats.empty());
    ASSERT_TRUE(k.e.undo());
    EXPECT_EQ(k.e.clip(clip).beats, detected);
    ASSERT_TRUE(k.e.redo());
    EXPECT_TRUE(k.e.clip(clip).beats.empty());
}

TEST(DetectBeatsTest, RefusalsComeInOrderWithTheirTextsAndChangeNothing) {
    struct Case {
        const char* label;
        // Returns the clip to analyse after changing the project.
        std::function<ClipId(Clicks&)> clip;
        EngineError::Kind kind;
        // Empty: only the kind is checked.
        std::function<std::string(Clicks&, ClipId)> message;
    };
    // Wraps an error that is known before the project exists. The missing media case needs its own
    // function, since `k.media` gets its id only once the clip has been made.
    const auto model = [](models::ModelError error) {
        return [error](Clicks&, ClipId) { return EngineError(error).message(); };
    };
    // An id that was handed out but is not given to any clip, so the lookup has to fail.
    const ClipId missing = ClipId::next();
    const Case cases[] = {
        {"a missing clip", [&](Clicks&) { return missing; }, EngineError::Kind::Model,
         model(models::ModelError::unknown_clip(missing))},
        {"a text clip",
         [](Clicks& k) {
             const TrackId titles = k.e.f.add_track(TrackKind::Text, "Titles");
             return k.e.add_text(titles, 0, 24);
         },
         EngineError::Kind::Model,
         model(models::ModelError::invalid_parameter("beat detection requires a media clip"))},
        {"media missing from the pool",
         [](Clicks& k) {
             const ClipId clip = k.clip({24, 1}, 0, 96);
             // The clip stays on its track and keeps pointing at the erased id, so the clip is
             // found and only its media is not.
             k.e.project().media_pool.erase(k.media);
             return clip;
         },
         EngineError::Kind::Model,
         [](Clicks& k, ClipId) { return EngineError(models::ModelError::unknown_media(k.media)).message(); }},
        {"media without audio",
         [](Clicks& k) {
             return k.clip({24, 1}, 0, 96, false);
         },
         EngineError::Kind::Model, model(models::ModelError::invalid_parameter("clip media has no audio to analyze"))},
        {"media that is no audio file",
         [](Clicks& k) {
             const ClipId clip = k.clip({24, 1}, 0, 96);
             // The entry still says it has audio, so the command gets past the model checks and
             // fails only when the file is decoded.
             k.e.project().media_mut(k.media)->path = fixture("not_media.wav");
             return clip;
         },
         EngineError::Kind::Decode, nullptr},
        {"a media file that is gone",
         [](Clicks& k) {
             const ClipId clip = k.clip({24, 1}, 0, 96);
             k.e.project().media_mut(k.media)->path = fixture("no_such_file.wav");
             return clip;
         },
         EngineError::Kind::Decode, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Clicks k;
        const ClipId clip = c.clip(k);
        // Gives the clip a list to lose: a refusal that had already cleared or replaced the beats
        // would show in the project comparison. For the missing clip the lookup yields null and
        // there is nothing to fill.
        if (models::Clip* stored = k.e.project().timeline.clip_mut(clip)) stored->beats = {5, 10};
        const models::Project before = k.e.project();
        auto outcome = k.e.run(C::DetectBeats{clip});
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind(), c.kind) << outcome.error().message();
        if (c.message) {
            EXPECT_EQ(outcome.error().message(), c.message(k, clip));
        }
        EXPECT_EQ(k.e.project(), before);
        // A refused command must not leave an undo step that does nothing.
        EXPECT_TRUE(k.e.f.history.undo.empty());
    }
}

}  // namespace
}  // namespace morvane::engine
