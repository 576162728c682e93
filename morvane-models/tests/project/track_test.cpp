/*
 * Covers what a single track answers about its clips and transitions: which contents its kind
 * takes, what lies at a tick, what a range would hit, and which transitions still join touching
 * clips. Clip ranges are half-open, which is what lets neighbours touch without overlapping. Rates
 * are compared with those of the clips on the track, so an empty track accepts a query at another
 * rate. The JSON tests then show that reading checks the form of the text but not these rules.
 */
#include "builders.hpp"

#include "morvane/models/track.hpp"
#include "morvane/models/track_json.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace morvane::models;
using namespace morvane::models::testing;
namespace json = morvane::models::json;

namespace {

std::vector<std::uint64_t> ids_of(const std::vector<const Clip*>& clips) {
    std::vector<std::uint64_t> out;
    for (const Clip* c : clips) out.push_back(c->id.value());
    return out;
}

TEST(TrackKindContent, EachKindAcceptsExactlyItsContents) {
    const ClipSource media = ClipSource::media(MediaId(1), span(0, 10));
    // Media fits two kinds and the sticker track takes three generators; the other rows pair one
    // to one.
    const std::vector<std::pair<ClipSource, std::vector<TrackKind>>> table = {
        {media, {TrackKind::Video, TrackKind::Audio}},
        {ClipSource::generated(Generator::Text{}), {TrackKind::Text}},
        {ClipSource::generated(Generator::SolidColor{}), {TrackKind::Sticker}},
        {ClipSource::generated(Generator::Shape{}), {TrackKind::Sticker}},
        {ClipSource::generated(Generator::Sticker{}), {TrackKind::Sticker}},
        {ClipSource::generated(Generator::Effect{}), {TrackKind::Effect}},
        {ClipSource::generated(Generator::Filter{}), {TrackKind::Filter}},
        {ClipSource::generated(Generator::Adjustment{}), {TrackKind::Adjustment}},
    };
    for (const auto& [content, accepted] : table) {
        for (TrackKind kind : kAllTrackKinds) {
            const bool expected = std::find(accepted.begin(), accepted.end(), kind) != accepted.end();
            EXPECT_EQ(accepts_content(kind, content), expected) << name(kind) << " index " << content.value.index();
        }
    }
}

// One clip from 10 to 20 at 24/1.
class TrackQueries : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may change the track without
    // affecting the others.
    Track track = track_with(1, TrackKind::Video, {media_clip(7, 10, 10)});
};

TEST_F(TrackQueries, ClipAtCoversTheHalfOpenRange) {
    // The clip covers 10 up to but not including 20, so 19 is the last tick inside.
    const std::vector<std::pair<std::int64_t, bool>> table = {{10, true}, {19, true}, {20, false}, {9, false}};
    for (auto [tick, covered] : table) {
        auto hit = track.clip_at(RationalTime{tick, fps(24)});
        ASSERT_TRUE(hit.has_value()) << tick;
        // No clip at the tick is a null pointer inside a successful result; a query at another
        // rate gives an error instead.
        EXPECT_EQ(*hit != nullptr, covered) << tick;
        if (covered) {
            EXPECT_EQ((*hit)->id, ClipId(7));
        }
    }
}

TEST_F(TrackQueries, HasOverlapTreatsRangesAsHalfOpen) {
    struct Case {
        std::int64_t start, duration;
        std::optional<ClipId> excluded;
        bool overlaps;
    };
    // 0+10 ends where the clip starts and 20+10 starts where it ends, so neither hits; 19+2 shares
    // tick 19. Ranges of zero or negative length hit nothing, even at 15 inside the clip.
    // Excluding clip 7 lets a clip be tried at a new place without meeting itself; excluding 8,
    // which is not there, changes nothing.
    const std::vector<Case> table = {
        {0, 10, {}, false},  {20, 10, {}, false},       {19, 2, {}, true},        {15, 0, {}, false},
        {15, -3, {}, false}, {15, 1, ClipId(7), false}, {15, 1, ClipId(8), true}, {0, 100, {}, true},
    };
    for (const Case& c : table) {
        auto r = track.has_overlap(span(c.start, c.duration), c.excluded);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.overlaps) << c.start << "+" << c.duration;
    }
}

