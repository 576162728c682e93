#include "morvane/ui/shell/typed_values.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QTouchEvent>

#include "morvane/ui/qt/timeline_actions.hpp"
#include "morvane/ui/qt/window_rules.hpp"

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

// Hands the undo and redo keys of a field that holds nothing typed to the
// editor's history, before the field sees them. The field keeps the keys:
// with nothing typed there is nothing to commit, and the user goes on
// typing where they were, into the field that now shows the value after
// the undo.
class HistoryKeyWatcher final : public QObject {
public:
    HistoryKeyWatcher(QQuickWindow& window, const qt::Globals& globals)
        : QObject(&window), window_(&window), globals_(globals) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::KeyPress && pass_to_history(static_cast<QKeyEvent&>(*event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    bool pass_to_history(QKeyEvent& event) {
        const QQuickItem* field = window_->activeFocusItem();
        if (!commits_on_focus_loss(field) || globals_.timeline_actions == nullptr) return false;
        // A field that does not say whether something typed waits keeps
        // every key: it may hold typing an undo would lose.
        const QVariant typed = field->property("typed");
        if (!typed.isValid() || typed.toBool()) return false;
        const int modifiers = static_cast<int>(event.modifiers().toInt());
        const int action = qt::decide_window_key(globals_, event.key(), event.text(), modifiers).action;
        if (action == qt::WindowRules::Undo) {
            globals_.timeline_actions->undo();
        } else if (action == qt::WindowRules::Redo) {
            globals_.timeline_actions->redo();
        } else {
            return false;
        }
        return true;
    }

    QQuickWindow* window_;
    qt::Globals globals_;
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

void pass_history_keys_from_fields(QQuickWindow& window, const qt::Globals& globals) {
    window.installEventFilter(new HistoryKeyWatcher(window, globals));
}

}  // namespace morvane::ui::shell
