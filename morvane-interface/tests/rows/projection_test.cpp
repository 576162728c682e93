// The project as a whole: track rows and their order, transitions, media
// rows, markers and the sequence.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "morvane/interface/rows/projection.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/timeline.hpp"
#include "project_builder.hpp"

namespace morvane::ui {
namespace {

using models::TrackKind;
using test::MediaSpec;
using test::ProjectBuilder;

// Keeps the order of the rows, so one comparison checks both which tracks have a row and where
// they stand.
std::vector<std::string> track_names(const Project& rows) {
    std::vector<std::string> names;
    for (const Track& track : rows.sequence.tracks) names.push_back(track.name);
    return names;
}

TEST(ProjectionTracks, TopTrackComesFirstAndEffectAndFilterTracksHaveNoRow) {
    ProjectBuilder b;
    const auto media = b.media();
    const auto v1 = b.track(TrackKind::Video, "V1");
    const auto effects = b.track(TrackKind::Effect, "FX");
    const auto v2 = b.track(TrackKind::Video, "V2");
    const auto filters = b.track(TrackKind::Filter, "Grade");
    const auto audio = b.track(TrackKind::Audio, "A");
    // The audio track was added last but stands first in the order.
    ASSERT_EQ(b.project().timeline.order, (std::vector<models::TrackId>{audio, v1, effects, v2, filters}));
    // An order entry without a track is passed over.
    b.project().timeline.order.push_back(models::TrackId::next());

    b.clip(v1, b.media_source(media, 0, 30), 0, 30);
    b.clip(v2, b.media_source(media, 0, 30), 0, 30);
    b.clip(audio, b.media_source(media, 0, 30), 0, 30);
    // Clips on lanes without a row still use their media.
    b.clip_unchecked(effects, b.media_source(media, 0, 30), 0, 30);
    // A generated clip refers to no media, so this one adds nothing to the usage count checked
    // below.
    b.clip(filters, models::ClipSource::generated(models::Generator::Filter{}), 0, 30);

    const Project rows = b.rows();
    // The model's order runs from bottom to top and the rows from top to bottom. Reversing audio,
    // V1, FX, V2, Grade and leaving out the effect and filter tracks gives V2, V1, A.
    EXPECT_EQ(track_names(rows), (std::vector<std::string>{"V2", "V1", "A"}));
    ASSERT_EQ(rows.media.size(), 1u);
    // One use each on V1, V2 and the audio track, and one on the effect track, which is counted
    // although it has no row.
    EXPECT_EQ(rows.media[0].usage_count, 4);
}

TEST(ProjectionTracks, TrackRowsCarryKindColourFlagsAndClipsInTimeOrder) {
    struct Case {
        TrackKind kind;
        Color color;
    };
    const Case cases[] = {
        {TrackKind::Video, {0x4A, 0x6F, 0xA5, 255}},      {TrackKind::Audio, {0xC9, 0x98, 0x46, 255}},
        {TrackKind::Text, {0x5E, 0x8B, 0x7E, 255}},       {TrackKind::Sticker, {0xBF, 0x6F, 0x4A, 255}},
        {TrackKind::Effect, {0x7B, 0x68, 0xA6, 255}},     {TrackKind::Filter, {0x4A, 0x8C, 0x8C, 255}},
        {TrackKind::Adjustment, {0x6C, 0x5B, 0x7B, 255}},
    };
    for (const Case& c : cases) {
        ProjectBuilder b;
        const auto id = b.track(c.kind, "Lane");
        models::Track& track = *b.project().timeline.track_mut(id);
        track.muted = true;
        track.duck_source = true;
        // The track is projected directly because a whole project leaves out effect and filter
        // tracks, whose colours are checked here too.
        const Track row = projection::track_to_ui(b.project(), track, {});
        // The cast works by number, so the model's and the interface's track kinds must keep the
        // same values; reordering one enumeration alone breaks this.
        EXPECT_EQ(row.kind, static_cast<ui::TrackKind>(c.kind));
        EXPECT_EQ(row.color, c.color) << models::name(c.kind);
        EXPECT_EQ(row.id, std::to_string(id.value()));
        EXPECT_EQ(row.name, "Lane");
        EXPECT_TRUE(row.muted);
        EXPECT_TRUE(row.duck_source);
        // enabled and locked were not touched above, so these two lines check that the row carries
        // the defaults of a new track.
        EXPECT_TRUE(row.enabled);
        EXPECT_FALSE(row.locked);
    }

    ProjectBuilder b;
    const auto track = b.track(TrackKind::Text);
    const auto text = [](const char* s) { return models::ClipSource::generated(models::Generator::Text{s, {}}); };
    // Added as 90, 0, 30 so that the order of insertion differs from the order in time. The clips
    // do not overlap: the early one ends at 30, where the middle one starts.
    b.clip(track, text("late"), 90, 30);
    b.clip(track, text("early"), 0, 30);
    b.clip(track, text("middle"), 30, 30);
    const Track row = projection::track_to_ui(b.project(), *b.project().timeline.track(track), {});
    ASSERT_EQ(row.clips.size(), 3u);
    EXPECT_EQ(row.clips[0].text, "early");
    EXPECT_EQ(row.clips[1].text, "middle");
    EXPECT_EQ(row.clips[2].text, "late");
}

TEST(ProjectionTracks, TransitionsNeedTheirLeftClipOnTheTrack) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media();
    // The three clips lie end to end, at 0 to 40, 40 to 80 and 80 to 120, which puts the cuts at
    // 40 and 80.
    const auto& a = b.clip(track, b.media_source(media, 0, 40), 0, 40);
    const auto& c = b.clip(track, b.media_source(media, 0, 40), 40, 40);
    const auto& d = b.clip(track, b.media_source(media, 0, 40), 80, 40);
    models::Track& model = *b.project().timeline.track_mut(track);
    // Assigned straight to the track's list, since one entry names a clip that does not exist and
    // another a kind without a registry entry.
    model.transitions = {
        {a.id, c.id, "crossfade", 10},
        {models::ClipId::next(), d.id, "crossfade", 10},  // its left clip is gone
        {c.id, d.id, "spin_fade", 12},                    // a kind the registry does not know
    };