TEST_F(TrackQueries, ZeroDurationClipCoversAndOverlapsNothing) {
    // Put straight into the map. 40 to 40 is empty, so it does not cover tick 40, and the range 35
    // to 45 around it reports no overlap.
    track.clips.emplace(ClipId(9), media_clip(9, 40, 0));
    EXPECT_EQ(*track.clip_at(RationalTime{40, fps(24)}), nullptr);
    EXPECT_FALSE(*track.has_overlap(span(35, 10)));
}

TEST_F(TrackQueries, OtherRateIsARateMismatch) {
    // Ticks of different rates are not converted, so this is an error and not an empty answer. The
    // error names the rate asked for first, then that of the clip.
    auto at = track.clip_at(RationalTime{15, fps(25)});
    ASSERT_FALSE(at.has_value());
    EXPECT_EQ(at.error(), ModelError::rate_mismatch(fps(25), fps(24)));
    auto overlap = track.has_overlap(span(0, 5, fps(25)));
    ASSERT_FALSE(overlap.has_value());
    EXPECT_EQ(overlap.error(), ModelError::rate_mismatch(fps(25), fps(24)));
    // 48/2 is another rate than 24/1: rates are never reduced.
    EXPECT_FALSE(track.clip_at(RationalTime{15, fps(48, 2)}).has_value());
    // A zero-length range still compares rates.
    EXPECT_FALSE(track.has_overlap(span(15, 0, fps(25))).has_value());
    // An excluded clip is not visited at all.
    EXPECT_TRUE(track.has_overlap(span(0, 5, fps(25)), ClipId(7)).has_value());
}

TEST(TrackQueriesEmpty, EmptyTrackAnswersWithoutError) {
    Track track = track_with(1, TrackKind::Audio);
    // The tests above refuse rate 25 against a clip at 24; with no clips there is nothing to
    // compare it with.
    EXPECT_EQ(*track.clip_at(RationalTime{3, fps(25)}), nullptr);
    EXPECT_FALSE(*track.has_overlap(span(0, 10, fps(25))));
    EXPECT_EQ(track.content_end(), 0);
    EXPECT_TRUE(track.clips_ordered().empty());
    EXPECT_EQ(track.transition_at_mut(ClipId(1)), nullptr);
    EXPECT_FALSE(track.prune_dead_transitions());
}

TEST(TrackAbut, TouchingClipsAbutGapsAndUnknownIdsDoNot) {
    Track touching = track_with(1, TrackKind::Video, {media_clip(1, 0, 10), media_clip(2, 10, 10)});
    EXPECT_TRUE(touching.clips_abut(ClipId(1), ClipId(2)));
    EXPECT_FALSE(touching.clips_abut(ClipId(2), ClipId(1)));
    EXPECT_FALSE(touching.clips_abut(ClipId(1), ClipId(3)));
    // One clip ends at 10 and the next starts at 11, so a single free tick is enough to part them.
    Track gap = track_with(1, TrackKind::Video, {media_clip(1, 0, 10), media_clip(2, 11, 9)});
    EXPECT_FALSE(gap.clips_abut(ClipId(1), ClipId(2)));
}

TEST(TrackOrder, ClipsOrderedByStartThenId) {
    // Clips 9 and 2 both start at 0, so the smaller id comes first.
    Track track = track_with(1, TrackKind::Video, {media_clip(5, 30, 5), media_clip(9, 0, 5), media_clip(2, 0, 5)});
    EXPECT_EQ(ids_of(track.clips_ordered()), (std::vector<std::uint64_t>{2, 9, 5}));
}

