// Layer validation, the layer constructors and the error texts; no GPU involved.

#include "morvane/compositor/layer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morvane::compositor {
namespace {

// Only the dimensions are set; planes and strides keep their defaults, so validation can judge
// nothing but width and height.
CompositeLayer yuv(std::uint32_t w, std::uint32_t h) {
    Yuv content;
    content.width = w;
    content.height = h;
    return CompositeLayer{.content = std::move(content)};
}

// The last argument is a length, not content: the vector is created with that many zero bytes.
CompositeLayer rgba(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
    return CompositeLayer{.content = Rgba{w, h, std::make_shared<const std::vector<std::uint8_t>>(bytes)}};
}

CompositeLayer solid() { return CompositeLayer{.content = Solid{{1, 2, 3, 4}}}; }

TEST(ValidateLayers, ReportsTheFirstMalformedCanvasOrLayer) {
    struct Case {
        const char* label;
        std::uint32_t width, height;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        std::vector<CompositeLayer> (*layers)();
        // Empty when the list must pass; otherwise the exact error, including its numbers.
        std::optional<CompositorError> expected;
    };
    const Case cases[] = {
        {"zero-width canvas, empty list", 0, 1080, [] { return std::vector<CompositeLayer>{}; },
         CompositorError::invalid_canvas(0, 1080)},
        {"zero-height canvas hides bad layers", 16, 0,
         [] {
             std::vector<CompositeLayer> l;
             // Invalid as well, so the expected canvas error shows that the canvas is checked
             // before the layers.
             l.push_back(yuv(3, 3));
             return l;
         },
         CompositorError::invalid_canvas(16, 0)},
        {"empty list", 1920, 1080, [] { return std::vector<CompositeLayer>{}; }, std::nullopt},
        {"odd YUV width", 1920, 1080,
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(yuv(1921, 1080));
             return l;
         },
         CompositorError::invalid_yuv_layer(1921, 1080)},
        {"zero YUV height", 64, 64,
         [] {
             std::vector<CompositeLayer> l;
             // Zero is even, so a parity test alone would accept this height.
             l.push_back(yuv(2, 0));
             return l;
         },
         CompositorError::invalid_yuv_layer(2, 0)},
        {"even YUV whatever its strides", 1920, 1080,
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(yuv(1920, 1080));
             return l;
         },
         std::nullopt},
        {"RGBA one byte short", 64, 64,
         [] {
             std::vector<CompositeLayer> l;
             // 4 * 4 pixels of 4 bytes need 64.
             l.push_back(rgba(4, 4, 63));
             return l;
         },
         CompositorError::rgba_size_mismatch(63, 64)},
        {"RGBA one byte long", 64, 64,
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(rgba(4, 4, 65));
             return l;
         },
         CompositorError::rgba_size_mismatch(65, 64)},
        {"zero-sized RGBA with empty buffer", 64, 64,
         [] {
             std::vector<CompositeLayer> l;
             // 0 * 4 * 4 equals the buffer's length, so comparing sizes would let this through. A
             // zero dimension is refused all the same, and the error reads 0 against 0.
             l.push_back(rgba(0, 4, 0));
             return l;
         },
         CompositorError::rgba_size_mismatch(0, 0)},
        {"RGBA size overflowing 64 bits counts as the largest value", 64, 64,
         [] {
             std::vector<CompositeLayer> l;
             // The true size, nearly 2^66 bytes, does not fit in 64 bits. It has to saturate: a
             // wrapped product would report some other expected size.
             l.push_back(rgba(0xFFFFFFFFu, 0xFFFFFFFFu, 16));
             return l;
         },
         CompositorError::rgba_size_mismatch(16, std::numeric_limits<std::uint64_t>::max())},
        {"solid and adjustment need nothing", 8, 8,
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(solid());
             l.push_back(CompositeLayer{.content = Adjustment{}});
             l.push_back(rgba(2, 2, 16));
             return l;
         },
         std::nullopt},
        {"bad incoming side of a transition", 8, 8,
         [] {
             std::vector<CompositeLayer> l;
             // The outgoing solid is valid, so the error can only come from looking inside the
             // transition at its second side.
             l.push_back(CompositeLayer::transition(solid(), yuv(5, 4), "crossfade", 0.5f));
             return l;
         },
         CompositorError::invalid_yuv_layer(5, 4)},
        {"outgoing side before incoming side", 8, 8,
         [] {
             std::vector<CompositeLayer> l;
             // Both sides are bad: 1 byte where 2 * 2 * 4 = 16 are needed, and an odd width. The
             // outgoing side is reported.
             l.push_back(CompositeLayer::transition(rgba(2, 2, 1), yuv(5, 4), "crossfade", 0.5f));
             return l;
         },
         CompositorError::rgba_size_mismatch(1, 16)},
        {"earlier layer before a bad transition", 8, 8,
         [] {
             std::vector<CompositeLayer> l;
             l.push_back(yuv(2, 6));
             // The first bad layer in list order; the valid 2 by 6 layer before it is passed over
             // and the transition after it is not reported.
             l.push_back(yuv(7, 7));
             l.push_back(CompositeLayer::transition(rgba(2, 2, 1), yuv(5, 4), "crossfade", 0.5f));
             return l;
         },
         CompositorError::invalid_yuv_layer(7, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto layers = c.layers();
        const auto result = validate_layers(c.width, c.height, layers);
        if (c.expected) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *c.expected) << result.error().message();
        } else {
            // The streamed message is evaluated only when the expectation fails, so error() is not
            // called on a successful result.
            EXPECT_TRUE(result.has_value()) << result.error().message();
        }
    }
}

