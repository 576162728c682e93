// Plain layers: placement, opacity, RGBA and YUV content, adjustment layers, canvas sizes,
// RGBA and YUV read-back.

#include "gpu_fixture.hpp"
#include "morvane/compositor/yuv.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace morvane::compositor::testing {
namespace {

using Composite = GpuTest;

std::vector<std::uint8_t> solid_canvas(int w, int h, Px color) {
    FloatImage img(w, h, color);
    return to_rgba8(img);
}

// Each case blends one colour over a background on the CPU and compares that with the drawn
// canvas. The last two cases reach a source alpha of zero in different ways, by opacity 0 and by
// colour alpha 0, and both must leave the background as it was.
TEST_F(Composite, SolidLayersBlendWithStraightAlphaAndOpacity) {
    struct Case {
        std::array<std::uint8_t, 4> color;
        float opacity;
        std::array<std::uint8_t, 3> background;
    };
    const Case cases[] = {
        {{255, 0, 0, 255}, 0.5f, {0, 0, 0}},         {{255, 0, 0, 255}, 1.0f, {0, 0, 255}},
        {{10, 200, 30, 128}, 0.5f, {255, 255, 255}}, {{0, 0, 0, 255}, 0.0f, {40, 80, 120}},
        {{90, 60, 30, 0}, 1.0f, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "colour " << int(c.color[0]) << " alpha " << int(c.color[3]) << " opacity " << c.opacity);
        const CompositeCanvas canvas{6, 4, c.background};
        std::vector<CompositeLayer> layers;
        // Centred at (3, 2) with size 6 x 4, the quad covers the whole canvas, so a single
        // expected colour holds for every pixel.
        layers.push_back(solid_layer(c.color, {{3, 2}, {6, 4}, 0, c.opacity}));
        Px expected{c.background[0] / 255.0f, c.background[1] / 255.0f, c.background[2] / 255.0f, 1};
        // Opacity scales the source alpha alone and the colour stays unmultiplied. For the third
        // case alpha is 128/255 x 0.5, about 0.251, so red over white becomes 10 x 0.251 + 255 x
        // 0.749, about 193.5.
        blend_straight(
            expected, {c.color[0] / 255.0f, c.color[1] / 255.0f, c.color[2] / 255.0f, c.color[3] / 255.0f * c.opacity});
        const auto got = composite_rgba(canvas, layers);
        // That 193.5 can round either way, hence the tolerance of one step.
        EXPECT_LE(compare(got, solid_canvas(6, 4, expected), 6).max_steps, 1);
    }
}

TEST_F(Composite, PlacementPutsTheQuadWhereTheCanvasMathsSays) {
    const CompositeCanvas canvas{16, 12, {0, 0, 0}};
    std::vector<CompositeLayer> layers;
    // A 6 x 4 quad centred at (5, 4): pixels 2..7 by 2..5.
    layers.push_back(solid_layer({0, 255, 0, 255}, {{5, 4}, {6, 4}, 0, 1}));
    const auto got = composite_rgba(canvas, layers);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The edges lie at 5 - 3 = 2 and 5 + 3 = 8 across, 4 - 2 = 2 and 4 + 2 = 6 down. They
            // fall between pixels, so no pixel centre sits on an edge and the test can demand
            // exact values.
            const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
            EXPECT_EQ(got[(y * 16 + x) * 4 + 1], inside ? 255 : 0) << x << "," << y;
        }
    }
}

TEST_F(Composite, RotationTurnsClockwiseAndUvRectCropsAndMirrors) {
    // 4 x 2 content with four distinct columns; rotated a quarter turn clockwise about
    // (8, 8), it stands 2 wide and 4 tall with the content's top-left at the top right.
    std::vector<std::uint8_t> content(4 * 2 * 4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &content[(y * 4 + x) * 4];
            // Red tells the column (10, 70, 130, 190) and green the row (20 or 220), so a sampled
            // pixel names the texel it came from.
            p[0] = std::uint8_t(x * 60 + 10);
            p[1] = std::uint8_t(y * 200 + 20);
            p[2] = 0;
            p[3] = 255;
        }
    }
    const CompositeCanvas canvas{16, 16, {0, 0, 0}};
    std::vector<CompositeLayer> layers;
    layers.push_back(rgba_layer(4, 2, content, {{8, 8}, {4, 2}, std::numbers::pi_v<float> / 2, 1}));
    const auto got = composite_rgba(canvas, layers);
    // Local (a, b) lands at x = 8 - 2b, y = 8 + 4a: content column x goes down the canvas,
    // content row 0 lies on the right.
    for (int cx = 0; cx < 4; ++cx) {
        for (int cy = 0; cy < 2; ++cy) {
            const int px = 8 - (cy == 0 ? -1 : 0) - 1;  // row 0 at x = 8, row 1 at x = 7
            // The turned quad is 4 tall around y = 8, so it starts at row 6. The centre of content
            // column 0 is a = -0.375, which lands at y = 8 - 1.5 = 6.5, the centre of row 6. Texel
            // centres meet pixel centres, so the values must match exactly.
            const int py = 6 + cx;
            const std::uint8_t* p = &got[(py * 16 + px) * 4];
            EXPECT_EQ(p[0], content[(cy * 4 + cx) * 4]) << cx << "," << cy;
            EXPECT_EQ(p[1], content[(cy * 4 + cx) * 4 + 1]) << cx << "," << cy;
        }
    }

    // uv_rect (1, 0, 0.5, 1): the right half of the content, mirrored horizontally.
    layers.clear();
    auto layer = rgba_layer(4, 2, content, {{8, 8}, {2, 2}, 0, 1});
    // The left edge takes u = 1 and the right edge u = 0.5, and this reversed order is what
    // mirrors. The quad covers pixels 7 and 8. The centre of pixel 7 is a quarter of the way
    // across, so u = 1 - 0.5 x 0.25 = 0.875, which is 3.5 of 4 texels, the centre of column 3.
    layer.uv_rect = {1.0f, 0.0f, 0.5f, 1.0f};
    layers.push_back(std::move(layer));
    const auto cropped = composite_rgba(canvas, layers);
    EXPECT_EQ(cropped[(7 * 16 + 7) * 4], content[3 * 4]);  // left pixel shows column 3
    EXPECT_EQ(cropped[(7 * 16 + 8) * 4], content[2 * 4]);  // right pixel shows column 2
}

