import QtQuick
import QtTest
import Morvane

// The timeline column at 1000 x 400 (lanes viewport 840 x 330): content size
// and rows, wheel scroll and zoom, scroll limits, the ruler's scrub and marks,
// the heads' toggles and lock rule, the lanes' clips across a zoom, and the
// edge auto-scroll speeds and the host's timer that applies them.
Item {
    id: top

    width: 1600
    height: 1000

    Component {
        id: panel_component

        TimelinePanel {
            width: 1000
            height: 400
        }
    }

    Component {
        id: view_component

        MainEditorView {
            width: 1600
            height: 1000
        }
    }

    function track(id, kind, clips, extra) {
        const t = { id: id, name: "Track " + id, kind: kind, clips: clips || [] };
        for (const key in extra || {})
            t[key] = extra[key];
        return t;
    }

    function clip(id, start, duration) {
        return { id: id, name: "Clip " + id, start: start, duration: duration };
    }

    // Tracks 1 (video, clips at 0+100 and 300+0), 2 (text), 3 (audio).
    function publish_three() {
        call_log.publish_timeline([top.track("1", 0, [top.clip("a", 0, 100), top.clip("b", 200, 100)]),
                                   top.track("2", 2), top.track("3", 1)], [{ id: "m1", name: "Intro", tick: 50 }]);
    }

    TestCase {
        id: test

        property TimelinePanel panel

        name: "TimelinePanel"
        when: windowShown

        function initTestCase() {
            call_log.install();
            call_log.install_timeline();
        }

        function init() {
            TimelineStore.zoom = 3;
            top.publish_three();
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            test.panel.destroy();
            test.panel = null;
            call_log.reset_project();
            TimelineStore.zoom = 3;
            TimelineStore.playhead = 0;
            TimelineStore.snapping = true;
            TimelineStore.range_in = -1;
            TimelineStore.range_out = -1;
            TimelineStore.primary_track_id = "";
            TimelineStore.primary_clip_id = "";
            TimelineStore.selection_ids = [];
            TimelineViewState.scroll_x = 0;
            TimelineViewState.scroll_y = 0;
            TimelineViewState.drag_clip_id = "";
            TimelineViewState.drag_travelled = false;
            TimelineViewState.trim_clip_id = "";
            TimelineViewState.trim_travelled = false;
            TimelineViewState.drag_dx = 0;
            TimelineViewState.pointer_window_x = 0;
            TimelineViewState.pointer_window_y = 0;
            AppStore.theme_index = 2;
        }

        function test_rows_and_content_size() {
            const p = test.panel;
            compare(p.toolbar.height, 40);
            compare(p.toolbar.width, 1000);
            compare(p.ruler.x, 160);
            compare(p.ruler.width, 840);
            compare(p.lanes_viewport_height, 330);
            compare(p.row_pitch, 68);
            compare(p.content_height, 264);
            compare(p.lanes.count, 3);
            // The third track's row starts at 3 x 68 in the heads and the lanes.
            compare(p.lanes.itemAt(2).y, 204);
            compare(p.head_items.itemAt(2).y, 204);
            // 300 ticks plus five seconds at 30 fps, at 3 px per tick.
            compare(p.content_width, 1350);
            compare(p.min_scroll_x, 840 - 1350);
            compare(p.min_scroll_y, 0);
            compare(TimelineViewState.viewport_width, 840);
            compare(p.playhead_line.height, 330);
            // No tracks: the empty row alone; an empty sequence is five seconds wide.
            call_log.publish_timeline([], []);
            compare(p.content_height, 60);
            compare(p.lanes.count, 0);
            compare(p.content_width, 450);
        }

        function test_wheel_data() {
            return [
                { tag: "vertical", dx: 0, dy: -120, mods: Qt.NoModifier, sx: -100, sy: -60 },
                { tag: "vertical clamps", dx: 0, dy: -600, mods: Qt.NoModifier, sx: -100, sy: -138 },
                { tag: "tie scrolls vertically", dx: -120, dy: -120, mods: Qt.NoModifier, sx: -100, sy: -60 },
                { tag: "horizontal", dx: -120, dy: 0, mods: Qt.NoModifier, sx: -160, sy: 0 },
                { tag: "horizontal stops at 0", dx: 600, dy: 0, mods: Qt.NoModifier, sx: 0, sy: 0 },
                { tag: "meta scrolls sideways", dx: 0, dy: -120, mods: Qt.MetaModifier, sx: -160, sy: 0 }
            ];
        }

        function test_wheel(data) {
            // Six tracks: 7 x 60 + 6 x 8 = 468 high, 138 more than the view.
            call_log.publish_timeline(["1", "2", "3", "4", "5", "6"].map(id => top.track(id, 0, [top.clip(id, 0, 300)])),
                                      []);
            compare(test.panel.min_scroll_y, -138);
            TimelineViewState.scroll_x = -100;
            mouseWheel(test.panel.lanes_area, 300, 100, data.dx, data.dy, Qt.NoButton, data.mods);
            compare(TimelineViewState.scroll_x, data.sx);
            compare(TimelineViewState.scroll_y, data.sy);
            compare(TimelineStore.zoom, 3);
        }

        // Over the track heads the wheel scrolls the rows as over the lanes,
        // also over a head's toggle; the heads never move sideways.
        function test_wheel_over_the_heads_data() {
            return [
                { tag: "down", target: "head", dx: 0, dy: -120, sy: -60 },
                { tag: "down stops at the last row", target: "head", dx: 0, dy: -600, sy: -138 },
                { tag: "up stops at the top", target: "head", dx: 0, dy: 120, sy: 0 },
                { tag: "over a toggle", target: "toggle", dx: 0, dy: -120, sy: -60 },
                { tag: "over the empty top row", target: "empty", dx: 0, dy: -120, sy: -60 },
                { tag: "a sideways turn moves nothing", target: "head", dx: -120, dy: 0, sy: 0 },
                { tag: "control does not zoom here", target: "head", dx: 0, dy: -120, sy: -60,
                  mods: Qt.ControlModifier }
            ];
        }

        function test_wheel_over_the_heads(data) {
            call_log.publish_timeline(["1", "2", "3", "4", "5", "6"].map(id => top.track(id, 0, [top.clip(id, 0, 300)])),
                                      []);
            const p = test.panel;
            TimelineViewState.scroll_x = -100;
            const item = data.target === "toggle" ? head(0).lock_toggle
                                                  : data.target === "empty" ? p.heads : head(0);
            const x = data.target === "toggle" ? 9 : 30;
            const y = data.target === "toggle" ? 9 : 30;
            mouseWheel(item, x, y, data.dx, data.dy, Qt.NoButton, data.mods || Qt.NoModifier);
            compare(TimelineViewState.scroll_y, data.sy);
            compare(p.heads_content.y, data.sy);
            compare(p.lanes_content.y, data.sy);
            compare(TimelineViewState.scroll_x, -100);
            compare(TimelineStore.zoom, 3);
        }

        function test_wheel_zoom_keeps_the_tick_under_the_pointer() {
            const p = test.panel;
            TimelineViewState.scroll_x = -150;
            // Pointer at 300: tick (300 + 150) / 3 = 150.
            mouseWheel(p.lanes_area, 300, 100, 0, 120, Qt.NoButton, Qt.ControlModifier);
            verify(TimelineStore.zoom > 3);
            fuzzyCompare(150 * TimelineStore.zoom + TimelineViewState.scroll_x, 300, 0.5);
            // Shift zooms too; past either end of the control the zoom stops.
            for (let i = 0; i < 20; ++i)
                mouseWheel(p.lanes_area, 300, 100, 0, 120, Qt.NoButton, Qt.ShiftModifier);
            fuzzyCompare(TimelineStore.zoom, 40, 0.001);
            for (let i = 0; i < 40; ++i)
                mouseWheel(p.lanes_area, 300, 100, 0, -120, Qt.NoButton, Qt.ControlModifier);
            fuzzyCompare(TimelineStore.zoom, 0.05, 0.0001);
            // Content now narrower than the view: scrolled back to the start.
            compare(p.min_scroll_x, 0);
            compare(TimelineViewState.scroll_x, 0);
        }

        function test_zoom_out_pulls_the_scroll_back() {
            TimelineViewState.scroll_x = -500;
            TimelineStore.zoom = 1;
            // 450 px of content in an 840 px view.
            compare(TimelineViewState.scroll_x, 0);
        }

        function test_heads_and_lanes_scroll_together() {
            const p = test.panel;
            TimelineViewState.scroll_y = -40;
            TimelineViewState.scroll_x = -70;
            compare(p.heads_content.y, -40);
            compare(p.lanes_content.y, -40);
            compare(p.lanes_content.x, -70);
            compare(p.heads_content.x, 0);
            compare(p.ruler.scroll_x, -70);
            // The playhead line lives in content coordinates.
            TimelineStore.playhead = 20;
            compare(p.playhead_line.x, 60);
            compare(p.ruler.playhead_x, 60 - 70);
        }

        function test_ruler_snap_distance_data() {
            return [
                { tag: "zoom 40", zoom: 40, snap: true, distance: 1 },
                { tag: "zoom 3", zoom: 3, snap: true, distance: 3 },
                { tag: "zoom 0.05", zoom: 0.05, snap: true, distance: 200 },
                { tag: "off", zoom: 3, snap: false, distance: 0 }
            ];
        }

        function test_ruler_snap_distance(data) {
            TimelineStore.zoom = data.zoom;
            TimelineStore.snapping = data.snap;
            compare(test.panel.ruler.snap_distance, data.distance);
        }

        function test_scrub_data() {
            // Clip edges at 0, 100, 200 and 300; the sequence ends at 300.
            return [
                { tag: "exact tick without snapping", snap: false, x: 7.5, tick: 3 },
                { tag: "snaps to a clip edge", snap: true, x: 98 * 3, tick: 100 },
                { tag: "free tick away from edges", snap: true, x: 150 * 3, tick: 150 },
                { tag: "inside the end", snap: false, x: 830, tick: 277 }
            ];
        }

        function test_scrub(data) {
            const r = test.panel.ruler;
            TimelineStore.snapping = data.snap;
            const presses = AppState.focus_request;
            mousePress(r.scrub_area, data.x, 15);
            compare(TimelineStore.playhead, data.tick);
            compare(AppState.focus_request, presses + 1);
            mouseRelease(r.scrub_area, data.x, 15);
        }

        function test_drag_scrubs_within_the_sequence() {
            const r = test.panel.ruler;
            TimelineStore.snapping = false;
            TimelineStore.zoom = 1;
            mousePress(r.scrub_area, 10, 15);
            compare(TimelineStore.playhead, 10);
            mouseMove(r.scrub_area, 40, 15);
            compare(TimelineStore.playhead, 40);
            // Past the sequence's end the playhead stays at the end.
            mouseMove(r.scrub_area, 600, 15);
            compare(TimelineStore.playhead, 300);
            // The area keeps the pointer outside the ruler: left of tick 0 is 0.
            mouseMove(r.scrub_area, -50, 15);
            compare(TimelineStore.playhead, 0);
            mouseRelease(r.scrub_area, -50, 15);
        }

        function test_ruler_marks_and_range() {
            const p = test.panel;
            const r = p.ruler;
            // The marks are laid out for the drawn ticks, from the first of them.
            const marks_x = Math.round(p.drawn_ticks.first * 3);
            const ticks = RulerBackend.ticks(-marks_x, (p.drawn_ticks.last - p.drawn_ticks.first + 1) * 3, 3, 30, 1);
            const labels = ticks.filter(t => t.major);
            verify(labels.length > 0);
            compare(r.label_items.count, labels.length);
            compare(r.dot_items.count, ticks.length - labels.length);
            const at = item => item.mapToItem(r, item.width / 2, 0).x;
            const five = r.label_items.itemAt(labels.findIndex(t => t.label === "00:05"));
            compare(at(five), 150 * 3);
            const dot = r.dot_items.itemAt(3);
            const dot_x = at(dot);
            // A scroll within the drawn ticks moves the marks' layer: every
            // mark keeps its item and its place in the layer.
            TimelineViewState.scroll_x = -300;
            compare(r.label_items.count, labels.length);
            compare(r.label_items.itemAt(labels.findIndex(t => t.label === "00:05")), five);
            compare(at(five), 150 * 3 - 300);
            compare(r.dot_items.itemAt(3), dot);
            compare(at(dot), dot_x - 300);
            // A zoom lays them out again; a label still shown keeps its item.
            TimelineStore.zoom = 6;
            const kept = r.label_items.model.rows.findIndex(t => t.label === "00:05");
            verify(kept >= 0);
            compare(r.label_items.itemAt(kept), five);
            compare(at(five), 150 * 6 - 300);
            TimelineStore.zoom = 3;
            // An unset point sits one tick left of tick 0.
            compare(r.range_in_x, -300 - 3);
            TimelineStore.range_in = 10;
            compare(r.range_in_x, -270);
            // One flag per marker, at its tick.
            compare(r.marker_items.count, 1);
            compare(r.marker_items.itemAt(0).x, 50 * 3 - 300);
        }

        function test_right_press_on_a_marker_removes_it() {
            const r = test.panel.ruler;
            mousePress(r, 150 + 4, 15, Qt.RightButton);
            mouseRelease(r, 150 + 4, 15, Qt.RightButton);
            compare(call_log.take(), ["marker_removed(m1)"]);
        }

        function head(index) {
            return test.panel.head_items.itemAt(index);
        }

        function test_head_toggles_data() {
            return [
                { tag: "video enabled", row: 0, toggle: "enabled_toggle", call: "flag(1,enabled,false)" },
                { tag: "video lock", row: 0, toggle: "lock_toggle", call: "flag(1,locked,true)" },
                { tag: "audio mute", row: 2, toggle: "muted_toggle", call: "flag(3,muted,true)" },
                { tag: "audio duck source", row: 2, toggle: "duck_toggle", call: "flag(3,duck-source,true)" }
            ];
        }

        function test_head_toggles(data) {
            const toggle = head(data.row)[data.toggle];
            mouseClick(toggle);
            compare(call_log.take(), [data.call]);
            // The flag only moves when the program republishes: a second
            // click sends the same value.
            mouseClick(toggle);
            compare(call_log.take(), [data.call]);
        }

        function test_head_layout() {
            const video = head(0);
            const audio = head(2);
            compare(video.width, 100);
            verify(video.enabled_toggle.visible && !video.muted_toggle.visible && !video.duck_toggle.visible);
            verify(!audio.enabled_toggle.visible && audio.muted_toggle.visible && audio.duck_toggle.visible);
            compare(video.name_text.width, 48);
            compare(audio.name_text.width, 28);
            compare(video.lock_toggle.mapToItem(video, 0, 0).x, 100 - 4 - 18);
            compare(video.height, 60);
        }

        function test_lock_rule_data() {
            return [
                { tag: "anchor on the locked track", primary: "1", locked: false, cleared: true },
                { tag: "anchor on another track", primary: "2", locked: false, cleared: false },
                { tag: "unlocking", primary: "1", locked: true, cleared: false }
            ];
        }

        function test_lock_rule(data) {
            call_log.publish_timeline([top.track("1", 0, [top.clip("a", 0, 100)], { locked: data.locked }),
                                       top.track("2", 0, [top.clip("b", 0, 100)])], []);
            TimelineStore.selection_ids = ["b", "a"];
            TimelineStore.primary_track_id = data.primary;
            TimelineStore.primary_clip_id = data.primary === "1" ? "a" : "b";
            mouseClick(head(0).lock_toggle);
            compare(call_log.take(), ["flag(1,locked," + !data.locked + ")"]);
            compare(TimelineStore.selection_ids.length, data.cleared ? 0 : 2);
            compare(TimelineStore.primary_track_id, data.cleared ? "" : data.primary);
        }

        function test_head_and_lane_follow_the_palette() {
            AppStore.theme_index = 0;
            verify(Qt.colorEqual(head(0).color, "#292929"));
            verify(Qt.colorEqual(test.panel.lanes.itemAt(1).color, "#292929"));
            AppStore.theme_index = 1;
            verify(Qt.colorEqual(head(0).color, "#272019"));
            verify(Qt.colorEqual(test.panel.lanes.itemAt(1).color, "#272019"));
        }

        function test_clips_follow_zoom_without_new_delegates() {
            const clips = [];
            for (let i = 0; i < 500; ++i)
                clips.push(top.clip("c" + i, i * 20, 15));
            call_log.publish_timeline([top.track("1", 0, clips)], []);
            const lane = test.panel.lanes.itemAt(0);
            compare(lane.clips.count, 500);
            // The last clip, drawn at the end of the timeline.
            TimelineViewState.scroll_x = test.panel.min_scroll_x;
            const last = lane.clips.itemAt(499);
            verify(last.visible);
            compare(last.x, 499 * 20 * 3);
            compare(last.width, 45);
            compare(last.y, 2.5);
            compare(last.height, 55);
            TimelineStore.zoom = 6;
            TimelineViewState.scroll_x = test.panel.min_scroll_x;
            verify(lane.clips.itemAt(499) === last);
            verify(last.visible);
            compare(last.x, 499 * 20 * 6);
            compare(last.width, 90);
        }

        // Only the clips near the view are drawn: those wholly outside the
        // drawn ticks are hidden until a scroll brings the view to them. A
        // clip that holds a move stays drawn wherever the view goes, so the
        // move keeps its pointer.
        function test_only_clips_near_the_view_are_drawn() {
            const clips = [];
            for (let i = 0; i < 100; ++i)
                clips.push(top.clip("c" + i, i * 100, 50));
            call_log.publish_timeline([top.track("1", 0, clips)], []);
            const p = test.panel;
            const lane = p.lanes.itemAt(0);
            // 840 px at 3 px per tick: ticks 0 to 280 in view, as many again
            // each side.
            compare(p.drawn_ticks.first, -281);
            compare(p.drawn_ticks.last, 561);
            const drawn = () => [0, 5, 6, 50, 99].filter(i => lane.clips.itemAt(i).visible);
            compare(drawn(), [0, 5]);
            TimelineViewState.scroll_x = -5000 * 3;
            compare(drawn(), [50]);
            TimelineViewState.scroll_x = p.min_scroll_x;
            compare(drawn(), [99]);
            // What was hidden is drawn again, in the track's colour.
            const last = lane.clips.itemAt(99);
            const image = grabImage(top);
            const inside = last.mapToItem(top, last.width / 2, last.height - 8);
            verify(!Qt.colorEqual(image.pixel(Math.floor(inside.x), Math.floor(inside.y)), AppStore.theme.lane_background));

            // Press the last clip and take the view back to the start.
            const at = last.mapToItem(top, last.width / 2, last.height - 8);
            mousePress(top, at.x, at.y);
            mouseMove(top, at.x - 20, at.y);
            compare(TimelineViewState.drag_clip_id, "c99");
            TimelineViewState.scroll_x = 0;
            verify(last.visible);
            verify(last.body_area.pressed);
            compare(TimelineViewState.drag_clip_id, "c99");
            compare(drawn(), [0, 5, 99]);
            mouseRelease(top, at.x - 20, at.y);
            compare(TimelineViewState.drag_clip_id, "");
            compare(drawn(), [0, 5]);

            // Zoomed while hidden, a clip drawn again is laid out at the new
            // zoom.
            TimelineViewState.scroll_x = p.min_scroll_x;
            compare(drawn(), [99]);
            TimelineStore.zoom = 4;
            TimelineViewState.scroll_x = 0;
            const second = lane.clips.itemAt(1);
            verify(second.visible);
            compare(second.x, 100 * 4);
            compare(second.width, 50 * 4);
        }

        // A publish touches only what changed: the heads, lanes, clip views
        // and pills of everything else stay the very same items, with their
        // state, and the changed ones follow their new rows.
        function test_a_publish_keeps_the_items_of_what_did_not_change() {
            const p = test.panel;
            const tracks = (b, titles, duration) => [
                top.track("1", 0, [top.clip("a", 0, 100), b],
                          { transitions: [{ clip: "a", cut: 100, duration: duration, label: "Dissolve" }] }),
                top.track("2", 2, titles),
                top.track("3", 1, [top.clip("c", 0, 50)])];
            call_log.publish_timeline(tracks(top.clip("b", 100, 100), [], 10), []);
            const heads = [0, 1, 2].map(i => p.head_items.itemAt(i));
            const lanes = [0, 1, 2].map(i => p.lanes.itemAt(i));
            const a = lanes[0].clips.itemAt(0);
            const b = lanes[0].clips.itemAt(1);
            const c = lanes[2].clips.itemAt(0);
            const pills = p.transition_rows.itemAt(0).pills;
            const pill = pills.itemAt(0);
            const name = b.label_strip.itemAt(0).name_text;
            // The pointer rests on a's left edge, which shows its grip.
            mouseMove(a.left_handle, 2, 10);
            tryVerify(() => a.left_grip.itemAt(0) !== null);
            const grip = a.left_grip.itemAt(0);

            // b moves and is renamed; its view follows, nothing else changes.
            call_log.publish_timeline(tracks({ id: "b", name: "Renamed", start: 150, duration: 100 }, [], 10), []);
            for (let i = 0; i < 3; ++i) {
                verify(p.head_items.itemAt(i) === heads[i]);
                verify(p.lanes.itemAt(i) === lanes[i]);
            }
            verify(lanes[0].clips.itemAt(0) === a && lanes[0].clips.itemAt(1) === b && lanes[2].clips.itemAt(0) === c);
            verify(pills.itemAt(0) === pill);
            compare(b.x, 450);
            verify(b.label_strip.itemAt(0).name_text === name);
            compare(name.text, "Renamed");
            verify(a.left_grip.itemAt(0) === grip);

            // A title arrives and the transition grows: one new clip view,
            // the pill follows its new length.
            call_log.publish_timeline(tracks(top.clip("b", 150, 100), [top.clip("t", 0, 40)], 20), []);
            compare(lanes[1].clips.count, 1);
            compare(lanes[1].clips.itemAt(0).clip_row.id, "t");
            verify(lanes[0].clips.itemAt(1) === b && pills.itemAt(0) === pill);
            compare(pill.transition.duration, 20);
            compare(b.label_strip.itemAt(0).name_text.text, "Clip b");

            // The middle track goes: the last one moves up a row with its
            // head, lane and clips as they were.
            const kept = tracks(top.clip("b", 150, 100), [], 20);
            call_log.publish_timeline([kept[0], kept[2]], []);
            compare(p.lanes.count, 2);
            verify(p.head_items.itemAt(0) === heads[0] && p.head_items.itemAt(1) === heads[2]);
            verify(p.lanes.itemAt(0) === lanes[0] && p.lanes.itemAt(1) === lanes[2]);
            compare(lanes[2].y, 2 * 68);
            compare(heads[2].y, 2 * 68);
            verify(lanes[2].clips.itemAt(0) === c);
            compare(c.track_index, 1);
        }

        function test_auto_scroll_speed_data() {
            // The lanes viewport spans window x 160..1000 and y 70..400.
            return [
                { tag: "idle", drag: "", trim: "", px: 165, py: 75, dx: 0, dy: 0 },
                { tag: "drag away from the edges", drag: "a", trim: "", px: 500, py: 200, dx: 0, dy: 0 },
                { tag: "32 px inside the left edge", drag: "a", trim: "", px: 192, py: 200, dx: 0, dy: 0 },
                { tag: "at the left edge", drag: "a", trim: "", px: 160, py: 200, dx: 16, dy: 0 },
                { tag: "halfway into the right band", drag: "a", trim: "", px: 984, py: 200, dx: -8, dy: 0 },
                // Past the edge the step keeps growing, 16 px more a band
                // (32 px) further, up to 64 px.
                { tag: "below the bottom", drag: "a", trim: "", px: 500, py: 450, dx: 0, dy: -41 },
                { tag: "a trim scrolls sideways only", drag: "", trim: "a", px: 100, py: 450, dx: 46, dy: 0 },
                { tag: "far past the right edge", drag: "a", trim: "", px: 1300, py: 200, dx: -64, dy: 0 },
                // Until the pointer has left a click's distance of its press
                // the gesture is a click, which scrolls nothing.
                { tag: "a move still a click", drag: "a", trim: "", held: true, px: 160, py: 450, dx: 0, dy: 0 },
                { tag: "a trim still a click", drag: "", trim: "a", held: true, px: 160, py: 200, dx: 0, dy: 0 }
            ];
        }

        function test_auto_scroll_speed(data) {
            const p = test.panel;
            TimelineViewState.drag_clip_id = data.drag;
            TimelineViewState.drag_travelled = data.drag !== "" && !data.held;
            TimelineViewState.trim_clip_id = data.trim;
            TimelineViewState.trim_travelled = data.trim !== "" && !data.held;
            TimelineViewState.pointer_window_x = data.px;
            TimelineViewState.pointer_window_y = data.py;
            compare(p.autoscroll_dx, data.dx);
            compare(p.autoscroll_dy, data.dy);
            compare(p.autoscroll_running, data.dx !== 0 || data.dy !== 0);
        }
    }

    // The editor screen hosts the column and runs the auto-scroll timer.
    TestCase {
        name: "TimelinePanelInEditor"
        when: windowShown

        function cleanup() {
            TimelineViewState.drag_clip_id = "";
            TimelineViewState.drag_travelled = false;
            TimelineViewState.drag_dx = 0;
            TimelineViewState.scroll_x = 0;
            TimelineViewState.pointer_window_x = 0;
            TimelineViewState.pointer_window_y = 0;
            TimelineStore.zoom = 3;
            call_log.reset_project();
        }

        function test_edge_drag_scrolls_and_keeps_the_clip_under_the_pointer() {
            top.publish_three();
            // 4500 px of content, wider than the editor's lanes.
            TimelineStore.zoom = 10;
            const view = view_component.createObject(top);
            const panel = view.timeline_panel;
            verify(panel);
            compare(panel.window_pos.y, view.timeline_frame.y);
            verify(panel.min_scroll_x === view.min_scroll_x);
            TimelineViewState.drag_dx = 10;
            TimelineViewState.drag_clip_id = "a";
            TimelineViewState.drag_travelled = true;
            // Pointer past the right edge of the lanes viewport.
            TimelineViewState.pointer_window_x = panel.lanes_window_x + panel.lanes_viewport_width + 5;
            TimelineViewState.pointer_window_y = panel.lanes_window_y + 100;
            compare(view.auto_scroll_dx, -18.5);
            verify(view.auto_scroll_timer.running);
            tryVerify(() => TimelineViewState.scroll_x <= -32);
            TimelineViewState.drag_clip_id = "";
            verify(!view.auto_scroll_timer.running);
            compare(TimelineViewState.drag_dx + TimelineViewState.scroll_x, 10);
            view.destroy();
        }
    }
}
