#pragma once
// The clip views' and the timeline gestures' decisions with numbers in them,
// asked from QML (see geometry/clip_gestures.hpp): pointer travel in ticks,
// the library drop's tick and row, the marquee's start and span, trim handle
// widths and what a clip's label strip shows.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>

namespace morvane::ui::qt {

// What a marquee covers (see geometry::marquee_span).
struct MarqueeSpanValue {
    Q_GADGET
    QML_VALUE_TYPE(marquee_span)
    Q_PROPERTY(int from_tick MEMBER from_tick)
    Q_PROPERTY(int to_tick MEMBER to_tick)
    Q_PROPERTY(float top_row MEMBER top_row)
    Q_PROPERTY(float bottom_row MEMBER bottom_row)

public:
    int from_tick = 0, to_tick = 0;
    float top_row = 0, bottom_row = 0;

    friend bool operator==(const MarqueeSpanValue&, const MarqueeSpanValue&) = default;
};

class ClipRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE int travel_ticks(double travel, double zoom) const;
    Q_INVOKABLE int drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) const;
    Q_INVOKABLE int drop_row(double pointer_y, double lanes_y, double scroll_y, double row_pitch) const;
    Q_INVOKABLE bool marquee_started(float anchor_x, float anchor_y, float x, float y) const;
    Q_INVOKABLE morvane::ui::qt::MarqueeSpanValue marquee_span(float anchor_x, float anchor_y, float x, float y,
                                                               float zoom, float row_pitch) const;
    Q_INVOKABLE float trim_handle_width(float clip_width) const;
    Q_INVOKABLE bool shows_label_strip(float clip_width) const;
    Q_INVOKABLE bool shows_badges(float clip_width) const;
    Q_INVOKABLE bool shows_duration(float clip_width) const;
    Q_INVOKABLE float label_name_width(float natural_width, float clip_width) const;
    // 0 none, 1 muted, 2 gain, 3 fades at unity gain, 4 keyframed volume.
    Q_INVOKABLE int audio_badge(bool volume_keyframed, float gain, float fade_in, float fade_out) const;
    Q_INVOKABLE QString gain_badge_text(float gain) const;
    Q_INVOKABLE bool is_generated_item(const QString& key) const;
};

}  // namespace morvane::ui::qt