// Both layers are partly transparent, so swapping them would change the result. The CPU side
// repeats the two blends in list order.
TEST_F(Composite, RgbaLayersWithAlphaStackBottomFirst) {
    const int W = 9;
    const int H = 5;  // odd width: rows are read back without their padding
    auto bottom = gradient_pattern(W, H, 0);
    auto top = gradient_pattern(W, H, 3);
    // The alphas run 21, 49, 77 and so on, wrapping at 256, so neighbouring pixels of the top
    // layer differ in transparency.
    for (std::size_t i = 3; i < top.size(); i += 4) top[i] = std::uint8_t((i * 7) % 256);
    const CompositeCanvas canvas{W, H, {20, 40, 60}};
    std::vector<CompositeLayer> layers;
    layers.push_back(full_canvas_rgba(W, H, bottom, 0.75f));
    layers.push_back(full_canvas_rgba(W, H, top, 0.6f));
    FloatImage expected = canvas_of(W, H, canvas.background);
    const FloatImage b = from_rgba8(bottom, W, H);
    const FloatImage t = from_rgba8(top, W, H);
    for (std::size_t i = 0; i < expected.px.size(); ++i) {
        Px s = b.px[i];
        s[3] *= 0.75f;
        blend_straight(expected.px[i], s);
        // The result of the first blend is quantized before the second one reads it, because the
        // second layer blends over stored 8-bit pixels and not over exact floats. Without this
        // step the rounding error of the two sides could drift apart.
        expected.px[i] = quantize(FloatImage(1, 1, expected.px[i])).px[0];
        s = t.px[i];
        s[3] *= 0.6f;
        blend_straight(expected.px[i], s);
    }
    EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), W).max_steps, 1);
}

// The yuv_blit formulas, on the CPU.
Px yuv_to_rgb(int Y, int U, int V, bool full_range) {
    // Chroma is stored around 128, so U = V = 128 gives zero here and a plain grey in either
    // range.
    const float u = U - 128.0f;
    const float v = V - 128.0f;
    float r, g, b;
    if (full_range) {
        // These are the BT.601 full-range factors: 1.402 is 2 x (1 - 0.299) and 1.772 is 2 x (1 -
        // 0.114), from the weights of red and blue.
        r = Y + 1.402f * v;
        g = Y - 0.344136f * u - 0.714136f * v;
        b = Y + 1.772f * u;
    } else {
        const float y = Y - 16.0f;
        // The factors are in 1/256 steps: 298/256 is about 255/219, which stretches studio luma to
        // the full range. The division is in floats, so the + 128 adds half a step and nothing is
        // cut off here. YUV 81, 90, 240 gives y = 65, u = -38, v = 112, so red is 65306/256, about
        // 255.1, green about 0 and blue about -0.4: pure red once clamped.
        r = (298 * y + 409 * v + 128) / 256;
        g = (298 * y - 100 * u - 208 * v + 128) / 256;
        b = (298 * y + 516 * u + 128) / 256;
    }
    // Many YUV triples lie outside the RGB cube, so the clamp is needed. Full-range luma 255 with
    // V = 240 gives a red of about 412.
    return {std::clamp(r, 0.0f, 255.0f) / 255, std::clamp(g, 0.0f, 255.0f) / 255, std::clamp(b, 0.0f, 255.0f) / 255, 1};
}

