// Each kind of undoable action and the executors built on them: what apply
// changes, that the inverse restores the project exactly, and the exact
// refusals.

#include "history_support.hpp"
#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/engine/action/placement.hpp"
#include "morvane/engine/action/property.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using models::ClipId;
using models::MarkerColor;
using models::MarkerId;
using models::MediaId;
using models::TrackId;
using models::TrackKind;
using testing::EditFixture;
using testing::range;
using testing::ticks;

// Two video tracks and an audio track; two abutting clips and a later one
// on the first video track, one clip on the audio track; a media item no
// clip uses; two markers.
struct Scene {
    // Holds the project and history that the ids below point into. An id belongs to the Scene that
    // made it, so cases take a Scene and look the ids up there.
    EditFixture f;
    TrackId audio, v1, v2;
    MediaId media, unused_media;
    ClipId a, b, c, sound;
    MarkerId first_marker, second_marker;

    Scene() {
        // The order in which tracks are added matters: the timeline order becomes v1, audio, v2,
        // and later tests compare against it.
        v1 = f.add_track(TrackKind::Video, "V1");
        audio = f.add_track(TrackKind::Audio, "A1");
        v2 = f.add_track(TrackKind::Video, "V2");
        media = f.add_media("/media/a.mov");
        unused_media = f.add_media("/media/unused.mov");
        // On v1 the clips cover ticks 0 to 48, 48 to 72 and 120 to 144, so a and b touch and a gap
        // of 48 ticks lies before c.
        a = f.add_clip(v1, media, 0, 48);
        b = f.add_clip(v1, media, 48, 24);
        c = f.add_clip(v1, media, 120, 24);
        sound = f.add_clip(audio, media, 0, 48);
        EditCtx ctx = f.ctx();
        first_marker = add_marker(ctx, ticks(10), "intro", MarkerColor::Red)->marker;
        second_marker = add_marker(ctx, ticks(100), "drop", std::nullopt)->marker;
    }
};

// Applying `action` changes the project; its inverse puts back exactly the
// project before; the inverse of that inverse redoes exactly the change; and
// so on once more.
void expect_round_trip(Scene& s, ActionPtr action) {
    // The context works on the fixture's own project, so the copies taken below are what each
    // later state is compared with.
    EditCtx ctx = s.f.ctx();
    models::Project before = s.f.project;
    // Applying consumes the action and answers its inverse, so each step below feeds on the result
    // of the one before.
    ActionResult undo = apply_action(std::move(action), ctx);
    ASSERT_TRUE(undo) << undo.error().message();
    models::Project after = s.f.project;
    // Guards against a case whose action does nothing, for which the comparisons after it would
    // hold trivially.
    EXPECT_NE(after, before);

    ActionResult redo = apply_action(std::move(*undo), ctx);
    ASSERT_TRUE(redo) << redo.error().message();
    EXPECT_EQ(s.f.project, before);
    ActionResult undo_again = apply_action(std::move(*redo), ctx);
    ASSERT_TRUE(undo_again) << undo_again.error().message();
    EXPECT_EQ(s.f.project, after);
    // Applies an inverse that has itself been through a full undo and redo, and leaves the project
    // as it was on entry.
    ActionResult redo_again = apply_action(std::move(*undo_again), ctx);
    ASSERT_TRUE(redo_again) << redo_again.error().message();
    EXPECT_EQ(s.f.project, before);
}

// One kind of action under test. The action is built by a function because it must name ids of the
// very scene it is applied to, and each case uses two scenes.
struct RoundTripCase {
    const char* label;
    std::function<ActionPtr(Scene&)> make;
    // What the first apply must have done.
    std::function<void(const Scene&)> check;
};

