// The editor screen's layout, split grips, title bar texts, File menu
// enablement, preview wheel and cursor, and the timeline's snap distance,
// drag row and edge auto-scroll.

#include "morvane/interface/geometry/editor_view.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <string>

namespace morvane::ui::geometry {
namespace {

// The agent width is set even when the column is closed, so a layout that ignored agent_open would
// show up in the results.
EditorLayoutInput default_input(float width, float height, bool agent_open) {
    return {.window_width = width,
            .height = height,
            .library_width = 350,
            .inspector_width = 350,
            .agent_width = 350,
            .timeline_height = 400,
            .agent_open = agent_open,
            .header_height = 40,
            .margin = 8,
            .grip = 5};
}

TEST(EditorLayout, DefaultPanelsAt1600x1000) {
    // Horizontally, 1600 less two margins of 8 leaves 1584; two panels of 350 and two grips of 5
    // take 710, and the preview gets the remaining 874. Vertically, 1000 - 40 - 5 - 400 - 8 leaves
    // 547 for the row.
    const EditorLayout l = editor_layout(default_input(1600, 1000, false));
    EXPECT_EQ(l.row_x, 8);
    EXPECT_EQ(l.row_width, 1584);
    // Horizontal spans count from the row's left edge, not the window's, so the library starts at
    // 0 while row_x is 8. The vertical spans below count from the window's top.
    EXPECT_EQ(l.library, (Span{0, 350}));
    EXPECT_EQ(l.lead_grip, (Span{350, 5}));
    EXPECT_EQ(l.preview, (Span{355, 874}));  // 1600 - 726
    EXPECT_EQ(l.trail_grip, (Span{1229, 5}));
    EXPECT_EQ(l.inspector, (Span{1234, 350}));
    EXPECT_EQ(l.agent, (Span{0, 0}));
    EXPECT_EQ(l.row, (Span{40, 547}));
    EXPECT_EQ(l.timeline_grip, (Span{587, 5}));
    EXPECT_EQ(l.timeline, (Span{592, 400}));
    EXPECT_EQ(1000 - (l.timeline.start + l.timeline.size), 8);
}

TEST(EditorLayout, AgentColumnTakesItsWidthFromThePreviewOnly) {
    const EditorLayout closed = editor_layout(default_input(1600, 1000, false));
    const EditorLayout open = editor_layout(default_input(1600, 1000, true));
    // The difference of 355 is the agent column's 350 plus its own grip of 5. The inspector keeps
    // its width and only shifts left.
    EXPECT_EQ(open.preview.size, closed.preview.size - 355);
    EXPECT_EQ(open.preview.size, 519);
    EXPECT_EQ(open.inspector, (Span{closed.inspector.start - 355, 350}));
    EXPECT_EQ(open.agent_grip, (Span{1229, 5}));
    EXPECT_EQ(open.agent, (Span{1234, 350}));
    EXPECT_EQ(open.agent.start + open.agent.size, open.row_width);  // the row ends with the agent column
    // A window too narrow for the fixed cells gives the preview 0, never less.
    EXPECT_EQ(editor_layout(default_input(900, 400, true)).preview.size, 0);
    EXPECT_EQ(editor_layout(default_input(900, 400, true)).row.size, 0);
}

TEST(EditorLayout, DraggedSizesMoveOnlyThePreviewAndTheRow) {
    EditorLayoutInput in = default_input(1600, 1000, false);
    in.library_width = 450;
    in.timeline_height = 450;
    const EditorLayout l = editor_layout(in);
    // The preview starts 100 further right and is 100 narrower, so its right edge stays at 1229
    // and the inspector side does not move.
    EXPECT_EQ(l.preview, (Span{455, 774}));
    EXPECT_EQ(l.row.size, 497);
    EXPECT_EQ(l.timeline.size, 450);
}

// A leading grip adds the pointer's travel to the start size and a trailing grip subtracts it. The
// order of clamping matters when the bounds cross: 350 rises to the minimum 500, then drops to the
// maximum 400. std::clamp is no substitute, as its behaviour is undefined when the minimum exceeds
// the maximum.
TEST(GripValue, ClampsLowThenHigh) {
    struct Case {
        GripSide side;
        float start, press, pointer, min, max, expected;
    };
    const Case cases[] = {
        {GripSide::lead, 350, 400, 500, 350, 800, 450},        // right widens the library
        {GripSide::lead, 350, 400, 1000, 350, 800, 800},       // +600 stops at 800
        {GripSide::lead, 350, 400, -200, 350, 800, 350},       // -600 stops at 350
        {GripSide::trailing, 350, 1200, 1100, 350, 800, 450},  // left widens the inspector
        {GripSide::trailing, 350, 1200, 1300, 350, 800, 350},
        {GripSide::trailing, 400, 600, 550, 280, 800, 450},  // timeline up 50
        {GripSide::trailing, 400, 600, 800, 280, 800, 280},  // timeline down 200 -> 280
        {GripSide::lead, 350, 0, 0, 500, 400, 400},          // crossed bounds: the maximum wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grip_value(c.side, c.start, c.press, c.pointer, c.min, c.max), c.expected)
            << c.start << " " << c.press << " -> " << c.pointer;
    }
}

TEST(TitleBar, ExportLabelRoundsClampedProgress) {
    struct Case {
        bool running;
        float progress;
        std::string label;
    };
    // 0.005f is stored slightly below 0.005, so its percentage lies just under one half and must
    // give 0. Multiplying in float would round the product to exactly 0.5 and show 1%. When no
    // export runs, the progress is ignored.
    const Case cases[] = {
        {false, 0.5f, "Export"},         {true, 0.125f, "Exporting 13%"},  {true, 0.0625f, "Exporting 6%"},
        {true, 0.426f, "Exporting 43%"}, {true, 0.995f, "Exporting 100%"}, {true, 1.7f, "Exporting 100%"},
        {true, -0.2f, "Exporting 0%"},   {true, 0.005f, "Exporting 0%"},   {true, 0.0f, "Exporting 0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(export_label(c.running, c.progress), c.label) << c.progress;
}

TEST(TitleBar, ProjectTitleFallsBackFromStemToNameToUntitled) {
    EXPECT_EQ(project_title(false, "cut", "Holiday"), "cut");
    // The dot is added in front of whichever text was chosen, including the untitled fallback.
    EXPECT_EQ(project_title(true, "cut", "Holiday"), "\u25CF cut");
    EXPECT_EQ(project_title(false, "", "Holiday"), "Holiday");
    EXPECT_EQ(project_title(true, "", ""), "\u25CF Untitled project");
}

TEST(TitleBar, LeadLeavesRoomOnlyForButtonsInsideTheWindow) {
    struct Case {
        bool native;
        bool in_window;
        float lead;
    };
    // Both conditions must hold for the wide lead of 78; otherwise the margin passed in comes back
    // unchanged.
    const Case cases[] = {
        {true, true, 78.0f},   // the platform's buttons over the window's corner
        {true, false, 10.0f},  // the window manager's frame holds them
        {false, true, 10.0f},  // the program's own, at the right end
        {false, false, 10.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(title_bar_lead(c.native, c.in_window, 10.0f), c.lead) << c.native << c.in_window;
}

TEST(TitleBar, WindowDragStartsBeyondTwoPixels) {
    // Each axis is measured alone: 2 right and 2 up is about 2.8 pixels in a straight line, yet it
    // is no drag, because neither axis exceeds 2.
    EXPECT_FALSE(starts_window_drag(10, 10, 12, 8));
    EXPECT_TRUE(starts_window_drag(10, 10, 13, 10));
    EXPECT_TRUE(starts_window_drag(10, 10, 10, 7));
}

TEST(FileMenu, Enablement) {
    EXPECT_FALSE(open_recent_enabled(0));
    EXPECT_TRUE(open_recent_enabled(1));
    // (dirty, has_path) -> Save enabled
    EXPECT_FALSE(save_enabled(false, true));  // saved and unchanged
    EXPECT_TRUE(save_enabled(true, true));
    EXPECT_TRUE(save_enabled(false, false));  // never saved, even unchanged
    EXPECT_TRUE(save_enabled(true, false));
}

TEST(ProjectInfo, RowsShowTheOpenProject) {
    Project project;
    project.title = "Holiday";
    project.library.resize(3);
    project.sequence.name = "Main";
    project.sequence.canvas_width = 1080;
    project.sequence.canvas_height = 1920;
    project.sequence.fps_num = 30000;
    project.sequence.fps_den = 1001;
    // With no file stem or path the title stands in for the name. The rate is 30000 / 1001, shown
    // as 29.97, and 1080 and 1920 divide by 120 to give 9:16.
    const auto rows = project_info_rows(project, "", "");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Name", "Holiday"},      {"Path", "Not saved"},
        {"Color space", "sRGB"},  {"Imported media", "3"},
        {"Proxy", "None"},        {"Timeline name", "Main"},
        {"Width", "1080"},        {"Height", "1920"},
        {"Frame rate", "29.97"},  {"Resolution", "1080\u00D71920"},
        {"Aspect ratio", "9:16"},
    };
    EXPECT_EQ(rows, expected);
    const auto saved = project_info_rows(project, "cut", "/home/u/cut.morvane");
    EXPECT_EQ(saved[0].second, "cut");
    EXPECT_EQ(saved[1].second, "/home/u/cut.morvane");
    // A zero rate or width leaves nothing meaningful to divide or reduce, so a dash replaces the
    // value. The indices 8 and 10 rely on the row order listed above.
    project.sequence.fps_num = 0;
    project.sequence.canvas_width = 0;
    const auto empty = project_info_rows(project, "", "");
    EXPECT_EQ(empty[8].second, "—");
    EXPECT_EQ(empty[10].second, "—");
}

TEST(Preview, WheelZoomsWithControlOrMetaAndScalesExponentially) {
    EXPECT_TRUE(preview_wheel_zooms(true, false));
    EXPECT_TRUE(preview_wheel_zooms(false, true));
    EXPECT_FALSE(preview_wheel_zooms(false, false));
    EXPECT_DOUBLE_EQ(preview_wheel_zoom(2.0, 0.0), 2.0);
    // The zoom is multiplied by a factor that is exponential in the wheel delta; 1.0015 to the
    // power 100 is about 1.1617. Opposite deltas therefore cancel, and scrolling back restores the
    // zoom up to rounding.
    EXPECT_NEAR(preview_wheel_zoom(1.0, 100.0), 1.1617, 1e-4);
    EXPECT_NEAR(preview_wheel_zoom(1.0, 100.0) * preview_wheel_zoom(1.0, -100.0), 1.0, 1e-12);
}

TEST(Preview, CursorTable) {
    using C = PreviewCursor;
    struct Case {
        bool dragging;
        int kind;
        bool hovering;
        int hover_zone, gesture_zone;
        C cursor;
    };
    // Dragging decides first and overrides the zones. With kind 0 the hover zone counts, and only
    // while hovering. With kind 2 the gesture zone counts instead, whatever lies under the
    // pointer: gesture zone 1 keeps the diagonal cursor even when hover zone 5 would give an open
    // hand, and gesture zones 0, 5 and 6 give the closed hand.
    const Case cases[] = {
        {true, 1, false, 0, 0, C::closed_hand},  // dragged off the handle stays grabbing
        {false, 0, false, 5, 0, C::arrow},       // not hovering: zone 0
        {false, 0, true, 1, 0, C::resize_fdiag}, {false, 0, true, 3, 0, C::resize_fdiag},
        {false, 0, true, 2, 0, C::resize_bdiag}, {false, 0, true, 4, 0, C::resize_bdiag},
        {false, 0, true, 5, 0, C::open_hand},    {false, 0, true, 6, 0, C::crosshair},
        {false, 0, true, 0, 0, C::arrow},        {false, 2, true, 0, 5, C::closed_hand},
        {false, 2, true, 0, 6, C::closed_hand},  {false, 2, false, 5, 1, C::resize_fdiag},
        {false, 2, true, 5, 0, C::closed_hand},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preview_cursor(c.dragging, c.kind, c.hovering, c.hover_zone, c.gesture_zone), c.cursor)
            << c.dragging << c.kind << c.hovering << c.hover_zone << c.gesture_zone;
    }
}

TEST(Timeline, SnapDistance) {
    // The reach is 10 divided by the scale, so 0.5 gives 20 ticks and it shrinks as the scale
    // grows. The minimum of 1 keeps snapping alive at large scales, because a distance of 0 means
    // off. A scale of 0 also yields 0 instead of a division by zero.
    EXPECT_EQ(snap_distance(0.5f, true), 20);
    EXPECT_EQ(snap_distance(100.0f, true), 1);  // round(0.1) = 0, raised to 1
    EXPECT_EQ(snap_distance(4.0f, true), 3);    // 2.5 rounds away from zero
    EXPECT_EQ(snap_distance(0.5f, false), 0);
    EXPECT_EQ(snap_distance(0.0f, true), 0);
}

TEST(Timeline, DragTargetRowSwitchesThirtyPixelsFromTheEdges) {
    struct Case {
        int index;
        double dy;
        int row;
    };
    // The row is kept for offsets from -30 up to but not including 30, so the two directions
    // switch at slightly different points. The result is not clamped: going up from row 0 gives
    // -1.
    const Case cases[] = {{2, 0, 2}, {2, -29, 2}, {2, -30, 2}, {2, -31, 1}, {2, 29, 2}, {2, 30, 3}, {0, -31, -1}};
    for (const Case& c : cases) EXPECT_EQ(drag_target_row(c.index, c.dy, 60, 60), c.row) << c.dy;
}

TEST(Timeline, DropHoverIsHalfOpen) {
    EXPECT_TRUE(point_in_rect(10, 20, 10, 20, 100, 50));
    EXPECT_FALSE(point_in_rect(110, 20, 10, 20, 100, 50));
    EXPECT_FALSE(point_in_rect(50, 70, 10, 20, 100, 50));
    EXPECT_TRUE(point_in_rect(109.5f, 69.5f, 10, 20, 100, 50));
    // The minimum scroll is the viewport less the content, capped at 0: 300 - 500 = -200, while
    // content of 200 fits and cannot scroll.
    EXPECT_EQ(min_scroll(300, 200), 0);
    EXPECT_EQ(min_scroll(300, 500), -200);
}

TEST(Timeline, AutoScrollClampsAndCompensatesTheDrag) {
    // The result lists the new scroll position, the steps really taken in x and y, then the
    // adjusted drag x, drag y and trim x offsets.
    struct Case {
        AutoScrollInput in;
        AutoScrollResult out;
    };
    // Horizontal offsets move by the requested step even when the view is clamped: from -496 a
    // step of -10 stops at -500, so the view takes 4 while the drag goes from 40 to 50. The
    // vertical drag offset follows only the step taken, so it stays at 12 when the track stack
    // cannot scroll. Offsets change only while their own drag or trim is active.
    const Case cases[] = {
        // Free scroll: both drags move back by the step.
        {{.scroll_x = -100,
          .scroll_y = -50,
          .dx = -10,
          .dy = 5,
          .min_x = -500,
          .min_y = -200,
          .drag_dx = 40,
          .drag_dy = 7,
          .trim_dx = 3,
          .dragging = true,
          .trimming = true},
         {-110, -45, -10, 5, 50, 2, 13}},
        // At the start a positive request scrolls nothing, and the drag
        // and the trim still go on towards tick 0 by the whole step.
        {{.scroll_x = 0, .dx = 8, .min_x = -500, .drag_dx = 40, .dragging = true}, {0, 0, 0, 0, 32, 0, 0}},
        {{.scroll_x = 0, .dx = 16, .min_x = -500, .trim_dx = -300, .trimming = true}, {0, 0, 0, 0, 0, 0, -316}},
        // At the far end a negative request scrolls nothing; the trim goes on.
        {{.scroll_x = -500, .dx = -8, .min_x = -500, .trim_dx = 9, .trimming = true}, {-500, 0, 0, 0, 0, 0, 17}},
        // Partly clamped: the view takes 4 px, the drag the whole 10.
        {{.scroll_x = -496, .dx = -10, .min_x = -500, .drag_dx = 40, .dragging = true}, {-500, 0, -4, 0, 50, 0, 0}},
        // A request that is not a number moves nothing.
        {{.scroll_x = -100,
          .dx = std::numeric_limits<float>::quiet_NaN(),
          .min_x = -500,
          .trim_dx = 5,
          .trimming = true},
         {-100, 0, 0, 0, 0, 0, 5}},
        // Short track stack: min y is 0, nothing moves vertically.
        {{.scroll_y = 0, .dy = -10, .min_y = 0, .drag_dy = 12, .dragging = true}, {0, 0, 0, 0, 0, 12, 0}},
        // No drag or trim in progress: offsets untouched.
        {{.scroll_x = -100, .dx = -10, .min_x = -500, .drag_dx = 40, .trim_dx = 3}, {-110, 0, -10, 0, 40, 0, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(auto_scroll_tick(c.in), c.out) << c.in.scroll_x << " " << c.in.dx;
}

}  // namespace
}  // namespace morvane::ui::geometry
