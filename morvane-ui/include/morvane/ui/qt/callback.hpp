#pragma once
// The slot behind one callback of a global: the shell installs one handler at
// start-up, the interface invokes it from bindings and gestures. Until a
// handler is installed (and for the callbacks nobody answers) an invocation
// does nothing and answers the zero value of its result, so the interface runs
// unchanged in tests and during start-up.

#include <functional>
#include <type_traits>
#include <utility>

#include <QList>
#include <QVariant>
#include <QVariantList>

namespace morvane::ui::qt {

template <typename Signature>
class Callback;

template <typename Result, typename... Args>
class Callback<Result(Args...)> {
public:
    using Handler = std::function<Result(Args...)>;

    // Puts the new handler in, then drops the one it replaced, so a handler
    // that owns resources releases them only once it can no longer be called.
    void install(Handler handler) {
        Handler replaced = std::exchange(handler_, std::move(handler));
        replaced = nullptr;
    }

    bool installed() const { return static_cast<bool>(handler_); }

    Result operator()(Args... args) const {
        if constexpr (std::is_void_v<Result>) {
            if (handler_) handler_(std::forward<Args>(args)...);
        } else {
            if (!handler_) return Result{};
            return handler_(std::forward<Args>(args)...);
        }
    }

private:
    Handler handler_;
};

// Writes value into field unless they are equal; tells whether it did, so a
// setter notifies only on a real change.
template <typename T>
bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// QML reads lists of records as variant lists of value types.
template <typename T>
QVariantList to_variant_list(const QList<T>& items) {
    QVariantList list;
    list.reserve(items.size());
    for (const T& item : items) list.push_back(QVariant::fromValue(item));
    return list;
}

// The records of a variant list that hold a T; others are skipped.
template <typename T>
QList<T> records_of(const QVariantList& list) {
    QList<T> items;
    items.reserve(list.size());
    for (const QVariant& value : list) {
        if (value.canConvert<T>()) items.push_back(value.value<T>());
    }
    return items;
}

}  // namespace morvane::ui::qt