TEST_F(Composite, YuvLayersConvertStudioAndFullRangeWithPaddedStrides) {
    // A 4 x 4 picture drawn 1:1, so every pixel samples its own luma texel; chroma is flat
    // per case, so interpolation between chroma texels changes nothing.
    const int lumas[16] = {0, 16, 17, 50, 81, 100, 128, 150, 180, 200, 220, 234, 235, 240, 250, 255};
    // The pairs include neutral chroma and values beyond the studio limits of 16 and 240. Together
    // with lumas from 0 to 255 they also check how out-of-range samples are clamped.
    const std::pair<int, int> chromas[] = {{128, 128}, {90, 240}, {200, 30}, {54, 128}, {16, 240}, {255, 0}};
    for (bool full_range : {false, true}) {
        for (auto [U, V] : chromas) {
            SCOPED_TRACE(::testing::Message()
                         << (full_range ? "full range" : "studio range") << " U " << U << " V " << V);
            Yuv yuv;
            yuv.width = 4;
            yuv.height = 4;
            // The strides exceed the row widths of 4, 2 and 2, and all three differ, so using one
            // plane's stride for another would read the wrong bytes.
            yuv.y_stride = 7;
            yuv.u_stride = 5;
            yuv.v_stride = 3;
            yuv.full_range = full_range;
            // The last row needs its samples but no padding: three full strides of 7 plus 4 bytes,
            // 25 in all. This is the shortest plane that still holds the picture, and it must be
            // accepted.
            yuv.y.assign(3 * 7 + 4, 0xEE);  // padding bytes must never show
            yuv.u.assign(1 * 5 + 2, 0xEE);
            yuv.v.assign(1 * 3 + 2, 0xEE);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) yuv.y[y * 7 + x] = std::uint8_t(lumas[y * 4 + x]);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 2; ++x) {
                    // The sample writes step by stride but stop at the picture width, so the 0xEE
                    // bytes stay in the gaps between rows.
                    yuv.u[y * 5 + x] = std::uint8_t(U);
                    yuv.v[y * 3 + x] = std::uint8_t(V);
                }
            }
            std::vector<CompositeLayer> layers;
            layers.push_back(CompositeLayer{.content = std::move(yuv), .placement = {{2, 2}, {4, 4}, 0, 1}});
            const auto got = composite_rgba(CompositeCanvas{4, 4, {0, 0, 0}}, layers);
            // A fatal check, because the loop below indexes all 16 pixels of 4 bytes.
            ASSERT_EQ(got.size(), 64u);
            for (int i = 0; i < 16; ++i) {
                const Px e = yuv_to_rgb(lumas[i], U, V, full_range);
                for (int c = 0; c < 3; ++c) {
                    // One step of slack covers the difference in rounding between the GPU and
                    // lround.
                    EXPECT_NEAR(got[i * 4 + c], std::lround(e[c] * 255), 1) << "pixel " << i << " channel " << c;
                }
                EXPECT_EQ(got[i * 4 + 3], 255);
            }
        }
    }
}

TEST_F(Composite, OpaqueAndTranslucentYuvLayersBlendWithStraightAlpha) {
    // A flat 4 x 4 picture on part of a coloured canvas: at opacity 1 (drawn without
    // blending) it replaces the pixels under it, below 1 it is mixed with them; the pixels
    // around it keep the background either way.
    const CompositeCanvas canvas{8, 6, {200, 10, 90}};
    // This colour comes to about (204.6, 94.2, 45.0). At opacity 0.4 over (200, 10, 90) the
    // picture's pixels should be near (201.9, 43.7, 72.0).
    const Px picture = yuv_to_rgb(120, 90, 180, false);
    for (const float opacity : {1.0f, 0.4f, 0.0f}) {
        SCOPED_TRACE(::testing::Message() << "opacity " << opacity);
        Yuv yuv;
        yuv.width = 4;
        yuv.height = 4;
        yuv.y_stride = 4;
        yuv.u_stride = 2;
        yuv.v_stride = 2;
        yuv.y.assign(16, 120);
        yuv.u.assign(4, 90);
        yuv.v.assign(4, 180);
        std::vector<CompositeLayer> layers;
        layers.push_back(CompositeLayer{.content = std::move(yuv), .placement = {{3, 3}, {4, 4}, 0, opacity}});
        FloatImage expected = canvas_of(8, 6, canvas.background);
        // The centre (3, 3) and size 4 x 4 cover pixels 1 to 4 both ways. A border of background
        // is left on every side, so drawing too far would show as well as drawing too little.
        for (int y = 1; y < 5; ++y) {
            for (int x = 1; x < 5; ++x)
                blend_straight(expected.at(x, y), {picture[0], picture[1], picture[2], opacity});
        }
        EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), 8).max_steps, 1);
    }
}

// Eight bytes of stride and four rows need at least 3 x 8 + 4 = 28 luma bytes, and the plane has
// 27. Both chroma planes are complete, so luma is the sole cause of the refusal. The failure comes
// back as an error value that carries the picture's size.
TEST_F(Composite, YuvPlanesTooShortForTheirStridesAreRefused) {
    Yuv yuv;
    yuv.width = 4;
    yuv.height = 4;
    yuv.y_stride = 8;
    yuv.u_stride = 2;
    yuv.v_stride = 2;
    yuv.y.assign(3 * 8 + 3, 0);  // one byte short
    yuv.u.assign(4, 128);
    yuv.v.assign(4, 128);
    std::vector<CompositeLayer> layers;
    layers.push_back(CompositeLayer{.content = std::move(yuv), .placement = {{2, 2}, {4, 4}, 0, 1}});
    auto frame = comp().composite(ctx(), CompositeCanvas{4, 4, {0, 0, 0}}, layers);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), CompositorError::invalid_yuv_layer(4, 4));
}

