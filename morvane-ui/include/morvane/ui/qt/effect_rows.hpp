#pragma once
// The effect parameter rows' numbers for QML, straight from the Qt-free
// functions.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>

namespace morvane::ui::qt {

class EffectRowLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit EffectRowLib(QObject* parent = nullptr);

    Q_INVOKABLE float param_step(float minimum, float maximum) const;
    Q_INVOKABLE float param_reset(float minimum, float maximum) const;
};

}  // namespace morvane::ui::qt
