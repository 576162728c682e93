// The projection's rows as QML reads them: nested rows share the published
// project instead of copying it, fields convert to Qt types without loss, and
// the text style converts both ways for the inspector's round trip.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "morvane/ui/qt/records.hpp"
#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {
namespace {

morvane::ui::Project sample_project() {
    morvane::ui::Clip clip;
    clip.id = "21";
    clip.name = "Interview";
    clip.beats = {3, 33};
    clip.speed_curve_points = {0.5f, 2.0f};
    clip.fill = {1, 2, 3, 4};
    clip.timeline = {.duration = {.den = 1, .num = 30, .value = 90}, .start = {.den = 1, .num = 30, .value = 15}};
    clip.kf_scale = {morvane::ui::ParamKeyframe{.easing = 2, .tick = 15, .value = 1.5f}};
    morvane::ui::Track track;
    track.id = "7";
    track.kind = morvane::ui::TrackKind::Audio;
    track.color = {10, 20, 30, 200};
    track.clips = {clip};
    morvane::ui::Media media;
    media.id = "3";
    // Four bytes per pixel in the order red, green, blue, alpha: 2 x 1 x 4 = 8 bytes, an opaque
    // red pixel and then a half transparent blue one.
    media.thumbnail = {.width = 2,
                       .height = 1,
                       .pixels = std::make_shared<const std::vector<std::uint8_t>>(
                           std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128})};
    morvane::ui::Project project;
    project.title = "Demo";
    project.sequence.tracks = {track};
    project.library = {media};
    return project;
}

TEST(Rows, NestedRowsPointIntoThePublishedProject) {
    // Held by pointer so that the test can destroy the project row while the rows taken from it
    // are still in use.
    auto project = std::make_unique<ProjectRow>(sample_project());
    const TrackRow track = project->sequence().tracks().at(0).value<TrackRow>();
    const ClipRow clip = track.clips().at(0).value<ClipRow>();
    // The addresses are compared, not the contents: a copied clip would have equal fields but live
    // elsewhere.
    EXPECT_EQ(&clip.row(), &project->row().sequence.tracks.at(0).clips.at(0));
    // The rows keep the project alive after the value QML read is gone.
    project.reset();
    EXPECT_EQ(clip.name(), QStringLiteral("Interview"));
    EXPECT_EQ(track.kind(), static_cast<int>(track_kind::Audio));
}

TEST(Rows, FieldsConvertWithoutLoss) {
    const ProjectRow project(sample_project());
    const TrackRow track = project.sequence().tracks().at(0).value<TrackRow>();
    EXPECT_EQ(track.color(), QColor(10, 20, 30, 200));
    const ClipRow clip = track.clips().at(0).value<ClipRow>();
    EXPECT_EQ(clip.beats(), (QList<int>{3, 33}));
    EXPECT_EQ(clip.speed_curve_points(), (QList<double>{0.5, 2.0}));
    EXPECT_EQ(clip.fill(), QColor(1, 2, 3, 4));
    EXPECT_EQ(clip.timeline().start().value(), 15);
    EXPECT_EQ(clip.timeline().duration().num(), 30);
    EXPECT_EQ(clip.kf_scale().at(0).value<KeyframeRow>().easing(), 2);

    const QImage thumbnail = project.library().at(0).value<MediaRow>().thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(2, 1));
    EXPECT_EQ(thumbnail.pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(thumbnail.pixelColor(1, 0), QColor(0, 0, 255, 128));
    // A media row without pixels gives a null image, not an empty picture of some size.
    EXPECT_TRUE(MediaRow().thumbnail().isNull());
}

TEST(Rows, RowsCompareByContent) {
    const ProjectRow a(sample_project());
    // Built separately from a, so the equality has to come from the contents and not from shared
    // storage.
    const ProjectRow b(sample_project());
    EXPECT_EQ(a, b);
    auto changed = sample_project();
    // The change sits in a clip inside a track, so the comparison has to reach through the nested
    // rows to see it.
    changed.sequence.tracks[0].clips[0].name = "B-roll";
    EXPECT_NE(a, ProjectRow(changed));
    EXPECT_EQ(ProjectRow(), ProjectRow(morvane::ui::Project{}));
}

TEST(Rows, TextStyleConvertsBothWays) {
    morvane::ui::TextClipStyle style;
    style.align_h = 2;
    style.bold = true;
    style.text_case = 3;
    style.fill = {12, 34, 56, 255};
    style.font = "DejaVu Sans";
    style.shadow_enabled = true;
    style.size = 48.0f;
    style.wrap = false;
    EXPECT_EQ(from_text_clip_style(to_text_clip_style(style)), style);
    // The defaults are declared in two types, and this fails when a default differs between them.
    EXPECT_EQ(from_text_clip_style(TextClipStyle{}), morvane::ui::TextClipStyle{});
}

}  // namespace
}  // namespace morvane::ui::qt
