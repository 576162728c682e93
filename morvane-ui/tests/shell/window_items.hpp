// Finding the items of a window's visual tree in the shell's end-to-end
// tests: what loaders and repeaters create is not always a QObject child.
#pragma once

#include <QMetaObject>
#include <QQuickItem>

#include <functional>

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

}  // namespace morvane::ui::shell::test
