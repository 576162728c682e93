#pragma once
// The toolbar's zoom numbers for QML: the slider position of a zoom and back,
// the -/+ steps and the Fit zoom. Nothing is installed here; the answers come
// straight from the Qt-free functions.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

namespace morvane::ui::qt {

class ZoomSliderLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ZoomSliderLib(QObject* parent = nullptr);

    // Slider positions run from 0 to 100; zooms are pixels per tick.
    Q_INVOKABLE float position_of(float zoom) const;
    Q_INVOKABLE float zoom_at(float position) const;
    Q_INVOKABLE float stepped(float position, int steps) const;
    Q_INVOKABLE float fit_zoom(int duration_ticks, float viewport_width) const;
};

}  // namespace morvane::ui::qt