// Runs each case on two scenes. One gets a single apply followed by the case's check; the other
// goes through expect_round_trip, which ends with the project back at its start and so leaves
// nothing for the check to see.
TEST(EditActionTest, EveryKindIsUndoneAndRedoneExactly) {
    const std::vector<RoundTripCase> cases = {
        {"restore clip snapshot",
         [](Scene& s) {
             // A copy of the clip as it stands. Changing it leaves the project alone until the
             // action is applied.
             models::Clip snapshot = *s.f.project.clip(s.b);
             snapshot.volume = models::ScalarParam(0.25f);
             snapshot.crop = models::CropRect{0.1f, 0.1f, 0.5f, 0.5f};
             snapshot.effects.clear();
             return std::make_unique<RestoreClipAction>(snapshot);
         },
         [](const Scene& s) {
             EXPECT_EQ(*s.f.project.clip(s.b)->volume.constant_value(), 0.25f);
             // The snapshot names no track, so restoring it must leave the clip on the track it is
             // already on.
             EXPECT_EQ(s.f.project.timeline.track_of(s.b), s.v1);
         }},
        {"insert clip",
         [](Scene& s) {
             // Takes 24 ticks of source for 24 ticks of timeline, on v2, which has no clips to
             // collide with.
             models::Clip clip(ClipId::next(), models::ClipSource::media(s.media, range(0, 24)), range(200, 24));
             return std::make_unique<InsertClipAction>(clip, s.v2);
         },
         [](const Scene& s) { EXPECT_EQ(s.f.project.timeline.track(s.v2)->clips.size(), 1u); }},
        {"remove clip", [](Scene& s) { return std::make_unique<RemoveClipAction>(s.b); },
         [](const Scene& s) {
             // The clip must be gone from both lookups, the one by id and the one that finds its
             // track.
             EXPECT_EQ(s.f.project.clip(s.b), nullptr);
             EXPECT_FALSE(s.f.project.timeline.track_of(s.b));
         }},
        {"set clip links",
         [](Scene& s) {
             // One new link id for two clips on different tracks, which is what makes them a
             // group.
             models::LinkId link = models::LinkId::next();
             return std::make_unique<SetClipLinksAction>(
                 std::vector<std::pair<ClipId, std::optional<models::LinkId>>>{{s.a, link}, {s.sound, link}});
         },
         [](const Scene& s) {
             // Makes sure a link is there first, because two clips without links would also
             // compare equal.
             ASSERT_TRUE(s.f.project.clip(s.a)->link);
             EXPECT_EQ(s.f.project.clip(s.a)->link, s.f.project.clip(s.sound)->link);
         }},
        {"remove track with its clips", [](Scene& s) { return std::make_unique<RemoveTrackAction>(s.v1); },
         [](const Scene& s) {
             EXPECT_EQ(s.f.project.timeline.track(s.v1), nullptr);
             // Clip a was never named in the action; it has to go along with its track.
             EXPECT_EQ(s.f.project.clip(s.a), nullptr);
             EXPECT_EQ(s.f.project.timeline.order, (std::vector<TrackId>{s.audio, s.v2}));
         }},
        {"set track flags",
         [](Scene& s) {
             // Sets only two of the flags; TrackFlagsTest covers how flags that are not given stay
             // as they are.
             auto action = std::make_unique<SetTrackFlagsAction>(s.v2);
             action->locked = true;
             action->enabled = false;
             return action;
         },
         [](const Scene& s) {
             const models::Track* t = s.f.project.timeline.track(s.v2);
             EXPECT_TRUE(t->locked);
             EXPECT_FALSE(t->enabled);
         }},
        {"insert media",
         [](Scene& s) {
             // Copies an existing item so that the new one has complete data, then gives it an id
             // and path of its own. The pool grows from two items to three.
             models::MediaSource source = *s.f.project.media(s.media);
             source.id = MediaId::next();
             source.path = "/media/b.wav";
             return std::make_unique<InsertMediaAction>(source);
         },
         [](const Scene& s) { EXPECT_EQ(s.f.project.media_pool.size(), 3u); }},
        {"remove media", [](Scene& s) { return std::make_unique<RemoveMediaAction>(s.unused_media); },
         [](const Scene& s) { EXPECT_EQ(s.f.project.media(s.unused_media), nullptr); }},
        {"restore canvas",
         [](Scene&) {
             return std::make_unique<RestoreCanvasAction>(
                 models::CanvasSettings{models::CanvasAspect::Ratio9x16, {10, 20, 30}});
         },
         [](const Scene& s) {
             EXPECT_EQ(s.f.project.timeline.canvas,
                       (models::CanvasSettings{models::CanvasAspect::Ratio9x16, {10, 20, 30}}));
         }},
        {"remove marker", [](Scene& s) { return std::make_unique<RemoveMarkerAction>(s.first_marker); },
         [](const Scene& s) { EXPECT_EQ(s.f.project.timeline.marker(s.first_marker), nullptr); }},
        {"restore marker",
         [](Scene&) {
             return std::make_unique<RestoreMarkerAction>(
                 models::Marker{MarkerId::next(), ticks(50), "chorus", MarkerColor::Green});
         },
         [](const Scene& s) { EXPECT_EQ(s.f.project.timeline.markers.size(), 3u); }},
        {"replace marker",
         [](Scene& s) {
             // Moves the first marker from tick 10 to 200, past the second one at 100, so
             // replacing it must also change its place in the list.
             return std::make_unique<ReplaceMarkerAction>(
                 models::Marker{s.first_marker, ticks(200), "outro", MarkerColor::Yellow});
         },
         [](const Scene& s) {
             const models::Marker* m = s.f.project.timeline.marker(s.first_marker);
             EXPECT_EQ(m->name, "outro");
             EXPECT_EQ(m->tick, ticks(200));
             // Markers stay sorted by tick.
             EXPECT_EQ(s.f.project.timeline.markers.back().id, s.first_marker);
         }},
    };
    for (const RoundTripCase& c : cases) {
        // Adds the case's label to failure messages, including those raised inside
        // expect_round_trip.
        SCOPED_TRACE(c.label);
        Scene s;
        {
            // The check runs on a copy of the scene's project after one apply.
            Scene probe;
            EditCtx ctx = probe.f.ctx();
            // Builds the action for the probe's ids; the call after this block builds another for
            // the ids of the other scene.
            ActionResult undo = apply_action(c.make(probe), ctx);
            ASSERT_TRUE(undo) << undo.error().message();
            c.check(probe);
        }
        expect_round_trip(s, c.make(s));
    }
}