TEST_F(Composite, TinyAndOddCanvasesReadBackWithoutPadding) {
    struct Case {
        std::uint32_t width, height;
    };
    // The rows are 4, 12, 20, 400 and 268 bytes long. None is a multiple of 64, so a row pitch
    // aligned to 64 bytes or more would put padding after each row, which must not reach the
    // caller.
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{5, 3}, Case{100, 2}, Case{67, 7}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const auto pattern = gradient_pattern(int(c.width), int(c.height), 2);
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(int(c.width), int(c.height), pattern));
        // Drawn 1:1 and opaque, the pattern must come back byte for byte, with nothing of the
        // background (1, 2, 3) showing through.
        EXPECT_EQ(compare(composite_rgba(CompositeCanvas{c.width, c.height, {1, 2, 3}}, layers), pattern, int(c.width))
                      .max_steps,
                  0);
        // And an empty list is the background, opaque.
        EXPECT_EQ(composite_rgba(CompositeCanvas{c.width, c.height, {1, 2, 3}}, {}),
                  solid_canvas(int(c.width), int(c.height), {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}));
    }
}

TEST_F(Composite, YuvReadBackMatchesTheCpuConversion) {
    // Luma is bit-identical with the CPU path; chroma may differ by one (exact averages).
    struct Case {
        std::uint32_t width, height;
    };
    for (const Case c : {Case{2, 2}, Case{16, 10}, Case{62, 34}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const auto pattern = gradient_pattern(int(c.width), int(c.height), 1);
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(int(c.width), int(c.height), pattern));
        const CompositeCanvas canvas{c.width, c.height, {0, 0, 0}};
        auto gpu = comp().composite_yuv420p(ctx(), canvas, layers);
        ASSERT_TRUE(gpu.has_value()) << gpu.error().message();
        // The CPU conversion starts from the canvas as read back in RGBA, not from the source
        // pattern, so this comparison concerns the conversion and not the drawing.
        const support::Yuv420pImage cpu = legacy_rgba_to_yuv420p(composite_rgba(canvas, layers), c.width, c.height);
        EXPECT_EQ(gpu->width, c.width);
        EXPECT_EQ(gpu->height, c.height);
        EXPECT_EQ(gpu->y, cpu.y);
        // Each 2 x 2 block has one U and one V, so 62 x 34 gives 31 x 17 = 527 of each. The sizes
        // are fatal checks because the loop indexes the GPU planes by the CPU plane's length.
        ASSERT_EQ(gpu->u.size(), std::size_t(c.width / 2) * (c.height / 2));
        ASSERT_EQ(gpu->v.size(), gpu->u.size());
        for (std::size_t i = 0; i < cpu.u.size(); ++i) {
            EXPECT_NEAR(gpu->u[i], cpu.u[i], 1) << i;
            EXPECT_NEAR(gpu->v[i], cpu.v[i], 1) << i;
        }
    }
}

TEST_F(Composite, YuvOfKnownColours) {
    struct Case {
        std::array<std::uint8_t, 3> background;
        std::uint8_t y, u, v;
    };
    // For red, luma is ((66 x 255 + 128) >> 8) + 16 = 82. U is (-38 x 255 + 128) / 256 + 128,
    // about 90.6, cut to 90. V comes to about 240.06, cut to 240. With an empty layer list the
    // canvas is all background, so 4 x 2 pixels give eight equal lumas and two equal chroma pairs.
    for (const Case c :
         {Case{{255, 255, 255}, 235, 128, 128}, Case{{0, 0, 0}, 16, 128, 128}, Case{{255, 0, 0}, 82, 90, 240}}) {
        auto yuv = comp().composite_yuv420p(ctx(), CompositeCanvas{4, 2, c.background}, {});
        ASSERT_TRUE(yuv.has_value());
        EXPECT_EQ(yuv->y, std::vector<std::uint8_t>(8, c.y));
        EXPECT_EQ(yuv->u, std::vector<std::uint8_t>(2, c.u));
        EXPECT_EQ(yuv->v, std::vector<std::uint8_t>(2, c.v));
    }
    // R = 0, 0, 0, 1 in one block: the exact average 0.25 still gives 128.
    std::vector<std::uint8_t> block = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 0, 0, 255};
    std::vector<CompositeLayer> layers;
    layers.push_back(full_canvas_rgba(2, 2, block));
    // With the average kept at 0.25, U is (-9.5 + 128) / 256 + 128, about 128.46, and V is (28 +
    // 128) / 256 + 128, about 128.61. Both are cut down to 128.
    auto yuv = comp().composite_yuv420p(ctx(), CompositeCanvas{2, 2, {0, 0, 0}}, layers);
    ASSERT_TRUE(yuv.has_value());
    EXPECT_EQ(yuv->y.size(), 4u);
    EXPECT_EQ(yuv->u, std::vector<std::uint8_t>{128});
    EXPECT_EQ(yuv->v, std::vector<std::uint8_t>{128});
}

