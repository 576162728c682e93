// Ducking music under voice clips: real speech lowers the music while it is
// heard and lets it come back in the pauses, the new volume multiplies the
// old one, one undo puts the old volume back exactly, and the refusals come
// in their order with their texts.

#include "audio_edits_support.hpp"
#include "morvane/engine/action/audio_edits.hpp"
#include "morvane/engine/action/edit_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using models::ClipId;
using models::MediaId;
using models::Rational;
using models::ScalarParam;
using models::TrackId;
using models::TrackKind;
using testing::AudioEditor;
using testing::fixture;
using C = commands::EditCommand;

constexpr double kRate = 24.0;  // the test timeline's ticks per second
constexpr float kAmount = 0.66F;
// The gain left under speech, 1 - 0.66 = 0.34. It multiplies the old volume, so a clip at 0.5 goes
// down to 0.17.
constexpr float kDucked = 1.0F - kAmount;

// The tests vary only the clips and the amount; the threshold and the two last values stay fixed,
// so the expected gains hold across them.
C::Duck duck_command(std::vector<ClipId> voice, std::vector<ClipId> music, float amount = kAmount) {
    return C::Duck{std::move(voice), std::move(music), commands::kDuckThreshold, amount, 0.08F, 0.32F};
}

// voice.wav from timeline second 1: phrase a starts 1 s into the file, a
// 2 s pause follows it, then phrase b and 3 s of silence. The music runs
// from second 0.5 to the end of the voice.
struct Scene {
    AudioEditor e;
    TrackId voice_track, music_track, text_track;
    MediaId voice_media, music_media;
    ClipId voice, music;
    std::int64_t voice_ticks = 0;
    // Bounds of the two phrases in seconds of the timeline, not of the file.
    double a_start = 0, a_end = 0, b_start = 0, b_end = 0;

    static constexpr std::int64_t kVoiceStart = 24;
    static constexpr std::int64_t kMusicStart = 12;

    explicit Scene(ScalarParam music_volume = ScalarParam(1.0F)) {
        voice_track = e.f.add_track(TrackKind::Audio, "Voice");
        music_track = e.f.add_track(TrackKind::Audio, "Music");
        text_track = e.f.add_track(TrackKind::Text, "Titles");
        const double voice_s = testing::sound_seconds(fixture("voice.wav"));
        // The cast cuts off a part tick, so the source range does not reach past the sound: 9.99 s
        // would be 239.76 ticks and gives 239.
        voice_ticks = static_cast<std::int64_t>(voice_s * kRate);
        voice_media = e.add_media(fixture("voice.wav"), testing::kTimelineRate, voice_ticks);
        music_media = e.add_media(fixture("music.wav"), testing::kTimelineRate, 288);
        voice = e.add_clip(voice_track, voice_media, testing::kTimelineRate, 0, voice_ticks, kVoiceStart, voice_ticks);
        music = e.add_clip(music_track, music_media, testing::kTimelineRate, 0, voice_end() - kMusicStart, kMusicStart,
                           voice_end() - kMusicStart);
        // Set on the clip directly and not by a command, so the history is still empty when the
        // duck command runs.
        e.project().timeline.clip_mut(music)->volume = std::move(music_volume);
        // Tick 24 is second 1, and the phrase starts 1 s into the file, so a_start is 2.0. The
        // other bounds follow from it and from the measured lengths of the phrase files, so they
        // stay right if the phrases are generated with another length.
        a_start = kVoiceStart / kRate + 1.0;
        a_end = a_start + testing::sound_seconds(fixture("phrase_a.wav"));
        b_start = a_end + 2.0;
        b_end = b_start + testing::sound_seconds(fixture("phrase_b.wav"));
    }

    std::int64_t voice_end() const { return kVoiceStart + voice_ticks; }

    // The music's volume at a timeline second.
    float volume_at(ClipId clip, double seconds) {
        const models::Clip& c = e.clip(clip);
        // Volume keys count ticks from the clip's start, so the clip's place on the timeline is
        // taken off: second 2.0 is tick 48, and for music starting at tick 12 that is tick 36 of
        // its curve.
        return c.volume.sample_at(seconds * kRate - static_cast<double>(c.timeline.start.value));
    }
};

// The lowest value of `f` on [from, to], sampled every slot.
float lowest(double from, double to, const std::function<float(double)>& f) {
    // If `from` lies after `to` nothing is sampled and this huge value is returned, which fails
    // the upper bounds it is compared with.
    float low = std::numeric_limits<float>::max();
    for (double t = from; t <= to; t += 0.01) low = std::min(low, f(t));
    return low;
}