// An edit that must be refused. The expected text is computed from the scene because some messages
// contain ids that are known only once the scene exists.
struct RefusalCase {
    const char* label;
    std::function<ActionResult(Scene&)> run;
    std::function<std::string(const Scene&)> text;
};

// Each case runs in a fresh scene and must fail with the exact message and the Model kind, leaving
// the project equal to the copy taken before it.
TEST(EditActionTest, RefusalsCarryTheModelsTextAndChangeNothing) {
    // An id that the scene does not hold. The lambdas that use it capture it by reference, so it
    // has to outlive the case list.
    const ClipId missing_clip(987654321);
    const std::vector<RefusalCase> cases = {
        {"restore clip of a missing clip",
         [&](Scene& s) {
             // A copy of a real clip with only the id changed, so that the id is the one possible
             // reason for the refusal.
             models::Clip ghost = *s.f.project.clip(s.a);
             ghost.id = missing_clip;
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<RestoreClipAction>(ghost), ctx);
         },
         [](const Scene&) { return std::string("unknown clip: ClipId#987654321"); }},
        {"insert clip over another",
         [](Scene& s) {
             // Covers ticks 40 to 64 on v1, which runs into a, ending at 48, and b, starting
             // there.
             models::Clip clip(ClipId::next(), models::ClipSource::media(s.media, range(0, 24)), range(40, 24));
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<InsertClipAction>(clip, s.v1), ctx);
         },
         [](const Scene& s) { return "clip overlaps an existing clip on " + models::display(s.v1); }},
        {"remove a missing clip",
         [&](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<RemoveClipAction>(missing_clip), ctx);
         },
         [](const Scene&) { return std::string("unknown clip: ClipId#987654321"); }},
        {"links naming one missing clip",
         [&](Scene& s) {
             // The missing clip stands between two that exist. Clip a comes first in the list, so
             // a version that linked as it went would leave a changed and fail the comparison with
             // the project before.
             models::LinkId link = models::LinkId::next();
             EditCtx ctx = s.f.ctx();
             return apply_action(
                 std::make_unique<SetClipLinksAction>(std::vector<std::pair<ClipId, std::optional<models::LinkId>>>{
                     {s.a, link}, {missing_clip, link}, {s.b, link}}),
                 ctx);
         },
         [](const Scene&) { return std::string("unknown clip: ClipId#987654321"); }},
        {"remove a missing track",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<RemoveTrackAction>(TrackId(55555)), ctx);
         },
         [](const Scene&) { return std::string("unknown track: TrackId#55555"); }},
        {"lock a missing track",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             // Goes through the executor instead of building the action, and must give the same
             // kind of refusal.
             return set_track_flags(ctx, TrackId(55556), TrackFlags{.locked = true});
         },
         [](const Scene&) { return std::string("unknown track: TrackId#55556"); }},
        {"remove media a clip uses",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             // The clips of the scene use this media item; the round trip above removes the one
             // that none of them uses.
             return apply_action(std::make_unique<RemoveMediaAction>(s.media), ctx);
         },
         [](const Scene& s) {
             return "media " + models::display(s.media) + " is still referenced by one or more clips";
         }},
        {"remove missing media",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<RemoveMediaAction>(MediaId(4444)), ctx);
         },
         [](const Scene&) { return std::string("unknown media: MediaId#4444"); }},
        {"remove a missing marker",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<RemoveMarkerAction>(MarkerId(3333)), ctx);
         },
         [](const Scene&) { return std::string("unknown marker: MarkerId#3333"); }},
        {"replace a missing marker",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return apply_action(std::make_unique<ReplaceMarkerAction>(models::Marker{MarkerId(3334), ticks(1), "x"}),
                                 ctx);
         },
         [](const Scene&) { return std::string("unknown marker: MarkerId#3334"); }},
        {"set a missing marker",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             return set_marker(ctx, MarkerId(3335), ticks(1), "x", MarkerColor::Blue);
         },
         [](const Scene&) { return std::string("unknown marker: MarkerId#3335"); }},
        {"restore a marker before the start",
         [](Scene& s) {
             EditCtx ctx = s.f.ctx();
             // A negative tick is refused with the message for time ranges, although a marker is a
             // single point.
             return apply_action(
                 std::make_unique<RestoreMarkerAction>(models::Marker{MarkerId::next(), ticks(-1), "x"}), ctx);
         },
         [](const Scene&) {
             return std::string("invalid time range (negative or zero duration where positive required)");
         }},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        models::Project before = s.f.project;
        ActionResult result = c.run(s);
        // Must stop the test on an unexpected success, since reading error() from a result that
        // holds a value is undefined.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.text(s));
        EXPECT_EQ(result.error().kind(), EngineError::Kind::Model);
        EXPECT_EQ(s.f.project, before);
    }
}

