import QtQuick
import QtTest
import Morvane

// The keyboard around the export, canvas and settings dialogs in the window
// root as the program shows it over the editor: a list of a dialog that took
// the keys from a click gives them back to the window's shortcuts when its
// dialog closes or when the list turns disabled, and the title bar's
// settings and Export buttons take them from a text box of the editor before
// their dialog opens. `call_log` stands in for the shell; the test case moves
// into the window it tests, so its key presses reach that window.
Item {
    id: top

    property AppWindow win

    Component {
        id: window_component

        AppWindow {}
    }

    TestCase {
        id: test

        readonly property AppWindow win: top.win

        name: "DialogFocus"
        when: windowShown

        function initTestCase() {
            call_log.install();
            top.win = window_component.createObject(null);
            test.parent = top.win.contentItem;
            top.win.requestActivate();
            tryVerify(() => top.win.active);
        }

        function cleanupTestCase() {
            test.parent = top;
            top.win.destroy();
        }

        function init() {
            AppState.agent_panel_open = false;
            AppState.close_pending = false;
            ExportBackend.output_path = "/videos/cut.mp4";
            win.key_scope.forceActiveFocus();
            call_log.take();
        }

        function cleanup() {
            AppState.export_dialog_open = false;
            AppState.canvas_dialog_open = false;
            AppState.settings_open = false;
            AppState.agent_panel_open = true;
            ExportBackend.reset_job_state();
            ExportBackend.output_path = "";
            TimelineStore.playing = false;
            TimelineStore.playhead = 0;
            AppState.close_pending = true;
            call_log.take();
        }

        function dialog(name) {
            return findChild(win.content, name).item;
        }
        function editor() {
            return findChild(win.content, "main_editor_view").item;
        }
        function click_center(item) {
            verify(item !== null);
            waitForRendering(win.contentItem);
            mouseClick(item, item.width / 2, item.height / 2);
        }
        // Picks an entry of a list with the pointer, as a user does: the
        // list keeps the keyboard focus afterwards.
        function pick(box, index) {
            click_center(box);
            tryCompare(box.popup, "opened", true);
            const list = box.popup.contentItem;
            tryVerify(() => list.itemAtIndex(index) !== null);
            click_center(list.itemAtIndex(index));
            tryCompare(box.popup, "visible", false);
            compare(box.currentIndex, index);
            verify(box.activeFocus);
        }
        // Space plays, as the window's shortcut: the keys are back.
        function verify_shortcuts_work() {
            call_log.take();
            keyClick(Qt.Key_Space);
            verify(TimelineStore.playing);
            compare(call_log.take(), ["transport_play(0)"]);
            verify(win.key_scope.activeFocus);
        }

        function test_closing_the_export_dialog_gives_the_keys_back_data() {
            return [
                { tag: "Cancel", close: d => test.click_center(findChild(d, "cancel_button").item) },
                { tag: "the close glyph", close: d => test.click_center(findChild(d, "close_glyph")) },
                { tag: "Escape from the list", close: d => test.keyClick(Qt.Key_Escape) },
            ];
        }
        function test_closing_the_export_dialog_gives_the_keys_back(data) {
            mouseClick(editor().title_bar.export_button);
            const export_dialog = dialog("export_dialog");
            verify(export_dialog !== null);
            pick(export_dialog.quality_box, 2);
            data.close(export_dialog);
            verify(!AppState.export_dialog_open);
            verify_shortcuts_work();
        }

        // The lists are disabled from the start of the job until the dialog
        // closes; the job's end leaves Escape working.
        function test_escape_closes_the_export_dialog_after_the_job_data() {
            return [
                { tag: "finished", finished: true, failed: false },
                { tag: "failed", finished: false, failed: true },
            ];
        }
        function test_escape_closes_the_export_dialog_after_the_job(data) {
            mouseClick(editor().title_bar.export_button);
            const export_dialog = dialog("export_dialog");
            pick(export_dialog.resolution_box, 4);
            click_center(findChild(export_dialog, "export_button").item);
            compare(call_log.take(), ["export.start(/videos/cut.mp4,720,0,18)"]);
            // The job's reports, as the shell writes them.
            ExportBackend.running = true;
            verify(!export_dialog.resolution_box.enabled);
            keyClick(Qt.Key_Escape);
            verify(AppState.export_dialog_open);
            ExportBackend.running = false;
            ExportBackend.finished = data.finished;
            ExportBackend.failed = data.failed;
            ExportBackend.status_text = "over";
            keyClick(Qt.Key_Escape);
            verify(!AppState.export_dialog_open);
            compare(ExportBackend.status_text, "");
            verify_shortcuts_work();
        }

        function test_closing_the_canvas_dialog_gives_the_keys_back_data() {
            return [
                { tag: "Done", close: d => test.click_center(findChild(d, "done_button")) },
                { tag: "the close glyph", close: d => test.click_center(findChild(d, "close_glyph")) },
                { tag: "Escape from the list", close: d => test.keyClick(Qt.Key_Escape) },
            ];
        }
        function test_closing_the_canvas_dialog_gives_the_keys_back(data) {
            AppState.canvas_dialog_open = true;
            const canvas_dialog = dialog("canvas_dialog");
            pick(canvas_dialog.ratio_box, 3);
            compare(call_log.take(), ["canvas(3,#000000)"]);
            data.close(canvas_dialog);
            verify(!AppState.canvas_dialog_open);
            verify_shortcuts_work();
        }

        // A text box of the editor (the assistant's prompt) holds the keys
        // when the title bar opens a dialog: typing then must not go into the
        // box behind the dialog, and Escape reaches the window.
        function test_title_bar_dialogs_take_the_keys_from_a_text_box_data() {
            return [
                { tag: "settings", button: "settings_button", open: () => AppState.settings_open,
                  calls: ["settings.refresh_cache_size", "settings.save"] },
                { tag: "export", button: "export_button", open: () => AppState.export_dialog_open, calls: [] },
            ];
        }
        function test_title_bar_dialogs_take_the_keys_from_a_text_box(data) {
            AppState.agent_panel_open = true;
            const prompt = findChild(editor().agent_column.item, "prompt_input");
            verify(prompt !== null);
            click_center(prompt);
            verify(prompt.activeFocus);
            keyClick(Qt.Key_A);
            compare(prompt.text, "a");
            mouseClick(editor().title_bar[data.button]);
            verify(data.open());
            keyClick(Qt.Key_B);
            compare(prompt.text, "a");
            verify(!prompt.activeFocus);
            keyClick(Qt.Key_Escape);
            verify(!data.open());
            compare(call_log.take(), data.calls);
            prompt.text = "";
        }
    }
}
