#pragma once
// The editor screen's decisions with numbers in them: where the panels go,
// how far a split grip may drag, the title bar's texts and the File menu's
// enablement, the preview's wheel zoom and cursor, and the timeline's snap
// distance, drag row and edge auto-scroll. QML binds to these and lays out.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvane/interface/rows/records.hpp"

namespace morvane::ui::geometry {

// ------------------------------------------------------------------ layout

struct EditorLayoutInput {
    float window_width = 0.0f;
    float height = 0.0f;  // the height the window gives the whole screen
    float library_width = 0.0f;
    float inspector_width = 0.0f;
    float agent_width = 0.0f;
    float timeline_height = 0.0f;
    bool agent_open = false;
    float header_height = 0.0f;  // title bar
    float margin = 0.0f;         // left, right and bottom inset of the body
    float grip = 0.0f;           // thickness of every split grip
};

// A cell along one axis: its start and its extent.
struct Span {
    float start = 0.0f;
    float size = 0.0f;

    friend bool operator==(const Span&, const Span&) = default;
};

// Every placement in window coordinates. The preview is the only cell of the
// row that stretches and the panel row the only one of the body column; a
// window too small for the fixed cells leaves them at 0 rather than negative.
struct EditorLayout {
    float row_x = 0.0f;
    float row_width = 0.0f;
    Span row;  // vertical: the panel row
    Span library, lead_grip, preview, trail_grip, inspector, agent_grip, agent;
    Span timeline_grip;  // vertical
    Span timeline;       // vertical

    friend bool operator==(const EditorLayout&, const EditorLayout&) = default;
};

EditorLayout editor_layout(const EditorLayoutInput& in);

// Which way a split grip's value follows the pointer.
enum class GripSide {
    lead,      // the panel before the grip: dragging right or down grows it
    trailing,  // the panel after the grip: dragging left or up grows it
};

// The grip's value for a pointer at `pointer` (window coordinates along the
// grip's axis) after a press at `press_pointer` with the value `press_value`,
// clamped to the minimum first and then to the maximum.
float grip_value(GripSide side, float press_value, float press_pointer, float pointer, float min_value,
                 float max_value);

// --------------------------------------------------------------- title bar

// "Exporting N%" while an export runs (N the progress clamped to 0..1, in
// whole percent, halves away from zero), otherwise "Export".
std::string export_label(bool running, float progress);

// The unsaved mark, then the file stem, else the project's own name, else
// "Untitled project".
std::string project_title(bool dirty, std::string_view file_stem, std::string_view project_name);

// Where the brand starts from the bar's left edge: 78 px of room where the
// platform draws its window buttons over the window's own top-left corner,
// else the bar's `padding`, as where the program draws its caption buttons at
// the right end or the window manager draws the buttons in its frame, outside
// the window.
float title_bar_lead(bool native_window_buttons, bool platform_buttons_in_window, float padding);

// A press on the bar's background turns into a window move once the pointer
// went more than 2 px away along either axis.
bool starts_window_drag(float press_x, float press_y, float x, float y);

// "Save" is offered while there are changes or the project has no file yet.
bool save_enabled(bool dirty, bool has_path);
bool open_recent_enabled(std::int64_t recent_count);

// The project inspector's information rows (label, value) from the open
// project, its file stem and its path ("" while never saved).
std::vector<std::pair<std::string, std::string>> project_info_rows(const Project& project, std::string_view file_stem,
                                                                   std::string_view path);

// ----------------------------------------------------------------- preview

// The preview zoom after a wheel turn of `delta_y` units over the viewport.
double preview_wheel_zoom(double zoom, double delta_y);

// Control or meta turns a wheel over the preview into zoom; shift stays free
// for horizontal scrolling.
bool preview_wheel_zooms(bool control, bool meta);

enum class PreviewCursor { arrow, resize_fdiag, resize_bdiag, open_hand, closed_hand, crosshair };

// What a press over the preview would grab. `hover_zone` is the zone under
// the pointer (used only while it hovers and no gesture runs), `gesture_zone`
// the zone of the gesture in progress (`gesture_kind` != 0).
PreviewCursor preview_cursor(bool dragging, int gesture_kind, bool hovering, int hover_zone, int gesture_zone);

// ---------------------------------------------------------------- timeline

// How near, in ticks, a drag snaps: 10 px at `zoom` px per tick, at least one
// tick; 0 while snapping is off.
std::int32_t snap_distance(float zoom, bool snap);

// The track row under a vertical clip drag that started on `track_index`.
std::int32_t drag_target_row(std::int32_t track_index, double drag_dy, double row_pitch, double track_height);

// Whether a window point lies in the half-open rectangle.
bool point_in_rect(float x, float y, float left, float top, float width, float height);

// The lowest scroll position (scroll positions are <= 0).
float min_scroll(float visible, float content);

struct AutoScrollInput {
    float scroll_x = 0.0f, scroll_y = 0.0f;
    float dx = 0.0f, dy = 0.0f;  // requested step
    float min_x = 0.0f, min_y = 0.0f;
    float drag_dx = 0.0f, drag_dy = 0.0f, trim_dx = 0.0f;
    bool dragging = false, trimming = false;
};

struct AutoScrollResult {
    float scroll_x = 0.0f, scroll_y = 0.0f;
    float step_x = 0.0f, step_y = 0.0f;  // the step actually applied
    float drag_dx = 0.0f, drag_dy = 0.0f, trim_dx = 0.0f;

    friend bool operator==(const AutoScrollResult&, const AutoScrollResult&) = default;
};

// One 16 ms tick of edge scrolling: the scroll moves by the requested step
// within [min, 0], and a drag or trim in progress is moved back by the step
// actually applied vertically, so the clip stays under the pointer, and by
// the whole requested step sideways: where the view stops at the
// timeline's start or end, the held edge or clip goes on past the pointer.
AutoScrollResult auto_scroll_tick(const AutoScrollInput& in);

}  // namespace morvane::ui::geometry