// Restoring puts a snapshot back as given and makes no overlap check, in contrast to inserting a
// clip, which is refused over another one. Here a ends up sharing ticks 48 to 60 with b.
TEST(EditActionTest, RestoringASnapshotIgnoresOverlapWithANeighbour) {
    Scene s;
    models::Clip snapshot = *s.f.project.clip(s.a);
    snapshot.timeline = range(0, 60);  // runs into b, which starts at 48
    EditCtx ctx = s.f.ctx();
    ActionResult undo = apply_action(std::make_unique<RestoreClipAction>(snapshot), ctx);
    ASSERT_TRUE(undo);
    EXPECT_EQ(s.f.project.clip(s.a)->timeline, range(0, 60));
}

TEST(EditActionTest, RestoringARippleMovesAClipStartingExactlyAtTheGap) {
    Scene s;
    // Take b off without closing its gap, and put c where b started.
    models::Clip removed = *models::remove_clip(s.f.project, s.b);
    // Writes to the clip directly, without an action, so c now starts exactly where b is to
    // return. This is the boundary case: a clip at the gap's start has to move too.
    s.f.project.timeline.clip_mut(s.c)->timeline.start = ticks(48);
    EditCtx ctx = s.f.ctx();
    ActionResult undo = apply_action(std::make_unique<RestoreRippleAction>(removed, s.v1), ctx);
    ASSERT_TRUE(undo) << undo.error().message();
    EXPECT_EQ(s.f.project.clip(s.b)->timeline, range(48, 24));
    // Moved by the length of b, 48 + 24 = 72, so c begins where the restored b ends. Clip a starts
    // before the gap and stays at 0.
    EXPECT_EQ(s.f.project.clip(s.c)->timeline.start, ticks(72));
    EXPECT_EQ(s.f.project.clip(s.a)->timeline.start, ticks(0));
    // Looks at the inverse's type through a borrowed pointer; the result keeps ownership of the
    // action.
    EXPECT_NE(dynamic_cast<const RippleDeleteAction*>(undo->get()), nullptr);
}

