// Link groups, click, toggle, marquee and prune of the timeline selection,
// and where a dragged selection lands.

#include "morvane/interface/geometry/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "timeline_rows.hpp"

namespace morvane::ui::geometry {
namespace {

using test::lane_color;
using test::make_clip;
using test::make_sequence;
using Ids = std::vector<std::string>;

// Row 0 "v1": a [0,100) linked, b [200,300). Row 1 "v2" (locked): c [0,100).
// Row 2 "au": d [0,100) linked, e [150,250). Row 3 "tx": f [50,80) linked.
// a, d and f form one link group.
Sequence selection_sequence() {
    // Each clip is id, start, duration and an optional link id; the trailing true locks a lane. c
    // covers the same ticks as a and d but has no link id, so a group built from overlap instead
    // of links would wrongly include it.
    return make_sequence({
        {"v1", TrackKind::Video, {{"a", 0, 100, "L1"}, {"b", 200, 100}}},
        {"v2", TrackKind::Video, {{"c", 0, 100}}, true},
        {"au", TrackKind::Audio, {{"d", 0, 100, "L1"}, {"e", 150, 100}}},
        {"tx", TrackKind::Text, {{"f", 50, 30, "L1"}}},
    });
}

TEST(SelectClip, SelectsTheLinkGroupWithLinkageOn) {
    struct Case {
        const char* name;
        std::string track_id;
        std::string clip_id;
        Linkage linkage;
        // An update lists the selected ids, then the primary clip and the primary's track. The
        // clicked clip is the primary even when its group lists it later, as with d in {a, d, f}.
        SelectionUpdate expected;
    };
    const Case cases[] = {
        {"linkage off selects the clip alone", "au", "d", Linkage::Off, {{"d"}, "d", "au"}},
        {"linkage on selects its group in (row, start) order", "au", "d", Linkage::On, {{"a", "d", "f"}, "d", "au"}},
        {"an unlinked clip", "v1", "b", Linkage::On, {{"b"}, "b", "v1"}},
        {"an id not in the sequence", "v1", "zz", Linkage::On, {{"zz"}, "zz", "v1"}},
    };
    // The id zz is in no lane, yet it comes back selected with the track the caller passed: the
    // click is not checked against the sequence.
    const Sequence sequence = selection_sequence();
    for (const Case& c : cases)
        EXPECT_EQ(select_clip(sequence, c.track_id, c.clip_id, c.linkage), c.expected) << c.name;
}

TEST(ToggleClip, AddsOrRemovesWholeGroups) {
    struct Case {
        const char* name;
        Ids selection;
        std::string track_id;
        std::string clip_id;
        Linkage linkage;
        // The clicked clip alone decides the direction. With e and a selected, clicking f adds its
        // group although a is already in; a leaves its old place and the whole group goes to the
        // end, giving e, a, d, f.
        SelectionUpdate expected;
    };
    // When a removal takes the primary away, the new one is chosen by lane position. Of the
    // remaining e and b, b wins because it is on row 0 and e on row 2, while the list itself keeps
    // its order e, b.
    const Case cases[] = {
        {"removing a group promotes the first remaining clip",
         {"b", "a", "d", "f"},
         "au",
         "d",
         Linkage::On,
         {{"b"}, "b", "v1"}},
        {"adding moves already selected members to the end",
         {"e", "a"},
         "tx",
         "f",
         Linkage::On,
         {{"e", "a", "d", "f"}, "f", "tx"}},
        {"the new primary is first in (row, start) order, not list order",
         {"e", "b", "a", "d", "f"},
         "v1",
         "a",
         Linkage::On,
         {{"e", "b"}, "b", "v1"}},
        {"removing everything leaves no primary", {"a", "d", "f"}, "v1", "a", Linkage::On, {{}, "", ""}},
        {"linkage off adds the clip alone", {"a", "b"}, "au", "d", Linkage::Off, {{"a", "b", "d"}, "d", "au"}},
        {"linkage off removes the clip alone", {"a", "b"}, "v1", "a", Linkage::Off, {{"b"}, "b", "v1"}},
        {"an id not in the sequence is added", {"b"}, "v1", "zz", Linkage::On, {{"b", "zz"}, "zz", "v1"}},
    };
    const Sequence sequence = selection_sequence();
    for (const Case& c : cases)
        EXPECT_EQ(toggle_clip(sequence, c.selection, c.track_id, c.clip_id, c.linkage), c.expected) << c.name;
}

TEST(ResolveMarquee, HitsAreStrictAndSkipLockedLanes) {
    struct Case {
        const char* name;
        std::int32_t from;
        std::int32_t to;
        // The vertical edges are measured in rows and may be fractions; row n spans n to n + 1.
        // From 0.5 to 1.2 the marquee touches rows 0 and 1, and from 2.0 to 3.0 only row 2.
        float top;
        float bottom;
        Linkage linkage;
        SelectionUpdate expected;
    };
    // A clip is hit when it starts before the marquee's end and ends after its beginning. For
    // ticks 100 to 200, a and d end at 100 and b starts at 200, so only e [150,250) is hit. For 10
    // to 20, f [50,80) is not hit itself and enters only through its link to a.
    const Case cases[] = {
        {"linkage widens hits to their groups", 10, 20, 0.0f, 4.0f, Linkage::On, {{"a", "d", "f"}, "a", "v1"}},
        {"linkage off keeps the hits", 10, 20, 0.0f, 4.0f, Linkage::Off, {{"a", "d"}, "a", "v1"}},
        {"a locked lane is skipped", 0, 1000, 0.5f, 1.2f, Linkage::Off, {{"a", "b"}, "a", "v1"}},
        {"whole rows are strict at both ends", 0, 1000, 2.0f, 3.0f, Linkage::Off, {{"d", "e"}, "d", "au"}},
        {"groups follow their hits in order", 100, 200, 0.0f, 4.0f, Linkage::On, {{"e"}, "e", "au"}},
        {"nothing hit", 1000, 2000, 0.0f, 4.0f, Linkage::On, {}},
    };
    const Sequence sequence = selection_sequence();
    for (const Case& c : cases)
        EXPECT_EQ(resolve_marquee(sequence, c.from, c.to, c.top, c.bottom, c.linkage), c.expected) << c.name;

    // The clips are g [0,10), i [5,15) and h [20,30). Only i reaches into the span from 10 to 20.
    const Sequence edges = make_sequence({{"v", TrackKind::Video, {{"g", 0, 10}, {"i", 5, 10}, {"h", 20, 10}}}});
    EXPECT_EQ(resolve_marquee(edges, 10, 20, 0.0f, 1.0f, Linkage::On), (SelectionUpdate{{"i"}, "i", "v"}))
        << "clips ending at 10 or starting at 20 are not hit";
}

TEST(PruneSelection, DropsGoneClipsAndKeepsOrPromotesThePrimary) {
    struct Case {
        const char* name;
        Ids selection;
        std::string primary;
        SelectionUpdate expected;
    };
    // Survivors keep their order in the list, and a surviving primary stays, even when another
    // clip comes earlier in the lanes: d remains primary beside a. Only a lost primary is
    // replaced, by a rather than e, since row 0 comes before row 2. With nothing left the update
    // equals a default one.
    const Case cases[] = {
        {"primary gone: first survivor in (row, start) order", {"e", "gone", "a"}, "gone", {{"e", "a"}, "a", "v1"}},
        {"primary survives", {"a", "gone", "d"}, "d", {{"a", "d"}, "d", "au"}},
        {"everything gone", {"gone", "x"}, "gone", {}},
        {"empty selection", {}, "", {}},
    };
    const Sequence sequence = selection_sequence();
    for (const Case& c : cases) EXPECT_EQ(prune_selection(sequence, c.selection, c.primary), c.expected) << c.name;
}

TEST(SelectionQueries, MembershipLinksAndFloaters) {
    const Sequence sequence = selection_sequence();
    // "10" begins with "1", so the lookup of "1" below fails unless whole ids are compared.
    const Ids numbers = {"10", "2"};
    EXPECT_TRUE(selection_contains(numbers, "2"));
    EXPECT_FALSE(selection_contains(numbers, "1"));

    EXPECT_FALSE(selection_has_link(sequence, Ids{"b", "e"}));
    EXPECT_TRUE(selection_has_link(sequence, Ids{"b", "f"}));
    // An id that is not in the sequence counts as unlinked.
    EXPECT_FALSE(selection_has_link(sequence, Ids{"zz"}));

    // Ghosts follow lane order, not selection order, so a comes before e, and the unknown zz
    // yields none. Each one holds colour, duration, row and start.
    EXPECT_EQ(group_floaters(sequence, Ids{"e", "a", "zz"}),
              (std::vector<GroupGhost>{{lane_color(0), 100, 0, 0}, {lane_color(2), 100, 2, 150}}));

    const std::vector<PlacedClip> placed = placed_clips(sequence);
    // The six include c on the locked lane. Clips are ordered by row and then by start, which puts
    // d at index 3 after a, b and c.
    ASSERT_EQ(placed.size(), 6u);
    EXPECT_EQ(placed[3], (PlacedClip{"au", "d", "L1", 2, lane_color(2), 0, 100, TrackKind::Audio, false}));
    // The group is gathered in the order of the placed clips and includes the clip it was asked
    // for.
    EXPECT_EQ(link_group(placed, "f", Linkage::On), (Ids{"a", "d", "f"}));
    EXPECT_EQ(link_group(placed, "f", Linkage::Off), (Ids{"f"}));
}

// ---------------------------------------------------------------- group drag

// Row 0 "v1": a [0,100), b [500,600). Row 1 "v2": c [50,150), y [545,645).
// Row 2 "au1": d [100,200). Row 3 "au2": empty. Row 4 "lk": locked video.
Sequence drag_sequence() {
    // b and y overlap in time on neighbouring lanes, so a moved by 550 to [550,650) is blocked on
    // both rows. The gap on v2 from 150 to 545 leaves room for a row change, and the empty au2
    // gives d one.
    return make_sequence({
        {"v1", TrackKind::Video, {{"a", 0, 100}, {"b", 500, 100}}},
        {"v2", TrackKind::Video, {{"c", 50, 100}, {"y", 545, 100}}},
        {"au1", TrackKind::Audio, {{"d", 100, 100}}},
        {"au2", TrackKind::Audio, {}},
        {"lk", TrackKind::Video, {}, true},
    });
}

// One expected resting place of a dragged clip. The row and duration feed its ghost, the ids feed
// its move, and both use the start.
struct Landing {
    std::string clip_id;
    std::string track_id;
    std::int32_t row;
    std::int32_t start;
    std::int32_t duration;
};

// Builds the expected result of an accepted drag. A snap_tick of 0 stands for no snap here, and
// unchanged follows from both deltas being zero.
GroupDragResolution landed(std::vector<Landing> landings, std::int32_t delta, std::int32_t row_delta,
                           std::int32_t snap_tick = 0) {
    GroupDragResolution r{.delta = delta,
                          .row_delta = row_delta,
                          .snap_tick = snap_tick,
                          .has_snap = snap_tick != 0,
                          .unchanged = delta == 0 && row_delta == 0,
                          .valid = true};
    for (const Landing& l : landings) {
        // Ghosts and moves are filled side by side, so the order of the landings is part of what a
        // case checks.
        r.ghosts.push_back({lane_color(static_cast<std::size_t>(l.row)), l.duration, l.row, l.start});
        r.moves.push_back({l.clip_id, l.track_id, l.start});
    }
    return r;
}

TEST(ResolveGroupDrag, TriesSnappedThenPlainThenHorizontalPlacements) {
    struct Case {
        const char* name;
        Ids selection;
        std::string anchor_track;
        std::string anchor_clip;
        // This is the distance asked for; the delta in expected is the one applied, which a snap
        // or the stop at tick 0 can change. The row shift is target_row minus the anchor's row: d
        // on row 2 dragged to row 3 gives 1.
        std::int32_t delta;
        std::int32_t target_row;
        // Most cases put the playhead at 5000, beyond every clip, so that it cannot attract a
        // snap.
        std::int32_t playhead;
        std::int32_t snap_distance;
        GroupDragResolution expected;
    };
    // a moved by 395 ends at 495, five ticks from b's start at 500, so the snap makes the delta
    // 400. With c selected too, 400 would put c at [450,550) over y, which starts at 545; the
    // plain 395 puts it at [445,545), which only touches y. In the playhead case b would land at
    // 402 and snap to 395, but that delta of -105 would take d from 100 to -5, so -98 stands.
    const Case cases[] = {
        {"mixed kinds move only horizontally, landing in (row, start) order",
         {"d", "a"},
         "v1",
         "a",
         10,
         1,
         5000,
         0,
         landed({{"a", "v1", 0, 10, 100}, {"d", "au1", 2, 110, 100}}, 10, 0)},
        {"the earliest clip stops at tick 0",
         {"b", "d"},
         "v1",
         "b",
         -500,
         0,
         5000,
         0,
         landed({{"b", "v1", 0, 400, 100}, {"d", "au1", 2, 0, 100}}, -100, 0)},
        {"row change blocked: stays on its row",
         {"a"},
         "v1",
         "a",
         0,
         1,
         5000,
         0,
         landed({{"a", "v1", 0, 0, 100}}, 0, 0)},
        {"blocked on both rows", {"a"}, "v1", "a", 550, 1, 5000, 0, invalid_resolution()},
        {"row change", {"a"}, "v1", "a", 200, 1, 5000, 0, landed({{"a", "v2", 1, 200, 100}}, 200, 1)},
        {"same-kind group changes rows", {"d"}, "au1", "d", 0, 3, 5000, 0, landed({{"d", "au2", 3, 100, 100}}, 0, 1)},
        {"snaps the anchor's end to a clip start",
         {"a"},
         "v1",
         "a",
         395,
         0,
         5000,
         10,
         landed({{"a", "v1", 0, 400, 100}}, 400, 0, 500)},
        {"snapped placement blocked for another member",
         {"a", "c"},
         "v1",
         "a",
         395,
         0,
         5000,
         10,
         landed({{"a", "v1", 0, 395, 100}, {"c", "v2", 1, 445, 100}}, 395, 0)},
        {"a snap pushing the earliest clip before 0 is ignored",
         {"d", "b"},
         "v1",
         "b",
         -98,
         0,
         395,
         10,
         landed({{"b", "v1", 0, 402, 100}, {"d", "au1", 2, 2, 100}}, -98, 0)},
        {"locked row: horizontal only", {"c"}, "v2", "c", 10, 4, 5000, 0, landed({{"c", "v2", 1, 60, 100}}, 10, 0)},
        {"row above the first: horizontal only",
         {"a"},
         "v1",
         "a",
         10,
         -1,
         5000,
         0,
         landed({{"a", "v1", 0, 10, 100}}, 10, 0)},
        {"back where it started",
         {"a", "d"},
         "v1",
         "a",
         0,
         0,
         5000,
         0,
         landed({{"a", "v1", 0, 0, 100}, {"d", "au1", 2, 100, 100}}, 0, 0)},
        {"anchor not selected", {"a"}, "v1", "b", 10, 0, 5000, 0, invalid_resolution()},
        {"anchor on another lane", {"a"}, "v2", "a", 10, 0, 5000, 0, invalid_resolution()},
        {"empty selection", {}, "v1", "a", 10, 0, 5000, 0, invalid_resolution()},
    };
    const Sequence sequence = drag_sequence();
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_group_drag(sequence, c.selection, c.anchor_track, c.anchor_clip, c.delta, c.target_row,
                                     c.playhead, c.snap_distance),
                  c.expected)
            << c.name;
    }
    // A refused drag also reports unchanged, so that flag alone does not tell it from an accepted
    // drag that ended where it began; valid does.
    EXPECT_EQ(invalid_resolution(), (GroupDragResolution{.unchanged = true}));
}

