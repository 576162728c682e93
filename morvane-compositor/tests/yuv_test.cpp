// The CPU RGBA to YUV 4:2:0 conversion.

#include "morvane/compositor/yuv.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace morvane::compositor {
namespace {

// Checks the conversion of RGBA bytes to separate Y, U and V planes, first with known values and
// then against the integer formulas worked out in the test. This helper supplies opaque
// single-colour images, four bytes per pixel, for the known-colour and odd-size cases. The
// averaging case writes its pixels out by hand, since it needs blocks of mixed colour and varying
// alpha.
std::vector<std::uint8_t> flat(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {r, g, b, 255});
    return out;
}

TEST(LegacyRgbaToYuv420p, KnownColours) {
    struct Case {
        std::uint8_t r, g, b, y, u, v;
    };
    // Greys give 128 in both chroma planes because each plane's weights sum to zero. Red's luma is
    // ((66 * 255 + 128) >> 8) + 16 = 82.
    for (const Case c : {Case{255, 255, 255, 235, 128, 128}, Case{0, 0, 0, 16, 128, 128}, Case{255, 0, 0, 82, 90, 240},
                         Case{0, 255, 0, 144, 54, 34}, Case{0, 0, 255, 41, 240, 110}}) {
        const auto image = legacy_rgba_to_yuv420p(flat(2, 2, c.r, c.g, c.b), 2, 2);
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.y, std::vector<std::uint8_t>(4, c.y)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(image.u, std::vector<std::uint8_t>{c.u});
        EXPECT_EQ(image.v, std::vector<std::uint8_t>{c.v});
    }
}

TEST(LegacyRgbaToYuv420p, AveragesEachBlockRoundedDownAndIgnoresAlpha) {
    // A 4 x 2 image: two blocks. Block 0 has R = 0, 0, 0, 1 (average 0 after rounding
    // down); block 1 mixes colours. Alpha values must not matter.
    std::vector<std::uint8_t> rgba = {
        0, 0, 0, 0,   0, 0, 0, 9,   200, 10,  30, 255, 100, 50, 0, 1,
        0, 0, 0, 255, 1, 0, 0, 255, 20,  250, 90, 128, 3,   3,  3, 77,
    };
    const auto image = legacy_rgba_to_yuv420p(rgba, 4, 2);
    // Fatal checks, because the indexing below needs these sizes.
    ASSERT_EQ(image.y.size(), 8u);
    ASSERT_EQ(image.u.size(), 2u);
    for (std::size_t i = 0; i < 8; ++i) {
        const int r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
        EXPECT_EQ(image.y[i], ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16) << i;
    }
    EXPECT_EQ(image.u[0], 128);
    EXPECT_EQ(image.v[0], 128);
    // The sums 323, 313 and 123 give averages 80, 78 and 30.
    const int r = (200 + 100 + 20 + 3) >> 2, g = (10 + 50 + 250 + 3) >> 2, b = (30 + 0 + 90 + 3) >> 2;
    // The 112.0 makes the division floating-point, so floor rounds negatives down: -5324 / 256 is
    // about -20.8, giving -21 and U = 107, where integer division would give 108.
    EXPECT_EQ(image.u[1], int(std::floor((112.0 * b - 38 * r - 74 * g + 128) / 256)) + 128);
    EXPECT_EQ(image.v[1], int(std::floor((112.0 * r - 94 * g - 18 * b + 128) / 256)) + 128);
}

TEST(LegacyRgbaToYuv420p, OddSizesHaveChromaOnlyForWholeBlocks) {
    // Chroma is (5 / 2) * (3 / 2) = 2 samples; the last column and row contribute luma only.
    const auto image = legacy_rgba_to_yuv420p(flat(5, 3, 255, 0, 0), 5, 3);
    EXPECT_EQ(image.y.size(), 15u);
    EXPECT_EQ(image.u, std::vector<std::uint8_t>(2, 90));
    EXPECT_EQ(image.v, std::vector<std::uint8_t>(2, 240));
    const auto one = legacy_rgba_to_yuv420p(flat(1, 1, 0, 0, 0), 1, 1);
    EXPECT_EQ(one.y, std::vector<std::uint8_t>{16});
    EXPECT_TRUE(one.u.empty());
}

}  // namespace
}  // namespace morvane::compositor