TEST(EditActionTest, RestoringARippleOnAMissingTrackFails) {
    Scene s;
    models::Clip removed = *models::remove_clip(s.f.project, s.b);
    // Taken after b was removed, so the refused restore must leave b out and the other clips
    // unshifted.
    const models::Project before = s.f.project;
    EditCtx ctx = s.f.ctx();
    ActionResult undo = apply_action(std::make_unique<RestoreRippleAction>(removed, TrackId(0xFFFF1234)), ctx);
    ASSERT_FALSE(undo);
    // 0xFFFF1234 is 4294906420 in decimal. The id is above the signed 32-bit range, so the text
    // also shows that it is printed as an unsigned number.
    EXPECT_EQ(undo.error().message(), "unknown track: TrackId#4294906420");
    EXPECT_EQ(s.f.project, before);
}

// Pins down a failure that does change the project: the merge reports the missing left part, yet
// the right part is gone afterwards. Code that handles a failed merge cannot assume the project is
// as it was.
TEST(EditActionTest, AMergeWhoseLeftPartIsGoneLeavesTheRightPartRemoved) {
    Scene s;
    EditCtx ctx = s.f.ctx();
    // Splits c, which covers 120 to 144, at 130. The left part keeps the id of c, and the result
    // names the new right part together with the inverse that merges them.
    auto split = split_clip(ctx, s.c, ticks(130));
    ASSERT_TRUE(split);
    ASSERT_TRUE(models::remove_clip(s.f.project, s.c));
    // Only the inverse is moved out of the split result, so the id of the right part can still be
    // read below.
    ActionResult merged = apply_action(std::move(split->inverse), ctx);
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().message(), "unknown clip: " + models::display(s.c));
    EXPECT_EQ(s.f.project.clip(split->clip), nullptr);
}

TEST(EditActionTest, RemovedTrackReturnsToItsPlaceInTheOrder) {
    Scene s;
    // Puts a track after v2. Without it v2 would be last, and simply appending the returned track
    // would pass as well.
    TrackId v3 = s.f.add_track(TrackKind::Video, "V3");
    const std::vector<TrackId> order = s.f.project.timeline.order;
    EditCtx ctx = s.f.ctx();
    ActionResult undo = apply_action(std::make_unique<RemoveTrackAction>(s.v2), ctx);
    ASSERT_TRUE(undo);
    // Borrows the action that undo owns, so it must be read before undo is moved into
    // apply_action.
    auto* insert = dynamic_cast<InsertTrackAction*>(undo->get());
    ASSERT_NE(insert, nullptr);
    // The order before the removal was v1, audio, v2, v3, which puts v2 at index 2.
    EXPECT_EQ(insert->index, 2u);
    ASSERT_TRUE(apply_action(std::move(*undo), ctx));
    EXPECT_EQ(s.f.project.timeline.order, order);
    EXPECT_EQ(s.f.project.timeline.order.back(), v3);
}

