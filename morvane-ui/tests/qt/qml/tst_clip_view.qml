import QtQuick
import QtTest
import Morvane

// Clips in the timeline column (1000 x 400 at the window's origin, lanes from
// window x 160 and y 70, rows 68 px, 2 px per tick), driven by the mouse:
// selection, moves, group moves, trims, the marquee and library drops, each
// proven by the edits recorded on release; then the clip view's label strip,
// grips, outline and dimming.
Item {
    id: top

    width: 1200
    height: 600

    Component {
        id: panel_component

        TimelinePanel {
            width: 1000
            height: 400
        }
    }

    // The editor screen, whose timer runs the timeline's edge scroll.
    Component {
        id: editor_component

        MainEditorView {
            width: 1200
            height: 600
        }
    }

    function clip(id, start, duration, extra) {
        const c = { id: id, name: "Clip " + id, start: start, duration: duration };
        for (const key in extra || {})
            c[key] = extra[key];
        return c;
    }

    // Row 0 video: a (0+100, linked with d), b (200+100); row 1 video: c
    // (150+50); row 2 audio: d (0+100); row 3 video, locked: e (0+100).
    function publish_four() {
        call_log.publish_timeline([
            { id: "1", name: "V1", kind: 0, clips: [top.clip("a", 0, 100, { link: "L" }), top.clip("b", 200, 100)] },
            { id: "2", name: "V2", kind: 0, clips: [top.clip("c", 150, 50)] },
            { id: "3", name: "A1", kind: 1, clips: [top.clip("d", 0, 100, { link: "L" })] },
            { id: "4", name: "V3", kind: 0, locked: true, clips: [top.clip("e", 0, 100)] }
        ], []);
    }

    TestCase {
        id: test

        property TimelinePanel panel

        name: "ClipGestures"
        when: windowShown

        function clip_item(row, index) {
            return test.panel.lanes.itemAt(row).clips.itemAt(index);
        }

        // A point of a clip in the test's coordinates; fx of its width.
        function at(row, index, fx) {
            const item = test.clip_item(row, index);
            return item.mapToItem(top, item.width * fx, item.height / 2);
        }

        function expect_idle() {
            const s = TimelineViewState;
            compare(s.drag_clip_id, "");
            compare(s.drag_track_id, "");
            verify(!s.drag_group_active);
            compare(s.drag_dx, 0);
            compare(s.drag_dy, 0);
            verify(!s.drag_drop_requested);
            compare(s.trim_clip_id, "");
            compare(s.trim_track_id, "");
            compare(s.trim_dx, 0);
            verify(!s.trim_drop_requested);
            verify(!s.marquee_active);
            verify(!test.panel.marquee_armed);
        }

        function initTestCase() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
        }

        function init() {
            TimelineStore.zoom = 2;
            TimelineStore.magnet = false;
            TimelineStore.linkage = true;
            top.publish_four();
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            test.panel.destroy();
            test.panel = null;
            call_log.reset_project();
            TimelineStore.zoom = 3;
            TimelineStore.magnet = true;
            TimelineStore.linkage = true;
            TimelineStore.snapping = true;
            TimelineStore.primary_track_id = "";
            TimelineStore.primary_clip_id = "";
            TimelineStore.selection_ids = [];
            TimelineViewState.reset_drag();
            TimelineViewState.reset_trim();
            TimelineViewState.marquee_active = false;
            AppState.library_drag_active = false;
            AppState.drag_item = "";
            AppState.drag_over_target = false;
        }

        function test_press_selects_data() {
            return [
                { tag: "a plain press selects the clip alone", row: 0, index: 1, shift: false, linkage: true,
                  before: [], after: ["b"], primary: "b", track: "1", drag: "b", group: false },
                { tag: "with linkage a press takes the link group and moves it", row: 0, index: 0, shift: false,
                  linkage: true, before: [], after: ["a", "d"], primary: "a", track: "1", drag: "a", group: true },
                { tag: "without linkage the linked clip stays out", row: 0, index: 0, shift: false,
                  linkage: false, before: [], after: ["a"], primary: "a", track: "1", drag: "a", group: false },
                { tag: "a selected clip keeps the selection and becomes its anchor", row: 1, index: 0,
                  shift: false, linkage: true, before: ["b", "c"], after: ["b", "c"], primary: "c", track: "2",
                  drag: "c", group: true },
                { tag: "shift adds a clip and starts no move", row: 1, index: 0, shift: true, linkage: true,
                  before: ["b"], after: ["b", "c"], primary: "c", track: "2", drag: "", group: false },
                { tag: "shift removes a selected clip", row: 0, index: 1, shift: true, linkage: true,
                  before: ["b", "c"], after: ["c"], primary: "c", track: "2", drag: "", group: false }
            ];
        }

        function test_press_selects(data) {
            TimelineStore.linkage = data.linkage;
            TimelineStore.selection_ids = data.before;
            const count = AppState.focus_request;
            const p = test.at(data.row, data.index, 0.5);
            mousePress(top, p.x, p.y, Qt.LeftButton, data.shift ? Qt.ShiftModifier : Qt.NoModifier);
            compare(AppState.focus_request, count + 1);
            compare(TimelineStore.selection_ids, data.after);
            compare(TimelineStore.primary_clip_id, data.primary);
            compare(TimelineStore.primary_track_id, data.track);
            compare(TimelineViewState.drag_clip_id, data.drag);
            compare(TimelineViewState.drag_group_active, data.group);
            verify(test.clip_item(data.row, data.index).dimmed === (data.drag !== ""));
            mouseMove(top, p.x + 30, p.y);
            compare(TimelineViewState.drag_dx, data.drag !== "" ? 30 : 0);
            mouseRelease(top, p.x + 30, p.y);
            test.expect_idle();
        }

        // Pressing a selected clip on another track moves the anchor's track
        // and clip together: a listener never sees the new track paired with
        // the old clip (an inspector would take that for a missing clip).
        function test_anchor_moves_track_and_clip_together() {
            TimelineStore.selection_ids = ["b", "c"];
            TimelineStore.primary_track_id = "1";
            TimelineStore.primary_clip_id = "b";
            const seen = [];
            const note = () => seen.push(TimelineStore.primary_track_id + "/" + TimelineStore.primary_clip_id);
            TimelineStore.primary_track_id_changed.connect(note);
            TimelineStore.primary_clip_id_changed.connect(note);
            const p = test.at(1, 0, 0.5);
            mousePress(top, p.x, p.y, Qt.LeftButton);
            TimelineStore.primary_track_id_changed.disconnect(note);
            TimelineStore.primary_clip_id_changed.disconnect(note);
            mouseRelease(top, p.x, p.y);
            compare(TimelineStore.selection_ids, ["b", "c"]);
            verify(seen.length > 0);
            for (const pair of seen)
                compare(pair, "2/c");
        }

        function test_move_commits_once_data() {
            return [
                { tag: "50 px right", dx: 50, dy: 0, calls: ["moved(b,1,225,0,overwrite)"] },
                { tag: "one row down", dx: 50, dy: 68, calls: ["moved(b,2,225,1,overwrite)"] },
                { tag: "two rows down onto audio asks for a new track", dx: 50, dy: 136,
                  calls: ["moved(b,,225,2,overwrite)"] },
                { tag: "released where it started", dx: 0, dy: 0, calls: [] },
                { tag: "a little lower on its own row", dx: 0, dy: 20, calls: [] }
            ];
        }

        function test_move_commits_once(data) {
            const p = test.at(0, 1, 0.5);
            mousePress(top, p.x, p.y);
            compare(TimelineViewState.drag_clip_id, "b");
            compare(TimelineViewState.drag_track_index, 0);
            compare(TimelineViewState.drag_start_tick, 200);
            compare(TimelineViewState.drag_duration_ticks, 100);
            compare(TimelineViewState.drag_label, "Clip b");
            compare(TimelineViewState.pointer_window_x, p.x);
            mouseMove(top, p.x + data.dx / 2, p.y + data.dy / 2);
            mouseMove(top, p.x + data.dx, p.y + data.dy);
            compare(TimelineViewState.drag_dx, data.dx);
            compare(TimelineViewState.drag_dy, data.dy);
            compare(TimelineViewState.pointer_window_y, p.y + data.dy);
            // Nothing is sent while the pointer is held.
            compare(call_log.take(), []);
            mouseRelease(top, p.x + data.dx, p.y + data.dy);
            compare(call_log.take(), data.calls);
            test.expect_idle();
        }

        function test_group_move_commits_the_whole_selection() {
            const p = test.at(0, 0, 0.5);
            mousePress(top, p.x, p.y);
            verify(test.panel.group_dragging);
            // Every selected clip dims, not only the pressed one.
            verify(test.clip_item(2, 0).dimmed);
            verify(!test.clip_item(0, 1).dimmed);
            mouseMove(top, p.x + 20, p.y);
            mouseRelease(top, p.x + 20, p.y);
            compare(call_log.take(), ["group(a:1@10 d:3@10)"]);
            test.expect_idle();
            verify(!test.clip_item(2, 0).dimmed);
        }

        function test_lost_grab_drops_the_move_without_an_edit() {
            const p = test.at(0, 1, 0.5);
            const body = test.clip_item(0, 1).body_area;
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x + 60, p.y);
            compare(TimelineViewState.drag_dx, 60);
            // Hiding the pressed area takes its grab away.
            body.visible = false;
            test.expect_idle();
            mouseRelease(top, p.x + 60, p.y);
            compare(call_log.take(), []);
            test.expect_idle();
        }

        // The clip that follows the pointer is labelled in white whatever the
        // desktop's palette, and the playhead line is drawn over it.
        function test_drag_ghost_label_and_the_playhead_over_it() {
            TimelineStore.playhead = 250;
            const p = test.at(0, 1, 0.5);
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x + 10, p.y);
            mouseMove(top, p.x + 20, p.y);
            const overlays = test.panel.overlays;
            verify(overlays.drag_ghost.visible);
            compare(overlays.drag_ghost_label.text, "Clip b");
            verify(Qt.colorEqual(overlays.drag_ghost_label.color, "#ffffff"));
            // Tick 250 lies at x 500 of the lanes, inside the ghost (420 to 620).
            const line = test.panel.playhead_line;
            const at = line.mapToItem(top, 0, overlays.drag_ghost.y + 5);
            const image = grabImage(top);
            verify(Qt.colorEqual(image.pixel(at.x, at.y), AppStore.theme.text_primary), image.pixel(at.x, at.y));
            verify(!Qt.colorEqual(image.pixel(at.x + 2, at.y), AppStore.theme.text_primary));
            mouseRelease(top, p.x + 20, p.y);
            call_log.take();
            TimelineStore.playhead = 0;
        }

        function test_trim_commits_once_data() {
            return [
                { tag: "end edge 30 px in", fx: 0.99, dx: -30, left: false, calls: ["trimmed(b,200,85)"] },
                { tag: "start edge 20 px in", fx: 0.01, dx: 20, left: true, calls: ["trimmed(b,210,90)"] },
                { tag: "released where it started", fx: 0.99, dx: 0, left: false, calls: [] }
            ];
        }

        function test_trim_commits_once(data) {
            TimelineStore.selection_ids = ["a", "c"];
            const p = test.at(0, 1, data.fx);
            mousePress(top, p.x, p.y);
            // A trim narrows the selection to the trimmed clip.
            compare(TimelineStore.selection_ids, ["b"]);
            compare(TimelineViewState.trim_clip_id, "b");
            compare(TimelineViewState.trim_track_id, "1");
            compare(TimelineViewState.trim_left_edge, data.left);
            compare(TimelineViewState.trim_duration_ticks, 100);
            compare(TimelineViewState.drag_clip_id, "");
            verify(test.clip_item(0, 1).dimmed);
            mouseMove(top, p.x + data.dx / 2, p.y + 40);
            mouseMove(top, p.x + data.dx, p.y + 40);
            compare(TimelineViewState.trim_dx, data.dx);
            compare(call_log.take(), []);
            mouseRelease(top, p.x + data.dx, p.y + 40);
            compare(call_log.take(), data.calls);
            test.expect_idle();
        }

        function test_lost_grab_drops_the_trim_without_an_edit() {
            const p = test.at(0, 1, 0.99);
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x - 40, p.y);
            test.clip_item(0, 1).right_handle.visible = false;
            test.expect_idle();
            mouseRelease(top, p.x - 40, p.y);
            compare(call_log.take(), []);
        }

        function test_locked_track_refuses_presses_data() {
            return [
                { tag: "start edge", fx: 0.01 },
                { tag: "body", fx: 0.5 },
                { tag: "end edge", fx: 0.99 }
            ];
        }

        function test_locked_track_refuses_presses(data) {
            const e = test.clip_item(3, 0);
            verify(!e.left_handle.enabled && !e.right_handle.enabled && !e.body_area.enabled);
            const p = test.at(3, 0, data.fx);
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x - 20, p.y);
            compare(TimelineViewState.trim_clip_id, "");
            compare(TimelineViewState.drag_clip_id, "");
            verify(!e.dimmed);
            mouseRelease(top, p.x - 20, p.y);
            compare(call_log.take(), []);
            compare(TimelineStore.selection_ids, []);
            // Selected from elsewhere, the clip still shows its grips and outline.
            TimelineStore.selection_ids = ["e"];
            verify(e.left_grip.itemAt(0) && e.right_grip.itemAt(0) && e.selection_outline.itemAt(0));
        }

        function test_marquee_or_click_data() {
            // From empty space 2 px right of b's end (window 762, 150).
            return [
                { tag: "3 px is a click: the selection clears", dx: -3, dy: 3, after: [] },
                { tag: "4 px is a marquee: it takes b and keeps it", dx: -4, dy: 4, after: ["b"] },
                { tag: "4 px straight up is a marquee too", dx: 0, dy: -4, after: [] }
            ];
        }

        function test_marquee_or_click(data) {
            TimelineStore.selection_ids = ["c"];
            const count = AppState.focus_request;
            mousePress(top, 762, 150);
            compare(AppState.focus_request, count + 1);
            verify(test.panel.marquee_armed);
            compare(TimelineViewState.marquee_anchor_x, 602);
            compare(TimelineViewState.marquee_anchor_y, 80);
            mouseMove(top, 762 + data.dx, 150 + data.dy);
            compare(TimelineViewState.marquee_active, Math.abs(data.dx) > 3 || Math.abs(data.dy) > 3);
            mouseRelease(top, 762 + data.dx, 150 + data.dy);
            compare(TimelineStore.selection_ids, data.after);
            test.expect_idle();
            compare(call_log.take(), []);
        }

        function test_marquee_follows_the_pointer_and_the_scroll() {
            TimelineViewState.scroll_y = -10;
            mousePress(top, 990, 380);
            compare(TimelineViewState.marquee_anchor_x, 830);
            compare(TimelineViewState.marquee_anchor_y, 320);
            // Up and left: ticks 120 to 415, rows from 0.32 down to 3.7 take
            // b and c; the locked lane's e never joins.
            mouseMove(top, 400, 150);
            compare(TimelineStore.selection_ids, ["b", "c"]);
            mouseMove(top, 400, 230);
            compare(TimelineStore.selection_ids, ["c"]);
            mouseMove(top, 990, 370);
            compare(TimelineStore.selection_ids, []);
            mouseRelease(top, 990, 370);
            compare(TimelineStore.selection_ids, []);
            test.expect_idle();
            TimelineViewState.scroll_y = 0;
        }

        function test_library_drop_data() {
            return [
                { tag: "media over the second track", item: "12", x: 260, y: 236,
                  calls: ["dropped(12,2,50,1,overwrite)"] },
                { tag: "a generated item", item: "solid", x: 260, y: 236, calls: ["generated(solid,2,50,30,1)"] },
                { tag: "the empty row above the first track", item: "12", x: 260, y: 100,
                  calls: ["dropped(12,,50,-1,overwrite)"] },
                { tag: "over the heads lands at tick 0", item: "12", x: 20, y: 236,
                  calls: ["dropped(12,2,0,1,overwrite)"] },
                { tag: "released outside the column", item: "12", x: 1100, y: 236, calls: [] },
                { tag: "released below the column", item: "12", x: 260, y: 400, calls: [] }
            ];
        }

        function test_library_drop(data) {
            AppState.drag_item = data.item;
            AppState.drag_kind = 0;
            AppState.drag_duration_ticks = 30;
            AppState.drag_pointer_x = 500;
            AppState.drag_pointer_y = 236;
            AppState.library_drag_active = true;
            verify(AppState.drag_over_target);
            AppState.drag_pointer_x = data.x;
            AppState.drag_pointer_y = data.y;
            compare(AppState.drag_over_target, data.calls.length > 0);
            compare(call_log.take(), []);
            AppState.library_drag_active = false;
            compare(call_log.take(), data.calls);
            verify(!AppState.drag_over_target);
        }
    }

    // A press and release within 3 px of each other is a click: it selects
    // and commits nothing, wherever snapping would pull the clip; past that
    // the gesture snaps as it always did. At 2 px per tick snapping reaches
    // 5 ticks, and each gesture below starts 3 ticks from what it snaps to.
    TestCase {
        id: click_test

        property TimelinePanel panel

        name: "ClicksCommitNothing"
        when: windowShown

        // Row 0: s (3+40) near the start, p (60+30), n (93+30) near p's
        // end, m (303+17); row 1: k (130+100), h (250+30); row 2: r (150+83)
        // near k's end, q (300+100) near m's start.
        function publish() {
            const track = (id, clips) => ({ id: id, name: "V" + id, kind: 0, clips: clips });
            call_log.publish_timeline([
                track("1", [top.clip("s", 3, 40), top.clip("p", 60, 30), top.clip("n", 93, 30),
                            top.clip("m", 303, 17)]),
                track("2", [top.clip("k", 130, 100), top.clip("h", 250, 30)]),
                track("3", [top.clip("r", 150, 83), top.clip("q", 300, 100)])
            ], []);
        }

        function at(row, index, fx) {
            const item = click_test.panel.lanes.itemAt(row).clips.itemAt(index);
            return item.mapToItem(top, item.width * fx, item.height / 2);
        }

        // Every overlay of a move or trim, and the state they follow.
        function expect_gesture_over() {
            const o = click_test.panel.overlays;
            verify(!click_test.panel.clip_dragging && !click_test.panel.trimming);
            for (const name of ["clip_landing_ghost", "clip_snap_guide", "group_landing_ghosts", "group_snap_guide",
                                "group_floating_ghosts", "group_tooltip", "trim_ghost", "trim_tooltip",
                                "ripple_ghosts", "trim_snap_line", "drag_ghost", "drag_tooltip"]) {
                const item = o[name];
                compare(item.count !== undefined ? item.count > 0 : item.visible, false, name);
            }
            verify(!TimelineViewState.drag_drop_requested && !TimelineViewState.trim_drop_requested);
        }

        function init() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
            TimelineStore.zoom = 2;
            TimelineStore.snapping = true;
            TimelineStore.magnet = false;
            click_test.publish();
            click_test.panel = panel_component.createObject(top);
            verify(click_test.panel);
            compare(click_test.panel.snap_ticks, 5);
            call_log.take();
        }

        function cleanup() {
            click_test.panel.destroy();
            click_test.panel = null;
            call_log.reset_project();
            TimelineStore.zoom = 3;
            TimelineStore.playhead = 0;
            TimelineStore.magnet = true;
            TimelineStore.selection_ids = [];
            TimelineViewState.reset_drag();
            TimelineViewState.reset_trim();
        }

        function test_click_or_move_data() {
            // dx and dy are the travel per pixel of the gesture's table row.
            const gestures = [
                { tag: "drag near the start", clip: "s", row: 0, index: 0, fx: 0.5, dx: -1, playhead: 1000,
                  call: "moved(s,1,0,0,overwrite)" },
                { tag: "drag near the start, downwards", clip: "s", row: 0, index: 0, fx: 0.5, dy: 1,
                  playhead: 1000, call: "moved(s,1,0,0,overwrite)" },
                { tag: "drag near the playhead", clip: "h", row: 1, index: 1, fx: 0.5, dx: -1, playhead: 247,
                  call: "moved(h,2,247,1,overwrite)" },
                { tag: "drag near another clip's edge", clip: "n", row: 0, index: 2, fx: 0.5, dx: -1,
                  playhead: 1000, call: "moved(n,1,90,0,overwrite)" },
                { tag: "end trim near the playhead", clip: "q", row: 2, index: 1, fx: 0.99, dx: -1, playhead: 397,
                  call: "trimmed(q,300,97)" },
                { tag: "end trim near another clip's edge", clip: "r", row: 2, index: 0, fx: 0.99, dx: -1,
                  playhead: 1000, call: "trimmed(r,150,80)" },
                { tag: "start trim near another clip's edge", clip: "q", row: 2, index: 1, fx: 0.01, dx: 1,
                  playhead: 1000, call: "trimmed(q,303,97)" }
            ];
            // Each travel is the pointer's path from the press; a drag that
            // went out and came back within 3 px is still a drag, and lands
            // where its ghost shows, snapped like the 2 px one would be.
            const travels = [
                { tag: "0 px", path: [0] },
                { tag: "2 px", path: [2] },
                { tag: "4 px", path: [4] },
                { tag: "10 px and back to 2", path: [10, 2] }
            ];
            const rows = [];
            for (const g of gestures) {
                for (const travel of travels) {
                    const row = Object.assign({}, g);
                    row.tag = `${g.tag}, ${travel.tag}`;
                    row.path = travel.path;
                    row.calls = Math.max(...travel.path) > 3 ? [g.call] : [];
                    rows.push(row);
                }
            }
            return rows;
        }

        function test_click_or_move(data) {
            TimelineStore.playhead = data.playhead;
            const p = click_test.at(data.row, data.index, data.fx);
            const point = travel => Qt.point(p.x + (data.dx || 0) * travel, p.y + (data.dy || 0) * travel);
            const to = point(data.path[data.path.length - 1]);
            const trim = data.call.startsWith("trimmed");
            mousePress(top, p.x, p.y);
            compare(trim ? TimelineViewState.trim_clip_id : TimelineViewState.drag_clip_id, data.clip);
            for (const travel of data.path)
                mouseMove(top, point(travel).x, point(travel).y);
            // While held, the overlays show where snapping would put the clip.
            verify(trim ? click_test.panel.overlays.trim_ghost.visible
                        : click_test.panel.overlays.clip_landing_ghost.visible);
            compare(call_log.take(), []);
            mouseRelease(top, to.x, to.y);
            compare(call_log.take(), data.calls);
            click_test.expect_gesture_over();
            // A click still selects.
            compare(TimelineStore.selection_ids, [data.clip]);
        }

        function test_group_click_or_move_data() {
            return [
                { tag: "0 px", path: [0], calls: [] },
                { tag: "2 px", path: [2], calls: [] },
                { tag: "4 px", path: [4], calls: ["group(s:1@0 h:2@247)"] },
                { tag: "10 px and back to 2", path: [10, 2], calls: ["group(s:1@0 h:2@247)"] }
            ];
        }

        // s and h move together; s lies 3 ticks from the start.
        function test_group_click_or_move(data) {
            TimelineStore.selection_ids = ["s", "h"];
            const p = click_test.at(0, 0, 0.5);
            const travel = data.path[data.path.length - 1];
            mousePress(top, p.x, p.y);
            verify(click_test.panel.group_dragging);
            for (const step of data.path)
                mouseMove(top, p.x - step, p.y);
            verify(click_test.panel.overlays.group_tooltip.visible);
            mouseRelease(top, p.x - travel, p.y);
            compare(call_log.take(), data.calls);
            click_test.expect_gesture_over();
            compare(TimelineStore.selection_ids, ["s", "h"]);
        }
    }

    // In the editor, whose timer scrolls the lanes while a gesture holds the
    // pointer near their edge: a press held still there is a click, and the
    // view stays where it is; a drag that went out to the edge and came back
    // to its press lands where its ghost shows, carried by what the view
    // scrolled meanwhile. 2 px per tick, no snapping.
    TestCase {
        id: edge_test

        property MainEditorView view
        readonly property TimelinePanel panel: edge_test.view ? edge_test.view.timeline_panel : null

        name: "EdgeScrollWaitsForADrag"
        when: windowShown

        function init() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
            TimelineStore.zoom = 2;
            TimelineStore.snapping = false;
            TimelineStore.magnet = false;
            edge_test.view = editor_component.createObject(top);
            verify(edge_test.panel);
            verify(edge_test.panel.lanes_viewport_width > 200);
        }

        function cleanup() {
            edge_test.view.destroy();
            edge_test.view = null;
            call_log.reset_project();
            TimelineStore.zoom = 3;
            TimelineStore.snapping = true;
            TimelineStore.magnet = true;
            TimelineStore.selection_ids = [];
            TimelineViewState.reset_drag();
            TimelineViewState.reset_trim();
            TimelineViewState.scroll_x = 0;
        }

        function test_edge_hold_or_return_data() {
            // `inset` is the press's distance from the lanes' right edge (the
            // edge scroll's band is 32 px deep), `path` the pointer's travel
            // towards the edge.
            return [
                { tag: "move held still 8 px from the edge", clip: "w", inset: 8, path: [] },
                { tag: "move 2 px further, still a click", clip: "w", inset: 8, path: [2] },
                { tag: "move to the edge and back", clip: "w", inset: 40, path: [20, 36, 0] },
                { tag: "end trim held still 8 px from the edge", clip: "t", inset: 8, path: [] },
                { tag: "end trim to the edge and back", clip: "t", inset: 40, path: [20, 36, 0] }
            ];
        }

        function test_edge_hold_or_return(data) {
            const view = edge_test.view;
            const panel = edge_test.panel;
            const s = TimelineViewState;
            const trim = data.clip === "t";
            const x = panel.lanes_window_x + panel.lanes_viewport_width - data.inset;
            // w runs past the lanes' edge; t, 100 ticks long with room to
            // grow, ends 2 px right of the press, inside its end handle.
            const t_end = Math.round((panel.lanes_viewport_width - data.inset + 2) / 2);
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0, clips: [top.clip("w", 0, 2000)] },
                { id: "2", name: "V2", kind: 0, clips: [top.clip("t", t_end - 100, 100, { tail_room: 1000 })] }
            ], []);
            verify(panel.min_scroll_x < -500);
            const item = panel.lanes.itemAt(trim ? 1 : 0).clips.itemAt(0);
            const y = item.mapToItem(top, 0, item.height / 2).y;
            mousePress(top, x, y);
            compare(trim ? s.trim_clip_id : s.drag_clip_id, data.clip);
            const gesture_dx = () => trim ? s.trim_dx : s.drag_dx;
            for (const travel of data.path) {
                mouseMove(top, x + travel, y);
                // Within the edge's band a drag scrolls: a step of the
                // editor's own tick, besides whatever its timer runs.
                if (view.auto_scroll_timer.running)
                    view.auto_scroll_tick();
            }
            if (data.path.length === 0 || Math.max(...data.path) <= 3) {
                // Still a click: the timer is not running, and a step of its
                // own scrolls nothing and carries nothing along.
                verify(!panel.autoscroll_running);
                verify(!view.auto_scroll_timer.running);
                const dx = gesture_dx();
                view.auto_scroll_tick();
                compare(s.scroll_x, 0);
                compare(gesture_dx(), dx);
                mouseRelease(top, x + (data.path[0] || 0), y);
                compare(call_log.take(), []);
            } else {
                // Out at the edge the view scrolled; back at the press, out
                // of the edge's band, it has stopped, and the ghost shows the
                // clip carried by the scroll.
                verify(s.scroll_x < 0);
                verify(!view.auto_scroll_timer.running);
                const ticks = Math.round(-s.scroll_x / 2);
                compare(gesture_dx(), -s.scroll_x);
                let expected = "";
                if (trim) {
                    compare(panel.clip_trim.length, 100 + ticks);
                    expected = `trimmed(t,${t_end - 100},${100 + ticks})`;
                } else {
                    compare(panel.clip_drag.new_start, ticks);
                    expected = `moved(w,1,${ticks},0,overwrite)`;
                }
                mouseRelease(top, x, y);
                compare(call_log.take(), [expected]);
            }
            verify(!panel.clip_dragging && !panel.trimming);
            compare(TimelineStore.selection_ids, [data.clip]);
        }
    }

    // The clip view's own drawing: label strip by width, badges, grips and
    // outline, and dimming. One lane at 1 px per tick.
    TestCase {
        id: look_test

        property TimelinePanel panel

        name: "ClipViewLook"
        when: windowShown

        function item(index) {
            return look_test.panel.lanes.itemAt(0).clips.itemAt(index);
        }

        function publish(clips, extra) {
            const t = { id: "1", name: "V1", kind: 0, clips: clips };
            for (const key in extra || {})
                t[key] = extra[key];
            call_log.publish_timeline([t], []);
        }

        function init() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
            TimelineStore.zoom = 1;
            look_test.panel = panel_component.createObject(top);
        }

        function cleanup() {
            look_test.panel.destroy();
            look_test.panel = null;
            call_log.reset_project();
            TimelineStore.zoom = 3;
            TimelineStore.selection_ids = [];
            TimelineViewState.reset_drag();
            AppStore.theme_index = 2;
        }

        function badge(cell_name, view) {
            const row = view.label_strip.itemAt(0).badge_row;
            for (let i = 0; i < row.children.length; ++i) {
                const cell = row.children[i];
                if (cell.objectName === cell_name)
                    return cell;
            }
            return null;
        }

        function test_label_strip_by_width_data() {
            return [
                { tag: "40 px: no strip", width: 40, strip: false, gain: false, duration: false, name: 0 },
                { tag: "41 px: band and name", width: 41, strip: true, gain: false, duration: false, name: 33 },
                { tag: "50 px: still no badges", width: 50, strip: true, gain: false, duration: false, name: 42 },
                { tag: "51 px: badges", width: 51, strip: true, gain: true, duration: false, name: 43 },
                { tag: "90 px: name may run under the badges", width: 90, strip: true, gain: true,
                  duration: false, name: 82 },
                { tag: "91 px: duration label, the name kept short", width: 91, strip: true, gain: true,
                  duration: true, name: 47 }
            ];
        }

        function test_label_strip_by_width(data) {
            look_test.publish([top.clip("a", 0, data.width, {
                name: "A rather long clip name that never fits", volume: 0.5, duration_label: "3.0s"
            })]);
            const view = look_test.item(0);
            compare(view.width, data.width);
            compare(view.label_strip.itemAt(0) !== null, data.strip);
            if (!data.strip)
                return;
            const strip = view.label_strip.itemAt(0);
            compare(strip.height, 14);
            compare(strip.name_text.width, data.name);
            compare(look_test.badge("gain_badge", view) !== null, data.gain);
            compare(look_test.badge("duration_label", view) !== null, data.duration);
            if (data.gain) {
                const gain = look_test.badge("gain_badge", view);
                // The row ends 4 px from the clip's right edge.
                tryVerify(() => strip.badge_row.width > 0);
                compare(strip.badge_row.x + strip.badge_row.width, data.width - 4);
                compare(gain.label, "50%");
            }
        }

        // One clip across zoom steps: the same view drops its label strip
        // when it gets narrow and gets it back, with the badges, the
        // duration and the name's room, when it widens again; its trim
        // handles and fade follow every step.
        function test_decorations_follow_the_width_across_zooms() {
            look_test.publish([top.clip("a", 0, 20, {
                name: "A rather long clip name that never fits", volume: 0.5, fade_in: 0.25,
                duration_label: "3.0s"
            })]);
            const view = look_test.item(0);
            const fade_share = view.fade_in_width / view.width;
            verify(fade_share > 0);
            const steps = [
                { zoom: 0.5, width: 10, handle: 10 / 3, strip: false },
                { zoom: 5, width: 100, handle: 6, strip: true, gain: true, duration: true, name: 56 },
                { zoom: 2.5, width: 50, handle: 6, strip: true, gain: false, duration: false, name: 42 },
                { zoom: 1, width: 20, handle: 6, strip: false },
                { zoom: 4.6, width: 92, handle: 6, strip: true, gain: true, duration: true, name: 48 }
            ];
            for (const step of steps) {
                const what = `at ${step.zoom} px per tick`;
                TimelineStore.zoom = step.zoom;
                verify(look_test.item(0) === view, what);
                fuzzyCompare(view.width, step.width, 0.001, what);
                fuzzyCompare(view.left_handle.width, step.handle, 0.001, what);
                fuzzyCompare(view.right_handle.x, step.width - step.handle, 0.001, what);
                fuzzyCompare(view.fade_in_width, fade_share * step.width, 0.001, what);
                compare(view.label_strip.itemAt(0) !== null, step.strip, what);
                if (!step.strip)
                    continue;
                const strip = view.label_strip.itemAt(0);
                fuzzyCompare(strip.width, step.width, 0.001, what);
                fuzzyCompare(strip.name_text.width, step.name, 0.001, what);
                compare(strip.name_text.text, "A rather long clip name that never fits", what);
                compare(look_test.badge("gain_badge", view) !== null, step.gain, what);
                compare(look_test.badge("duration_label", view) !== null, step.duration, what);
            }
        }

        function test_one_audio_badge_data() {
            return [
                { tag: "gain 0", clip: { volume: 0 }, badge: "muted_badge" },
                { tag: "unity with a fade", clip: { volume: 1, fade_in: 0.5 }, badge: "fade_badge" },
                { tag: "unity without fades", clip: { volume: 1 }, badge: "" },
                { tag: "keyframed, whatever the gain", clip: { volume: 0, keyframed: true },
                  badge: "volume_keyframe_badge" },
                { tag: "a speed label", clip: { volume: 1, speed_label: "2x" }, badge: "speed_badge" }
            ];
        }

        function test_one_audio_badge(data) {
            look_test.publish([top.clip("a", 0, 200, data.clip)]);
            const view = look_test.item(0);
            for (const name of ["muted_badge", "gain_badge", "fade_badge", "volume_keyframe_badge", "speed_badge"])
                compare(look_test.badge(name, view) !== null, name === data.badge, name);
        }

        function test_grips_outline_and_dimming() {
            look_test.publish([top.clip("a", 0, 100), top.clip("b", 200, 100)]);
            const a = look_test.item(0);
            verify(!a.left_grip.itemAt(0) && !a.right_grip.itemAt(0) && !a.selection_outline.itemAt(0));
            TimelineStore.selection_ids = ["a"];
            verify(a.selected);
            compare(a.left_grip.itemAt(0).x, 2);
            compare(a.left_grip.itemAt(0).y, 13.75);
            compare(a.left_grip.itemAt(0).height, 27.5);
            compare(a.right_grip.itemAt(0).x, 96);
            compare(a.selection_outline.itemAt(0).width, 100);
            compare(a.selection_outline.itemAt(0).height, 55);
            verify(Qt.colorEqual(a.selection_outline.itemAt(0).border.color, a.look.text_primary));
            compare(a.color.a, 1);
            // Moving it dims the body and the outline; the grips stay full.
            TimelineViewState.drag_track_id = "1";
            TimelineViewState.drag_clip_id = "a";
            verify(a.dimmed);
            compare(a.color.a.toFixed(2), "0.35");
            compare(Math.round(a.selection_outline.itemAt(0).border.color.a * 255), 0x59);
            compare(a.left_grip.itemAt(0).color.a, 1);
            TimelineViewState.reset_drag();
            // Hovering the end handle of an unselected clip shows that grip only.
            TimelineStore.selection_ids = [];
            const b = look_test.item(1);
            const p = b.mapToItem(top, 98, 20);
            mouseMove(top, p.x, p.y);
            tryVerify(() => b.right_grip.itemAt(0) !== null);
            verify(!b.left_grip.itemAt(0) && !b.selection_outline.itemAt(0));
            mouseMove(top, p.x - 50, p.y);
            tryVerify(() => b.right_grip.itemAt(0) === null);
        }

        function test_disabled_track_dims_its_clips() {
            look_test.publish([top.clip("a", 0, 100)], { enabled: false });
            const a = look_test.item(0);
            verify(a.dimmed);
            compare(a.color.a.toFixed(2), "0.35");
            compare(Math.round(a.label_strip.itemAt(0).color.a * 255), 0x20);
        }

        // The body's corners are round, and so is everything drawn inside
        // it: a solid fill, with the label band over its top, leaves the
        // lane's colour in the corners. A clip 4096 px or wider is square.
        function test_corners_follow_the_body_data() {
            return [
                { tag: "solid fill", width: 200, round: true },
                { tag: "dimmed solid fill", width: 200, track: { enabled: false }, round: true },
                { tag: "4096 px is square", width: 4096, round: false }
            ];
        }

        function test_corners_follow_the_body(data) {
            look_test.publish([top.clip("a", 10, data.width, { generator: "solid", fill: "#ff0000" })], data.track);
            const a = look_test.item(0);
            compare(a.radius, data.round ? AppStore.theme.clip_radius : 0);
            const image = grabImage(top);
            const lane = AppStore.theme.lane_background;
            // The body sits 2.5 px down its lane, so its first and last pixel
            // rows reach half a pixel into the rounding's edge.
            const corners = [[0.5, 1], [0.5, a.height - 1]];
            if (data.width < 800)
                corners.push([a.width - 0.5, 1], [a.width - 0.5, a.height - 1]);
            for (const corner of corners) {
                const at = a.mapToItem(top, corner[0], corner[1]);
                const pixel = image.pixel(Math.floor(at.x), Math.floor(at.y));
                const off = Math.max(Math.abs(pixel.r - lane.r), Math.abs(pixel.g - lane.g),
                                     Math.abs(pixel.b - lane.b));
                compare(off < 0.2, data.round, `${corner}: ${pixel} against the lane's ${lane}`);
            }
            // Inside the rounding the fill still shows.
            const inside = a.mapToItem(top, 6, a.height - 6);
            verify(!Qt.colorEqual(image.pixel(Math.floor(inside.x), Math.floor(inside.y)), lane));
        }

        function test_trim_handles_by_width_data() {
            return [
                { tag: "12 px", width: 12, handle: 4, right: 8 },
                { tag: "18 px", width: 18, handle: 6, right: 12 },
                { tag: "0 px", width: 0, handle: 0, right: 0 }
            ];
        }

        function test_trim_handles_by_width(data) {
            look_test.publish([top.clip("a", 10, data.width)]);
            const a = look_test.item(0);
            compare(a.left_handle.width, data.handle);
            compare(a.right_handle.width, data.handle);
            compare(a.right_handle.x, data.right);
        }
    }
}
