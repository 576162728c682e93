// Every effect program, at default and extreme parameters and in chains, against the CPU
// reference of its formula (within one 8-bit step per channel).

#include "gpu_fixture.hpp"

#include <cmath>

namespace morvane::compositor::testing {
namespace {

using Effects = GpuTest;

constexpr int W = 32;
constexpr int H = 24;

struct Case {
    const char* label;
    std::vector<LayerEffect> effects;
    float opacity = 1.0f;
    bool translucent = false;  // a pattern with varying alpha
};

std::vector<std::uint8_t> pattern(bool translucent) {
    auto bytes = gradient_pattern(W, H, 1);
    if (translucent) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) bytes[(y * W + x) * 4 + 3] = std::uint8_t(80 + x * 5);
    }
    return bytes;
}

// What the canvas holds after the layer went through its effect chain: drawn alone over
// transparent (premultiplied), processed pass by pass in RGBA8, blended back.
std::vector<std::uint8_t> expected_canvas(const Case& c, std::array<std::uint8_t, 3> background) {
    const FloatImage orig = quantize(premultiply(from_rgba8(pattern(c.translucent), W, H)));
    FloatImage canvas = canvas_of(W, H, background);
    composite_premultiplied(canvas, effect_chain(orig, c.effects), c.opacity);
    return to_rgba8(canvas);
}

TEST_F(Effects, EachEffectMatchesItsFormula) {
    const std::vector<Case> cases = {
        // Defaults of the project model's registry.
        {"gaussian_blur default", {effect("gaussian_blur", {4})}},
        {"vignette default", {effect("vignette", {0.6f})}},
        {"sharpen default", {effect("sharpen", {0.5f})}},
        {"pixelate default", {effect("pixelate", {8})}},
        {"glitch default", {effect("glitch", {0.5f, 0})}},
        {"chromatic_aberration default", {effect("chromatic_aberration", {0.4f})}},
        {"glow default", {effect("glow", {0.7f, 0.8f})}},
        {"zoom_blur default", {effect("zoom_blur", {0.5f})}},
        {"mirror default", {effect("mirror", {0})}},
        // Extremes and guards.
        {"gaussian_blur radius 64", {effect("gaussian_blur", {64})}},
        {"gaussian_blur radius -3", {effect("gaussian_blur", {-3})}},
        // Taps between texels: filtered, never read through the whole-pixel sampler.
        {"gaussian_blur radius 2.5", {effect("gaussian_blur", {2.5f})}},
        {"vignette amount 1", {effect("vignette", {1})}},
        {"vignette amount 5 clamps", {effect("vignette", {5})}},
        {"sharpen amount 3", {effect("sharpen", {3})}},
        {"pixelate size 256", {effect("pixelate", {256})}},
        {"pixelate size 3", {effect("pixelate", {3})}},
        {"pixelate size 0", {effect("pixelate", {0})}},
        {"glitch amount 1 seed 7", {effect("glitch", {1, 7})}},
        {"chromatic_aberration amount 1", {effect("chromatic_aberration", {1})}},
        {"glow threshold 0 intensity 4", {effect("glow", {0, 4})}},
        {"glow threshold 1", {effect("glow", {1, 0.8f})}},
        {"zoom_blur amount 1", {effect("zoom_blur", {1})}},
        {"mirror mode 1", {effect("mirror", {1})}},
        {"mirror mode 2.4", {effect("mirror", {2.4f})}},
        {"mirror mode 2.5", {effect("mirror", {2.5f})}},
        {"mirror mode 7", {effect("mirror", {7})}},
        // Premultiplied input, opacity, chains.
        {"sharpen translucent", {effect("sharpen", {3})}, 1.0f, true},
        {"vignette at half opacity", {effect("vignette", {1})}, 0.5f},
        {"chain of 2", {effect("gaussian_blur", {2}), effect("sharpen", {1})}},
        {"chain of 3 with glow last", {effect("mirror", {1}), effect("pixelate", {4}), effect("glow", {0.5f, 1})}},
        {"chain of 3 at opacity 0.8",
         {effect("zoom_blur", {0.3f}), effect("vignette", {0.8f}), effect("chromatic_aberration", {0.7f})},
         0.8f},
        {"grain amount 0", {effect("grain", {0, 9})}},
        {"unknown effect skipped", {effect("swirl", {1}), effect("vignette", {1})}},
    };
    const std::array<std::uint8_t, 3> background{30, 60, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(W, H, pattern(c.translucent), c.opacity).with_effects(c.effects));
        const auto got = composite_rgba(CompositeCanvas{W, H, background}, layers);
        const Difference d = compare(got, expected_canvas(c, background), W);
        EXPECT_LE(d.max_steps, 1) << "at " << d.x << "," << d.y << " channel " << d.channel;
    }
}

