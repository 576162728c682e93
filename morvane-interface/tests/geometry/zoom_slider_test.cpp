// The toolbar's zoom slider scale, its -/+ steps and the Fit zoom.

#include "morvane/interface/geometry/zoom_slider.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace morvane::ui::geometry {
namespace {

TEST(ZoomSliderScale, PositionsAndZoomsMatchTheLogarithmicScale) {
    struct Case {
        float position;
        float zoom;
        float zoom_tolerance;
    };
    const Case cases[] = {
        {0.0f, 0.05f, 1e-7f},    // the lowest zoom
        {25.0f, 0.266f, 5e-4f},  //
        {50.0f, std::sqrt(2.0f), 1e-5f},
        {75.0f, 7.52f, 5e-3f},            //
        {100.0f, 40.0f, 0.0f},            // exactly the highest zoom
        {8.0f, 0.05f * 1.70699f, 1e-5f},  // one step multiplies by 800^0.08
        {40.0f, 0.725f, 5e-4f},           // five steps from the left end
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(zoom_at_slider_position(c.position), c.zoom, c.zoom_tolerance) << c.position;
        EXPECT_NEAR(zoom_slider_position(zoom_at_slider_position(c.position)), c.position, 1e-4f) << c.position;
    }
}

TEST(ZoomSliderScale, ZoomsFromElsewhereMoveTheKnob) {
    struct Case {
        float zoom;
        float position;
    };
    const Case cases[] = {
        {0.05f, 0.0f},
        {40.0f, 100.0f},
        {1.0f, 44.81f},
        {3.0f, 61.25f},
        // Zooms the store never holds are not clamped here...
        {80.0f, 110.37f},
        // ...except those without a logarithm, which sit at the left end.
        {0.0f, 0.0f},
        {-1.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(zoom_slider_position(c.zoom), c.position, 0.01f) << c.zoom;
}

TEST(ZoomSliderStep, StepsByEightAndStopsAtTheEnds) {
    struct Case {
        float position;
        int steps;
        float stepped;
    };
    const Case cases[] = {
        {50.0f, 1, 58.0f},   {50.0f, -1, 42.0f}, {0.0f, 5, 40.0f}, {95.0f, 1, 100.0f}, {96.0f, 1, 100.0f},
        {100.0f, 1, 100.0f}, {3.0f, -1, 0.0f},   {0.0f, -1, 0.0f}, {44.8f, 2, 60.8f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(stepped_zoom_slider_position(c.position, c.steps), c.stepped)
            << c.position << " by " << c.steps;
    }
    // At an end the step requests the end zoom again.
    EXPECT_EQ(zoom_at_slider_position(stepped_zoom_slider_position(96.0f, 1)), 40.0f);
    EXPECT_EQ(zoom_at_slider_position(stepped_zoom_slider_position(3.0f, -1)), 0.05f);
}

TEST(FitZoom, FillsTheTrackAreaWithAMarginOrFallsBack) {
    struct Case {
        const char* name;
        std::int32_t duration;
        float viewport_width;
        float zoom;
    };
    const Case cases[] = {
        {"1000 ticks in 1050 px", 1000, 1050.0f, 1.0f},
        {"one tick in 1050 px stops at 40", 1, 1050.0f, 40.0f},
        {"a long sequence stops at 0.05", INT32_MAX, 1050.0f, 0.05f},
        {"twice the width, twice the zoom", 1000, 2100.0f, 2.0f},
        {"empty sequence", 0, 1050.0f, 3.0f},
        {"negative length", -10, 1050.0f, 3.0f},
        {"no width yet", 1000, 0.0f, 3.0f},
        {"negative width", 1000, -20.0f, 3.0f},
        {"width not a number", 1000, std::nanf(""), 3.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(fit_zoom(c.duration, c.viewport_width), c.zoom) << c.name;
}

}  // namespace
}  // namespace morvane::ui::geometry
