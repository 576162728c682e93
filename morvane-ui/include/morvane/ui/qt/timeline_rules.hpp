#pragma once
// The timeline panel's decisions with numbers in them, asked from QML (see
// geometry/timeline_view.hpp): content size, scroll limits, the wheel over
// the lanes, the edge auto-scroll speed, the ruler's tick under a press and
// the ticks whose clips the lanes draw.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

namespace morvane::ui::qt {

// What a wheel turn over the lanes asks for (see geometry::timeline_wheel).
struct TimelineWheelValue {
    Q_GADGET
    QML_VALUE_TYPE(timeline_wheel)
    Q_PROPERTY(bool zooms MEMBER zooms)
    Q_PROPERTY(float zoom MEMBER zoom)
    Q_PROPERTY(float anchor_tick MEMBER anchor_tick)
    Q_PROPERTY(float scroll_x MEMBER scroll_x)
    Q_PROPERTY(float scroll_y MEMBER scroll_y)

public:
    bool zooms = false;
    float zoom = 0, anchor_tick = 0, scroll_x = 0, scroll_y = 0;

    friend bool operator==(const TimelineWheelValue&, const TimelineWheelValue&) = default;
};

// Ticks `first` to `last`, both included (see geometry::TickSpan).
struct TickSpanValue {
    Q_GADGET
    QML_VALUE_TYPE(tick_span)
    Q_PROPERTY(int first MEMBER first)
    Q_PROPERTY(int last MEMBER last)

public:
    int first = 0, last = -1;

    friend bool operator==(const TickSpanValue&, const TickSpanValue&) = default;
};

class TimelineRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Every tick: what a lane or clip draws when no panel limits it.
    Q_PROPERTY(morvane::ui::qt::TickSpanValue every_tick READ every_tick CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE float content_width(int duration_ticks, int rate_num, int rate_den, float zoom) const;
    Q_INVOKABLE float content_height(int track_count, float track_height, float spacing) const;
    Q_INVOKABLE float wheel_pixels(float pixel_delta, float angle_delta) const;
    Q_INVOKABLE float clamp_scroll(float offset, float min_offset) const;
    // `modifiers` are the wheel event's Qt::KeyboardModifiers.
    Q_INVOKABLE morvane::ui::qt::TimelineWheelValue wheel(float zoom, float scroll_x, float scroll_y,
                                                          float min_scroll_x, float min_scroll_y, float pointer_x,
                                                          float delta_x, float delta_y, int modifiers) const;
    Q_INVOKABLE float edge_scroll_step(float pointer, float start, float extent) const;
    Q_INVOKABLE int ruler_tick_at(float x, float scroll_x, float zoom) const;
    // The span `current` kept, or the new one (see geometry::drawn_tick_span).
    Q_INVOKABLE morvane::ui::qt::TickSpanValue drawn_tick_span(morvane::ui::qt::TickSpanValue current, float scroll_x,
                                                               float viewport_width, float zoom) const;

    static TickSpanValue every_tick();
};

}  // namespace morvane::ui::qt
