// The clip property handlers on a real engine: every one is a single undo
// step that undo reverses exactly, linked clips follow or roll back
// together, and the guards stop before anything changes.

#include "media_fake.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace morvane::worker::testing {
namespace {

using support::test::count_lines_with;
using support::test::LogCapture;

// Two touching video clips A and B (A linked to the audio clip under it),
// a music clip on its own track with an overlapping voice clip on a
// duck-source track, and a solid on a sticker track; timeline at 30/1.
class PropertyTest : public MediaWorkerTest {
protected:
    void SetUp() override {
        MediaWorkerTest::SetUp();
        // Must come before the imports, because the new project replaces the old one along with
        // any media in it.
        engine().reset_project(models::Project("properties", models::Rational{30, 1}));
        const auto video = import(worker_media("av.mp4"));
        const auto tone = import(worker_media("tone.wav"));
        // Covers the whole of a media file, from its first tick and at its own frame rate. The id
        // must come from an import into the current project.
        const auto source_of = [&](models::MediaId id) {
            const models::MediaSource& m = *project().media(id);
            return models::ClipSource::media(id, {{0, m.frame_rate}, m.duration});
        };
        video_track = add_track(models::TrackKind::Video);
        a = add_clip(video_track, source_of(video), 0);
        // B starts exactly where A ends. The transition cases need the two to touch, and A has no
        // room to grow, which the failing slow-down below relies on.
        b = add_clip(video_track, source_of(video), project().clip(a)->timeline.duration.value);
        voice_track = add_track(models::TrackKind::Audio);
        music_track = add_track(models::TrackKind::Audio);
        sound = add_clip(add_track(models::TrackKind::Audio), source_of(tone), 0);
        ASSERT_TRUE(apply_edit(engine(), commands::EditCommand::LinkClips{{a, sound}}));
        music = add_clip(music_track, source_of(tone), 0);
        // Starts at 5 so that it overlaps the music, which starts at 0; the duck case needs that
        // overlap.
        voice = add_clip(voice_track, source_of(tone), 5);
        ASSERT_TRUE(apply_edit(engine(), commands::EditCommand::SetTrackDuckSource{voice_track, true}));
        sticker_track = add_track(models::TrackKind::Sticker);
        solid_clip = add_generated(sticker_track, solid(10, 20, 30), 0, 30);
    }

    // A failure is recorded but does not stop the test, and the caller then gets a default id.
    models::ClipId add_clip(models::TrackId track, const models::ClipSource& content, std::int64_t start) {
        auto clip = add_clip_content(engine(), track, content, 0, start);
        EXPECT_TRUE(clip.has_value()) << (clip ? "" : clip.error());
        return clip.value_or(models::ClipId{});
    }

    // The id must name a clip in the project, as the result is dereferenced without a check.
    const models::Clip& clip(models::ClipId id) { return *project().clip(id); }

public:
    // These members are public because the case lambdas reach them through a PropertyTest
    // reference. A test body is a class derived from it, and C++ does not let a derived class use
    // protected members through a reference to its base.
    static std::string id(models::ClipId clip) { return std::to_string(clip.value()); }
    // Read from the live project when the message is built, as the marker's id is not known until
    // it has been added. Throws if there is no marker.
    std::string first_marker() const {
        return std::to_string(project_of(ctx_->engine).timeline.markers.at(0).id.value());
    }

