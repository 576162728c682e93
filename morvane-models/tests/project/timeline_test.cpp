/*
 * Pins how a timeline keeps its parts in step: the tracks, the order that stacks them, the index
 * from clip id to track and the sorted markers. Adding and restoring check first, so a refused
 * call leaves the state as it was, and several tests compare with an earlier copy to show it.
 * Fields are also changed directly to set up broken states, such as an order naming a track that
 * is not there. Reading JSON does not apply these rules, so a loaded timeline may break what the
 * methods keep.
 */
#include "builders.hpp"

#include "morvane/models/timeline.hpp"
#include "morvane/models/timeline_json.hpp"

#include <gtest/gtest.h>

using namespace morvane::models;
using namespace morvane::models::testing;
namespace json = morvane::models::json;

namespace {

// Reads the order field itself, bottom track first, so ids without a track show up too.
std::vector<std::uint64_t> order_of(const Timeline& t) {
    std::vector<std::uint64_t> out;
    for (TrackId id : t.order) out.push_back(id.value());
    return out;
}

// Track ids: V1 = 1, A1 = 2, V2 = 3, A2 = 4, V3 = 5.
TEST(TimelineTracks, AudioTracksStayAtTheBottom) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Audio)));
    ASSERT_TRUE(t.add_track(track_with(3, TrackKind::Video)));
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 1, 3}));
    // At index 3 the list would be 2, 1, 3, 4; audio then moves below the rest with relative order
    // kept, giving 2, 4, 1, 3.
    ASSERT_TRUE(t.insert_track(track_with(4, TrackKind::Audio), 3));
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 4, 1, 3}));
    // Index 0 would put video below audio: 5, 2, 4, 1, 3 becomes 2, 4, 5, 1, 3, so the new track
    // lands just above the audio.
    ASSERT_TRUE(t.insert_track(track_with(5, TrackKind::Video), 0));
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 4, 5, 1, 3}));
    // An index past the end means the top, and a text track counts among the tracks above the
    // audio.
    ASSERT_TRUE(t.insert_track(track_with(6, TrackKind::Text), 99));
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 4, 5, 1, 3, 6}));
}

TEST(TimelineTracks, AddingAKnownTrackIdIsRefusedAndLosesNothing) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(10, 0, 5)));
    // The kind differs from the first track, so a replacement in place of a refusal would show in
    // the kind and in the loss of clip 10.
    auto again = t.add_track(track_with(1, TrackKind::Audio));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind(), ModelError::Kind::InvalidParameter);
    EXPECT_EQ(t.track(TrackId(1))->kind, TrackKind::Video);
    EXPECT_NE(t.clip(ClipId(10)), nullptr);
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{1}));
}

TEST(TimelineTracks, RemoveAndRestoreGiveBackTheSameState) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Audio)));
    ASSERT_TRUE(t.add_track(track_with(3, TrackKind::Video)));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(10, 0, 5)));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(11, 5, 5)));
    const Timeline before = t;

    auto removed = t.remove_track(TrackId(1));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 3}));
    // The index entries of both clips go with the track, while the clips themselves stay in the
    // returned track.
    EXPECT_EQ(t.clip(ClipId(10)), nullptr);
    EXPECT_FALSE(t.track_of(ClipId(11)).has_value());

    // The caller supplies the position: index 1 puts track 1 back between 2 and 3. Passing an
    // lvalue leaves removed usable for the second try.
    ASSERT_TRUE(t.restore_track(*removed, 1));
    EXPECT_EQ(t, before);
    EXPECT_NE(t.clip(ClipId(10)), nullptr);

    auto twice = t.restore_track(*removed, 1);
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(t, before);

    // A clip id already indexed elsewhere refuses the whole restore.
    Track stray = track_with(9, TrackKind::Video, {media_clip(11, 0, 5)});
    // Track id 9 is free, so the clash over clip 11 alone causes the refusal. It has to be found
    // before anything is inserted, or a half-restored track would remain.
    EXPECT_FALSE(t.restore_track(stray, 0).has_value());
    EXPECT_EQ(t, before);
}

