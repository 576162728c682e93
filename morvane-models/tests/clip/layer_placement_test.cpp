// The two placement formulas: pure functions whose numbers rendering and the
// preview viewport's hit-testing both depend on.

#include "morvane/models/layer_placement.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvane::models {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// The defaults describe an untouched layer: centred on the canvas, full size, unrotated and
// opaque. Position is an offset from the canvas centre in fractions of the canvas, not in pixels.
ClipTransform transform(float scale = 1.0f, Vec2 anchor = {0.5f, 0.5f}, float rotation = 0.0f,
                        Vec2 position = {0.0f, 0.0f}, float opacity = 1.0f) {
    ClipTransform t;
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
        ClipTransform transform;
        Size frame;
        CropRect crop;
        Size canvas;
        std::array<float, 2> center;
        std::array<float, 2> size;
        // Unrotated results must match exactly, since a snapped edge that is slightly off is no
        // longer on a pixel. A case that rotates, even by a thousandth of a degree, needs a small
        // allowance for trigonometric rounding.
        float tolerance;  // 0: exact
    };
    // A default crop covers the whole frame.
    const CropRect full;
    // The cropped frame is fitted by the smaller of the two canvas ratios, then scaled, and its
    // anchor is put at the canvas centre plus the position. With a top-left anchor and a 960 x 540
    // layer the centre is 960 + 480, 540 + 270 = 1440, 810. Turning by 90 degrees changes the
    // offset (480, 270) to (-270, 480), hence 690, 1020. Portrait: 1080 / 1920 = 0.5625 makes the
    // width 607.5.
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
        // Degrees become radians. The comparison is exact, so the product must be computed in
        // float with this same constant.
        EXPECT_EQ(p.rotation, c.transform.rotation * 0.017453292f);
        EXPECT_EQ(p.opacity, 1.0f);
    }
}

TEST(Placement, ClampsOpacity) {
    const std::vector<std::pair<float, float>> cases = {{1.4f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& [in, out] : cases) {
        const auto t = transform(1, {0.5f, 0.5f}, 0, {0, 0}, in);
        // Both formulas must apply the same limits to opacity, so each input goes through the two
        // of them.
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
    // Width is 1280 × 0.5 crop × 0.5 scale = 320 and height is 720 × 0.5 = 360. The top-left
    // anchor sits at 640, 360, so the centre lies half a size further on, at 800, 540. The crop's
    // 0.25 offset does not move the layer.
    EXPECT_EQ(p.size, (std::array<float, 2>{320, 360}));
    EXPECT_EQ(p.center, (std::array<float, 2>{800, 540}));
}

TEST(Placement, DegenerateCropKeepsTheScaleFactor) {
    // Nothing left to fit: the fit factor is 1, so the layer has no area.
    const auto p = cropped_layer_placement(transform(2), 0, 100, {}, {640, 360});
    // The height is 100 × the scale of 2. Fitting by height alone would have used 360 / 100 = 3.6
    // and given 720.
    EXPECT_EQ(p.size, (std::array<float, 2>{0, 200}));
}

}  // namespace
}  // namespace morvane::models
