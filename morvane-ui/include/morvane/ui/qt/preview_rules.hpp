#pragma once
// The preview panel's and the full-screen preview's decisions with numbers in
// them, asked from QML (see geometry/preview_panel.hpp).

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "morvane/ui/qt/records.hpp"

namespace morvane::ui::qt {

class PreviewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The canvas at zoom 1 inside the view (the full-screen frame box too).
    Q_INVOKABLE QSizeF fit(float view_width, float view_height, float canvas_width, float canvas_height) const;
    // A wheel event's delta in logical pixels (see geometry::wheel_pixels).
    Q_INVOKABLE QPointF wheel_pixels(QPointF angle_delta, QPointF pixel_delta) const;
    // 0 none, 1 to 4 the corners, 5 the rotation handle, 6 the anchor mark.
    Q_INVOKABLE int zone_at(const morvane::ui::qt::PreviewSelectionBox& box, float x, float y) const;
    Q_INVOKABLE QString zoom_label(double zoom) const;
    Q_INVOKABLE bool zoom_badge_filled(double zoom) const;
    Q_INVOKABLE QString rotation_label(double rotation) const;
    Q_INVOKABLE double scrub_value(int playhead, int duration_ticks) const;
    Q_INVOKABLE int scrub_playhead(double value, int duration_ticks) const;
    // The idle count after one auto-hide tick of the full-screen controls,
    // and whether that count hides them.
    Q_INVOKABLE int next_idle_ticks(int idle_ticks, bool bar_hovered) const;
    Q_INVOKABLE bool controls_hidden(int idle_ticks) const;
};

}  // namespace morvane::ui::qt