TEST(TimelineTracks, RemovingAnUnknownTrackChangesNothing) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    EXPECT_FALSE(t.remove_track(TrackId(5)).has_value());
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{1}));
}

TEST(TimelineTracks, OrderedSkipsIdsWithoutTracks) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    // Written straight into the field to leave an id with no track. tracks_ordered passes over it,
    // and moving the audio to the bottom treats it as not audio: 42, 1 becomes 2, 42, 1.
    t.order.insert(t.order.begin(), TrackId(42));
    ASSERT_EQ(t.tracks_ordered().size(), 1u);
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Audio)));
    // The floor moves the dangling id behind the audio track.
    EXPECT_EQ(order_of(t), (std::vector<std::uint64_t>{2, 42, 1}));
}

TEST(TimelineClips, AddClipChecksInOrder) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video, {})));
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Text, {})));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(10, 0, 10)));

    EXPECT_EQ(t.add_clip(TrackId(7), media_clip(11, 20, 5)).error(), ModelError::unknown_track(TrackId(7)));
    auto kind = t.add_clip(TrackId(2), media_clip(11, 20, 5));
    EXPECT_EQ(kind.error(), ModelError::track_kind_mismatch(TrackId(2), TrackKind::Text));
    EXPECT_EQ(kind.error().message(), "track TrackId#2 (Text) cannot hold this clip");
    // Ticks 5 to 15 would also run into clip 10, at 0 to 10. The rate is reported because overlap
    // means nothing between ticks of different rates, so that check comes before the overlap.
    EXPECT_EQ(t.add_clip(TrackId(1), media_clip(11, 5, 10, fps(25))).error(),
              ModelError::rate_mismatch(fps(25), fps(24)));
    EXPECT_EQ(t.add_clip(TrackId(1), media_clip(11, 5, 10)).error(), ModelError::clip_overlap(TrackId(1)));
    // Ticks 30 to 40 are free, so the id already in use is the reason.
    EXPECT_EQ(t.add_clip(TrackId(1), media_clip(10, 30, 10)).error().kind(), ModelError::Kind::InvalidParameter);
    EXPECT_EQ(t.track(TrackId(1))->clips.size(), 1u);

    // Starts at 10, where clip 10 ends: touching is no overlap. That id 11 is still accepted shows
    // that the refusals above left no index entry behind.
    ASSERT_EQ(t.add_clip(TrackId(1), media_clip(11, 10, 10)), ClipId(11));
    EXPECT_EQ(t.track_of(ClipId(11)), TrackId(1));
}

TEST(TimelineClips, RemoveClipDropsTheIndexAndLeavesTransitions) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(10, 0, 10)));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(11, 10, 10)));
    t.track_mut(TrackId(1))->transitions.push_back({ClipId(10), ClipId(11), "crossfade", 4});

    auto removed = t.remove_clip(ClipId(10));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->id, ClipId(10));
    EXPECT_EQ(t.clip(ClipId(10)), nullptr);
    EXPECT_FALSE(t.track_of(ClipId(10)).has_value());
    // The transition outlives its left clip; dropping it is left to the caller, through
    // prune_dead_transitions on the track.
    EXPECT_EQ(t.track(TrackId(1))->transitions.size(), 1u);
    EXPECT_FALSE(t.remove_clip(ClipId(10)).has_value());

    // An index entry naming a track that does not hold the clip is dropped.
    t.clip_index[ClipId(50)] = TrackId(1);
    EXPECT_FALSE(t.remove_clip(ClipId(50)).has_value());
    EXPECT_FALSE(t.clip_index.contains(ClipId(50)));
}

TEST(TimelineClips, DurationIsTheLatestEndOfAnyTrack) {
    Timeline t(fps(30));
    EXPECT_EQ(t.duration(), (RationalTime{0, fps(30)}));
    Track audio = track_with(1, TrackKind::Audio, {});
    // A disabled track still counts: its clip ends at 100 + 50 = 150, past the 60 of the video
    // track.
    audio.enabled = false;
    ASSERT_TRUE(t.add_track(audio));
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(10, 100, 50, fps(30))));
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Video)));
    ASSERT_TRUE(t.add_clip(TrackId(2), media_clip(11, 0, 60, fps(30))));
    EXPECT_EQ(t.duration(), (RationalTime{150, fps(30)}));
}

