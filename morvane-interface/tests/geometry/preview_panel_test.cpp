// The preview panel's fitted frame, the letterboxing of a delivered frame,
// the handle zones under a press, the zoom badge and rotation read-out
// numbers, and the full-screen scrub slider and auto-hide.

#include "morvane/interface/geometry/preview_panel.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace morvane::ui::geometry {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PreviewFit, CanvasFitsTheViewWithItsAspect) {
    struct Case {
        std::string name;
        FitSize got;
        FitSize want;
    };
    const std::vector<Case> cases{
        {"landscape in 800x600", fit_canvas(800, 600, 1920, 1080), {800, 450}},
        {"portrait in 800x600", fit_canvas(800, 600, 1080, 1920), {337.5f, 600}},
        {"full screen 1000x1000", fit_canvas(1000, 1000, 1920, 1080), {1000, 562.5f}},
        {"view of height 0", fit_canvas(800, 0, 1920, 1080), {0, 0}},
        // Aspect infinite: the width wins and the height collapses.
        {"canvas height 0", fit_canvas(800, 600, 1920, 0), {800, 0}},
        // 0 x inf is not a number: the other operand of the minimum wins.
        {"view height 0 and canvas height 0", fit_canvas(800, 0, 1920, 0), {800, 0}},
        {"view width not a number", fit_canvas(kNaN, 600, 1920, 1080), {1066.6666f, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.got.width, c.want.width) << c.name;
        EXPECT_FLOAT_EQ(c.got.height, c.want.height) << c.name;
    }
}

// The done-means case of the view: the image at zoom 2 and how far it pans.
TEST(PreviewFit, ZoomTwoInEightHundredBySixHundredPansFourHundredByOneFifty) {
    const FitSize fit = fit_canvas(800, 600, 1920, 1080);
    EXPECT_EQ(fit.width * 2, 1600);
    EXPECT_EQ(fit.height * 2, 900);
    const auto expect_view = [](const PreviewView& got, PreviewView want, const char* name) {
        EXPECT_NEAR(got.pan_x, want.pan_x, 1e-3) << name;
        EXPECT_NEAR(got.pan_y, want.pan_y, 1e-3) << name;
        EXPECT_FLOAT_EQ(got.zoom, want.zoom) << name;
    };
    expect_view(clamp_view(1920, 1080, {.width = 800, .height = 600, .zoom = 2, .pan_x = 5000, .pan_y = -5000}),
                {400, -150, 2}, "pushed past both limits");
    // A taller viewport pulls the pan back inside its smaller limit at once.
    expect_view(clamp_view(1920, 1080, {.width = 800, .height = 800, .zoom = 2, .pan_x = 400, .pan_y = -150}),
                {400, -50, 2}, "viewport grown in height");
    // Zoomed out below the fit, the frame stays centred.
    expect_view(clamp_view(1920, 1080, {.width = 800, .height = 600, .zoom = 0.5f, .pan_x = 40, .pan_y = 40}),
                {0, 0, 0.5f}, "smaller than the viewport");
}

