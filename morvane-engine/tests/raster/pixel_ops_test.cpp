// The rasteriser's own pixel operations, on small hand-checked masks.

#include "morvane/engine/raster/pixel_ops.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace morvane::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BoxBlur, RowsAreAveragedOverAClampedWindow) {
    struct Case {
        Bytes row;
        std::uint32_t radius;
        Bytes expected;
    };
    // The window holds 2 * radius + 1 samples, and positions outside the row take the nearest edge
    // pixel. In the last case it holds 11: at index 0 six samples read 50 and five read 200,
    // giving 1300 / 11 = 118, and index 1 gives 1450 / 11 = 131.
    const Case cases[] = {
        {{9, 9, 9, 9}, 2, {9, 9, 9, 9}},                                     // uniform rows stay unchanged
        {{0, 0, 90, 0, 0}, 1, {0, 30, 30, 30, 0}},                           // sum / 3
        {{100, 0, 0, 0}, 1, {66, 33, 0, 0}},                                 // the edge pixel repeats: (100+100+0)/3
        {{0, 0, 0, 10}, 1, {0, 0, 3, 6}},                                    // integer division truncates
        {{255, 255, 0}, 0, {255, 255, 0}},                                   // radius 0 copies
        {{50, 200}, 5, {(50 * 6 + 200 * 5) / 11, (50 * 5 + 200 * 6) / 11}},  // window wider than the row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box_blur_h(c.row, static_cast<std::uint32_t>(c.row.size()), 1, c.radius), c.expected);
    }
    // Rows are blurred independently.
    const Bytes two_rows = {0, 90, 0, 30, 30, 30};
    // If the window ran on into the next row, the last pixel of the first row would be (90 + 0 +
    // 30) / 3 = 40 instead of 30.
    EXPECT_EQ(box_blur_h(two_rows, 3, 2, 1), (Bytes{30, 30, 30, 30, 30, 30}));
}

TEST(Transpose, SwapsRowsAndColumns) {
    const Bytes in = {1, 2, 3, 4, 5, 6};  // 3 wide, 2 high
    EXPECT_EQ(transpose(in, 3, 2), (Bytes{1, 4, 2, 5, 3, 6}));
    // The transposed image is 2 wide and 3 high, so the call back must take the swapped
    // dimensions.
    EXPECT_EQ(transpose(transpose(in, 3, 2), 2, 3), in);
}

TEST(ShadowBlur, ThreeRoundsOfHorizontalAndVerticalBoxBlurs) {
    Bytes mask(9 * 9, 0);
    // The single bright pixel sits at the centre, where a spread of 3 pixels stays inside the 9 x
    // 9 mask and edge clamping plays no part.
    mask[4 * 9 + 4] = 255;
    const Bytes blurred = shadow_blur(mask, 9, 9, 1);
    Bytes expected = mask;
    for (int round = 0; round < 3; ++round) {
        // A vertical blur is done as transpose, horizontal blur, transpose back. Every pass
        // truncates, so the exact comparison below can also depend on the horizontal pass coming
        // first in each round.
        expected = transpose(box_blur_h(transpose(box_blur_h(expected, 9, 9, 1), 9, 9), 9, 9, 1), 9, 9);
    }
    EXPECT_EQ(blurred, expected);
    // Symmetric spread, both axes alike.
    EXPECT_EQ(blurred, transpose(blurred, 9, 9));
    // The value here is 2: after the third horizontal pass this column holds 3 in the centre row
    // and 2 in the rows beside it, and (2 + 3 + 2) / 3 truncates to 2.
    EXPECT_GT(blurred[4 * 9 + 1], 0);  // three passes of radius 1 reach 3 pixels
    EXPECT_EQ(shadow_blur(mask, 9, 9, 0), mask);
}

