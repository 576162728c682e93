// Canvas size and preview size: pure functions of the project.

#include "composite_test_support.hpp"
#include "morvane/engine/composite.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvane::engine::test {
namespace {

using composite::composite_canvas_size;
using composite::preview_scaled_dims;
using models::CanvasAspect;
using Size = std::pair<std::uint32_t, std::uint32_t>;

// One pool entry together with the track that holds its clip. The defaults describe a video on an
// enabled video track, so a case spells out just what differs.
struct Media {
    std::uint32_t width;
    std::uint32_t height;
    bool image = false;
    models::TrackKind track = models::TrackKind::Video;
    bool enabled = true;
};

models::Project project_of(const std::vector<Media>& media, CanvasAspect aspect) {
    models::Project project = new_project();
    project.timeline.canvas.aspect = aspect;
    // Every entry gets a track of its own, which lets all the clips cover ticks 0 to 9 without
    // colliding.
    for (const Media& m : media) {
        const auto track = add_track(project, m.track);
        project.timeline.track_mut(track)->enabled = m.enabled;
        // The paths need not exist, because the canvas size is worked out from the declared width
        // and height.
        const auto id = m.image ? add_still(project, "/nonexistent/still.png", m.width, m.height)
                                : add_video(project, "/nonexistent/video.mp4", m.width, m.height);
        place(project, track, id, 0, 10);
    }
    return project;
}

Size canvas_of(const std::vector<Media>& media, CanvasAspect aspect) {
    return composite_canvas_size(project_of(media, aspect));
}

TEST(CanvasSize, FollowsTheLargestVideoAndTheAspect) {
    struct Case {
        const char* name;
        std::vector<Media> media;
        CanvasAspect aspect;
        Size expected;
    };
    // With no video that counts, the size starts from 1920x1080. A fixed shape keeps the shorter
    // side and derives the other: 21:9 gives 1080 * 21 / 9 = 2520 wide, while 4:5 keeps 1080 as
    // the width and gives 1350 high. Sides end up even: 1280x721 at 16:9 has 721 * 16 / 9 =
    // 1281.8, so 1282, beside a height of 722.
    const std::vector<Case> cases = {
        {"empty auto", {}, CanvasAspect::Auto, {1920, 1080}},
        {"empty 16:9", {}, CanvasAspect::Ratio16x9, {1920, 1080}},
        {"empty 9:16", {}, CanvasAspect::Ratio9x16, {1080, 1920}},
        {"empty 1:1", {}, CanvasAspect::Ratio1x1, {1080, 1080}},
        {"empty 4:5", {}, CanvasAspect::Ratio4x5, {1080, 1350}},
        {"empty 21:9", {}, CanvasAspect::Ratio21x9, {2520, 1080}},
        {"odd height auto", {{1280, 721}}, CanvasAspect::Auto, {1280, 722}},
        {"odd height 16:9", {{1280, 721}}, CanvasAspect::Ratio16x9, {1282, 722}},
        {"sides maximised independently", {{1920, 800}, {1440, 1080}}, CanvasAspect::Auto, {1920, 1080}},
        {"image ignored", {{4000, 3000, true}}, CanvasAspect::Auto, {1920, 1080}},
        {"image beside video", {{4000, 3000, true}, {640, 360}}, CanvasAspect::Auto, {640, 360}},
        {"disabled video track counts",
         {{800, 600, false, models::TrackKind::Video, false}},
         CanvasAspect::Auto,
         {800, 600}},
        {"audio track ignored", {{800, 600, false, models::TrackKind::Audio}}, CanvasAspect::Auto, {1920, 1080}},
        {"portrait 1:1", {{1080, 1920}}, CanvasAspect::Ratio1x1, {1080, 1080}},
    };
    for (const Case& c : cases) {
        // A mismatch doesn't end the loop, so one run reports every failing case by name.
        EXPECT_EQ(canvas_of(c.media, c.aspect), c.expected) << c.name;
    }
}

// What Auto would give is the same whichever shape the canvas has: the
// largest width and the largest height of the video, a portrait phone clip
// beside a landscape one making a square.
TEST(CanvasSize, AutoSizeIsTheFootagesWhateverTheShape) {
    // The largest width comes from one clip and the largest height from the other, so neither clip
    // alone has the 1920x1920 expected below.
    const std::vector<Media> phone_and_camera = {{1080, 1920}, {1920, 1080}};
    for (const CanvasAspect aspect : {CanvasAspect::Auto, CanvasAspect::Ratio16x9, CanvasAspect::Ratio4x5}) {
        const models::Project project = project_of(phone_and_camera, aspect);
        EXPECT_EQ(composite::auto_canvas_size(project), (Size{1920, 1920})) << static_cast<int>(aspect);
    }
    EXPECT_EQ(composite_canvas_size(project_of(phone_and_camera, CanvasAspect::Auto)), (Size{1920, 1920}));
    // The rounding to even sides belongs to the Auto size too, so 721 becomes 722 even though the
    // canvas itself is square.
    EXPECT_EQ(composite::auto_canvas_size(project_of({{1280, 721}}, CanvasAspect::Ratio1x1)), (Size{1280, 722}));
    EXPECT_EQ(composite::auto_canvas_size(project_of({}, CanvasAspect::Ratio9x16)), (Size{1920, 1080}));
    EXPECT_EQ(composite::auto_canvas_size(project_of({{4000, 3000, true}}, CanvasAspect::Auto)), (Size{1920, 1080}));
}

TEST(CanvasSize, GeneratedClipsAndMissingMediaDoNotCount) {
    models::Project project = new_project();
    const auto video = add_track(project, models::TrackKind::Video);
    const auto media = add_video(project, "/nonexistent/video.mp4", 640, 480);
    place(project, video, media, 0, 10);
    // Erasing straight from the pool leaves the clip on the timeline with an id that finds
    // nothing. Its 640x480 must then drop out of the result, leaving the 1920x1080 default.
    project.media_pool.erase(media);
    const auto stickers = add_track(project, models::TrackKind::Sticker);
    place_generated(project, stickers, solid(1, 2, 3), 0, 10);
    EXPECT_EQ(composite_canvas_size(project), (Size{1920, 1080}));
}

TEST(PreviewSize, CapsAt720LinesWithEvenSides) {
    // Above 720 lines both sides shrink by the same factor: 1080x1920 gives 1080 * 720 / 1920 =
    // 405, made even as 406. Lower pictures keep their scale and only have odd sides raised, as
    // 641x359 to 642x360. A very narrow picture such as 2x4000 would scale to 0.36 wide but stays
    // at 2, and 0x0 remains 0x0.
    const std::vector<std::pair<Size, Size>> cases = {
        {{1920, 1080}, {1280, 720}}, {{3840, 2160}, {1280, 720}}, {{1080, 1920}, {406, 720}},
        {{1921, 1081}, {1280, 720}}, {{1, 719}, {2, 720}},        {{2, 4000}, {2, 720}},
        {{641, 359}, {642, 360}},    {{1280, 720}, {1280, 720}},  {{0, 0}, {0, 0}},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(preview_scaled_dims(in.first, in.second), out) << in.first << "x" << in.second;
    }
}

}  // namespace
}  // namespace morvane::engine::test