TEST(DuckTest, MusicFallsWhileTheVoiceSpeaksAndComesBackInThePauses) {
    struct Case {
        const char* label;
        ScalarParam volume;
    };
    // A falling volume shows that the gain is multiplied in at each point and does not overwrite
    // the curve. Halfway, at tick 132, the ramp stands at 0.75.
    const ScalarParam ramp =
        ScalarParam::keyframed({{0, 1.0F, models::Easing::linear()}, {264, 0.5F, models::Easing::linear()}});
    const Case cases[] = {{"constant 0.5", ScalarParam(0.5F)}, {"ramp from 1 to 0.5", ramp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s(c.volume);
        auto outcome = s.e.run(duck_command({s.voice}, {s.music}));
        ASSERT_TRUE(outcome) << outcome.error().message();
        EXPECT_EQ(debug(*outcome), testing::updated(s.music));

        const ScalarParam& ducked = s.e.clip(s.music).volume;
        ASSERT_TRUE(ducked.is_keyframed());
        // The generated keys have to form a valid curve before single keys are read from it.
        ASSERT_TRUE(ducked.validate_shape());
        const auto& keys = *ducked.keyframes();
        EXPECT_GE(keys.size(), 4U);
        EXPECT_LT(keys.size(), 60U) << "the curve is not simplified";
        // Starts at the volume the clip had: nothing is heard before it.
        EXPECT_EQ(keys.front().t, 0);
        EXPECT_FLOAT_EQ(keys.front().v, c.volume.sample_at(0.0));
        for (const auto& k : keys) {
            EXPECT_EQ(k.e, models::Easing::linear());
            // No key may go below the full ducking of the old volume at the same tick: where the
            // ramp stands at 0.75 the floor is 0.75 * 0.34 = 0.255. The 1e-4 absorbs float
            // rounding.
            EXPECT_GE(k.v, kDucked * c.volume.sample_at(static_cast<double>(k.t)) - 1e-4F) << k.t;
        }

        // The gain relative to the volume the clip had.
        const auto gain = [&](double seconds) {
            // Both curves are read at the same tick of the clip, so dividing cancels the old
            // volume and one set of limits serves the constant and the ramp. The old volume is at
            // least 0.5 in both cases, so the division is sound.
            return s.volume_at(s.music, seconds) / c.volume.sample_at(seconds * kRate - Scene::kMusicStart);
        };
        EXPECT_GT(gain(s.a_start - 0.1), 0.98F) << "ducked before the voice speaks";
        // The lowest point is what counts, since the gain needs time to fall and may rise within
        // the phrase. Full ducking is 0.34, so the limit is 0.37 here and 0.42 for phrase b.
        EXPECT_LT(lowest(s.a_start, s.a_end, gain), kDucked + 0.03F) << "not lowered under phrase a";
        EXPECT_GT(gain(s.b_start - 0.15), 0.97F) << "not restored in the pause";
        EXPECT_LT(lowest(s.b_start, s.b_end, gain), kDucked + 0.08F) << "not lowered under phrase b";
        // The music ends together with the voice clip, so the probe sits 0.05 s before that end to
        // stay on the clip.
        EXPECT_GT(gain(s.voice_end() / kRate - 0.05), 0.98F) << "not restored after the voice";
    }
}

TEST(DuckTest, ConstantHalfVolumeSettlesAtSeventeenHundredths) {
    Scene s(ScalarParam(0.5F));
    ASSERT_TRUE(s.e.run(duck_command({s.voice}, {s.music})));
    const auto& keys = *s.e.clip(s.music).volume.keyframes();
    const auto low = std::min_element(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.v < b.v; });
    // 0.5 * 0.34 = 0.17. Looking at the keys alone is enough: between linear keys the curve cannot
    // go lower than the lower of its two ends.
    EXPECT_NEAR(low->v, 0.17F, 0.01F);
}

