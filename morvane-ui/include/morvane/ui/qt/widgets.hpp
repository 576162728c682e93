#pragma once
// The shared widgets' numbers for QML: the overlay scroll bar asks these for
// its thumb and for the scroll position a press or drag requests. Nothing is
// installed here; the answers come straight from the Qt-free functions.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

#include "morvane/interface/widgets/scroll_bar.hpp"

namespace morvane::ui::qt {

// The thumb of a scroll bar along its axis.
struct ScrollThumbRecord {
    Q_GADGET
    QML_VALUE_TYPE(scroll_thumb)
    Q_PROPERTY(float length MEMBER length)
    Q_PROPERTY(float offset MEMBER offset)
    Q_PROPERTY(float free_track MEMBER free_track)

public:
    float length = 0.0f;
    float offset = 0.0f;
    float free_track = 0.0f;

    friend bool operator==(const ScrollThumbRecord&, const ScrollThumbRecord&) = default;
};

class ScrollBarLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScrollBarLib(QObject* parent = nullptr);

    // Lengths along the bar's axis; positions are 0 at the start and
    // -maximum at the end, as the scroll areas' content offsets.
    Q_INVOKABLE float maximum(float content_size, float viewport_size) const;
    Q_INVOKABLE morvane::ui::qt::ScrollThumbRecord thumb(float track_length, float content_size, float viewport_size,
                                                         float min_thumb_length, float position) const;
    Q_INVOKABLE float press_position(float track_length, float content_size, float viewport_size,
                                     float min_thumb_length, float position, float pointer) const;
    Q_INVOKABLE float drag_position(float track_length, float content_size, float viewport_size, float min_thumb_length,
                                    float start_position, float start_pointer, float pointer) const;
};

}  // namespace morvane::ui::qt
