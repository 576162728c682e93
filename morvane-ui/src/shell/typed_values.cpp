#include "morvane/ui/shell/typed_values.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTouchEvent>

namespace morvane::ui::shell {
namespace {

// Whether `item` takes typed text: the inspector's number and text boxes
// are Qt Quick's text inputs and edits.
bool takes_typed_text(const QQuickItem* item) {
    return item != nullptr && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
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
        if (!takes_typed_text(field) || event.points().isEmpty()) return;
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
