// The last pass of an effect chain or a transition blends straight onto the canvas instead
// of going through a scratch target and a separate composite: one full-frame pass fewer,
// and the same pixels within one 8-bit step (devices may round the scratch differently).

#include "gpu_fixture.hpp"

#include <cstdlib>
#include <functional>

namespace morvane::compositor::testing {
namespace {

// The blurs here run on the one-pixel passes, whose last pass is the one fused (a blur in
// groups always ends in its own composite).
struct FusedPasses : GpuTest {
    // The compositor is a static shared by the tests of the suite, so a switch changed on it
    // outlives the test that changed it. The base class runs first, since it checks that the
    // compositor exists before impl() reaches into it.
    void SetUp() override {
        GpuTest::SetUp();
        impl().grouped_blur = false;
    }
    void TearDown() override {
        // Put back before the base class finishes, so that a later test on the same compositor
        // gets grouped blurs again.
        impl().grouped_blur = true;
        GpuTest::TearDown();
    }
};

// Both sizes are even because canvas_video hands them to patterned_yuv, whose chroma planes are
// half as wide and half as high: 24 by 16 here.
constexpr int W = 48;
constexpr int H = 32;

std::vector<std::uint8_t> translucent_pattern(int seed) {
    auto bytes = gradient_pattern(W, H, seed);
    // Alpha depends on the column alone: 70 at the left edge, 70 + 47 * 3 = 211 at the right. It
    // neither wraps past 255 nor reaches full opacity, so what lies below contributes at every
    // pixel.
    for (int i = 0; i < W * H; ++i) bytes[i * 4 + 3] = std::uint8_t(70 + (i % W) * 3);
    return bytes;
}

// A studio-range picture of the canvas's size, with detail in every plane.
CompositeLayer canvas_video(float opacity) {
    return CompositeLayer{.content = patterned_yuv(W, H), .placement = {{W / 2.0f, H / 2.0f}, {W, H}, 0.0f, opacity}};
}

CompositeLayer transition_of(const char* kind, float progress) {
    // The first argument is the outgoing side, the second the incoming one, which carries the
    // alpha ramp.
    return CompositeLayer::transition(full_canvas_rgba(W, H, gradient_pattern(W, H, 2)),
                                      full_canvas_rgba(W, H, translucent_pattern(5)), kind, progress);
}

struct Case {
    const char* label;
    // A builder instead of a finished list: the tests call it once per setting, so each composite
    // gets freshly made layers.
    std::function<std::vector<CompositeLayer>()> layers;
    // Counts layers, not effects or passes: a chain of three effects still has one last pass. The
    // pass-count check relies on it.
    int effect_layers;  // layers whose last pass is fused
};

const std::vector<Case>& cases() {
    static const std::vector<Case> list{
        {"whole-pixel blur on the bottom layer",
         [] {
             std::vector<CompositeLayer> l;
             // A blur takes two passes, and only the second can go straight to the canvas. Nothing
             // lies below, so opacity 0.7 and the alpha ramp mix with the background colour.
             l.push_back(
                 full_canvas_rgba(W, H, translucent_pattern(1), 0.7f).with_effects({effect("gaussian_blur", {4})}));
             return l;
         },
         1},
        {"fractional blur over a layer below",
         [] {
             std::vector<CompositeLayer> l;
             // Covers x 5 to 35 and y 4 to 24, so the blurred layer above blends over both this
             // solid and bare background.
             l.push_back(solid_layer({30, 160, 90, 255}, {{20, 14}, {30, 20}, 0.0f, 1.0f}));
             l.push_back(
                 full_canvas_rgba(W, H, translucent_pattern(3), 0.6f).with_effects({effect("gaussian_blur", {1.5f})}));
             return l;
         },
         1},
        {"chain of one-, two- and one-pass effects on a rotated layer",
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(full_canvas_rgba(W, H, gradient_pattern(W, H, 4)));
             // Only the single pass of sharpen is fused; vignette and both glow passes run before
             // it either way. The scaled and turned placement leaves part of the canvas outside
             // the layer.
             l.push_back(rgba_layer(W, H, translucent_pattern(6), {{26, 15}, {30, 22}, 0.4f, 0.8f})
                             .with_effects({effect("vignette", {0.6f}), effect("glow", {0.3f, 0.8f}),
                                            effect("sharpen", {0.5f})}));
             return l;
         },
         1},
        {"adjustment layer over two layers",
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(full_canvas_rgba(W, H, gradient_pattern(W, H, 7)));
             l.push_back(solid_layer({250, 40, 10, 200}, {{12, 10}, {16, 12}, 0.0f, 1.0f}));
             l.push_back(
                 CompositeLayer{.content = Adjustment{}, .placement = {{0, 0}, {0, 0}, 0.0f, 0.5f}}.with_effects(
                     {effect("gaussian_blur", {2}), effect("chromatic_aberration", {0.5f})}));
             return l;
         },
         1},
        {"blurred video with a title above",
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(canvas_video(1.0f).with_effects({effect("gaussian_blur", {4})}));
             l.push_back(solid_layer({255, 255, 255, 255}, {{24, 24}, {30, 6}, 0.0f, 1.0f}));
             return l;
         },
         1},
        {"wipe",
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(transition_of("wipe_left", 0.4f));
             return l;
         },
         1},
        {"slide over a layer below",
         [] {
             std::vector<CompositeLayer> l;
             // Fills the whole 48 by 32 canvas, so the transition's last pass has to blend over
             // existing pixels everywhere.
             l.push_back(solid_layer({0, 0, 200, 255}, {{24, 16}, {48, 32}, 0.0f, 1.0f}));
             l.push_back(transition_of("slide", 0.3f));
             return l;
         },
         1},
        {"dip to black, then a blurred layer",
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(transition_of("dip_to_black", 0.7f));
             // Covers x 12 to 36 and y 8 to 24, on top of a transition that was itself fused: two
             // layers, two passes saved.
             l.push_back(rgba_layer(W, H, translucent_pattern(8), {{24, 16}, {24, 16}, 0.0f, 1.0f})
                             .with_effects({effect("gaussian_blur", {1})}));
             return l;
         },
         2},
    };
    return list;
}

