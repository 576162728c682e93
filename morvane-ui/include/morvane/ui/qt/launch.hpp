#pragma once
// The launch screen's numbers for QML: how many recent rows to list, how
// high the list is and how far a wheel scrolls it, the count badge's text,
// when a press on the header starts moving the window and how wide the first
// start card is. The answers come straight from the Qt-free functions.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QString>

namespace morvane::ui::qt {

class LaunchLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LaunchLib(QObject* parent = nullptr);

    Q_INVOKABLE int shown_recent_rows(int count) const;
    Q_INVOKABLE QString recent_badge_text(int count) const;
    Q_INVOKABLE float recent_list_content_height(int count) const;
    Q_INVOKABLE float recent_list_min_height(int count) const;
    Q_INVOKABLE float recent_list_scrolled(float offset, float pixels, float content_height, float view_height) const;
    Q_INVOKABLE bool starts_window_drag(float dx, float dy) const;
    Q_INVOKABLE float first_card_width(float content_width, float first_card_min_width) const;
};

}  // namespace morvane::ui::qt