// A flag that is not given must differ from one given as false: the muted case passes false to
// unmute the track, while the other cases leave muted out and the track stays muted.
TEST(TrackFlagsTest, EachFlagChangesOnlyItselfAndTheInverseRestoresAllFour) {
    // The four bools are the state expected after the flags are applied to the starting state
    // described below.
    struct Case {
        const char* label;
        TrackFlags flags;
        bool enabled, muted, locked, duck_source;
    };
    // The track starts disabled, muted, unlocked and not a duck source.
    const std::vector<Case> cases = {
        {"enabled", TrackFlags{.enabled = true}, true, true, false, false},
        {"muted", TrackFlags{.muted = false}, false, false, false, false},
        {"locked", TrackFlags{.locked = true}, false, true, true, false},
        {"duck source", TrackFlags{.duck_source = true}, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s;
        // This pointer is read again after both applies, so nothing in between may add or remove
        // tracks.
        models::Track* track = s.f.project.timeline.track_mut(s.audio);
        track->enabled = false;
        track->muted = true;
        EditCtx ctx = s.f.ctx();
        ActionResult undo = set_track_flags(ctx, s.audio, c.flags);
        ASSERT_TRUE(undo);
        EXPECT_EQ(track->enabled, c.enabled);
        EXPECT_EQ(track->muted, c.muted);
        EXPECT_EQ(track->locked, c.locked);
        EXPECT_EQ(track->duck_source, c.duck_source);

        const auto* inverse = dynamic_cast<const SetTrackFlagsAction*>(undo->get());
        ASSERT_NE(inverse, nullptr);
        // The inverse carries the old value of each flag, not just of the one that changed.
        EXPECT_EQ(inverse->enabled, false);
        EXPECT_EQ(inverse->muted, true);
        EXPECT_EQ(inverse->locked, false);
        EXPECT_EQ(inverse->duck_source, false);
        ASSERT_TRUE(apply_action(std::move(*undo), ctx));
        EXPECT_FALSE(track->enabled);
        EXPECT_TRUE(track->muted);
        EXPECT_FALSE(track->locked);
        EXPECT_FALSE(track->duck_source);
    }
}

TEST(MarkerExecutorTest, MarkersWithoutAColourCycleThroughTheEightColours) {
    EditFixture f;
    EditCtx ctx = f.ctx();
    std::vector<MarkerColor> colours;
    // Nine markers for eight colours, so the last one, at tick 80, has to start the cycle again
    // with teal.
    for (int i = 0; i < 9; ++i) {
        auto added = add_marker(ctx, ticks(i * 10), "m", std::nullopt);
        ASSERT_TRUE(added);
        colours.push_back(f.project.timeline.marker(added->marker)->color);
    }
    EXPECT_EQ(colours, (std::vector<MarkerColor>{MarkerColor::Teal, MarkerColor::Blue, MarkerColor::Purple,
                                                 MarkerColor::Pink, MarkerColor::Red, MarkerColor::Orange,
                                                 MarkerColor::Yellow, MarkerColor::Green, MarkerColor::Teal}));
}

TEST(MarkerExecutorTest, AddAndSetAreUndoneExactly) {
    Scene s;
    models::Project start = s.f.project;
    EditCtx ctx = s.f.ctx();
    auto added = add_marker(ctx, ticks(30), "verse", MarkerColor::Pink);
    ASSERT_TRUE(added);
    // Points into the project's own marker list, so it is read only before the undo below takes
    // the marker out.
    const models::Marker* m = s.f.project.timeline.marker(added->marker);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->color, MarkerColor::Pink);
    EXPECT_EQ(m->name, "verse");
    ASSERT_TRUE(apply_action(std::move(added->inverse), ctx));
    EXPECT_EQ(s.f.project, start);

    ActionResult undo_set = set_marker(ctx, s.second_marker, ticks(5), "cold open", MarkerColor::Green);
    ASSERT_TRUE(undo_set);
    // Moving the second marker from 100 to 5 puts it ahead of the first one at 10, so the list
    // must be sorted again. The undo has to bring back that order along with the name and colour.
    EXPECT_EQ(s.f.project.timeline.markers.front().id, s.second_marker);
    ASSERT_TRUE(apply_action(std::move(*undo_set), ctx));
    EXPECT_EQ(s.f.project, start);
}

// The values given here equal the defaults, so the project stays the same, but the caller still
// gets an inverse and records an undo step for it.
TEST(CanvasExecutorTest, SettingTheSameValuesStillAnswersAnInverse) {
    EditFixture f;
    EditCtx ctx = f.ctx();
    ActionResult undo = set_canvas(ctx, models::CanvasAspect::Auto, {0, 0, 0});
    ASSERT_TRUE(undo);
    f.history.record_do(std::move(*undo));
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_EQ(f.project.timeline.canvas, models::CanvasSettings{});
}

TEST(LinkExecutorTest, LinkingNoClipsIsRefusedAndChangesNothing) {
    Scene s;
    const models::Project before = s.f.project;
    EditCtx ctx = s.f.ctx();
    ActionResult result = link_clips(ctx, {});
    ASSERT_FALSE(result);
    // This refusal has its own kind, unlike the ones above that come from the models and carry the
    // Model kind.
    EXPECT_EQ(result.error().kind(), EngineError::Kind::NoClipsToLink);
    EXPECT_EQ(result.error().message(), "no clips to link");
    EXPECT_EQ(s.f.project, before);
}

