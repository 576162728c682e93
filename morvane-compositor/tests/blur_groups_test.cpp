// A lone blur of a whole-number radius blurs a group of four (or eight) pixels a fragment,
// one radius apart: the same pixels as the one-pixel passes, for any group size, canvas size,
// radius, placement and opacity. A lone blur of a radius that is not whole, below a quarter of
// the kernel's reach, blurs neighbouring pixels in groups: within two steps of the one-pixel
// passes, whose filtered reads weigh a tap's two pixels in fixed point. Other blurs keep the
// one-pixel passes.

#include "gpu_fixture.hpp"

#include <cmath>
#include <functional>

namespace morvane::compositor::testing {
namespace {

struct BlurGroups : GpuTest {
    void TearDown() override {
        impl().group_size = impl().group_programs.rbegin()->first;
        GpuTest::TearDown();
    }
    // Every group size the device has.
    std::vector<std::uint32_t> sizes() {
        std::vector<std::uint32_t> out;
        for (const auto& [size, programs] : impl().group_programs) out.push_back(size);
        return out;
    }
    void yuv_frames_match(std::uint32_t canvas_width, std::uint32_t canvas_height);
};

// Sizes that are not whole groups of any radius used below.
constexpr int W = 37;
constexpr int H = 23;

std::vector<std::uint8_t> translucent_pattern(int seed) {
    auto bytes = gradient_pattern(W, H, seed);
    for (int i = 0; i < W * H; ++i) bytes[i * 4 + 3] = std::uint8_t(40 + (i * 13) % 216);
    return bytes;
}

CompositeLayer picture(std::uint32_t width, std::uint32_t height, LayerPlacement placement) {
    return CompositeLayer{.content = patterned_yuv(width, height), .placement = placement};
}

template <typename A, typename B>
std::vector<std::pair<A, B>> cartesian(const std::vector<A>& as, const std::vector<B>& bs) {
    std::vector<std::pair<A, B>> out;
    for (const A& a : as) {
        for (const B& b : bs) out.emplace_back(a, b);
    }
    return out;
}

int max_step(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

struct Case {
    const char* label;
    std::function<std::vector<CompositeLayer>()> layers;
    std::uint32_t grouped_radius;  // 0: runs on the one-pixel passes; 1 for a radius not whole
    int most_steps = 0;            // from the one-pixel passes
};

std::vector<Case> cases() {
    const auto blur = [](float radius) { return std::vector<LayerEffect>{effect("gaussian_blur", {radius})}; };
    const auto raster = [](float radius, float opacity) {
        std::vector<CompositeLayer> l;
        l.push_back(solid_layer({20, 60, 200, 255}, {{10, 8}, {14, 10}, 0.0f, 1.0f}));
        l.push_back(full_canvas_rgba(W, H, translucent_pattern(int(radius)), opacity)
                        .with_effects({effect("gaussian_blur", {radius})}));
        return l;
    };
    std::vector<Case> list;
    for (const float radius : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
        list.push_back(
            {"translucent raster over the whole canvas", [=] { return raster(radius, 0.8f); }, std::uint32_t(radius)});
    }
    list.push_back({"radius wider than the canvas's quarter: one group across", [=] { return raster(11, 1.0f); }, 11});
    list.push_back(
        {"small layer against the canvas's corner",
         [=] {
             std::vector<CompositeLayer> l;
             l.push_back(solid_layer({240, 200, 10, 255}, {{5, 4}, {9, 7}, 0.0f, 1.0f}).with_effects(blur(3)));
             return l;
         },
         3});
    list.push_back(
        {"rotated translucent layer in the middle",
         [=] {
             std::vector<CompositeLayer> l;
             l.push_back(full_canvas_rgba(W, H, gradient_pattern(W, H, 2)));
             l.push_back(solid_layer({20, 250, 90, 150}, {{20, 12}, {12, 5}, 0.6f, 0.9f}).with_effects(blur(2)));
             return l;
         },
         2});
    list.push_back(
        {"video of the canvas's size, translucent",
         [=] {
             std::vector<CompositeLayer> l;
             l.push_back(picture(W - 1, H - 1, {{W / 2.0f, H / 2.0f}, {W, H}, 0.0f, 0.7f}).with_effects(blur(4)));
             return l;
         },
         4});
    list.push_back({"adjustment layer",
                    [=] {
                        std::vector<CompositeLayer> l;
                        l.push_back(full_canvas_rgba(W, H, gradient_pattern(W, H, 5)));
                        l.push_back(solid_layer({250, 40, 10, 200}, {{12, 10}, {16, 12}, 0.0f, 1.0f}));
                        l.push_back(CompositeLayer{.content = Adjustment{}, .placement = {{0, 0}, {0, 0}, 0.0f, 0.6f}}
                                        .with_effects(blur(1)));
                        return l;
                    },
                    1});
    // 8/3: the preview's radius for a blur of 4 on a 1080-line canvas.
    const std::vector<std::pair<const char*, float>> not_whole{
        {"radius 0.4", 0.4f}, {"radius 2.5", 2.5f}, {"radius 8/3", 8.0f / 3.0f}, {"radius 2.99", 2.99f}};
    for (const auto& [label, radius] : not_whole) {
        list.push_back({label, [=] { return raster(radius, 0.9f); }, 1, 2});
    }
    list.push_back(
        {"radius not whole, within reach: small layer against the canvas's corner",
         [=] {
             std::vector<CompositeLayer> l;
             l.push_back(solid_layer({240, 200, 10, 255}, {{5, 4}, {9, 7}, 0.0f, 1.0f}).with_effects(blur(1.7f)));
             return l;
         },
         1, 2});
    list.push_back({"radius not whole, beyond reach", [=] { return raster(3.25f, 0.9f); }, 0});
    list.push_back({"two blurs",
                    [=] {
                        std::vector<CompositeLayer> l;
                        l.push_back(full_canvas_rgba(W, H, translucent_pattern(7))
                                        .with_effects({effect("gaussian_blur", {2}), effect("gaussian_blur", {1})}));
                        return l;
                    },
                    0});
    list.push_back({"a blur after another effect",
                    [=] {
                        std::vector<CompositeLayer> l;
                        l.push_back(full_canvas_rgba(W, H, translucent_pattern(8))
                                        .with_effects({effect("vignette", {0.5f}), effect("gaussian_blur", {2})}));
                        return l;
                    },
                    0});
    return list;
}

TEST_F(BlurGroups, GiveThePixelsOfTheOnePixelPassesAndRunOnlyForALoneBlur) {
    const CompositeCanvas canvas{W, H, {200, 120, 40}};
    ASSERT_EQ(sizes().front(), 4u);
    for (const auto& [size, c] : cartesian(sizes(), cases())) {
        SCOPED_TRACE(::testing::Message() << c.label << ", groups of " << size);
        impl().group_size = size;
        impl().grouped_blur = false;
        const auto one_pixel = composite_rgba(canvas, c.layers());
        const std::uint32_t one_pixel_passes = impl().frame_passes;
        impl().groups.reset();
        impl().grouped_blur = true;
        const auto grouped = composite_rgba(canvas, c.layers());
        const Difference d = compare(grouped, one_pixel, W);
        EXPECT_LE(d.max_steps, c.most_steps) << "at " << d.x << "," << d.y << " channel " << d.channel;
        if (c.grouped_radius != 0) {
            ASSERT_TRUE(impl().groups.has_value());
            EXPECT_EQ(impl().groups->radius, c.grouped_radius);
            EXPECT_EQ(impl().groups->size, size);
            // The grouped blur ends in a composite of its own; the one-pixel blur's last pass
            // blends straight onto the canvas.
            EXPECT_EQ(impl().frame_passes, one_pixel_passes + 1);
        } else {
            EXPECT_FALSE(impl().groups.has_value());
            EXPECT_EQ(impl().frame_passes, one_pixel_passes);
        }
    }
}

TEST_F(BlurGroups, YuvFramesMatchTheOnePixelPassesAndATopBlurIsBlendedByTheConversion) {
    // A full-HD-shaped canvas in miniature: the export's path, from video to planes. A
    // blurred top layer is blended over the canvas by the conversion itself (one pass fewer);
    // in groups of eight with an even radius over a canvas of whole 8 x 2 blocks, the
    // conversion also blurs it down the columns (two passes fewer). The second canvas is not
    // whole blocks wide, and keeps the column pass.
    for (const auto& [CW, CH] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{64, 36}, {60, 34}}) {
        yuv_frames_match(CW, CH);
    }
}

void BlurGroups::yuv_frames_match(std::uint32_t CW, std::uint32_t CH) {
    const CompositeCanvas canvas{CW, CH, {30, 90, 160}};
    const LayerPlacement whole{{CW / 2.0f, CH / 2.0f}, {float(CW), float(CH)}, 0.0f, 1.0f};
    struct YuvCase {
        const char* label;
        std::function<std::vector<CompositeLayer>(float radius)> layers;
        bool blended_by_conversion;
    };
    const std::vector<YuvCase> yuv_cases{
        {"a lone blurred picture",
         [&](float radius) {
             std::vector<CompositeLayer> l;
             l.push_back(picture(CW, CH, whole).with_effects({effect("gaussian_blur", {radius})}));
             return l;
         },
         true},
        {"a translucent blurred layer over a picture",
         [&](float radius) {
             std::vector<CompositeLayer> l;
             l.push_back(picture(CW, CH, whole));
             l.push_back(solid_layer({250, 220, 40, 200}, {{40, 14}, {20, 12}, 0.3f, 0.7f})
                             .with_effects({effect("gaussian_blur", {radius})}));
             return l;
         },
         true},
        {"a blurred picture under a title",
         [&](float radius) {
             std::vector<CompositeLayer> l;
             l.push_back(picture(CW, CH, whole).with_effects({effect("gaussian_blur", {radius})}));
             l.push_back(solid_layer({255, 255, 255, 230}, {{20, 10}, {16, 6}, 0.0f, 1.0f}));
             return l;
         },
         false},
    };
    for (const auto& [size, radius] : cartesian(sizes(), std::vector<float>{1.0f, 4.0f, 6.0f, 8.0f / 3.0f})) {
        impl().group_size = size;
        for (const YuvCase& c : yuv_cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.label << ", radius " << radius << ", groups of " << size << ", " << CW << " x " << CH);
            const bool whole_radius = radius == std::floor(radius);
            const bool columns_folded = whole_radius && size == 8 && int(radius) % 2 == 0 && CW % 8 == 0 && CH % 2 == 0;
            // A radius that is not whole: groups weigh a tap's two pixels exactly, the one-pixel
            // passes' filtered reads in fixed point.
            const int steps = whole_radius ? 0 : 2;
            const std::uint32_t saved = !c.blended_by_conversion ? 0 : columns_folded ? 2 : 1;
            impl().grouped_blur = false;
            const auto one_pixel = comp().composite_yuv420p(ctx(), canvas, c.layers(radius));
            impl().grouped_blur = true;
            impl().blend_blur_in_conversion = false;
            const auto composited = comp().composite_yuv420p(ctx(), canvas, c.layers(radius));
            const std::uint32_t composited_passes = impl().frame_passes;
            impl().blend_blur_in_conversion = true;
            const auto grouped = comp().composite_yuv420p(ctx(), canvas, c.layers(radius));
            ASSERT_TRUE(one_pixel && composited && grouped);
            EXPECT_EQ(impl().frame_passes + saved, composited_passes);
            EXPECT_LE(max_step(composited->y, one_pixel->y), steps);
            EXPECT_LE(max_step(composited->u, one_pixel->u), steps);
            EXPECT_LE(max_step(composited->v, one_pixel->v), steps);
            // Blending in the conversion may round where the target's blend did not.
            EXPECT_LE(max_step(grouped->y, one_pixel->y), 1 + steps);
            EXPECT_LE(max_step(grouped->u, one_pixel->u), 1 + steps);
            EXPECT_LE(max_step(grouped->v, one_pixel->v), 1 + steps);
            // The RGBA path draws the top blur itself, after a YUV frame left it to the conversion.
            impl().grouped_blur = false;
            const auto rgba_one_pixel = composite_rgba(canvas, c.layers(radius));
            impl().grouped_blur = true;
            const auto rgba = composite_rgba(canvas, c.layers(radius));
            EXPECT_LE(compare(rgba, rgba_one_pixel, CW).max_steps, steps);
        }
    }
}

TEST_F(BlurGroups, PassesThatSkipTheirClearLeaveNothingOfAnEarlierFrame) {
    // A blurred picture over the whole canvas writes every pixel of its scratch and group
    // targets without clearing them first; a smaller layer's frame after it must not show
    // what that frame left there.
    const CompositeCanvas canvas{W, H, {10, 10, 10}};
    const auto small = [] {
        std::vector<CompositeLayer> l;
        l.push_back(full_canvas_rgba(W, H, translucent_pattern(3), 0.9f).with_effects({effect("gaussian_blur", {2})}));
        l.push_back(solid_layer({200, 40, 240, 180}, {{30, 6}, {8, 6}, 0.0f, 1.0f})
                        .with_effects({effect("gaussian_blur", {1})}));
        return l;
    };
    std::vector<CompositeLayer> whole;
    whole.push_back(
        picture(W - 1, H - 1, {{W / 2.0f, H / 2.0f}, {W, H}, 0.0f, 1.0f}).with_effects({effect("gaussian_blur", {2})}));
    for (const bool grouped : {true, false}) {
        SCOPED_TRACE(grouped ? "in groups" : "one pixel a fragment");
        impl().grouped_blur = grouped;
        const auto before = composite_rgba(canvas, small());
        composite_rgba(canvas, whole);
        ASSERT_TRUE(comp().composite_yuv420p(ctx(), canvas, whole));
        const auto after = composite_rgba(canvas, small());
        EXPECT_EQ(compare(after, before, W).max_steps, 0);
    }
    impl().grouped_blur = true;
}

}  // namespace
}  // namespace morvane::compositor::testing
