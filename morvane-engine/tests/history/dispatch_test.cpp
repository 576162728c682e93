// Commands through dispatch: outcomes, recorded inverses, structural edits
// with transition pruning, the placement and property executors, their
// refusals, and random command sequences undone and redone exactly.

#include "morvane/engine/action/dispatch.hpp"
#include "history_support.hpp"
#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/engine/action/placement.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using commands::EditCommand;
using commands::ProjectCommand;
using models::ClipId;
using models::MarkerColor;
using models::MediaId;
using models::TrackId;
using models::TrackKind;
using testing::EditFixture;
using testing::range;
using testing::ticks;
using C = EditCommand;

// Runs commands as the engine does: dispatch, then record the inverse.
struct Editor {
    EditFixture f;

    explicit Editor(std::size_t limit = 100) : f(limit) {}

    std::expected<ApplyOutcome, EngineError> run(EditCommand command) {
        EditCtx ctx = f.ctx();
        std::expected<Dispatched, EngineError> done = dispatch(std::move(command), ctx);
        if (!done) return std::unexpected(std::move(done.error()));
        if (done->inverse) f.history.record_do(std::move(done->inverse));
        return std::move(done->outcome);
    }
    // The clip an edit created.
    ClipId created(EditCommand command) {
        auto outcome = run(std::move(command));
        EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().message());
        if (!outcome) return ClipId();
        const auto* edited = outcome->get_if<ApplyOutcome::Edited>();
        const auto* change = edited ? edited->change.get_if<EditChange::Created>() : nullptr;
        EXPECT_NE(change, nullptr) << debug(*outcome);
        return change ? change->id : ClipId();
    }
    bool undo() {
        EditCtx ctx = f.ctx();
        return undo_step(ctx);
    }
    bool redo() {
        EditCtx ctx = f.ctx();
        return redo_step(ctx);
    }
    models::Project& project() { return f.project; }
    const models::Clip& clip(ClipId id) { return *f.project.clip(id); }
};

// A video track with clips a [0, 48) and b [48, 96) joined by a crossfade
// and c [120, 144); an audio track with the sound of a; a text track with a
// title [0, 24).
struct Timeline {
    Editor e;
    TrackId video, audio, text;
    MediaId media;
    ClipId a, b, c, sound, title;

    explicit Timeline(std::size_t limit = 100) : e(limit) {
        video = e.f.add_track(TrackKind::Video, "V1");
        audio = e.f.add_track(TrackKind::Audio, "A1");
        text = e.f.add_track(TrackKind::Text, "T1");
        media = e.f.add_media("/media/a.mov");
        a = e.f.add_clip(video, media, 0, 48);
        b = e.f.add_clip(video, media, 48, 48);
        c = e.f.add_clip(video, media, 120, 24);
        sound = e.f.add_clip(audio, media, 0, 48);
        EditCtx ctx = e.f.ctx();
        EXPECT_TRUE(dispatch(C::AddTransition{a, "crossfade"}, ctx));
        models::Generator text_content = models::Generator::Text{"Title", {}};
        auto added = dispatch(C::AddGenerated{text, text_content, range(0, 24)}, ctx);
        EXPECT_TRUE(added);
        title = added->outcome.get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::Created>()->id;
    }
};

TEST(DispatchTest, OutcomesNameWhatEachCommandTouched) {
    Timeline t;
    auto id = [](auto v) { return std::to_string(v.value()); };
    const std::vector<std::pair<EditCommand, std::string>> cases = {
        {C::SetClipPitch{t.a, false}, "Edited(Updated(ClipId(" + id(t.a) + ")))"},
        {C::SetTransition{t.a, 12}, "Edited(Updated(ClipId(" + id(t.a) + ")))"},
        {C::TrimClip{t.c, range(120, 12)}, "Edited(Updated(ClipId(" + id(t.c) + ")))"},
        {C::ShiftClips{t.video, ticks(100), ticks(10)}, "Edited(ShiftedTrack(TrackId(" + id(t.video) + ")))"},
        {C::SetTrackMuted{t.audio, true}, "Edited(UpdatedTrack(TrackId(" + id(t.audio) + ")))"},
        {C::LinkClips{{t.b, t.sound}}, "Edited(Updated(ClipId(" + id(t.b) + ")))"},
        {C::ClearBeats{t.b}, "Edited(Updated(ClipId(" + id(t.b) + ")))"},
        {C::SetCanvas{models::CanvasAspect::Ratio9x16, {1, 2, 3}}, "Edited(UpdatedCanvas)"},
        {C::RippleDelete{t.c}, "Edited(Removed(ClipId(" + id(t.c) + ")))"},
        {C::RemoveTrack{t.text}, "Edited(RemovedTrack(TrackId(" + id(t.text) + ")))"},
    };
    for (const auto& [command, expected] : cases) {
        auto outcome = t.e.run(command);
        ASSERT_TRUE(outcome) << outcome.error().message();
        EXPECT_EQ(debug(*outcome), expected);
    }
}