// Halving rounds down, so the last column and row of an odd canvas have luma but no chroma. A 5 x
// 3 canvas has 15 lumas and 2 of each chroma, and a 1 x 1 canvas has one luma and empty chroma
// planes, which must still succeed.
TEST_F(Composite, OddCanvasOnTheYuvPathHasChromaOnlyForWholeBlocks) {
    for (auto [w, h] : {std::pair{1u, 1u}, std::pair{5u, 3u}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        auto yuv = comp().composite_yuv420p(ctx(), CompositeCanvas{w, h, {255, 0, 0}}, {});
        ASSERT_TRUE(yuv.has_value()) << yuv.error().message();
        EXPECT_EQ(yuv->y, std::vector<std::uint8_t>(w * h, 82));
        EXPECT_EQ(yuv->u, std::vector<std::uint8_t>((w / 2) * (h / 2), 90));
        EXPECT_EQ(yuv->v, std::vector<std::uint8_t>((w / 2) * (h / 2), 240));
    }
}

TEST_F(Composite, FailedValidationLeavesTargetAndReadbackUntouched) {
    const CompositeCanvas canvas{4, 4, {9, 9, 9}};
    // The first composite must succeed, since it gives the compositor the target and the read-back
    // contents that the rest of the test compares against.
    ASSERT_FALSE(composite_rgba(canvas, {}).empty());
    const VkImage texture = impl().target->texture.image.get();
    // The bytes are copied out because the mapped memory itself would change with any later
    // read-back. A 4 x 4 canvas is 64 bytes.
    std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(impl().target->readback.mapped),
                                     static_cast<const std::uint8_t*>(impl().target->readback.mapped) + 64);
    std::vector<CompositeLayer> bad;
    // One byte short of 4 x 4 x 4 = 64. The failing calls use background 200 where the good frame
    // used 9, so a clear or copy made before validation would alter the saved bytes.
    bad.push_back(rgba_layer(4, 4, std::vector<std::uint8_t>(63), {{2, 2}, {4, 4}, 0, 1}));
    auto frame = comp().composite(ctx(), CompositeCanvas{4, 4, {200, 0, 0}}, bad);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), CompositorError::rgba_size_mismatch(63, 64));
    // The YUV entry point is checked as well, this time with a canvas of zero width and no layers
    // at all.
    auto yuv = comp().composite_yuv420p(ctx(), CompositeCanvas{0, 4, {200, 0, 0}}, {});
    ASSERT_FALSE(yuv.has_value());
    EXPECT_EQ(yuv.error(), CompositorError::invalid_canvas(0, 4));
    // The same image handle means that the refused calls did not replace the target.
    EXPECT_EQ(impl().target->texture.image.get(), texture);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(impl().target->readback.mapped),
                                        static_cast<const std::uint8_t*>(impl().target->readback.mapped) + 64),
              before);
    // The compositor stays usable.
    EXPECT_EQ(composite_rgba(canvas, {}), solid_canvas(4, 4, {9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1}));
}

TEST_F(Composite, AdjustmentLayersProcessEverythingBelow) {
    const int W = 16;
    const int H = 12;
    const auto pattern = gradient_pattern(W, H, 0);
    const CompositeCanvas canvas{W, H, {30, 60, 90}};
    // The placement has zero centre and size, yet the tests below expect the whole canvas to be
    // processed. For an adjustment layer the opacity is the part of the placement that counts.
    const auto adjustment = [](float opacity, std::vector<LayerEffect> effects) {
        return CompositeLayer{.content = Adjustment{}, .placement = {{0, 0}, {0, 0}, 0, opacity}}.with_effects(
            std::move(effects));
    };

    // Without effects: no change.
    {
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(W, H, pattern));
        layers.push_back(adjustment(1.0f, {}));
        EXPECT_EQ(compare(composite_rgba(canvas, layers), pattern, W).max_steps, 0);
    }
    // Mirror over a pattern at opacity 0.5: half the mirrored canvas over the canvas.
    {
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(W, H, pattern));
        layers.push_back(adjustment(0.5f, {effect("mirror", {1})}));
        FloatImage below = from_rgba8(pattern, W, H);
        // The effect must read the canvas as it was before the mix, so the unprocessed image is
        // kept apart from the one being written. At opacity 0.5 each pixel ends as the mean of
        // itself and its mirror partner.
        FloatImage expected = below;
        composite_premultiplied(expected, effect_chain(below, {effect("mirror", {1})}), 0.5f);
        EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), W).max_steps, 1);
    }
    // As the only layer: the background is cleared, copied, vignetted and put back.
    {
        std::vector<CompositeLayer> layers;
        layers.push_back(adjustment(1.0f, {effect("vignette", {1})}));
        FloatImage expected = canvas_of(W, H, canvas.background);
        // The effect reads the canvas in its stored 8-bit form, so the CPU chain starts from a
        // quantized copy of the background.
        const FloatImage processed = effect_chain(quantize(expected), {effect("vignette", {1})});
        composite_premultiplied(expected, processed, 1.0f);
        EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), W).max_steps, 1);
    }
}

