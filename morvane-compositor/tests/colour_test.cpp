// The compositor's conversions in each colour standard: a YUV layer is drawn with its own
// matrix and range, the YUV read-back writes the canvas's matrix (the CPU conversion gives
// the same samples), and a picture passes straight to the read-back only when it is
// already in that matrix.

#include "gpu_fixture.hpp"
#include "morvane/compositor/yuv.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace morvane::compositor::testing {
namespace {

using Colour = GpuTest;
using support::YuvMatrix;

// The standards' own luma weights of red and blue, written out here rather than taken
// from the code under test.
std::array<double, 2> weights(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::Bt601: return {0.299, 0.114};
        case YuvMatrix::Bt709: return {0.2126, 0.0722};
        case YuvMatrix::Bt2020: return {0.2627, 0.0593};
    }
    return {};
}

std::array<double, 3> rgb_of(YuvMatrix matrix, bool full_range, int Y, int U, int V) {
    const auto [kr, kb] = weights(matrix);
    const double kg = 1.0 - kr - kb;
    const double y = full_range ? Y / 255.0 : (Y - 16) / 219.0;
    const double cb = full_range ? (U - 128) / 255.0 : (U - 128) / 224.0;
    const double cr = full_range ? (V - 128) / 255.0 : (V - 128) / 224.0;
    const double r = y + 2.0 * (1.0 - kr) * cr;
    const double b = y + 2.0 * (1.0 - kb) * cb;
    const double g = (y - kr * r - kb * b) / kg;
    return {std::clamp(r * 255.0, 0.0, 255.0), std::clamp(g * 255.0, 0.0, 255.0), std::clamp(b * 255.0, 0.0, 255.0)};
}

Yuv flat_yuv(std::uint32_t width, std::uint32_t height, int Y, int U, int V, YuvMatrix matrix, bool full_range) {
    Yuv yuv;
    yuv.width = width;
    yuv.height = height;
    yuv.y_stride = width;
    yuv.u_stride = width / 2;
    yuv.v_stride = width / 2;
    yuv.y.assign(std::size_t{width} * height, std::uint8_t(Y));
    yuv.u.assign(std::size_t{width / 2} * (height / 2), std::uint8_t(U));
    yuv.v.assign(std::size_t{width / 2} * (height / 2), std::uint8_t(V));
    yuv.matrix = matrix;
    yuv.full_range = full_range;
    return yuv;
}

TEST_F(Colour, YuvLayersAreDrawnInTheirOwnMatrixAndRange) {
    struct Sample {
        int y, u, v;
    };
    const Sample samples[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {180, 128, 128}, {63, 102, 240}};
    for (const YuvMatrix matrix : {YuvMatrix::Bt601, YuvMatrix::Bt709, YuvMatrix::Bt2020}) {
        for (const bool full_range : {false, true}) {
            for (const Sample s : samples) {
                SCOPED_TRACE(::testing::Message() << "matrix " << int(matrix) << (full_range ? " full" : " studio")
                                                  << " YUV " << s.y << " " << s.u << " " << s.v);
                std::vector<CompositeLayer> layers;
                layers.push_back(CompositeLayer{.content = flat_yuv(4, 4, s.y, s.u, s.v, matrix, full_range),
                                                .placement = {{2, 2}, {4, 4}, 0, 1}});
                const auto got = composite_rgba(CompositeCanvas{4, 4, {0, 0, 0}}, layers);
                ASSERT_EQ(got.size(), 64u);
                const auto want = rgb_of(matrix, full_range, s.y, s.u, s.v);
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1.5) << "channel " << c;
            }
        }
    }
}

TEST_F(Colour, YuvReadBackWritesTheCanvasMatrixAsTheCpuConversionDoes) {
    // Every known colour within half a step of the standard's own formula, and the GPU's
    // samples the CPU's (luma exactly, chroma within one for its exact averages).
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {
        {{255, 0, 0}, {20, 200, 40}, {30, 60, 220}, {250, 250, 250}}};
    for (const YuvMatrix matrix : {YuvMatrix::Bt601, YuvMatrix::Bt709, YuvMatrix::Bt2020}) {
        for (const auto& colour : colours) {
            SCOPED_TRACE(::testing::Message() << "matrix " << int(matrix) << " RGB " << int(colour[0]) << " "
                                              << int(colour[1]) << " " << int(colour[2]));
            std::vector<std::uint8_t> bytes;
            for (int i = 0; i < 16 * 4; ++i) bytes.insert(bytes.end(), {colour[0], colour[1], colour[2], 255});
            std::vector<CompositeLayer> layers;
            layers.push_back(full_canvas_rgba(16, 4, bytes));
            CompositeCanvas canvas{16, 4, {0, 0, 0}};
            canvas.yuv_matrix = matrix;
            auto gpu = comp().composite_yuv420p(ctx(), canvas, layers);
            ASSERT_TRUE(gpu.has_value()) << gpu.error().message();
            const support::Yuv420pImage cpu = legacy_rgba_to_yuv420p(bytes, 16, 4, matrix);
            EXPECT_EQ(gpu->y, cpu.y);
            for (std::size_t i = 0; i < cpu.u.size(); ++i) {
                EXPECT_NEAR(gpu->u[i], cpu.u[i], 1);
                EXPECT_NEAR(gpu->v[i], cpu.v[i], 1);
            }
            const auto [kr, kb] = weights(matrix);
            const double r = colour[0] / 255.0, g = colour[1] / 255.0, b = colour[2] / 255.0;
            const double y = kr * r + (1.0 - kr - kb) * g + kb * b;
            EXPECT_NEAR(gpu->y[0], 16.0 + 219.0 * y, 1.0);
            EXPECT_NEAR(gpu->u[0], 128.0 + 224.0 * (b - y) / (2.0 * (1.0 - kb)), 1.0);
            EXPECT_NEAR(gpu->v[0], 128.0 + 224.0 * (r - y) / (2.0 * (1.0 - kr)), 1.0);
        }
    }
}

TEST_F(Colour, APictureGoesStraightToTheReadBackOnlyInTheCanvasMatrix) {
    // A studio-range BT.709 picture filling the canvas: its own samples in a BT.709
    // read-back, converted (through RGB) into a BT.601 one.
    std::vector<CompositeLayer> layers;
    layers.push_back(CompositeLayer{.content = flat_yuv(16, 4, 63, 102, 240, YuvMatrix::Bt709, false),
                                    .placement = {{8, 2}, {16, 4}, 0, 1}});
    CompositeCanvas canvas{16, 4, {0, 0, 0}};
    canvas.yuv_matrix = YuvMatrix::Bt709;
    auto same = comp().composite_yuv420p(ctx(), canvas, layers);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->y, std::vector<std::uint8_t>(64, 63));
    EXPECT_EQ(same->u, std::vector<std::uint8_t>(16, 102));
    EXPECT_EQ(same->v, std::vector<std::uint8_t>(16, 240));

    canvas.yuv_matrix = YuvMatrix::Bt601;
    auto other = comp().composite_yuv420p(ctx(), canvas, layers);
    ASSERT_TRUE(other.has_value());
    // BT.709's red is BT.601's 82 / 90 / 240.
    for (const std::uint8_t v : other->y) EXPECT_NEAR(v, 82, 1);
    for (const std::uint8_t v : other->u) EXPECT_NEAR(v, 90, 1);
    for (const std::uint8_t v : other->v) EXPECT_NEAR(v, 240, 1);
}

}  // namespace
}  // namespace morvane::compositor::testing
