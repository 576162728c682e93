#pragma once
// The timeline overlays' decisions with numbers in them, asked from QML (see
// geometry/timeline_overlays.hpp): transition pill width and edge drag, and
// the trim tooltip's change.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>

namespace morvane::ui::qt {

class OverlayRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE float transition_pill_width(int duration, float zoom) const;
    Q_INVOKABLE int resized_transition_duration(double pointer_x, double press_x, double zoom, int base_duration) const;
    Q_INVOKABLE QString trim_change_text(int new_duration, int origin_duration) const;
};

}  // namespace morvane::ui::qt