// The GPU conversion's formulas on the CPU, with the exact (unrounded) 2 x 2 average.
support::Yuv420pImage exact_yuv(const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
    support::Yuv420pImage out;
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        const int r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
        // Whole-number arithmetic, with the shift rounding down after half a step is added. White
        // gives (220 x 255 + 128) >> 8 = 219, plus 16 is 235, and black gives 16, so the ends of
        // the range come out exactly.
        out.y.push_back(std::uint8_t(std::clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 16, 235)));
    }
    // Whole blocks are walked, so an odd last row or column is left out: a 10 x 3 canvas gives 5 x
    // 1 chroma samples.
    for (std::uint32_t cy = 0; cy < h / 2; ++cy) {
        for (std::uint32_t cx = 0; cx < w / 2; ++cx) {
            double m[3] = {0, 0, 0};
            for (std::uint32_t k = 0; k < 4; ++k) {
                // k visits the block's four pixels, k / 2 choosing the row and k % 2 the column.
                // With w = 16, cx = cy = 1 and k = 3 it is row 3, column 3, byte offset (3 x 16 +
                // 3) x 4 = 204.
                const std::size_t i = (std::size_t(2 * cy + k / 2) * w + 2 * cx + k % 2) * 4;
                for (int c = 0; c < 3; ++c) m[c] += rgba[i + c] / 4.0;
            }
            // The mean is still a fraction here, and the + 128 adds half a step. The final
            // rounding is the cast to a byte below, which cuts the fraction off; the clamp keeps
            // the value within a byte first.
            const double cb = std::clamp((-38 * m[0] - 74 * m[1] + 112 * m[2] + 128) / 256 + 128, 16.0, 240.0);
            const double cr = std::clamp((112 * m[0] - 94 * m[1] - 18 * m[2] + 128) / 256 + 128, 16.0, 240.0);
            out.u.push_back(std::uint8_t(cb));
            out.v.push_back(std::uint8_t(cr));
        }
    }
    return out;
}

TEST_F(Composite, YuvConversionIsExactForBlockAlignedAndOtherCanvases) {
    // 8 x 2 blocks (converted a block at a time) and other sizes (a word at a time), with
    // plane sizes that do and do not fill whole words; the sizes also change between calls,
    // so the kept planes are remade.
    struct Case {
        std::uint32_t width, height;
    };
    // The first two sizes are multiples of 8 x 2, the next three are not. Luma of 10 x 3 is 30
    // bytes and chroma of 62 x 34 is 527, neither a whole number of 4-byte words. The last case
    // returns to the first size after smaller ones.
    for (const Case c : {Case{16, 10}, Case{64, 6}, Case{62, 34}, Case{6, 4}, Case{10, 3}, Case{16, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        auto pattern = gradient_pattern(int(c.width), int(c.height), 4);
        // Sharp steps as well as gradients, so that each block's pixels differ.
        for (std::size_t i = 0; i < pattern.size(); i += 4) pattern[i + 1] = std::uint8_t((i * 37) % 251);
        std::vector<CompositeLayer> layers;
        layers.push_back(full_canvas_rgba(int(c.width), int(c.height), pattern));
        const CompositeCanvas canvas{c.width, c.height, {0, 0, 0}};
        const auto drawn = composite_rgba(canvas, layers);
        // The expected planes are computed from the pattern, which is valid only if the canvas
        // holds exactly those bytes. A drawing error therefore stops the test here instead of
        // looking like a conversion error.
        ASSERT_EQ(compare(drawn, pattern, int(c.width)).max_steps, 0);
        auto gpu = comp().composite_yuv420p(ctx(), canvas, layers);
        ASSERT_TRUE(gpu.has_value()) << gpu.error().message();
        const support::Yuv420pImage expected = exact_yuv(pattern, c.width, c.height);
        // Unlike the comparison with the CPU conversion above, chroma has no tolerance here, since
        // exact_yuv keeps the same unrounded averages.
        EXPECT_EQ(gpu->y, expected.y);
        EXPECT_EQ(gpu->u, expected.u);
        EXPECT_EQ(gpu->v, expected.v);
    }
}

// A placed RGBA layer on the CPU: every pixel centre mapped back into the quad, sampled
// bilinearly and blended with straight alpha. Pixels whose centre lies within `edge` of the
// quad's border are reported so that the comparison can leave them out.
FloatImage draw_placed(FloatImage canvas, const FloatImage& raster, const CompositeLayer& layer,
                       std::vector<bool>& on_edge) {
    const auto& p = layer.placement;
    const float c = std::cos(p.rotation), s = std::sin(p.rotation);
    on_edge.assign(canvas.px.size(), false);
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            // Coordinates are taken at pixel centres, relative to the centre of the quad.
            const float dx = x + 0.5f - p.center[0], dy = y + 0.5f - p.center[1];
            // This undoes the rotation and then divides by the size, so the quad spans -0.5 to 0.5
            // in a and b. For a quarter turn c = 0 and s = 1, so a = dy / width and b = -dx /
            // height, the inverse of the mapping in the rotation test.
            const float a = (c * dx + s * dy) / p.size[0];
            const float b = (-s * dx + c * dy) / p.size[1];
            // On an edge, float rounding decides whether the centre is inside, and the GPU may
            // decide otherwise. The margin is a fraction of the quad's size: 0.001 of a 40 pixel
            // width is 0.04 pixel. Pixels on the extended line of an edge are marked too, which
            // merely leaves out some background.
            if (std::abs(std::abs(a) - 0.5f) < 1e-3f || std::abs(std::abs(b) - 0.5f) < 1e-3f) {
                on_edge[std::size_t(y) * canvas.width + x] = true;
            }
            if (std::abs(a) >= 0.5f || std::abs(b) >= 0.5f) continue;
            const auto& uv = layer.uv_rect;
            // The crop is interpolated from its first corner to its second, so a reversed pair
            // mirrors. With u from 0.9 to 0.2 the middle of the quad samples 0.9 - 0.7 x 0.5 =
            // 0.55.
            Px texel = sample(raster, uv[0] + (uv[2] - uv[0]) * (a + 0.5f), uv[1] + (uv[3] - uv[1]) * (b + 0.5f));
            texel[3] *= p.opacity;
            blend_straight(canvas.at(x, y), texel);
        }
    }
    return canvas;
}