TEST(CompositeLayerTest, TransitionClampsProgressAndIgnoresItsOwnPlacement) {
    struct Case {
        float given, stored;
    };
    // NaN needs its own case: it compares false with both bounds, so a plain clamp would hand it
    // through. It must be stored as 0.
    for (const Case c : {Case{-0.3f, 0.0f}, Case{1.7f, 1.0f}, Case{0.25f, 0.25f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        auto layer = CompositeLayer::transition(solid(), solid(), "wipe_left", c.given);
        const auto& t = std::get<Transition>(layer.content);
        // Exact comparison is right here, as values in range are stored unchanged and the others
        // become exactly 0 or 1.
        EXPECT_EQ(t.progress, c.stored) << c.given;
        EXPECT_EQ(t.kind, "wipe_left");
        ASSERT_TRUE(t.from && t.to);
        EXPECT_TRUE(layer.effects.empty());
        EXPECT_EQ(layer.placement.opacity, 1.0f);
        // The sides keep their own placements; the transition's own stays at its default, with
        // zero size and full opacity.
        EXPECT_EQ(layer.placement.size[0], 0.0f);
        EXPECT_EQ(layer.uv_rect, (std::array<float, 4>{0, 0, 1, 1}));
    }
}

TEST(CompositeLayerTest, WithEffectsReplacesTheList) {
    auto layer = solid().with_effects({LayerEffect{"vignette", {0.5f}}, LayerEffect{"glow", {}}});
    // The layer is moved through the call and assigned back. Appending would leave three effects
    // instead of one.
    layer = std::move(layer).with_effects({LayerEffect{"mirror", {2}}});
    ASSERT_EQ(layer.effects.size(), 1u);
    EXPECT_EQ(layer.effects[0].name, "mirror");
    // The content has to survive both moves; 4 is the alpha that solid() sets.
    EXPECT_EQ(std::get<Solid>(layer.content).rgba[3], 4);
}

// Compares whole strings, so any change of wording, number order or punctuation in a message fails
// here.
TEST(CompositorErrorTest, MessagesAreFixed) {
    EXPECT_EQ(CompositorError::no_adapter().message(), "no GPU adapter available");
    EXPECT_EQ(CompositorError::request_device("out of memory").message(),
              "failed to request GPU device: out of memory");
    EXPECT_EQ(CompositorError::invalid_canvas(0, 1080).message(), "invalid canvas dimensions: 0x1080");
    EXPECT_EQ(CompositorError::invalid_yuv_layer(1921, 1080).message(), "invalid YUV layer dimensions: 1921x1080");
    // The actual size comes first and the expected one second, in the arguments as in the text.
    EXPECT_EQ(CompositorError::rgba_size_mismatch(63, 64).message(),
              "layer RGBA buffer size mismatch: got 63 bytes, expected 64");
    EXPECT_EQ(CompositorError::buffer_map_failed().message(), "GPU buffer map failed");
}

}  // namespace
}  // namespace morvane::compositor
