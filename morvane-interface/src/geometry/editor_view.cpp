/*
 * Computes the editor window's layout and the values behind its title bar, project info, preview
 * and timeline gestures. The layout gives fixed sizes to the side panels and the timeline, and
 * lets the panel row and the preview absorb the rest. The snap distance and target row worked out
 * here have the form that the drag resolution takes as input. Scroll offsets run from a negative
 * minimum up to 0, and auto scroll adjusts a held drag or trim as the view moves beneath it.
 * Nothing is stored between calls.
 */
#include "morvane/interface/geometry/editor_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morvane::ui::geometry {

namespace {

// The upper bound is applied last and wins if the two cross, a case in which std::clamp would be
// undefined.
float clamp_low_then_high(float value, float low, float high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

// Drops trailing zeros of a two-decimal rendering: 30, 29.97, 12.5.
std::string short_number(double value) {
    // The fixed two decimals guarantee a point, so stripping zeros can't eat into the whole part:
    // 100.00 becomes "100." and then "100".
    std::string text = fmt::format("{:.2f}", value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

EditorLayout editor_layout(const EditorLayoutInput& in) {
    EditorLayout out;
    out.row_x = in.margin;
    out.row_width = std::max(in.window_width - 2.0f * in.margin, 0.0f);

    // Body column: the panel row absorbs every change of height.
    const float body_top = in.header_height;
    const float body_height = std::max(in.height - in.header_height, 0.0f);
    // With height 900, header 40, margin 8, timeline 300 and grip 8, the row gets 860 - 8 - 300 -
    // 8 = 544. The timeline then starts at 592 and ends at 892, one margin above the bottom. In a
    // window that is too short the row drops to 0 while the timeline keeps its height.
    const float row_height = std::max(body_height - in.margin - in.timeline_height - in.grip, 0.0f);
    out.row = {body_top, row_height};
    out.timeline_grip = {body_top + row_height, in.grip};
    out.timeline = {out.timeline_grip.start + in.grip, in.timeline_height};

    // Panel row, in row coordinates: only the preview stretches.
    float fixed = in.library_width + in.inspector_width + 2.0f * in.grip;
    // The fixed sum has to match the widths placed below, or the panels would not fill the row
    // exactly. The agent panel brings a grip of its own.
    if (in.agent_open) fixed += in.grip + in.agent_width;
    const float preview_width = std::max(out.row_width - fixed, 0.0f);
    float x = 0.0f;
    // Each call starts where the previous one ended, so the order of the calls is the order of the
    // panels from left to right.
    auto place = [&x](float width) {
        const Span span{x, width};
        x += width;
        return span;
    };
    out.library = place(in.library_width);
    out.lead_grip = place(in.grip);
    out.preview = place(preview_width);
    out.trail_grip = place(in.grip);
    out.inspector = place(in.inspector_width);
    if (in.agent_open) {
        out.agent_grip = place(in.grip);
        out.agent = place(in.agent_width);
    }
    return out;
}

float grip_value(GripSide side, float press_value, float press_pointer, float pointer, float min_value,
                 float max_value) {
    // The change is measured from the press, not from the last move, so travel beyond a limit is
    // not accumulated. Dragging from 500 to 520 turns 300 into 320 on the lead side and 280 on the
    // other.
    const float delta = pointer - press_pointer;
    const float value = side == GripSide::lead ? press_value + delta : press_value - delta;
    return clamp_low_then_high(value, min_value, max_value);
}

std::string export_label(bool running, float progress) {
    if (!running) return "Export";
    // The progress is a float; widening before the multiplication keeps
    // 0.005f (stored just below 0.005) at 0 instead of rounding to 0.5.
    double fraction = static_cast<double>(progress);
    if (std::isnan(fraction)) fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const auto percent = static_cast<long>(std::round(fraction * 100.0));
    return fmt::format("Exporting {}%", percent);
}

std::string project_title(bool dirty, std::string_view file_stem, std::string_view project_name) {
    std::string title = dirty ? "\u25CF " : "";
    // The file name takes precedence over the name in the project, which serves while there is no
    // file stem.
    if (!file_stem.empty()) {
        title += file_stem;
    } else if (!project_name.empty()) {
        title += project_name;
    } else {
        title += "Untitled project";
    }
    return title;
}

float title_bar_lead(bool native_window_buttons, bool platform_buttons_in_window, float padding) {
    return native_window_buttons && platform_buttons_in_window ? 78.0f : padding;
}

bool starts_window_drag(float press_x, float press_y, float x, float y) {
    // The comparison is strict, so a press that moves exactly 2 px is not yet a drag.
    return std::abs(x - press_x) > 2.0f || std::abs(y - press_y) > 2.0f;
}

// A project that has no path can be saved even when it has no changes.
bool save_enabled(bool dirty, bool has_path) { return dirty || !has_path; }

bool open_recent_enabled(std::int64_t recent_count) { return recent_count > 0; }

std::vector<std::pair<std::string, std::string>> project_info_rows(const Project& project, std::string_view file_stem,
                                                                   std::string_view path) {
    const Sequence& seq = project.sequence;
    // The sides are rounded to whole pixels first because gcd needs integers, and so the ratio
    // belongs to the size shown.
    const auto width = static_cast<long>(std::lround(seq.canvas_width));
    const auto height = static_cast<long>(std::lround(seq.canvas_height));
    std::string rate = "—";
    // A rate of 30000/1001 is shown as 29.97. Without a positive fraction the dash stays, which
    // also avoids dividing by zero.
    if (seq.fps_num > 0 && seq.fps_den > 0) rate = short_number(static_cast<double>(seq.fps_num) / seq.fps_den);
    std::string aspect = "—";
    if (width > 0 && height > 0) {
        // For 1920 by 1080 the divisor is 120, which gives 16:9. The test above keeps the divisor
        // from being 0.
        const long divisor = std::gcd(width, height);
        aspect = fmt::format("{}:{}", width / divisor, height / divisor);
    }
    std::string name(file_stem.empty() ? std::string_view(project.title) : file_stem);
    if (name.empty()) name = "Untitled project";
    return {
        {"Name", name},
        {"Path", path.empty() ? std::string("Not saved") : std::string(path)},
        // The compositor renders in sRGB, and there are no proxy files yet.
        {"Color space", "sRGB"},
        {"Imported media", std::to_string(project.library.size())},
        {"Proxy", "None"},
        {"Timeline name", seq.name},
        {"Width", std::to_string(width)},
        {"Height", std::to_string(height)},
        {"Frame rate", rate},
        {"Resolution", fmt::format("{}\u00D7{}", width, height)},
        {"Aspect ratio", aspect},
    };
}

// The exponential makes equal and opposite wheel travel cancel out, and splitting a scroll into
// small steps doesn't alter the outcome. A delta of 100 multiplies the zoom by about 1.16.
double preview_wheel_zoom(double zoom, double delta_y) { return zoom * std::pow(1.0015, delta_y); }

bool preview_wheel_zooms(bool control, bool meta) { return control || meta; }

PreviewCursor preview_cursor(bool dragging, int gesture_kind, bool hovering, int hover_zone, int gesture_zone) {
    if (dragging) return PreviewCursor::closed_hand;
    const bool idle = gesture_kind == 0;
    // During a gesture the zone it began with decides, so the cursor doesn't change as the pointer
    // crosses other zones.
    const int zone = idle ? (hovering ? hover_zone : 0) : gesture_zone;
    switch (zone) {
        case 1:
        case 3: return PreviewCursor::resize_fdiag;
        case 2:
        case 4: return PreviewCursor::resize_bdiag;
        case 5: return idle ? PreviewCursor::open_hand : PreviewCursor::closed_hand;
        case 6: return idle ? PreviewCursor::crosshair : PreviewCursor::closed_hand;
        default: return idle ? PreviewCursor::arrow : PreviewCursor::closed_hand;
    }
}

std::int32_t snap_distance(float zoom, bool snap) {
    if (!snap || !(zoom > 0.0f)) return 0;
    const double ticks = std::round(10.0 / static_cast<double>(zoom));
    // The reach is 10 px on screen at any zoom: zoom 4 gives 2.5, rounded to 3 ticks. The minimum
    // of 1 matters at high zoom, because compute_drag_snap takes 0 as snapping turned off.
    return static_cast<std::int32_t>(std::clamp(ticks, 1.0, 1.0e9));
}

std::int32_t drag_target_row(std::int32_t track_index, double drag_dy, double row_pitch, double track_height) {
    if (!(row_pitch > 0.0)) return track_index;
    // The row is chosen by the middle of the dragged track, with the same extra row at the top as
    // in drop_row. At pitch 50 and height 40, track 0 has its middle at 70, which gives row 0;
    // dragging 30 px down reaches 100 and gives row 1.
    const double row = std::floor(((track_index + 1) * row_pitch + drag_dy + track_height * 0.5) / row_pitch) - 1.0;
    return static_cast<std::int32_t>(std::clamp(row, -1.0e9, 1.0e9));
}

bool point_in_rect(float x, float y, float left, float top, float width, float height) {
    // The right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles belongs to one of them.
    return x >= left && x < left + width && y >= top && y < top + height;
}

// A view of 400 over content of 1000 can scroll to -600; content that fits gives 0, which leaves
// no room to scroll.
float min_scroll(float visible, float content) { return std::min(visible - content, 0.0f); }

AutoScrollResult auto_scroll_tick(const AutoScrollInput& in) {
    AutoScrollResult out;
    const float dx = std::isfinite(in.dx) ? in.dx : 0.0f;
    const float dy = std::isfinite(in.dy) ? in.dy : 0.0f;
    const float x = std::max(std::min(in.scroll_x + dx, 0.0f), in.min_x);
    const float y = std::max(std::min(in.scroll_y + dy, 0.0f), in.min_y);
    // The step is what the view really moved after the limits. From scroll -5 with a requested 20,
    // the view stops at 0 and the step is 5; sideways a held drag still changes by 20, while for
    // rows it changes by the step alone.
    out.step_x = x - in.scroll_x;
    out.step_y = y - in.scroll_y;
    out.scroll_x = in.scroll_x + out.step_x;
    out.scroll_y = in.scroll_y + out.step_y;
    out.drag_dx = in.drag_dx;
    out.drag_dy = in.drag_dy;
    out.trim_dx = in.trim_dx;
    // Sideways the held gesture goes on by the whole step asked for, the
    // part the view could not take at the timeline's start or end included:
    // a start trimmed back out at tick 0 (the first clip of a Magnet track)
    // reaches the media's start in one drag, however little room the screen
    // leaves the pointer. Rows have no such beyond.
    if (in.dragging) {
        out.drag_dx -= dx;
        out.drag_dy -= out.step_y;
    }
    if (in.trimming) out.trim_dx -= dx;
    return out;
}

}  // namespace morvane::ui::geometry