TEST_F(Composite, MostlyTransparentRastersStillLandAllTheirInk) {
    // A 40 x 30 raster with a small block of ink (and a lone inked texel), as a title
    // raster is: drawn only around its ink, it must still land every inked pixel, whatever
    // the placement.
    const int RW = 40, RH = 30;
    // Fills the half-open box from (x0, y0) up to (x1, y1) and leaves all other texels zero.
    // Colour and alpha vary with position, so a shifted raster would show. Keep x1 at 36 or less:
    // alpha is 150 + 3x, which reaches 255 at x = 35 and would wrap beyond it.
    const auto raster_with_ink = [&](int x0, int y0, int x1, int y1) {
        std::vector<std::uint8_t> bytes(std::size_t(RW) * RH * 4, 0);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                std::uint8_t* px = &bytes[(std::size_t(y) * RW + x) * 4];
                px[0] = std::uint8_t(200 + x);
                px[1] = std::uint8_t(255 - 5 * y);
                px[2] = 40;
                px[3] = std::uint8_t(150 + 3 * x);
            }
        }
        return bytes;
    };
    auto centre_ink = raster_with_ink(14, 10, 22, 16);
    // This texel at (33, 25) stretches the ink's bounds from 14..21 by 10..15 to 14..33 by 10..25,
    // with mostly clear texels in between.
    centre_ink[(std::size_t(25) * RW + 33) * 4 + 3] = 255;  // one white-ish texel further out
    centre_ink[(std::size_t(25) * RW + 33) * 4 + 0] = 255;
    const auto corner_ink = raster_with_ink(0, 24, 6, 30);  // touching the left and bottom edges

    struct Case {
        const char* label;
        const std::vector<std::uint8_t>* raster;
        LayerPlacement placement;
        std::array<float, 4> uv_rect;
    };
    // A turn of 45 degrees, so the quad's edges run diagonally across the pixels.
    const float quarter = std::numbers::pi_v<float> / 4;
    // The last case covers x from -18 to 22 and y from 20 to 50. Its ink block falls on x = -4 to
    // 3, across the canvas's left edge, and its lone texel is below the canvas. The case before it
    // samples outside the raster, with u from -0.2 and v up to 1.3.
    const Case cases[] = {
        {"1:1", &centre_ink, {{24, 20}, {40, 30}, 0, 1}, {0, 0, 1, 1}},
        {"scaled down, off centre", &centre_ink, {{15.3f, 22.7f}, {23, 17}, 0, 0.8f}, {0, 0, 1, 1}},
        {"scaled up and rotated", &centre_ink, {{25, 20}, {70, 55}, quarter, 1}, {0, 0, 1, 1}},
        {"mirrored crop", &centre_ink, {{24, 20}, {30, 30}, 0, 1}, {0.9f, 1.0f, 0.2f, 0.1f}},
        {"ink at the edges, crop beyond the raster",
         &corner_ink,
         {{24, 20}, {36, 30}, -0.3f, 1},
         {-0.2f, 0.5f, 0.6f, 1.3f}},
        {"partly off the canvas", &centre_ink, {{2, 35}, {40, 30}, 0, 1}, {0, 0, 1, 1}},
    };
    const int W = 48, H = 40;
    const CompositeCanvas canvas{W, H, {10, 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<CompositeLayer> layers;
        layers.push_back(rgba_layer(RW, RH, *c.raster, c.placement));
        // The crop must be set before draw_placed, which reads both placement and crop from this
        // same layer.
        layers.back().uv_rect = c.uv_rect;
        std::vector<bool> on_edge;
        // The reference samples the full raster for every pixel and knows nothing of ink bounds,
        // so ink lost by drawing a smaller area would show as a difference.
        const FloatImage expected =
            draw_placed(canvas_of(W, H, canvas.background), from_rgba8(*c.raster, RW, RH), layers.back(), on_edge);
        const auto got = composite_rgba(canvas, layers);
        const auto want = to_rgba8(expected);
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // i counts bytes and on_edge counts pixels, four bytes to each.
            if (on_edge[i / 4]) continue;
            worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
        }
        // Two steps instead of one, as GPU bilinear filtering has coarser weights than the float
        // arithmetic here.
        EXPECT_LE(worst, 2);
    }
    // Without any ink the layer leaves the canvas as it was.
    std::vector<CompositeLayer> blank;
    blank.push_back(
        rgba_layer(RW, RH, std::vector<std::uint8_t>(std::size_t(RW) * RH * 4, 0), {{24, 20}, {40, 30}, 0, 1}));
    EXPECT_EQ(composite_rgba(canvas, blank), composite_rgba(canvas, {}));
}