TEST(DispatchTest, AddTrackBuildsAnEmptyTrackAndUndoRemovesIt) {
    Timeline t;
    const models::Project before = t.e.project();
    auto outcome = t.e.run(C::AddTrack{TrackKind::Video, "B-roll", std::size_t{1}});
    ASSERT_TRUE(outcome);
    const auto& change = outcome->get_if<ApplyOutcome::Edited>()->change;
    ASSERT_NE(change.get_if<EditChange::CreatedTrack>(), nullptr);
    const TrackId added = change.get_if<EditChange::CreatedTrack>()->id;
    const models::Track* track = t.e.project().timeline.track(added);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->name, "B-roll");
    EXPECT_TRUE(track->enabled);
    EXPECT_FALSE(track->muted || track->locked || track->duck_source);
    EXPECT_TRUE(track->clips.empty());
    // Audio tracks stay first; index 1 lands after the audio track.
    EXPECT_EQ(t.e.project().timeline.order[1], added);
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(DispatchTest, ExportIsRefusedAndEngineOnlyCommandsChangeNothing) {
    Timeline t;
    const models::Project before = t.e.project();
    auto exported = t.e.run(ProjectCommand(ProjectCommand::Export{"/tmp/out.mp4"}));
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().kind(), EngineError::Kind::Export);
    EXPECT_EQ(exported.error().message(), "export: export is handled by Engine::apply, not dispatch");
    EXPECT_EQ(t.e.project(), before);
    EXPECT_TRUE(t.e.f.history.undo.empty());
}