// A clip on an audio track carries its own sound. One on a video track does so unless a clip with
// the same link sits on an audio track, which then supplies it; a text clip or an unknown id
// answers false.
TEST(TimelineClips, CarriesOwnAudio) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_track(track_with(1, TrackKind::Video)));
    ASSERT_TRUE(t.add_track(track_with(2, TrackKind::Video)));
    ASSERT_TRUE(t.add_track(track_with(3, TrackKind::Audio)));
    ASSERT_TRUE(t.add_track(track_with(4, TrackKind::Text)));
    auto linked = [](Clip c, std::uint64_t link) {
        c.link = LinkId(link);
        return c;
    };
    ASSERT_TRUE(t.add_clip(TrackId(1), linked(media_clip(10, 0, 10), 100)));   // video, audio partner
    ASSERT_TRUE(t.add_clip(TrackId(3), linked(media_clip(11, 0, 10), 100)));   // its audio partner
    ASSERT_TRUE(t.add_clip(TrackId(1), media_clip(12, 10, 10)));               // video without link
    ASSERT_TRUE(t.add_clip(TrackId(1), linked(media_clip(13, 20, 10), 200)));  // link only on video
    ASSERT_TRUE(t.add_clip(TrackId(2), linked(media_clip(14, 20, 10), 200)));
    ASSERT_TRUE(t.add_clip(TrackId(4), generated_clip(15, Generator::Text{}, 0, 10)));

    EXPECT_TRUE(t.carries_own_audio(ClipId(11)));
    EXPECT_FALSE(t.carries_own_audio(ClipId(10)));
    EXPECT_TRUE(t.carries_own_audio(ClipId(12)));
    // Link 200 joins two clips on video tracks, so there is no audio partner to defer to.
    EXPECT_TRUE(t.carries_own_audio(ClipId(13)));
    EXPECT_FALSE(t.carries_own_audio(ClipId(15)));
    EXPECT_FALSE(t.carries_own_audio(ClipId(99)));
}

// ---------------------------------------------------------------- markers

Marker marker(std::uint64_t id, std::int64_t tick, Rational rate = {24, 1}) {
    return Marker{MarkerId(id), RationalTime{tick, rate}, "m" + std::to_string(id), MarkerColor::Red};
}

std::vector<std::pair<std::int64_t, std::uint64_t>> markers_of(const Timeline& t) {
    std::vector<std::pair<std::int64_t, std::uint64_t>> out;
    for (const Marker& m : t.markers) out.emplace_back(m.tick.value, m.id.value());
    return out;
}

TEST(TimelineMarkers, AddResamplesAndSorts) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_marker(marker(4, 10)));
    ASSERT_TRUE(t.add_marker(marker(2, 10)));
    ASSERT_TRUE(t.add_marker(marker(3, 5)));
    // Sorted by tick, then by id: markers 4 and 2 share tick 10 and swap places.
    EXPECT_EQ(markers_of(t), (std::vector<std::pair<std::int64_t, std::uint64_t>>{{5, 3}, {10, 2}, {10, 4}}));

    // 5 ticks at 48 per second are 2.5 at 24, stored as 3: the half rounds up.
    ASSERT_TRUE(t.add_marker(marker(6, 5, fps(48))));
    EXPECT_EQ(t.marker(MarkerId(6))->tick, (RationalTime{3, fps(24)}));
}

TEST(TimelineMarkers, AddRefusals) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_marker(marker(1, 0)));
    const auto before = t.markers;
    // A negative tick, a zero rate, a zero denominator and a negative rate. Id 2 is unused, so the
    // time alone is at fault, and the four share one error.
    for (const Marker& bad : {marker(2, -1), marker(2, 5, fps(0)), marker(2, 5, fps(24, 0)), marker(2, 5, fps(-24))}) {
        auto r = t.add_marker(bad);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "invalid time range (negative or zero duration where positive required)");
    }
    EXPECT_EQ(t.add_marker(marker(1, 7)).error().kind(), ModelError::Kind::InvalidParameter);
    EXPECT_EQ(t.markers, before);
}

