/*
 * Checks the arithmetic between the inspector's crop and transform rows and the values the model
 * stores. A crop row's percent becomes an edge, four edges become insets, crop_box turns these
 * into the stored rectangle, and crop_insets leads back. The unchanged checks then decide whether
 * a value differs enough to count as an edit, so they must absorb the float rounding of that round
 * trip. The functions are called with plain values, and the tests share no state.
 */
#include "morvane/interface/widgets/clip_placement.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace morvane::ui::widgets {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct InsetsCase {
    CropBox box;
    CropInsets shown;
};

TEST(CropRules, InsetsShownForAStoredRectangle) {
    // The right and bottom insets are what the rectangle leaves over: 1 - 0.1 - 0.5 = 0.4 and 1 -
    // 0.2 - 0.6 = 0.2.
    const InsetsCase cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},  // uncropped
        {{0.1f, 0.2f, 0.5f, 0.6f}, {0.1f, 0.2f, 0.4f, 0.2f}},
        // Without a positive width and height the clip shows no crop at all.
        {{0.1f, 0.2f, 0.0f, 0.6f}, {}},
        {{0.1f, 0.2f, 0.5f, -1.0f}, {}},
        {{0.1f, 0.2f, kNaN, 0.6f}, {}},
        {{0.1f, 0.2f, 0.5f, kNaN}, {}},
    };
    for (const InsetsCase& c : cases) {
        const CropInsets shown = crop_insets(c.box);
        EXPECT_FLOAT_EQ(shown.left, c.shown.left) << c.box.x << "," << c.box.y << "," << c.box.w << "," << c.box.h;
        EXPECT_FLOAT_EQ(shown.top, c.shown.top);
        EXPECT_FLOAT_EQ(shown.right, c.shown.right);
        EXPECT_FLOAT_EQ(shown.bottom, c.shown.bottom);
    }
}

TEST(CropRules, RectangleFromInsetsKeepsASliverOfThePicture) {
    EXPECT_EQ(crop_box({0.0f, 0.0f, 0.0f, 0.0f}), (CropBox{0.0f, 0.0f, 1.0f, 1.0f}));
    const CropBox box = crop_box({0.1f, 0.2f, 0.4f, 0.2f});
    EXPECT_FLOAT_EQ(box.x, 0.1f);
    EXPECT_FLOAT_EQ(box.y, 0.2f);
    EXPECT_FLOAT_EQ(box.w, 0.5f);
    EXPECT_FLOAT_EQ(box.h, 0.6f);
    // Edges meeting or crossing leave the narrowest rectangle the model takes.
    const CropBox crossed = crop_box({0.6f, 0.5f, 0.6f, 0.5f});
    // The plain difference would be 1 - 0.6 - 0.6 = -0.2 in width and 1 - 0.5 - 0.5 = 0 in height,
    // so both are raised to the minimum.
    EXPECT_FLOAT_EQ(crossed.w, kCropMinExtent);
    EXPECT_FLOAT_EQ(crossed.h, kCropMinExtent);
}

// What the rows send comes back from the model as the same insets, so a
// republished clip never looks like a pending change.
TEST(CropRules, InsetsSurviveTheRoundTripThroughTheModelRectangle) {
    // Steps of 7 reach the limit of 49 exactly. With 49 on two opposite edges the rectangle is
    // still 0.02 across.
    for (int l = 0; l <= 49; l += 7) {
        for (int t = 0; t <= 49; t += 7) {
            for (int r = 0; r <= 49; r += 7) {
                for (int b = 0; b <= 49; b += 7) {
                    const CropInsets sent{crop_edge_from_percent(l), crop_edge_from_percent(t),
                                          crop_edge_from_percent(r), crop_edge_from_percent(b)};
                    const CropInsets back = crop_insets(crop_box(sent));
                    // Compared with the tolerance because the right and bottom edges pass through
                    // two subtractions from 1, which may round.
                    EXPECT_TRUE(crop_unchanged(back, sent)) << l << " " << t << " " << r << " " << b;
                }
            }
        }
    }
}

TEST(CropRules, RowPercentIsClampedBeforeItBecomesAnEdge) {
    // An edge stops at 49 percent, so two opposite rows at their limit add up to 98 and cannot
    // cross.
    const struct {
        double percent;
        float edge;
    } cases[] = {{10.0, 0.1f}, {49.0, 0.49f}, {60.0, 0.49f}, {75.0, 0.49f}, {-5.0, 0.0f}, {0.0, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(crop_edge_from_percent(c.percent), c.edge) << c.percent;
}

TEST(CropRules, UnchangedOnlyWithinTheToleranceOnEveryEdge) {
    const CropInsets current{0.1f, 0.2f, 0.3f, 0.0f};
    EXPECT_TRUE(crop_unchanged(current, current));
    // The tolerance lies between this difference of 5e-7 and the 2e-6 refused on the next line.
    EXPECT_TRUE(crop_unchanged({0.1f, 0.2f, 0.3f, 5e-7f}, current));
    EXPECT_FALSE(crop_unchanged({0.1f, 0.2f, 0.3f, 2e-6f}, current));
    EXPECT_FALSE(crop_unchanged({0.1f, 0.25f, 0.3f, 0.0f}, current));
    // A value that is not a number counts as changed, even when the other three edges match.
    EXPECT_FALSE(crop_unchanged({kNaN, 0.2f, 0.3f, 0.0f}, current));
}

TEST(TransformRules, UnchangedOnlyWhenAllSevenValuesAreWithinTheTolerance) {
    const TransformValues sample{0.25f, -0.1f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(transform_unchanged(sample, sample));
    TransformValues near = sample;
    near.rotation = 5e-7f;
    near.scale = 1.0f + 5e-7f;
    EXPECT_TRUE(transform_unchanged(near, sample));
    // Each field is moved alone, so a comparison that forgets one of the seven fails for exactly
    // that field.
    float TransformValues::*const fields[] = {&TransformValues::position_x, &TransformValues::position_y,
                                              &TransformValues::anchor_x,   &TransformValues::anchor_y,
                                              &TransformValues::scale,      &TransformValues::rotation,
                                              &TransformValues::opacity};
    for (float TransformValues::*field : fields) {
        TransformValues moved = sample;
        moved.*field += 1e-4f;
        EXPECT_FALSE(transform_unchanged(moved, sample));
        moved.*field = kNaN;
        EXPECT_FALSE(transform_unchanged(moved, sample));
    }
}

TEST(TransformRules, ScaleAndOpacityRowsClampTheirPercent) {
    // Scale has a floor of 0.01 and no upper limit up to the 400 percent tried here; opacity stays
    // within 0 and 1. Thus 0.5 percent gives scale 0.01 but opacity 0.005. Not a number gives the
    // lowest scale but full opacity.
    const struct {
        double percent;
        float scale;
        float opacity;
    } cases[] = {{50.0, 0.5f, 0.5f},  {0.5, 0.01f, 0.005f}, {-20.0, 0.01f, 0.0f},
                 {150.0, 1.5f, 1.0f}, {400.0, 4.0f, 1.0f},  {std::numeric_limits<double>::quiet_NaN(), 0.01f, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(scale_from_percent(c.percent), c.scale) << c.percent;
        EXPECT_FLOAT_EQ(opacity_from_percent(c.percent), c.opacity) << c.percent;
    }
}

}  // namespace
}  // namespace morvane::ui::widgets
