// Canvas size, preview size and the two placement formulas: pure functions
// whose numbers the preview viewport's hit-testing depends on.

#include "composite_test_support.hpp"
#include "morvane/engine/composite.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace morvane::engine::test {
namespace {

using composite::composite_canvas_size;
using composite::cropped_layer_placement;
using composite::generator_layer_placement;
using composite::preview_scaled_dims;
using models::CanvasAspect;
using Size = std::pair<std::uint32_t, std::uint32_t>;

struct Media {
    std::uint32_t width;
    std::uint32_t height;
    bool image = false;
    models::TrackKind track = models::TrackKind::Video;
    bool enabled = true;
};

Size canvas_of(const std::vector<Media>& media, CanvasAspect aspect) {
    models::Project project = new_project();
    project.timeline.canvas.aspect = aspect;
    for (const Media& m : media) {
        const auto track = add_track(project, m.track);
        project.timeline.track_mut(track)->enabled = m.enabled;
        const auto id = m.image ? add_still(project, "/nonexistent/still.png", m.width, m.height)
                                : add_video(project, "/nonexistent/video.mp4", m.width, m.height);
        place(project, track, id, 0, 10);
    }
    return composite_canvas_size(project);
}

TEST(CanvasSize, FollowsTheLargestVideoAndTheAspect) {
    struct Case {
        const char* name;
        std::vector<Media> media;
        CanvasAspect aspect;
        Size expected;
    };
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
        EXPECT_EQ(canvas_of(c.media, c.aspect), c.expected) << c.name;
    }
}

TEST(CanvasSize, GeneratedClipsAndMissingMediaDoNotCount) {
    models::Project project = new_project();
    const auto video = add_track(project, models::TrackKind::Video);
    const auto media = add_video(project, "/nonexistent/video.mp4", 640, 480);
    place(project, video, media, 0, 10);
    project.media_pool.erase(media);
    const auto stickers = add_track(project, models::TrackKind::Sticker);
    place_generated(project, stickers, solid(1, 2, 3), 0, 10);
    EXPECT_EQ(composite_canvas_size(project), (Size{1920, 1080}));
}

TEST(PreviewSize, CapsAt720LinesWithEvenSides) {
    const std::vector<std::pair<Size, Size>> cases = {
        {{1920, 1080}, {1280, 720}}, {{3840, 2160}, {1280, 720}}, {{1080, 1920}, {406, 720}},
        {{1921, 1081}, {1280, 720}}, {{1, 719}, {2, 720}},        {{2, 4000}, {2, 720}},
        {{641, 359}, {642, 360}},    {{1280, 720}, {1280, 720}},  {{0, 0}, {0, 0}},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(preview_scaled_dims(in.first, in.second), out) << in.first << "x" << in.second;
    }
}

models::ClipTransform transform(float scale = 1.0f, models::Vec2 anchor = {0.5f, 0.5f}, float rotation = 0.0f,
                                models::Vec2 position = {0.0f, 0.0f}, float opacity = 1.0f) {
    models::ClipTransform t;
    t.position = position;
    t.anchor_point = anchor;
    t.scale = scale;
    t.rotation = rotation;
    t.opacity = opacity;
    return t;
}