    models::TrackId video_track, voice_track, music_track, sticker_track;
    models::ClipId a, b, sound, music, voice, solid_clip;
};

// Places the values 250 apart, so ramp({1, 2, 1}) has its keyframes at 0, 250 and 500.
models::ScalarParam ramp(std::initializer_list<float> values) {
    models::ScalarParam::KeyframeList keys;
    std::int64_t t = 0;
    for (const float v : values) {
        keys.push_back({t, v, models::Easing::linear()});
        t += 250;
    }
    return models::ScalarParam::keyframed(std::move(keys));
}

TEST_F(PropertyTest, EveryHandlerIsOneUndoStepThatUndoReversesExactly) {
    using Ids = PropertyTest;
    // Each row gives the message under test and, where that needs something to act on, the
    // messages that set it up. Both are functions because the ids change with each new scene.
    const struct {
        std::string name;
        std::function<std::vector<WorkerMsg>(const Ids&)> prepare;
        std::function<WorkerMsg(const Ids&)> message;
    } cases[] = {
        {"add effect",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::AddEffect{id(s.a), "vignette"});
         }},
        {"remove effect",
         [](const Ids& s) {
             return std::vector<WorkerMsg>{msg::AddEffect{id(s.a), "vignette"}};
         },
         [](const Ids& s) {
             return WorkerMsg(msg::RemoveEffect{id(s.a), 0});
         }},
        {"set effect param",
         [](const Ids& s) {
             return std::vector<WorkerMsg>{msg::AddEffect{id(s.a), "sharpen"}, msg::AddEffect{id(s.a), "vignette"}};
         },
         [](const Ids& s) {
             // Index 1 is the vignette, the second effect added, so the index has to be respected
             // and not just the first effect taken.
             return WorkerMsg(msg::SetEffectParam{id(s.a), "amount", 1, 0.25f});
         }},
        {"add transition",
         {},
         [](const Ids& s) {
             // Names only A; the transition goes on the cut between A and B.
             return WorkerMsg(msg::AddTransition{id(s.a), "crossfade"});
         }},
        {"remove transition",
         [](const Ids& s) {
             return std::vector<WorkerMsg>{msg::AddTransition{id(s.a), "crossfade"}};
         },
         [](const Ids& s) { return WorkerMsg(msg::RemoveTransition{id(s.a)}); }},
        {"set transition",
         [](const Ids& s) {
             return std::vector<WorkerMsg>{msg::AddTransition{id(s.a), "crossfade"}};
         },
         [](const Ids& s) {
             return WorkerMsg(msg::SetTransition{id(s.a), 6});
         }},
        {"crop",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetClipCrop{id(s.a), 0.1f, 0.2f, 0.5f, 0.5f, true, false});
         }},
        {"transform",
         {},
         [](const Ids& s) {
             models::ClipTransform t;
             t.scale = 0.5f;
             t.rotation = 30.0f;
             return WorkerMsg(msg::SetTransform{id(s.solid_clip), 3, t});
         }},
        {"generator",
         {},
         [](const Ids& s) {
             // Differs from the colour the solid was made with, since setting the same one would
             // leave the project text as it was.
             return WorkerMsg(msg::SetGenerator{id(s.solid_clip), solid(1, 2, 3)});
         }},
        {"clip audio",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetClipAudio{id(s.music), 0.5f, 0.5f, 0.25f});
         }},
        {"pitch",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetClipPitch{id(s.a), false});
         }},
        {"speed",
         {},
         [](const Ids& s) {
             // Speeding up makes A shorter, so it cannot run into B.
             return WorkerMsg(msg::SetClipSpeed{id(s.a), 2, 1, true});
         }},
        {"speed curve",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetSpeedCurve{id(s.a), ramp({1, 2, 1})});
         }},
        {"speed curve point",
         [](const Ids& s) {
             return std::vector<WorkerMsg>{msg::SetSpeedCurve{id(s.a), ramp({1, 2, 1})}};
         },
         [](const Ids& s) {
             // Changes the middle one of the three points that the preparation sets.
             return WorkerMsg(msg::SetSpeedCurvePoint{id(s.a), 1, 3.0f});
         }},
        {"denoise",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetDenoise{id(s.sound), true});
         }},
        {"duck", {}, [](const Ids& s) { return WorkerMsg(msg::DuckUnderVoice{id(s.music)}); }},
        {"track flag",
         {},
         [](const Ids& s) {
             return WorkerMsg(msg::SetTrackFlag{std::to_string(s.video_track.value()), true, 1});
         }},
        {"canvas",
         {},
         [](const Ids&) {
             return WorkerMsg(msg::SetCanvas{2, 0x102030});
         }},
        {"add marker",
         {},
         [](const Ids&) {
             return WorkerMsg(msg::AddMarker{"intro", "red", 15});
         }},
        {"remove marker",
         [](const Ids&) {
             return std::vector<WorkerMsg>{msg::AddMarker{"intro", "red", 15}};
         },
         [](const Ids& s) { return WorkerMsg(msg::RemoveMarker{s.first_marker()}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case.
        TearDown();
        // Paired with the TearDown before it, so the test framework's own SetUp at the start and
        // TearDown at the end still match up.
        SetUp();
        // Rows that need no preparation hold an empty function, and calling that would throw.
        if (c.prepare) serve_all(c.prepare(*this));
        // The state and both counts are taken after the preparation, so its own undo steps and
        // projections do not count.
        const std::string before = project_text(project());
        const auto depth = undo_depth(engine());
        const auto projections = sink_->projections().size();

        serve_all({c.message(*this)});
        const std::string after = project_text(project());
        // Without this a handler that did nothing would pass the undo comparison below.
        EXPECT_NE(after, before);
        EXPECT_EQ(undo_depth(engine()), depth + 1);
        // One projection per message, even when the edit reaches a linked clip too.
        EXPECT_EQ(sink_->projections().size(), projections + 1);

        serve_all({msg::Undo{}});
        // Compares the saved text of the whole project, so a leftover anywhere in it shows, not
        // just in the clip that was edited.
        EXPECT_EQ(project_text(project()), before);
        serve_all({msg::Redo{}});
        // Redo must give exactly the state the handler left, including any ids it handed out.
        EXPECT_EQ(project_text(project()), after);
    }
}

TEST_F(PropertyTest, LinkedClipsChangeTogetherOrNotAtAll) {
    // Linkage on: the clip and its linked sound, one step.
    serve_all({msg::SetClipSpeed{id(a), 2, 1, false}});
    EXPECT_EQ(clip(a).speed, (models::Rational{2, 1}));
    EXPECT_EQ(clip(sound).speed, (models::Rational{2, 1}));
    serve_all({msg::Undo{}});
    EXPECT_EQ(clip(sound).speed, (models::Rational{1, 1}));

    // Linkage off: the clip alone.
    serve_all({msg::SetLinkage{false}, msg::SetClipPitch{id(a), false}});
    EXPECT_FALSE(clip(a).preserve_pitch);
    EXPECT_TRUE(clip(sound).preserve_pitch);

    // Slowing A down runs it into B: the sound (first in timeline order)
    // is put back, the restored state published, the log names A.
    serve_all({msg::SetLinkage{true}});
    // Taken with A's pitch setting still changed, so the rollback must return to this state and
    // not to the original scene.
    const std::string before = project_text(project());
    const auto depth = undo_depth(engine());
    const auto projections = sink_->projections().size();
    LogCapture log;
    // Half speed would make A twice as long, and B starts right at its end. The request names the
    // sound, so the failure comes from the linked clip and not from the one asked for.
    serve_all({msg::SetClipSpeed{id(sound), 1, 2, false}});
    const std::string text = log.text();
    EXPECT_EQ(count_lines_with(text, "set clip speed failed: "), 1) << text;
    EXPECT_EQ(count_lines_with(text, "clip_id=" + id(a)), 1) << text;
    EXPECT_EQ(project_text(project()), before);
    EXPECT_EQ(undo_depth(engine()), depth);
    // The one extra projection is the restored state.
    EXPECT_EQ(sink_->projections().size(), projections + 1);
}

TEST_F(PropertyTest, ClipAudioReachesTheClipThatSoundsWithFadesInTicks) {
    // A is a video clip whose sound is on the linked clip, so the change goes there and A keeps
    // its own values. At 30 frames a second 0.5 s is 15 ticks, and the negative fade is taken as
    // 0.
    serve_all({msg::SetClipAudio{id(a), 0.5f, 0.5f, -1.0f}});
    EXPECT_EQ(clip(sound).fade_in, 15);
    EXPECT_EQ(clip(sound).fade_out, 0);
    EXPECT_EQ(clip(sound).volume, models::ScalarParam(0.5f));
    EXPECT_EQ(clip(a).fade_in, 0);
    EXPECT_EQ(clip(a).volume, models::ScalarParam(1.0f));

    const auto projections = sink_->projections().size();
    const auto depth = undo_depth(engine());
    LogCapture log;
    // The solid makes no sound and has no linked clip that does. The second message has a valid
    // clip but a fade that is not a number, which has to be caught before it is turned into ticks.
    serve_all({msg::SetClipAudio{id(solid_clip), 0.5f, 1.0f, 1.0f},
               msg::SetClipAudio{id(music), std::nullopt, std::numeric_limits<float>::quiet_NaN(), 0.0f}});
    const std::string text = log.text();
    EXPECT_EQ(count_lines_with(text, "set-clip-audio ignored: no audible clip to adjust"), 1);
    EXPECT_EQ(count_lines_with(text, "set-clip-audio ignored: fade is not a number"), 1);
    EXPECT_EQ(sink_->projections().size(), projections);
    EXPECT_EQ(undo_depth(engine()), depth);
}

// A fade asked for between two frames is kept at the nearest one, and the
// log reads what was kept, as the clip's row will: 0.037 s at 30/1 is one
// frame, 0.1806 s five.
TEST_F(PropertyTest, ClipAudioLogsTheFadesAsKept) {
    LogCapture log;
    // 0.037 * 30 is 1.11 and rounds to 1; 0.1806 * 30 is 5.418 and rounds to 5.
    serve_all({msg::SetClipAudio{id(music), std::nullopt, 0.037f, 0.1806f}});
    EXPECT_EQ(clip(music).fade_in, 1);
    EXPECT_EQ(clip(music).fade_out, 5);
    const std::string text = log.text();
    // The wanted text is built from the kept frames, 1/30 and 5/30, as floats, because a double
    // would print with more digits.
    const std::string kept =
        fmt::format("fade_in_s={} fade_out_s={} ", static_cast<float>(1.0 / 30), static_cast<float>(5.0 / 30));
    EXPECT_EQ(count_lines_with(text, kept), 1) << text;
    // The asked value must not appear at all, so that the log and the stored clip cannot disagree.
    EXPECT_EQ(count_lines_with(text, "fade_in_s=0.037"), 0) << text;
}

TEST_F(PropertyTest, GuardsStopBeforeAnythingChanges) {
    // Gives the rows their limits: one effect on A, so effect index 1 is just past the end, and
    // four curve points on B, so point index 4 is. A has no curve, so even index 0 is out of range
    // there.
    serve_all({msg::AddEffect{id(a), "vignette"}, msg::SetSpeedCurve{id(b), ramp({1, 2, 1, 2})}});
    const std::string before = project_text(project());
    const auto projections = sink_->projections().size();
    // The row with the value that is not a number uses a valid clip and index, so only the value
    // can stop it. Removing a missing effect is logged as failed rather than ignored, but changes
    // and publishes just as little.
    const struct {
        WorkerMsg message;
        std::string line;
    } cases[] = {
        {msg::SetEffectParam{id(a), "amount", 1, 0.5f}, "set-effect-param ignored: unknown param"},
        {msg::SetEffectParam{id(a), "radius", 0, 0.5f}, "set-effect-param ignored: unknown param"},
        {msg::SetEffectParam{"99999999", "amount", 0, 0.5f}, "set-effect-param ignored: unknown param"},
        {msg::RemoveEffect{id(a), 1}, "remove effect failed: "},
        {msg::SetSpeedCurvePoint{id(b), 4, 2.0f}, "set-speed-curve-point ignored: index out of range"},
        {msg::SetSpeedCurvePoint{id(a), 0, 2.0f}, "set-speed-curve-point ignored: index out of range"},
        {msg::SetSpeedCurvePoint{id(b), 0, std::nanf("")}, "set-speed-curve-point ignored: value is not a number"},
        {msg::SetSpeedCurvePoint{"99999999", 0, 2.0f}, "set-speed-curve-point ignored: unknown clip"},
        {msg::SetClipSpeed{"abc", 2, 1, false}, "set-clip-speed ignored: unparsable clip id"},
        {msg::SetTrackFlag{"t", true, 0}, "set-track-flag ignored: unparsable track id"},
        {msg::SetTrackFlag{std::to_string(video_track.value()), true, 7}, "set-track-flag ignored: unknown flag"},
        {msg::RemoveMarker{"-3"}, "remove-marker ignored: unparsable marker id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each row, so the count of 1 covers that row's message alone.
        LogCapture log;
        serve_all({c.message});
        EXPECT_EQ(count_lines_with(log.text(), c.line), 1);
        EXPECT_EQ(project_text(project()), before);
        EXPECT_EQ(sink_->projections().size(), projections);
    }
}

// Values are kept between 0.05 and 100: 0.01 is raised to 0.05, 250 is lowered to 100, and 1.5 is
// stored as it is.
TEST_F(PropertyTest, SpeedCurvePointsAreClampedInPlace) {
    serve_all({msg::SetSpeedCurve{id(b), ramp({1, 2, 1, 2})}});
    const struct {
        std::uint32_t index;
        float value;
        float stored;
    } cases[] = {{3, 0.01f, 0.05f}, {1, 250.0f, 100.0f}, {0, 1.5f, 1.5f}};
    for (const auto& c : cases) {
        serve_all({msg::SetSpeedCurvePoint{id(b), c.index, c.value}});
        const auto& keys = *clip(b).speed_curve.keyframes();
        ASSERT_EQ(keys.size(), 4u);
        EXPECT_EQ(keys[c.index].v, c.stored);
        // A point's place on the curve must not move when its value changes: index 3 stays at 750.
        EXPECT_EQ(keys[c.index].t, static_cast<std::int64_t>(c.index) * 250);
    }
}

TEST_F(PropertyTest, SpeedCurvePointsCountTheShownHandlesAndKeepTheHiddenKeyframes) {
    // Trims hid the keyframes at -500 and 1500; the ramp shows three handles.
    using models::Easing;
    // The shown handles are those at 0, 500 and 1000, so handle 1 is the keyframe at 500, although
    // it is third in the list.
    const models::ScalarParam trimmed = models::ScalarParam::keyframed({{-500, 0.5f, Easing::linear()},
                                                                        {0, 1.0f, Easing::linear()},
                                                                        {500, 2.0f, Easing::linear()},
                                                                        {1000, 1.0f, Easing::linear()},
                                                                        {1500, 3.0f, Easing::linear()}});
    serve_all({msg::SetSpeedCurve{id(b), trimmed}});
    // Setting a curve must keep the keyframes outside the shown range, or the checks below would
    // have nothing hidden to protect.
    ASSERT_EQ(clip(b).speed_curve, trimmed);
    serve_all({msg::SetSpeedCurvePoint{id(b), 1, 2.5f}});
    models::ScalarParam want = trimmed;
    // The wanted curve differs from the trimmed one in this value only, so the comparison also
    // covers the hidden keyframes.
    want.set_keyframe(500, 2.5f, Easing::linear());
    EXPECT_EQ(clip(b).speed_curve, want);

    LogCapture log;
    // Counting on from the shown handles, index 3 would be the hidden keyframe at 1500, which must
    // not be reachable.
    serve_all({msg::SetSpeedCurvePoint{id(b), 3, 2.0f}});
    EXPECT_EQ(count_lines_with(log.text(), "set-speed-curve-point ignored: index out of range"), 1);
    EXPECT_EQ(clip(b).speed_curve, want);
}

TEST_F(PropertyTest, DuckingNeedsAVoiceClipThatReallyOverlaps) {
    // The voice starts where the music ends: touching is no overlap.
    ASSERT_TRUE(apply_edit(engine(), commands::EditCommand::RemoveClip{voice}));
    const auto& m = clip(music).timeline;
    // A copy, because adding a clip changes the project this would otherwise point into.
    const auto content = clip(music).content;
    ASSERT_TRUE(add_clip_content(engine(), voice_track, content, 0, m.start.value + m.duration.value));
    const auto projections = sink_->projections().size();
    LogCapture log;
    serve_all({msg::DuckUnderVoice{id(music)}});
    EXPECT_EQ(count_lines_with(log.text(), "duck-under-voice: no voice-lane clips overlap the selected music"), 1);
    EXPECT_EQ(sink_->projections().size(), projections);
}

TEST_F(PropertyTest, MarkerColoursAndCanvasCodesFallBackToTheDefaults) {
    // "Red" with a capital is not a known colour name, so it gets the default, the same as an
    // empty text does below. The negative tick becomes 0.
    serve_all({msg::AddMarker{"", "Red", -5}});
    // Copied, since the undo below removes the marker before its colour is compared.
    const models::Marker picked = project().timeline.markers.at(0);
    EXPECT_EQ(picked.tick.value, 0);
    serve_all({msg::Undo{}, msg::AddMarker{"", "", 0}});
    EXPECT_EQ(project().timeline.markers.at(0).color, picked.color);
    serve_all({msg::Undo{}, msg::AddMarker{"", "red", 0}});
    EXPECT_EQ(project().timeline.markers.at(0).color, models::MarkerColor::Red);

    // The colour is packed with red in the highest byte: 0xff8000 gives 0xff, 0x80 and 0x00.
    serve_all({msg::SetCanvas{1, 0xff8000}});
    EXPECT_EQ(project().timeline.canvas.aspect, models::CanvasAspect::Ratio16x9);
    EXPECT_EQ(project().timeline.canvas.background, (std::array<std::uint8_t, 3>{0xff, 0x80, 0x00}));
    // No aspect has the code 9, so the canvas falls back to Auto instead of refusing the request.
    serve_all({msg::SetCanvas{9, 0}});
    EXPECT_EQ(project().timeline.canvas.aspect, models::CanvasAspect::Auto);
}

TEST_F(PropertyTest, OnlyAKeyframedTransformTellsTheInspector) {
    models::ClipTransform t;
    t.scale = 0.5f;
    // With no keyframes on the clip the change is a plain one and the inspector is not told.
    serve_all({msg::SetTransform{id(solid_clip), 0, t}});
    EXPECT_EQ(sink_->transform_bumps(), 0u);

    // One keyframed parameter is enough. Opacity is keyframed here, and the scale changed next is
    // not.
    serve_all({msg::SetParamKeyframe{id(solid_clip), 4, models::ParamValue::scalar(0.5f), models::Easing::linear(),
                                     models::ClipParam::Opacity}});
    t.scale = 0.75f;
    serve_all({msg::SetTransform{id(solid_clip), 4, t}});
    EXPECT_EQ(sink_->transform_bumps(), 1u);

    // A refused transform still publishes, so the live one is dropped.
    t.scale = -1.0f;
    const auto projections = sink_->projections().size();
    serve_all({msg::SetTransform{id(solid_clip), 4, t}});
    EXPECT_EQ(sink_->projections().size(), projections + 1);
    EXPECT_EQ(sink_->transform_bumps(), 1u);
}

}  // namespace
}  // namespace morvane::worker::testing