// The box is half-open: x1 and y1 lie one past the last inked texel. Ink at (3, 0), (1, 2) and (5,
// 1) gives x 1 to 6 and y 0 to 3, each side set by a different texel. No GPU is involved, so this
// is a plain test without the fixture.
TEST(InkBox, CoversEveryTexelWithAlpha) {
    struct Case {
        std::uint32_t width, height;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> inked;
        InkBox expected;
    };
    const Case cases[] = {
        {5, 4, {}, InkBox{}},
        {5, 4, {{2, 1}}, InkBox{2, 1, 3, 2}},
        {5, 4, {{0, 3}, {4, 0}}, InkBox{0, 0, 5, 4}},
        {7, 3, {{3, 0}, {1, 2}, {5, 1}}, InkBox{1, 0, 6, 3}},
        {3, 1, {{2, 0}}, InkBox{2, 0, 3, 1}},  // odd row length: the last pixel is checked alone
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> rgba(std::size_t(c.width) * c.height * 4, 0);
        // An alpha of 1, the smallest above zero, must already count as ink, since even such a
        // faint texel can change the canvas.
        for (auto [x, y] : c.inked) rgba[(std::size_t(y) * c.width + x) * 4 + 3] = 1;
        // Colour without alpha is not ink.
        rgba[0] = rgba[1] = rgba[2] = 255;
        const InkBox box = find_ink_box(rgba, c.width, c.height);
        // Emptiness is compared on its own, and the corners just for boxes with ink, so the
        // coordinates of an empty box are left open.
        EXPECT_EQ(box.empty(), c.expected.empty()) << c.width << "x" << c.height;
        if (!c.expected.empty()) {
            EXPECT_EQ(std::tuple(box.x0, box.y0, box.x1, box.y1),
                      std::tuple(c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1));
        }
    }
}

TEST_F(Composite, RastersReusedAcrossFramesAreUploadedWhenTheirTextureHoldsAnother) {
    // Two same-sized rasters take turns in the same pool textures; each frame shows the
    // rasters of that frame, uploaded or kept from an earlier frame.
    const int W = 6, H = 4;
    // The same two buffers are shared by all the frames below, so a raster can be recognised when
    // it returns. They are const, so their contents cannot change between frames through these
    // pointers.
    const auto p = std::make_shared<const std::vector<std::uint8_t>>(gradient_pattern(W, H, 1));
    const auto q = std::make_shared<const std::vector<std::uint8_t>>(gradient_pattern(W, H, 2));
    const CompositeCanvas canvas{W, H, {0, 0, 0}};
    const auto layer = [&](const std::shared_ptr<const std::vector<std::uint8_t>>& raster, float opacity) {
        return CompositeLayer{.content = Rgba{W, H, raster},
                              .placement = {{W / 2.0f, H / 2.0f}, {float(W), float(H)}, 0.0f, opacity}};
    };
    // Draws one frame from the listed rasters, bottom first, and checks it against CPU blends. A
    // texture still holding the other raster would show the wrong gradient.
    const auto expect_frame = [&](std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> rasters) {
        std::vector<CompositeLayer> layers;
        FloatImage expected = canvas_of(W, H, canvas.background);
        for (const auto& raster : rasters) {
            // At half opacity both layers stay visible: over black, the lower raster counts for a
            // quarter and the upper for a half, so exchanging them changes the picture.
            layers.push_back(layer(raster, 0.5f));
            const FloatImage img = from_rgba8(*raster, W, H);
            for (std::size_t i = 0; i < expected.px.size(); ++i) {
                Px s = img.px[i];
                s[3] *= 0.5f;
                blend_straight(expected.px[i], s);
                expected.px[i] = quantize(FloatImage(1, 1, expected.px[i])).px[0];
            }
        }
        EXPECT_LE(compare(composite_rgba(canvas, layers), to_rgba8(expected), W).max_steps, 1);
    };
    // The first frame has to upload p, and the second, being identical, may keep it. The picture
    // must be the same either way.
    expect_frame({p});
    expect_frame({p});
    // Now the bottom layer is q and p has moved up, and the next frame drops back to p alone.
    expect_frame({q, p});
    expect_frame({p});
    // One raster used twice in a frame, followed by a frame where just the bottom layer changes.
    expect_frame({q, q});
    expect_frame({p, q});
}

}  // namespace
}  // namespace morvane::compositor::testing
