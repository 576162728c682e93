// The handlers that add, move, trim and split clips, on a real engine: the
// layout each leaves, its undo step and whether it publishes.

#include "timeline_fixture.hpp"

#include <functional>

namespace morvane::worker::testing {
namespace {

using PlacementTest = TimelineTest;

// A request against the clips A 0-10, X 10-20, B 20-30 on the main track
// and O 0-10 on the overlay track.
struct MoveCase {
    std::string name;
    bool magnet = false;
    // Builds the request only once the row's clips exist, because the ids in it are not known
    // before that. The argument turns a clip name such as "X" into the id text the message
    // carries.
    std::function<WorkerMsg(const std::function<std::string(std::string_view)>& clip)> message;
    // The layout wanted on each track, as name, start and end in timeline order, so "X0-10" is X
    // from tick 0 up to tick 10. The clips' source starts are left out of the comparison.
    std::string main;
    std::string overlay;
    // A refused or ignored request must leave 0 here. The two defaults describe a request that
    // went through.
    std::ptrdiff_t undo_steps = 1;
    // Separate from undo_steps because a request that is rolled back leaves no step but still
    // publishes, while one that is ignored does neither.
    bool published = true;
};

TEST_F(PlacementTest, MovesAndGroupMoves) {
    // Each row gets new tracks; the messages read their ids when built.
    std::string main_id;
    std::string overlay_id;
    const MoveCase cases[] = {
        {"insert X before A", false,
         [&](auto clip) {
             // A is pushed from 0 to 10 to make room, and B ends where it began.
             return msg::MoveClip{clip("X"), main_id, 0, 0, true};
         },
         "X0-10 A10-20 B20-30", "O0-10"},
        {"insert X far behind", false,
         [&](auto clip) {
             // An insert along the same track closes the hole X leaves even with the magnet off: B
             // goes from 20 to 10. X still lands on the asked 50, not on 40.
             return msg::MoveClip{clip("X"), main_id, 0, 50, true};
         },
         "A0-10 B10-20 X50-60", "O0-10"},
        {"insert X onto the overlay before O", true,
         [&](auto clip) {
             // O is pushed behind X, from 0 to 10. The hole on the main track stays even though
             // the magnet is on, unlike in the plain move to the overlay further down.
             return msg::MoveClip{clip("X"), overlay_id, 0, 0, true};
         },
         "A0-10 B20-30", "X0-10 O10-20"},
        {"insert inside a clip is refused and rolled back", false,
         [&](auto clip) {
             // Tick 5 lies inside O 0-10, and an insert does not cut the clip it lands in.
             return msg::MoveClip{clip("X"), overlay_id, 0, 5, true};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, true},
        {"insert with an empty track text is ignored", false,
         [&](auto clip) {
             // Only an insert ignores an empty track text; a plain move with one makes a new
             // track, which has its own test below.
             return msg::MoveClip{clip("X"), "", 0, 0, true};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, false},
        {"magnet closes the main-track gap", true,
         [&](auto clip) {
             // X leaves 10-20 for another track, so B moves up from 20 to 10. X lands clear of O
             // and pushes nothing.
             return msg::MoveClip{clip("X"), overlay_id, 0, 100, false};
         },
         "A0-10 B10-20", "O0-10 X100-110"},
        {"without the magnet the hole stays", false,
         [&](auto clip) {
             return msg::MoveClip{clip("X"), overlay_id, 0, 100, false};
         },
         "A0-10 B20-30", "O0-10 X100-110"},
        {"moving along the main track shifts nothing", true,
         [&](auto clip) {
             // A leaves 0-10 empty and X stays at 10: the magnet does not close a hole when the
             // clip stays on the main track.
             return msg::MoveClip{clip("A"), main_id, 0, 40, false};
         },
         "X10-20 B20-30 A40-50", "O0-10"},
        {"a negative start places at 0", true,
         [&](auto clip) {
             // O already starts at 0, so the layout looks untouched, yet the move counts as an
             // undo step.
             return msg::MoveClip{clip("O"), overlay_id, 0, -7, false};
         },
         "A0-10 X10-20 B20-30", "O0-10", 1, true},
        {"an overlapping plain move is rolled back and published", true,
         [&](auto clip) {
             // X would cover 5-15 and run into A, which ends at 10.
             return msg::MoveClip{clip("X"), main_id, 0, 5, false};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, true},
        {"a track id naming no track is refused", true,
         [&](auto clip) {
             // The text reads as a number, so the request gets as far as being tried and is
             // published after the refusal. The next row fails earlier, on text that is no id, and
             // publishes nothing.
             return msg::MoveClip{clip("X"), "999999", 0, 0, false};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, true},
        {"an unparsable clip id is ignored", true,
         [&](auto) {
             // Sends the bare name instead of looking it up, which gives a text that is not a
             // number.
             return msg::MoveClip{"X", main_id, 0, 0, false};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, false},
        {"group swap", false,
         [&](auto clip) {
             // Each clip's target is the place the other still holds, so moving them one at a time
             // with an overlap check in between would refuse the swap.
             return msg::MoveGroup{{{clip("A"), main_id, 10}, {clip("X"), main_id, 0}}};
         },
         "X0-10 A10-20 B20-30", "O0-10"},
        {"group move across tracks", false,
         [&](auto clip) {
             // B takes the place on the overlay that O gives up in the same request, and O starts
             // at 30, where B used to end.
             return msg::MoveGroup{{{clip("O"), main_id, 30}, {clip("B"), overlay_id, 0}}};
         },
         "A0-10 X10-20 O30-40", "B0-10"},
        {"group dragged past the end", false,
         [&](auto clip) {
             // The two keep their distance of 10 ticks, and the 20 ticks they leave in front of B
             // stay empty.
             return msg::MoveGroup{{{clip("A"), main_id, 35}, {clip("X"), main_id, 45}}};
         },
         "B20-30 A35-45 X45-55", "O0-10"},
        {"a group with one bad entry changes nothing", false,
         [&](auto clip) {
             // The first entry is valid on its own, so this shows that the ids of the whole group
             // are read before a clip is moved.
             return msg::MoveGroup{{{clip("A"), main_id, 40}, {clip("X"), "v2", 0}}};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, false},
        {"a group landing on a clip is rolled back", false,
         [&](auto clip) {
             // A would cover 15-25 and so overlap both X and B, neither of which is part of the
             // group.
             return msg::MoveGroup{{{clip("A"), main_id, 15}}};
         },
         "A0-10 X10-20 B20-30", "O0-10", 0, true},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the ids are read and the clips placed, since the rows share one test
        // body and must not see each other's tracks.
        fresh();
        main_id = id(main_);
        overlay_id = id(overlay_);
        media_clip(main_, 0, 10, "A");
        // The last argument is the source tick the clip starts from; A leaves it out.
        media_clip(main_, 10, 10, "X", 100);
        media_clip(main_, 20, 10, "B", 200);
        media_clip(overlay_, 0, 10, "O", 300);
        ctx_->magnet = c.magnet;
        // Looks the name up among the clips placed for this row. A name that has no clip comes
        // back as it is, not as an id.
        const auto effect = serve(c.message([&](std::string_view name) {
            for (const auto& [clip, clip_name] : names_)
                if (clip_name == name) return id(clip);
            return std::string(name);
        }));
        EXPECT_EQ(without_sources(layout(main_)), c.main);
        EXPECT_EQ(without_sources(layout(overlay_)), c.overlay);
        EXPECT_EQ(effect.undo_steps, c.undo_steps);
        EXPECT_EQ(effect.published, c.published);
    }
}

TEST_F(PlacementTest, APlainMoveWithoutTrackMakesOneAndTheEmptiedTrackGoes) {
    const auto only = media_clip(overlay_, 0, 10, "O");
    // Counted before the move so that the equal count afterwards shows one track added and one
    // removed.
    const std::size_t tracks = project().timeline.tracks.size();
    // O is the only clip on the overlay track, so the move empties that track. The new track and
    // the removal of the old one share a single undo step.
    const auto effect = serve(msg::MoveClip{id(only), "", 0, 5, false});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(project().timeline.track(overlay_), nullptr);
    EXPECT_EQ(project().timeline.tracks.size(), tracks);
    const auto track = project().timeline.track_of(only);
    // The track is new and its id can only be found through the clip. The lines below dereference
    // it, so the test stops here if the clip has no track.
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(project().timeline.track(*track)->kind, models::TrackKind::Video);
    // The length of 10 is kept and the start is the asked 5.
    EXPECT_EQ(layout(*track), "O5-15");
}

// A 0-20 and B 20-30 and C 40-50 on the main track; L 0-20 and M 20-30 on
// the audio track, L linked to A.
struct TrimCase {
    std::string name;
    bool magnet = true;
    // A and L are linked in each row; this only decides whether a trim of A reaches L as well.
    bool linkage = false;
    // The range asked for A on the timeline. A start of 10 with a duration of 10 cuts the first 10
    // ticks and keeps the end at 20.
    std::int64_t start = 0;
    std::int64_t duration = 0;
    std::string main;
    std::string audio;
    std::ptrdiff_t undo_steps = 1;
};

// With the magnet, a head cut does not leave A at 10. It goes back to 0 showing its source from
// tick 10, and the clips behind it move up by the 10 ticks cut: B from 20 to 10, C from 40 to 30.
// The gap between B and C keeps its length.
TEST_F(PlacementTest, TrimsRippleOnTheirOwnTracksWithTheMagnet) {
    // In the longer-tail row A grows by 5, so B and C move by 5 to 25 and 45, and on the audio
    // track M moves from 20 to 25 because L grows too. Where linkage is off, L keeps its 20 ticks
    // and M does not move, even though the link exists.
    const TrimCase cases[] = {
        {"tail shorter", true, false, 0, 10, "A0-10 B10-20 C30-40", "L0-20 M20-30"},
        {"tail shorter, linked", true, true, 0, 10, "A0-10 B10-20 C30-40", "L0-10 M10-20"},
        {"head cut", true, false, 10, 10, "A0-10@10 B10-20 C30-40", "L0-20 M20-30"},
        {"head cut, linked", true, true, 10, 10, "A0-10@10 B10-20 C30-40", "L0-10@10 M10-20"},
        {"tail longer makes room", true, true, 0, 25, "A0-25 B25-35 C45-55", "L0-25 M25-35"},
        {"no magnet, plain trim", false, false, 0, 10, "A0-10 B20-30 C40-50", "L0-20 M20-30"},
        {"a zero length becomes one tick", false, false, 0, 0, "A0-1 B20-30 C40-50", "L0-20 M20-30"},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const auto a = media_clip(main_, 0, 20, "A");
        media_clip(main_, 20, 10, "B", 100);
        media_clip(main_, 40, 10, "C", 200);
        const auto l = media_clip(audio_, 0, 20, "L");
        media_clip(audio_, 20, 10, "M", 300);
        // Linked in the unlinked rows as well, so that those show the linkage switch at work and
        // not a missing link.
        link({a, l});
        ctx_->magnet = c.magnet;
        ctx_->linkage = c.linkage;
        const auto effect = serve(msg::TrimClip{id(a), c.start, c.duration});
        EXPECT_EQ(without_sources(layout(main_)), c.main);
        EXPECT_EQ(without_sources(layout(audio_)), c.audio);
        EXPECT_EQ(effect.undo_steps, c.undo_steps);
        // Holds for the rows with the magnet and for the plain trims alike.
        EXPECT_TRUE(effect.published);
    }
}

// A 0-20 showing its source from tick 10 (a ramped one from 100), B 20-30
// and C 40-50 on the main track with the magnet on; A's start dragged out
// past the footage's edge, as far as the pointer went, keeps its place and
// stops at the footage's first tick, the clips after it moving along.
TEST_F(PlacementTest, ATrimDraggedPastItsFootageStopsAtTheFootagesEdge) {
    struct Case {
        std::string name;
        bool magnet;
        bool ramp;
        bool reopen;  // the project saved and opened before the trim
        // The raw range of the drag, which may begin before tick 0. Start plus duration is A's old
        // end: -40 + 60 = 20, and -200 + 216 = 16 for the ramped clip.
        std::int64_t start;
        std::int64_t duration;
        std::string main;
        // The source range A must show afterwards, starting at 0 because the drag went past the
        // first tick of the footage.
        std::int64_t source_start;
        std::int64_t source_duration;
    };
    // Plain rows: A plays source ticks 10 to 30, so only 10 more can be uncovered. It grows from
    // 20 to 30 ticks, and B and C move by 10. Ramped rows: the 100 source ticks in front add 50
    // ticks, so A goes from 16 to 66, and B and C move by 50 to 70 and 90.
    const Case cases[] = {
        {"the first clip's start", true, false, false, -40, 60, "A0-30 B30-40 C50-60", 0, 30},
        {"the first clip's start, reopened", true, false, true, -40, 60, "A0-30 B30-40 C50-60", 0, 30},
        {"a ramped first clip's start", true, true, false, -200, 216, "A0-66 B70-80 C90-100", 0, 120},
        {"a ramped first clip's start, reopened", true, true, true, -200, 216, "A0-66 B70-80 C90-100", 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const auto a = media_clip(main_, 0, 20, "A", c.ramp ? 100 : 10);
        media_clip(main_, 20, 10, "B", 100);
        media_clip(main_, 40, 10, "C", 200);
        if (c.ramp) {
            // Twice the speed at its edges, and a tick at 1.0 plays a source
            // tick: the 100 source ticks before it are 50 ticks out.
            ASSERT_TRUE(engine().apply(commands::EditCommand::SetSpeedCurve{a, models::speed_preset("montage")}));
            // Checks the starting point for the numbers above: the curve shortens A from 20 to 16
            // and leaves B at 20. That gap of 4 ticks is still there after the trim, between 66
            // and 70.
            ASSERT_EQ(layout(main_), "A0-16@100 B20-30@100 C40-50@200");
        }
        if (c.reopen) {
            // The trim below still names the clip by its old id, so these rows also need ids to
            // survive being written and read back.
            auto loaded = models::load_project_text(project_text(project()));
            ASSERT_TRUE(loaded.has_value());
            engine().reset_project(std::move(*loaded));
        }
        ctx_->magnet = c.magnet;
        const auto effect = serve(msg::TrimClip{id(a), c.start, c.duration});
        EXPECT_EQ(effect.undo_steps, 1);
        EXPECT_EQ(without_sources(layout(main_)), c.main);
        // Both ends of the source range are checked, since the timeline layout alone would not
        // show footage that starts at the wrong tick.
        const models::TimeRange& source = clip(a).content.as_media()->source;
        EXPECT_EQ(source.start.value, c.source_start);
        EXPECT_EQ(source.duration.value, c.source_duration);
    }
}

// Needs the magnet off: with it on, the same growth to 25 makes room by moving M, as in the
// longer-tail row above.
TEST_F(PlacementTest, AFailingSecondCommandRollsBackTheFirstAndStillPublishes) {
    // A can grow; its linked clip L would run into M.
    const auto a = media_clip(main_, 0, 20, "A");
    const auto l = media_clip(audio_, 0, 20, "L");
    media_clip(audio_, 20, 10, "M", 300);
    link({a, l});
    ctx_->linkage = true;
    // Growing A to 25 is fine by itself, but L would then cover 20-25, where M begins.
    const auto effect = serve(msg::TrimClip{id(a), 0, 25});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_TRUE(effect.published);
    EXPECT_EQ(layout(main_), "A0-20");
    EXPECT_EQ(layout(audio_), "L0-20 M20-30@300");
    // The last projection must carry the restored project, not the state between the two commands.
    EXPECT_EQ(project_text(sink_->projections().back().project), project_text(project()));
}

TEST_F(PlacementTest, LinkedSplitRelinksTheRightPartsAndRedoKeepsTheirIds) {
    const auto a = media_clip(main_, 0, 20, "A");
    const auto l = media_clip(audio_, 0, 20, "L");
    const auto o = media_clip(overlay_, 10, 5, "O");
    // O joins the link group but starts at 10, so it is a member that a split at tick 8 cannot
    // cut.
    link({a, l, o});
    ctx_->linkage = true;

    const auto effect = serve(msg::SplitClip{id(a), 8});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_TRUE(effect.published);
    // O does not hold tick 8 and stays whole.
    EXPECT_EQ(layout(main_), "A0-8 +8-20@8");
    EXPECT_EQ(layout(audio_), "L0-8 +8-20@8");
    EXPECT_EQ(layout(overlay_), "O10-15");
    const models::Clip* main_tail = clip_at(main_, 8);
    const models::Clip* audio_tail = clip_at(audio_, 8);
    // Both pointers are dereferenced below, so a missing tail ends the test here.
    ASSERT_TRUE(main_tail && audio_tail);
    // The ids are copied because undo takes the tails away and redo makes them again, after which
    // the old clip pointers must not be used.
    const models::ClipId tails[] = {main_tail->id, audio_tail->id};
    ASSERT_TRUE(main_tail->link.has_value());
    EXPECT_EQ(main_tail->link, audio_tail->link);
    // The tails form a link group of their own, while both heads and the uncut O stay in the old
    // one. Otherwise a later linked edit of a head would reach the tails too.
    EXPECT_NE(main_tail->link, clip(a).link);
    EXPECT_EQ(clip(a).link, clip(l).link);
    EXPECT_EQ(clip(a).link, clip(o).link);

    // Redo has to bring back the same ids, or anything that refers to a tail by id would lose it.
    serve_all({msg::Undo{}, msg::Redo{}});
    EXPECT_EQ(clip_at(main_, 8)->id, tails[0]);
    EXPECT_EQ(clip_at(audio_, 8)->id, tails[1]);
    EXPECT_EQ(clip_at(main_, 8)->link, clip_at(audio_, 8)->link);
}

// A refused split differs from a refused move or trim, which publishes after rolling back. With
// linkage on, no member holds the tick; with it off, the engine itself refuses.
TEST_F(PlacementTest, SplitGuardsAndFailuresAreNotPublished) {
    const auto a = media_clip(main_, 0, 20, "A");
    const struct {
        std::string name;
        bool linkage;
        WorkerMsg message;
    } cases[] = {
        {"unparsable id", true, msg::SplitClip{"a", 5}},
        {"tick outside every member", true, msg::SplitClip{id(a), 30}},
        {"tick outside the clip, refused by the engine", false, msg::SplitClip{id(a), 30}},
        {"tick on the clip's start", false, msg::SplitClip{id(a), 0}},
    };
    // The rows share one clip and no fresh project is made between them, which works because each
    // must leave A whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx_->linkage = c.linkage;
        const auto effect = serve(c.message);
        EXPECT_EQ(effect.undo_steps, 0);
        EXPECT_FALSE(effect.published);
        EXPECT_EQ(layout(main_), "A0-20");
    }
    ctx_->linkage = false;
    // The same clip splits at a tick inside it, so the refusals above come from their input and
    // not from the scene.
    EXPECT_EQ(serve(msg::SplitClip{id(a), 5}).undo_steps, 1);
    EXPECT_EQ(layout(main_), "A0-5 +5-20@5");
}

TEST_F(PlacementTest, DropsFindAFreeSlotOrANewTrack) {
    // Requests carry ids as text, for media as well as for clips and tracks.
    const std::string media = std::to_string(media_.value());
    media_clip(main_, 0, 10, "A");
    media_clip(main_, 15, 10, "B");
    media_clip(main_, 40, 10, "C");

    // Shorter than the 5-tick gap at 10: behind B, and the next gap holds
    // the whole media (1000 ticks) only behind C.
    auto effect = serve(msg::AddClip{media, id(main_), 3, 0, false});
    EXPECT_EQ(effect.undo_steps, 1);
    // A clip the test did not name is printed with a plus sign in place of a name.
    EXPECT_EQ(layout(main_), "A0-10 B15-25 C40-50 +50-1050");

    // An audio track id for a video file: a new Video track at the row, at
    // the asked start.
    const std::size_t tracks = project().timeline.order.size();
    effect = serve(msg::AddClip{media, id(audio_), 7, 99, false});
    EXPECT_EQ(effect.undo_steps, 1);
    // The next lines index into the order, so the test must not go on with a track missing.
    ASSERT_EQ(project().timeline.order.size(), tracks + 1);
    // Row past the count: the bottom, then the audio floor puts it above A1.
    const models::TrackId made = project().timeline.order[1];
    // Start 7 is kept because the new track is empty, and the media adds its 1000 ticks.
    EXPECT_EQ(layout(made), "+7-1007");
    EXPECT_EQ(project().timeline.track(made)->kind, models::TrackKind::Video);

    // A ripple drop is inserted at its start without a slot search.
    effect = serve(msg::AddClip{media, id(overlay_), 0, 0, true});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(layout(overlay_), "+0-1000");

    // Audio-only media ignores the ripple request and takes the audio track
    // it was dropped on, from 0 for a negative start.
    media_clip(audio_, 50, 10, "L");
    // The voice file is 48 ticks long and ends before L at 50, so it fits at 0 and L does not
    // move, as it would not for want of room.
    effect = serve(msg::AddClip{std::to_string(voice_.value()), id(audio_), -4, 0, true});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(layout(audio_), "+0-48 L50-60");

    effect = serve(msg::AddClip{"nope", id(main_), 0, 0, false});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_FALSE(effect.published);
    // This text is a valid number but names no media. It ends like the unparsable one: no undo
    // step and nothing published.
    effect = serve(msg::AddClip{"123456789", id(main_), 0, 0, false});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_FALSE(effect.published);
}

TEST_F(PlacementTest, GeneratedDropsGoToATrackOfTheirKind) {
    const auto stickers = add_track(models::TrackKind::Sticker);
    sticker(stickers, 0, 10, "S");
    // The start of -5 counts as 0, where S sits until 10, so the clip goes behind S. The duration
    // of 0 becomes one tick, which gives 10-11.
    auto effect = serve(msg::AddGenerated{id(stickers), solid(1, 2, 3), -5, 0, 0});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(layout(stickers), "S0-10 +10-11");

    // A text on a sticker track gets a text track of its own.
    effect = serve(msg::AddGenerated{id(stickers), models::Generator(models::Generator::Text{"Hi", {}}), 4, 20, 0});
    EXPECT_EQ(effect.undo_steps, 1);
    // The order runs from the bottom track to the top one, and the new text track is the last
    // entry.
    const models::TrackId top = project().timeline.order.back();
    EXPECT_EQ(project().timeline.track(top)->kind, models::TrackKind::Text);
    EXPECT_EQ(layout(top), "+4-24");
}

}  // namespace
}  // namespace morvane::worker::testing