TEST(Dilate, SquareWindowMaximum) {
    Bytes mask(7 * 5, 0);
    mask[2 * 7 + 3] = 200;
    // The corner pixel checks that the window is cut off at the border. Its spread covers columns
    // and rows 0 to 1, the other one columns 2 to 4 and rows 1 to 3, so they never overlap.
    mask[0 * 7 + 0] = 50;
    const Bytes out = dilate(mask, 7, 5, 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            std::uint8_t expected = 0;
            if (std::abs(x - 3) <= 1 && std::abs(y - 2) <= 1)
                expected = 200;
            else if (x <= 1 && y <= 1)
                expected = 50;
            EXPECT_EQ(out[y * 7 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(dilate(mask, 7, 5, 0), mask);
    // A radius beyond the mask lets every pixel see the overall maximum, so the 50 disappears.
    EXPECT_EQ(dilate(mask, 7, 5, 20), Bytes(7 * 5, 200));
}

TEST(CompositeMask, SourceOverInStraightAlpha) {
    struct Case {
        models::Rgba destination;
        models::Rgba colour;
        std::uint8_t mask;
        models::Rgba expected;
    };
    // Where both are half transparent, the result alpha is 128 + 128 * 127 / 255 = 191.75, rounded
    // to 192. Red is then 128 * 255 / 191.75 = 170, and blue 63.75 * 255 / 191.75 = 85.
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 0, 0, 255}, 255, {255, 0, 0, 255}},
        {{0, 0, 0, 0}, {255, 0, 0, 255}, 128, {255, 0, 0, 128}},  // colour kept, alpha from coverage
        {{0, 0, 0, 0}, {10, 20, 30, 128}, 255, {10, 20, 30, 128}},
        {{0, 0, 255, 255}, {255, 0, 0, 255}, 128, {128, 0, 127, 255}},  // half over opaque blue
        {{0, 0, 255, 128}, {255, 0, 0, 128}, 255, {170, 0, 85, 192}},   // both half transparent
        {{1, 2, 3, 4}, {255, 0, 0, 0}, 255, {1, 2, 3, 4}},              // transparent colour draws nothing
        {{1, 2, 3, 4}, {255, 0, 0, 255}, 0, {1, 2, 3, 4}},              // zero coverage draws nothing
    };
    for (const Case& c : cases) {
        Bytes raster(c.destination.begin(), c.destination.end());
        const Bytes mask = {c.mask};
        composite_mask(raster, 1, 1, mask, c.colour, 0, 0);
        EXPECT_EQ(Bytes(c.expected.begin(), c.expected.end()), raster);
    }
}

TEST(CompositeMask, OffsetsReadTheMaskUpAndLeft) {
    Bytes raster(4 * 3 * 4, 0);
    Bytes mask(4 * 3, 0);
    mask[0] = 255;  // top-left
    // Raster pixel (x, y) takes its coverage from mask (x - 2, y - 1), so the only set mask pixel
    // lands at (2, 1).
    composite_mask(raster, 4, 3, mask, {0, 0, 255, 255}, 2, 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(raster[(y * 4 + x) * 4 + 3], (x == 2 && y == 1) ? 255 : 0);
    }
    // Offsets that leave the mask draw nothing.
    Bytes untouched(4 * 3 * 4, 0);
    // With -1 the set pixel would fall at column -1, and raster column 3 would need mask column 4,
    // which does not exist.
    composite_mask(untouched, 4, 3, mask, {0, 0, 255, 255}, -1, 0);
    EXPECT_EQ(untouched, Bytes(4 * 3 * 4, 0));
}

TEST(Unpremultiply, ChannelsDivideByAlphaAndRound) {
    struct Case {
        std::uint8_t c, a, expected;
    };
    // Halves round up, as in 127 * 255 / 254 = 127.5 to 128. Alpha 0 yields 0 rather than a
    // division by zero, and a colour above its alpha is clamped: 4 / 3 would be 340 and becomes
    // 255.
    const Case cases[] = {{200, 255, 200}, {0, 0, 0},   {7, 0, 0},   {64, 128, 128}, {127, 254, 128},
                          {1, 3, 85},      {3, 3, 255}, {4, 3, 255}, {50, 100, 128}};
    for (const Case& c : cases) EXPECT_EQ(unpremultiply_channel(c.c, c.a), c.expected) << int(c.c) << "/" << int(c.a);

    // Cairo's ARGB32 words: 0xAARRGGBB in native order.
    const std::uint32_t words[2] = {0x80402010u, 0xFF102030u};
    Bytes rgba(2 * 4);
    // The source is one row of two words, so the stride equals the whole buffer. In the first word
    // alpha is 128 and red 64, which gives 64 * 255 / 128 = 127.5, rounded to 128.
    unpremultiply_argb32({reinterpret_cast<const std::uint8_t*>(words), sizeof words}, sizeof words, rgba, 2, 1);
    EXPECT_EQ(rgba, (Bytes{128, 64, 32, 128, 0x10, 0x20, 0x30, 255}));
}

TEST(ContentSize, BoundingBoxOfVisiblePixels) {
    Bytes rgba(5 * 4 * 4, 0);
    EXPECT_EQ(content_size(rgba, 5, 4).width, 0u);
    EXPECT_EQ(content_size(rgba, 5, 4).height, 0u);
    rgba[(1 * 5 + 1) * 4 + 3] = 1;
    rgba[(2 * 5 + 3) * 4 + 3] = 255;
    rgba[(3 * 5 + 4) * 4 + 0] = 255;  // colour without alpha is invisible
    // Visible pixels are (1, 1) and (3, 2), so the box is 3 x 2; even alpha 1 counts. Counting the
    // pixel at (4, 3) as well would make it 4 x 3.
    const ContentSize size = content_size(rgba, 5, 4);
    EXPECT_EQ(size.width, 3u);
    EXPECT_EQ(size.height, 2u);
}

}  // namespace
}  // namespace morvane::engine