// Random lanes, selections and drags: an accepted placement never makes
// clips overlap, never puts one before tick 0 and only uses unlocked lanes
// of each clip's kind.
TEST(ResolveGroupDrag, AcceptedDragsNeverOverlap) {
    // The fixed seed repeats the same rounds with a given standard library. Distributions may draw
    // differently in another one.
    std::mt19937 rng(77);
    // Both bounds are included. The engine is captured by reference so that every draw advances
    // the same one.
    const auto uniform = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<test::LaneSpec> lanes;
        const int lane_count = uniform(2, 5);
        int next = 0;
        for (int l = 0; l < lane_count; ++l) {
            test::LaneSpec lane{
                "t" + std::to_string(l), uniform(0, 1) ? TrackKind::Video : TrackKind::Audio, {}, uniform(0, 5) == 0};
            // Holds the end of the previous clip. Starting each clip at or after it keeps the
            // lanes free of overlap before the drag, without which the final check would prove
            // nothing. A gap of 0 makes clips that touch.
            std::int32_t at = 0;
            for (int i = uniform(0, 5); i > 0; --i) {
                const std::int32_t start = at + uniform(0, 150);
                const std::int32_t duration = uniform(1, 200);
                // The counter runs on across lanes, so ids are unique in the whole sequence, and
                // the lookups by id below depend on that.
                lane.clips.push_back({"c" + std::to_string(next++), start, duration});
                at = start + duration;
            }
            lanes.push_back(std::move(lane));
        }
        const Sequence sequence = make_sequence(lanes);
        const std::vector<PlacedClip> placed = placed_clips(sequence);
        if (placed.empty()) continue;
        Ids selection;
        // Takes about a third of the clips, including ones on locked lanes.
        for (const PlacedClip& clip : placed)
            if (uniform(0, 2) == 0) selection.push_back(clip.clip_id);
        // Keeps the selection from being empty, since its first clip serves as the anchor.
        if (selection.empty()) selection.push_back(placed.front().clip_id);
        // The search always succeeds because the selection was filled from placed, so the iterator
        // is used without a check.
        const auto anchor = std::find_if(placed.begin(), placed.end(),
                                         [&](const PlacedClip& p) { return p.clip_id == selection.front(); });

        // The target row ranges from one above the first lane to one below the last, so drags off
        // the lanes are tried too.
        const GroupDragResolution r =
            resolve_group_drag(sequence, selection, anchor->track_id, anchor->clip_id, uniform(-800, 800),
                               uniform(-1, lane_count), uniform(0, 1000), uniform(0, 30));
        if (!r.valid) continue;
        ++accepted;
        ASSERT_EQ(r.moves.size(), selection.size());

        // All selected clips are taken out before any is put back. Otherwise a moved clip could
        // collide with the old place of another member of its group.
        Sequence after = sequence;
        for (Track& track : after.tracks)
            std::erase_if(track.clips, [&](const Clip& c) { return selection_contains(selection, c.id); });
        for (const ClipMove& move : r.moves) {
            const PlacedClip& before = *std::find_if(placed.begin(), placed.end(),
                                                     [&](const PlacedClip& p) { return p.clip_id == move.clip_id; });
            // Every member moves by the same delta, so the spacing inside the group is kept.
            EXPECT_EQ(move.start, before.start + r.delta);
            EXPECT_GE(move.start, 0);
            const auto lane = std::find_if(after.tracks.begin(), after.tracks.end(),
                                           [&](const Track& t) { return t.id == move.track_id; });
            // Has to stop the test here, because the next lines dereference the iterator.
            ASSERT_NE(lane, after.tracks.end());
            EXPECT_EQ(lane->kind, before.kind);
            EXPECT_FALSE(lane->locked) << "round " << round;
            lane->clips.push_back(make_clip({move.clip_id, move.start, before.duration}));
        }
        // Runs after all moves are placed, so moved clips are tested against each other as well as
        // against the ones that stayed. The clip's own id is passed so that it does not block
        // itself.
        for (const Track& track : after.tracks)
            for (const Clip& clip : track.clips)
                EXPECT_TRUE(span_is_free(track.clips, clip.timeline.start.value, clip.timeline.duration.value,
                                         std::string_view(clip.id)))
                    << "round " << round << " lane " << track.id << " clip " << clip.id;
    }
    // Refused rounds are skipped above, so this makes sure that enough drags were accepted for the
    // checks to mean something.
    EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace morvane::ui::geometry