TEST(DispatchTest, RemoveMediaReportsTheMediaAndUndoPutsItBack) {
    Timeline t;
    const MediaId spare = t.e.f.add_media("/media/spare.wav");
    const models::Project before = t.e.project();
    auto outcome = t.e.run(ProjectCommand(ProjectCommand::RemoveMedia{spare}));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(debug(*outcome), "RemovedMedia { media: MediaId(" + std::to_string(spare.value()) + ") }");
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(StructuralEditTest, WithoutTransitionsTheExecutorsInverseIsRecordedAsIs) {
    Editor e;
    TrackId v = e.f.add_track(TrackKind::Video, "V1");
    MediaId m = e.f.add_media("/media/a.mov");
    ClipId a = e.f.add_clip(v, m, 0, 48);
    ASSERT_TRUE(e.run(C::MoveClip{a, v, ticks(10)}));
    ASSERT_EQ(e.f.history.undo.size(), 1u);
    EXPECT_NE(dynamic_cast<const MoveClipAction*>(e.f.history.undo.back().get()), nullptr);
}

TEST(StructuralEditTest, AnEditThatKeepsEveryTransitionRecordsTheInverseUnwrapped) {
    Timeline t;
    // c moves, but a and b still touch.
    ASSERT_TRUE(t.e.run(C::MoveClip{t.c, t.video, ticks(200)}));
    EXPECT_NE(dynamic_cast<const MoveClipAction*>(t.e.f.history.undo.back().get()), nullptr);
    EXPECT_EQ(t.e.project().timeline.track(t.video)->transitions.size(), 1u);
}

TEST(StructuralEditTest, MovingAClipAwayPrunesItsTransitionAndUndoBringsBoth) {
    Timeline t;
    const models::Project before = t.e.project();
    ASSERT_TRUE(t.e.run(C::MoveClip{t.b, t.video, ticks(160)}));
    EXPECT_TRUE(t.e.project().timeline.track(t.video)->transitions.empty());
    const auto* compound = dynamic_cast<const CompoundAction*>(t.e.f.history.undo.back().get());
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->actions.size(), 2u);
    EXPECT_NE(dynamic_cast<const MoveClipAction*>(compound->actions[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<const RestoreTransitionsAction*>(compound->actions[1].get()), nullptr);
    const models::Project after = t.e.project();

    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
    ASSERT_TRUE(t.e.redo());
    EXPECT_EQ(t.e.project(), after);
}

TEST(PlacementTest, MovingToAnotherTrackAndUndoingReturnsToTheFormerTrackAndStart) {
    Timeline t;
    TrackId v2 = t.e.f.add_track(TrackKind::Video, "V2");
    ASSERT_TRUE(t.e.run(C::MoveClip{t.c, v2, ticks(300)}));
    EXPECT_EQ(t.e.project().timeline.track_of(t.c), v2);
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project().timeline.track_of(t.c), t.video);
    EXPECT_EQ(t.e.clip(t.c).timeline.start, ticks(120));
}

TEST(PlacementTest, UndoingASplitRestoresTheWholeClipAndRedoKeepsTheRightPartsId) {
    Timeline t;
    const models::Project before = t.e.project();
    const models::Clip whole = t.e.clip(t.c);
    ClipId right = t.e.created(C::SplitClip{t.c, ticks(130)});
    EXPECT_EQ(t.e.clip(t.c).timeline, range(120, 10));
    EXPECT_EQ(t.e.clip(right).timeline, range(130, 14));
    const models::Project after = t.e.project();

    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
    EXPECT_EQ(t.e.clip(t.c), whole);
    ASSERT_TRUE(t.e.redo());
    EXPECT_EQ(t.e.project(), after);
    ASSERT_NE(t.e.project().clip(right), nullptr);
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(PlacementTest, RedoneSplitsOfALinkedPairKeepLaterStepsValid) {
    Timeline t;
    ASSERT_TRUE(t.e.run(C::LinkClips{{t.a, t.sound}}));
    t.e.f.history.begin_group();
    ClipId video_tail = t.e.created(C::SplitClip{t.a, ticks(20)});
    ClipId sound_tail = t.e.created(C::SplitClip{t.sound, ticks(20)});
    t.e.f.history.commit_group();
    ASSERT_TRUE(t.e.run(C::LinkClips{{video_tail, sound_tail}}));
    const models::Project first_pass = t.e.project();
    EXPECT_NE(t.e.clip(video_tail).link, t.e.clip(t.a).link);

    ASSERT_TRUE(t.e.undo());
    ASSERT_TRUE(t.e.undo());
    ASSERT_TRUE(t.e.redo());
    ASSERT_TRUE(t.e.redo());
    EXPECT_EQ(t.e.project(), first_pass);
}

TEST(PlacementTest, ShiftingWhereNoClipStartsChangesNothingAndItsInverseNeither) {
    Timeline t;
    const models::Project before = t.e.project();
    ASSERT_TRUE(t.e.run(C::ShiftClips{t.video, ticks(500), ticks(30)}));
    EXPECT_EQ(t.e.project(), before);
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(PlacementTest, ShiftMovesOnlyLaterClipsAndUndoMovesExactlyThoseBack) {
    Timeline t;
    const models::Project before = t.e.project();
    ASSERT_TRUE(t.e.run(C::ShiftClips{t.video, ticks(48), ticks(-10)}).has_value() == false);
    ASSERT_TRUE(t.e.run(C::ShiftClips{t.video, ticks(100), ticks(-10)}));
    EXPECT_EQ(t.e.clip(t.c).timeline.start, ticks(110));
    EXPECT_EQ(t.e.clip(t.b).timeline.start, ticks(48));
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(PlacementTest, RippleDeleteAndUndoAlsoMoveAClipStartingAtTheGap) {
    Timeline t;
    const models::Project before = t.e.project();
    ASSERT_TRUE(t.e.run(C::RippleDelete{t.b}));
    EXPECT_EQ(t.e.project().clip(t.b), nullptr);
    EXPECT_EQ(t.e.clip(t.c).timeline.start, ticks(72));
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

TEST(RippleInsertTest, GapLengthIsTheSourceLengthAtTheTimelineRate) {
    struct Case {
        std::int64_t value;
        models::Rational source_rate;
        std::int64_t gap;
    };
    const std::vector<Case> cases = {
        {48, {24, 1}, 48},
        {0, {24, 1}, 1},             // never shorter than one tick
        {30, {30000, 1001}, 24},     // 30 x 24 x 1001 / 30000 = 24.024
        {1001, {30000, 1001}, 802},  // 801.6 rounds up
        {5, {48, 1}, 3},             // 2.5 rounds away from zero
        {10, {0, 1}, 1},             // a rate without ticks gives no length
    };
    for (const Case& c : cases)
        EXPECT_EQ(ripple_gap_ticks(models::RationalTime{c.value, c.source_rate}, {24, 1}), c.gap)
            << c.value << " at " << c.source_rate.num << "/" << c.source_rate.den;
}

TEST(RippleInsertTest, InsertingOpensAGapAndUndoClosesIt) {
    Timeline t;
    const models::Project before = t.e.project();
    ClipId inserted = t.e.created(C::RippleInsert{t.video, t.media, range(0, 24), ticks(96)});
    EXPECT_EQ(t.e.clip(inserted).timeline, range(96, 24));
    EXPECT_EQ(t.e.clip(t.c).timeline.start, ticks(144));
    const models::Project after = t.e.project();
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
    ASSERT_TRUE(t.e.redo());
    EXPECT_EQ(t.e.project(), after);
}

TEST(RippleInsertTest, ARefusedClipClosesTheGapAgainAndReturnsTheModelsError) {
    struct Case {
        const char* label;
        std::function<EditCommand(const Timeline&)> command;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"zero-length source: a 1-tick gap, then the refusal",
         [](const Timeline& t) {
             return C::RippleInsert{t.video, t.media, range(0, 0), ticks(96)};
         },
         "invalid time range (negative or zero duration where positive required)"},
        {"inside a clip: only later clips move, so the clip overlaps",
         [](const Timeline& t) {
             return C::RippleInsert{t.video, t.media, range(0, 24), ticks(60)};
         },
         "clip overlaps an existing clip on "},
        {"source past the media's end",
         [](const Timeline& t) {
             return C::RippleInsert{t.video, t.media, range(230, 24), ticks(96)};
         },
         "source range is outside the media bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Timeline t;
        const models::Project before = t.e.project();
        auto outcome = t.e.run(c.command(t));
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(outcome.error().message().starts_with(c.error)) << outcome.error().message();
        EXPECT_EQ(t.e.project(), before);
        EXPECT_TRUE(t.e.f.history.undo.empty());
    }
}

TEST(PropertyTest, UndoRestoresTheWholeClipIncludingFieldsTheEditDidNotTouch) {
    Timeline t;
    const models::Clip original = t.e.clip(t.b);
    ASSERT_TRUE(t.e.run(C::SetClipCrop{t.b, models::CropRect{0.1f, 0.1f, 0.5f, 0.5f}, true, false}));
    ASSERT_TRUE(t.e.run(C::SetDenoise{t.b, true}));
    ASSERT_TRUE(t.e.undo());  // denoise
    ASSERT_TRUE(t.e.undo());  // crop
    EXPECT_EQ(t.e.clip(t.b), original);
}

TEST(PropertyTest, SetClipAudioWithoutAVolumeChangesOnlyTheFades) {
    Timeline t;
    ASSERT_TRUE(t.e.run(C::SetParamConstant{t.b, models::ClipParam::Volume, commands::ParamValue::scalar(0.5f)}));
    models::Clip expected = t.e.clip(t.b);
    ASSERT_TRUE(t.e.run(C::SetClipAudio{t.b, std::nullopt, ticks(4), ticks(6)}));
    expected.fade_in = 4;
    expected.fade_out = 6;
    EXPECT_EQ(t.e.clip(t.b), expected);
}

TEST(PropertyTest, TransitionEditsAreUndoneFromASnapshotOfEveryList) {
    Timeline t;
    const models::Project before = t.e.project();
    ASSERT_TRUE(t.e.run(C::RemoveTransition{t.a}));
    EXPECT_TRUE(t.e.project().timeline.track(t.video)->transitions.empty());
    EXPECT_NE(dynamic_cast<const RestoreTransitionsAction*>(t.e.f.history.undo.back().get()), nullptr);
    ASSERT_TRUE(t.e.undo());
    EXPECT_EQ(t.e.project(), before);
}

// Every executor's refusal: the model's own text, nothing recorded and
// nothing changed.
TEST(RefusalTest, ExecutorsRefuseWithTheExactTexts) {
    struct Case {
        const char* label;
        std::function<EditCommand(const Timeline&)> command;
        std::function<std::string(const Timeline&)> text;
    };
    const ClipId ghost(0xFFFF0001);
    const std::string ghost_text = "unknown clip: ClipId#" + std::to_string(ghost.value());
    const std::string invalid_range = "invalid time range (negative or zero duration where positive required)";
    auto fixed = [](std::string s) { return [s](const Timeline&) { return s; }; };
    const std::vector<Case> cases = {
        {"add clip to a missing track",
         [](const Timeline& t) {
             return C::AddClip{TrackId(0xFFFF0002), t.media, range(0, 10), ticks(300)};
         },
         fixed("unknown track: TrackId#4294901762")},
        {"add clip over another",
         [](const Timeline& t) {
             return C::AddClip{t.video, t.media, range(0, 10), ticks(40)};
         },
         [](const Timeline& t) { return "clip overlaps an existing clip on " + models::display(t.video); }},
        {"add text to a video track",
         [](const Timeline& t) {
             return C::AddGenerated{t.video, models::Generator::Text{"hi", {}}, range(300, 10)};
         },
         [](const Timeline& t) { return "track " + models::display(t.video) + " (Video) cannot hold this clip"; }},
        {"move a missing clip",
         [=](const Timeline& t) {
             return C::MoveClip{ghost, t.video, ticks(0)};
         },
         fixed(ghost_text)},
        {"move onto another clip",
         [](const Timeline& t) {
             return C::MoveClip{t.c, t.video, ticks(40)};
         },
         [](const Timeline& t) { return "clip overlaps an existing clip on " + models::display(t.video); }},
        {"trim a missing clip",
         [=](const Timeline&) {
             return C::TrimClip{ghost, range(0, 10)};
         },
         fixed(ghost_text)},
        {"split a missing clip",
         [=](const Timeline&) {
             return C::SplitClip{ghost, ticks(5)};
         },
         fixed(ghost_text)},
        {"split outside the clip",
         [](const Timeline& t) {
             return C::SplitClip{t.c, ticks(10)};
         },
         fixed(invalid_range)},
        {"remove a missing clip", [=](const Timeline&) { return C::RemoveClip{ghost}; }, fixed(ghost_text)},
        {"remove a missing track", [](const Timeline&) { return C::RemoveTrack{TrackId(0xFFFF0003)}; },
         fixed("unknown track: TrackId#4294901763")},
        {"ripple delete a missing clip", [=](const Timeline&) { return C::RippleDelete{ghost}; }, fixed(ghost_text)},
        {"shift by nothing",
         [](const Timeline& t) {
             return C::ShiftClips{t.video, ticks(0), ticks(0)};
         },
         fixed(invalid_range)},
        {"shift before the start",
         [](const Timeline& t) {
             return C::ShiftClips{t.video, ticks(0), ticks(-1)};
         },
         fixed(invalid_range)},
        {"shift a missing track",
         [](const Timeline&) {
             return C::ShiftClips{TrackId(0xFFFF0004), ticks(0), ticks(5)};
         },
         fixed("unknown track: TrackId#4294901764")},
        {"link a missing clip",
         [=](const Timeline& t) {
             return C::LinkClips{{t.a, ghost}};
         },
         fixed(ghost_text)},
        {"speed of a missing clip",
         [=](const Timeline&) {
             return C::SetClipSpeed{ghost, {1, 1}, false};
         },
         fixed(ghost_text)},
        {"zero speed",
         [](const Timeline& t) {
             return C::SetClipSpeed{t.a, {0, 1}, false};
         },
         fixed("invalid parameter: speed must be positive")},
        {"volume too loud",
         [](const Timeline& t) {
             return C::SetClipAudio{t.a, 11.0f, ticks(0), ticks(0)};
         },
         fixed("invalid parameter: volume must be between 0 and 10")},
        {"negative fade",
         [](const Timeline& t) {
             return C::SetClipAudio{t.a, std::nullopt, ticks(-1), ticks(0)};
         },
         fixed("invalid parameter: fade_in must be ≥ 0")},
        {"fade longer than the clip",
         [](const Timeline& t) {
             return C::SetClipAudio{t.c, std::nullopt, ticks(0), ticks(25)};
         },
         fixed("invalid parameter: fade_out (25 ticks) is longer than the clip (24 ticks)")},
        {"remove a missing effect",
         [](const Timeline& t) {
             return C::RemoveEffect{t.a, 3};
         },
         fixed("invalid parameter: effect index 3 out of range")},
        {"set a missing effect's parameter",
         [](const Timeline& t) {
             return C::SetEffectParam{t.a, 0, 0, 1.0f};
         },
         fixed("invalid parameter: effect index 0 out of range")},
        {"transform a clip on an audio track",
         [](const Timeline& t) {
             return C::SetClipTransform{t.sound, models::ClipTransform{}, std::nullopt};
         },
         [](const Timeline& t) { return "track " + models::display(t.audio) + " (Audio) cannot hold this clip"; }},
        {"generator on a media clip",
         [](const Timeline& t) {
             return C::SetGenerator{t.a, models::Generator::Text{"x", {}}};
         },
         [](const Timeline& t) { return "track " + models::display(t.video) + " (Video) cannot hold this clip"; }},
        {"volume keyframe on a title",
         [](const Timeline& t) {
             return C::SetParamKeyframe{t.title, models::ClipParam::Volume, ticks(2), commands::ParamValue::scalar(1),
                                        models::Easing::linear()};
         },
         fixed("invalid parameter: volume requires a media-backed clip")},
        {"volume keyframe too loud",
         [](const Timeline& t) {
             return C::SetParamKeyframe{t.a, models::ClipParam::Volume, ticks(2), commands::ParamValue::scalar(12),
                                        models::Easing::linear()};
         },
         fixed("invalid parameter: volume must be between 0 and 10")},
        {"remove a volume keyframe that is not there",
         [](const Timeline& t) {
             return C::RemoveParamKeyframe{t.a, models::ClipParam::Volume, ticks(5)};
         },
         fixed("invalid parameter: no volume keyframe at 5 to remove")},
        {"constant volume on a title",
         [](const Timeline& t) {
             return C::SetParamConstant{t.title, models::ClipParam::Volume, commands::ParamValue::scalar(1)};
         },
         fixed("invalid parameter: volume requires a media-backed clip")},
        {"speed of a title",
         [](const Timeline& t) {
             return C::SetClipSpeed{t.title, {2, 1}, false};
         },
         fixed("invalid parameter: speed requires a media-backed clip")},
        {"speed ramp on a title",
         [](const Timeline& t) {
             return C::SetSpeedCurve{t.title, models::speed_preset("hero")};
         },
         fixed("invalid parameter: speed ramps require a media-backed clip")},
        {"speed ramp too slow past the clip",
         [](const Timeline& t) {
             return C::SetSpeedCurve{t.a, models::ScalarParam::keyframed({{0, 1.0f, {}}, {1500, 0.01f, {}}})};
         },
         fixed("invalid parameter: speed ramp value 0.01 must be within 0.05..=100")},
        {"pitch lock on a title",
         [](const Timeline& t) {
             return C::SetClipPitch{t.title, false};
         },
         fixed("invalid parameter: pitch lock requires a media-backed clip")},
        {"crop too small",
         [](const Timeline& t) {
             return C::SetClipCrop{t.a, models::CropRect{0, 0, 0.001f, 1}, false, false};
         },
         fixed("invalid parameter: crop: kept region must be at least 0.01 per axis")},
        {"noise reduction on a title",
         [](const Timeline& t) {
             return C::SetDenoise{t.title, true};
         },
         fixed("invalid parameter: noise reduction requires a media-backed clip")},
        {"unknown effect",
         [](const Timeline& t) {
             return C::AddEffect{t.a, "sepia"};
         },
         fixed("invalid parameter: unknown effect 'sepia'")},
        {"unknown transition",
         [](const Timeline& t) {
             return C::AddTransition{t.b, "spin"};
         },
         fixed("invalid parameter: unknown transition 'spin'")},
        {"transition without a right neighbour",
         [](const Timeline& t) {
             return C::AddTransition{t.c, "crossfade"};
         },
         fixed("invalid parameter: clip has no abutting clip to its right")},
        {"remove a transition that is not there", [](const Timeline& t) { return C::RemoveTransition{t.b}; },
         fixed("invalid parameter: clip has no transition at its right junction")},
        {"lock a missing track",
         [](const Timeline&) {
             return C::SetTrackLocked{TrackId(0xFFFF0005), true};
         },
         fixed("unknown track: TrackId#4294901765")},
        {"remove a missing marker", [](const Timeline&) { return C::RemoveMarker{models::MarkerId(0xFFFF0006)}; },
         fixed("unknown marker: MarkerId#4294901766")},
        {"set a missing marker",
         [](const Timeline&) {
             return C::SetMarker{models::MarkerId(0xFFFF0007), ticks(0), "x", MarkerColor::Red};
         },
         fixed("unknown marker: MarkerId#4294901767")},
        {"marker before the start",
         [](const Timeline&) {
             return C::AddMarker{ticks(-5), "x", std::nullopt};
         },
         fixed(invalid_range)},
        {"clear the beats of a missing clip", [=](const Timeline&) { return C::ClearBeats{ghost}; }, fixed(ghost_text)},
        {"remove media in use", [](const Timeline& t) { return C::Project{ProjectCommand::RemoveMedia{t.media}}; },
         [](const Timeline& t) {
             return "media " + models::display(t.media) + " is still referenced by one or more clips";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Timeline t;
        const models::Project before = t.e.project();
        const std::size_t steps = t.e.f.history.undo.size();
        auto outcome = t.e.run(c.command(t));
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Model);
        EXPECT_EQ(outcome.error().message(), c.text(t));
        EXPECT_EQ(t.e.project(), before);
        EXPECT_EQ(t.e.f.history.undo.size(), steps);
    }
}

// A link of no clips is the engine's own refusal, not a model error.
TEST(RefusalTest, LinkingNoClipsIsRefusedWithItsOwnKind) {
    Timeline t;
    const models::Project before = t.e.project();
    auto outcome = t.e.run(C::LinkClips{});
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::NoClipsToLink);
    EXPECT_EQ(outcome.error().message(), "no clips to link");
    EXPECT_EQ(t.e.project(), before);
    EXPECT_TRUE(t.e.f.history.undo.empty());
}

// Random command sequences on random projects. After every command the
// recorded inverse restores the exact prior project and its own inverse
// the exact result; undo-all returns to the start and redo-all to the end.
struct RandomRun {
    std::uint32_t seed;
    std::size_t limit;
};

class RandomDispatchTest : public ::testing::TestWithParam<RandomRun> {};

TEST_P(RandomDispatchTest, EveryCommandIsUndoneAndRedoneExactly) {
    const RandomRun run = GetParam();
    std::mt19937 rng(run.seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto tick = [&](std::int64_t max) { return static_cast<std::int64_t>(pick(static_cast<std::size_t>(max))); };

    Editor e(run.limit);
    EditFixture& f = e.f;
    std::vector<MediaId> media = {f.add_media("/media/a.mov"), f.add_media("/media/b.mov")};
    f.add_track(TrackKind::Video, "V1");
    f.add_track(TrackKind::Audio, "A1");
    f.add_track(TrackKind::Text, "T1");
    // A random starting timeline: runs of abutting clips with transitions.
    for (std::size_t n = 4 + pick(6); n > 0; --n) {
        TrackId track = f.project.timeline.order[pick(2)];
        std::int64_t start = f.project.timeline.track(track)->content_end() + (pick(2) ? 0 : tick(30));
        ClipId clip = f.add_clip(track, media[pick(2)], start, 12 + tick(36));
        if (pick(2)) {
            EditCtx ctx = f.ctx();
            (void)dispatch(C::AddTransition{clip, "crossfade"}, ctx);
        }
    }
    const models::Project start = f.project;

    auto clip_id = [&]() -> ClipId {
        const auto& index = f.project.timeline.clip_index;
        if (index.empty() || pick(10) == 0) return ClipId(0xFFFF0100);
        auto it = index.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(pick(index.size())));
        return it->first;
    };
    auto track_id = [&]() -> TrackId {
        const auto& order = f.project.timeline.order;
        if (order.empty() || pick(10) == 0) return TrackId(0xFFFF0101);
        return order[pick(order.size())];
    };
    auto marker_id = [&]() -> models::MarkerId {
        const auto& markers = f.project.timeline.markers;
        if (markers.empty() || pick(6) == 0) return models::MarkerId(0xFFFF0102);
        return markers[pick(markers.size())].id;
    };
    // A point inside or near a clip, so splits and trims often apply.
    auto near_clip = [&](ClipId id) -> std::int64_t {
        const models::Clip* clip = f.project.clip(id);
        if (clip == nullptr) return tick(200);
        return clip->timeline.start.value + tick(clip->timeline.duration.value + 2) - 1;
    };

    const models::Generator title = models::Generator::Text{"title", {}};
    auto random_command = [&]() -> EditCommand {
        switch (pick(36)) {
            case 0:
                return C::AddTrack{static_cast<TrackKind>(pick(3)), "new",
                                   pick(2) ? std::optional(pick(4)) : std::nullopt};
            case 1: return C::AddClip{track_id(), media[pick(2)], range(tick(200), 1 + tick(40)), ticks(tick(300))};
            case 2: {
                C::AddGenerated add{track_id(), title, range(tick(300), 1 + tick(40))};
                return add;
            }
            case 3: {
                models::ClipTransform transform;
                transform.scale = 0.5f + static_cast<float>(pick(4));
                ClipId id = clip_id();
                return C::SetClipTransform{id, transform, pick(2) ? std::optional(ticks(near_clip(id))) : std::nullopt};
            }
            case 4: {
                ClipId id = clip_id();
                return C::SetParamKeyframe{id, models::ClipParam::Opacity, ticks(near_clip(id)),
                                           commands::ParamValue::scalar(static_cast<float>(pick(3)) / 2.0f),
                                           models::Easing::ease_in()};
            }
            case 5:
                return C::SetParamConstant{clip_id(), models::ClipParam::Volume, commands::ParamValue::scalar(0.5f)};
            case 6:
                return C::SetClipSpeed{clip_id(), models::Rational{static_cast<std::int32_t>(1 + pick(3)), 2},
                                       pick(2) == 0};
            case 7: return C::SetSpeedCurve{clip_id(), pick(2) ? models::speed_preset("montage") : std::nullopt};
            case 8: return C::SetClipPitch{clip_id(), pick(2) == 0};
            case 9: return C::SetClipCrop{clip_id(), models::CropRect{0.1f, 0.0f, 0.8f, 1.0f}, pick(2) == 0, false};
            case 10:
                return C::SetClipAudio{clip_id(), pick(2) ? std::optional(0.7f) : std::nullopt, ticks(tick(6)),
                                       ticks(tick(6))};
            case 11: return C::SetDenoise{clip_id(), pick(2) == 0};
            case 12: return C::AddEffect{clip_id(), pick(4) ? "vignette" : "unknown_effect"};
            case 13: return C::RemoveEffect{clip_id(), static_cast<std::uint32_t>(pick(2))};
            case 14: return C::SetEffectParam{clip_id(), static_cast<std::uint32_t>(pick(2)), 0, 0.3f};
            case 15: return C::AddTransition{clip_id(), pick(2) ? "wipe_left" : "dip_to_black"};
            case 16: return C::RemoveTransition{clip_id()};
            case 17: return C::SetTransition{clip_id(), tick(30)};
            case 18: {
                ClipId id = clip_id();
                return C::SplitClip{id, ticks(near_clip(id))};
            }
            case 19: {
                ClipId id = clip_id();
                const models::Clip* clip = f.project.clip(id);
                std::int64_t s = clip ? clip->timeline.start.value + tick(4) : 0;
                return C::TrimClip{id, range(s, 1 + tick(30))};
            }
            case 20: return C::MoveClip{clip_id(), track_id(), ticks(tick(300))};
            case 21: return C::RemoveClip{clip_id()};
            case 22:
                return pick(3) ? EditCommand(C::SetTrackLocked{track_id(), pick(2) == 0})
                               : EditCommand(C::RemoveTrack{track_id()});
            case 23: return C::SetTrackEnabled{track_id(), pick(2) == 0};
            case 24: return C::SetTrackDuckSource{track_id(), pick(2) == 0};
            case 25: return C::RippleDelete{clip_id()};
            case 26: return C::ShiftClips{track_id(), ticks(tick(200)), ticks(tick(40) - 20)};
            case 27: return C::RippleInsert{track_id(), media[pick(2)], range(tick(200), tick(40)), ticks(tick(300))};
            case 28: {
                std::vector<ClipId> clips;
                for (std::size_t n = pick(4); n > 0; --n) clips.push_back(clip_id());
                return C::LinkClips{clips};
            }
            case 29: return C::ClearBeats{clip_id()};
            case 30: return C::AddMarker{ticks(tick(300) - 2), "m", std::nullopt};
            case 31: return C::RemoveMarker{marker_id()};
            case 32: return C::SetMarker{marker_id(), ticks(tick(300)), "moved", MarkerColor::Orange};
            case 33:
                return C::SetCanvas{static_cast<models::CanvasAspect>(pick(6)),
                                    {0, 0, static_cast<std::uint8_t>(pick(256))}};
            case 34: return C::SetTrackMuted{track_id(), pick(2) == 0};
            default: return ProjectCommand(ProjectCommand::RemoveMedia{media[pick(2)]});
        }
    };

    std::size_t applied = 0;
    for (int step = 0; step < 80; ++step) {
        EditCtx ctx = f.ctx();
        const std::size_t choice = pick(16);
        if (choice == 0) {
            f.history.begin_group();
            continue;
        }
        if (choice == 1) {
            f.history.commit_group();
            continue;
        }
        if (choice == 2 && f.history.group) {
            rollback_group(ctx);
            continue;
        }
        if (choice == 3 && !f.history.group) {
            undo_step(ctx);
            continue;
        }
        if (choice == 4 && !f.history.group) {
            redo_step(ctx);
            continue;
        }
        EditCommand command = random_command();
        const std::size_t kind = command.value.index();
        const models::Project before = f.project;
        std::expected<Dispatched, EngineError> done = dispatch(std::move(command), ctx);
        if (!done) {
            ASSERT_EQ(f.project, before) << "refused command " << kind
                                         << " changed the project: " << done.error().message();
            continue;
        }
        ASSERT_TRUE(done->inverse) << "command " << kind;
        ++applied;
        const models::Project after = f.project;
        ActionResult redo = apply_action(std::move(done->inverse), ctx);
        ASSERT_TRUE(redo) << "command " << kind << ": " << redo.error().message();
        ASSERT_EQ(f.project, before) << "command " << kind;
        ActionResult undo = apply_action(std::move(*redo), ctx);
        ASSERT_TRUE(undo) << "command " << kind << ": " << undo.error().message();
        ASSERT_EQ(f.project, after) << "command " << kind;
        f.history.record_do(std::move(*undo));
    }
    f.history.commit_group();
    EXPECT_GT(applied, 20u);

    EditCtx ctx = f.ctx();
    ASSERT_LE(f.history.undo.size(), run.limit);
    while (redo_step(ctx)) {
    }
    const models::Project end = f.project;
    if (run.limit < 100) return;  // older steps were dropped: the start is out of reach
    while (undo_step(ctx)) {
    }
    EXPECT_EQ(f.project, start);
    while (redo_step(ctx)) {
    }
    EXPECT_EQ(f.project, end);
}

std::vector<RandomRun> random_runs() {
    std::vector<RandomRun> runs;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) runs.push_back({seed, 100});
    for (std::uint32_t seed = 101; seed <= 105; ++seed) runs.push_back({seed, 1});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomDispatchTest, ::testing::ValuesIn(random_runs()),
                         [](const ::testing::TestParamInfo<RandomRun>& info) {
                             return "seed" + std::to_string(info.param.seed) + "_limit" +
                                    std::to_string(info.param.limit);
                         });

}  // namespace
}  // namespace morvane::engine
