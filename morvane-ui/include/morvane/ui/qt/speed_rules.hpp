#pragma once
// The speed sections' numbers for QML: the rate and ramp presets, the
// fraction the reverse toggle re-sends, the ramp view's geometry and its
// effective-speed line. The answers come straight from the Qt-free functions.

#include "morvane/ui/qt/rows.hpp"

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QStringList>

namespace morvane::ui::qt {

// A speed as the fraction the edit worker takes.
struct SpeedFractionRecord {
    Q_GADGET
    QML_VALUE_TYPE(speed_fraction)
    Q_PROPERTY(int num MEMBER num)
    Q_PROPERTY(int den MEMBER den)

public:
    int num = 1;
    int den = 1;

    friend bool operator==(const SpeedFractionRecord&, const SpeedFractionRecord&) = default;
};

class SpeedLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList rate_labels READ rate_labels CONSTANT)
    Q_PROPERTY(QStringList ramp_labels READ ramp_labels CONSTANT)

public:
    explicit SpeedLib(QObject* parent = nullptr);

    // The preset label of a speed, or "" when it is none.
    Q_INVOKABLE QString label_of(double speed) const;
    Q_INVOKABLE int num_of(const QString& label) const;
    Q_INVOKABLE int den_of(const QString& label) const;
    Q_INVOKABLE morvane::ui::qt::SpeedFractionRecord reverse_fraction(double speed) const;
    // The key a chosen ramp preset sends; "" removes the ramp.
    Q_INVOKABLE QString ramp_key(const QString& label) const;
    // The label of the preset the clip's ramp is; "" for a ramp of its own.
    Q_INVOKABLE QString ramp_label_of(const morvane::ui::qt::ClipRow& clip) const;

    Q_INVOKABLE double speed_height(double speed) const;
    Q_INVOKABLE double bar_x(int index, double view_width) const;
    Q_INVOKABLE double bar_width(double view_width) const;
    Q_INVOKABLE double handle_x(double tick, double view_width) const;
    Q_INVOKABLE double handle_y(double speed) const;
    Q_INVOKABLE double drag_speed(double pointer_y) const;
    Q_INVOKABLE QString effective_speed_text(float average) const;

    QStringList rate_labels() const { return rate_labels_; }
    QStringList ramp_labels() const { return ramp_labels_; }

private:
    QStringList rate_labels_;
    QStringList ramp_labels_;
};

}  // namespace morvane::ui::qt
