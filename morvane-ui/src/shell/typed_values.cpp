#include "morvane/ui/shell/typed_values.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTouchEvent>

namespace morvane::ui::shell {
namespace {

// Whether `item` is a field whose value counts when it loses the focus, as
// the inspector's boxes declare with `commits_on_focus_loss`. Any other
// field (the assistant's prompt, a list's search, a dialog's entry) keeps
// its keys on a press elsewhere: taking them would turn the next letters
// typed into the editor's shortcuts.
bool commits_on_focus_loss(const QQuickItem* item) {
    return item != nullptr && item->property("commits_on_focus_loss").toBool();
}

// Watches the presses of one window, before its items see them.
class PressWatcher final : public QObject {
public:
    PressWatcher(QQuickWindow& window, QPointer<qt::AppState> app_state)
        : QObject(&window), window_(&window), app_state_(std::move(app_state)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && is_press(*event)) commit_unless_inside(static_cast<QPointerEvent&>(*event));
        return QObject::eventFilter(watched, event);
    }

private:
    static bool is_press(const QEvent& event) {
        return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick ||
               event.type() == QEvent::TouchBegin || event.type() == QEvent::TabletPress;
    }

    // A press inside the field is typing (placing the cursor, selecting);
    // anywhere else it starts something else.
    void commit_unless_inside(const QPointerEvent& event) {
        QQuickItem* field = window_->activeFocusItem();
        if (!commits_on_focus_loss(field) || event.points().isEmpty()) return;
        const QPointF at = field->mapFromScene(event.points().front().scenePosition());
        if (field->contains(at)) return;
        commit_typed_value(app_state_.data());
    }

    QQuickWindow* window_;
    QPointer<qt::AppState> app_state_;
};

}  // namespace

void commit_typed_value(qt::AppState* app_state) {
    if (app_state == nullptr || QThread::currentThread() != app_state->thread()) return;
    // The window root answers every change of the counter at once, on this
    // thread: the field has committed when this returns.
    app_state->set_focus_request(app_state->focus_request() + 1);
}

void commit_typed_value_on_presses(QQuickWindow& window, QPointer<qt::AppState> app_state) {
    window.installEventFilter(new PressWatcher(window, std::move(app_state)));
}

}  // namespace morvane::ui::shell
