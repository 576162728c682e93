/*
 * Maps a key press and its modifiers to an action, without carrying it out. An open dialog or
 * pending state is consulted first and swallows the keys it does not use, so nothing reaches the
 * editor behind it. Otherwise the command shortcuts, the Alt shortcut and the plain keys are tried
 * in that order.
 */
#include "morvane/interface/geometry/shortcuts.hpp"

namespace morvane::ui::geometry {

namespace {

using enum ShortcutAction;

// Matches exactly one UTF-16 unit; the size test also keeps front() from being called on empty
// text.
bool is(std::u16string_view text, char16_t key) { return text.size() == 1 && text.front() == key; }

// A letter shortcut answers to both cases.
bool letter(std::u16string_view text, char16_t lower) {
    // Needs a lowercase a to z for lower, since the capital is found by offset: u's' gives u'S'.
    return is(text, lower) || is(text, static_cast<char16_t>(lower - u'a' + u'A'));
}

ShortcutDecision accept(ShortcutAction action) { return {.action = action, .result = KeyResult::accept}; }

// Consumes the key without an action, unlike kReject, which reports that no shortcut matched.
constexpr ShortcutDecision kSwallow{.action = none, .result = KeyResult::accept};
constexpr ShortcutDecision kReject{};

ShortcutDecision command_group(std::u16string_view text, bool shift) {
    if (letter(text, u's')) return accept(shift ? save_as : save);
    if (letter(text, u'o')) return accept(open_project);
    if (letter(text, u'n')) return accept(new_project);
    if (letter(text, u'b')) return accept(split_at_playhead);
    // Has to precede the undo test, which would otherwise claim a lowercase z arriving with shift
    // held.
    if (letter(text, u'z') && shift) return accept(redo);
    // A capital Z without shift (caps lock) is neither undo nor redo.
    if (is(text, u'z')) return accept(undo);
    if (letter(text, u'c')) return accept(copy_selected);
    if (letter(text, u'v')) return accept(paste_at_playhead);
    if (letter(text, u'd')) return accept(duplicate_selected);
    if (letter(text, u'l')) return accept(toggle_loop);
    return kReject;
}

// The step is the fallback for when the nudge moves nothing; 0 means there is none.
ShortcutDecision nudge_decision(float dx, float dy, int step, KeyResult result) {
    return {.action = nudge, .result = result, .nudge_dx = dx, .nudge_dy = dy, .step_if_not_nudged = step};
}

ShortcutDecision plain_group(std::u16string_view text, bool shift) {
    // Shift widens the nudge only; the frame step stays one tick.
    const float distance = shift ? 10.0f : 1.0f;
    if (is(text, kKeyDelete) || is(text, kKeyBackspace)) return accept(delete_selected);
    if (is(text, kKeyEscape)) return accept(clear_selection);
    if (is(text, kKeySpace)) return accept(toggle_play);
    if (letter(text, u'j')) return accept(shuttle_reverse);
    if (letter(text, u'k')) return accept(pause);
    if (letter(text, u'l')) return accept(shuttle_forward);
    if (letter(text, u'i')) return accept(set_range_in);
    if (letter(text, u'o')) return accept(set_range_out);
    if (letter(text, u'm')) return accept(add_marker_at_playhead);
    // Left and right are accepted either way, as they can step a frame. Up and down have no such
    // fallback, so their acceptance depends on the nudge.
    if (is(text, kKeyLeft)) return nudge_decision(-distance, 0.0f, -1, KeyResult::accept);
    if (is(text, kKeyRight)) return nudge_decision(distance, 0.0f, 1, KeyResult::accept);
    if (is(text, kKeyUp)) return nudge_decision(0.0f, -distance, 0, KeyResult::accept_if_nudged);
    if (is(text, kKeyDown)) return nudge_decision(0.0f, distance, 0, KeyResult::accept_if_nudged);
    if (is(text, kKeyHome)) return accept(seek_start);
    if (is(text, kKeyEnd)) return accept(seek_end);
    return kReject;
}

}  // namespace

// The order of the checks is the priority between states that are open at once: settings come
// before everything else, and a session error comes before a pending close.
ShortcutDecision decide_shortcut(std::u16string_view text, KeyModifiers modifiers, const ShortcutContext& context) {
    const bool command = modifiers.control || modifiers.meta;
    const bool escape = is(text, kKeyEscape);
    const bool escape_or_return = escape || is(text, kKeyReturn);

    if (context.settings_open) return escape ? accept(save_and_close_settings) : kSwallow;
    // While a close is pending, only the new and open commands get through.
    if (context.close_pending && !context.session_error) {
        if (command && letter(text, u'n')) return accept(new_project);
        if (command && letter(text, u'o')) return accept(open_project);
        return kSwallow;
    }
    if (context.session_error) return escape_or_return ? accept(clear_session_error) : kSwallow;
    if (context.confirm_delete_open) return escape ? accept(close_confirm_delete) : kSwallow;
    if (context.relink_dialog_open) return escape_or_return ? accept(close_relink_dialog) : kSwallow;
    if (context.export_dialog_open) {
        // The dialog stays up while its job runs.
        return escape && !context.export_running ? accept(reset_and_close_export) : kSwallow;
    }
    if (context.canvas_dialog_open) return escape ? accept(close_canvas_dialog) : kSwallow;

    // An unmatched command key ends here and does not fall through to the plain keys, so Ctrl+J
    // does not shuttle. Alt with a letter other than x does fall through and acts like the plain
    // key.
    if (command) return command_group(text, modifiers.shift);
    if (modifiers.alt && letter(text, u'x')) return accept(clear_range);
    return plain_group(text, modifiers.shift);
}

}  // namespace morvane::ui::geometry