TEST(DuckTest, OneUndoRestoresTheOldVolumeExactlyAndRedoDucksAgain) {
    const ScalarParam original = ScalarParam::keyframed(
        {{0, 0.8F, models::Easing::ease_in()}, {100, 0.6F, models::Easing::linear()}, {200, 0.9F, {}}});
    Scene s(original);
    // A second music clip that starts well after the voice went quiet: its
    // gain never falls below 0.999, so it keeps its volume and gets no
    // restore action.
    const std::int64_t late_start = s.voice_end() - 7;
    const TrackId late_track = s.e.f.add_track(TrackKind::Audio, "Music 2");
    const ClipId late = s.e.add_clip(late_track, s.music_media, testing::kTimelineRate, 0, 48, late_start, 48);
    s.e.project().timeline.clip_mut(late)->volume = ScalarParam(0.7F);
    // Taken once both music clips have their volumes, so comparing whole projects after an undo
    // covers the untouched clip as well.
    const models::Project before = s.e.project();

    // Dispatched without recording, because the inverse is examined before the history takes it
    // over.
    auto done = s.e.dispatch_only(duck_command({s.voice}, {s.music, late}));
    ASSERT_TRUE(done) << done.error().message();
    const auto* compound = dynamic_cast<const CompoundAction*>(done->inverse.get());
    ASSERT_NE(compound, nullptr);
    // One action for two music clips: only the clip whose volume changed gets a restore, though
    // the command named both.
    ASSERT_EQ(compound->actions.size(), 1U);
    const auto* restore = dynamic_cast<const RestoreClipAction*>(compound->actions.front().get());
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->clip.id, s.music);
    EXPECT_EQ(s.e.clip(late).volume, ScalarParam(0.7F));
    // `compound` and `restore` point into the inverse, so they are read before it is moved away.
    // From here undo and redo work as they would after run.
    s.e.f.history.record_do(std::move(done->inverse));

    const models::Project after = s.e.project();
    EXPECT_NE(after.clip(s.music)->volume, original);
    ASSERT_TRUE(s.e.undo());
    EXPECT_EQ(s.e.project(), before);
    EXPECT_EQ(s.e.clip(s.music).volume, original);
    ASSERT_TRUE(s.e.redo());
    EXPECT_EQ(s.e.project(), after);
    ASSERT_TRUE(s.e.undo());
    EXPECT_EQ(s.e.project(), before);
}

