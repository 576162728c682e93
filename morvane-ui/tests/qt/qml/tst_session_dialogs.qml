import QtQuick
import QtTest
import Morvane

// The relink, confirm-delete and message dialogs in the program's window:
// the relink dialog opening with a session that lacks files, the message
// drawn above the others and taking clicks and keys first, and the order in
// which Escape and Return reach the open dialogs. `call_log` stands in for
// the shell.
Item {
    id: top

    property AppWindow win

    Component {
        id: window_component

        AppWindow {}
    }

    TestCase {
        id: test

        name: "SessionDialogs"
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

        function loader(name) {
            return findChild(top.win.content, name);
        }
        function reset() {
            AppState.settings_open = false;
            AppState.confirm_delete_open = false;
            AppState.relink_dialog_open = false;
            EditorStore.session_error = "";
            call_log.reset_project();
            EditorStore.missing_media_count = 0;
        }
        function init() {
            reset();
            AppState.close_pending = false;
            top.win.key_scope.forceActiveFocus();
            call_log.take();
        }
        function cleanup() {
            reset();
            AppState.close_pending = true;
        }
        function click_window(x, y) {
            waitForRendering(top.win.contentItem);
            mouseClick(top.win.contentItem, x, y);
        }

        function test_a_session_with_missing_files_opens_the_dialog_until_nothing_is_missing() {
            call_log.publish_media([["a.mp4", "/a.mp4", false], ["b.mp4", "/b.mp4", true]]);
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            const dialog = loader("relink_dialog").item;
            verify(dialog instanceof RelinkDialog);
            // Found again: the next projection closes it.
            call_log.publish_media([["a.mp4", "/a.mp4", false], ["b.mp4", "/b.mp4", false]]);
            compare(AppState.relink_dialog_open, false);
            compare(loader("relink_dialog").item, null);
        }

        function test_after_later_new_losses_do_not_reopen_it_but_a_new_session_does() {
            call_log.publish_media([["a.mp4", "/a.mp4", true]]);
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            mouseClick(findChild(loader("relink_dialog").item, "later_button"));
            compare(AppState.relink_dialog_open, false);
            call_log.publish_media([["a.mp4", "/a.mp4", true], ["b.mp4", "/b.mp4", true]]);
            compare(AppState.relink_dialog_open, false);
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            compare(AppState.relink_dialog_open, true);
            // A new session without missing files closes it.
            call_log.publish_media([]);
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            compare(AppState.relink_dialog_open, false);
        }

        function test_the_message_is_drawn_above_and_takes_the_clicks() {
            AppState.relink_dialog_open = true;
            AppState.confirm_delete_open = true;
            EditorStore.session_error = "No missing media files were found in /f.";
            verify(loader("message_dialog").item instanceof MvMessageDialog);
            // The confirm dialog would close on this backdrop click.
            click_window(5, 5);
            compare(AppState.confirm_delete_open, true);
            mouseClick(findChild(loader("message_dialog").item, "ok_button"));
            compare(EditorStore.session_error, "");
            click_window(5, 5);
            compare(AppState.confirm_delete_open, false);
            compare(AppState.relink_dialog_open, true, "the relink dialog lies below");
            compare(call_log.take(), []);
        }

        // Each row: the key pressed, then which of the four are still open.
        function test_keys_reach_settings_then_message_then_confirm_then_relink() {
            call_log.publish_media([["a.mp4", "/a.mp4", true]]);
            AppState.relink_dialog_open = true;
            AppState.confirm_delete_id = "1";
            AppState.confirm_delete_open = true;
            EditorStore.session_error = "bad";
            AppState.settings_open = true;
            // The settings dialog measures the cache as it opens.
            compare(call_log.take(), ["settings.refresh_cache_size"]);
            const steps = [
                { key: Qt.Key_Space, open: [true, true, true, true], calls: [] },
                { key: Qt.Key_Escape, open: [false, true, true, true], calls: ["settings.save"] },
                { key: Qt.Key_Return, open: [false, false, true, true], calls: [] },
                { key: Qt.Key_Return, open: [false, false, true, true], calls: [] },
                { key: Qt.Key_Delete, open: [false, false, true, true], calls: [] },
                { key: Qt.Key_Escape, open: [false, false, false, true], calls: [] },
                { key: Qt.Key_Z, mods: Qt.ControlModifier, open: [false, false, false, true], calls: [] },
                { key: Qt.Key_Return, open: [false, false, false, false], calls: [] },
            ];
            for (const step of steps) {
                keyClick(step.key, step.mods === undefined ? Qt.NoModifier : step.mods);
                compare([AppState.settings_open, EditorStore.session_error !== "", AppState.confirm_delete_open,
                         AppState.relink_dialog_open], step.open, "after key " + step.key);
                compare(call_log.take(), step.calls);
            }
        }

        function test_escape_dismisses_the_message_before_the_relink_dialog() {
            AppState.relink_dialog_open = true;
            EditorStore.session_error = "No missing media files were found in /f.";
            keyClick(Qt.Key_Escape);
            compare([EditorStore.session_error, AppState.relink_dialog_open], ["", true]);
            keyClick(Qt.Key_Escape);
            compare(AppState.relink_dialog_open, false);
        }
    }
}
