// Placing clips: add, move, trim, split, remove, shift and ripple delete.

#include "edit_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morvane::models::testing {
namespace {

// The timeline and `media24` run at 24/1, `media30` at 30/1 and the still image at 25/1. A length
// converts by the ratio of the rates: 50 source ticks at 30/1 fill 40 timeline ticks.
constexpr Rational k30{30, 1};
constexpr Rational k25{25, 1};
constexpr Rational k24{24, 1};

// A clip stored straight into a track, bypassing every check, to build the
// damaged tracks only a bad file could produce.
void plant(Project& p, TrackId track, Clip clip) {
    // The id is copied before the clip is moved into the map, because it is needed again for the
    // index below.
    const ClipId id = clip.id;
    p.timeline.track_mut(track)->clips.emplace(id, std::move(clip));
    // The track's map and the index must both know the clip. With the map alone, a lookup by id
    // would not find the track that holds it.
    p.timeline.clip_index.emplace(id, track);
}

// Each call takes a fresh id, and the timeline range is stored as given instead of being worked
// out from the source. That allows combinations `add_clip` would refuse, such as a timeline range
// at 30/1 or one of zero length.
Clip planted_media(MediaId media, TimeRange source, TimeRange timeline) {
    return Clip(ClipId::next(), ClipSource::media(media, source), timeline);
}

// ---------------------------------------------------------------- refusals

TEST(PlacementRefusals, AddClip) {
    Stage s;
    const ModelError tl_rate = ModelError::rate_mismatch(k24, k30);
    // Read from top to bottom, the rows give the order of checks: media, source rate, timeline
    // rate, length, source bounds, track, track kind and overlap. Most rows carry a later fault as
    // well, so swapping two checks changes the reported error.
    expect_refusals(
        s.project,
        {
            {"unknown media beats every later check",
             [&](Project& p) {
                 // Every argument is wrong here: the track, the media, the rates and the empty
                 // source. The media comes first because the source rate can't be judged without
                 // it.
                 return error_of(
                     add_clip(p, TrackId(999999), MediaId(999999), range_at(k30, 0, 0), RationalTime{0, k30}));
             },
             ModelError::unknown_media(MediaId(999999))},
            {"source start at another rate than the media's",
             [&](Project& p) {
                 return error_of(add_clip(p, s.v2, s.media24, range_at(k30, 0, 0), RationalTime{0, k30}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"timeline start at another rate, before the length check",
             [&](Project& p) {
                 // The source rate is right this time but its length is zero, so the rate of the
                 // timeline start is seen to be checked before the length.
                 return error_of(add_clip(p, s.v2, s.media24, range_at(k24, 0, 0), RationalTime{0, k30}));
             },
             tl_rate},
            {"empty source, before the track lookup",
             [&](Project& p) { return error_of(add_clip(p, TrackId(999999), s.media24, range_at(k24, 0, 0), tl(0))); },
             ModelError::invalid_time_range()},
            {"negative source start",
             [&](Project& p) { return error_of(add_clip(p, s.v2, s.media24, range_at(k24, -1, 10), tl(0))); },
             ModelError::source_out_of_bounds()},
            {"source one tick past the media's end, before the track lookup",
             [&](Project& p) {
                 // The media has 1000 ticks. 900 + 101 = 1001 passes the end by one, while 900 +
                 // 100 is accepted in `BoundsAndLengths`.
                 return error_of(add_clip(p, TrackId(999999), s.media24, range_at(k24, 900, 101), tl(0)));
             },
             ModelError::source_out_of_bounds()},
            {"negative source start of a still image",
             [&](Project& p) { return error_of(add_clip(p, s.v2, s.still, range_at(k25, -1, 10), tl(0))); },
             ModelError::source_out_of_bounds()},
            {"unknown track",
             [&](Project& p) { return error_of(add_clip(p, TrackId(999999), s.media24, range_at(k24, 0, 10), tl(0))); },
             ModelError::unknown_track(TrackId(999999))},
            {"media on a text track",
             [&](Project& p) { return error_of(add_clip(p, s.t1, s.media24, range_at(k24, 0, 10), tl(500))); },
             ModelError::track_kind_mismatch(s.t1, TrackKind::Text)},
            {"overlapping by one tick",
             [&](Project& p) { return error_of(add_clip(p, s.v1, s.media24, range_at(k24, 0, 10), tl(339))); },
             ModelError::clip_overlap(s.v1)},
        });
}

TEST(PlacementRefusals, AddClipOntoATrackHoldingAClipAtAnotherRate) {
    Stage s;
    // The stray clip covers 0..10 and the new one would start at 500, so they are far apart. The
    // add is refused all the same, because ranges at different rates cannot be compared for
    // overlap.
    plant(s.project, s.v2, planted_media(s.media30, range_at(k30, 0, 10), range_at(k30, 0, 10)));
    expect_refusals(
        s.project,
        {
            {"the overlap test reports the stray rate",
             [&](Project& p) { return error_of(add_clip(p, s.v2, s.media24, range_at(k24, 0, 10), tl(500))); },
             ModelError::rate_mismatch(k24, k30)},
        });
}

TEST(PlacementRefusals, AddGenerated) {
    Stage s;
    Generator::Text bad_text{"x", TextStyle{}};
    // NaN here and infinity in `narrowed` cover both kinds of non-finite value. A check written
    // only as a comparison with a limit could let NaN through, since comparisons with NaN are
    // false.
    bad_text.style.size = std::numeric_limits<float>::quiet_NaN();
    // A double narrowed to float becomes infinite.
    const float narrowed = static_cast<float>(1e39);
    const ModelError non_finite = param_error("generator: non-finite value");
    // The order here is start rate, length, generator values, track, track kind and overlap. The
    // last row places 49..59 against the title at 0..50, which share the single tick 49.
    expect_refusals(
        s.project,
        {
            {"start at another rate, before the length check",
             [&](Project& p) { return error_of(add_generated(p, s.t1, Generator::Text{}, range_at(k30, 0, 0))); },
             ModelError::rate_mismatch(k24, k30)},
            {"empty range",
             [&](Project& p) {
                 // The track is unknown too, so this row shows that the empty range is found
                 // before the track is looked up.
                 return error_of(add_generated(p, TrackId(999999), Generator::Text{}, tl_range(100, 0)));
             },
             ModelError::invalid_time_range()},
            {"non-finite text size, before the track lookup",
             [&](Project& p) { return error_of(add_generated(p, TrackId(999999), bad_text, tl_range(100, 10))); },
             non_finite},
            {"shape size narrowed from a double to infinity",
             [&](Project& p) {
                 // One infinite number is enough to refuse the shape, even though the other one is
                 // an ordinary 1.0f.
                 return error_of(add_generated(p, s.s1, Generator::Shape{Shape::Ellipse, kOpaqueWhite, narrowed, 1.0f},
                                               tl_range(100, 10)));
             },
             non_finite},
            {"unknown track",
             [&](Project& p) {
                 return error_of(add_generated(p, TrackId(999999), Generator::Text{}, tl_range(100, 10)));
             },
             ModelError::unknown_track(TrackId(999999))},
            {"text on a sticker track",
             [&](Project& p) { return error_of(add_generated(p, s.s1, Generator::Text{}, tl_range(100, 10))); },
             ModelError::track_kind_mismatch(s.s1, TrackKind::Sticker)},
            {"a generator on a video track",
             [&](Project& p) { return error_of(add_generated(p, s.v2, Generator::SolidColor{}, tl_range(100, 10))); },
             ModelError::track_kind_mismatch(s.v2, TrackKind::Video)},
            {"overlap",
             [&](Project& p) { return error_of(add_generated(p, s.t1, Generator::Text{}, tl_range(49, 10))); },
             ModelError::clip_overlap(s.t1)},
        });
}

TEST(PlacementRefusals, MoveClip) {
    Stage s;
    // Gives `v2` a clip at 0..10, so that moving `c` to 5 on that track has something to hit.
    ASSERT_TRUE(add_clip(s.project, s.v2, s.media24, range_at(k24, 0, 10), tl(0)));
    // `a` moved to 250 would cover 250..350 and run into `c` at 300..340. The move to the text
    // track goes to 1000, where nothing is in the way, so the track kind is the one reason left to
    // refuse it.
    expect_refusals(
        s.project,
        {
            {"start at another rate beats a negative start and an unknown clip",
             [&](Project& p) {
                 // Rate, sign and clip id are all wrong. The rate is compared first, since a tick
                 // value means nothing on this timeline until its rate is known to match.
                 return error_of(move_clip(p, ClipId(999999), s.v1, RationalTime{-1, k30}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"negative start beats an unknown clip",
             [&](Project& p) { return error_of(move_clip(p, ClipId(999999), s.v1, tl(-1))); },
             ModelError::invalid_time_range()},
            {"unknown clip beats an unknown track",
             [&](Project& p) { return error_of(move_clip(p, ClipId(999999), TrackId(999999), tl(0))); },
             ModelError::unknown_clip(ClipId(999999))},
            {"unknown target track", [&](Project& p) { return error_of(move_clip(p, s.a, TrackId(999999), tl(0))); },
             ModelError::unknown_track(TrackId(999999))},
            {"media clip onto a text track", [&](Project& p) { return error_of(move_clip(p, s.a, s.t1, tl(1000))); },
             ModelError::track_kind_mismatch(s.t1, TrackKind::Text)},
            {"onto its right neighbour within the track",
             [&](Project& p) { return error_of(move_clip(p, s.a, s.v1, tl(250))); }, ModelError::clip_overlap(s.v1)},
            {"over a clip of another track", [&](Project& p) { return error_of(move_clip(p, s.c, s.v2, tl(5))); },
             ModelError::clip_overlap(s.v2)},
        });
}

TEST(PlacementRefusals, MoveClipWithinItsTrackExcludesOnlyItself) {
    Stage s;
    // Moving `audio` within its own track never collides with itself...
    ASSERT_TRUE(move_clip(s.project, s.audio, s.a1, tl(50)));
    // ...but a move of `b` onto `a` does.
    Project before = s.project;
    // At 99 the clip would cover 99..199 and share tick 99 with `a`. Its own old range 100..200 is
    // left out of the test, but its neighbours are not.
    EXPECT_EQ(move_clip(s.project, s.b, s.v1, tl(99)).error(), ModelError::clip_overlap(s.v1));
    EXPECT_TRUE(s.project == before);
}

TEST(PlacementRefusals, TrimClip) {
    Stage s;
    // The damage goes into a second stage so that the first table runs on a sound project, where
    // `b` and `c` can still be trimmed normally.
    Stage damaged;
    damaged.clip(damaged.b).speed = Rational{0, 1};
    damaged.project.media_pool.erase(damaged.media30);
    // `a` stretched to 0..101 meets `b` at 100. For `c`, starting at 299 would need source before
    // tick 0, and 241 timeline ticks would need about 301 source ticks at 30/1 (241 * 30 / 24 =
    // 301.25).
    expect_refusals(
        s.project,
        {
            {"empty range beats an unknown clip",
             [&](Project& p) { return error_of(trim_clip(p, ClipId(999999), tl_range(0, 0))); },
             ModelError::invalid_time_range()},
            {"unknown clip beats a start at another rate",
             [&](Project& p) { return error_of(trim_clip(p, ClipId(999999), range_at(k30, 0, 10))); },
             ModelError::unknown_clip(ClipId(999999))},
            {"start at another rate", [&](Project& p) { return error_of(trim_clip(p, s.a, range_at(k30, 0, 10))); },
             ModelError::rate_mismatch(k24, k30)},
            {"tail into the right neighbour", [&](Project& p) { return error_of(trim_clip(p, s.a, tl_range(0, 101))); },
             ModelError::clip_overlap(s.v1)},
            {"head before the media's first tick",
             [&](Project& p) { return error_of(trim_clip(p, s.c, tl_range(299, 41))); },
             ModelError::source_out_of_bounds()},
            {"tail past the media's end", [&](Project& p) { return error_of(trim_clip(p, s.c, tl_range(300, 241))); },
             ModelError::source_out_of_bounds()},
        });
    // Both ranges lie inside the clips' old ranges, so neither overlap nor source bounds can
    // refuse them and the stored damage is what gets reported.
    expect_refusals(damaged.project,
                    {
                        {"media gone from the pool",
                         [&](Project& p) { return error_of(trim_clip(p, damaged.c, tl_range(300, 10))); },
                         ModelError::unknown_media(damaged.media30)},
                        {"stored speed with a zero part",
                         [&](Project& p) { return error_of(trim_clip(p, damaged.b, tl_range(110, 10))); },
                         param_error("speed must be positive")},
                    });
}

TEST(PlacementRefusals, SplitClip) {
    Stage s;
    Stage damaged;
    damaged.project.media_pool.erase(damaged.media30);
    // This time the zero is in the denominator, where the trim test has it in the numerator. Both
    // give the same error, before the value is used in a division.
    damaged.clip(damaged.b).speed = Rational{1, 0};
    Clip& one_tick = damaged.clip(damaged.a);
    // The source shrinks to one tick while the timeline range keeps its 100. Each part of a split
    // needs at least one source tick, so this clip can't be divided although tick 50 lies well
    // inside it.
    one_tick.content.as_media()->source.duration.value = 1;
    // The tick must lie strictly inside the clip. For `a` at 0..100, both 0 and 100 are refused,
    // because one of the two parts would be empty.
    expect_refusals(s.project,
                    {
                        {"unknown clip beats a tick at another rate",
                         [&](Project& p) {
                             return error_of(split_clip(p, ClipId(999999), RationalTime{50, k30}));
                         },
                         ModelError::unknown_clip(ClipId(999999))},
                        {"tick at another rate beats a tick outside",
                         [&](Project& p) {
                             // Tick 0 is also the clip's start and would be refused for that, so
                             // the row shows that the rate is compared first.
                             return error_of(split_clip(p, s.a, RationalTime{0, k30}));
                         },
                         ModelError::rate_mismatch(k24, k30)},
                        {"at the clip's start", [&](Project& p) { return error_of(split_clip(p, s.a, tl(0))); },
                         ModelError::invalid_time_range()},
                        {"at the clip's end", [&](Project& p) { return error_of(split_clip(p, s.a, tl(100))); },
                         ModelError::invalid_time_range()},
                        {"before the clip", [&](Project& p) { return error_of(split_clip(p, s.b, tl(50))); },
                         ModelError::invalid_time_range()},
                    });
    // The ticks 310, 50 and 150 are each strictly inside their clip, so the position check passes
    // and the damage behind it is reached.
    expect_refusals(
        damaged.project,
        {
            {"media gone from the pool", [&](Project& p) { return error_of(split_clip(p, damaged.c, tl(310))); },
             ModelError::unknown_media(damaged.media30)},
            {"a source of one tick", [&](Project& p) { return error_of(split_clip(p, damaged.a, tl(50))); },
             ModelError::invalid_time_range()},
            {"stored speed with a zero part", [&](Project& p) { return error_of(split_clip(p, damaged.b, tl(150))); },
             param_error("speed must be positive")},
        });
}

TEST(PlacementRefusals, SplitOnADamagedTrackLeavesTheLeftPartWhole) {
    Stage s;
    // A stray clip overlapping the right half of `c`: the right part cannot
    // be inserted, so the left part must not stay shortened.
    plant(s.project, s.v1, planted_media(s.media24, range_at(k24, 0, 5), tl_range(330, 5)));
    // The right part would be 310..340 and hits the stray clip at 330..335, while the left part
    // 300..310 is free. The refusal therefore comes from the second half of the edit, when
    // shortening the left part must not remain in effect.
    expect_refusals(s.project,
                    {
                        {"right part refused", [&](Project& p) { return error_of(split_clip(p, s.c, tl(310))); },
                         ModelError::clip_overlap(s.v1)},
                    });
}

TEST(PlacementRefusals, ShiftClips) {
    Stage s;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // With `from` at 300, `c` is the earliest clip to move. Adding kMax - 299 would give kMax + 1,
    // and adding -101 would give 199, inside `b`, which ends at 200. From 100 by -101, `b` would
    // land on -1 and also cut into `a`; the range error wins.
    expect_refusals(
        s.project,
        {
            {"from at another rate beats the amount's rate",
             [&](Project& p) {
                 // Three faults at once: both rates are wrong and the amount is zero. The 30/1 in
                 // the expected error shows that `from` is the first to be compared.
                 return error_of(shift_clips(p, s.v1, RationalTime{0, k30}, RationalTime{0, k25}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"amount at another rate beats a zero amount",
             [&](Project& p) {
                 return error_of(shift_clips(p, s.v1, tl(0), RationalTime{0, k25}));
             },
             ModelError::rate_mismatch(k24, k25)},
            {"zero amount beats an unknown track",
             [&](Project& p) { return error_of(shift_clips(p, TrackId(999999), tl(0), tl(0))); },
             ModelError::invalid_time_range()},
            {"unknown track", [&](Project& p) { return error_of(shift_clips(p, TrackId(999999), tl(0), tl(5))); },
             ModelError::unknown_track(TrackId(999999))},
            {"earliest moving clip before 0 (also cutting in) is a range error",
             [&](Project& p) { return error_of(shift_clips(p, s.v1, tl(100), tl(-101))); },
             ModelError::invalid_time_range()},
            {"earliest moving clip beyond 64 bits",
             [&](Project& p) { return error_of(shift_clips(p, s.v1, tl(300), tl(kMax - 299))); },
             ModelError::invalid_time_range()},
            {"cutting into the clip that stays",
             [&](Project& p) { return error_of(shift_clips(p, s.v1, tl(300), tl(-101))); },
             ModelError::clip_overlap(s.v1)},
        });

    Stage damaged;
    plant(damaged.project, damaged.v2, planted_media(damaged.media24, range_at(k24, 0, 5), tl_range(0, 5)));
    // The start is stored at 30/1. Shifting from tick 1 leaves the clip at 0 in place and makes
    // this one a moving clip, whose rate doesn't match the amount.
    plant(damaged.project, damaged.v2, planted_media(damaged.media24, range_at(k24, 0, 5), range_at(k30, 100, 5)));
    Stage far;
    plant(far.project, far.v2, planted_media(far.media24, range_at(k24, 0, 5), tl_range(10, 5)));
    // The earliest moving clip goes from 10 to 15 without trouble, but this one would reach kMax +
    // 2. A clip after the earliest gets its own error, `time_overflow`, where the earliest one
    // gives an invalid range.
    plant(far.project, far.v2, planted_media(far.media24, range_at(k24, 0, 1), tl_range(kMax - 3, 1)));
    expect_refusals(damaged.project,
                    {
                        {"a moving clip at another rate",
                         [&](Project& p) { return error_of(shift_clips(p, damaged.v2, tl(1), tl(5))); },
                         ModelError::rate_mismatch(k24, k30)},
                    });
    expect_refusals(far.project, {
                                     {"a later moving clip would pass 64 bits",
                                      [&](Project& p) { return error_of(shift_clips(p, far.v2, tl(0), tl(5))); },
                                      ModelError::time_overflow()},
                                 });
}

TEST(PlacementRefusals, RippleDelete) {
    Stage s;
    expect_refusals(s.project,
                    {
                        {"unknown clip", [&](Project& p) { return error_of(ripple_delete(p, ClipId(999999))); },
                         ModelError::unknown_clip(ClipId(999999))},
                    });
    Stage damaged;
    plant(damaged.project, damaged.v2, planted_media(damaged.media24, range_at(k24, 0, 5), tl_range(0, 5)));
    plant(damaged.project, damaged.v2, planted_media(damaged.media24, range_at(k24, 0, 5), range_at(k30, 100, 5)));
    // `planted_media` makes the ids, so the clip to delete is found by its place in timeline
    // order.
    const ClipId first = damaged.project.timeline.track(damaged.v2)->clips_ordered().front()->id;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    Stage low;
    // Near the lower end of 64 bits, deleting this clip pulls later ones left by its 5 ticks. The
    // next clip starts at kMin + 2 and would land on kMin - 3. It has zero length, which is enough
    // because it is the start that overflows.
    const Clip deep = planted_media(low.media24, range_at(k24, 0, 5), tl_range(kMin + 1, 5));
    plant(low.project, low.v2, deep);
    plant(low.project, low.v2, planted_media(low.media24, range_at(k24, 0, 5), tl_range(kMin + 2, 0)));
    expect_refusals(damaged.project,
                    {
                        {"a later clip at another rate", [&](Project& p) { return error_of(ripple_delete(p, first)); },
                         ModelError::rate_mismatch(k24, k30)},
                    });
    expect_refusals(low.project,
                    {
                        {"a later clip would move below 64 bits",
                         [&](Project& p) { return error_of(ripple_delete(p, deep.id)); }, ModelError::time_overflow()},
                    });
}

TEST(PlacementRefusals, RemoveClipOfAnUnknownIdChangesNothing) {
    Stage s;
    const Project before = s.project;
    // An unknown id is reported by an empty result, not by a `ModelError` as in `ripple_delete`.
    EXPECT_FALSE(remove_clip(s.project, ClipId(999999)).has_value());
    EXPECT_TRUE(s.project == before);
}

// ---------------------------------------------------------------- add

TEST(AddClip, BoundsAndLengths) {
    Stage s;
    // A source ending exactly at the media's end is inside.
    const auto at_end = add_clip(s.project, s.v2, s.media24, range_at(k24, 900, 100), tl(0));
    ASSERT_TRUE(at_end);
    // A still image is unbounded above.
    const auto image = add_clip(s.project, s.v2, s.still, range_at(k25, 5000, 250), tl(100));
    ASSERT_TRUE(image);
    // 250 ticks at 25/1 are ten seconds, which is 240 ticks at 24/1. Only the length is converted;
    // the source start of 5000 has no effect on the timeline range.
    EXPECT_EQ(s.project.clip(*image)->timeline, tl_range(100, 240));
    // 30 ticks at 30/1 are 24 at 24/1; one tick at 1000/1 still makes one tick.
    const auto thirty = add_clip(s.project, s.v2, s.media30, range_at(k30, 0, 30), tl(400));
    ASSERT_TRUE(thirty);
    EXPECT_EQ(s.project.clip(*thirty)->timeline, tl_range(400, 24));
    // A media rate far above the timeline's. One of its ticks is 24 / 1000 = 0.024 of a timeline
    // tick, so a plain conversion would give an empty clip, and the length is held at a minimum of
    // one.
    const MediaId fast = s.project.add_media(MediaSource{MediaId::next(), "/m/f.mp4", 8, 8, Rational{1000, 1},
                                                         RationalTime{1000, Rational{1000, 1}}, false, false});
    const auto tiny = add_clip(s.project, s.v2, fast, range_at({1000, 1}, 0, 1), tl(500));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(s.project.clip(*tiny)->timeline, tl_range(500, 1));
    // Abutting both neighbours is fine.
    EXPECT_TRUE(add_clip(s.project, s.v1, s.media24, range_at(k24, 0, 100), tl(200)));
}

TEST(AddClip, NewClipsCarryTheNewClipPropertiesAndFreshIds) {
    Stage s;
    // A negative timeline start is accepted when adding, although `move_clip` refuses one.
    const auto id = add_clip(s.project, s.v2, s.media24, range_at(k24, 10, 20), RationalTime{-5, k24});
    ASSERT_TRUE(id);
    // Comparing with a clip built by the plain constructor covers every property at once, so a new
    // clip with a changed default would fail here.
    Clip expected(*id, ClipSource::media(s.media24, range_at(k24, 10, 20)), tl_range(-5, 20));
    EXPECT_EQ(*s.project.clip(*id), expected);
    EXPECT_EQ(s.project.timeline.track_of(*id), s.v2);

    // A project put together with ids the counter has not passed yet: a new
    // clip must not take over an existing one's id.
    Stage other;
    // Taking an id here shows where the counter stands. The planted clip then gets the value after
    // it, the one a plain call would hand out next.
    const ClipId next = ClipId::next();
    plant(other.project, other.v2,
          Clip(ClipId(next.value() + 1), ClipSource::media(other.media24, range_at(k24, 0, 5)), tl_range(0, 5)));
    const auto fresh = add_generated(other.project, other.t1, Generator::Text{}, tl_range(60, 5));
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, ClipId(next.value() + 1));
    // The planted clip is on another track than the new one, so a check within one track would
    // miss the clash. Ids must be unique across the project because a single index covers all
    // tracks.
    EXPECT_EQ(other.project.timeline.track(other.v2)->clips.size(), 1u);
}

// ---------------------------------------------------------------- move and trim

TEST(MoveClip, KeepsIdLengthAndPropertiesAcrossTracks) {
    Stage s;
    // A value other than the default, so that a move which rebuilt the clip instead of carrying it
    // over would be noticed.
    s.clip(s.c).fade_in = 3;
    Clip before = s.clip(s.c);
    ASSERT_TRUE(move_clip(s.project, s.c, s.v2, tl(7)));
    EXPECT_EQ(s.project.timeline.track_of(s.c), s.v2);
    // The clip must leave the old track's map as well as enter the new one; otherwise one id would
    // be stored twice.
    EXPECT_FALSE(s.project.timeline.track(s.v1)->clips.contains(s.c));
    before.timeline = tl_range(7, 40);
    EXPECT_EQ(*s.project.clip(s.c), before);
    // Within its track, onto its own old range.
    ASSERT_TRUE(move_clip(s.project, s.c, s.v2, tl(20)));
    EXPECT_EQ(s.project.clip(s.c)->timeline, tl_range(20, 40));
}

TEST(TrimClip, SourceFollowsHeadAndLengthUnderSpeedAndReversal) {
    struct Case {
        const char* name;
        Rational speed;
        bool reversed;
        TimeRange range;
        TimeRange source;  // expected, at 24/1; the clip shows 100..200
    };
    // A reversed clip plays its source from 199 down to 100. Cutting 10 ticks off the head drops
    // 190..199 and keeps the start at 100, while cutting them off the tail drops 100..109 and
    // moves the start to 110.
    const Case cases[] = {
        {"tail only", {1, 1}, false, tl_range(100, 50), range_at(k24, 100, 50)},
        {"head by 10", {1, 1}, false, tl_range(110, 90), range_at(k24, 110, 90)},
        // The clip's 100 ticks at 2/1 play 100..199 held at 199: the 40 left
        // play 120..198.
        {"head by 10 at 2/1 advances 20", {2, 1}, false, tl_range(110, 40), range_at(k24, 120, 79)},
        {"head out by 10", {1, 1}, false, tl_range(90, 100), range_at(k24, 90, 100)},
        {"reversed head by 10 keeps the source start", {1, 1}, true, tl_range(110, 90), range_at(k24, 100, 90)},
        {"reversed tail by 10 moves the source start", {1, 1}, true, tl_range(100, 90), range_at(k24, 110, 90)},
        // Ticks 1 and 2 play source ticks 0 and 1 (2/3 and 4/3, truncated).
        {"speed 2/3 truncates", {2, 3}, false, tl_range(101, 2), range_at(k24, 100, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // Removing `a` frees 0..100, which the row that pulls the head out to 90 needs. With `a`
        // in place it would be refused for overlap.
        ASSERT_TRUE(remove_clip(s.project, s.a));
        // Written straight to the field, so the clip keeps its 100 timeline ticks at each speed
        // and the expected sources can be worked out from the same range.
        s.clip(s.b).speed = c.speed;
        s.clip(s.b).reversed = c.reversed;
        ASSERT_TRUE(trim_clip(s.project, s.b, c.range));
        EXPECT_EQ(s.project.clip(s.b)->timeline, c.range);
        EXPECT_EQ(s.project.clip(s.b)->content.as_media()->source, c.source);
    }
}

TEST(TrimClip, MediaRateConversionAndStillImagesAndGeneratedClips) {
    Stage s;
    // `c` shows 0..50 at 30/1: a head trim by 4 timeline ticks is 5 source ticks.
    ASSERT_TRUE(trim_clip(s.project, s.c, tl_range(304, 36)));
    // The 36 ticks that are left convert to 45 at 30/1, so the source still ends at 50 after its
    // start moves to 5.
    EXPECT_EQ(s.project.clip(s.c)->content.as_media()->source, range_at(k30, 5, 45));
    // A still image clamps a negative source start to 0.
    const auto image = add_clip(s.project, s.v2, s.still, range_at(k25, 0, 25), tl(100));
    ASSERT_TRUE(image);
    ASSERT_TRUE(trim_clip(s.project, *image, tl_range(50, 100)));
    // The image was at 100..124, so the head moves out by 50 ticks, about 52 source ticks before
    // 0. The start is held at 0 and the length follows the new range: 100 * 25 / 24 = 104.17,
    // truncated to 104.
    EXPECT_EQ(s.project.clip(*image)->content.as_media()->source, range_at(k25, 0, 104));
    // A generated clip only changes its range, which may start below 0.
    ASSERT_TRUE(trim_clip(s.project, s.title, tl_range(-10, 5)));
    // There is no source to run out of, so neither the media bounds nor a lower limit of 0
    // applies.
    EXPECT_EQ(s.project.clip(s.title)->timeline, tl_range(-10, 5));
}

// ---------------------------------------------------------------- split

TEST(SplitClip, InheritanceTableOfAMediaClip) {
    Stage s;
    Clip& a = s.clip(s.a);
    // The link is the one property that the right part must lose, so it has to be set for the
    // check to mean something.
    a.link = LinkId::next();
    a.transform.position.set_keyframe(0, Vec2{0.1f, 0.2f}, Easing::ease_in());
    a.transform.position.set_keyframe(80, Vec2{0.3f, 0.2f}, Easing::linear());
    a.speed_curve = *speed_preset("hero");
    a.speed = Rational{2, 1};
    a.preserve_pitch = false;
    a.volume.set_keyframe(10, 0.5f, Easing::linear());
    a.volume.set_keyframe(90, 1.5f, Easing::linear());
    a.fade_in = 4;
    a.fade_out = 6;
    a.denoise = true;
    a.crop = CropRect{0.1f, 0.1f, 0.5f, 0.5f};
    a.flip_h = true;
    a.flip_v = true;
    a.effects = {EffectInstance("vignette"), EffectInstance("grain")};
    a.beats = {3, 50, 99};
    // Source 0..200 so a 2/1 clip of 100 ticks plays it all.
    a.content.as_media()->source = range_at(k24, 0, 200);
    // A copy taken before the split. `a` refers to the clip inside the project, which the split is
    // about to shorten into the left part.
    const Clip before = a;

    const auto right_id = split_clip(s.project, s.a, tl(30));
    ASSERT_TRUE(right_id);
    EXPECT_NE(*right_id, s.a);
    const Clip& left = *s.project.clip(s.a);
    const Clip& right = *s.project.clip(*right_id);

    // Both parts keep every property, the whole's keyframes, speed curve
    // and fades unchanged with their window into the whole: the right part's
    // keyframes move with its start, and the share of each fade outside a
    // part is hidden beyond its edge. The right part has no link.
    Clip expected_left = before;
    expected_left.timeline = tl_range(0, 30);
    // The fade out still belongs to the whole clip. The 70 ticks now lying beyond this part's end
    // are recorded, so the part shows just its share of the fade.
    expected_left.fade_out_after = 70;
    // The source is taken from the result here, so this comparison leaves it out; the cut itself
    // is checked at the end of the test.
    expected_left.content.as_media()->source = left.content.as_media()->source;
    // The window holds the part's offset in the whole, the whole's length and the whole's source.
    // The left part starts at 0 and the right one at 30, and both keep the length of 100 so the
    // speed curve can be read at the right place.
    expected_left.window = ClipWindow{0, 100, before.content.as_media()->source};
    EXPECT_EQ(left, expected_left);

    Clip expected_right = before;
    expected_right.id = *right_id;
    expected_right.link.reset();
    expected_right.timeline = tl_range(30, 70);
    expected_right.fade_in_before = 30;
    expected_right.content.as_media()->source = right.content.as_media()->source;
    expected_right.transform.position =
        PointParam::keyframed({{-30, Vec2{0.1f, 0.2f}, Easing::ease_in()}, {50, Vec2{0.3f, 0.2f}, Easing::linear()}});
    // Keyframe ticks count from the clip's start. With the start 30 ticks later, 10 becomes -20
    // and 90 becomes 60. Keys before 0 are kept, because the value between them and the next key
    // is still needed. The beats, in contrast, stay as stored.
    expected_right.volume = ScalarParam::keyframed({{-20, 0.5f, Easing::linear()}, {60, 1.5f, Easing::linear()}});
    expected_right.window = ClipWindow{30, 100, before.content.as_media()->source};
    EXPECT_EQ(right, expected_right);
    EXPECT_EQ(s.project.timeline.track_of(*right_id), s.v1);

    // The source is cut where the curve has played it.
    const double played = speed_curve_source_fraction(before.speed_curve, 0.3);
    // After 30 of 100 ticks the curve has played the fraction `played` of the source, which is not
    // 0.3 in general. That fraction of the 200 source ticks, rounded, is where the right part
    // starts.
    EXPECT_EQ(right.content.as_media()->source.start.value, std::llround(played * 200));
    EXPECT_EQ(left.content.as_media()->source.start.value, 0);
    // The right part runs to the end of the old source, so nothing is lost at the tail.
    EXPECT_EQ(right.content.as_media()->source.start.value + right.content.as_media()->source.duration.value, 200);
}

TEST(SplitClip, GeneratedRightPartKeepsEveryProperty) {
    Stage s;
    Clip& title = s.clip(s.title);
    // Speed and reversal have no source to act on in a generated clip, yet both parts must carry
    // them unchanged.
    title.speed = Rational{3, 1};
    title.reversed = true;
    title.volume = ScalarParam(0.25f);
    title.fade_in = 2;
    title.fade_out = 5;
    title.crop = CropRect{0.0f, 0.0f, 0.5f, 1.0f};
    title.effects = {EffectInstance("glow")};
    title.transform.rotation = ScalarParam(45.0f);
    const Clip before = title;

    const auto right_id = split_clip(s.project, s.title, tl(20));
    ASSERT_TRUE(right_id);
    Clip expected_right = before;
    expected_right.id = *right_id;
    expected_right.timeline = tl_range(20, 30);
    // The title 0..50 is cut at 20, so 20 ticks of the fade in lie before the right part and 30
    // ticks of the fade out lie after the left one. No window is expected, unlike for the media
    // clip above.
    expected_right.fade_in_before = 20;
    EXPECT_EQ(*s.project.clip(*right_id), expected_right);
    Clip expected_left = before;
    expected_left.timeline = tl_range(0, 20);
    expected_left.fade_out_after = 30;
    EXPECT_EQ(*s.project.clip(s.title), expected_left);
}

TEST(SplitClip, SourceRangesCoverTheOldRangeForwardAndReversed) {
    struct Case {
        const char* name;
        Rational speed;
        bool reversed;
        std::int64_t at;        // timeline tick; the clip is 100..200 showing 100..200
        TimeRange left, right;  // expected sources at 24/1
    };
    // Reversed at 130, the first 30 ticks play 199 down to 170, so the left part takes the upper
    // end of the source. At 199 with speed 2/1, the left part would need 99 * 2 = 198 of 100
    // source ticks and is cut back to 99, leaving one for the right.
    const Case cases[] = {
        {"forward at 130", {1, 1}, false, 130, range_at(k24, 100, 30), range_at(k24, 130, 70)},
        {"reversed at 130", {1, 1}, true, 130, range_at(k24, 170, 30), range_at(k24, 100, 70)},
        {"forward at 2/1", {2, 1}, false, 110, range_at(k24, 100, 20), range_at(k24, 120, 80)},
        {"reversed at 2/1", {2, 1}, true, 110, range_at(k24, 180, 20), range_at(k24, 100, 80)},
        {"left part clamped to leave the right one tick",
         {2, 1},
         false,
         199,
         range_at(k24, 100, 99),
         range_at(k24, 199, 1)},
        {"reversed and clamped", {2, 1}, true, 199, range_at(k24, 101, 99), range_at(k24, 100, 1)},
        // Tick 1 plays source tick 0 (2/3, truncated), so both parts show it.
        {"speed 2/3 truncates to 0", {2, 3}, false, 101, range_at(k24, 100, 1), range_at(k24, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // The speed is set after the clip is in place, so the timeline range stays 100..200
        // whatever the speed.
        s.clip(s.b).speed = c.speed;
        s.clip(s.b).reversed = c.reversed;
        const auto right = split_clip(s.project, s.b, tl(c.at));
        ASSERT_TRUE(right);
        EXPECT_EQ(s.project.clip(s.b)->content.as_media()->source, c.left);
        EXPECT_EQ(s.project.clip(*right)->content.as_media()->source, c.right);
        // The timeline is cut exactly at the tick in every row, also where the source was clamped
        // or is shared by both parts.
        EXPECT_EQ(s.project.clip(s.b)->timeline, tl_range(100, c.at - 100));
        EXPECT_EQ(s.project.clip(*right)->timeline, tl_range(c.at, 200 - c.at));
        EXPECT_EQ(s.project.clip(*right)->reversed, c.reversed);
    }
}

TEST(SplitClip, MediaAtAnotherRateConvertsTheLeftLength) {
    Stage s;
    // `c`: 300..340 on the timeline, source 0..50 at 30/1; 8 timeline ticks are 10 source ticks.
    const auto right = split_clip(s.project, s.c, tl(308));
    ASSERT_TRUE(right);
    EXPECT_EQ(s.project.clip(s.c)->content.as_media()->source, range_at(k30, 0, 10));
    // The right part takes what is left of the 50 source ticks, 50 - 10 = 40, and starts where the
    // left one stops.
    EXPECT_EQ(s.project.clip(*right)->content.as_media()->source, range_at(k30, 10, 40));
}

// ---------------------------------------------------------------- shift and ripple delete

TEST(ShiftClips, MovesTheClipsFromTheTickAndReturnsTheUndoStart) {
    Stage s;
    // Nothing at or after 400: none, nothing changes.
    const Project before = s.project;
    const auto none = shift_clips(s.project, s.v1, tl(400), tl(10));
    ASSERT_TRUE(none);
    // The result has two layers: the outer one tells whether the shift was allowed, the inner one
    // holds a start tick if a clip moved. Finding nothing to move is a success with no tick.
    EXPECT_FALSE(none->has_value());
    EXPECT_TRUE(s.project == before);
    // An empty track counts as nothing to move, not as an error.
    const auto empty = shift_clips(s.project, s.v2, tl(0), tl(10));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->has_value());

    // Left exactly onto the end of the clip that stays.
    const auto moved = shift_clips(s.project, s.v1, tl(150), tl(-100));
    ASSERT_TRUE(moved);
    ASSERT_TRUE(moved->has_value());
    // The clips are chosen by their start. `b` covers tick 150 but starts at 100 and stays; `c`
    // moves from 300 to 200, and this new start of the earliest moved clip is what comes back.
    EXPECT_EQ(**moved, tl(200));
    EXPECT_EQ(s.project.clip(s.a)->timeline.start, tl(0));
    EXPECT_EQ(s.project.clip(s.b)->timeline.start, tl(100));
    EXPECT_EQ(s.project.clip(s.c)->timeline.start, tl(200));
    // Undo: shift from the returned start by the negated amount.
    ASSERT_TRUE(shift_clips(s.project, s.v1, **moved, tl(100)));
    EXPECT_TRUE(s.project == before);
    // Right shifts are never refused for overlap.
    EXPECT_TRUE(shift_clips(s.project, s.v1, tl(0), tl(1000)));
    // Starting from 0 moves all three clips together, so their distances are kept and none can
    // meet another.
    EXPECT_EQ(s.project.clip(s.a)->timeline.start, tl(1000));
}

TEST(RippleDelete, ClosesTheGapAndCanBeUndone) {
    Stage s;
    const Project before = s.project;
    const auto removed = ripple_delete(s.project, s.a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, s.a);
    EXPECT_EQ(s.project.clip(s.b)->timeline.start, tl(0));
    // Later clips move left by the removed length, 100 ticks. The gap between `b` and `c` keeps
    // its size: it was 200..300 and is now 100..200.
    EXPECT_EQ(s.project.clip(s.c)->timeline.start, tl(200));
    EXPECT_FALSE(s.project.timeline.track_of(s.a));
    // Other tracks do not move.
    EXPECT_EQ(s.project.clip(s.audio)->timeline.start, tl(0));
    // Undo: shift the later clips back and insert the clip again.
    ASSERT_TRUE(shift_clips(s.project, s.v1, removed->timeline.start, removed->timeline.duration));
    // Inserted through the timeline itself, which keeps the clip's id and properties. The
    // `add_clip` edit would create a new clip with a fresh id, and the comparison with `before`
    // would fail.
    ASSERT_TRUE(s.project.timeline.add_clip(s.v1, *removed));
    EXPECT_TRUE(s.project == before);
}

TEST(RemoveClip, ReturnsTheClipAndLeavesTransitions) {
    Stage s;
    s.project.timeline.track_mut(s.v1)->transitions.push_back({s.a, s.b, "crossfade", 24});
    const Clip b = s.clip(s.b);
    const auto removed = remove_clip(s.project, s.b);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, b);
    // The transition between `a` and the removed clip stays in the track's list, so callers must
    // deal with it in a separate step.
    EXPECT_EQ(s.project.timeline.track(s.v1)->transitions.size(), 1u);
    // Unlike `ripple_delete`, this leaves the gap open and later clips where they were.
    EXPECT_EQ(s.project.clip(s.c)->timeline.start, tl(300));
}

}  // namespace
}  // namespace morvane::models::testing