TEST(TimelineMarkers, SetMovesOrRestores) {
    Timeline t(fps(24));
    ASSERT_TRUE(t.add_marker(marker(1, 0)));
    ASSERT_TRUE(t.add_marker(marker(2, 10)));
    ASSERT_TRUE(t.add_marker(marker(3, 20)));
    const auto before = t.markers;

    auto refused = t.set_marker(MarkerId(1), RationalTime{-5, fps(24)}, "x", MarkerColor::Blue);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), ModelError::invalid_time_range());
    EXPECT_EQ(t.markers, before);

    EXPECT_EQ(t.set_marker(MarkerId(9), RationalTime{1, fps(24)}, "x", MarkerColor::Blue).error(),
              ModelError::unknown_marker(MarkerId(9)));

    // Moving a marker sorts the list again, here from first to last, so an index into markers does
    // not stay with its marker.
    ASSERT_TRUE(t.set_marker(MarkerId(1), RationalTime{25, fps(24)}, "late", MarkerColor::Green));
    EXPECT_EQ(markers_of(t), (std::vector<std::pair<std::int64_t, std::uint64_t>>{{10, 2}, {20, 3}, {25, 1}}));
    EXPECT_EQ(t.marker(MarkerId(1))->name, "late");
    EXPECT_EQ(t.marker(MarkerId(1))->color, MarkerColor::Green);

    auto removed = t.remove_marker(MarkerId(3));
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(markers_of(t), (std::vector<std::pair<std::int64_t, std::uint64_t>>{{10, 2}, {25, 1}}));
    EXPECT_FALSE(t.remove_marker(MarkerId(3)).has_value());
}

// ---------------------------------------------------------------- JSON

TEST(TimelineJson, NewTimelineWritesOnlyTheRequiredMembers) {
    auto text = json::to_text(Timeline(fps(30)), json::Style::Compact);
    // These four members are written even when empty, while markers and canvas are left out.
    // Reading fills those in again as no markers and the default canvas.
    EXPECT_EQ(*text, R"({"frame_rate":{"num":30,"den":1},"tracks":[],"order":[],"clip_index":[]})");
    auto back = json::from_text<Timeline>(*text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->markers.empty());
    EXPECT_TRUE(back->canvas.is_default());
}

TEST(TimelineJson, CanvasWrittenForms) {
    // A member equal to its default, auto or black, is not written, and the reader supplies it.
    // The loop checks each row both ways.
    const std::vector<std::pair<CanvasSettings, std::string>> table = {
        {CanvasSettings{}, "{}"},
        {CanvasSettings{CanvasAspect::Ratio9x16, {0, 0, 0}}, R"({"aspect":"9:16"})"},
        {CanvasSettings{CanvasAspect::Auto, {255, 255, 255}}, R"({"background":[255,255,255]})"},
        {CanvasSettings{CanvasAspect::Ratio21x9, {1, 2, 3}}, R"({"aspect":"21:9","background":[1,2,3]})"},
    };
    for (const auto& [settings, expected] : table) {
        EXPECT_EQ(*json::to_text(settings, json::Style::Compact), expected);
        EXPECT_EQ(*json::from_text<CanvasSettings>(expected), settings) << expected;
    }
    EXPECT_EQ(*json::from_text<CanvasSettings>(R"(["1:1"])"), (CanvasSettings{CanvasAspect::Ratio1x1, {0, 0, 0}}));
    EXPECT_EQ(*json::from_text<CanvasSettings>(R"({"aspect": {"4:5": null}})"),
              (CanvasSettings{CanvasAspect::Ratio4x5, {0, 0, 0}}));
}

