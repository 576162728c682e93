import QtQuick
import QtQuick.Controls
import QtTest
import Morvane

// The canvas dialog and its swatch popup, created while the flag is set.
// `call_log` stands in for the shell and publishes the canvas as the worker
// would after an edit.
Item {
    id: top

    width: 800
    height: 600

    Loader {
        id: holder

        anchors.fill: parent
        active: AppState.canvas_dialog_open
        sourceComponent: CanvasDialog {}
    }

    TestCase {
        name: "CanvasDialog"
        when: windowShown

        function dialog() {
            return holder.item;
        }
        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }
        // Clicks once the layouts have placed what a state change created.
        function click_center(item) {
            waitForRendering(top);
            mouseClick(item, item.width / 2, item.height / 2);
        }
        function open_with(aspect, background) {
            AppState.canvas_dialog_open = false;
            call_log.publish_canvas(aspect, background, 1080, 1350);
            AppState.canvas_dialog_open = true;
        }

        // The dialogs show over the editor, not over the launch screen.
        function init() {
            call_log.install();
            AppState.close_pending = false;
            open_with(4, "#3b6eff");
            call_log.take();
        }
        function cleanup() {
            AppState.close_pending = true;
            if (dialog() && dialog().open_popup)
                dialog().open_popup.close();
            AppState.canvas_dialog_open = false;
            call_log.reset_project();
        }

        function test_opening_shows_the_project_canvas() {
            compare(dialog().ratio_box.displayText, "4:5 · Portrait");
            compare(child("size_readout").text, "Canvas size · 1080 × 1350");
            compare(child("current_swatch").color, Qt.color("#3b6eff"));
            // A change made elsewhere moves the read-out and the swatch only.
            call_log.publish_canvas(1, "#000000", 1920, 1080);
            compare(child("size_readout").text, "Canvas size · 1920 × 1080");
            compare(child("current_swatch").color, Qt.color("#000000"));
            compare(dialog().ratio_box.displayText, "4:5 · Portrait");
        }

        // The size Auto gives now shows under the canvas's own, with its
        // rule, whichever shape is chosen; it follows the footage.
        function test_auto_size_shows_with_its_rule() {
            const line = child("auto_readout");
            verify(!line.visible);
            call_log.publish_canvas(3, "#3b6eff", 1080, 1080, 1920, 1920);
            verify(line.visible);
            compare(child("size_readout").text, "Canvas size · 1080 × 1080");
            compare(line.text, "Auto: 1920 × 1920 now, the largest width and the largest height of all video clips");
            verify(line.lineCount >= 1 && line.contentWidth <= line.width + 0.5);
            call_log.publish_canvas(0, "#3b6eff", 1080, 1920, 1080, 1920);
            compare(line.text, "Auto: 1080 × 1920 now, the largest width and the largest height of all video clips");
        }

        function test_picking_a_preset_keeps_the_background() {
            const box = dialog().ratio_box;
            box.forceActiveFocus(Qt.TabFocusReason);
            verify(box.focus_ring_shown);
            // Opens the list, moves from 4:5 to 21:9, picks it.
            keyClick(Qt.Key_Down);
            compare(call_log.take(), ["canvas(5,#3b6eff)"]);
            compare(box.displayText, "21:9 · Cinematic");
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(call_log.take(), ["canvas(4,#3b6eff)", "canvas(3,#3b6eff)", "canvas(2,#3b6eff)"]);
        }

        function test_the_popup_offers_24_swatches_and_marks_the_background() {
            const popup = dialog().open_swatches();
            tryCompare(popup, "opened", true);
            compare(popup.width, 268);
            compare(popup.height, 10 + 24 + 8 + 24 + 8 + 24 + 10);
            let marked = 0;
            for (let row = 0; row < 3; ++row) {
                for (let column = 0; column < 8; ++column) {
                    const swatch = findChild(popup.contentItem, "swatch_" + row + "_" + column);
                    verify(swatch !== null);
                    compare(swatch.width, 24);
                    if (swatch.selected) {
                        ++marked;
                        compare(swatch.border.width, 2);
                        compare(swatch.border.color, AppStore.theme.accent);
                    } else {
                        compare(swatch.border.width, 1);
                    }
                }
            }
            compare(marked, 1);
            compare(findChild(popup.contentItem, "swatch_2_0").selected, true);
            compare(findChild(popup.contentItem, "swatch_2_7").color, Qt.color("#f5f5f5"));
            // A background outside the palette marks none.
            call_log.publish_canvas(4, "#123456", 1080, 1350);
            for (let column = 0; column < 8; ++column)
                verify(!findChild(popup.contentItem, "swatch_2_" + column).selected);
        }

        function test_a_pick_sends_the_colour_with_the_aspect_and_closes() {
            const clicks = AppState.focus_request;
            const popup = dialog().open_swatches();
            tryCompare(popup, "opened", true);
            // Picking the background it already has still sends it.
            click_center(findChild(popup.contentItem, "swatch_2_0"));
            compare(call_log.take(), ["canvas(4,#3b6eff)"]);
            compare(AppState.focus_request, clicks + 1);
            verify(!dialog().open_popup);
            const again = dialog().open_swatches();
            tryCompare(again, "opened", true);
            click_center(findChild(again.contentItem, "swatch_0_7"));
            compare(call_log.take(), ["canvas(4,#000000)"]);
        }

        // The swatch popups shown in the window.
        function shown_popups() {
            const layer = top.Overlay.overlay;
            let count = 0;
            for (let i = 0; i < layer.children.length; ++i) {
                const item = layer.children[i];
                if (item.visible && findChild(item, "swatch_0_0") !== null)
                    ++count;
            }
            return count;
        }

        function test_a_second_press_leaves_one_popup() {
            compare(shown_popups(), 0);
            click_center(dialog().colour_button);
            const first = dialog().open_popup;
            verify(first !== null);
            tryCompare(first, "opened", true);
            compare(shown_popups(), 1);
            click_center(dialog().colour_button);
            tryVerify(() => dialog().open_popup !== null && dialog().open_popup !== first);
            tryCompare(dialog().open_popup, "opened", true);
            compare(shown_popups(), 1);
            // A second opening that the popup does not see as a press
            // outside it replaces the popup too.
            const second = dialog().open_popup;
            dialog().open_swatches();
            verify(dialog().open_popup !== second);
            tryCompare(dialog().open_popup, "opened", true);
            compare(shown_popups(), 1);
            // The one shown is the dialog's: a pick through it closes it.
            click_center(findChild(dialog().open_popup.contentItem, "swatch_0_7"));
            compare(call_log.take(), ["canvas(4,#000000)"]);
            tryCompare(dialog(), "open_popup", null);
            compare(shown_popups(), 0);
        }

        function test_clicking_outside_the_popup_closes_it_without_sending() {
            const popup = dialog().open_swatches();
            tryCompare(popup, "opened", true);
            mouseClick(top, 5, 5);
            tryCompare(dialog(), "open_popup", null);
            compare(call_log.take(), []);
            verify(AppState.canvas_dialog_open);
        }

        function test_done_and_the_glyph_close_and_the_backdrop_does_not() {
            mouseClick(dialog(), 5, 5);
            verify(AppState.canvas_dialog_open);
            click_center(child("done_button"));
            verify(!AppState.canvas_dialog_open);
            AppState.canvas_dialog_open = true;
            click_center(child("close_glyph"));
            verify(!AppState.canvas_dialog_open);
            compare(call_log.take(), []);
        }

        function test_escape_from_the_focused_list_closes() {
            dialog().ratio_box.forceActiveFocus(Qt.TabFocusReason);
            keyClick(Qt.Key_Z, Qt.ControlModifier);
            verify(AppState.canvas_dialog_open);
            keyClick(Qt.Key_Escape);
            verify(!AppState.canvas_dialog_open);
            compare(call_log.take(), []);
        }
    }
}
