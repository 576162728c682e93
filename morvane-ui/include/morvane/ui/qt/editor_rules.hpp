#pragma once
// The editor screen's decisions with numbers in them, asked from QML (see
// geometry/editor_view.hpp): the panel layout, the split grips' clamps, the
// title bar's texts, the File menu's enablement, the preview wheel and
// cursor, and the timeline's snap distance, drag row and auto-scroll.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {

// Every placement of the editor screen: vertical spans in the screen's
// coordinates, horizontal ones in the panel row's.
struct EditorLayoutValue {
    Q_GADGET
    QML_VALUE_TYPE(editor_layout)
    Q_PROPERTY(float row_x MEMBER row_x)
    Q_PROPERTY(float row_width MEMBER row_width)
    Q_PROPERTY(float row_y MEMBER row_y)
    Q_PROPERTY(float row_height MEMBER row_height)
    Q_PROPERTY(float library_x MEMBER library_x)
    Q_PROPERTY(float library_width MEMBER library_width)
    Q_PROPERTY(float lead_grip_x MEMBER lead_grip_x)
    Q_PROPERTY(float preview_x MEMBER preview_x)
    Q_PROPERTY(float preview_width MEMBER preview_width)
    Q_PROPERTY(float trail_grip_x MEMBER trail_grip_x)
    Q_PROPERTY(float inspector_x MEMBER inspector_x)
    Q_PROPERTY(float inspector_width MEMBER inspector_width)
    Q_PROPERTY(float agent_grip_x MEMBER agent_grip_x)
    Q_PROPERTY(float agent_x MEMBER agent_x)
    Q_PROPERTY(float agent_width MEMBER agent_width)
    Q_PROPERTY(float timeline_grip_y MEMBER timeline_grip_y)
    Q_PROPERTY(float timeline_y MEMBER timeline_y)
    Q_PROPERTY(float timeline_height MEMBER timeline_height)

public:
    float row_x = 0, row_width = 0, row_y = 0, row_height = 0;
    float library_x = 0, library_width = 0, lead_grip_x = 0, preview_x = 0, preview_width = 0;
    float trail_grip_x = 0, inspector_x = 0, inspector_width = 0, agent_grip_x = 0, agent_x = 0, agent_width = 0;
    float timeline_grip_y = 0, timeline_y = 0, timeline_height = 0;

    friend bool operator==(const EditorLayoutValue&, const EditorLayoutValue&) = default;
};

// One tick of the timeline's edge scrolling (see geometry::auto_scroll_tick).
struct AutoScrollValue {
    Q_GADGET
    QML_VALUE_TYPE(auto_scroll_step)
    Q_PROPERTY(float scroll_x MEMBER scroll_x)
    Q_PROPERTY(float scroll_y MEMBER scroll_y)
    Q_PROPERTY(float step_x MEMBER step_x)
    Q_PROPERTY(float step_y MEMBER step_y)
    Q_PROPERTY(float drag_dx MEMBER drag_dx)
    Q_PROPERTY(float drag_dy MEMBER drag_dy)
    Q_PROPERTY(float trim_dx MEMBER trim_dx)

public:
    float scroll_x = 0, scroll_y = 0, step_x = 0, step_y = 0, drag_dx = 0, drag_dy = 0, trim_dx = 0;

    friend bool operator==(const AutoScrollValue&, const AutoScrollValue&) = default;
};

class EditorRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE morvane::ui::qt::EditorLayoutValue layout(float window_width, float height, float library_width,
                                                          float inspector_width, float agent_width,
                                                          float timeline_height, bool agent_open, float header_height,
                                                          float margin, float grip) const;
    // `lead`: the grip's panel is before it (dragging right or down grows it).
    Q_INVOKABLE float grip_value(bool lead, float press_value, float press_pointer, float pointer, float min_value,
                                 float max_value) const;

    Q_INVOKABLE QString export_label(bool running, float progress) const;
    Q_INVOKABLE QString project_title(bool dirty, const QString& file_stem, const QString& project_name) const;
    // The brand's distance from the bar's left edge on this platform.
    Q_INVOKABLE float title_bar_lead(bool native_window_buttons, float padding) const;
    Q_INVOKABLE bool starts_window_drag(float press_x, float press_y, float x, float y) const;
    Q_INVOKABLE bool save_enabled(bool dirty, bool has_path) const;
    Q_INVOKABLE bool open_recent_enabled(int recent_count) const;
    // A list of {label, value} objects, one per information row.
    Q_INVOKABLE QVariantList project_info_rows(const morvane::ui::qt::ProjectRow& project, const QString& file_stem,
                                               const QString& path) const;

    Q_INVOKABLE double preview_wheel_zoom(double zoom, double delta_y) const;
    // `modifiers` are the wheel event's Qt::KeyboardModifiers.
    Q_INVOKABLE bool preview_wheel_zooms(int modifiers) const;
    // A Qt::CursorShape.
    Q_INVOKABLE int preview_cursor(bool dragging, int gesture_kind, bool hovering, int hover_zone,
                                   int gesture_zone) const;

    Q_INVOKABLE int snap_distance(float zoom, bool snap) const;
    Q_INVOKABLE int drag_target_row(int track_index, double drag_dy, double row_pitch, double track_height) const;
    Q_INVOKABLE bool point_in_rect(float x, float y, float left, float top, float width, float height) const;
    Q_INVOKABLE float min_scroll(float visible, float content) const;
    Q_INVOKABLE morvane::ui::qt::AutoScrollValue auto_scroll_tick(float scroll_x, float scroll_y, float dx, float dy,
                                                                  float min_x, float min_y, float drag_dx,
                                                                  float drag_dy, float trim_dx, bool dragging,
                                                                  bool trimming) const;
};

}  // namespace morvane::ui::qt
