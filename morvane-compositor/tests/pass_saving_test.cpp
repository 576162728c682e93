// Work the compositor leaves out because it cannot change a pixel: effects whose
// parameters make them do nothing, filtered luma reads that land on texel centres, and
// blur passes over the parts of the canvas a blurred layer cannot reach.

#include "gpu_fixture.hpp"

#include <functional>

namespace morvane::compositor::testing {
namespace {

using PassSaving = GpuTest;

// Both sizes are even, so a half-size chroma plane is exactly 20 by 12 samples, which the last
// test's loops rely on. The width also bounds the alpha ramp of translucent_pattern, where a
// canvas much wider than 40 would overflow the byte.
constexpr int W = 40;
constexpr int H = 24;

CompositeLayer video(LayerPlacement placement, bool full_range = false) {
    return CompositeLayer{.content = patterned_yuv(W, H, full_range), .placement = placement};
}

// Centre (20, 12) and size 40 by 24 put a W by H picture on the canvas one texel to a pixel. The
// cases below that must still filter each disturb this mapping in one way.
constexpr LayerPlacement whole_canvas{{W / 2.0f, H / 2.0f}, {W, H}, 0.0f, 1.0f};

// Alpha climbs by 4 per column, from 60 at the left edge to 60 + 39 * 4 = 216 at the right, so no
// pixel is fully clear or fully opaque.
std::vector<std::uint8_t> translucent_pattern(int seed) {
    auto bytes = gradient_pattern(W, H, seed);
    for (int i = 0; i < W * H; ++i) bytes[i * 4 + 3] = std::uint8_t(60 + (i % W) * 4);
    return bytes;
}

TEST_F(PassSaving, PicturesDrawnTexelForTexelReadTheirLumaTexelsAndOthersStillFilter) {
    // Where the luma read lands between texels (moved by half a pixel, scaled, cropped,
    // rotated), a texel read would differ from the filtered one by far more than a step.
    struct Case {
        const char* label;
        std::function<CompositeLayer()> layer;
    };
    const std::vector<Case> cases{
        {"studio range, opaque", [] { return video(whole_canvas); }},
        {"full range", [] { return video(whole_canvas, true); }},
        {"translucent",
         [] {
             return video({{W / 2.0f, H / 2.0f}, {W, H}, 0.0f, 0.6f});
         }},
        {"blurred", [] { return video(whole_canvas).with_effects({effect("gaussian_blur", {2})}); }},
        {"moved by half a pixel",
         [] {
             // Centre x becomes 20.5, so a pixel centre falls midway between two texel centres and
             // the right luma is the mean of both. Reading one texel there would be visibly off.
             return video({{W / 2.0f + 0.5f, H / 2.0f}, {W, H}, 0.0f, 1.0f});
         }},
        {"scaled",
         [] {
             // The picture is drawn 60 by 36 around the same centre, so neighbouring pixels lie
             // two thirds of a texel apart and the canvas cuts off its borders.
             return video({{W / 2.0f, H / 2.0f}, {W * 1.5f, H * 1.5f}, 0.0f, 1.0f});
         }},
        {"rotated",
         [] {
             return video({{W / 2.0f, H / 2.0f}, {W, H}, 0.3f, 1.0f});
         }},
        {"cropped",
         [] {
             CompositeLayer l = video(whole_canvas);
             l.uv_rect = {0.1f, 0.0f, 0.9f, 1.0f};
             return l;
         }},
    };
    const CompositeCanvas canvas{W, H, {20, 40, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<CompositeLayer> layers;
        layers.push_back(c.layer());
        // The filtered frame is the yardstick. Turning the switch on only permits texel reads: the
        // compositor must still pick them by placement, which the moved, scaled, rotated and
        // cropped cases check. The order also leaves the switch on after the loop.
        impl().luma_texels = false;
        const auto filtered = composite_rgba(canvas, layers);
        impl().luma_texels = true;
        const auto texels = composite_rgba(canvas, layers);
        const Difference d = compare(texels, filtered, W);
        // One step of 255 is allowed because a filtered read on a texel centre and a direct read
        // of that texel may round differently.
        EXPECT_LE(d.max_steps, 1) << "at " << d.x << "," << d.y << " channel " << d.channel;
    }
}

TEST_F(PassSaving, EffectsThatChangeNothingCostNoPass) {
    struct Case {
        const char* label;
        std::function<std::vector<CompositeLayer>()> with;     // with the effects that do nothing
        std::function<std::vector<CompositeLayer>()> without;  // the same frame without them
    };
    const auto raster = [](std::vector<LayerEffect> effects) {
        std::vector<CompositeLayer> l;
        l.push_back(full_canvas_rgba(W, H, translucent_pattern(1), 0.8f).with_effects(std::move(effects)));
        return l;
    };
    const auto under_adjustment = [](std::vector<LayerEffect> effects) {
        std::vector<CompositeLayer> l;
        l.push_back(full_canvas_rgba(W, H, gradient_pattern(W, H, 3)));
        l.push_back(solid_layer({250, 40, 10, 200}, {{12, 10}, {16, 12}, 0.0f, 1.0f}));
        // With no effects the adjustment layer is left out altogether, so its case demands more
        // than skipped effects: a layer whose effects all do nothing must cost as many passes as
        // no layer.
        if (!effects.empty()) {
            l.push_back(CompositeLayer{.content = Adjustment{}, .placement = {{0, 0}, {0, 0}, 0.0f, 0.5f}}.with_effects(
                std::move(effects)));
        }
        return l;
    };
    const std::vector<Case> cases{
        {"blur of radius 0", [&] { return raster({effect("gaussian_blur", {0})}); }, [&] { return raster({}); }},
        {"blur of a negative radius", [&] { return raster({effect("gaussian_blur", {-3})}); },
         [&] { return raster({}); }},
        {"blur of radius 0 in a chain",
         [&] {
             // Only the blur may be dropped from the chain. The vignette must still be drawn,
             // which is why the frame to match keeps it.
             return raster({effect("gaussian_blur", {0}), effect("vignette", {0.5f})});
         },
         [&] { return raster({effect("vignette", {0.5f})}); }},
        {"adjustment layer with a blur of radius 0 and an unknown effect",
         [&] {
             return under_adjustment({effect("gaussian_blur", {0}), effect("swirl", {1})});
         },
         [&] { return under_adjustment({}); }},
    };
    const CompositeCanvas canvas{W, H, {200, 100, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto expected = composite_rgba(canvas, c.without());
        // The counter tells of the latest frame, so it has to be saved before the next composite.
        const std::uint32_t expected_passes = impl().frame_passes;
        const auto got = composite_rgba(canvas, c.with());
        EXPECT_EQ(impl().frame_passes, expected_passes);
        const Difference d = compare(got, expected, W);
        EXPECT_LE(d.max_steps, 1) << "at " << d.x << "," << d.y << " channel " << d.channel;
    }
    // A radius just above 0 is a blur.
    composite_rgba(canvas, raster({}));
    // This guards the other side of the rule: a radius of 0.25 must add passes, so a shortcut that
    // rounds small radii down to 0 would fail here.
    const std::uint32_t plain_passes = impl().frame_passes;
    composite_rgba(canvas, raster({effect("gaussian_blur", {0.25f})}));
    EXPECT_GT(impl().frame_passes, plain_passes);
}

TEST_F(PassSaving, BlursOfPartOfTheCanvasDrawOnlyWhereTheyReachAndGiveTheSamePixels) {
    constexpr int CW = 96;
    constexpr int CH = 64;
    // The box beneath spans x 55 to 85 and y 30 to 50, so a blurred edge can fall on something
    // other than the plain background. In the first case the layer ends at x 46 and, with the
    // reference blur's farthest read at 4 * radius = 16 pixels, reaches x 62, well into the box.
    const auto small = [](std::array<std::uint8_t, 4> rgba, LayerPlacement placement, std::vector<LayerEffect> fx) {
        std::vector<CompositeLayer> l;
        l.push_back(solid_layer({10, 90, 200, 255}, {{70, 40}, {30, 20}, 0.0f, 1.0f}));
        l.push_back(solid_layer(rgba, placement).with_effects(std::move(fx)));
        return l;
    };
    // A canvas-sized raster with ink in one small box, like a title.
    const auto title = [](std::vector<LayerEffect> fx) {
        // Outside the inked box the bytes are all 0, alpha included. The layer itself fills the
        // canvas, so its placement says nothing about how far the blur reaches: the saving has to
        // come from where the ink is.
        std::vector<std::uint8_t> bytes(std::size_t{CW} * CH * 4, 0);
        for (int y = 40; y < 48; ++y) {
            for (int x = 30; x < 50; ++x) {
                std::uint8_t* px = &bytes[(std::size_t(y) * CW + x) * 4];
                px[0] = std::uint8_t(x * 5);
                px[1] = 240;
                px[2] = std::uint8_t(y * 3);
                px[3] = std::uint8_t(120 + x);
            }
        }
        std::vector<CompositeLayer> l;
        l.push_back(full_canvas_rgba(CW, CH, gradient_pattern(CW, CH, 4)));
        l.push_back(full_canvas_rgba(CW, CH, std::move(bytes), 0.7f).with_effects(std::move(fx)));
        return l;
    };
    struct Case {
        const char* label;
        std::function<std::vector<CompositeLayer>()> layers;
        // True where the blur's reach is bounded and pixels must be saved; false where the whole
        // canvas must still be drawn.
        bool limited;
    };
    const std::vector<Case> cases{
        {"whole-pixel blur of a small layer",
         [&] {
             return small({250, 200, 20, 255}, {{40, 30}, {12, 8}, 0.0f, 1.0f}, {effect("gaussian_blur", {4})});
         },
         true},
        {"blur against the canvas's corner",
         [&] {
             return small({250, 20, 20, 255}, {{4, 3}, {10, 8}, 0.0f, 0.8f}, {effect("gaussian_blur", {3})});
         },
         true},
        {"fractional blur of a rotated translucent layer",
         [&] {
             return small({20, 250, 20, 140}, {{50, 20}, {14, 6}, 0.7f, 0.9f}, {effect("gaussian_blur", {1.5f})});
         },
         true},
        {"two blurs in a row",
         [&] {
             return small({200, 200, 200, 255}, {{30, 34}, {8, 8}, 0.0f, 1.0f},
                          {effect("gaussian_blur", {2}), effect("gaussian_blur", {1})});
         },
         true},
        {"blurred title", [&] { return title({effect("gaussian_blur", {2})}); }, true},
        {"a blur after an effect that may move pixels anywhere",
         [&] {
             // Mirror 0 shows the left half again on the right, so ink from columns 30 to 49 turns
             // up as far as column 65. The ink's own box therefore no longer bounds what the blur
             // after it has to cover.
             return title({effect("mirror", {0}), effect("gaussian_blur", {2})});
         },
         false},
    };
    const CompositeCanvas canvas{CW, CH, {30, 30, 30}};
    // Both ways of finishing a layer are run, since the area limit has to hold whether the last
    // effect pass is fused with the composite or followed by a separate one.
    for (const bool fuse : {true, false}) {
        impl().fuse_last_pass = fuse;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.label << (fuse ? ", fused" : ", separate composite"));
            impl().limit_effect_area = false;
            const auto whole = composite_rgba(canvas, c.layers());
            const std::uint64_t whole_pixels = impl().frame_effect_pixels;
            impl().limit_effect_area = true;
            const auto limited = composite_rgba(canvas, c.layers());
            const Difference d = compare(limited, whole, CW);
            // No step of tolerance here: limiting the area changes which pixels are drawn, not how
            // a drawn pixel is computed.
            EXPECT_EQ(d.max_steps, 0) << "at " << d.x << "," << d.y << " channel " << d.channel;
            if (c.limited) {
                // The saving must be more than half. In the first case the blur can reach 16
                // pixels past a 12 by 8 layer, 44 by 40 = 1760 of the canvas's 6144 pixels, so the
                // bound leaves ample room.
                EXPECT_LT(impl().frame_effect_pixels * 2, whole_pixels);
            } else {
                EXPECT_EQ(impl().frame_effect_pixels, whole_pixels);
            }
        }
    }
    // The loop ends with fusing off, so the switch is put back on.
    impl().fuse_last_pass = true;
}

TEST_F(PassSaving, TransitionSidesDrawnOnlyWhereTheTransitionReadsThemChangeNoPixel) {
    // Each side of a wipe or slide is drawn only where the transition reads it; the frames
    // are those of both sides drawn whole, at every progress (and beyond its ends), for a
    // picture drawn texel for texel, one read between texels, and a translucent raster.
    const auto moved = [] { return video({{W / 2.0f + 0.5f, H / 2.0f}, {W, H}, 0.0f, 1.0f}); };
    const auto raster = [] { return full_canvas_rgba(W, H, translucent_pattern(3)); };
    const CompositeCanvas canvas{W, H, {30, 30, 30}};
    for (const char* kind : {"wipe_left", "wipe_right", "wipe_up", "wipe_down", "slide", "crossfade"}) {
        // At 0.013 a wipe across 40 columns has moved 0.52 of a pixel, just past the first pixel
        // centre, while over 24 rows it has moved 0.31 and reaches none. Such values catch a drawn
        // area that is rounded one pixel short. Crossfade reads both sides everywhere, so there
        // the limit must cut nothing.
        for (const float progress : {0.0f, 0.013f, 0.37f, 0.5f, 0.991f, 1.0f, -0.2f, 1.4f}) {
            const auto layers = [&] {
                std::vector<CompositeLayer> l;
                l.push_back(CompositeLayer::transition(video(whole_canvas), raster(), kind, progress));
                l.push_back(CompositeLayer::transition(moved(), video(whole_canvas), kind, progress));
                return l;
            };
            SCOPED_TRACE(::testing::Message() << kind << " at " << progress);
            impl().limit_transition_sides = false;
            const auto whole = composite_rgba(canvas, layers());
            // The YUV frame is checked besides the RGBA one, and its planes must match byte for
            // byte.
            const auto whole_yuv = comp().composite_yuv420p(ctx(), canvas, layers());
            impl().limit_transition_sides = true;
            const auto limited = composite_rgba(canvas, layers());
            const auto limited_yuv = comp().composite_yuv420p(ctx(), canvas, layers());
            const Difference d = compare(limited, whole, W);
            EXPECT_EQ(d.max_steps, 0) << "at " << d.x << "," << d.y << " channel " << d.channel;
            // Both results must hold a frame before the lines below dereference them, so this one
            // stops the test.
            ASSERT_TRUE(whole_yuv && limited_yuv);
            EXPECT_EQ(limited_yuv->y, whole_yuv->y);
            EXPECT_EQ(limited_yuv->u, whole_yuv->u);
            EXPECT_EQ(limited_yuv->v, whole_yuv->v);
        }
    }
}

TEST_F(PassSaving, VideoWithABlurOfRadiusZeroKeepsItsOwnSamples) {
    // Nothing changes the canvas-sized picture, so the YUV frame is its samples exactly.
    std::vector<CompositeLayer> layers;
    layers.push_back(video(whole_canvas).with_effects({effect("gaussian_blur", {0})}));
    const auto frame = comp().composite_yuv420p(ctx(), CompositeCanvas{W, H, {0, 0, 0}}, layers);
    ASSERT_TRUE(frame.has_value());
    // Refers into layers, which must stay alive and unmoved until the loops are done.
    const Yuv& yuv = std::get<Yuv>(layers[0].content);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The frame's rows are packed at W bytes, while the source has its own stride, so the
            // two indices differ. Stopping at the first mismatch avoids up to 960 failure
            // messages.
            ASSERT_EQ(frame->y[std::size_t(y) * W + x], yuv.y[std::size_t(y) * yuv.y_stride + x]) << x << "," << y;
        }
    }
    // Chroma has half the luma's width and height, and its samples must also come through without
    // a trip through RGB rounding.
    for (int y = 0; y < H / 2; ++y) {
        for (int x = 0; x < W / 2; ++x) {
            ASSERT_EQ(frame->u[std::size_t(y) * (W / 2) + x], yuv.u[std::size_t(y) * yuv.u_stride + x]);
            ASSERT_EQ(frame->v[std::size_t(y) * (W / 2) + x], yuv.v[std::size_t(y) * yuv.v_stride + x]);
        }
    }
}

}  // namespace
}  // namespace morvane::compositor::testing
