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
        function top_item() {
            return top;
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

        // The destination is shown whole, however long: it breaks over as
        // many lines as it needs inside its field, the field and the card
        // grow to hold them, and the pointer resting on the field shows the
        // whole path in a tip as well.
        function test_the_whole_path_shows_data() {
            const long_folder = "/tmp/home.Xq3LmZ81aB/Videos/Projects/2026/a folder with a long name/"
                + "another folder inside it/";
            return [
                { tag: "short", path: "/videos/a.mp4", lines: 1 },
                { tag: "long", path: long_folder + "untitled 2.mp4", lines: 2 },
                { tag: "no spaces", path: "/home/" + "x".repeat(180) + "/cut.mp4", lines: 3 },
                { tag: "markup stays text", path: "/home/ed/<b>bold</b> & co/cut.mp4", lines: 1 }
            ];
        }

        function test_the_whole_path_shows(data) {
            const card = dialog().card;
            ExportBackend.output_path = "/videos/a.mp4";
            const one_line_card = card.height;
            ExportBackend.output_path = data.path;
            const path = child("path_text");
            const field = child("path_field");
            compare(path.text, data.path);
            compare(path.textFormat, Text.PlainText);
            verify(!path.truncated);
            verify(path.lineCount >= data.lines, `${path.lineCount} lines`);
            verify(path.contentWidth <= path.width + 0.5, `${path.contentWidth} in ${path.width}`);
            // Every line lies inside the field once the row has laid it out.
            const text_top = () => path.mapToItem(field, 0, 0).y;
            tryVerify(() => text_top() >= 0 && text_top() + path.contentHeight <= field.height, 1000,
                      `${text_top()} + ${path.contentHeight} in ${field.height}`);
            if (data.lines > 1)
                tryVerify(() => card.height > one_line_card);
            else
                compare(card.height, one_line_card);

            const tip = child("path_tip");
            verify(!tip.visible);
            mouseMove(field, field.width / 2, field.height / 2);
            tryVerify(() => tip.visible, 3000);
            compare(child("path_tip_text").text, data.path);
            mouseMove(top_item(), 2, 2);
            tryVerify(() => !tip.visible);
            ExportBackend.output_path = "/videos/a.mp4";
        }

        // Wider windows give the card more room, between its bounds.
        function test_the_card_widens_with_the_window() {
            const card = dialog().card;
            compare(card.width, 480);
            top.width = 1920;
            compare(card.width, 760);
            compare(card.x, (1920 - 760) / 2);
            top.width = 800;
            compare(card.width, 480);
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
