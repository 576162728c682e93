#include "morvane/interface/widgets/scroll_bar.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace morvane::ui::widgets {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Single-precision sums of a few products; a thousandth of a pixel is exact
// enough for anything drawn.
constexpr float kTolerance = 1e-3f;

// The popup's list: a 244 px track (and viewport) with the theme's 24 px
// shortest thumb.
ScrollTrack list_of(float content_size) { return {244.0f, content_size, 244.0f, 24.0f}; }

struct ThumbCase {
    std::string name;
    ScrollTrack bar;
    float position;
    ScrollThumb expected;
};

class ScrollThumbTest : public ::testing::TestWithParam<ThumbCase> {};

TEST_P(ScrollThumbTest, LengthAndOffset) {
    const ThumbCase& c = GetParam();
    const ScrollThumb thumb = scroll_thumb(c.bar, c.position);
    EXPECT_NEAR(thumb.length, c.expected.length, kTolerance);
    EXPECT_NEAR(thumb.offset, c.expected.offset, kTolerance);
    EXPECT_NEAR(thumb.free_track, c.expected.free_track, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    ScrollBar, ScrollThumbTest,
    ::testing::Values(
        // Content that fits fills the track and cannot move.
        ThumbCase{"ShortContentFillsTheTrack", list_of(52.0f), 0.0f, {244.0f, 0.0f, 0.0f}},
        ThumbCase{"ExactFitFillsTheTrack", list_of(244.0f), 0.0f, {244.0f, 0.0f, 0.0f}},
        ThumbCase{"NoContentFillsTheTrack", list_of(0.0f), 0.0f, {244.0f, 0.0f, 0.0f}},
        // 20 rows of 26 px: the visible share 244 * 244 / 520.
        ThumbCase{"VisibleShareAtTheTop", list_of(520.0f), 0.0f, {114.49231f, 0.0f, 129.50769f}},
        ThumbCase{"VisibleShareHalfway", list_of(520.0f), -138.0f, {114.49231f, 64.753845f, 129.50769f}},
        ThumbCase{"VisibleShareAtTheEnd", list_of(520.0f), -276.0f, {114.49231f, 129.50769f, 129.50769f}},
        // A very long list keeps the shortest thumb.
        ThumbCase{"LongListKeepsTheShortestThumb", list_of(26000.0f), 0.0f, {24.0f, 0.0f, 220.0f}},
        ThumbCase{"LongListAtTheEnd", list_of(26000.0f), -25756.0f, {24.0f, 220.0f, 220.0f}},
        // ... but never one longer than the track.
        ThumbCase{"ShortestThumbNeverPassesTheTrack", {10.0f, 26000.0f, 10.0f, 24.0f}, 0.0f, {10.0f, 0.0f, 0.0f}},
        // Content scrolled past either end (it shrank under the view) keeps
        // the thumb on the track.
        ThumbCase{"ScrolledPastTheEnd", list_of(520.0f), -400.0f, {114.49231f, 129.50769f, 129.50769f}},
        ThumbCase{"PulledPastTheStart", list_of(520.0f), 30.0f, {114.49231f, 0.0f, 129.50769f}},
        // Less than a pixel to scroll: the offset divides by at least 1.
        ThumbCase{"SubPixelMaximum", {100.0f, 100.5f, 100.0f, 24.0f}, -0.5f, {99.502487f, 0.24875622f, 0.49751244f}},
        // Sizes not laid out yet paint nothing odd.
        ThumbCase{"UnsetTrack", {0.0f, 520.0f, 244.0f, 24.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
        ThumbCase{"NaNPosition", list_of(520.0f), kNaN, {114.49231f, 0.0f, 129.50769f}},
        ThumbCase{"NaNContent", {244.0f, kNaN, 244.0f, 24.0f}, 0.0f, {244.0f, 0.0f, 0.0f}}),
    [](const auto& info) { return info.param.name; });

TEST(ScrollBar, MaximumIsTheHiddenPartOfTheContent) {
    EXPECT_FLOAT_EQ(scroll_maximum(520.0f, 244.0f), 276.0f);
    EXPECT_FLOAT_EQ(scroll_maximum(52.0f, 244.0f), 0.0f);
    EXPECT_FLOAT_EQ(scroll_maximum(kNaN, 244.0f), 0.0f);
}

struct PressCase {
    std::string name;
    ScrollTrack bar;
    float position;
    float pointer;
    float expected;
};

class ScrollPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(ScrollPressTest, JumpsOnlyFromTheTrack) {
    const PressCase& c = GetParam();
    EXPECT_NEAR(scroll_press_position(c.bar, c.position, c.pointer), c.expected, kTolerance);
}

// With 520 px of content in a 244 px list the thumb is 114.49 px long and
// travels 129.51 px for 276 px of content.
INSTANTIATE_TEST_SUITE_P(ScrollBar, ScrollPressTest,
                         ::testing::Values(
                             // Below the thumb: the thumb's centre comes under the pointer.
                             PressCase{"BelowTheThumbCentresIt", list_of(520.0f), 0.0f, 150.0f, -197.67213f},
                             // The centre cannot pass the track's ends.
                             PressCase{"NearTheEndClampsToTheEnd", list_of(520.0f), 0.0f, 243.0f, -276.0f},
                             PressCase{"AboveTheThumbNearTheStartClampsToTheStart", list_of(520.0f), -276.0f, 10.0f,
                                       0.0f},
                             PressCase{"AboveTheThumbCentresIt", list_of(520.0f), -276.0f, 100.0f, -91.114754f},
                             // On the thumb, its ends included: the content stays.
                             PressCase{"OnTheThumb", list_of(520.0f), -138.0f, 100.0f, -138.0f},
                             PressCase{"OnTheThumbsFirstPixel", list_of(520.0f), -138.0f, 64.76f, -138.0f},
                             PressCase{"OnTheThumbsLastPixel", list_of(520.0f), -138.0f, 179.24f, -138.0f},
                             // Nothing to scroll: a press anywhere does nothing.
                             PressCase{"ShortContent", list_of(52.0f), 0.0f, 200.0f, 0.0f},
                             PressCase{"NaNPointer", list_of(520.0f), -10.0f, kNaN, -10.0f}),
                         [](const auto& info) { return info.param.name; });

struct DragCase {
    std::string name;
    float start_position;
    float start_pointer;
    float pointer;
    float expected;
};

class ScrollDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(ScrollDragTest, FollowsThePointerAndClamps) {
    const DragCase& c = GetParam();
    EXPECT_NEAR(scroll_drag_position(list_of(520.0f), c.start_position, c.start_pointer, c.pointer), c.expected,
                kTolerance);
}

// One pixel of thumb travel is 276 / 129.50769 px of content.
INSTANTIATE_TEST_SUITE_P(ScrollBar, ScrollDragTest,
                         ::testing::Values(DragCase{"NoMovement", -50.0f, 100.0f, 100.0f, -50.0f},
                                           DragCase{"DownScrollsDown", 0.0f, 50.0f, 60.0f, -21.311476f},
                                           DragCase{"UpScrollsUp", -100.0f, 50.0f, 40.0f, -78.688525f},
                                           DragCase{"PastTheEndClamps", -200.0f, 100.0f, 400.0f, -276.0f},
                                           DragCase{"PastTheStartClamps", -20.0f, 100.0f, -300.0f, 0.0f}),
                         [](const auto& info) { return info.param.name; });

TEST(ScrollBar, DragDoesNothingWhenNothingScrolls) {
    EXPECT_FLOAT_EQ(scroll_drag_position(list_of(100.0f), 0.0f, 10.0f, 200.0f), 0.0f);
}

}  // namespace
}  // namespace morvane::ui::widgets
