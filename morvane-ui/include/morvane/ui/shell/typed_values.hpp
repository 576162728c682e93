#pragma once
// A value the user typed counts from the moment it is on screen. The fields
// send what they hold when they lose the keyboard focus, so every action
// other than typing into the field (a shortcut, a click elsewhere, the
// window's close, a termination signal) first gives the focus back to the
// window root: the field commits, and its edit is sent to the worker before
// the action's own request.

#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/stores.hpp"

#include <QPointer>

class QQuickWindow;

namespace morvane::ui::shell {

// Takes the keyboard focus back to the window root (AppState.focus_request),
// which makes a field that holds typed text commit it now. Does nothing
// without the state or off the interface's thread.
void commit_typed_value(qt::AppState* app_state);

// From now on a press anywhere in `window` outside the field that holds the
// keyboard focus commits that field's text before the press is delivered,
// so what the press starts (a library tile's edit, a toolbar button)
// follows the typed value's edit. Only a field whose value counts when it
// loses the focus (QML property `commits_on_focus_loss: true`) gives up its
// keys so; any other keeps them. The watcher belongs to `window`.
void commit_typed_value_on_presses(QQuickWindow& window, QPointer<qt::AppState> app_state);

// From now on a key the window's shortcuts take for undo or redo, pressed
// in such a field while nothing typed waits in it (its QML property `typed`
// is false), is the editor's undo or redo: the field would take it as an
// undo of its own that has nothing to take back, and the keyboard user could
// not undo without a click elsewhere. The field keeps the keyboard focus and
// shows the value after it. With typing waiting the field keeps the key and
// takes back the typing. The watcher belongs to `window`.
void pass_history_keys_from_fields(QQuickWindow& window, const qt::Globals& globals);

}  // namespace morvane::ui::shell
