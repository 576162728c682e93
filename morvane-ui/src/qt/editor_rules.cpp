/*
 * Turns editor window questions, such as panel layout, titles, menu states, cursors and scrolling,
 * into calls to the geometry functions and hands the answers back in Qt types. The methods keep no
 * state, so a caller passes in the full situation each time and stores what comes back. Structured
 * answers are copied field by field into flat value types; texts go through the text_of pair.
 */
#include "morvane/ui/qt/editor_rules.hpp"

#include <QVariantMap>

#include "morvane/interface/geometry/editor_view.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

namespace {

// Both directions use UTF-8, so names outside ASCII survive the round trip. The argument type
// picks the overload.
QString text_of(const std::string& text) { return QString::fromStdString(text); }
std::string text_of(const QString& text) { return text.toStdString(); }

}  // namespace

EditorLayoutValue EditorRules::layout(float window_width, float height, float library_width, float inspector_width,
                                      float agent_width, float timeline_height, bool agent_open, float header_height,
                                      float margin, float grip) const {
    // Named fields keep the many neighbouring floats from being swapped unnoticed. They have to
    // follow the order in which the struct declares them, or the code does not compile.
    const geometry::EditorLayout l = geometry::editor_layout({.window_width = window_width,
                                                              .height = height,
                                                              .library_width = library_width,
                                                              .inspector_width = inspector_width,
                                                              .agent_width = agent_width,
                                                              .timeline_height = timeline_height,
                                                              .agent_open = agent_open,
                                                              .header_height = header_height,
                                                              .margin = margin,
                                                              .grip = grip});
    // Flattens the start and size pairs. Most spans are horizontal and become x and width, while
    // row, timeline_grip and timeline are vertical and become y and height. The grips pass on
    // their start alone.
    return {.row_x = l.row_x,
            .row_width = l.row_width,
            .row_y = l.row.start,
            .row_height = l.row.size,
            .library_x = l.library.start,
            .library_width = l.library.size,
            .lead_grip_x = l.lead_grip.start,
            .preview_x = l.preview.start,
            .preview_width = l.preview.size,
            .trail_grip_x = l.trail_grip.start,
            .inspector_x = l.inspector.start,
            .inspector_width = l.inspector.size,
            .agent_grip_x = l.agent_grip.start,
            .agent_x = l.agent.start,
            .agent_width = l.agent.size,
            .timeline_grip_y = l.timeline_grip.start,
            .timeline_y = l.timeline.start,
            .timeline_height = l.timeline.size};
}

float EditorRules::grip_value(bool lead, float press_value, float press_pointer, float pointer, float min_value,
                              float max_value) const {
    // The result is worked out from the value and pointer at the press plus the pointer now, so a
    // caller keeps the press values unchanged through the whole drag instead of adding up small
    // moves.
    return geometry::grip_value(lead ? geometry::GripSide::lead : geometry::GripSide::trailing, press_value,
                                press_pointer, pointer, min_value, max_value);
}

QString EditorRules::export_label(bool running, float progress) const {
    return text_of(geometry::export_label(running, progress));
}

QString EditorRules::project_title(bool dirty, const QString& file_stem, const QString& project_name) const {
    return text_of(geometry::project_title(dirty, text_of(file_stem), text_of(project_name)));
}

float EditorRules::title_bar_lead(bool native_window_buttons, float padding) const {
    // macOS draws its window buttons over the top-left corner of the window's
    // area; X11 and Wayland window managers and Windows draw them in a frame
    // outside it.
#ifdef Q_OS_MACOS
    constexpr bool kButtonsInWindow = true;
#else
    constexpr bool kButtonsInWindow = false;
#endif
    // Whether the platform puts buttons inside the window is fixed at build time, while
    // native_window_buttons is given at run time; the rule takes both.
    return geometry::title_bar_lead(native_window_buttons, kButtonsInWindow, padding);
}

bool EditorRules::starts_window_drag(float press_x, float press_y, float x, float y) const {
    return geometry::starts_window_drag(press_x, press_y, x, y);
}

bool EditorRules::save_enabled(bool dirty, bool has_path) const { return geometry::save_enabled(dirty, has_path); }

bool EditorRules::open_recent_enabled(int recent_count) const { return geometry::open_recent_enabled(recent_count); }

