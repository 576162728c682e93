import QtQuick
import QtTest
import Morvane

// The preview column with an 800 x 600 viewport over a 1920 x 1080 canvas:
// the fitted frame and its texture, zoom and pan with their clamps and the
// re-clamp on resize, the wheel, the pinch, the zoom badge and transport row,
// the handle zones, the canvas gestures with their live overrides, commit or
// clear, the hold after a commit, and the full-screen preview.
Item {
    id: top

    width: 1100
    height: 1100

    Component {
        id: panel_component

        PreviewPanel {
            width: 820
            height: 714  // 600 + 50 + 24 + 30 + 10
        }
    }

    Component {
        id: fullscreen_component

        FullscreenPreview {
            width: 1000
            height: 1000
        }
    }

    TestCase {
        id: test

        property PreviewPanel panel

        name: "PreviewPanel"
        when: windowShown

        function initTestCase() {
            call_log.install();
            call_log.install_preview();
        }

        function init() {
            call_log.publish_canvas(0, "#000000", 1920, 1080);
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            if (test.panel)
                test.panel.destroy();
            test.panel = null;
            PreviewStore.zoom = 1;
            PreviewStore.pan_x = 0;
            PreviewStore.pan_y = 0;
            PreviewStore.held_transform_active = false;
            PreviewStore.held_transform_committed = false;
            PreviewStore.held_clip_id = "";
            TimelineActions.clear_selection();
            TimelineStore.playing = false;
            TimelineStore.playhead = 0;
            AppState.fullscreen_preview = false;
            call_log.publish_frame(0, 0, "black");
            call_log.reset_project();
            call_log.take();
        }

        function select_c1() {
            TimelineStore.apply_selection(SelectionBackend.select_clip(EditorStore.project.sequence, "t1", "c1",
                                                                       false));
        }

        function test_fit_data() {
            return [
                { tag: "landscape", cw: 1920, ch: 1080, w: 800, h: 450, x: 0, y: 75 },
                { tag: "portrait", cw: 1080, ch: 1920, w: 337.5, h: 600, x: 231.25, y: 0 }
            ];
        }

        function test_fit(data) {
            call_log.publish_canvas(0, "#000000", data.cw, data.ch);
            const p = test.panel;
            compare(p.viewport_width, 800);
            compare(p.viewport_height, 600);
            compare(p.fit_width, data.w);
            compare(p.fit_height, data.h);
            compare(p.frame_image.width, data.w);
            compare(p.frame_image.height, data.h);
            compare(p.frame_image.x, data.x);
            compare(p.frame_image.y, data.y);
            compare(p.transport.y, 50 + 600 + 24);
        }

        function test_zoom_two_pans_within_four_hundred_by_one_fifty() {
            const p = test.panel;
            p.zoom_to(400, 300, 2);
            compare(PreviewStore.zoom, 2);
            compare(p.frame_image.width, 1600);
            compare(p.frame_image.height, 900);
            // A pan drag far past both edges stops at the limits.
            mousePress(p.canvas_area, 400, 300, Qt.RightButton);
            mouseMove(p.canvas_area, 790, 590, -1, Qt.RightButton);
            compare(PreviewStore.pan_x, 390);
            compare(PreviewStore.pan_y, 150);
            p.move(400 + 5000, 300 - 5000);
            compare(PreviewStore.pan_x, 400);
            compare(PreviewStore.pan_y, -150);
            mouseRelease(p.canvas_area, 790, 590, Qt.RightButton);
            verify(!p.panning);
            compare(p.frame_image.x, -400 + 400);
            compare(call_log.take(), []);
        }

        function test_resize_reclamps_but_a_new_canvas_does_not() {
            const p = test.panel;
            p.zoom_to(400, 300, 2);
            PreviewStore.pan_y = -150;
            p.height = 714 + 200;  // viewport 800 x 800: the image overhangs by 50
            compare(PreviewStore.pan_y, -50);
            compare(PreviewStore.zoom, 2);
            p.height = 714 + 400;  // taller than the image: centred
            compare(PreviewStore.pan_y, 0);
            PreviewStore.pan_x = 400;
            call_log.publish_canvas(0, "#000000", 1080, 1920);
            compare(PreviewStore.pan_x, 400);  // kept until the next view change
            p.width = 820 + 1;
            verify(PreviewStore.pan_x < 400);
        }

        function test_wheel_data() {
            return [
                { tag: "control zooms about the pointer", modifiers: Qt.ControlModifier, zoom: Math.pow(1.0015, 60) },
                { tag: "meta zooms", modifiers: Qt.MetaModifier, zoom: Math.pow(1.0015, 60) },
                { tag: "shift pans (nothing to pan at zoom 1)", modifiers: Qt.ShiftModifier, zoom: 1 },
                { tag: "plain pans", modifiers: Qt.NoModifier, zoom: 1 }
            ];
        }

        function test_wheel(data) {
            const p = test.panel;
            const before = AppState.focus_request;
            mouseWheel(p.canvas_area, 600, 200, 0, 120, Qt.NoButton, data.modifiers);
            compare(AppState.focus_request, before + 1);
            fuzzyCompare(PreviewStore.zoom, data.zoom, 1e-5);
            // The canvas point under the pointer stays under it across; the
            // frame is still shorter than the viewport, so it stays centred
            // vertically.
            fuzzyCompare(PreviewStore.pan_x, -(600 - 400) * (data.zoom - 1), 1e-3);
            compare(PreviewStore.pan_y, 0);
        }

        function test_wheel_pans_a_zoomed_view() {
            const p = test.panel;
            p.zoom_to(400, 300, 2);
            // A notch is 60 px; the third stops at the limit.
            mouseWheel(p.canvas_area, 400, 300, 0, -120);
            compare(PreviewStore.pan_y, -60);
            mouseWheel(p.canvas_area, 400, 300, 0, -120);
            compare(PreviewStore.pan_y, -120);
            mouseWheel(p.canvas_area, 400, 300, 0, -120);
            compare(PreviewStore.pan_y, -150);
        }

        // Two fingers 100 px apart about the viewport's centre spread to
        // 2 x `spread` apart; the handler measures its scale from where it
        // recognised the pinch. Checked before the fingers lift.
        function pinch(from_zoom: real, spread: real, check) {
            const p = test.panel;
            PreviewStore.zoom = from_zoom;
            // Fingers go down on the laid-out, drawn viewport.
            waitForItemPolished(p);
            waitForRendering(p);
            const seq = touchEvent(p.viewport);
            seq.press(0, p.viewport, 350, 300).press(1, p.viewport, 450, 300).commit();
            for (let step = 1; step <= 10; ++step) {
                const d = 50 + (spread - 50) * step / 10;
                seq.move(0, p.viewport, 400 - d, 300).move(1, p.viewport, 400 + d, 300).commit();
                // Each step is delivered on its own: a busy window merges
                // queued moves, and the pinch would begin at the last one.
                waitForRendering(p);
            }
            verify(p.pinch.active);
            check();
            seq.release(0, p.viewport, 400 - spread, 300).release(1, p.viewport, 400 + spread, 300).commit();
        }

        function test_pinch_zooms_about_its_centre() {
            const p = test.panel;
            test.pinch(1, 150, () => {
                compare(p.pinch_start_zoom, 1);
                verify(p.pinch.activeScale > 1.2);
                fuzzyCompare(PreviewStore.zoom, p.pinch.activeScale, 1e-4);
                fuzzyCompare(PreviewStore.pan_x, 0, 1e-3);  // the centre stays put
                fuzzyCompare(PreviewStore.pan_y, 0, 1e-3);
            });
            const zoom = PreviewStore.zoom;
            // The next pinch starts from the zoom the last one left.
            test.pinch(zoom, 20, () => {  // fingers closing: zooming out
                compare(p.pinch_start_zoom, zoom);
                fuzzyCompare(PreviewStore.zoom, zoom * p.pinch.activeScale, 1e-4);
            });
        }

        function test_pinch_stops_at_the_largest_zoom() {
            const p = test.panel;
            test.pinch(6, 390, () => {
                compare(p.pinch_start_zoom, 6);
                verify(6 * p.pinch.activeScale > 8);
                compare(PreviewStore.zoom, 8);
            });
        }

        function test_zoom_badge_data() {
            return [
                { tag: "fitted", zoom: 1, text: "100%", filled: false },
                { tag: "within a thousandth", zoom: 1.0005, text: "100%", filled: false },
                { tag: "just past", zoom: 1.002, text: "100%", filled: true },
                { tag: "halves away from zero", zoom: 0.125, text: "13%", filled: true },
                { tag: "two and a half", zoom: 2.5, text: "250%", filled: true },
                { tag: "smallest", zoom: 0.1, text: "10%", filled: true }
            ];
        }

        function test_zoom_badge(data) {
            PreviewStore.zoom = data.zoom;
            const badge = test.panel.transport.zoom_badge;
            compare(findChild(badge, "zoom_label").text, data.text);
            compare(Qt.colorEqual(badge.color, "#2A2A2A"), data.filled);
            compare(badge.color.a, data.filled ? 1 : 0);
        }

        function test_zoom_badge_click_fits_in_one_step() {
            const p = test.panel;
            p.zoom_to(700, 500, 3);
            PreviewStore.pan_x = -100;
            mouseClick(p.transport.zoom_area);
            compare(PreviewStore.zoom, 1);
            compare(PreviewStore.pan_x, 0);
            compare(PreviewStore.pan_y, 0);
            compare(p.frame_image.x, 0);
            compare(p.frame_image.y, 75);
        }

        function test_transport_row() {
            const t = test.panel.transport;
            TimelineStore.playhead = 30;
            compare(findChild(t, "playhead_time").text, TimelineLib.format_timecode(30, 30, 1, false));
            compare(findChild(t, "duration_time").text, TimelineLib.format_timecode(100, 30, 1, false));
            verify(t.time_column.clip);
            compare(t.play_icon.kind, "play");
            TimelineStore.playhead = 0;
            mouseClick(t.play_area);
            verify(TimelineStore.playing);
            compare(t.play_icon.kind, "pause");
            mouseClick(t.play_area);
            verify(!TimelineStore.playing);
            mouseClick(t.fullscreen_area);
            verify(AppState.fullscreen_preview);
        }

        // The transport row at widths around its thresholds, measured from
        // what it holds: the current time, the play button, the zoom badge
        // and the full-screen button (c), and the separator with the
        // sequence length and their two gaps (l). With room to spare the
        // play button is centred and the view group ends the row; a
        // narrower row leaves the length out, then closes its gaps; nothing
        // shown is ever cut or overlapped.
        function test_transport_fits_its_width_data() {
            return [
                { tag: "room to spare", extra_gaps: 3, extra: 300, length: true, gap: 8, centred: true },
                { tag: "the length just fits", extra_gaps: 3, extra: 0, length: true, gap: 8, centred: false },
                { tag: "a pixel short of the length", extra_gaps: 3, extra: -1, length: false, gap: 8,
                  centred: true },
                { tag: "gaps close", extra_gaps: 0, extra: 12, without_length: true, length: false, gap: 4,
                  centred: false },
                { tag: "least width", extra_gaps: 0, extra: 0, without_length: true, length: false, gap: 0,
                  centred: false }
            ];
        }

        // The descendant of `item` showing `text`, else null.
        function text_item(item, text) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.text === text)
                    return child;
                const found = text_item(child, text);
                if (found)
                    return found;
            }
            return null;
        }

        function test_transport_fits_its_width(data) {
            const t = test.panel.transport;
            t.playhead_text = "00:00:00:00";
            t.duration_text = "00:00:05:00";
            const current = findChild(t, "playhead_time");
            const duration = findChild(t, "duration_time");
            const separator = text_item(t.time_column, "/");
            const c = current.implicitWidth + t.play_icon.implicitWidth + t.zoom_badge.width
                + t.fullscreen_area.width;
            const l = 2 * 8 + separator.implicitWidth + duration.implicitWidth;
            const width = c + (data.without_length ? 0 : l) + 8 * data.extra_gaps + data.extra;
            test.panel.width = width + 20;
            compare(t.width, width);
            compare(duration.visible, data.length);
            compare(separator.visible, data.length);
            const items = data.length ? [current, separator, duration] : [current];
            const order = items.concat([t.play_icon, t.zoom_badge, t.fullscreen_area]);
            let right = 0;
            const gaps = [];
            for (const item of order) {
                const left = item.mapToItem(t, 0, 0).x;
                gaps.push(left - right);
                verify(left >= right - 0.01, `${item} at ${left} overlaps ${right}`);
                right = left + item.width;
            }
            verify(right <= width + 0.01, `${right} past ${width}`);
            for (const item of items) {
                verify(item.mapToItem(t.time_column, 0, 0).x + item.paintedWidth <= t.time_column.width + 0.01);
                verify(item.paintedWidth <= item.width + 0.01);
            }
            // The badge and the full-screen button keep the gap between them.
            fuzzyCompare(gaps[gaps.length - 1], data.gap, 0.01);
            compare(t.fullscreen_area.mapToItem(t, 0, 0).x + t.fullscreen_area.width, width);
            const play_left = t.play_icon.mapToItem(t, 0, 0).x;
            if (data.centred)
                fuzzyCompare(play_left, (width - t.play_icon.width) / 2, 0.01);
            else
                verify(Math.abs(play_left - (width - t.play_icon.width) / 2) > 0.5, play_left);
        }

        function test_frame_is_drawn_letterboxed() {
            const p = test.panel;
            // The viewport's top-left corner lies at (10, 50) in the panel.
            call_log.publish_frame(160, 90, "#FF0000");
            waitForRendering(p);
            let image = grabImage(p);
            verify(Qt.colorEqual(image.pixel(10 + 400, 50 + 300), "#FF0000"));
            verify(Qt.colorEqual(image.pixel(10 + 400, 50 + 30), p.color));  // above the 800 x 450 frame
            // A 4:3 frame in the 16:9 box: bars left and right.
            call_log.publish_frame(40, 30, "#00FF00");
            waitForRendering(p);
            image = grabImage(p);
            verify(Qt.colorEqual(image.pixel(10 + 400, 50 + 300), "#00FF00"));
            verify(Qt.colorEqual(image.pixel(10 + 50, 50 + 300), p.color));
            tryVerify(() => p.frame_image.uploads >= 2);
        }

        function test_zone_at_data() {
            return [
                { tag: "corner 1", x: 100, y: 100, zone: 1, mode: 2 },
                { tag: "corner 2 at exactly 10 px", x: 310, y: 100, zone: 2, mode: 2 },
                { tag: "corner 2 at 10.01 px", x: 310.01, y: 100, zone: 0, mode: 0 },
                { tag: "corner 3", x: 300, y: 250, zone: 3, mode: 2 },
                { tag: "corner 4", x: 100, y: 250, zone: 4, mode: 2 },
                { tag: "anchor mark", x: 205, y: 170, zone: 6, mode: 4 },
                { tag: "rotation handle", x: 200, y: 268, zone: 5, mode: 3 }
            ];
        }

        function test_zone_at(data) {
            const p = test.panel;
            compare(p.zone_at(data.x, data.y), 0);  // nothing selected
            test.select_c1();
            verify(p.selection_box.valid);
            compare(p.zone_at(data.x, data.y), data.zone);
            p.press(data.x, data.y, Qt.LeftButton, Qt.NoModifier);
            compare(p.press_zone, data.zone);
            compare(p.drag_mode, data.mode);
            p.cancel();
        }

        function test_overlays_follow_the_box() {
            const p = test.panel;
            const o = p.overlays;
            verify(!findChild(o, "corner_1").visible);
            test.select_c1();
            verify(findChild(o, "corner_1").visible);
            compare(findChild(o, "corner_3").x, 300 - 5);
            compare(findChild(o, "anchor_ring").x, 200 - 4);
            compare(findChild(o, "rotation_handle").y, 276 - 6);
            verify(Qt.colorEqual(findChild(o, "anchor_ring").border.color, AppStore.theme.accent));
        }

        function test_drag_sends_live_overrides_and_one_commit() {
            const p = test.panel;
            const area = p.canvas_area;
            mousePress(area, 150, 150);  // on the clip: selects it and starts a move
            compare(TimelineStore.primary_clip_id, "c1");
            compare(p.drag_mode, 1);
            mouseMove(area, 170, 150, -1, Qt.LeftButton);  // x moved 20, y within the snap
            mouseMove(area, 200, 180, -1, Qt.LeftButton);
            compare(call_log.take(), ["live(c1,20,0,1,0,0)", "live(c1,50,30,1,0,0)"]);
            verify(PreviewStore.held_transform_active);
            compare(PreviewStore.held_clip_id, "c1");
            compare(p.selection_box.x1, 150);  // the box follows the live transform
            mouseRelease(area, 200, 180);
            compare(call_log.take(), ["commit(c1,50,30,0)"]);
            verify(PreviewStore.held_transform_committed);
            verify(PreviewStore.held_transform_active);
            compare(p.drag_mode, 0);
            // The hold: the box stays where it was released until the
            // committed projection lets go of it.
            compare(p.selection_box.x1, 150);
            PreviewStore.held_transform_active = false;
            compare(p.selection_box.x1, 100);
        }

        function test_snapped_move_shows_its_guide() {
            const p = test.panel;
            mousePress(p.canvas_area, 150, 150);
            mouseMove(p.canvas_area, 153, 190, -1, Qt.LeftButton);
            verify(p.show_vertical_guide);
            verify(!p.show_horizontal_guide);
            const guide = findChild(p.overlays, "vertical_guide");
            verify(guide.visible);
            compare(guide.x, 200 - 0.5);
            mouseRelease(p.canvas_area, 153, 190);
            verify(!guide.visible);
        }

        function test_gesture_endings_data() {
            return [
                { tag: "click without moving: selection only", to_x: 150, to_y: 150, end: "release", calls: [] },
                { tag: "back where it started: cleared", to_x: 150, to_y: 150, via: true, end: "release",
                  calls: ["cleared(0)"] },
                { tag: "cancelled: cleared, never committed", to_x: 220, to_y: 190, end: "cancel",
                  calls: ["cleared(0)"] },
                { tag: "other button released: still running", to_x: 220, to_y: 190, end: "right", calls: [] }
            ];
        }

        function test_gesture_endings(data) {
            const p = test.panel;
            mousePress(p.canvas_area, 150, 150);
            if (data.via)
                mouseMove(p.canvas_area, 200, 200, -1, Qt.LeftButton);
            if (data.to_x !== 150)
                mouseMove(p.canvas_area, data.to_x, data.to_y, -1, Qt.LeftButton);
            else if (data.via)
                mouseMove(p.canvas_area, 150, 150, -1, Qt.LeftButton);
            call_log.take();
            if (data.end === "release")
                mouseRelease(p.canvas_area, data.to_x, data.to_y);
            else if (data.end === "cancel")
                p.cancel();
            else
                p.release(Qt.RightButton);
            compare(call_log.take(), data.calls);
            compare(PreviewStore.held_transform_committed, false);
            if (data.end !== "right") {
                compare(p.drag_mode, 0);
                verify(!PreviewStore.held_transform_active);
            } else {
                compare(p.drag_mode, 1);
                p.cancel();
            }
            compare(TimelineStore.primary_clip_id, "c1");
            if (data.end !== "release")
                mouseRelease(p.canvas_area, data.to_x, data.to_y);
        }

        function test_scale_rotate_and_anchor_from_handles() {
            const p = test.panel;
            test.select_c1();
            mousePress(p.canvas_area, 300, 250);  // corner 3
            mouseMove(p.canvas_area, 350, 250, -1, Qt.LeftButton);
            compare(call_log.take(), ["live(c1,0,0,1.5,0,0)"]);
            mouseRelease(p.canvas_area, 350, 250);
            compare(call_log.take(), ["commit(c1,0,0,0)"]);
            PreviewStore.held_transform_active = false;
            mousePress(p.canvas_area, 200, 276);  // the rotation handle
            verify(!p.show_rotation_readout);
            mouseMove(p.canvas_area, 244.6, 276, -1, Qt.LeftButton);
            verify(p.show_rotation_readout);
            compare(findChild(p.overlays, "rotation_text").text, "45°");
            mouseRelease(p.canvas_area, 244.6, 276);
            verify(!p.show_rotation_readout);
        }

        function test_press_outside_any_hit() {
            const p = test.panel;
            // Below the hit test's reach but inside the selected clip: moves it.
            test.select_c1();
            mousePress(p.canvas_area, 150, 230);
            compare(p.drag_mode, 1);
            compare(p.drag_clip_id, "c1");
            mouseRelease(p.canvas_area, 150, 230);
            compare(TimelineStore.primary_clip_id, "c1");
            // Outside it: the selection is cleared and nothing starts.
            mousePress(p.canvas_area, 500, 500);
            compare(p.drag_mode, 0);
            compare(TimelineStore.primary_clip_id, "");
            mouseRelease(p.canvas_area, 500, 500);
            // Nothing selected: the same press inside the clip's lower part
            // only clears.
            mousePress(p.canvas_area, 150, 230);
            compare(p.drag_mode, 0);
            mouseRelease(p.canvas_area, 150, 230);
            compare(call_log.take(), []);
        }

        // Every left or right press on the canvas hands the keys back to the
        // window once, whatever it then does; the middle button does nothing.
        function test_presses_ask_for_the_keys_data() {
            return [
                { tag: "left on a clip", x: 150, y: 150, button: Qt.LeftButton, requests: 1 },
                { tag: "left on a handle", x: 300, y: 250, button: Qt.LeftButton, selected: true, requests: 1 },
                { tag: "left on nothing", x: 500, y: 500, button: Qt.LeftButton, requests: 1 },
                { tag: "left with alt pans", x: 150, y: 150, button: Qt.LeftButton, mods: Qt.AltModifier,
                  requests: 1 },
                { tag: "right pans", x: 150, y: 150, button: Qt.RightButton, requests: 1 },
                { tag: "middle", x: 150, y: 150, button: Qt.MiddleButton, requests: 0 }
            ];
        }

        function test_presses_ask_for_the_keys(data) {
            const p = test.panel;
            if (data.selected)
                test.select_c1();
            const before = AppState.focus_request;
            mousePress(p.canvas_area, data.x, data.y, data.button, data.mods || Qt.NoModifier);
            compare(AppState.focus_request, before + data.requests);
            mouseRelease(p.canvas_area, data.x, data.y, data.button);
            compare(AppState.focus_request, before + data.requests);
        }

        function test_alt_drag_pans_and_middle_does_nothing() {
            const p = test.panel;
            p.zoom_to(400, 300, 2);
            mousePress(p.canvas_area, 150, 150, Qt.MiddleButton);
            verify(!p.panning);
            compare(p.drag_mode, 0);
            mouseRelease(p.canvas_area, 150, 150, Qt.MiddleButton);
            compare(TimelineStore.primary_clip_id, "");
            mousePress(p.canvas_area, 150, 150, Qt.LeftButton, Qt.AltModifier);
            verify(p.panning);
            compare(p.drag_mode, 0);
            mouseMove(p.canvas_area, 100, 120, -1, Qt.LeftButton);
            compare(PreviewStore.pan_x, -50);
            compare(PreviewStore.pan_y, -30);
            mouseRelease(p.canvas_area, 100, 120, Qt.LeftButton);
            verify(!p.panning);
            compare(TimelineStore.primary_clip_id, "");
            compare(call_log.take(), []);
        }
    }

    TestCase {
        id: fullscreen_test

        property FullscreenPreview view

        name: "FullscreenPreview"
        when: windowShown

        function initTestCase() {
            call_log.install();
        }

        function init() {
            call_log.publish_canvas(0, "#000000", 1920, 1080);
            fullscreen_test.view = fullscreen_component.createObject(top);
            verify(fullscreen_test.view);
        }

        function cleanup() {
            fullscreen_test.view.destroy();
            fullscreen_test.view = null;
            TimelineStore.playhead = 0;
            TimelineStore.playing = false;
            AppState.fullscreen_preview = false;
            call_log.reset_project();
            call_log.take();
        }

        function test_frame_box() {
            const v = fullscreen_test.view;
            compare(v.box_width, 1000);
            compare(v.box_height, 562.5);
            compare(v.box_x, 0);
            compare(v.box_y, 218.75);
            compare(v.bar.x, 210);
            compare(v.bar.y, 1000 - 110);
        }

        function test_scrub_slider_follows_and_sets_the_playhead() {
            const v = fullscreen_test.view;
            TimelineStore.playhead = 25;
            compare(v.scrub.value, 25);
            v.scrub.value = 40;
            v.scrub.moved();
            compare(TimelineStore.playhead, 40);
            compare(v.idle_ticks, 0);
        }

        function test_controls_hide_when_idle_and_wake_on_a_press() {
            const v = fullscreen_test.view;
            mouseMove(v, 500, 300);
            verify(v.controls_visible);
            tryCompare(v, "controls_visible", false, 4000);
            verify(v.idle_ticks > 12);
            verify(v.wake_area.enabled);
            verify(!v.play_area.enabled);
            // The wake press reaches nothing below it.
            mousePress(v, 230, 1000 - 110 + 22);
            verify(v.controls_visible);
            verify(!TimelineStore.playing);
            mouseRelease(v, 230, 1000 - 110 + 22);
        }

        function test_controls_stay_while_the_bar_is_hovered() {
            const v = fullscreen_test.view;
            mouseMove(v, 400, 1000 - 110 + 5);
            verify(v.bar_hovered);
            wait(3000);
            verify(v.controls_visible);
            compare(v.idle_ticks, 0);
        }

        function test_play_and_exit() {
            const v = fullscreen_test.view;
            AppState.fullscreen_preview = true;
            mouseClick(v.play_area);
            verify(TimelineStore.playing);
            mouseClick(v.exit_area);
            verify(!AppState.fullscreen_preview);
        }
    }
}