TEST_F(Effects, GrainAddsBoundedGreyNoiseThatFollowsTheSeed) {
    // The grain hash is fract(sin(d) * 43758.5453) of d up to a few thousand: one rounding
    // step in d changes the result completely, so the GPU's sin cannot be matched pixel by
    // pixel. What the formula fixes is checked instead: one noise value per pixel for all
    // three channels, bounded by amount / 2, scaled by alpha, clamped to the premultiplied
    // range, spread like a uniform variable, and a function of the seed.
    const FloatImage src = quantize(premultiply(from_rgba8(pattern(true), W, H)));
    const auto run = [&](float amount, float seed) {
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(W, H, pattern(true)).with_effects({effect("grain", {amount, seed})}));
        // A transparent-black background leaves the premultiplied result unchanged.
        return from_rgba8(composite_rgba(CompositeCanvas{W, H, {0, 0, 0}}, layers), W, H);
    };
    for (auto [amount, seed] : {std::pair{0.3f, 0.0f}, std::pair{1.0f, 0.0f}, std::pair{1.0f, 1000.0f}}) {
        SCOPED_TRACE(::testing::Message() << "amount " << amount << " seed " << seed);
        const FloatImage got = run(amount, seed);
        double sum = 0;
        double sum_sq = 0;
        int unclamped = 0;
        for (std::size_t i = 0; i < src.px.size(); ++i) {
            const Px& c = src.px[i];
            const float a = c[3];
            // Composited over opaque black: rgb = premultiplied rgb, alpha = 1.
            float noise[3];
            bool clamped = false;
            for (int ch = 0; ch < 3; ++ch) {
                noise[ch] = got.px[i][ch] - c[ch];
                EXPECT_LE(std::abs(noise[ch]), 0.5f * amount * a + 1.5f / 255) << i;
                EXPECT_LE(got.px[i][ch], a + 1.0f / 255) << i;
                clamped = clamped || got.px[i][ch] <= 1.0f / 255 || got.px[i][ch] >= a - 1.0f / 255;
            }
            if (!clamped) {
                EXPECT_NEAR(noise[0], noise[1], 2.0f / 255) << i;
                EXPECT_NEAR(noise[0], noise[2], 2.0f / 255) << i;
                const double n = noise[1] / (amount * a);
                sum += n;
                sum_sq += n * n;
                ++unclamped;
            }
        }
        ASSERT_GT(unclamped, W * H / 8);
        if (amount < 0.5f) {  // strong grain clamps too often for unbiased statistics
            const double mean = sum / unclamped;
            const double deviation = std::sqrt(sum_sq / unclamped - mean * mean);
            EXPECT_NEAR(mean, 0.0, 0.05);
            EXPECT_NEAR(deviation, 1.0 / std::sqrt(12.0), 0.05);  // uniform on -0.5..0.5
        }
    }
    const FloatImage seed0 = run(1, 0);
    const FloatImage seed5 = run(1, 5);
    int changed = 0;
    for (std::size_t i = 0; i < seed0.px.size(); ++i) changed += seed0.px[i][1] != seed5.px[i][1];
    EXPECT_GT(changed, W * H / 2);
}

TEST_F(Effects, IdentityParametersGiveThePlainLayerBack) {
    // Blur radius 0 puts every tap on the pixel itself; a vignette of 0, a 1-pixel pixelate
    // and a zoom blur of 0 change nothing either: the effect path only adds the 8-bit
    // rounding of the premultiplied scratch.
    for (const auto& e : {effect("gaussian_blur", {0}), effect("vignette", {0}), effect("pixelate", {1}),
                          effect("zoom_blur", {0}), effect("sharpen", {0}), effect("grain", {0, 3})}) {
        SCOPED_TRACE(e.name);
        for (float opacity : {1.0f, 0.5f}) {
            std::vector<CompositeLayer> plain;
            plain.push_back(full_canvas_rgba(W, H, pattern(true), opacity));
            std::vector<CompositeLayer> with_effect;
            with_effect.push_back(full_canvas_rgba(W, H, pattern(true), opacity).with_effects({e}));
            const CompositeCanvas canvas{W, H, {200, 100, 50}};
            EXPECT_LE(compare(composite_rgba(canvas, with_effect), composite_rgba(canvas, plain), W).max_steps, 1);
        }
    }
}

TEST_F(Effects, ChainsAlternateScratchTargetsAndTheFirstCompositeClears) {
    // Three effects of one, two and one passes: a, b, a, then the last one onto the canvas.
    std::vector<CompositeLayer> layers;
    layers.push_back(
        full_canvas_rgba(W, H, pattern(false))
            .with_effects({effect("vignette", {0.5f}), effect("gaussian_blur", {1}), effect("mirror", {0})}));
    composite_rgba(CompositeCanvas{W, H, {0, 0, 0}}, layers);
    ASSERT_TRUE(impl().scratch.has_value());
    auto& scratch = *impl().scratch;
    EXPECT_EQ(scratch.b.state.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);  // read by the composite last
    EXPECT_EQ(scratch.a.state.layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    // A layer with effects first: its composite is the only clear, so the background shows
    // where the effect left the layer transparent, and a second such layer leaks nothing.
    std::vector<CompositeLayer> two;
    two.push_back(solid_layer({255, 0, 0, 255}, {{8, 12}, {16, 24}, 0, 1}).with_effects({effect("mirror", {0})}));
    two.push_back(solid_layer({0, 0, 255, 255}, {{24, 12}, {16, 24}, 0, 1}).with_effects({effect("vignette", {0})}));
    const auto got = composite_rgba(CompositeCanvas{W, H, {0, 255, 0}}, two);
    // Mirror mode 0 folds the red left half onto the right; blue then covers the right half.
    EXPECT_EQ(got[(12 * W + 4) * 4 + 0], 255);
    EXPECT_EQ(got[(12 * W + 4) * 4 + 2], 0);
    EXPECT_EQ(got[(12 * W + 28) * 4 + 2], 255);
    EXPECT_EQ(got[(12 * W + 28) * 4 + 0], 0);
}

}  // namespace
}  // namespace morvane::compositor::testing
