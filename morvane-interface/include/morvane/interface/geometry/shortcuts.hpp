#pragma once
// The editor's keyboard shortcuts as one decision: which action a key press
// asks for, given which dialogs are open. An open dialog or message takes the
// key first and swallows every key it has no use for, so no editor shortcut
// fires behind it. The caller carries the action out; nothing is changed here.

#include <string_view>

namespace morvane::ui::geometry {

// Texts of the named keys. Letters and other printable keys use the typed
// character itself (a shifted letter is its capital).
inline constexpr char16_t kKeyReturn = u'\u000A';
inline constexpr char16_t kKeyBackspace = u'\u0008';
inline constexpr char16_t kKeyEscape = u'\u001B';
inline constexpr char16_t kKeyDelete = u'\u007F';
inline constexpr char16_t kKeySpace = u' ';
inline constexpr char16_t kKeyUp = u'\uF700';
inline constexpr char16_t kKeyDown = u'\uF701';
inline constexpr char16_t kKeyLeft = u'\uF702';
inline constexpr char16_t kKeyRight = u'\uF703';
inline constexpr char16_t kKeyHome = u'\uF729';
inline constexpr char16_t kKeyEnd = u'\uF72B';

struct KeyModifiers {
    bool alt = false;
    bool control = false;
    bool shift = false;
    bool meta = false;
};

// What the window shows when the key arrives.
struct ShortcutContext {
    bool settings_open = false;
    bool close_pending = false;  // the launch screen is up
    bool session_error = false;  // a message is shown
    bool confirm_delete_open = false;
    bool relink_dialog_open = false;
    bool export_dialog_open = false;
    bool export_running = false;
    bool canvas_dialog_open = false;
};

enum class ShortcutAction {
    none,
    // dialogs
    save_and_close_settings,
    new_project,
    open_project,
    clear_session_error,
    close_confirm_delete,
    close_relink_dialog,
    reset_and_close_export,
    close_canvas_dialog,
    // command group
    save,
    save_as,
    split_at_playhead,
    redo,
    undo,
    copy_selected,
    paste_at_playhead,
    duplicate_selected,
    toggle_loop,
    // alt group
    clear_range,
    // plain group
    delete_selected,
    clear_selection,
    toggle_play,
    shuttle_reverse,
    pause,
    shuttle_forward,
    set_range_in,
    set_range_out,
    add_marker_at_playhead,
    nudge,
    seek_start,
    seek_end,
};

// Whether the key is consumed. The arrows up and down are consumed only when
// the nudge moved a clip; otherwise they travel on.
enum class KeyResult { accept, reject, accept_if_nudged };

struct ShortcutDecision {
    ShortcutAction action = ShortcutAction::none;
    KeyResult result = KeyResult::reject;
    // For `nudge`: canvas pixels to move the selected clip by, and the
    // playhead step (in ticks) to take instead when no clip moved (0: none).
    float nudge_dx = 0.0f;
    float nudge_dy = 0.0f;
    int step_if_not_nudged = 0;

    friend bool operator==(const ShortcutDecision&, const ShortcutDecision&) = default;
};

// The decision for one key press. `text` is the key's text (a named key's
// text from the constants above); held keys repeat their action.
ShortcutDecision decide_shortcut(std::u16string_view text, KeyModifiers modifiers, const ShortcutContext& context);

}  // namespace morvane::ui::geometry