TEST(PreviewFrameRect, DeliveredFrameIsLetterboxedInItsBox) {
    struct Case {
        std::string name;
        FrameRect got;
        FrameRect want;
    };
    const std::vector<Case> cases{
        {"same aspect fills", contain_rect(800, 450, 1920, 1080), {0, 0, 800, 450}},
        {"4:3 frame in a 16:9 box", contain_rect(800, 450, 640, 480), {100, 0, 600, 450}},
        {"wide frame in a square box", contain_rect(100, 100, 200, 100), {0, 25, 100, 50}},
        {"empty box", contain_rect(0, 450, 1920, 1080), {}},
        {"empty image", contain_rect(800, 450, 0, 0), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// A box whose corners, anchor and handle are 12 px apart, so only the
// overlapping cases below meet more than one radius.
PreviewSelectionBox box_at(float x, float y) {
    return {.anchor_x = x + 50,
            .anchor_y = y + 50,
            .handle_x = x + 50,
            .handle_y = y + 126,
            .x1 = x,
            .x2 = x + 100,
            .x3 = x + 100,
            .x4 = x,
            .y1 = y,
            .y2 = y,
            .y3 = y + 100,
            .y4 = y + 100,
            .valid = true};
}

TEST(PreviewHandleZone, RadiusOfTenInTheTestedOrder) {
    const PreviewSelectionBox box = box_at(100, 100);
    PreviewSelectionBox crowded = box;  // the handle and the anchor on corner 1
    crowded.handle_x = crowded.anchor_x = 100;
    crowded.handle_y = crowded.anchor_y = 100;
    PreviewSelectionBox anchor_on_corner = box;
    anchor_on_corner.anchor_x = 200;
    anchor_on_corner.anchor_y = 200;
    PreviewSelectionBox hidden = box;
    hidden.valid = false;
    struct Case {
        std::string name;
        PreviewSelectionBox box;
        float x, y;
        HandleZone want;
    };
    const std::vector<Case> cases{
        {"corner 1", box, 100, 100, HandleZone::corner_1},
        {"corner 2 at exactly 10 px", box, 210, 100, HandleZone::corner_2},
        {"corner 2 at 10.01 px", box, 210.01f, 100, HandleZone::none},
        {"corner 3 on the diagonal", box, 207, 207, HandleZone::corner_3},
        {"corner 4", box, 95, 205, HandleZone::corner_4},
        {"anchor", box, 150, 141, HandleZone::anchor},
        {"rotation handle", box, 150, 235, HandleZone::rotation},
        {"inside the box, far from handles", box, 130, 170, HandleZone::none},
        {"rotation wins over anchor and corner", crowded, 101, 101, HandleZone::rotation},
        {"anchor wins over a corner", anchor_on_corner, 199, 199, HandleZone::anchor},
        {"no box: nothing anywhere", hidden, 100, 100, HandleZone::none},
    };
    for (const Case& c : cases) EXPECT_EQ(handle_zone(c.box, c.x, c.y), c.want) << c.name;
}

TEST(PreviewWheel, PixelDeltaWinsOverTheAngle) {
    EXPECT_EQ(wheel_pixels(0, 120, 0, 0), (WheelPixels{0, 60}));     // one notch
    EXPECT_EQ(wheel_pixels(0, -240, 0, 0), (WheelPixels{0, -120}));  // two notches back
    EXPECT_EQ(wheel_pixels(0, 120, 3, -7), (WheelPixels{3, -7}));    // touchpad
}

TEST(PreviewZoomBadge, PercentAndFill) {
    struct Case {
        double zoom;
        std::int32_t percent;
        bool filled;
    };
    const std::vector<Case> cases{
        {1.0, 100, false}, {1.0005, 100, false}, {1.002, 100, true}, {0.125, 13, true},
        {2.5, 250, true},  {0.1, 10, true},      {8.0, 800, true},   {0.9995, 100, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoom_percent(c.zoom), c.percent) << c.zoom;
        EXPECT_EQ(zoom_badge_filled(c.zoom), c.filled) << c.zoom;
    }
}

TEST(PreviewRotationReadout, WholeDegreesHalvesAwayFromZero) {
    EXPECT_EQ(rotation_degrees(44.5), 45);
    EXPECT_EQ(rotation_degrees(-44.5), -45);
    EXPECT_EQ(rotation_degrees(12.3), 12);
    EXPECT_EQ(rotation_degrees(180.0), 180);
    EXPECT_EQ(rotation_degrees(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FullscreenScrub, SliderValueAndPlayhead) {
    EXPECT_FLOAT_EQ(scrub_value(50, 200), 25.0f);
    EXPECT_FLOAT_EQ(scrub_value(300, 200), 150.0f);  // past the end: unclamped
    EXPECT_FLOAT_EQ(scrub_value(10, 0), 0.0f);       // empty sequence
    EXPECT_EQ(scrub_playhead(25, 200), 50);
    EXPECT_EQ(scrub_playhead(1, 150), 2);  // 1.5 rounds away from zero
    EXPECT_EQ(scrub_playhead(100, 150), 150);
    EXPECT_EQ(scrub_playhead(40, 0), 0);
}

TEST(FullscreenAutoHide, HidesOnTheThirteenthIdleTickUnlessHovered) {
    std::int32_t idle = 0;
    std::int32_t hidden_at = 0;
    for (std::int32_t tick = 1; tick <= 20 && hidden_at == 0; ++tick) {
        const IdleTick step = controls_idle_tick(idle, false);
        idle = step.idle_ticks;
        if (step.hide) hidden_at = tick;
    }
    EXPECT_EQ(hidden_at, 13);
    EXPECT_EQ(controls_idle_tick(40, true), (IdleTick{0, false}));
}

}  // namespace
}  // namespace morvane::ui::geometry
