// Every transition program at progress 0, 0.5 and 1 against the CPU reference, and the
// fallbacks of the transition layer.

#include "gpu_fixture.hpp"
#include "morvane/compositor/registry.hpp"

namespace morvane::compositor::testing {
namespace {

using Transitions = GpuTest;

constexpr int W = 32;
constexpr int H = 24;

std::vector<std::uint8_t> side_pattern(int seed, bool translucent) {
    auto bytes = gradient_pattern(W, H, seed);
    if (translucent) {
        for (int i = 0; i < W * H; ++i) bytes[i * 4 + 3] = std::uint8_t(60 + (i % W) * 6);
    }
    return bytes;
}

std::vector<std::uint8_t> expected_canvas(const std::string& kind, float progress, bool translucent,
                                          std::array<std::uint8_t, 3> background) {
    const FloatImage from = quantize(premultiply(from_rgba8(side_pattern(0, false), W, H)));
    const FloatImage to = quantize(premultiply(from_rgba8(side_pattern(3, translucent), W, H)));
    FloatImage canvas = canvas_of(W, H, background);
    composite_premultiplied(canvas, quantize(transition_blend(kind, from, to, progress)), 1.0f);
    return to_rgba8(canvas);
}

CompositeLayer transition_of(const std::string& kind, float progress, bool translucent) {
    // The sides' own opacity and effects are not used by a transition.
    auto from = full_canvas_rgba(W, H, side_pattern(0, false), 0.3f).with_effects({effect("vignette", {1})});
    auto to = full_canvas_rgba(W, H, side_pattern(3, translucent), 0.6f);
    return CompositeLayer::transition(std::move(from), std::move(to), kind, progress);
}

TEST_F(Transitions, EachTransitionMatchesItsFormula) {
    const std::array<std::uint8_t, 3> background{250, 20, 120};
    for (const auto& row : transition_table()) {
        for (float progress : {0.0f, 0.5f, 1.0f, 0.3f}) {
            // A translucent incoming side at exactly one half would put the mixed scratch on
            // 8-bit ties, which the GPU may round either way before blending rounds again.
            for (bool translucent : {false, progress != 0.5f}) {
                SCOPED_TRACE(::testing::Message()
                             << row.name << " at " << progress << (translucent ? " translucent" : ""));
                std::vector<CompositeLayer> layers;
                layers.push_back(transition_of(std::string(row.name), progress, translucent));
                const auto got = composite_rgba(CompositeCanvas{W, H, background}, layers);
                const Difference d =
                    compare(got, expected_canvas(std::string(row.name), progress, translucent, background), W);
                EXPECT_LE(d.max_steps, 1) << "at " << d.x << "," << d.y << " channel " << d.channel;
            }
        }
    }
}

TEST_F(Transitions, EndpointsAndMidpointsShowWhatTheyShould) {
    const CompositeCanvas canvas{W, H, {10, 20, 30}};
    const auto plain = [&](int seed) {
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(W, H, side_pattern(seed, false)));
        return composite_rgba(canvas, layers);
    };
    const auto through = [&](const std::string& kind, float progress) {
        std::vector<CompositeLayer> layers;
        layers.push_back(transition_of(kind, progress, false));
        return composite_rgba(canvas, layers);
    };
    EXPECT_LE(compare(through("crossfade", 0), plain(0), W).max_steps, 1);
    EXPECT_LE(compare(through("crossfade", 1), plain(3), W).max_steps, 1);
    EXPECT_LE(compare(through("slide", 0), plain(0), W).max_steps, 1);
    EXPECT_LE(compare(through("slide", 1), plain(3), W).max_steps, 1);
    // Black is transparent at the dip: the background shows through.
    std::vector<CompositeLayer> background_only;
    EXPECT_EQ(through("dip_to_black", 0.5f), composite_rgba(canvas, background_only));
    // An unknown kind shows the incoming side alone, at full opacity.
    EXPECT_LE(compare(through("spin", 0.2f), plain(3), W).max_steps, 1);
}

TEST_F(Transitions, SidesThatDrawNothingAreTransparent) {
    // An adjustment side has no pixels of its own: crossfading from it at 0.5 shows half
    // of the incoming side over the background.
    auto from = CompositeLayer{.content = Adjustment{}, .placement = {{0, 0}, {0, 0}, 0, 1}};
    auto to = full_canvas_rgba(W, H, side_pattern(3, false));
    std::vector<CompositeLayer> layers;
    layers.push_back(full_canvas_rgba(W, H, side_pattern(0, false)));  // below, not a side
    layers.push_back(CompositeLayer::transition(std::move(from), std::move(to), "crossfade", 0.5f));
    const CompositeCanvas canvas{W, H, {0, 0, 0}};
    FloatImage expected = from_rgba8(side_pattern(0, false), W, H);
    const FloatImage incoming = quantize(premultiply(from_rgba8(side_pattern(3, false), W, H)));
    composite_premultiplied(expected, quantize(transition_blend("crossfade", FloatImage(W, H), incoming, 0.5f)), 1.0f);
    EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), W).max_steps, 1);
}

}  // namespace
}  // namespace morvane::compositor::testing