TEST(Placement, FitsScalesAnchorsTurnsAndSnaps) {
    struct Case {
        const char* name;
        models::ClipTransform transform;
        Size frame;
        models::CropRect crop;
        Size canvas;
        std::array<float, 2> center;
        std::array<float, 2> size;
        float tolerance;  // 0: exact
    };
    const models::CropRect full;
    const std::vector<Case> cases = {
        {"fitted down", transform(), {1920, 1080}, full, {1280, 720}, {640, 360}, {1280, 720}, 0},
        {"scaled about the top-left anchor",
         transform(0.5f, {0, 0}),
         {1920, 1080},
         full,
         {1920, 1080},
         {1440, 810},
         {960, 540},
         0},
        {"rotated about the anchor",
         transform(0.5f, {0, 0}, 90),
         {1920, 1080},
         full,
         {1920, 1080},
         {690, 1020},
         {960, 540},
         1e-3f},
        {"half-width crop", transform(), {1920, 1080}, {0, 0, 0.5f, 1}, {1920, 1080}, {960, 540}, {960, 1080}, 0},
        // Size 607.5: the left edge 656.25 snaps to 656.
        {"portrait fitted by height", transform(), {1080, 1920}, full, {1920, 1080}, {959.75f, 540}, {607.5f, 1080}, 0},
        // Base x 51.3: the top-left corner 26.3 snaps to 26.
        {"snapped to whole pixels",
         transform(0.5f, {0.5f, 0.5f}, 0, {0.013f, 0}),
         {100, 100},
         full,
         {100, 100},
         {51, 50},
         {50, 50},
         0},
        {"rotated layers are not snapped",
         transform(0.5f, {0.5f, 0.5f}, 1e-3f, {0.013f, 0}),
         {100, 100},
         full,
         {100, 100},
         {51.3f, 50},
         {50, 50},
         1e-3f},
        {"moved by canvas fractions",
         transform(1, {0.5f, 0.5f}, 0, {0.25f, -0.5f}),
         {640, 360},
         full,
         {640, 360},
         {480, 0},
         {640, 360},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = cropped_layer_placement(c.transform, c.frame.first, c.frame.second, c.crop, c.canvas);
        for (int i = 0; i < 2; ++i) {
            if (c.tolerance == 0) {
                EXPECT_EQ(p.center[i], c.center[i]) << "centre " << i;
                EXPECT_EQ(p.size[i], c.size[i]) << "size " << i;
            } else {
                EXPECT_NEAR(p.center[i], c.center[i], c.tolerance) << "centre " << i;
                EXPECT_NEAR(p.size[i], c.size[i], c.tolerance) << "size " << i;
            }
        }
        EXPECT_EQ(p.rotation, c.transform.rotation * 0.017453292f);
        EXPECT_EQ(p.opacity, 1.0f);
    }
}

TEST(Placement, ClampsOpacity) {
    const std::vector<std::pair<float, float>> cases = {{1.4f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [in, out] : cases) {
        const auto t = transform(1, {0.5f, 0.5f}, 0, {0, 0}, in);
        EXPECT_EQ(cropped_layer_placement(t, 64, 64, {}, {64, 64}).opacity, out) << in;
        EXPECT_EQ(generator_layer_placement(t, 64, 64, {}, {64, 64}).opacity, out) << in;
    }
}

TEST(Placement, GeneratorRastersKeepTheirPixelSize) {
    // A canvas-sized raster of a 1080-line canvas drawn on a 720-line one is
    // not fitted: it stays 1920 x 1080 around the canvas centre.
    auto p = generator_layer_placement(transform(), 1920, 1080, {}, {1280, 720});
    EXPECT_EQ(p.size, (std::array<float, 2>{1920, 1080}));
    EXPECT_EQ(p.center, (std::array<float, 2>{640, 360}));
    // Crop and scale multiply the raster size; the anchor moves the centre.
    p = generator_layer_placement(transform(0.5f, {0, 0}), 1280, 720, {0.25f, 0, 0.5f, 1}, {1280, 720});
    EXPECT_EQ(p.size, (std::array<float, 2>{320, 360}));
    EXPECT_EQ(p.center, (std::array<float, 2>{800, 540}));
}

TEST(Placement, DegenerateCropKeepsTheScaleFactor) {
    // Nothing left to fit: the fit factor is 1, so the layer has no area.
    const auto p = cropped_layer_placement(transform(2), 0, 100, {}, {640, 360});
    EXPECT_EQ(p.size, (std::array<float, 2>{0, 200}));
}

}  // namespace
}  // namespace morvane::engine::test
