// The shortcut table: dialogs take keys first and swallow the rest, then the
// command, alt and plain groups, with letters in both cases.

#include "morvane/interface/geometry/shortcuts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane::ui::geometry {
namespace {

using enum ShortcutAction;

// Modifier sets for the table. They only say which keys are held: the letter's case comes
// separately in the text, so a row can pair a small letter with shift or a capital without it.
constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kMeta{.meta = true};
constexpr KeyModifiers kControlShift{.control = true, .shift = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kAltShift{.alt = true, .shift = true};
// Designated initializers must follow the order in which the members are declared, so alt is named
// before control.
constexpr KeyModifiers kControlAlt{.alt = true, .control = true};

// With no flag set no dialog is open, and keys reach the command, alt and plain groups.
const ShortcutContext kEditor{};
const ShortcutContext kSettings{.settings_open = true};
const ShortcutContext kLaunch{.close_pending = true};
// Both flags are set to check precedence: the message has to take Return and swallow control+n,
// which the launch screen alone would turn into a new project.
const ShortcutContext kMessageOverLaunch{.close_pending = true, .session_error = true};
const ShortcutContext kMessage{.session_error = true};
const ShortcutContext kConfirm{.confirm_delete_open = true};
const ShortcutContext kRelink{.relink_dialog_open = true};
const ShortcutContext kExport{.export_dialog_open = true};
// A running job keeps the dialog open, so Escape is swallowed here while kExport closes on it.
const ShortcutContext kExportRunning{.export_dialog_open = true, .export_running = true};
const ShortcutContext kCanvas{.canvas_dialog_open = true};
// Settings over everything else: it is the first stage.
const ShortcutContext kSettingsOverMessage{.settings_open = true, .close_pending = true, .session_error = true};

// The parentheses select the constructor taking a count and a character, giving a string of one
// unit. Braces would make a string of two characters.
const std::u16string kEsc(1, kKeyEscape);
const std::u16string kRet(1, kKeyReturn);
const std::u16string kDel(1, kKeyDelete);
const std::u16string kBack(1, kKeyBackspace);
const std::u16string kSpc(1, kKeySpace);
const std::u16string kLeft(1, kKeyLeft);
const std::u16string kRight(1, kKeyRight);
const std::u16string kUp(1, kKeyUp);
const std::u16string kDown(1, kKeyDown);
const std::u16string kHome(1, kKeyHome);
const std::u16string kEnd(1, kKeyEnd);

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits only, as GoogleTest requires.
struct Case {
    const char* name;
    ShortcutContext context;
    std::u16string text;
    KeyModifiers modifiers;
    ShortcutDecision expected;
};

ShortcutDecision accepted(ShortcutAction action) { return {.action = action, .result = KeyResult::accept}; }
// Accepted with no action: the key is used up and goes no further, which is how an open dialog
// keeps keys from the editor behind it.
const ShortcutDecision kSwallowed = accepted(none);
// A default decision, for a key the table does not handle. It must stay distinct from kSwallowed,
// which also carries no action.
const ShortcutDecision kRejected{};

// Expected result of an arrow key. Left and right carry a step of -1 or 1 to use when nothing was
// nudged, so they are accepted either way. Up and down have a step of 0 and are accepted only if
// something was nudged. Positive dy points down.
ShortcutDecision nudged(float dx, float dy, int step, KeyResult result) {
    return {.action = nudge, .result = result, .nudge_dx = dx, .nudge_dy = dy, .step_if_not_nudged = step};
}

// The fixture holds no state, so the rows do not depend on each other or on their order.
class ShortcutTable : public testing::TestWithParam<Case> {};

TEST_P(ShortcutTable, DecidesTheAction) {
    const Case& c = GetParam();
    EXPECT_EQ(decide_shortcut(c.text, c.modifiers, c.context), c.expected);
}

// Objects in a file are initialized from top to bottom, so the contexts, keys and decisions copied
// here must stay above the table. Small z with shift and capital Z with shift both mean redo, but
// capital Z without shift is rejected, while O and V work without shift. A command key does not
// fall through to the other groups: control+space is rejected although space alone plays, and
// control+alt+x is rejected although alt+x clears the range. Alt+space does fall through and
// plays.
const Case kCases[] = {
    // Settings: Escape saves and closes, everything else is swallowed.
    {"SettingsEscapeSaves", kSettings, kEsc, kPlain, accepted(save_and_close_settings)},
    {"SettingsSpaceSwallowed", kSettings, kSpc, kPlain, kSwallowed},
    {"SettingsControlSSwallowed", kSettings, u"s", kControl, kSwallowed},
    {"SettingsBeforeMessage", kSettingsOverMessage, kRet, kPlain, kSwallowed},
    // Launch screen: only command+n and command+o.
    {"LaunchControlN", kLaunch, u"n", kControl, accepted(new_project)},
    {"LaunchMetaShiftN", kLaunch, u"N", {.shift = true, .meta = true}, accepted(new_project)},
    {"LaunchControlO", kLaunch, u"o", kControl, accepted(open_project)},
    {"LaunchPlainNSwallowed", kLaunch, u"n", kPlain, kSwallowed},
    {"LaunchSpaceSwallowed", kLaunch, kSpc, kPlain, kSwallowed},
    {"LaunchControlZSwallowed", kLaunch, u"z", kControl, kSwallowed},
    // A message, over the launch screen or the editor.
    {"MessageOverLaunchReturn", kMessageOverLaunch, kRet, kPlain, accepted(clear_session_error)},
    {"MessageOverLaunchControlNSwallowed", kMessageOverLaunch, u"n", kControl, kSwallowed},
    {"MessageEscape", kMessage, kEsc, kPlain, accepted(clear_session_error)},
    {"MessageSpaceSwallowed", kMessage, kSpc, kPlain, kSwallowed},
    {"MessageUndoSwallowed", kMessage, u"z", kControl, kSwallowed},
    // Confirm delete: Escape only; Return stays with the dialog.
    {"ConfirmEscape", kConfirm, kEsc, kPlain, accepted(close_confirm_delete)},
    {"ConfirmReturnSwallowed", kConfirm, kRet, kPlain, kSwallowed},
    {"ConfirmDeleteKeySwallowed", kConfirm, kDel, kPlain, kSwallowed},
    // Relink: Escape or Return.
    {"RelinkEscape", kRelink, kEsc, kPlain, accepted(close_relink_dialog)},
    {"RelinkReturn", kRelink, kRet, kPlain, accepted(close_relink_dialog)},
    {"RelinkLeftSwallowed", kRelink, kLeft, kPlain, kSwallowed},
    // Export: Escape closes unless a job runs.
    {"ExportEscape", kExport, kEsc, kPlain, accepted(reset_and_close_export)},
    {"ExportRunningEscapeSwallowed", kExportRunning, kEsc, kPlain, kSwallowed},
    {"ExportSpaceSwallowed", kExport, kSpc, kPlain, kSwallowed},
    // Canvas.
    {"CanvasEscape", kCanvas, kEsc, kPlain, accepted(close_canvas_dialog)},
    {"CanvasReturnSwallowed", kCanvas, kRet, kPlain, kSwallowed},
    // Command group: control or meta alike, whatever alt says.
    {"ControlS", kEditor, u"s", kControl, accepted(save)},
    {"ControlShiftS", kEditor, u"S", kControlShift, accepted(save_as)},
    {"MetaS", kEditor, u"s", kMeta, accepted(save)},
    {"ControlO", kEditor, u"O", kControl, accepted(open_project)},
    {"ControlN", kEditor, u"n", kControl, accepted(new_project)},
    {"ControlB", kEditor, u"b", kControl, accepted(split_at_playhead)},
    {"ControlZ", kEditor, u"z", kControl, accepted(undo)},
    {"ControlShiftCapitalZ", kEditor, u"Z", kControlShift, accepted(redo)},
    {"ControlShiftSmallZ", kEditor, u"z", kControlShift, accepted(redo)},
    {"ControlCapitalZWithoutShift", kEditor, u"Z", kControl, kRejected},
    {"ControlC", kEditor, u"c", kControl, accepted(copy_selected)},
    {"ControlV", kEditor, u"V", kControl, accepted(paste_at_playhead)},
    {"ControlD", kEditor, u"d", kControl, accepted(duplicate_selected)},
    {"ControlL", kEditor, u"l", kControl, accepted(toggle_loop)},
    {"ControlAltL", kEditor, u"l", kControlAlt, accepted(toggle_loop)},
    {"ControlAltX", kEditor, u"x", kControlAlt, kRejected},
    {"ControlSpace", kEditor, kSpc, kControl, kRejected},
    {"ControlLeft", kEditor, kLeft, kControl, kRejected},
    // Alt group.
    {"AltX", kEditor, u"x", kAlt, accepted(clear_range)},
    {"AltShiftX", kEditor, u"X", kAltShift, accepted(clear_range)},
    {"AltSpaceActsPlain", kEditor, kSpc, kAlt, accepted(toggle_play)},
    {"AltQRejected", kEditor, u"q", kAlt, kRejected},
    {"PlainXRejected", kEditor, u"x", kPlain, kRejected},
    // Plain group.
    {"Delete", kEditor, kDel, kPlain, accepted(delete_selected)},
    {"Backspace", kEditor, kBack, kPlain, accepted(delete_selected)},
    {"Escape", kEditor, kEsc, kPlain, accepted(clear_selection)},
    {"Space", kEditor, kSpc, kPlain, accepted(toggle_play)},
    {"J", kEditor, u"J", kShift, accepted(shuttle_reverse)},
    {"K", kEditor, u"k", kPlain, accepted(pause)},
    {"L", kEditor, u"l", kPlain, accepted(shuttle_forward)},
    {"I", kEditor, u"i", kPlain, accepted(set_range_in)},
    {"O", kEditor, u"o", kPlain, accepted(set_range_out)},
    {"M", kEditor, u"M", kShift, accepted(add_marker_at_playhead)},
    {"Home", kEditor, kHome, kPlain, accepted(seek_start)},
    {"End", kEditor, kEnd, kPlain, accepted(seek_end)},
    {"ReturnRejected", kEditor, kRet, kPlain, kRejected},
    {"EmptyTextRejected", kEditor, u"", kPlain, kRejected},
    {"TwoCharactersRejected", kEditor, u"kk", kPlain, kRejected},
    // Arrows: one pixel, ten with shift; the frame step stays one tick.
    {"Left", kEditor, kLeft, kPlain, nudged(-1, 0, -1, KeyResult::accept)},
    {"ShiftLeft", kEditor, kLeft, kShift, nudged(-10, 0, -1, KeyResult::accept)},
    {"Right", kEditor, kRight, kPlain, nudged(1, 0, 1, KeyResult::accept)},
    {"ShiftRight", kEditor, kRight, kShift, nudged(10, 0, 1, KeyResult::accept)},
    {"Up", kEditor, kUp, kPlain, nudged(0, -1, 0, KeyResult::accept_if_nudged)},
    {"ShiftDown", kEditor, kDown, kShift, nudged(0, 10, 0, KeyResult::accept_if_nudged)},
};

// Registers one test for each row and names it after the row instead of its index, so a failure
// reads as ShortcutTable.DecidesTheAction/ControlZ behind the Keys prefix, and rows can be added
// or moved without renaming the others.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane::ui::geometry