    const Track row = projection::track_to_ui(b.project(), model, {});
    // Only the entry with the lost left clip is dropped, although its right clip is still there;
    // the other two keep their order.
    ASSERT_EQ(row.transitions.size(), 2u);
    EXPECT_EQ(row.transitions[0], (TransitionView{.cut = 40,
                                                  .duration = 10,
                                                  .label = "Cross Fade",
                                                  .left_clip_id = std::to_string(a.id.value()),
                                                  .transition_id = "crossfade"}));
    // A kind without a registry entry keeps its row and shows its own id as the label, where a
    // known one shows a readable name.
    EXPECT_EQ(row.transitions[1], (TransitionView{.cut = 80,
                                                  .duration = 12,
                                                  .label = "spin_fade",
                                                  .left_clip_id = std::to_string(c.id.value()),
                                                  .transition_id = "spin_fade"}));
}

TEST(ProjectionMedia, DurationInTimelineTicksAndAsText) {
    struct Case {
        std::int64_t value;
        models::Rational media_rate;
        models::Rational timeline_rate;
        std::int32_t duration;
        std::string label;
    };
    // The row's duration is value / media rate * timeline rate, rounded. 187 units at 1/1 are 187
    // s, thus 5610 ticks at 30/1 and 03:07 as text. 1001 frames at 30000/1001 last about 33.4 s,
    // thus 1002 ticks and 00:33. A media rate of zero gives no ticks and an empty label, while an
    // unusable timeline rate loses only the ticks. Ticks beyond 32 bits stop at 2147483647, but
    // the label still shows the full time.
    const Case cases[] = {
        {187, {1, 1}, {30, 1}, 5610, "03:07"},
        {3725, {1, 1}, {1, 1}, 3725, "1:02:05"},
        {59, {2, 1}, {2, 1}, 59, "00:30"},  // 29.5 s rounds up
        {1, {2, 1}, {1, 1}, 1, "00:01"},    // half a tick rounds away from zero
        {-1, {2, 1}, {1, 1}, -1, "00:00"},
        {1001, {30000, 1001}, {30, 1}, 1002, "00:33"},
        {5, {0, 1}, {30, 1}, 0, ""},
        {5, {30, 1}, {30, 0}, 0, "00:00"},
        {std::numeric_limits<std::int64_t>::max() / 4, {1, 1}, {30, 1}, 2147483647, "640511947003803:52:31"},
    };
    for (const Case& c : cases) {
        // The timeline rate is fixed when the project is made, so each case needs its own builder.
        ProjectBuilder b(c.timeline_rate);
        b.media({.rate = c.media_rate, .duration = c.value});
        const Project rows = b.rows();
        ASSERT_EQ(rows.media.size(), 1u);
        EXPECT_EQ(rows.media[0].duration, c.duration) << c.value;
        EXPECT_EQ(rows.media[0].duration_label, c.label) << c.value;
    }
}

TEST(ProjectionMedia, RowsSortedByIdWithFlagsNamesAndThumbnails) {
    ProjectBuilder b;
    // The ids go in as 900000, 900002, 900001, so rows in order of insertion would fail the checks
    // below.
    b.media({.path = "/media/interview.wav", .width = 0, .height = 0}, models::MediaId(900'000));
    b.media({.path = "/media/beach.mov", .width = 3840, .height = 2160, .has_audio = false}, models::MediaId(900'002));
    b.media({.path = "/media/\xFF\xFEstill.png", .has_audio = false, .is_image = true}, models::MediaId(900'001));

    // Four bytes per pixel for an image of 2 x 1, eight bytes in all.
    const auto pixels = std::make_shared<const std::vector<std::uint8_t>>(4 * 2 * 1, 200);
    std::vector<std::uint64_t> asked;
    // Records each id it is asked for and has a picture for 900002 alone; the others get an empty
    // image.
    const projection::ThumbnailLookup thumbnails = [&](models::MediaId id) {
        asked.push_back(id.value());
        return id.value() == 900'002 ? Image{2, 1, pixels} : Image{};
    };
    const Project rows = b.rows({}, {models::MediaId(900'001)}, thumbnails);

    ASSERT_EQ(rows.media.size(), 3u);
    EXPECT_EQ(rows.library, rows.media);
    const Media& audio = rows.media[0];
    const Media& image = rows.media[1];
    const Media& video = rows.media[2];
    EXPECT_EQ(audio.id, "900000");
    EXPECT_EQ(audio.name, "interview");
    EXPECT_EQ(audio.path, "/media/interview.wav");
    // This source has sound and a size of 0 x 0. The still and the silent video below have a
    // picture size and no sound, and neither counts as audio.
    EXPECT_TRUE(audio.is_audio);
    EXPECT_FALSE(audio.missing);
    EXPECT_TRUE(audio.thumbnail.empty());

    EXPECT_EQ(image.id, "900001");
    // The stem holds bytes that are not valid UTF-8, so the name falls back to the id. The path
    // stays readable instead: each of the two bad bytes becomes one replacement character.
    EXPECT_EQ(image.name, "Media 900001");
    EXPECT_EQ(image.path, "/media/\uFFFD\uFFFDstill.png");
    EXPECT_TRUE(image.is_image);
    EXPECT_TRUE(image.missing);
    EXPECT_FALSE(image.is_audio);

    EXPECT_EQ(video.id, "900002");
    EXPECT_EQ(video.width, 3840);
    EXPECT_EQ(video.height, 2160);
    EXPECT_FALSE(video.has_audio);
    EXPECT_FALSE(video.is_audio);
    EXPECT_EQ(video.thumbnail, (Image{2, 1, pixels}));
    // One request for each media row, including the missing file and the one with sound only.
    EXPECT_EQ(asked.size(), 3u);
}

TEST(ProjectionMedia, NameIsTheFileStemOrTheId) {
    // Only the last extension is cut, so "Holiday 2023.final.mp4" keeps ".final". A path ending in
    // a slash and an empty path have no stem and give the id. So does the last case, where 0xC3
    // opens a two-byte UTF-8 character but "(" cannot continue it.
    const std::pair<std::string, std::string> cases[] = {
        {"/media/Holiday 2023.final.mp4", "Holiday 2023.final"},
        {"relative/caf\xC3\xA9.mov", "caf\xC3\xA9"},
        {"/media/noext", "noext"},
        {"/media/dir/", "Media 41"},
        {"", "Media 41"},
        {"/media/\xC3(.mp4", "Media 41"},
    };
    for (const auto& [path, name] : cases) {
        models::MediaSource source;
        source.id = models::MediaId(41);
        source.path = path;
        EXPECT_EQ(projection::media_name(source), name) << path;
    }
}

TEST(ProjectionSequence, CanvasRateIdsAndMarkers) {
    ProjectBuilder b({30000, 1001});
    models::Timeline& timeline = b.project().timeline;
    timeline.canvas.aspect = models::CanvasAspect::Ratio9x16;
    timeline.canvas.background = {12, 34, 56};
    // The later marker is added first; the rows are expected in time order, with 30 before 90.
    ASSERT_TRUE(timeline.add_marker({models::MarkerId(5), {90, {30000, 1001}}, "Chorus", models::MarkerColor::Pink}));
    ASSERT_TRUE(timeline.add_marker({models::MarkerId(6), {30, {30000, 1001}}, "Intro", models::MarkerColor::Green}));
    // 2^40 ticks do not fit the row's 32-bit position, which stops at 2147483647. The marker is
    // put straight into the list, past add_marker.
    timeline.markers.push_back({models::MarkerId(7), {1LL << 40, {30000, 1001}}, "Far", models::MarkerColor::Teal});

    // The first two numbers are the canvas in use, the last two the automatic canvas; they differ
    // in width here so that a mix-up shows.
    const Project rows = projection::project_to_ui(b.project(), {}, {}, {1080, 1920, 1920, 1920}, {});
    EXPECT_EQ(rows.id, std::to_string(b.project().id.value()));
    EXPECT_EQ(rows.title, "Demo");
    const Sequence& sequence = rows.sequence;
    EXPECT_EQ(sequence.id, rows.id);
    EXPECT_EQ(sequence.name, "Sequence 1");
    EXPECT_EQ(sequence.aspect, 2);
    // The model's background has three channels; the row adds full opacity.
    EXPECT_EQ(sequence.background, (Color{12, 34, 56, 255}));
    EXPECT_EQ(sequence.canvas_width, 1080.0f);
    EXPECT_EQ(sequence.canvas_height, 1920.0f);
    EXPECT_EQ(sequence.auto_canvas_width, 1920.0f);
    EXPECT_EQ(sequence.auto_canvas_height, 1920.0f);
    EXPECT_EQ(sequence.fps_num, 30000);
    EXPECT_EQ(sequence.fps_den, 1001);
    EXPECT_FALSE(sequence.drop_frame);
    EXPECT_EQ(sequence.markers, (std::vector<TimelineMarker>{
                                    {{0x6F, 0xD8, 0x5E, 255}, "6", "Intro", 30},
                                    {{0xF5, 0x6F, 0xC0, 255}, "5", "Chorus", 90},
                                    {{0x00, 0xE5, 0xC7, 255}, "7", "Far", 2147483647},
                                }));
    EXPECT_TRUE(sequence.tracks.empty());
    EXPECT_TRUE(rows.media.empty());
}

TEST(ProjectionSequence, SameProjectGivesEqualRows) {
    ProjectBuilder b;
    const auto track = b.track(TrackKind::Video);
    const auto media = b.media();
    // The keyframes run from tick 0 to 29, the last tick of a clip 30 long, so the comparison also
    // covers animated values.
    b.clip(track, b.media_source(media, 0, 30), 0, 30).volume =
        models::ScalarParam::keyframed({{0, 1.0f, models::Easing::linear()}, {29, 0.0f, models::Easing::linear()}});
    const Project first = b.rows();
    EXPECT_EQ(first, b.rows());
    b.project().timeline.track_mut(track)->locked = true;
    // Rows are a copy of the state, so first still holds the unlocked track; a single changed flag
    // must make the whole project unequal.
    EXPECT_NE(first, b.rows());
}

TEST(RowImage, EqualByContentNotByBuffer) {
    const auto a = std::make_shared<const std::vector<std::uint8_t>>(8, 7);
    const auto b = std::make_shared<const std::vector<std::uint8_t>>(8, 7);
    const auto c = std::make_shared<const std::vector<std::uint8_t>>(8, 9);
    EXPECT_EQ((Image{2, 1, a}), (Image{2, 1, b}));
    // The same eight bytes in another shape are another image, so the size has to be compared as
    // well as the content.
    EXPECT_NE((Image{2, 1, a}), (Image{1, 2, a}));
    EXPECT_NE((Image{2, 1, a}), (Image{2, 1, c}));
    EXPECT_NE((Image{2, 1, a}), Image{});
    // With a size of 0 x 0, no buffer and an empty buffer count as the same image.
    EXPECT_EQ(Image{}, (Image{0, 0, std::make_shared<const std::vector<std::uint8_t>>()}));
}

}  // namespace
}  // namespace morvane::ui