TEST(TrackOrder, ContentEndIsTheLatestEnd) {
    Track track = track_with(1, TrackKind::Video, {media_clip(2, 40, 5), media_clip(1, 0, 10)});
    EXPECT_EQ(track.content_end(), 45);
}

TEST(TrackTransitions, PruneKeepsTouchingOnesInOrder) {
    Track track = track_with(1, TrackKind::Video,
                             {media_clip(1, 0, 10), media_clip(2, 10, 10), media_clip(3, 25, 10), media_clip(4, 35, 10),
                              media_clip(5, 45, 10)});
    // Clips 1 and 2 meet at 10, 4 and 5 at 45. Clip 2 ends at 20 but 3 starts at 25, so the wipe
    // is the one dropped.
    track.transitions = {
        {ClipId(1), ClipId(2), "crossfade", 4}, {ClipId(2), ClipId(3), "wipe", 4}, {ClipId(4), ClipId(5), "slide", 4}};
    EXPECT_TRUE(track.prune_dead_transitions());
    ASSERT_EQ(track.transitions.size(), 2u);
    EXPECT_EQ(track.transitions[0].transition_id, "crossfade");
    EXPECT_EQ(track.transitions[1].transition_id, "slide");
    const auto before = track.transitions;
    // The result says whether something was removed, so a second call on the same track answers
    // false.
    EXPECT_FALSE(track.prune_dead_transitions());
    EXPECT_EQ(track.transitions, before);
}

TEST(TrackTransitions, TransitionAtReturnsTheFirstForALeftClip) {
    Track track = track_with(1, TrackKind::Video);
    // The track holds no clips: the lookup goes by the left id and does not need the clips to
    // exist.
    track.transitions = {{ClipId(1), ClipId(2), "first", 4}, {ClipId(1), ClipId(3), "second", 4}};
    Transition* t = track.transition_at_mut(ClipId(1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transition_id, "first");
    t->duration = 8;
    EXPECT_EQ(track.transitions[0].duration, 8);
}

TEST(TrackQueriesDamaged, RangesBeyondTheTickRangeSaturate) {
    // A range ending beyond the 64-bit tick range saturates instead of wrapping.
    Track track = track_with(1, TrackKind::Video, {media_clip(1, INT64_MAX - 5, 100)});
    // INT64_MAX - 5 + 100 does not fit in 64 bits. Wrapped, the end would be negative and the clip
    // would seem to cover nothing.
    EXPECT_EQ(track.content_end(), INT64_MAX);
    EXPECT_NE(*track.clip_at(RationalTime{INT64_MAX - 1, fps(24)}), nullptr);
    // The end of the query saturates as well, leaving INT64_MAX - 2 up to INT64_MAX, which lies
    // inside the clip.
    EXPECT_TRUE(*track.has_overlap(span(INT64_MAX - 2, 10)));
}

// ---------------------------------------------------------------- JSON

constexpr const char* kClip7 =
    R"({"id": 7, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
        "timeline": [[10, [24, 1]], [10, [24, 1]]]})";

std::string track_json(const std::string& members) { return "{" + members + "}"; }

TEST(TrackJson, OptionalMembersDefaultAndAreWrittenBack) {
    auto track = json::from_text<Track>(
        track_json(R"("id": 3, "kind": "Audio", "name": "A", "enabled": true, "muted": false, "clips": [])"));
    ASSERT_TRUE(track.has_value()) << track.error().message;
    EXPECT_FALSE(track->locked);
    EXPECT_FALSE(track->duck_source);
    EXPECT_TRUE(track->transitions.empty());
    auto text = json::to_text(*track, json::Style::Compact);
    // locked and duck_source were absent from the input and are written all the same, but an empty
    // transitions list is left out.
    EXPECT_EQ(
        *text,
        R"({"id":3,"kind":"Audio","name":"A","enabled":true,"muted":false,"locked":false,"duck_source":false,"clips":[]})");
}

