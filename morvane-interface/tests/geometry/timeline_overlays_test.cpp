#include "morvane/interface/geometry/timeline_overlays.hpp"

#include <gtest/gtest.h>

namespace morvane::ui::geometry {
namespace {

TEST(TimelineOverlays, PillSpansItsDurationButNeverLessThan18Px) {
    struct Case {
        std::int32_t duration;
        float zoom, width;
    };
    const Case cases[] = {
        {30, 3, 90}, {1, 3, 18},                 // a 1-tick transition still gets a usable pill
        {6, 3, 18},  {7, 3, 21},  {30, 6, 180},  // zoom doubles the width
        {0, 3, 18},  {30, 0, 18},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(transition_pill_width(c.duration, c.zoom), c.width) << c.duration << " at " << c.zoom;
}

TEST(TimelineOverlays, EdgeDragProposesTwiceThePointerTravel) {
    struct Case {
        double pointer_x, press_x, zoom;
        std::int32_t base, proposed;
    };
    const Case cases[] = {
        {530, 500, 3, 30, 50},     // 30 + round(60 / 3)
        {500, 500, 3, 30, 30},     // back at the press point
        {0, 500, 3, 30, 1},        // far to the left: never below one tick
        {500.75, 500, 3, 30, 31},  // 0.5 tick rounds away from zero
        {499.25, 500, 3, 30, 29},  // -0.5 tick too
        {500.7, 500, 3, 30, 30},   // 0.47 tick rounds down
        {510, 500, 0, 30, 30},     // no zoom, no change
        {510, 500, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resized_transition_duration(c.pointer_x, c.press_x, c.zoom, c.base), c.proposed)
            << c.pointer_x << " from " << c.press_x << " at " << c.zoom;
}

TEST(TimelineOverlays, TrimChangeCarriesItsSign) {
    EXPECT_EQ(trim_change_text(74, 50), "+24");
    EXPECT_EQ(trim_change_text(38, 50), "-12");
    EXPECT_EQ(trim_change_text(50, 50), "+0");
    EXPECT_EQ(trim_change_text(-2147483647 - 1, 2147483647), "-4294967295");
}

}  // namespace
}  // namespace morvane::ui::geometry