// A clip holds one link at a time, so linking b again replaces the link it shared with a. Clip a
// is not touched and keeps the old link, now alone.
TEST(LinkExecutorTest, RelinkingOneClipTakesItOutOfItsGroupAndUndoRestoresIt) {
    Scene s;
    EditCtx ctx = s.f.ctx();
    ActionResult first = link_clips(ctx, {s.a, s.b});
    ASSERT_TRUE(first);
    const std::optional<models::LinkId> shared = s.f.project.clip(s.a)->link;
    ASSERT_TRUE(shared);
    EXPECT_EQ(s.f.project.clip(s.b)->link, shared);

    ActionResult second = link_clips(ctx, {s.b});
    ASSERT_TRUE(second);
    EXPECT_EQ(s.f.project.clip(s.a)->link, shared);
    ASSERT_TRUE(s.f.project.clip(s.b)->link);
    EXPECT_NE(s.f.project.clip(s.b)->link, shared);

    // The inverses are applied newest first. The second gives b back the shared link, and the
    // first then clears the link from both clips.
    ASSERT_TRUE(apply_action(std::move(*second), ctx));
    EXPECT_EQ(s.f.project.clip(s.b)->link, shared);
    ASSERT_TRUE(apply_action(std::move(*first), ctx));
    EXPECT_FALSE(s.f.project.clip(s.a)->link);
    EXPECT_FALSE(s.f.project.clip(s.b)->link);
}

// Random edits of every kind available here, with groups, rollbacks and
// failing edits: each inverse restores the exact prior project, undoing
// everything returns to the start and redoing everything to the end.
class RandomHistoryTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomHistoryTest, UndoAllAndRedoAllReturnToStartAndEnd) {
    // Seeded from the test parameter, so a failing seed draws the same sequence of numbers when it
    // is run again with the same standard library.
    std::mt19937 rng(GetParam());
    // Gives an index from 0 to n - 1. The count must not be zero, because n - 1 would wrap round,
    // so callers with a list that may be empty check it first.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    Scene s;
    EditFixture& f = s.f;
    const models::Project start = f.project;