TEST(TrackJson, WritesClipsByIdAndTransitionsWhenPresent) {
    Track track = track_with(4, TrackKind::Video, {media_clip(12, 10, 5), media_clip(3, 0, 10)});
    track.transitions = {{ClipId(3), ClipId(12), "crossfade", 4}};
    auto text = json::to_text(track, json::Style::Compact);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(R"("clips":[[3,{"id":3,)"), std::string::npos) << *text;
    // Sorted as numbers: 3 comes before 12, although 12 was given first and would lead as text.
    EXPECT_LT(text->find("[3,{"), text->find("[12,{"));
    EXPECT_NE(text->find(R"("transitions":[{"left":3,"right":12,"transition_id":"crossfade","duration":4}])"),
              std::string::npos);
    auto back = json::from_text<Track>(*text);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, track);
}

TEST(TrackJson, RefusalsNameTheProblem) {
    // The second row lacks both kind and clips, and the error names kind. The arrays of five and
    // seven elements end before the clips, the eighth member. Kind names match by exact case, and
    // 1 does not pass for true.
    const std::vector<std::pair<std::string, std::string>> table = {
        {track_json(R"("id": 3, "kind": "Audio", "name": "A", "enabled": true, "clips": [])"), "missing field `muted`"},
        {track_json(R"("id": 3, "name": "A", "enabled": true, "muted": false)"), "missing field `kind`"},
        {track_json(R"("id": 3, "kind": "video", "name": "A", "enabled": true, "muted": false, "clips": [])"),
         "unknown variant `video`, expected one of `Video`, `Audio`, `Text`, `Sticker`, `Effect`, `Filter`, "
         "`Adjustment`"},
        {R"([3, "Audio", "A", true, false, false, false])", "invalid length 7, expected struct Track with 9 elements"},
        {R"([3, "Audio", "A", true, false])", "invalid length 5, expected struct Track with 9 elements"},
        {R"([3, "Audio", "A", 1, false])", "invalid type: integer `1`, expected a boolean"},
        {R"([3, "Audio", "A", true, false, false, false, [], [], 1])",
         "invalid length 10, expected fewer elements in array"},
        {R"("track")", "invalid type: string \"track\", expected struct Track"},
    };
    for (const auto& [text, message] : table) {
        auto track = json::from_text<Track>(text);
        ASSERT_FALSE(track.has_value()) << text;
        EXPECT_EQ(track.error().message, message) << text;
    }
}

TEST(TrackJson, PositionalAndKindForms) {
    // Eight elements suffice, since the ninth, transitions, may be absent. The kind is given in
    // its map form here, and the clips are pairs of key and clip.
    auto eight = json::from_text<Track>(std::string(R"([3, {"Audio": null}, "A", true, false, true, true, [[7, )") +
                                        kClip7 + "]]]");
    ASSERT_TRUE(eight.has_value()) << eight.error().message;
    EXPECT_EQ(eight->kind, TrackKind::Audio);
    EXPECT_TRUE(eight->locked);
    EXPECT_TRUE(eight->duck_source);
    EXPECT_TRUE(eight->transitions.empty());
    ASSERT_NE(eight->clip(ClipId(7)), nullptr);
}

TEST(TrackJson, InvariantsAreNotCheckedOnReading) {
    // A clip stored under another key and a transition between clips that do
    // not touch are taken as they stand.
    auto track = json::from_text<Track>(
        std::string(R"({"id": 1, "kind": "Video", "name": "", "enabled": true, "muted": false, "clips": [[99, )") +
        kClip7 + R"(]], "transitions": [[7, 8, "wipe", 3]]})");
    ASSERT_TRUE(track.has_value()) << track.error().message;
    // The map keeps the key 99 from the file although the clip inside has id 7, so the two can
    // differ after loading.
    EXPECT_EQ(track->clips.count(ClipId(99)), 1u);
    EXPECT_EQ(track->transitions.size(), 1u);
}

}  // namespace
