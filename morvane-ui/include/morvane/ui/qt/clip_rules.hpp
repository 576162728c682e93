#pragma once
// The clip views' and the timeline gestures' decisions with numbers in them,
// asked from QML (see geometry/clip_gestures.hpp): pointer travel in ticks,
// whether a release was a click, the library drop's tick and row, the
// marquee's start and span, trim handle widths and what a clip's label strip
// shows; and ClipLayout, one per clip view, which keeps the decisions that
// follow a clip's width as properties.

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
    Q_INVOKABLE bool within_click(float press_x, float press_y, float x, float y) const;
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

// The decisions that follow one clip view's width, as properties of an
// object the view holds. A zoom step changes the width of every clip: asked
// through the invokables above, each decision of each clip made the script
// engine allocate a method object (and later collect it), which cost more
// than the rest of the step. Here a width is one property write, and only
// the values that changed tell their listeners.
class ClipLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs: the clip's width, its name's natural width, its fades in
    // seconds and its length in seconds.
    Q_PROPERTY(double clip_width READ clip_width WRITE set_clip_width NOTIFY clip_width_changed)
    Q_PROPERTY(double name_width READ name_width WRITE set_name_width NOTIFY name_width_changed)
    Q_PROPERTY(double fade_in READ fade_in WRITE set_fade_in NOTIFY fade_in_changed)
    Q_PROPERTY(double fade_out READ fade_out WRITE set_fade_out NOTIFY fade_out_changed)
    Q_PROPERTY(double duration_secs READ duration_secs WRITE set_duration_secs NOTIFY duration_secs_changed)
    // Answers, as ClipRules and ClipDecorationRules give them.
    Q_PROPERTY(bool shows_label_strip READ shows_label_strip NOTIFY shows_label_strip_changed)
    Q_PROPERTY(bool shows_badges READ shows_badges NOTIFY shows_badges_changed)
    Q_PROPERTY(bool shows_duration READ shows_duration NOTIFY shows_duration_changed)
    Q_PROPERTY(float trim_handle_width READ trim_handle_width NOTIFY trim_handle_width_changed)
    Q_PROPERTY(float label_name_width READ label_name_width NOTIFY label_name_width_changed)
    Q_PROPERTY(float fade_in_width READ fade_in_width NOTIFY fade_in_width_changed)
    Q_PROPERTY(float fade_out_width READ fade_out_width NOTIFY fade_out_width_changed)

public:
    explicit ClipLayout(QObject* parent = nullptr);

    double clip_width() const { return clip_width_; }
    double name_width() const { return name_width_; }
    double fade_in() const { return fade_in_; }
    double fade_out() const { return fade_out_; }
    double duration_secs() const { return duration_secs_; }
    void set_clip_width(double value);
    void set_name_width(double value);
    void set_fade_in(double value);
    void set_fade_out(double value);
    void set_duration_secs(double value);

    bool shows_label_strip() const { return shows_label_strip_; }
    bool shows_badges() const { return shows_badges_; }
    bool shows_duration() const { return shows_duration_; }
    float trim_handle_width() const { return trim_handle_width_; }
    float label_name_width() const { return label_name_width_; }
    float fade_in_width() const { return fade_in_width_; }
    float fade_out_width() const { return fade_out_width_; }

signals:
    void clip_width_changed();
    void name_width_changed();
    void fade_in_changed();
    void fade_out_changed();
    void duration_secs_changed();
    void shows_label_strip_changed();
    void shows_badges_changed();
    void shows_duration_changed();
    void trim_handle_width_changed();
    void label_name_width_changed();
    void fade_in_width_changed();
    void fade_out_width_changed();

private:
    void update();

    double clip_width_ = 0, name_width_ = 0, fade_in_ = 0, fade_out_ = 0, duration_secs_ = 0;
    bool shows_label_strip_ = false, shows_badges_ = false, shows_duration_ = false;
    float trim_handle_width_ = 0, label_name_width_ = 0, fade_in_width_ = 0, fade_out_width_ = 0;
};

}  // namespace morvane::ui::qt