TEST(TimelineJson, RefusedValues) {
    // A colour list that is too short names the length expected, a longer one asks for fewer
    // elements. 256 is an integer outside 0 to 255, so it is an invalid value, while 0.5 is
    // already an invalid type.
    const std::vector<std::pair<std::string, std::string>> canvas = {
        {R"({"aspect": "16/9"})",
         "unknown variant `16/9`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, `21:9`"},
        {R"({"aspect": "16:10"})",
         "unknown variant `16:10`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, `21:9`"},
        {R"({"aspect": 3})", "invalid type: integer `3`, expected string or map"},
        {R"({"background": [0, 0]})", "invalid length 2, expected an array of length 3"},
        {R"({"background": [0, 0, 0, 0]})", "invalid length 4, expected fewer elements in array"},
        {R"({"background": [256, 0, 0]})", "invalid value: integer `256`, expected u8"},
        {R"({"background": [0, 0.5, 0]})", "invalid type: floating point `0.5`, expected u8"},
        {R"(["auto", [0, 0, 0], 1])", "invalid length 3, expected fewer elements in array"},
    };
    for (const auto& [text, message] : canvas) {
        auto r = json::from_text<CanvasSettings>(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().message, message) << text;
    }
    const std::vector<std::pair<std::string, std::string>> markers = {
        {R"({"id": 1, "tick": [0, [24, 1]], "name": "a", "color": "Teal"})",
         "unknown variant `Teal`, expected one of `teal`, `blue`, `purple`, `pink`, `red`, `orange`, `yellow`, `green`"},
        {R"({"id": 1, "tick": [0, [24, 1]], "name": "a"})", "missing field `color`"},
        {R"([1, [0, [24, 1]], "a"])", "invalid length 3, expected struct Marker with 4 elements"},
    };
    for (const auto& [text, message] : markers) {
        auto r = json::from_text<Marker>(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().message, message) << text;
    }
    EXPECT_EQ(json::from_text<Marker>(R"([1, [0, [24, 1]], "a", {"teal": null}])")->color, MarkerColor::Teal);

    // An empty list may not be left out: order has no default. In the seven-element row the first
    // six are acceptable, so it is the extra one that is refused.
    const std::vector<std::pair<std::string, std::string>> timelines = {
        {R"({"frame_rate": [24, 1], "tracks": [], "clip_index": []})", "missing field `order`"},
        {R"([[24, 1], [], []])", "invalid length 3, expected struct Timeline with 6 elements"},
        {R"([[24, 1], [], [], [], [], {}, 0])", "invalid length 7, expected fewer elements in array"},
        {R"({"frame_rate": [24, 1], "tracks": [], "order": [-1], "clip_index": []})",
         "invalid value: integer `-1`, expected u64"},
    };
    for (const auto& [text, message] : timelines) {
        auto r = json::from_text<Timeline>(text);
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().message, message) << text;
    }
}

TEST(TimelineJson, ReadingTakesValuesAsTheyStand) {
    // Unsorted markers, an order naming a missing track and an audio track
    // above a video one are all kept.
    auto t = json::from_text<Timeline>(R"({
        "frame_rate": [24, 1],
        "tracks": [[1, [1, "Video", "", true, false, false, false, []]],
                   [2, [2, "Audio", "", true, false, false, false, []]]],
        "order": [1, 77, 2],
        "clip_index": [],
        "markers": [[5, [30, [24, 1]], "b", "red"], [4, [7, [48, 1]], "a", "blue"]]})");
    ASSERT_TRUE(t.has_value()) << t.error().message;
    EXPECT_EQ(order_of(*t), (std::vector<std::uint64_t>{1, 77, 2}));
    // File order is kept: tick 30 stands before tick 7, where add_marker would have sorted them.
    EXPECT_EQ(t->markers[0].id, MarkerId(5));
    // Still 7 at 48 per second; add_marker would have resampled it to the 24 of the timeline.
    EXPECT_EQ(t->markers[1].tick, (RationalTime{7, fps(48)}));
    EXPECT_EQ(t->tracks_ordered().size(), 2u);
}

}  // namespace