TEST_F(FusedPasses, MatchTheSeparateCompositeWithinRoundingAndSaveOnePassPerLayer) {
    const CompositeCanvas canvas{W, H, {200, 60, 30}};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        impl().fuse_last_pass = false;
        const auto separate = composite_rgba(canvas, c.layers());
        // Read before the next composite, because the counter describes the latest frame only.
        const std::uint32_t separate_passes = impl().frame_passes;
        impl().fuse_last_pass = true;
        const auto fused = composite_rgba(canvas, c.layers());
        const std::uint32_t fused_passes = impl().frame_passes;
        const Difference d = compare(fused, separate, W);
        EXPECT_LE(d.max_steps, 1) << "at " << d.x << "," << d.y << " channel " << d.channel;
        // Written as a sum so that the unsigned counts are not subtracted. In the dip to black
        // case the separate run must need exactly two passes more.
        EXPECT_EQ(fused_passes + c.effect_layers, separate_passes);
    }
}

TEST_F(FusedPasses, YuvFramesMatchTheSeparateCompositeWithinRounding) {
    const CompositeCanvas canvas{W, H, {0, 0, 0}};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        impl().fuse_last_pass = false;
        auto separate = comp().composite_yuv420p(ctx(), canvas, c.layers());
        impl().fuse_last_pass = true;
        auto fused = comp().composite_yuv420p(ctx(), canvas, c.layers());
        // Both results are dereferenced below. A failure returns from the test with fuse_last_pass
        // already back at true.
        ASSERT_TRUE(separate && fused);
        const auto max_step = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
            EXPECT_EQ(a.size(), b.size());
            int most = 0;
            // The shorter length bounds the loop, so planes of unequal size fail the check above
            // without reading past an end. The bytes are promoted to int before subtracting: 10 -
            // 12 gives -2, counted as 2.
            for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
            return most;
        };
        EXPECT_LE(max_step(fused->y, separate->y), 1);
        EXPECT_LE(max_step(fused->u, separate->u), 1);
        EXPECT_LE(max_step(fused->v, separate->v), 1);
    }
}

}  // namespace
}  // namespace morvane::compositor::testing
