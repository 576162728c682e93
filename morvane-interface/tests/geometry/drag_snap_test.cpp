// Snapping, free space, main-track insertion, clip drags and library drops.

#include "morvane/interface/geometry/drag_snap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "timeline_rows.hpp"

namespace morvane::ui::geometry {
namespace {

using test::make_clip;
using test::make_sequence;

// Clips placed just below this tick make start plus duration exceed the 32-bit range, which
// exposes wrapping arithmetic.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// ---------------------------------------------------------------- snapping

// Lane "1": a [0,100), b [200,300) with a beat at 250. Lane "2" is locked
// and still attracts: c [310,400).
Sequence snap_sequence() {
    // The beat sits in the middle of b, 50 ticks from either edge, so a snap to 250 within a small
    // reach can only come from the beat.
    return make_sequence({
        {"1", TrackKind::Video, {{"a", 0, 100}, {"b", 200, 100, "", {250}}}},
        {"2", TrackKind::Audio, {{"c", 310, 90}}, true},
    });
}

// The expected result holds the tick that attracted, the start that follows from it, and whether a
// snap took place. The first two differ when the item's end is what snapped. Without a snap both
// repeat the proposed start.
struct SnapCase {
    const char* name;
    std::string track_id;
    std::string clip_id;
    std::int32_t start;
    std::int32_t duration;
    std::int32_t distance;
    std::int32_t playhead;
    SnapResult expected;
};

// Candidates are tried in the order timeline start, playhead, then clip edges lane by lane and
// clip by clip. A later one wins only when strictly nearer, so ties go to the earlier: start 5
// with the playhead at 10 is 5 away from both and goes to 0. The reach is inclusive, since that
// distance equals the limit. For the end edge, 180 + 15 = 195 lies 5 before 200, so the start
// becomes 200 - 15 = 185.
TEST(DragSnap, CandidatesInOrderWithStrictImprovement) {
    const SnapCase cases[] = {
        {"distance 0 turns snapping off", "1", "a", 3, 100, 0, 1000, {3, 3, false}},
        {"negative distance turns snapping off", "1", "a", 3, 100, -5, 1000, {3, 3, false}},
        {"clip at 0 dragged right snaps back", "1", "a", 3, 100, 5, 1000, {0, 0, true}},
        {"timeline start beats the playhead", "x", "z", 5, 100, 5, 10, {0, 0, true}},
        {"playhead beats a clip edge", "x", "z", 198, 10, 5, 196, {196, 196, true}},
        {"earlier track beats a later one", "x", "z", 305, 0, 5, 1000, {300, 300, true}},
        {"earlier clip beats a later one", "x", "z", 150, 0, 50, 1000, {100, 100, true}},
        {"end edge sets start to target minus length", "x", "z", 180, 15, 10, 1000, {200, 185, true}},
        {"beats attract", "x", "z", 247, 0, 5, 1000, {250, 250, true}},
        {"a locked lane attracts", "x", "z", 312, 0, 5, 1000, {310, 310, true}},
        {"own edges and beats never attract", "1", "b", 202, 100, 5, 1000, {202, 202, false}},
        {"nothing in reach", "x", "z", 150, 10, 5, 1000, {150, 150, false}},
    };
    // Ids "x" and "z" match nothing here, so in those cases no clip is excluded and all edges can
    // attract.
    const Sequence sequence = snap_sequence();
    for (const SnapCase& c : cases) {
        EXPECT_EQ(compute_drag_snap(sequence, c.track_id, c.clip_id, c.start, c.duration, c.distance, c.playhead),
                  c.expected)
            << c.name;
    }
}

TEST(DragSnap, OnlyTheClipWithBothIdsIsExcluded) {
    // The same clip id on another lane is a different clip and attracts.
    const Sequence sequence = make_sequence({
        {"1", TrackKind::Video, {{"a", 1000, 100}}},
        {"2", TrackKind::Video, {{"a", 500, 100}}},
    });
    // Start 1003 is only 3 ticks from the clip's own start, inside the reach of 5, so exclusion
    // alone keeps it unsnapped.
    EXPECT_EQ(compute_drag_snap(sequence, "1", "a", 1003, 100, 5, 0), (SnapResult{1003, 1003, false}));
    // Tick 500 belongs to the clip of the same id on lane "2". Comparing clip ids without the lane
    // would lose this target.
    EXPECT_EQ(compute_drag_snap(sequence, "1", "a", 503, 100, 5, 0), (SnapResult{500, 500, true}));
}

// ---------------------------------------------------------------- free space and the main track

TEST(SpanIsFree, OverlapIsStrictAndTheExcludedClipIsIgnored) {
    // The lane holds [100,200) and [300,400), leaving a gap of exactly 100 ticks. Spans are
    // half-open, so [200,300) fits it, while [199,201) already shares tick 199 with a. Excluding a
    // frees [150,250) but not [150,350), which still reaches into b.
    const std::vector<Clip> lane = {make_clip({"a", 100, 100}), make_clip({"b", 300, 100})};
    struct Case {
        std::int32_t start;
        std::int32_t duration;
        std::optional<std::string_view> excluded;
        bool free;
    };
    const Case cases[] = {
        {200, 100, std::nullopt, true},  // touches both neighbours
        {0, 100, std::nullopt, true},   {199, 2, std::nullopt, false}, {150, 200, std::nullopt, false},
        {150, 100, "a", true},          {150, 200, "a", false},        {399, 10, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(span_is_free(lane, c.start, c.duration, c.excluded), c.free) << c.start << "+" << c.duration;
    EXPECT_TRUE(span_is_free({}, 0, 1000, std::nullopt));
}

TEST(MainTrack, IsTheLastVideoLane) {
    const Sequence sequence = make_sequence({
        {"1", TrackKind::Video, {}},
        {"2", TrackKind::Audio, {}},
        {"3", TrackKind::Video, {}},
        {"4", TrackKind::Text, {}},
    });
    // The index counts lanes of all kinds, so the audio lane in between is included and the text
    // lane after it does not matter.
    EXPECT_EQ(main_track_index(sequence.tracks), 2u);
    EXPECT_TRUE(is_main_track(sequence.tracks, "3"));
    EXPECT_FALSE(is_main_track(sequence.tracks, "1"));
    const Sequence no_video = make_sequence({{"1", TrackKind::Audio, {}}});
    // Without a video lane there is no index at all, so callers must check the optional before
    // using it.
    EXPECT_EQ(main_track_index(no_video.tracks), std::nullopt);
    EXPECT_FALSE(is_main_track(no_video.tracks, "1"));
}

// ---------------------------------------------------------------- insertion

TEST(ResolveInsertion, SlotsByMidpointAndClosesTheMovingClipsGap) {
    // A [0,100), B [100,200), C [200,300).
    const std::vector<Clip> abc = {make_clip({"A", 0, 100}), make_clip({"B", 100, 100}), make_clip({"C", 200, 100})};
    // An expected insertion holds the tick where the lane opens, counted with the moving clip
    // still in place, then the start the item ends up with, then whether nothing changes. The two
    // ticks differ when a clip moves right on its own lane, because its old gap closes.
    struct Case {
        const char* name;
        std::vector<Clip> lane;
        std::optional<std::string_view> moving;
        std::int32_t proposed;
        Insertion expected;
    };
    // The proposed start is compared with the midpoints of the other clips. A at 160 is past B's
    // 150 but before C's 250, so the slot opens at 200; with A's 100 ticks gone from the left, A
    // lands at 100. An item from elsewhere leaves no gap, so both ticks agree. For length 101 the
    // midpoint truncates to 50, and a start of exactly 50 counts as past it.
    const Case cases[] = {
        {"A past B's midpoint goes before C", abc, "A", 160, {200, 100, false}},
        {"A before B's midpoint stays", abc, "A", 60, {0, 0, true}},
        {"A past everything goes last", abc, "A", 290, {300, 200, false}},
        {"C to the front", abc, "C", 0, {0, 0, false}},
        {"B past C goes last", abc, "B", 260, {300, 200, false}},
        {"B stays between A and C", abc, "B", 140, {100, 100, true}},
        {"an item from elsewhere between A and B", abc, std::nullopt, 120, {100, 100, false}},
        {"a moving id absent from the lane", abc, "Z", 120, {100, 100, false}},
        {"empty lane", {}, std::nullopt, 500, {0, 0, false}},
        {"only the moving clip", {make_clip({"A", 40, 100})}, "A", 500, {40, 40, true}},
        // The release leaves a clip in its own slot where it is, gaps and all.
        {"B before a gap stays",
         {make_clip({"A", 0, 100}), make_clip({"B", 100, 100}), make_clip({"C", 300, 100})},
         "B",
         110,
         {100, 100, true}},
        {"C after a gap stays", {make_clip({"A", 0, 100}), make_clip({"C", 300, 100})}, "C", 290, {300, 300, true}},
        {"midpoint truncates: on it", {make_clip({"A", 0, 101})}, std::nullopt, 50, {101, 101, false}},
        {"midpoint truncates: before it", {make_clip({"A", 0, 101})}, std::nullopt, 49, {0, 0, false}},
        {"spans are sorted by start",
         {make_clip({"C", 200, 100}), make_clip({"A", 0, 100})},
         std::nullopt,
         160,
         {200, 200, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_insertion(c.lane, c.moving, c.proposed), c.expected) << c.name;
}

// ---------------------------------------------------------------- clip drag

// Row 0 "v1": x [0,100), y [300,400). Row 1 "v2" (locked): w [500,600).
// Row 2 "main": A [0,100), B [100,200), C [200,300). Row 3 "au": s [0,100).
Sequence drag_sequence(bool main_locked = false) {
    // "main" is the last video lane and therefore the main track, although an audio lane follows
    // it. The flag locks that lane only; "v2" stays locked either way, to serve as a refused
    // target.
    return make_sequence({
        {"v1", TrackKind::Video, {{"x", 0, 100}, {"y", 300, 100}}},
        {"v2", TrackKind::Video, {{"w", 500, 100}}, true},
        {"main", TrackKind::Video, {{"A", 0, 100}, {"B", 100, 100}, {"C", 200, 100}}, main_locked},
        {"au", TrackKind::Audio, {{"s", 0, 100}}},
    });
}

// Expected result for a clip that lands on an existing lane. The insertion and new-track members
// keep their defaults. When nothing snapped, snap_tick normally repeats the start, but it is 0
// after a snap was found and then dropped, so callers pass it separately.
ClipDragResolution placed(std::string track, std::int32_t start, std::int32_t length, std::int32_t snap_tick,
                          std::int32_t row, bool has_snap, bool unchanged) {
    // Designated initializers must follow the declaration order of the members, so reordering the
    // struct means reordering these lists too.
    return {.track_id = std::move(track),
            .length = length,
            .new_start = start,
            .snap_tick = snap_tick,
            .track_index = row,
            .has_snap = has_snap,
            .unchanged = unchanged,
            .valid = true};
}

// Here track_id stays unset because no existing lane takes the clip; track_index carries the row
// for the new lane instead.
ClipDragResolution new_track(std::int32_t start, std::int32_t length, std::int32_t snap_tick, std::int32_t row,
                             bool has_snap) {
    return {.length = length,
            .new_start = start,
            .snap_tick = snap_tick,
            .track_index = row,
            .has_snap = has_snap,
            .new_track = true,
            .valid = true};
}

// An insertion reports no snap, even when the drag was given a snap distance. The length is fixed
// at 100 because the clips inserted in these cases all have that length.
ClipDragResolution inserted(std::int32_t insert_at, std::int32_t start, std::int32_t row, bool unchanged) {
    return {.track_id = "main",
            .insert_at = insert_at,
            .length = 100,
            .new_start = start,
            .track_index = row,
            .insert = true,
            .unchanged = unchanged,
            .valid = true};
}

// The delta is relative to the clip's present start, not an absolute tick: y at 300 with -100 is
// proposed at 200. The target row may lie outside the lanes.
struct DragCase {
    const char* name;
    std::string track_id;
    std::string clip_id;
    std::int32_t delta;
    std::int32_t target_row;
    std::int32_t snap_distance;
    Magnet magnet;
    ClipDragResolution expected;
};

TEST(ResolveClipDrag, PlacesSnapsInsertsOrAsksForANewTrack) {
    // An unknown lane or clip reports unchanged and leaves valid at its default, so such a drag
    // does not count as a move.
    const ClipDragResolution not_found{.unchanged = true};
    // Rows clamp to 0 through 4 for four lanes, where 4 means below the last one. A lane that is
    // locked, of another kind or occupied leads to a new track, not a failure. With the snap kept,
    // y goes 300 - 297 = 3, snaps to 0, and x already covers that span, so the new track starts at
    // 0. With the magnet, A and x are both proposed at 160 and open the slot at 200, but A ends at
    // 100 because its own gap closes, while x ends at 200.
    const DragCase cases[] = {
        {"unknown clip", "v1", "zz", 10, 0, 5, Magnet::Off, not_found},
        {"unknown lane", "zz", "x", 10, 0, 5, Magnet::Off, not_found},
        {"clip at 0 snaps back to 0", "v1", "x", 3, 0, 5, Magnet::Off, placed("v1", 0, 100, 0, 0, true, true)},
        {"start clamped to 0", "v1", "x", -50, 0, 0, Magnet::Off, placed("v1", 0, 100, 0, 0, false, true)},
        {"plain move on its lane", "v1", "y", -100, 0, 0, Magnet::Off, placed("v1", 200, 100, 200, 0, false, false)},
        // C's end on the main track is a snap target at distance 0.
        {"dropped back where it was", "v1", "y", 0, 0, 5, Magnet::Off, placed("v1", 300, 100, 300, 0, true, true)},
        {"own lane, not moved", "au", "s", 0, 3, 0, Magnet::Off, placed("au", 0, 100, 0, 3, false, true)},
        {"another lane of its kind", "v1", "y", 0, 2, 0, Magnet::Off, placed("main", 300, 100, 300, 2, false, false)},
        {"lane of another kind", "v1", "y", 0, 3, 0, Magnet::Off, new_track(300, 100, 300, 3, false)},
        {"locked lane", "v1", "y", 0, 1, 0, Magnet::Off, new_track(300, 100, 300, 1, false)},
        {"row past the end clamps", "v1", "y", 0, 99, 0, Magnet::Off, new_track(300, 100, 300, 4, false)},
        {"row before the start clamps", "v1", "y", 0, -2, 0, Magnet::Off, new_track(300, 100, 300, 0, false)},
        {"occupied span", "v1", "y", -250, 0, 0, Magnet::Off, new_track(50, 100, 50, 0, false)},
        {"new track keeps the snap", "v1", "y", -297, 0, 5, Magnet::Off, new_track(0, 100, 0, 0, true)},
        {"magnet: A past B's midpoint", "main", "A", 160, 2, 5, Magnet::On, inserted(200, 100, 2, false)},
        {"magnet: A before B's midpoint", "main", "A", 60, 2, 5, Magnet::On, inserted(0, 0, 2, true)},
        {"magnet: from another lane", "v1", "x", 160, 2, 5, Magnet::On, inserted(200, 200, 2, false)},
        {"magnet off: occupied main track", "main", "A", 160, 2, 5, Magnet::Off, new_track(160, 100, 160, 2, false)},
        {"magnet: audio is never inserted", "au", "s", 0, 2, 0, Magnet::On, new_track(0, 100, 0, 2, false)},
        {"magnet: other rows place plainly", "main", "A", 600, 0, 0, Magnet::On,
         placed("v1", 600, 100, 600, 0, false, false)},
    };
    const Sequence sequence = drag_sequence();
    for (const DragCase& c : cases) {
        // The playhead stays at 1000, out of reach of the edges dragged here, so snaps in these
        // cases come from the timeline start or from clips.
        EXPECT_EQ(
            resolve_clip_drag(sequence, c.track_id, c.clip_id, c.delta, c.target_row, 1000, c.snap_distance, c.magnet),
            c.expected)
            << c.name;
    }
}

TEST(ResolveClipDrag, MagnetOntoALockedOrEmptyMainTrack) {
    // A locked main track takes no insertion: the drag falls back to a new track.
    EXPECT_EQ(resolve_clip_drag(drag_sequence(true), "v1", "x", 160, 2, 1000, 5, Magnet::On),
              new_track(160, 100, 160, 2, false));

    // With no clips to slot between, the insertion goes to tick 0 although the pointer proposes
    // 400 + 50 = 450.
    const Sequence empty_main = make_sequence({
        {"v1", TrackKind::Video, {{"x", 400, 100}}},
        {"main", TrackKind::Video, {}},
    });
    EXPECT_EQ(resolve_clip_drag(empty_main, "v1", "x", 50, 1, 1000, 5, Magnet::On), inserted(0, 0, 1, false));
}

TEST(ResolveClipDrag, SnapBlockedOnTheLaneFallsBackToThePointer) {
    // Near the end of the tick range the end edge saturates, so snapping the
    // end to the playhead pulls the start back onto k, while the span under
    // the pointer is free.
    const Sequence sequence = make_sequence({
        {"v1", TrackKind::Video, {{"k", kMax - 120, 60}}},
        {"v2", TrackKind::Video, {{"m", 0, 100}}},
    });
    // The clip's end would be kMax + 50 and saturates to kMax, 5 ticks from the playhead at kMax -
    // 5. Snapping it there gives the start kMax - 105, inside k, which covers [kMax - 120, kMax -
    // 60). The unsnapped start kMax - 50 lies after k, so it is used and no snap is reported.
    const std::int32_t proposed = kMax - 50;
    EXPECT_EQ(resolve_clip_drag(sequence, "v2", "m", proposed, 0, kMax - 5, 20, Magnet::Off),
              placed("v1", proposed, 100, 0, 0, false, false));
}

TEST(ResolveClipDrag, StartsNearTheTickLimitSaturate) {
    const Sequence sequence = make_sequence({{"v1", TrackKind::Video, {{"x", kMax - 10, 5}}}});
    // Wrapping would turn the start negative and clamp it to 0.
    const ClipDragResolution far_right = resolve_clip_drag(sequence, "v1", "x", kMax, 0, 0, 0, Magnet::Off);
    // Adding kMax to a start of kMax - 10 must stop at the limit, not overflow.
    EXPECT_EQ(far_right.new_start, kMax);
    // The item's end saturates at the limit; its start still snaps to the clip's end.
    EXPECT_EQ(compute_drag_snap(sequence, "", "", kMax - 3, 100, 5, 0), (SnapResult{kMax - 5, kMax - 5, true}));
}

TEST(ResolveClipDrag, RandomDragsNeverWrapOrOverlap) {
    // The fixed seed repeats the same engine output on each run, though the standard leaves the
    // distributions' mapping to the library, so the drawn numbers may differ between platforms.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(), kMax);
    std::uniform_int_distribution<std::int32_t> length(1, 1000);
    for (int round = 0; round < 2000; ++round) {
        const bool near_limit = round % 2 == 0;
        // Four clips with their gaps take at most 4 * 2000 = 8000 ticks, so a base 10000 below the
        // limit keeps the setup itself from overflowing.
        const std::int32_t base = near_limit ? kMax - 10000 : 0;
        std::vector<test::ClipSpec> clips;
        std::int32_t at = base;
        for (int i = 0; i < 4; ++i) {
            const std::int32_t d = length(rng);
            clips.push_back({"c" + std::to_string(i), at, d});
            // A gap of at least 1 tick keeps the generated clips apart, so an overlap found later
            // comes from the drag.
            at += d + length(rng);
        }
        const Sequence sequence = make_sequence({{"v", TrackKind::Video, clips}, {"w", TrackKind::Video, {}}});
        // Paired with near_limit, this gives four mixes: rounds 0 and 1 of each four draw from the
        // whole 32-bit range, rounds 2 and 3 only up to 3000 ticks either way, each once near the
        // limit and once at 0.
        const std::int32_t delta =
            round % 4 < 2 ? any(rng) : std::uniform_int_distribution<std::int32_t>(-3000, 3000)(rng);
        const ClipDragResolution r = resolve_clip_drag(sequence, "v", "c1", delta, 0, base + 100, 50, Magnet::Off);
        ASSERT_TRUE(r.valid);
        EXPECT_GE(r.new_start, 0);
        if (!r.new_track) {
            // Row 0 is the target, so a result without a new track lies on lane "v". The moving
            // clip is left out of the check because it gives up its old place.
            EXPECT_TRUE(span_is_free(sequence.tracks[0].clips, r.new_start, r.length, std::string_view("c1")))
                << "round " << round;
        }
    }
}

// ---------------------------------------------------------------- library drop

TEST(ResolveLibraryDrop, TargetsSnapsAndInserts) {
    // A refused drop leaves track_id unset and returns start and row as given, even -3 or 9, where
    // a clip drag would clamp the row and ask for a new track. Without a snap, snap_tick keeps its
    // default here.
    struct Case {
        const char* name;
        TrackKind kind;
        std::int32_t duration;
        std::int32_t start;
        std::int32_t row;
        std::int32_t snap_distance;
        Magnet magnet;
        LibraryDropResolution expected;
    };
    // Start 20 on "v1" is accepted although x covers [0,100), since a drop does not check for free
    // space. For the snap before 0, the item spans [-20,10): its end is 10 ticks from 0, within
    // the reach of 15, but following it would move the start to -30. That snap is discarded and
    // the start is clamped to 0.
    const Case cases[] = {
        {"invalid negative row",
         TrackKind::Video,
         50,
         1000,
         -3,
         0,
         Magnet::Off,
         {.new_start = 1000, .track_index = -3}},
        {"row past the end", TrackKind::Video, 50, 1000, 9, 0, Magnet::Off, {.new_start = 1000, .track_index = 9}},
        {"lane of another kind", TrackKind::Text, 50, 1000, 0, 0, Magnet::Off, {.new_start = 1000, .track_index = 0}},
        {"locked lane", TrackKind::Video, 50, 1000, 1, 0, Magnet::Off, {.new_start = 1000, .track_index = 1}},
        {"no free-space test",
         TrackKind::Video,
         50,
         20,
         0,
         0,
         Magnet::Off,
         {.track_id = "v1", .new_start = 20, .track_index = 0}},
        {"snaps",
         TrackKind::Audio,
         50,
         103,
         3,
         5,
         Magnet::Off,
         {.track_id = "au", .new_start = 100, .snap_tick = 100, .track_index = 3, .has_snap = true}},
        {"negative start clamped",
         TrackKind::Audio,
         50,
         -20,
         3,
         0,
         Magnet::Off,
         {.track_id = "au", .new_start = 0, .track_index = 3}},
        // The end snaps to 0, which would put the start before the timeline.
        {"snap before 0 does not count",
         TrackKind::Audio,
         30,
         -20,
         3,
         15,
         Magnet::Off,
         {.track_id = "au", .new_start = 0, .track_index = 3}},
        {"magnet inserts on the main track",
         TrackKind::Video,
         50,
         160,
         2,
         5,
         Magnet::On,
         {.track_id = "main", .insert_at = 200, .new_start = 200, .track_index = 2, .insert = true}},
        {"magnet clamps the start",
         TrackKind::Video,
         50,
         -40,
         2,
         5,
         Magnet::On,
         {.track_id = "main", .insert_at = 0, .new_start = 0, .track_index = 2, .insert = true}},
        {"magnet leaves other lanes",
         TrackKind::Video,
         50,
         1000,
         0,
         5,
         Magnet::On,
         {.track_id = "v1", .new_start = 1000, .track_index = 0}},
        {"magnet leaves audio",
         TrackKind::Audio,
         50,
         1000,
         3,
         5,
         Magnet::On,
         {.track_id = "au", .new_start = 1000, .track_index = 3}},
    };
    const Sequence sequence = drag_sequence();
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_library_drop(sequence, c.kind, c.duration, c.start, c.row, 2000, c.snap_distance, c.magnet),
                  c.expected)
            << c.name;
    }
    // With insertion refused by the lock, the drop goes through the ordinary lane check and fails
    // there too; the start of 160 is handed back unsnapped.
    EXPECT_EQ(resolve_library_drop(drag_sequence(true), TrackKind::Video, 50, 160, 2, 2000, 5, Magnet::On),
              (LibraryDropResolution{.new_start = 160, .track_index = 2}))
        << "a locked main track is no target";
}

}  // namespace
}  // namespace morvane::ui::geometry
