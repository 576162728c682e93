import QtQuick
import QtTest
import Morvane

// The timeline toolbar in a 1280 px column: its row layout, what each button
// calls or flips, how unavailable, hovered and active buttons look, the zoom
// slider tied both ways to the zoom, the -/+ steps, Fit and the timecode.
Item {
    id: top

    width: 1280
    height: 60

    Item {
        id: column

        width: 1280
        height: 40

        Toolbar {
            id: toolbar
        }
    }

    TestCase {
        id: test

        name: "Toolbar"
        when: windowShown

        readonly property var button_names: ["undo_button", "redo_button", "split_button", "marker_button",
            "delete_button", "loop_button", "magnet_button", "snap_button", "link_button", "unlink_button",
            "fit_button", "zoom_out_button", "zoom_in_button"]

        function button(name) {
            const found = findChild(toolbar, name);
            verify(found, name);
            return found;
        }

        function frame_of(name) {
            return button(name).children[0];
        }

        function label_of(name) {
            return frame_of(name).children[0];
        }

        function hover(name) {
            const target = button(name);
            mouseMove(target, 1, 1);
            mouseMove(target, target.width / 2, target.height / 2);
        }

        function click(name) {
            const target = button(name);
            mouseClick(target, target.width / 2, target.height / 2);
        }

        function initTestCase() {
            call_log.install();
        }

        function init() {
            mouseMove(top, 5, 55);
            call_log.reset_project();
            call_log.set_duration(100);
            AppStore.theme_index = 0;
            EditorStore.can_undo = false;
            EditorStore.can_redo = false;
            TimelineStore.selection_ids = [];
            TimelineStore.primary_track_id = "";
            TimelineStore.primary_clip_id = "";
            TimelineStore.playhead = 0;
            TimelineStore.looping = false;
            TimelineStore.magnet = false;
            TimelineStore.snapping = false;
            TimelineStore.linkage = false;
            TimelineStore.zoom = 3;
            TimelineViewState.viewport_width = 0;
            TimelineViewState.scroll_x = 0;
            column.width = 1280;
            call_log.take();
        }

        function test_row_layout() {
            compare(toolbar.width, 1280);
            compare(toolbar.height, 40);
            const cells = ["undo_button", "redo_button", "history_gap", "split_button", "marker_button",
                           "delete_button", "timecode_box", "loop_button", "magnet_button", "snap_button",
                           "link_button", "unlink_button", "zoom_gap", "fit_button", "zoom_out_button",
                           "zoom_slider", "zoom_in_button"];
            let x = 10;
            for (const name of cells) {
                const cell = button(name);
                const at = cell.mapToItem(toolbar, 0, 0);
                fuzzyCompare(at.x, x, 0.01, name);
                if (name !== "history_gap" && name !== "zoom_gap") {
                    compare(at.y, 8, name);
                    compare(cell.height, 24, name);
                }
                x = at.x + cell.width + 4;
            }
            fuzzyCompare(x - 4, 1280 - 10, 0.01);
            compare(button("history_gap").width, 8);
            compare(button("zoom_gap").width, 8);
            compare(button("zoom_slider").width, 110);
            // Every button is as wide as its label plus 8 px each side.
            for (const name of test.button_names)
                compare(button(name).width, Math.ceil(label_of(name).implicitWidth) + 16, name);
            verify(button("marker_button").width > button("fit_button").width);
            verify(button("magnet_button").width > button("fit_button").width);
            for (const name of test.button_names) {
                if (name !== "zoom_out_button" && name !== "zoom_in_button")
                    verify(button("zoom_out_button").width < button(name).width, name);
            }
            const divider = button("bottom_divider");
            compare(divider.y, 39);
            compare(divider.width, 1280);
            compare(divider.height, 1);
        }

        function test_wider_column_widens_only_the_timecode() {
            const widths = test.button_names.map(name => button(name).width);
            const timecode = button("timecode_box").width;
            column.width = 1480;
            compare(toolbar.width, 1480);
            fuzzyCompare(button("timecode_box").width, timecode + 200, 0.01);
            compare(test.button_names.map(name => button(name).width), widths);
            compare(button("zoom_slider").width, 110);
            const plus = button("zoom_in_button");
            fuzzyCompare(plus.mapToItem(toolbar, 0, 0).x + plus.width, 1470, 0.01);
            compare(button("bottom_divider").width, 1480);
        }

        function test_labels() {
            const texts = test.button_names.map(name => button(name).text);
            compare(texts, ["Undo", "Redo", "Split", "Marker", "Delete", "Loop", "Magnet", "Snap", "Link",
                            "Unlink", "Fit", "\u2212", "+"]);
            // The label is read out as text; the touch area stays silent.
            compare(label_of("undo_button").Accessible.role, Accessible.StaticText);
        }

        function test_gated_buttons_data() {
            return [
                { tag: "Undo", name: "undo_button", open: () => { EditorStore.can_undo = true; },
                  call: "undo" },
                { tag: "Redo", name: "redo_button", open: () => { EditorStore.can_redo = true; },
                  call: "redo" },
                { tag: "Split", name: "split_button",
                  shut: () => { TimelineStore.primary_clip_id = "c1"; TimelineStore.playhead = 10; },
                  open: () => { TimelineStore.playhead = 30; }, call: "split(c1,30)" },
                { tag: "Delete", name: "delete_button",
                  open: () => { TimelineStore.selection_ids = ["c1"]; TimelineStore.primary_clip_id = "c1"; },
                  call: "delete(c1)" },
                { tag: "Unlink", name: "unlink_button",
                  shut: () => { TimelineStore.selection_ids = ["c1"]; },
                  open: () => { TimelineStore.selection_ids = ["c1", "linked_v"]; },
                  call: "unlink(c1,linked_v)" }
            ];
        }

        // Unavailable: dimmed, never lit, deaf. Available: full opacity,
        // lit under the pointer, one call per click.
        function test_gated_buttons(data) {
            if (data.shut)
                data.shut();
            const target = button(data.name);
            compare(target.opacity, 0.35);
            hover(data.name);
            verify(Qt.colorEqual(frame_of(data.name).color, "transparent"));
            click(data.name);
            compare(call_log.take(), []);

            data.open();
            compare(target.opacity, 1);
            hover(data.name);
            verify(Qt.colorEqual(frame_of(data.name).color, Qt.rgba(1, 1, 1, 20 / 255)));
            click(data.name);
            compare(call_log.take(), [data.call]);

            // Losing availability under the pointer drops the highlight at once.
            init();
            if (data.shut)
                data.shut();
            data.open();
            hover(data.name);
            EditorStore.can_undo = false;
            EditorStore.can_redo = false;
            TimelineStore.selection_ids = [];
            TimelineStore.primary_clip_id = "";
            compare(target.opacity, 0.35);
            verify(Qt.colorEqual(frame_of(data.name).color, "transparent"));
        }

        // Unlink asks again when it runs, not only through its button's gate.
        function test_unlink_without_a_linked_clip_does_nothing() {
            TimelineStore.selection_ids = ["c1", "c2"];
            toolbar.unlink_clicked();
            compare(call_log.take(), []);
            TimelineStore.selection_ids = ["linked_a"];
            toolbar.unlink_clicked();
            compare(call_log.take(), ["unlink(linked_a)"]);
        }

        function test_ungated_buttons_are_never_dimmed() {
            for (const name of ["marker_button", "loop_button", "magnet_button", "snap_button", "link_button",
                                "fit_button", "zoom_out_button", "zoom_in_button"])
                compare(button(name).opacity, 1, name);
            TimelineStore.playhead = 42;
            hover("marker_button");
            verify(Qt.colorEqual(frame_of("marker_button").color, Qt.rgba(1, 1, 1, 20 / 255)));
            click("marker_button");
            compare(call_log.take(), ["marker(42)"]);
        }

        function test_reported_modes_data() {
            return [
                { tag: "Magnet", name: "magnet_button", flag: "magnet", call: "magnet" },
                { tag: "Link", name: "link_button", flag: "linkage", call: "linkage" }
            ];
        }

        // Two clicks restore the flag and report each new value.
        function test_reported_modes(data) {
            click(data.name);
            compare(TimelineStore[data.flag], true);
            compare(call_log.take(), [data.call + "(true)"]);
            click(data.name);
            compare(TimelineStore[data.flag], false);
            compare(call_log.take(), [data.call + "(false)"]);
        }

        function test_unreported_modes_data() {
            return [
                { tag: "Loop", name: "loop_button", flag: "looping" },
                { tag: "Snap", name: "snap_button", flag: "snapping" }
            ];
        }

        function test_unreported_modes(data) {
            click(data.name);
            compare(TimelineStore[data.flag], true);
            click(data.name);
            compare(TimelineStore[data.flag], false);
            compare(call_log.take(), []);
        }

        function test_active_mode_look() {
            const accent = AppStore.theme.accent;
            const tint = Qt.rgba(accent.r, accent.g, accent.b, 0.2);
            TimelineStore.snapping = true;
            const frame = frame_of("snap_button");
            verify(Qt.colorEqual(frame.color, tint));
            compare(frame.border.width, 1);
            verify(Qt.colorEqual(frame.border.color, accent));
            verify(Qt.colorEqual(label_of("snap_button").color, accent));
            hover("snap_button");
            verify(Qt.colorEqual(frame.color, tint));
            // Off again, it falls back to the hover rule.
            TimelineStore.snapping = false;
            verify(Qt.colorEqual(frame.color, Qt.rgba(1, 1, 1, 20 / 255)));
            compare(frame.border.width, 0);
            verify(Qt.colorEqual(label_of("snap_button").color, AppStore.theme.text_primary));
            mouseMove(top, 5, 55);
            verify(Qt.colorEqual(frame.color, "transparent"));
        }

        function test_theme_switch_restyles() {
            TimelineStore.magnet = true;
            AppStore.theme_index = 1;
            compare(frame_of("magnet_button").radius, 4);
            verify(Qt.colorEqual(frame_of("magnet_button").border.color, "#ffb454"));
            verify(Qt.colorEqual(label_of("undo_button").color, "#f4ede3"));
            verify(Qt.colorEqual(button("timecode_text").color, "#b0a395"));
            AppStore.theme_index = 2;
            compare(frame_of("magnet_button").radius, 3);
            verify(Qt.colorEqual(button("timecode_text").color, "#9aa3b5"));
        }

        function test_slider_follows_the_zoom_data() {
            return [
                { tag: "lowest", zoom: 0.05, position: 0 },
                { tag: "one pixel per tick", zoom: 1, position: 44.81 },
                { tag: "default", zoom: 3, position: 61.25 },
                { tag: "highest", zoom: 40, position: 100 }
            ];
        }

        function test_slider_follows_the_zoom(data) {
            TimelineStore.zoom = data.zoom;
            fuzzyCompare(button("zoom_slider").value, data.position, 0.01);
        }

        function test_dragging_the_knob_sets_the_zoom() {
            const slider = button("zoom_slider");
            mousePress(slider, slider.width - 1, slider.height / 2);
            mouseMove(slider, slider.width + 30, slider.height / 2);
            mouseRelease(slider, slider.width + 30, slider.height / 2);
            compare(TimelineStore.zoom, 40);
            mousePress(slider, 1, slider.height / 2);
            mouseMove(slider, -30, slider.height / 2);
            mouseRelease(slider, -30, slider.height / 2);
            fuzzyCompare(TimelineStore.zoom, 0.05, 1e-6);
            compare(slider.value, 0);
            // The knob still follows a zoom set elsewhere after the drag.
            TimelineStore.zoom = 1;
            fuzzyCompare(slider.value, 44.81, 0.01);
            click("fit_button");
            fuzzyCompare(slider.value, 61.25, 0.01);
        }

        function test_zoom_steps_data() {
            return [
                { tag: "plus near the top stops at 40", zoom: 0.05 * Math.pow(800, 0.96), name: "zoom_in_button",
                  clicks: 1, expected: 40, position: 100 },
                { tag: "plus at the top asks for 40 again", zoom: 40, name: "zoom_in_button", clicks: 2,
                  expected: 40, position: 100 },
                { tag: "minus near the bottom stops at 0.05", zoom: 0.05 * Math.pow(800, 0.03),
                  name: "zoom_out_button", clicks: 1, expected: 0.05, position: 0 },
                { tag: "five pluses from the bottom", zoom: 0.05, name: "zoom_in_button", clicks: 5,
                  expected: 0.05 * Math.pow(800, 0.4), position: 40 },
                { tag: "minus from the middle", zoom: Math.SQRT2, name: "zoom_out_button", clicks: 1,
                  expected: 0.05 * Math.pow(800, 0.42), position: 42 }
            ];
        }

        function test_zoom_steps(data) {
            TimelineStore.zoom = data.zoom;
            for (let i = 0; i < data.clicks; ++i)
                click(data.name);
            fuzzyCompare(TimelineStore.zoom, data.expected, data.expected * 1e-4);
            fuzzyCompare(button("zoom_slider").value, data.position, 1e-3);
            compare(call_log.take(), []);
        }

        function test_fit_data() {
            return [
                { tag: "1000 ticks in 1050 px", duration: 1000, viewport: 1050, zoom: 1 },
                { tag: "a short sequence stops at 40", duration: 1, viewport: 1050, zoom: 40 },
                { tag: "a long sequence stops at 0.05", duration: 1000000, viewport: 1050, zoom: 0.05 },
                { tag: "an empty sequence", duration: 0, viewport: 1050, zoom: 3 },
                { tag: "no track area yet", duration: 1000, viewport: 0, zoom: 3 }
            ];
        }

        // Fit shows the start: the scroll offset goes to 0, whatever the
        // playhead, and the knob moves to the new zoom.
        function test_fit(data) {
            call_log.set_duration(data.duration);
            TimelineViewState.viewport_width = data.viewport;
            TimelineViewState.scroll_x = -500;
            TimelineStore.playhead = 700;
            TimelineStore.zoom = 7;
            click("fit_button");
            fuzzyCompare(TimelineStore.zoom, data.zoom, 1e-6);
            compare(TimelineViewState.scroll_x, 0);
            fuzzyCompare(button("zoom_slider").value, 100 * Math.log(data.zoom / 0.05) / Math.log(800), 1e-3);
        }

        function test_timecode_data() {
            return [
                { tag: "whole frames", rate: [30, 1], drop: false, text: "0@30/1 / 100@30/1" },
                { tag: "drop-frame when the sequence says so", rate: [30000, 1001], drop: true,
                  text: "0@30000/1001df / 100@30000/1001df" }
            ];
        }

        function test_timecode(data) {
            call_log.publish_rate(data.rate[0], data.rate[1], data.drop);
            const text = button("timecode_text");
            compare(text.text, data.text);
            // It runs along with the playhead and the length.
            TimelineStore.playhead = 45;
            call_log.set_duration(250);
            call_log.reset_project();
            call_log.publish_rate(data.rate[0], data.rate[1], data.drop);
            compare(text.text.split(" / ").length, 2);
            verify(text.text.startsWith("45@"));
            verify(text.text.includes(" / 250@"));
            verify(text.mono);
            compare(text.font.family, AppStore.theme.typography.mono_family);
            compare(text.font.pixelSize, 11);
            compare(text.horizontalAlignment, Text.AlignHCenter);
        }
    }
}