QVariantList EditorRules::project_info_rows(const ProjectRow& project, const QString& file_stem,
                                            const QString& path) const {
    QVariantList rows;
    // Row order is the order geometry returns. Each pair becomes a map whose entries QML reads by
    // the key names label and value, so renaming a key breaks such readers.
    for (const auto& [label, value] : geometry::project_info_rows(project.row(), text_of(file_stem), text_of(path))) {
        rows.push_back(
            QVariantMap{{QStringLiteral("label"), text_of(label)}, {QStringLiteral("value"), text_of(value)}});
    }
    return rows;
}

double EditorRules::preview_wheel_zoom(double zoom, double delta_y) const {
    return geometry::preview_wheel_zoom(zoom, delta_y);
}

bool EditorRules::preview_wheel_zooms(int modifiers) const {
    // The int carries Qt's modifier bits, as a QML event's modifiers do. On macOS Qt reports the
    // Command key as ControlModifier and the Control key as MetaModifier, so the two flags swap
    // their physical keys there.
    const auto flags = Qt::KeyboardModifiers::fromInt(modifiers);
    return geometry::preview_wheel_zooms(flags.testFlag(Qt::ControlModifier), flags.testFlag(Qt::MetaModifier));
}

int EditorRules::preview_cursor(bool dragging, int gesture_kind, bool hovering, int hover_zone,
                                int gesture_zone) const {
    // There is no default case, so a compiler that checks enum switches can point out a new cursor
    // that lacks a shape. Arrow leaves through the break to the return below, which also covers a
    // value outside the enum.
    switch (geometry::preview_cursor(dragging, gesture_kind, hovering, hover_zone, gesture_zone)) {
        case geometry::PreviewCursor::resize_fdiag: return Qt::SizeFDiagCursor;
        case geometry::PreviewCursor::resize_bdiag: return Qt::SizeBDiagCursor;
        case geometry::PreviewCursor::open_hand: return Qt::OpenHandCursor;
        case geometry::PreviewCursor::closed_hand: return Qt::ClosedHandCursor;
        case geometry::PreviewCursor::crosshair: return Qt::CrossCursor;
        case geometry::PreviewCursor::arrow: break;
    }
    return Qt::ArrowCursor;
}

int EditorRules::snap_distance(float zoom, bool snap) const { return geometry::snap_distance(zoom, snap); }

int EditorRules::drag_target_row(int track_index, double drag_dy, double row_pitch, double track_height) const {
    return geometry::drag_target_row(track_index, drag_dy, row_pitch, track_height);
}

bool EditorRules::point_in_rect(float x, float y, float left, float top, float width, float height) const {
    // The rectangle is given by its top-left corner and its size, not by two corners.
    return geometry::point_in_rect(x, y, left, top, width, height);
}

float EditorRules::min_scroll(float visible, float content) const { return geometry::min_scroll(visible, content); }

AutoScrollValue EditorRules::auto_scroll_tick(float scroll_x, float scroll_y, float dx, float dy, float min_x,
                                              float min_y, float drag_dx, float drag_dy, float trim_dx, bool dragging,
                                              bool trimming) const {
    // Scroll position and drag offsets go in and come back in the result, since nothing is
    // remembered here: a caller that ticks repeatedly has to feed each result into the next call.
    const geometry::AutoScrollResult r = geometry::auto_scroll_tick({.scroll_x = scroll_x,
                                                                     .scroll_y = scroll_y,
                                                                     .dx = dx,
                                                                     .dy = dy,
                                                                     .min_x = min_x,
                                                                     .min_y = min_y,
                                                                     .drag_dx = drag_dx,
                                                                     .drag_dy = drag_dy,
                                                                     .trim_dx = trim_dx,
                                                                     .dragging = dragging,
                                                                     .trimming = trimming});
    // step_x and step_y have no counterpart among the inputs; the other five fields replace the
    // arguments of the same name.
    return {.scroll_x = r.scroll_x,
            .scroll_y = r.scroll_y,
            .step_x = r.step_x,
            .step_y = r.step_y,
            .drag_dx = r.drag_dx,
            .drag_dy = r.drag_dy,
            .trim_dx = r.trim_dx};
}

}  // namespace morvane::ui::qt
