// YUV 4:2:0 frames over a canvas-sized video (or a cross-fade of two): the parts nothing
// else lands on are the video's own samples, the rest is composited; every other bottom
// layer goes the whole way through RGB.

#include "gpu_fixture.hpp"
#include "morvane/compositor/yuv.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace morvane::compositor::testing {
namespace {

constexpr std::uint32_t kW = 64;
constexpr std::uint32_t kH = 32;

// A studio-range picture with every row padded: luma varied, chroma in even ramps, all
// inside the colours RGB can hold, so converting it to RGB and back only rounds. (The way
// through RGB also softens chroma, sampled between its samples and averaged back: exact on
// ramps, not on detail.)
Yuv picture(std::uint32_t width, std::uint32_t height, int seed, bool full_range = false) {
    Yuv yuv;
    yuv.width = width;
    yuv.height = height;
    yuv.y_stride = width + 5;
    yuv.u_stride = width / 2 + 3;
    yuv.v_stride = width / 2 + 1;
    yuv.full_range = full_range;
    yuv.y.assign(std::size_t{yuv.y_stride} * height, 0xEE);  // padding must never show
    yuv.u.assign(std::size_t{yuv.u_stride} * (height / 2), 0xEE);
    yuv.v.assign(std::size_t{yuv.v_stride} * (height / 2), 0xEE);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            yuv.y[y * yuv.y_stride + x] = std::uint8_t(60 + (x * 7 + y * 13 + seed * 29) % 120);
        }
    }
    for (std::uint32_t y = 0; y < height / 2; ++y) {
        for (std::uint32_t x = 0; x < width / 2; ++x) {
            yuv.u[y * yuv.u_stride + x] = std::uint8_t(100 + x + seed);
            yuv.v[y * yuv.v_stride + x] = std::uint8_t(156 - y - seed);
        }
    }
    return yuv;
}

CompositeLayer canvas_video(Yuv yuv, float opacity = 1.0f) {
    const float w = float(yuv.width);
    const float h = float(yuv.height);
    return CompositeLayer{.content = std::move(yuv), .placement = {{w / 2, h / 2}, {w, h}, 0.0f, opacity}};
}

// A canvas-sized raster, transparent but for an opaque red box x0..x1 - 1, y0..y1 - 1.
CompositeLayer red_box(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    std::vector<std::uint8_t> bytes(std::size_t{kW} * kH * 4, 0);
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            std::uint8_t* px = &bytes[(std::size_t{y} * kW + x) * 4];
            px[0] = 255;
            px[3] = 255;
        }
    }
    return full_canvas_rgba(int(kW), int(kH), std::move(bytes));
}

std::uint8_t sample(const std::vector<std::uint8_t>& plane, std::uint32_t stride, std::uint32_t x, std::uint32_t y) {
    return plane[std::size_t{y} * stride + x];
}

int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

class VideoBase : public GpuTest {
protected:
    // The layers' RGBA composite converted on the CPU: the whole way through RGB.
    static support::Yuv420pImage through_rgb(const CompositeCanvas& canvas, const std::vector<CompositeLayer>& layers) {
        auto frame = comp().composite(ctx(), canvas, layers);
        EXPECT_TRUE(frame.has_value());
        if (!frame) return {};
        return legacy_rgba_to_yuv420p(frame->data, frame->width, frame->height);
    }

    static support::Yuv420pImage composite_yuv(const CompositeCanvas& canvas,
                                               const std::vector<CompositeLayer>& layers) {
        auto image = comp().composite_yuv420p(ctx(), canvas, layers);
        EXPECT_TRUE(image.has_value()) << (image ? "" : image.error().message());
        return image ? std::move(*image) : support::Yuv420pImage{};
    }
};