TEST(DuckTest, CommandsThatFindNoSpeechSucceedWithoutChange) {
    struct Case {
        const char* label;
        // Returns the voice clips to duck under after changing the scene.
        std::function<std::vector<ClipId>(Scene&)> voice;
    };
    const Case cases[] = {
        {"the only voice clip is a text clip",
         [](Scene& s) { return std::vector<ClipId>{s.e.add_text(s.text_track, 24, 120)}; }},
        // Only the trailing silence of the file: a reader that ignored the
        // source start would hear phrase a.
        {"the voice clip shows the silent end of its file",
         [](Scene& s) {
             models::Clip& clip = *s.e.project().timeline.clip_mut(s.voice);
             // b_end is a timeline second and the voice clip starts at second 1, so taking off 1.0
             // gives the place in the file. The extra 0.3 s keeps the end of phrase b out: with
             // b_end at 8.0 the tail would start at 7.3 s, tick 175.
             const std::int64_t tail = static_cast<std::int64_t>((s.b_end - 1.0 + 0.3) * kRate);
             clip.content.as_media()->source.start.value = tail;
             // Shortened by as much as the start moved, so the range still ends where the voice
             // does.
             clip.content.as_media()->source.duration.value = s.voice_ticks - tail;
             return std::vector<ClipId>{s.voice};
         }},
        {"the voice media has no audio",
         [](Scene& s) {
             // Ducking passes over a voice clip without audio and still succeeds, while beat
             // detection refuses such a clip.
             s.e.project().media_mut(s.voice_media)->has_audio = false;
             return std::vector<ClipId>{s.voice};
         }},
        {"the voice source rate is invalid",
         [](Scene& s) {
             auto& source = s.e.project().timeline.clip_mut(s.voice)->content.as_media()->source;
             source.start.rate = Rational{0, 1};
             source.duration.rate = Rational{0, 1};
             return std::vector<ClipId>{s.voice};
         }},
        {"the voice source range is empty",
         [](Scene& s) {
             s.e.project().timeline.clip_mut(s.voice)->content.as_media()->source.duration.value = 0;
             return std::vector<ClipId>{s.voice};
         }},
        {"the timeline rate is invalid",
         [](Scene& s) {
             s.e.project().timeline.frame_rate = Rational{24, 0};
             return std::vector<ClipId>{s.voice};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s(ScalarParam(0.5F));
        const std::vector<ClipId> voice = c.voice(s);
        const models::Project before = s.e.project();
        auto done = s.e.dispatch_only(duck_command(voice, {s.music}));
        ASSERT_TRUE(done) << done.error().message();
        // The outcome names the music clip even though its volume stays as it was.
        EXPECT_EQ(debug(done->outcome), testing::updated(s.music));
        const auto* compound = dynamic_cast<const CompoundAction*>(done->inverse.get());
        ASSERT_NE(compound, nullptr);
        // The inverse exists but holds no actions. AudioEditor::run tests only that there is an
        // inverse, so it would record this one as an undo step.
        EXPECT_TRUE(compound->actions.empty());
        EXPECT_EQ(s.e.project(), before);
    }
}

TEST(DuckTest, RefusalsComeInOrderWithTheirTextsAndChangeNothing) {
    const ClipId missing_voice = ClipId::next();
    const ClipId missing_music = ClipId::next();
    // Builds the expected text from the id, so a case also checks which of two missing clips is
    // reported.
    const auto unknown = [](ClipId id) { return EngineError(models::ModelError::unknown_clip(id)).message(); };
    struct Case {
        const char* label;
        std::function<C::Duck(Scene&)> command;
        std::string message;
    };
    const Case cases[] = {
        {"both lists empty", [](Scene&) { return duck_command({}, {}); },
         "invalid parameter: ducking needs at least one music clip"},
        {"no music", [](Scene& s) { return duck_command({s.voice}, {}); },
         "invalid parameter: ducking needs at least one music clip"},
        {"no voice", [](Scene& s) { return duck_command({}, {s.music}); },
         "invalid parameter: ducking needs at least one voice clip"},
        {"no voice and a missing music clip", [&](Scene&) { return duck_command({}, {missing_music}); },
         "invalid parameter: ducking needs at least one voice clip"},
        {"voice clips are looked up before music clips",
         [&](Scene&) { return duck_command({missing_voice}, {missing_music}); }, unknown(missing_voice)},
        {"a missing music clip",
         [&](Scene& s) {
             // A good music clip stands before the missing one: the project comparison would show
             // if it had been ducked before the second was looked up.
             return duck_command({s.voice}, {s.music, missing_music});
         },
         unknown(missing_music)},
        {"a missing music clip under an invalid timeline rate",
         [&](Scene& s) {
             // An invalid timeline rate alone makes the command succeed without change, as the
             // test above shows. The error here therefore proves that the music clips are looked
             // up before the rate can end the work early.
             s.e.project().timeline.frame_rate = Rational{0, 1};
             return duck_command({s.voice}, {missing_music});
         },
         unknown(missing_music)},
        {"clips more than 48 hours apart",
         [](Scene& s) {
             // Moves the music by 49 hours, 4233600 ticks, while the voice stays near the start,
             // so the span from one to the other passes the limit although both clips are short.
             s.e.project().timeline.clip_mut(s.music)->timeline.start.value += 24LL * 3600 * 49;
             return duck_command({s.voice}, {s.music});
         },
         "invalid parameter: ducking covers more than 48 hours of the timeline"},
        {"a depth that is not a number",
         [](Scene& s) { return duck_command({s.voice}, {s.music}, std::numeric_limits<float>::quiet_NaN()); },
         "invalid parameter: ducking amount is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        // Some cases alter the scene while they build the command, so the copy for comparison is
        // taken after this line.
        C::Duck command = c.command(s);
        const models::Project before = s.e.project();
        auto done = s.e.run(command);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind(), EngineError::Kind::Model);
        EXPECT_EQ(done.error().message(), c.message);
        EXPECT_EQ(s.e.project(), before);
        EXPECT_TRUE(s.e.f.history.undo.empty());
    }
}

TEST(DuckTest, FarAlongTheTimelineTheMusicIsDuckedTheSame) {
    Scene near;
    ASSERT_TRUE(near.e.run(duck_command({near.voice}, {near.music})));
    // 2^36 seconds later: a whole number of analysis slots, and far beyond
    // any envelope that could be held from the timeline's start.
    Scene far;
    constexpr std::int64_t kOffset = std::int64_t{24} << 36;
    // Voice and music move by the same amount, so their overlap is unchanged.
    for (ClipId id : {far.voice, far.music}) far.e.project().timeline.clip_mut(id)->timeline.start.value += kOffset;
    ASSERT_TRUE(far.e.run(duck_command({far.voice}, {far.music})));
    EXPECT_TRUE(far.e.clip(far.music).volume.is_keyframed());
    // Exact equality is possible because the keys count from the clip's start and not from the
    // timeline's.
    EXPECT_EQ(far.e.clip(far.music).volume, near.e.clip(near.music).volume);
}

TEST(DuckTest, AVoiceThatCannotBeDecodedFailsBeforeAnyMusicChanges) {
    for (const char* name : {"not_media.wav", "no_such_file.wav"}) {
        SCOPED_TRACE(name);
        Scene s;
        // The first music clip would be ducked by the first voice clip; the
        // second voice clip's media fails after that analysis.
        const MediaId broken = s.e.add_media(fixture(name), testing::kTimelineRate, 48);
        const TrackId second = s.e.f.add_track(TrackKind::Audio, "Voice 2");
        // Covers ticks 24 to 72 and so overlaps the music; it cannot be passed over for lying
        // elsewhere.
        const ClipId bad = s.e.add_clip(second, broken, testing::kTimelineRate, 0, 48, 24, 48);
        const models::Project before = s.e.project();
        // The good voice clip comes first, so its analysis is done by the time the second one
        // fails. An unchanged project then shows that no volume is written until the voices have
        // been read.
        auto done = s.e.run(duck_command({s.voice, bad}, {s.music}));
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind(), EngineError::Kind::Decode) << done.error().message();
        EXPECT_EQ(s.e.project(), before);
    }
}

}  // namespace
}  // namespace morvane::engine
