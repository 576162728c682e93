/*
 * Turns a key press in the window into a shortcut decision, and works out the width of a split
 * panel during a drag. A key is first reduced to a short text, then judged by
 * geometry::decide_shortcut together with the held modifiers and the dialogs, errors and exports
 * now in progress. WindowRules looks up the shared globals through its QML engine at the first key
 * and reuses them afterwards.
 */
#include "morvane/ui/qt/window_rules.hpp"

#include <QQmlEngine>
#include <string_view>

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

// Decisions leave here as plain ints and are read back as WindowRules values, so both enums must
// number their entries alike. These checks stop the build when one of the compared entries shifts.
static_assert(static_cast<int>(geometry::ShortcutAction::seek_end) == WindowRules::SeekEnd);
static_assert(static_cast<int>(geometry::ShortcutAction::nudge) == WindowRules::Nudge);
static_assert(static_cast<int>(geometry::KeyResult::accept_if_nudged) == WindowRules::AcceptIfNudged);

// Named keys are matched before the text is looked at, because their text is a control character
// or empty: Return gives a carriage return, the arrows give nothing. Return and Enter share one
// result.
QString shortcut_key_text(int key, const QString& text, bool shift) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return QString(QChar(geometry::kKeyReturn));
        case Qt::Key_Backspace: return QString(QChar(geometry::kKeyBackspace));
        case Qt::Key_Escape: return QString(QChar(geometry::kKeyEscape));
        case Qt::Key_Delete: return QString(QChar(geometry::kKeyDelete));
        case Qt::Key_Space: return QString(QChar(geometry::kKeySpace));
        case Qt::Key_Up: return QString(QChar(geometry::kKeyUp));
        case Qt::Key_Down: return QString(QChar(geometry::kKeyDown));
        case Qt::Key_Left: return QString(QChar(geometry::kKeyLeft));
        case Qt::Key_Right: return QString(QChar(geometry::kKeyRight));
        case Qt::Key_Home: return QString(QChar(geometry::kKeyHome));
        case Qt::Key_End: return QString(QChar(geometry::kKeyEnd));
        default: break;
    }
    // Typed text wins over the key code, since it already reflects the keyboard layout and Shift.
    const bool printable = text.size() == 1 && text.front() >= QChar(0x20) && text.front() != QChar(0x7F);
    if (printable) return text;
    // With Control held the text is often a control character, so the letter is rebuilt from the
    // key code. Control+S arrives as 0x13; Key_S - Key_A is 18, and 'a' + 18 gives 's', or 'S'
    // with Shift.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const char16_t base = shift ? u'A' : u'a';
        return QString(QChar(static_cast<char16_t>(base + (key - Qt::Key_A))));
    }
    return text;
}

ShortcutDecision decide_window_key(const Globals& globals, int key, const QString& text, int modifiers) {
    const auto flags = Qt::KeyboardModifiers::fromInt(modifiers);
    const geometry::KeyModifiers held{.alt = flags.testFlag(Qt::AltModifier),
                                      .control = flags.testFlag(Qt::ControlModifier),
                                      .shift = flags.testFlag(Qt::ShiftModifier),
                                      .meta = flags.testFlag(Qt::MetaModifier)};
    // Read anew for each key, so a dialog opened since the last press counts. The three globals
    // used here must be set.
    const geometry::ShortcutContext context{
        .settings_open = globals.app_state->settings_open(),
        .close_pending = globals.app_state->close_pending(),
        .session_error = !globals.editor_store->session_error().isEmpty(),
        .confirm_delete_open = globals.app_state->confirm_delete_open(),
        .relink_dialog_open = globals.app_state->relink_dialog_open(),
        .export_dialog_open = globals.app_state->export_dialog_open(),
        .export_running = globals.export_backend->running(),
        .canvas_dialog_open = globals.app_state->canvas_dialog_open(),
    };
    const QString key_text = shortcut_key_text(key, text, held.shift);
    // The view borrows key_text's buffer, so that string has to be a named local that outlives the
    // call.
    const auto decision = geometry::decide_shortcut(
        std::u16string_view(reinterpret_cast<const char16_t*>(key_text.utf16()), key_text.size()), held, context);
    return {.action = static_cast<int>(decision.action),
            .result = static_cast<int>(decision.result),
            .nudge_dx = decision.nudge_dx,
            .nudge_dy = decision.nudge_dy,
            .step_if_not_nudged = decision.step_if_not_nudged};
}

WindowRules::WindowRules(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

WindowRules* WindowRules::create(QQmlEngine* engine, QJSEngine*) { return new WindowRules(engine); }

ShortcutDecision WindowRules::decide(int key, const QString& text, int modifiers) {
    if (engine_.isNull()) return {.action = None, .result = Reject};
    if (!resolved_) {
        // Set before the lookup, so globals_of runs once whatever it returns.
        resolved_ = true;
        globals_ = globals_of(*engine_);
    }
    return decide_window_key(globals_, key, text, modifiers);
}

float WindowRules::split_panel_width(float press_width, float press_x, float pointer_window_x, float min_width,
                                     float max_width) const {
    return geometry::split_panel_width(press_width, press_x, pointer_window_x, min_width, max_width);
}

}  // namespace morvane::ui::qt
