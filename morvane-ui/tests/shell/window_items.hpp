// Finding the items of a window's visual tree in the shell's end-to-end
// tests: what loaders and repeaters create is not always a QObject child.
#pragma once

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace morvane::ui::shell::test {

// The first item at or below `root`, depth first, that `match` accepts.
inline QQuickItem* find_item(QQuickItem* root, const std::function<bool(QQuickItem*)>& match) {
    if (match(root)) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = find_item(child, match)) return found;
    }
    return nullptr;
}

// The first item at or below `root` with the object name `name`.
inline QQuickItem* find_item(QQuickItem* root, const char* name) {
    return find_item(root, [name](QQuickItem* item) { return item->objectName() == QLatin1String(name); });
}

// Item `index` of the repeater that `owner` exposes as `repeater`.
inline QQuickItem* repeated(QObject* owner, const char* repeater, int index) {
    auto* items = qvariant_cast<QQuickItem*>(owner->property(repeater));
    if (items == nullptr) return nullptr;
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(items, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// The program's window root, created in `engine`, sized and shown; call it
// through ASSERT_NO_FATAL_FAILURE.
inline void show_app_window(QQmlEngine& engine, QSize size, std::unique_ptr<QQuickWindow>& window) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Morvane/AppWindow.qml")));
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->resize(size);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

}  // namespace morvane::ui::shell::test