TEST_F(VideoBase, NothingDrawnOverTheVideoGivesItsSamples) {
    const Yuv source = picture(kW, kH, 1);
    // Alone, under a raster without ink, and under an adjustment layer without effects.
    std::vector<std::vector<CompositeLayer>> cases(3);
    for (auto& layers : cases) layers.push_back(canvas_video(source));
    cases[1].push_back(full_canvas_rgba(int(kW), int(kH), std::vector<std::uint8_t>(kW * kH * 4, 0)));
    cases[2].push_back(CompositeLayer{.content = Adjustment{}});
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        const support::Yuv420pImage got = composite_yuv(CompositeCanvas{kW, kH, {0, 0, 0}}, cases[c]);
        ASSERT_EQ(got.y.size(), std::size_t{kW} * kH);
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x)
                ASSERT_EQ(got.y[y * kW + x], sample(source.y, source.y_stride, x, y)) << x << "," << y;
        for (std::uint32_t y = 0; y < kH / 2; ++y) {
            for (std::uint32_t x = 0; x < kW / 2; ++x) {
                ASSERT_EQ(got.u[y * (kW / 2) + x], sample(source.u, source.u_stride, x, y)) << x << "," << y;
                ASSERT_EQ(got.v[y * (kW / 2) + x], sample(source.v, source.v_stride, x, y)) << x << "," << y;
            }
        }
    }
    // The round trip through RGB would not have kept every sample, so the test tells the
    // two ways apart.
    std::vector<CompositeLayer> alone;
    alone.push_back(canvas_video(source));
    const support::Yuv420pImage rgb = through_rgb(CompositeCanvas{kW, kH, {0, 0, 0}}, alone);
    EXPECT_NE(rgb.y, composite_yuv(CompositeCanvas{kW, kH, {0, 0, 0}}, alone).y);
}

TEST_F(VideoBase, WhatIsDrawnOverTheVideoIsCompositedAndTheRestKept) {
    // Boxes inside, at odd places and against the right and bottom edges.
    struct Box {
        std::uint32_t x0, y0, x1, y1;
    };
    for (const Box box : {Box{20, 10, 28, 14}, Box{9, 3, 12, 6}, Box{61, 29, 64, 32}}) {
        SCOPED_TRACE(::testing::Message() << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1);
        const Yuv source = picture(kW, kH, 2);
        std::vector<CompositeLayer> layers;
        layers.push_back(canvas_video(source));
        layers.push_back(red_box(box.x0, box.y0, box.x1, box.y1));
        const CompositeCanvas canvas{kW, kH, {0, 0, 0}};
        const support::Yuv420pImage got = composite_yuv(canvas, layers);
        ASSERT_EQ(got.y.size(), std::size_t{kW} * kH);
        // Red where the box is, the video's samples well away from it.
        for (std::uint32_t y = 0; y < kH; ++y) {
            for (std::uint32_t x = 0; x < kW; ++x) {
                const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
                const bool far = x + 12 < box.x0 || x >= box.x1 + 12 || y + 6 < box.y0 || y >= box.y1 + 6;
                if (inside) {
                    EXPECT_EQ(got.y[y * kW + x], 82) << x << "," << y;
                }
                if (far) {
                    EXPECT_EQ(got.y[y * kW + x], sample(source.y, source.y_stride, x, y)) << x << "," << y;
                }
            }
        }
        for (std::uint32_t y = 0; y < kH / 2; ++y) {
            for (std::uint32_t x = 0; x < kW / 2; ++x) {
                const bool inside = 2 * x >= box.x0 && 2 * x + 2 <= box.x1 && 2 * y >= box.y0 && 2 * y + 2 <= box.y1;
                if (inside) {
                    EXPECT_EQ(got.u[y * (kW / 2) + x], 90) << x << "," << y;
                    EXPECT_EQ(got.v[y * (kW / 2) + x], 240) << x << "," << y;
                }
            }
        }
        // Everywhere within rounding of the way through RGB.
        const support::Yuv420pImage rgb = through_rgb(canvas, layers);
        EXPECT_LE(largest_difference(got.y, rgb.y), 2);
        EXPECT_LE(largest_difference(got.u, rgb.u), 2);
        EXPECT_LE(largest_difference(got.v, rgb.v), 2);
    }
}

