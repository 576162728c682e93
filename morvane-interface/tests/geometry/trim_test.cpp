// Trim bounds from footage, neighbours and linked partners; snapping of the
// moving edge; partner ghosts.

#include "morvane/interface/geometry/trim.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "timeline_rows.hpp"

namespace morvane::ui::geometry {
namespace {

using test::kUnlimitedRoom;
using test::lane_color;
using test::make_sequence;

// The highest tick a clip can hold; clips placed just below it show whether sums saturate or wrap.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Row 0 "v1": p [0,50), g [100,200) generated, q [300,400), vl [500,600)
// linked to al. Row 1 "main" (the main track): m1 [0,100), m2 [100,200)
// with 50 ticks of room each side, m3 [200,300) at its first frame. Row 2
// "au": a0 [30,60) generated, al [510,600) with 20 ticks of tail room.
Sequence trim_sequence() {
    // Each clip lists id, start, duration, link, beats, head room and tail room. Clips that stop
    // after the duration get unlimited room on both sides, which is what makes them generated
    // here.
    return make_sequence({
        {"v1",
         TrackKind::Video,
         {{"p", 0, 50}, {"g", 100, 100}, {"q", 300, 100}, {"vl", 500, 100, "L", {}, 1000, 1000}}},
        {"main",
         TrackKind::Video,
         {{"m1", 0, 100, "", {}, 0, 1000}, {"m2", 100, 100, "", {}, 50, 50}, {"m3", 200, 100, "", {}, 0, 1000}}},
        {"au", TrackKind::Audio, {{"a0", 30, 30}, {"al", 510, 90, "L", {}, 1000, 20}}},
    });
}

// Builds the expected result of a trim that found its clip and did not snap. The unchanged flag is
// not derived from the numbers, so a case that ends where it began has to pass true itself.
ClipTrimResolution trimmed(std::int32_t start, std::int32_t length, bool unchanged = false,
                           std::vector<GroupGhost> ghosts = {}) {
    return {.ghosts = std::move(ghosts), .length = length, .new_start = start, .unchanged = unchanged, .valid = true};
}

// Same as trimmed, plus the tick that attracted the edge. It fixes unchanged to false, so it suits
// only snaps that really move the edge.
ClipTrimResolution snapped(std::int32_t start, std::int32_t length, std::int32_t tick,
                           std::vector<GroupGhost> ghosts = {}) {
    ClipTrimResolution r = trimmed(start, length, false, std::move(ghosts));
    r.snap_tick = tick;
    r.has_snap = true;
    return r;
}

// The playhead is a snap target like the clip edges, and most cases park it at 5000, far from
// every clip, to keep it out of the result.
struct TrimCase {
    const char* name;
    std::string track_id;
    std::string clip_id;
    TrimEdge edge;
    std::int32_t delta;
    std::int32_t snap_distance;
    std::int32_t playhead;
    Linkage linkage;
    Magnet magnet;
    ClipTrimResolution expected;
};

TEST(ResolveClipTrim, ClampsSnapsAndMovesPartnersAlong) {
    // The expected partner when vl's end goes out by 20: al keeps its start at 510 and grows from
    // 90 to 110 ticks, its whole tail room.
    const GroupGhost audio_ghost{lane_color(2), 110, 2, 510};
    // The edge first takes the delta, may then snap, and may not go beyond the tightest limit of
    // room, neighbours and partners. In "snap target beyond the bound" the end aims at 645 near
    // the playhead at 640, but al's tail room stops it at 620, so no snap is reported. In "a
    // partner's edge attracts" the start goes to 508 and al's start at 510 pulls it in, moving
    // both clips by 10. Dragging al by -300 stops at -100, where vl meets the end of q at 400.
    const TrimCase cases[] = {
        {"generated start to its neighbour", "v1", "g", TrimEdge::Start, -200, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(50, 150)},
        {"generated end to its neighbour", "v1", "g", TrimEdge::End, 500, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(100, 200)},
        {"generated start to tick 0", "au", "a0", TrimEdge::Start, -100, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(0, 60)},
        {"source at its first frame", "main", "m3", TrimEdge::Start, -30, 5, 5000, Linkage::Off, Magnet::Off,
         trimmed(200, 100, true)},
        {"start past the end keeps one tick", "v1", "g", TrimEdge::Start, 500, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(199, 1)},
        {"end before the start keeps one tick", "v1", "g", TrimEdge::End, -500, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(100, 1)},
        {"magnet: main end over its neighbour", "main", "m2", TrimEdge::End, 80, 0, 5000, Linkage::Off, Magnet::On,
         trimmed(100, 150)},
        {"no magnet: the neighbour stops the end", "main", "m2", TrimEdge::End, 80, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(100, 100, true)},
        {"magnet: main start over its neighbour", "main", "m2", TrimEdge::Start, -80, 0, 5000, Linkage::Off, Magnet::On,
         trimmed(50, 150)},
        {"no magnet: the neighbour stops the start", "main", "m2", TrimEdge::Start, -80, 0, 5000, Linkage::Off,
         Magnet::Off, trimmed(100, 100, true)},
        {"magnet exempts only the main track", "v1", "g", TrimEdge::End, 500, 0, 5000, Linkage::Off, Magnet::On,
         trimmed(100, 200)},
        {"partner with less tail room stops the end", "v1", "vl", TrimEdge::End, 100, 0, 5000, Linkage::On, Magnet::Off,
         trimmed(500, 120, false, {audio_ghost})},
        {"linkage off: no partner, no ghost", "v1", "vl", TrimEdge::End, 100, 0, 5000, Linkage::Off, Magnet::Off,
         trimmed(500, 200)},
        {"snap target beyond the bound", "v1", "vl", TrimEdge::End, 45, 10, 640, Linkage::On, Magnet::Off,
         trimmed(500, 120, false, {audio_ghost})},
        {"a partner's edge attracts", "v1", "vl", TrimEdge::Start, 8, 5, 5000, Linkage::On, Magnet::Off,
         snapped(510, 90, 510, {{lane_color(2), 80, 2, 520}})},
        {"snap within the bound", "v1", "g", TrimEdge::End, 95, 10, 5000, Linkage::Off, Magnet::Off,
         snapped(100, 200, 300)},
        {"the partner trimmed from the other side", "au", "al", TrimEdge::Start, -300, 0, 5000, Linkage::On,
         Magnet::Off, trimmed(410, 190, false, {{lane_color(0), 200, 0, 400}})},
        {"unknown clip", "v1", "zz", TrimEdge::End, 10, 0, 5000, Linkage::On, Magnet::Off, {.unchanged = true}},
        {"unknown lane", "zz", "g", TrimEdge::End, 10, 0, 5000, Linkage::On, Magnet::Off, {.unchanged = true}},
    };
    const Sequence sequence = trim_sequence();
    // The whole result is compared, so a case also fails on a wrong ghost colour or row, or on a
    // snap reported when none took place.
    for (const TrimCase& c : cases) {
        EXPECT_EQ(resolve_clip_trim(sequence, c.track_id, c.clip_id, c.edge, c.delta, c.playhead, c.snap_distance,
                                    c.linkage, c.magnet),
                  c.expected)
            << c.name;
    }
}

// The expected values are found, start, duration, the two rooms, the end of the clip before and
// the start of the clip after. For g those last two are 50, the end of p, and 300, the start of q.
TEST(TrimContext, BoundsComeFromClipsWhollyToOneSide) {
    const Sequence sequence = trim_sequence();
    EXPECT_EQ(trim_context(sequence.tracks, "v1", "g"),
              (TrimContext{true, 100, 100, kUnlimitedRoom, kUnlimitedRoom, 50, 300}));
    // No clip follows vl, so the limit on that side is kTrimLimit; with no clip before, as in the
    // last check, the limit is 0.
    EXPECT_EQ(trim_context(sequence.tracks, "v1", "vl"), (TrimContext{true, 500, 100, 1000, 1000, 400, kTrimLimit}));
    // The clip is looked up only in the named lane: m1 exists, but on "main", so nothing is found
    // and the context stays at its defaults.
    EXPECT_EQ(trim_context(sequence.tracks, "v1", "m1"), TrimContext{});
    // Negative room from a damaged row counts as none.
    const Sequence negative = make_sequence({{"v", TrackKind::Video, {{"c", 10, 10, "", {}, -5, -5}}}});
    EXPECT_EQ(trim_context(negative.tracks, "v", "c"), (TrimContext{true, 10, 10, 0, 0, 0, kTrimLimit}));
}

// With the magnet on, a start trim of the main track keeps the clip's start
// and moves the clips after it, so the first clip's start goes out as far as
// its footage allows, like any later one, and so does a linked partner's on
// another lane. Row 0 "v1": o [0,100). Row 1 "main": f [0,100) with 40
// ticks of head room, linked to af, then n [100,200). Row 2 "au": af
// [0,100) with `partner_room` ticks of head room, then an [100,200).
TEST(ResolveClipTrim, TheMainTracksFirstStartGoesOutWithTheMagnet) {
    // partner_room becomes the head room of af, so a case can decide whether the dragged clip's
    // footage or its partner's is the tighter limit.
    struct Case {
        const char* name;
        std::string track_id;
        std::string clip_id;
        std::int32_t partner_room;
        Linkage linkage;
        Magnet magnet;
        ClipTrimResolution expected;
    };
    const auto ghost = [](std::int32_t start, std::int32_t length) {
        return std::vector<GroupGhost>{{lane_color(2), length, 2, start}};
    };
    // Used when af on row 2 is the clip dragged, so the ghost belongs to f on row 1.
    const auto main_ghost = [](std::int32_t start, std::int32_t length) {
        return std::vector<GroupGhost>{{lane_color(1), length, 1, start}};
    };
    // A start of -40 is a legal result with the magnet on and says how far the edge went out, not
    // where the clip will lie. With a partner room of 25, f's own 40 ticks do not help and both
    // stop at -25. Without the magnet tick 0 stops the trim, and the partner's ghost is still
    // returned although nothing changed.
    const Case cases[] = {
        {"magnet: to its footage's edge", "main", "f", 40, Linkage::Off, Magnet::On, trimmed(-40, 140)},
        {"magnet: the partner goes along", "main", "f", 40, Linkage::On, Magnet::On,
         trimmed(-40, 140, false, ghost(-40, 140))},
        {"magnet: the partner's footage stops both", "main", "f", 25, Linkage::On, Magnet::On,
         trimmed(-25, 125, false, ghost(-25, 125))},
        {"magnet: the partner dragged ripples too", "au", "af", 40, Linkage::On, Magnet::On,
         trimmed(-40, 140, false, main_ghost(-40, 140))},
        {"no magnet: tick 0 stops it", "main", "f", 40, Linkage::On, Magnet::Off, trimmed(0, 100, true, ghost(0, 100))},
        {"magnet: an overlay's first start stops at tick 0", "v1", "o", 40, Linkage::Off, Magnet::On,
         trimmed(0, 100, true)},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because the partner's head room differs. The clips n and an follow
        // directly, so there is something on both lanes for a ripple to move.
        const Sequence sequence = make_sequence({
            {"v1", TrackKind::Video, {{"o", 0, 100, "", {}, 40, 40}}},
            {"main", TrackKind::Video, {{"f", 0, 100, "L", {}, 40, 0}, {"n", 100, 100}}},
            {"au", TrackKind::Audio, {{"af", 0, 100, "L", {}, c.partner_room, 0}, {"an", 100, 100}}},
        });
        // The delta of -100 is larger than any room used here, so the limit decides each result.
        // Snapping cannot interfere, with a snap distance of 0 and the playhead at 5000.
        EXPECT_EQ(
            resolve_clip_trim(sequence, c.track_id, c.clip_id, TrimEdge::Start, -100, 5000, 0, c.linkage, c.magnet),
            c.expected)
            << c.name;
    }
}

TEST(ResolveClipTrim, ClipsNearTheTickLimitSaturate) {
    const Sequence sequence = make_sequence({{"v", TrackKind::Video, {{"n", kMax - 100, 50}}}});
    // Playhead 0, no snap distance, no partners and no magnet leave the clip's own limits as the
    // only influence.
    const auto trim = [&](TrimEdge edge, std::int32_t delta) {
        return resolve_clip_trim(sequence, "v", "n", edge, delta, 0, 0, Linkage::Off, Magnet::Off);
    };
    // Already past the limit of an end trim: it may shrink, not grow, and is
    // never pulled back below its own end.
    EXPECT_EQ(trim(TrimEdge::End, 10), trimmed(kMax - 100, 50, true));
    // The clip is [kMax - 100, kMax - 50), and shrinking it by 10 is an ordinary trim to 40 ticks
    // even this close to the limit.
    EXPECT_EQ(trim(TrimEdge::End, -10), trimmed(kMax - 100, 40));
    EXPECT_EQ(trim(TrimEdge::End, kMax), trimmed(kMax - 100, 50, true));
    // The start stops one tick before the end at kMax - 50, which is kMax - 51. Adding the delta
    // in 32 bits would wrap to a negative tick instead.
    EXPECT_EQ(trim(TrimEdge::Start, kMax), trimmed(kMax - 51, 1));
    // The smallest delta cannot be negated in 32 bits. The trim ends where the head room does,
    // which here comes before tick 0, so the clip grows by exactly kUnlimitedRoom.
    EXPECT_EQ(trim(TrimEdge::Start, std::numeric_limits<std::int32_t>::min()),
              trimmed(kMax - 100 - kUnlimitedRoom, 50 + kUnlimitedRoom));
}

// Random valid lanes (no overlaps, every clip at least a tick long), some
// near the end of the tick range, with linked pairs across two lanes.
TEST(ResolveClipTrim, RandomTrimsStayInsideTheirBounds) {
    // The fixed seed repeats the same rounds on every run with the same standard library, so a
    // failing round number can be found again. Other libraries may turn the same generator output
    // into different values, as the distribution's method is not fixed by the standard.
    std::mt19937 rng(20240611);
    const auto uniform = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
    };
    // No room, some room and unlimited room are equally likely, so footage, neighbours and
    // partners each get to be the limit that stops a trim.
    const auto room = [&] {
        switch (uniform(0, 2)) {
            case 0: return 0;
            case 1: return uniform(1, 400);
            default: return kUnlimitedRoom;
        }
    };
    for (int round = 0; round < 3000; ++round) {
        // Every third round begins 5000 ticks below the maximum. Six clips take at most 6 * (200 +
        // 300) = 3000 ticks, so the generated lanes themselves never overflow.
        const std::int32_t base = round % 3 == 0 ? kMax - 5000 : 0;
        std::vector<test::LaneSpec> lanes = {{"v", TrackKind::Video, {}}, {"a", TrackKind::Audio, {}}};
        for (int lane = 0; lane < 2; ++lane) {
            std::int32_t at = base;
            const int count = uniform(1, 6);
            for (int i = 0; i < count; ++i) {
                // Starting from the previous clip's end keeps the lane in order and free of
                // overlaps; a gap of 0 makes two clips touch.
                const std::int32_t start = at + uniform(0, 200);
                const std::int32_t duration = uniform(1, 300);
                // The link is numbered by position, so a clip has a partner only if the clip at
                // the same position in the other lane also drew a link. This leaves some links
                // with a single member, and no link occurs twice in one lane.
                const std::string link = uniform(0, 1) ? "L" + std::to_string(i) : "";
                lanes[lane].clips.push_back(
                    {std::string(1, "va"[lane]) + std::to_string(i), start, duration, link, {}, room(), room()});
                at = start + duration;
            }
        }
        const Sequence sequence = make_sequence(lanes);
        const bool near_limit = base != 0;

        for (std::size_t row = 0; row < 2; ++row) {
            for (const Clip& clip : sequence.tracks[row].clips) {
                const TrimContext context = trim_context(sequence.tracks, sequence.tracks[row].id, clip.id);
                ASSERT_TRUE(context.found);
                for (const TrimEdge edge : {TrimEdge::Start, TrimEdge::End}) {
                    for (const Neighbours n : {Neighbours::Bound, Neighbours::Exempt}) {
                        // A range has to contain 0 whether neighbours count or not: leaving the
                        // edge where it is must be allowed, and otherwise clamping would move a
                        // clip that nobody dragged.
                        const TrimRange range = trim_range(context, edge, n);
                        EXPECT_LE(range.lower, 0) << "round " << round << " clip " << clip.id;
                        EXPECT_GE(range.upper, 0) << "round " << round << " clip " << clip.id;
                    }
                }

                const TrimEdge edge = uniform(0, 1) ? TrimEdge::Start : TrimEdge::End;
                // Near the limit about half of the deltas come from the full 32-bit range to
                // provoke overflow. The others stay within 2000 ticks, enough to reach neighbours
                // and limited footage.
                const std::int32_t delta = near_limit && uniform(0, 1)
                                               ? uniform(std::numeric_limits<std::int32_t>::min(), kMax)
                                               : uniform(-2000, 2000);
                // The playhead lies 300 ticks into the lanes, so snapping to it or to clip edges
                // often takes part. The magnet stays off because the check for free space below
                // relies on neighbours being a limit.
                const ClipTrimResolution r = resolve_clip_trim(sequence, sequence.tracks[row].id, clip.id, edge, delta,
                                                               base + 300, uniform(0, 40), Linkage::On, Magnet::Off);
                ASSERT_TRUE(r.valid);
                // The invariants hold for the dragged clip and its partners alike: no negative
                // start, at least one tick long, and no overlap. The clip's own id is passed so
                // that its old span in the untouched sequence does not count as an obstacle.
                const auto check = [&](std::size_t lane, const std::string& id, std::int32_t start,
                                       std::int32_t length) {
                    EXPECT_GE(start, 0) << "round " << round << " clip " << id;
                    EXPECT_GE(length, 1) << "round " << round << " clip " << id;
                    EXPECT_TRUE(span_is_free(sequence.tracks[lane].clips, start, length, std::string_view(id)))
                        << "round " << round << " clip " << id;
                };
                check(row, clip.id, r.new_start, r.length);
                // The start may not go out further than the footage before it, nor below tick 0,
                // whichever edge was dragged and whether or not it snapped.
                EXPECT_GE(r.new_start, std::max(0, clip.timeline.start.value - std::max(clip.head_room, 0)));
                for (const GroupGhost& ghost : r.ghosts) {
                    const auto lane = static_cast<std::size_t>(ghost.row);
                    // A ghost carries its row but no clip id, so the partner is found through the
                    // shared link, which matches at most one clip in that lane.
                    for (const Clip& partner : sequence.tracks[lane].clips)
                        if (partner.link_id == clip.link_id) check(lane, partner.id, ghost.start, ghost.duration);
                }
            }
        }
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
