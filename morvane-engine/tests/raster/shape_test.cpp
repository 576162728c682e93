// Shape rasters: rectangles and ellipses centred on the canvas, sized in
// 1080-line units, anti-aliased, straight alpha.

#include "morvane/engine/raster/generator_raster.hpp"
#include "raster_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvane::engine {
namespace {

using namespace testing;

// Each call uses a new GeneratorRaster, so no entry from an earlier call can be reused. The
// optional is dereferenced directly, so the arguments must be ones for which entry returns a
// raster.
CachedRaster render_shape(models::Shape kind, models::Rgba rgba, float width, float height, std::uint32_t canvas_w,
                          std::uint32_t canvas_h) {
    GeneratorRaster raster;
    return *raster.entry(models::Generator(models::Generator::Shape{kind, rgba, width, height}), canvas_w, canvas_h);
}

TEST(ShapeRaster, RectangleIsScaledByCanvasHeightAndCentred) {
    // 200 x 100 on 1280 x 720: 133.33 x 66.67 from (573.33, 326.67).
    const CachedRaster r = render_shape(models::Shape::Rectangle, {30, 60, 90, 255}, 200, 100, 1280, 720);
    EXPECT_EQ(r.width, 1280u);
    EXPECT_EQ(r.height, 720u);
    // The right edge is 573.33 + 133.33 = 706.67 and the bottom edge 326.67 + 66.67 = 393.33, so
    // the partly covered column 706 and row 393 belong to the inclusive box.
    EXPECT_EQ(alpha_box(r), (Box{573, 326, 706, 393}));
    // The content size counts the same partly covered pixels: 706 - 573 + 1 = 134 and 393 - 326 +
    // 1 = 68.
    EXPECT_EQ(r.content_width, 134u);
    EXPECT_EQ(r.content_height, 68u);
    EXPECT_EQ(pixel_at(r, 640, 360), (models::Rgba{30, 60, 90, 255}));
    // This is the first fully covered pixel, one step in from the soft left and top edges.
    EXPECT_EQ(pixel_at(r, 574, 327), (models::Rgba{30, 60, 90, 255}));
    // Anti-aliased edges: coverage of the partly covered columns and rows.
    EXPECT_NEAR(alpha_at(r, 573, 360), 170, 2);  // 2/3 covered
    EXPECT_NEAR(alpha_at(r, 706, 360), 170, 2);
    EXPECT_NEAR(alpha_at(r, 640, 326), 85, 2);  // 1/3 covered
    EXPECT_NEAR(alpha_at(r, 640, 393), 85, 2);
    // Straight alpha: an edge pixel keeps the shape's colour.
    const models::Rgba edge = pixel_at(r, 573, 360);
    // Premultiplied storage alone would hold about 20 for red here; dividing by the alpha of 170
    // brings back 30, give or take rounding.
    EXPECT_NEAR(edge[0], 30, 1);
    EXPECT_NEAR(edge[1], 60, 1);
    EXPECT_NEAR(edge[2], 90, 1);
}

TEST(ShapeRaster, EllipseIsInscribedInTheRectangle) {
    const CachedRaster e = render_shape(models::Shape::Ellipse, {255, 255, 255, 255}, 200, 100, 1280, 720);
    EXPECT_EQ(alpha_box(e), (Box{573, 326, 706, 393}));
    EXPECT_EQ(alpha_at(e, 640, 360), 255);
    // The half axes are 66.67 and 33.33 around (640, 360). This pixel is 64.5 and 31.5 away from
    // the centre, and 0.94 + 0.89 is well above 1, so it lies outside.
    EXPECT_EQ(alpha_at(e, 575, 328), 0);  // corners of the box stay empty
    EXPECT_EQ(alpha_at(e, 704, 391), 0);
    EXPECT_EQ(alpha_at(e, 640, 328), 255);  // top of the ellipse
    EXPECT_EQ(alpha_at(e, 575, 360), 255);  // left end
    // Area close to pi / 4 of the rectangle.
    double area = 0.0;
    // Summing coverage instead of counting pixels gives partly covered edge pixels their share.
    // The expected area is about 6981 pixels, so the tolerance of 20 is roughly 0.3 %.
    for (std::uint8_t a : alpha_plane(e)) area += a / 255.0;
    EXPECT_NEAR(area, 3.14159265 / 4.0 * (200.0 * 720 / 1080) * (100.0 * 720 / 1080), 20.0);
}

TEST(ShapeRaster, SemiTransparentColourSurvivesTheAlphaConversion) {
    // 540 units on 180 lines make a 90-pixel square around (160, 90), so the sampled pixel is far
    // from any soft edge and must have exactly the colour's own alpha.
    const CachedRaster r = render_shape(models::Shape::Rectangle, {100, 150, 200, 128}, 540, 540, 320, 180);
    const models::Rgba inside = pixel_at(r, 160, 90);
    EXPECT_EQ(inside[3], 128);
    EXPECT_NEAR(inside[0], 100, 1);
    EXPECT_NEAR(inside[1], 150, 1);
    EXPECT_NEAR(inside[2], 200, 1);
}

TEST(ShapeRaster, InvalidSizesGiveATransparentCanvas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite sizes are covered; one bad dimension is enough, even when
    // the other is valid.
    const std::pair<float, float> sizes[] = {{200, 0}, {0, 100}, {-10, 100}, {nan, 100}, {100, inf}};
    for (models::Shape kind : {models::Shape::Rectangle, models::Shape::Ellipse}) {
        for (const auto& [w, h] : sizes) {
            const CachedRaster r = render_shape(kind, {255, 255, 255, 255}, w, h, 320, 180);
            EXPECT_EQ(r.width, 320u);
            EXPECT_EQ(r.height, 180u);
            // Only the content is empty; the canvas keeps the size that was asked for.
            EXPECT_EQ(r.content_width, 0u) << w << "x" << h;
            EXPECT_TRUE(alpha_box(r).empty());
        }
    }
}

TEST(ShapeRaster, ShapesLargerThanTheCanvasAreClipped) {
    // The square would be 4000 * 180 / 1080 = 667 pixels on each side, more than the canvas in
    // both directions, so the content size must stop at the canvas bounds.
    const CachedRaster r = render_shape(models::Shape::Rectangle, {1, 2, 3, 255}, 4000, 4000, 320, 180);
    EXPECT_EQ(r.width, 320u);
    EXPECT_EQ(r.content_width, 320u);
    EXPECT_EQ(r.content_height, 180u);
}

}  // namespace
}  // namespace morvane::engine