TEST_F(VideoBase, CrossfadeOfCanvasSizedVideosMixesTheirSamples) {
    const Yuv from = picture(kW, kH, 3);
    const Yuv to = picture(kW, kH, 4);
    const CompositeCanvas canvas{kW, kH, {0, 0, 0}};
    for (const float progress : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(progress);
        std::vector<CompositeLayer> layers;
        // The sides' own opacity and effects are not used by a transition.
        layers.push_back(
            CompositeLayer::transition(canvas_video(from, 0.5f).with_effects({effect("gaussian_blur", {4})}),
                                       canvas_video(to), "crossfade", progress));
        const support::Yuv420pImage got = composite_yuv(canvas, layers);
        const auto mixed = [&](const std::vector<std::uint8_t>& a, std::uint32_t a_stride,
                               const std::vector<std::uint8_t>& b, std::uint32_t b_stride, std::uint32_t x,
                               std::uint32_t y) {
            const double pa = sample(a, a_stride, x, y);
            const double pb = sample(b, b_stride, x, y);
            return std::uint8_t(std::lround(pa + (pb - pa) * progress));
        };
        ASSERT_EQ(got.y.size(), std::size_t{kW} * kH);
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x)
                ASSERT_EQ(got.y[y * kW + x], mixed(from.y, from.y_stride, to.y, to.y_stride, x, y)) << x << "," << y;
        for (std::uint32_t y = 0; y < kH / 2; ++y) {
            for (std::uint32_t x = 0; x < kW / 2; ++x) {
                ASSERT_EQ(got.u[y * (kW / 2) + x], mixed(from.u, from.u_stride, to.u, to.u_stride, x, y));
                ASSERT_EQ(got.v[y * (kW / 2) + x], mixed(from.v, from.v_stride, to.v, to.v_stride, x, y));
            }
        }
        // The same fade mixed in RGB, within rounding.
        const support::Yuv420pImage rgb = through_rgb(canvas, layers);
        EXPECT_LE(largest_difference(got.y, rgb.y), 2);
        EXPECT_LE(largest_difference(got.u, rgb.u), 2);
        EXPECT_LE(largest_difference(got.v, rgb.v), 2);

        // A box over the fade is composited over the mixed pictures.
        layers.push_back(red_box(20, 10, 28, 14));
        const support::Yuv420pImage boxed = composite_yuv(canvas, layers);
        EXPECT_EQ(boxed.y[12 * kW + 24], 82);
        EXPECT_EQ(boxed.y[30 * kW + 2], got.y[30 * kW + 2]);
        const support::Yuv420pImage boxed_rgb = through_rgb(canvas, layers);
        EXPECT_LE(largest_difference(boxed.y, boxed_rgb.y), 2);
        EXPECT_LE(largest_difference(boxed.u, boxed_rgb.u), 2);
    }
}

TEST_F(VideoBase, OtherBottomLayersGoTheWholeWayThroughRgb) {
    // Each of these frames is the GPU conversion of its RGBA composite: luma bit for bit,
    // chroma within one (exact block averages).
    const CompositeCanvas canvas{kW, kH, {30, 60, 90}};
    struct Case {
        const char* name;
        std::vector<CompositeLayer> layers;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, CompositeLayer bottom, std::optional<CompositeLayer> top = {}) {
        Case c{name, {}};
        c.layers.push_back(std::move(bottom));
        if (top) c.layers.push_back(std::move(*top));
        cases.push_back(std::move(c));
    };
    add("translucent", canvas_video(picture(kW, kH, 5), 0.5f));
    add("full range", canvas_video(picture(kW, kH, 5, true)));
    add("with an effect", canvas_video(picture(kW, kH, 5)).with_effects({effect("mirror", {})}));
    {
        CompositeLayer mirrored = canvas_video(picture(kW, kH, 5));
        mirrored.uv_rect = {1.0f, 0.0f, 0.0f, 1.0f};
        add("mirrored", std::move(mirrored));
    }
    {
        CompositeLayer moved = canvas_video(picture(kW, kH, 5));
        moved.placement.center[0] += 1.0f;
        add("moved a pixel", std::move(moved));
    }
    add("smaller picture", CompositeLayer{.content = picture(kW / 2, kH / 2, 5),
                                          .placement = {{kW / 2.0f, kH / 2.0f}, {float(kW), float(kH)}, 0.0f, 1.0f}});
    add("most of it covered", canvas_video(picture(kW, kH, 5)), red_box(0, 0, kW, kH * 3 / 4));
    add("an effect above", canvas_video(picture(kW, kH, 5)),
        red_box(20, 10, 28, 14).with_effects({effect("mirror", {})}));
    {
        std::vector<CompositeLayer> layers;
        layers.push_back(CompositeLayer::transition(canvas_video(picture(kW, kH, 6)), canvas_video(picture(kW, kH, 7)),
                                                    "wipe_left", 0.5f));
        cases.push_back(Case{"another transition", std::move(layers)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const support::Yuv420pImage got = composite_yuv(canvas, c.layers);
        const support::Yuv420pImage rgb = through_rgb(canvas, c.layers);
        EXPECT_EQ(got.y, rgb.y);
        EXPECT_LE(largest_difference(got.u, rgb.u), 1);
        EXPECT_LE(largest_difference(got.v, rgb.v), 1);
    }
}

}  // namespace
}  // namespace morvane::compositor::testing
