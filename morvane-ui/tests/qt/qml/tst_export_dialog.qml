import QtQuick
import QtTest
import Morvane

// The export dialog as the window holds it: created while the flag is set,
// destroyed when it clears. `call_log` stands in for the shell.
Item {
    id: top

    width: 800
    height: 600

    MorvaneText {
        id: measure

        visible: false
        text_style: AppStore.theme.typography.ui
    }

    Loader {
        id: holder

        anchors.fill: parent
        active: AppState.export_dialog_open
        sourceComponent: ExportDialog {}
    }

    TestCase {
        id: test

        name: "ExportDialog"
        when: windowShown

        function dialog() {
            return holder.item;
        }
        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }
        // The button a conditional slot holds, null while it is absent.
        function button(name) {
            return child(name).item;
        }
        // Clicks once the layouts have placed what a state change created.
        function click_center(item) {
            waitForRendering(top);
            mouseClick(item, item.width / 2, item.height / 2);
        }
        function set_flags(running, finished, failed) {
            ExportBackend.running = running;
            ExportBackend.finished = finished;
            ExportBackend.failed = failed;
        }

        // The dialogs show over the editor, not over the launch screen.
        function init() {
            call_log.install();
            AppState.close_pending = false;
            AppState.export_dialog_open = false;
            ExportBackend.reset_job_state();
            ExportBackend.output_path = "/videos/untitled.mp4";
            AppState.export_dialog_open = true;
            call_log.take();
        }
        function cleanup() {
            AppState.close_pending = true;
            AppState.export_dialog_open = false;
            ExportBackend.reset_job_state();
            ExportBackend.output_path = "";
        }

        function test_phases_data() {
            return [
                { tag: "ready", flags: [false, false, false], buttons: ["Export", "Cancel"], progress: false,
                  status: false, idle: true },
                { tag: "exporting", flags: [true, false, false], buttons: ["Cancel export"], progress: true,
                  status: false, idle: false },
                { tag: "done", flags: [false, true, false], buttons: ["Done", "Open"], progress: false, status: true,
                  idle: false },
                { tag: "failed", flags: [false, false, true], buttons: ["Close"], progress: false, status: true,
                  idle: false },
            ];
        }
        function test_phases(data) {
            set_flags(data.flags[0], data.flags[1], data.flags[2]);
            ExportBackend.status_text = data.status ? "outcome" : "";
            const shown = [];
            for (const name of ["close_button", "open_button", "cancel_export_button", "export_button",
                                "cancel_button"]) {
                const b = button(name);
                compare(child(name).visible, b !== null, name);
                if (b)
                    shown.push(b.text);
            }
            compare(shown, data.buttons);
            compare(child("progress_row").item !== null, data.progress);
            compare(child("status_line").item !== null, data.status);
            compare(dialog().idle, data.idle);
            for (const box of [dialog().resolution_box, dialog().frame_rate_box, dialog().quality_box])
                compare(box.enabled, data.idle);
            compare(child("close_glyph").opacity, data.idle ? 1 : 0.3);
            compare(child("browse_button").opacity, data.idle ? 1 : 0.35);
        }

        function test_dimmed_controls_ignore_the_pointer() {
            set_flags(true, false, false);
            mouseMove(child("browse_button"), 5, 5);
            verify(!dialog().browse_hovered);
            click_center(child("browse_button"));
            click_center(child("close_glyph"));
            compare(call_log.take(), []);
            verify(AppState.export_dialog_open);
        }

        function test_browse_asks_the_shell() {
            click_center(child("browse_button"));
            compare(call_log.take(), ["export.browse"]);
        }

        function test_export_sends_the_chosen_values_data() {
            return [
                { tag: "first entries", indices: [0, 0, 0], call: "export.start(/videos/untitled.mp4,0,0,18)" },
                { tag: "720p 30 fps low", indices: [4, 3, 2], call: "export.start(/videos/untitled.mp4,720,30,28)" },
                { tag: "4K 60 fps medium", indices: [1, 5, 1], call: "export.start(/videos/untitled.mp4,2160,60,23)" },
                { tag: "no entry", indices: [-1, -1, -1], call: "export.start(/videos/untitled.mp4,0,0,0)" },
            ];
        }
        function test_export_sends_the_chosen_values(data) {
            dialog().resolution_box.currentIndex = data.indices[0];
            dialog().frame_rate_box.currentIndex = data.indices[1];
            dialog().quality_box.currentIndex = data.indices[2];
            click_center(button("export_button"));
            compare(call_log.take(), [data.call]);
            // Nothing changes until the job reports.
            verify(dialog().idle);
        }

        function test_without_a_path_export_is_dimmed_and_cancel_still_closes() {
            ExportBackend.output_path = "";
            const path = child("path_text");
            compare(path.text, "Choose a destination…");
            compare(path.color, AppStore.theme.text_dim);
            const exporting = button("export_button");
            compare(exporting.opacity, 0.35);
            mouseMove(exporting, 5, 5);
            verify(!exporting.hovered);
            click_center(exporting);
            compare(call_log.take(), []);
            click_center(button("cancel_button"));
            verify(!AppState.export_dialog_open);
            ExportBackend.output_path = "/videos/a.mp4";
        }

        // A path too long for its box keeps its file name in view.
        function test_a_long_path_keeps_its_file_name() {
            ExportBackend.output_path = "/tmp/home.Xq3LmZ81aB/Videos/Projects/2026/a folder with a long name/"
                + "another folder inside it/untitled 2.mp4";
            const path = child("path_text");
            verify(path.truncated);
            const shown = Qt.createQmlObject("import QtQuick; TextMetrics {}", path);
            shown.font = path.font;
            shown.elide = path.elide;
            shown.elideWidth = path.width;
            shown.text = path.text;
            verify(shown.elidedText.endsWith("untitled 2.mp4"), shown.elidedText);
            verify(shown.elidedText.startsWith("/tmp/"), shown.elidedText);
            shown.destroy();
            ExportBackend.output_path = "/videos/a.mp4";
        }

        function test_job_buttons_call_the_backend() {
            set_flags(true, false, false);
            click_center(button("cancel_export_button"));
            compare(call_log.take(), ["export.cancel"]);
            set_flags(false, true, false);
            click_center(button("open_button"));
            compare(call_log.take(), ["export.reveal"]);
            click_center(button("close_button"));
            verify(!AppState.export_dialog_open);
            verify(!ExportBackend.finished);
        }

        function test_buttons_are_their_caption_plus_32() {
            for (const name of ["cancel_button", "export_button"]) {
                const b = button(name);
                measure.text = b.text;
                // Layouts place buttons on whole pixels.
                fuzzyCompare(b.width, measure.implicitWidth + 32, 1);
                compare(b.height, 26, name);
            }
            const cancel_width = button("cancel_button").width;
            set_flags(true, false, false);
            verify(button("cancel_export_button").width > cancel_width);
        }

        function test_reopening_after_a_result_starts_clean() {
            dialog().resolution_box.currentIndex = 3;
            ExportBackend.finished = true;
            ExportBackend.progress = 1;
            ExportBackend.frames_done = 30;
            ExportBackend.frames_total = 30;
            ExportBackend.status_text = "Saved";
            AppState.export_dialog_open = false;
            AppState.export_dialog_open = true;
            verify(dialog().idle);
            compare(dialog().resolution_box.currentIndex, 0);
            compare(dialog().resolution_box.displayText, "Original (canvas)");
            compare(dialog().frame_rate_box.displayText, "Timeline (project)");
            compare(dialog().quality_box.displayText, "High (CRF 18)");
            compare(ExportBackend.status_text, "");
            compare(ExportBackend.frames_total, 0);
            compare(ExportBackend.progress, 0);
            compare(child("path_text").text, "/videos/untitled.mp4");
            compare(child("path_text").color, AppStore.theme.text_primary);
        }

        function test_reopening_while_running_keeps_the_progress() {
            AppState.export_dialog_open = false;
            set_flags(true, false, false);
            ExportBackend.progress = 0.5;
            ExportBackend.frames_done = 15;
            ExportBackend.frames_total = 30;
            AppState.export_dialog_open = true;
            compare(ExportBackend.progress, 0.5);
            verify(button("cancel_export_button") !== null);
            compare(findChild(child("progress_row").item, "caption").text, "50%  ·  15 / 30 frames");
        }

        function test_progress_row_data() {
            return [
                { tag: "start", progress: 0, done: 0, total: 0, fill: 0, caption: "0%  ·  0 / 0 frames" },
                { tag: "part", progress: 0.4237, done: 1271, total: 3000, fill: 432 * 0.4237,
                  caption: "42%  ·  1271 / 3000 frames" },
                { tag: "end", progress: 1, done: 30, total: 30, fill: 432, caption: "100%  ·  30 / 30 frames" },
                { tag: "over", progress: 1.5, done: 40, total: 30, fill: 432, caption: "100%  ·  40 / 30 frames" },
                { tag: "negative", progress: -0.5, done: 0, total: 30, fill: 0, caption: "0%  ·  0 / 30 frames" },
            ];
        }
        function test_progress_row(data) {
            set_flags(true, false, false);
            ExportBackend.progress = data.progress;
            ExportBackend.frames_done = data.done;
            ExportBackend.frames_total = data.total;
            const row = child("progress_row").item;
            compare(row.width, 432);
            compare(findChild(row, "track").height, 6);
            fuzzyCompare(findChild(row, "fill").width, data.fill, 0.01);
            compare(findChild(row, "caption").text, data.caption);
        }

        function test_status_colours_and_wrapping() {
            set_flags(false, false, true);
            ExportBackend.status_text = "Export cancelled";
            const line = child("status_line").item;
            compare(line.color, Qt.color("#FF6B6B"));
            const short_height = dialog().card.height;
            ExportBackend.status_text = "Export failed: " + "a long reason that does not fit on one line ".repeat(4);
            verify(line.lineCount > 1);
            tryVerify(() => dialog().card.height > short_height);
            set_flags(false, true, false);
            const before = AppStore.theme_index;
            for (const index of [0, 1, 2]) {
                AppStore.theme_index = index;
                compare(child("status_line").item.color, AppStore.theme.accent);
            }
            AppStore.theme_index = before;
        }

        function test_card_is_centred_and_backdrop_clicks_do_nothing() {
            const card = dialog().card;
            compare(card.x, (800 - 480) / 2);
            compare(card.y, (600 - card.height) / 2);
            mouseClick(dialog(), 10, 10);
            verify(AppState.export_dialog_open);
            compare(call_log.take(), []);
            const before = card.height;
            set_flags(true, false, false);
            tryVerify(() => card.height > before);
            compare(card.y, (600 - card.height) / 2);
        }

        // Keys reach the dialog only while one of its lists has the focus;
        // the window's own handler covers the rest.
        function test_escape_from_a_focused_list_closes_and_other_keys_stay() {
            const box = dialog().quality_box;
            box.forceActiveFocus(Qt.TabFocusReason);
            verify(box.focus_ring_shown);
            keyClick(Qt.Key_S, Qt.ControlModifier);
            verify(AppState.export_dialog_open);
            compare(call_log.take(), []);
            keyClick(Qt.Key_Escape);
            verify(!AppState.export_dialog_open);
        }

        function test_a_list_that_turns_disabled_drops_its_ring() {
            const box = dialog().resolution_box;
            box.forceActiveFocus(Qt.TabFocusReason);
            verify(box.focus_ring_shown);
            const ring = findChild(box, "focus_ring");
            compare(ring.width, box.width);
            compare(ring.height, box.height);
            compare(findChild(ring, "inner_ring").width, box.width - 4);
            set_flags(true, false, false);
            verify(!box.focus_ring_shown);
        }
    }
}