    // Answers nothing once the clips have run out, which removing clips and tracks can bring
    // about.
    auto any_clip = [&]() -> std::optional<ClipId> {
        if (f.project.timeline.clip_index.empty()) return std::nullopt;
        auto it = f.project.timeline.clip_index.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(pick(f.project.timeline.clip_index.size())));
        return it->first;
    };
    auto any_track = [&]() -> TrackId {
        // About one draw in eight names a track that does not exist, so that refusals are mixed in
        // with the edits that work.
        if (f.project.timeline.order.empty() || pick(8) == 0) return TrackId(777777);  // sometimes missing
        return f.project.timeline.order[pick(f.project.timeline.order.size())];
    };
    auto any_marker = [&]() -> MarkerId {
        if (f.project.timeline.markers.empty() || pick(8) == 0) return MarkerId(777777);
        return f.project.timeline.markers[pick(f.project.timeline.markers.size())].id;
    };

    // One random edit; an error is an acceptable answer.
    std::size_t kind = 0;
    auto random_edit = [&](EditCtx& ctx) -> ActionResult {
        kind = pick(10);
        switch (kind) {
            case 0: {
                // Ticks run from -5 to 294, so a few markers fall before the start and exercise
                // the refusal.
                auto added = add_marker(ctx, ticks(static_cast<std::int64_t>(pick(300)) - 5), "m", std::nullopt);
                if (!added) return std::unexpected(added.error());
                return std::move(added->inverse);
            }
            case 1:
                return set_marker(ctx, any_marker(), ticks(static_cast<std::int64_t>(pick(300))), "renamed",
                                  static_cast<MarkerColor>(pick(8)));
            case 2: return apply_action(std::make_unique<RemoveMarkerAction>(any_marker()), ctx);
            case 3:
                return set_canvas(ctx, static_cast<models::CanvasAspect>(pick(6)),
                                  {static_cast<std::uint8_t>(pick(256)), 0, 0});
            case 4: {
                TrackFlags flags;
                // Enabled is always given, duck_source about half the time, and the other two
                // flags are left out.
                flags.enabled = pick(2) == 0;
                if (pick(2)) flags.duck_source = true;
                return set_track_flags(ctx, any_track(), flags);
            }
            case 5: {
                std::vector<ClipId> clips;
                // Draws up to two clips. None at all makes link_clips refuse, and the same clip
                // may come up twice.
                for (std::size_t n = pick(3); n > 0; --n)
                    if (auto c = any_clip()) clips.push_back(*c);
                return link_clips(ctx, clips);
            }
            case 6: {
                auto c = any_clip();
                // With no clips left this falls back to a missing id, so the edit still runs and
                // is refused.
                return apply_action(std::make_unique<RemoveClipAction>(c.value_or(ClipId(777777))), ctx);
            }
            case 7: {
                // A property edit: a snapshot with another volume.
                auto c = any_clip();
                // There is no clip to take a snapshot of, so the refusal is made here and the loop
                // treats it like the others.
                if (!c) return std::unexpected(EngineError(models::ModelError::unknown_clip(ClipId(777777))));
                models::Clip snapshot = *f.project.clip(*c);
                // Volumes run from 0 to 1.98 in steps of 0.02. A draw may equal the present
                // volume, which is one reason the loop does not demand that an edit changes the
                // project.
                snapshot.volume = models::ScalarParam(static_cast<float>(pick(100)) / 50.0f);
                return apply_action(std::make_unique<RestoreClipAction>(snapshot), ctx);
            }
            case 8: return apply_action(std::make_unique<RemoveTrackAction>(any_track()), ctx);
            // Reached only for kind 9. The media used by the scene's clips is refused while any of
            // them remains, and the unused item can be removed just once unless that is undone.
            default: {
                MediaId media = pick(2) ? s.unused_media : s.media;
                return apply_action(std::make_unique<RemoveMediaAction>(media), ctx);
            }
        }
    };

    for (int step = 0; step < 60; ++step) {
        EditCtx ctx = f.ctx();
        // Draws 0 to 4 choose a history operation and the rest an edit. Draw 2 outside a group,
        // and draws 3 and 4 inside one, also fall through to an edit.
        const std::size_t choice = pick(12);
        if (choice == 0) {
            // May come while a group is already open, just as the commit below may come with none
            // open, so the history has to cope with both.
            f.history.begin_group();
            continue;
        }
        if (choice == 1) {
            f.history.commit_group();
            continue;
        }
        if (choice == 2 && f.history.group) {
            // Puts the project back to where the group began, which the
            // final undo-all depends on.
            rollback_group(ctx);
            continue;
        }
        // The worker never undoes inside a group: a step taken from the
        // list would run out of order with the group's newer edits.
        if (choice == 3 && !f.history.group) {
            undo_step(ctx);
            continue;
        }
        if (choice == 4 && !f.history.group) {
            redo_step(ctx);
            continue;
        }
        const models::Project before = f.project;
        ActionResult undo = random_edit(ctx);
        if (!undo) {
            // Uses EXPECT, so the run carries on after reporting this; the comparisons further
            // down end the test instead.
            EXPECT_EQ(f.project, before) << "a refused edit changed the project: " << undo.error().message();
            continue;
        }
        const models::Project after = f.project;
        // Undoes and redoes the edit at once, before it is recorded, so a faulty inverse shows up
        // at the edit that made it and not in the long undo at the end.
        ActionResult redo = apply_action(std::move(*undo), ctx);
        ASSERT_TRUE(redo) << redo.error().message();
        ASSERT_EQ(f.project, before) << "edit kind " << kind;
        ActionResult undo_again = apply_action(std::move(*redo), ctx);
        ASSERT_TRUE(undo_again) << undo_again.error().message();
        ASSERT_EQ(f.project, after) << "edit kind " << kind;
        // The first inverse was used up by the check above. The project is back at the edited
        // state, and undo_again is the inverse that belongs to it.
        f.history.record_do(std::move(*undo_again));
    }
    // Closes a group the loop may have left open, so that its edits can be reached by the undo
    // below.
    f.history.commit_group();

    EditCtx ctx = f.ctx();
    // The loop may have ended just after an undo. Redoing what is left makes latest the true end
    // of the history; otherwise the last redo loop would run past it and the comparison would
    // fail.
    while (redo_step(ctx)) {
    }
    const models::Project latest = f.project;
    // Each loop runs until the step answers false, which means nothing is left in that direction.
    while (undo_step(ctx)) {
    }
    EXPECT_EQ(f.project, start);
    while (redo_step(ctx)) {
    }
    EXPECT_EQ(f.project, latest);
}

// The upper end is excluded, so the test runs with the seeds 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomHistoryTest, ::testing::Range<std::uint32_t>(1, 41));

}  // namespace
}  // namespace morvane::engine
