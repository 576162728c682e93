#pragma once
// The window root's decisions with numbers in them, asked from QML: what a
// key press means (mapped from the toolkit's key to the shortcut table's key
// text, with which dialogs are open read from the other globals) and the
// width the split grip gives its panel. The window carries the action out.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "morvane/interface/geometry/shortcuts.hpp"
#include "morvane/interface/geometry/split_grip.hpp"
#include "morvane/ui/qt/globals.hpp"

class QJSEngine;
class QQmlEngine;

namespace morvane::ui::qt {

struct ShortcutDecision {
    Q_GADGET
    QML_VALUE_TYPE(shortcut_decision)
    Q_PROPERTY(int action MEMBER action)
    Q_PROPERTY(int result MEMBER result)
    Q_PROPERTY(float nudge_dx MEMBER nudge_dx)
    Q_PROPERTY(float nudge_dy MEMBER nudge_dy)
    Q_PROPERTY(int step_if_not_nudged MEMBER step_if_not_nudged)

public:
    int action = 0;  // WindowRules::Action
    int result = 0;  // WindowRules::Result
    float nudge_dx = 0.0f;
    float nudge_dy = 0.0f;
    int step_if_not_nudged = 0;

    friend bool operator==(const ShortcutDecision&, const ShortcutDecision&) = default;
};

class WindowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The actions, in the order of geometry::ShortcutAction.
    enum Action {
        None,
        SaveAndCloseSettings,
        NewProject,
        OpenProject,
        ClearSessionError,
        CloseConfirmDelete,
        CloseRelinkDialog,
        ResetAndCloseExport,
        CloseCanvasDialog,
        Save,
        SaveAs,
        SplitAtPlayhead,
        Redo,
        Undo,
        CopySelected,
        PasteAtPlayhead,
        DuplicateSelected,
        ToggleLoop,
        ClearRange,
        DeleteSelected,
        ClearSelection,
        TogglePlay,
        ShuttleReverse,
        Pause,
        ShuttleForward,
        SetRangeIn,
        SetRangeOut,
        AddMarkerAtPlayhead,
        Nudge,
        SeekStart,
        SeekEnd,
    };
    Q_ENUM(Action)
    // In the order of geometry::KeyResult.
    enum Result { Accept, Reject, AcceptIfNudged };
    Q_ENUM(Result)

    explicit WindowRules(QQmlEngine* engine, QObject* parent = nullptr);
    static WindowRules* create(QQmlEngine* engine, QJSEngine*);

    // What the press of `key` (a Qt::Key) with `text` and `modifiers` (the
    // event's Qt::KeyboardModifiers) asks for, with the dialogs open now.
    Q_INVOKABLE morvane::ui::qt::ShortcutDecision decide(int key, const QString& text, int modifiers);

    // The panel width while the split grip is dragged (see geometry::split_panel_width).
    Q_INVOKABLE float split_panel_width(float press_width, float press_x, float pointer_window_x, float min_width,
                                        float max_width) const;

private:
    QPointer<QQmlEngine> engine_;
    Globals globals_;
    bool resolved_ = false;
};

// What the press of `key` with `text` and `modifiers` asks of the window,
// with the dialogs open now as the globals say (WindowRules.decide).
ShortcutDecision decide_window_key(const Globals& globals, int key, const QString& text, int modifiers);

// The shortcut table's text for a key press: the named keys' own texts,
// letters from the key and shift (the text a platform gives with control
// held is a control character), and otherwise the typed text.
QString shortcut_key_text(int key, const QString& text, bool shift);

}  // namespace morvane::ui::qt
