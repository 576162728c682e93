import QtQuick
import QtTest
import Morvane

// What the timeline column draws over its lanes during a gesture, for
// resolutions scripted through call_log.install_overlays: ghosts, markers,
// guides, floating clips and bubbles for valid and refused outcomes, their
// order, the marquee; then the transition pills and their requests. The
// column is 1000 x 400 at the window's origin, rows 68 px apart; timecodes
// read "ticks@rate" (call_log's stand-in formatter).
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

    // Row 0: a (0+100) and b (100+100) with a 30-tick "Dissolve" on their
    // cut; row 1: c (150+50).
    function publish(transition_duration, label) {
        call_log.publish_timeline([
            { id: "1", name: "V1", kind: 0,
              clips: [{ id: "a", name: "Clip a", start: 0, duration: 100 },
                      { id: "b", name: "Clip b", start: 100, duration: 100 }],
              transitions: [{ clip: "a", cut: 100, duration: transition_duration, label: label }] },
            { id: "2", name: "V2", kind: 0, clips: [{ id: "c", name: "Clip c", start: 150, duration: 50 }] }
        ], []);
    }

    function resolutions(extra) {
        const r = { clip_drag: {}, group_drag: {}, clip_trim: {}, library_drop: {} };
        for (const key in extra || {})
            r[key] = extra[key];
        call_log.install_overlays(r.clip_drag, r.group_drag, r.clip_trim, r.library_drop);
    }

    // A press on clip a (or c) and travel, as the clip view records them.
    function hold_drag(clip_id, row, start, duration, dx, dy) {
        const s = TimelineViewState;
        s.drag_group_active = TimelineStore.selection_ids.length > 1;
        s.drag_track_id = row === 0 ? "1" : "2";
        s.drag_track_index = row;
        s.drag_start_tick = start;
        s.drag_duration_ticks = duration;
        s.drag_color = "#5078c8";
        s.drag_label = "Clip " + clip_id;
        s.drag_dx = dx;
        s.drag_dy = dy;
        s.drag_clip_id = clip_id;
    }

    function hold_trim(left_edge) {
        const s = TimelineViewState;
        s.trim_track_id = "1";
        s.trim_track_index = 0;
        s.trim_left_edge = left_edge;
        s.trim_duration_ticks = 100;
        s.trim_color = "#5078c8";
        s.trim_dx = 12;
        s.trim_clip_id = "a";
    }

    function reset_state() {
        TimelineViewState.reset_drag();
        TimelineViewState.reset_trim();
        TimelineViewState.marquee_active = false;
        TimelineStore.selection_ids = [];
        AppState.library_drag_active = false;
        AppState.drag_item = "";
        AppState.drag_over_target = false;
        TimelineStore.zoom = 3;
    }

    TestCase {
        id: test

        property TimelinePanel panel
        readonly property var o: test.panel ? test.panel.overlays : null

        name: "TimelineOverlays"
        when: windowShown

        function init() {
            call_log.install();
            call_log.install_timeline();
            TimelineStore.zoom = 3;
            TimelineStore.snapping = true;
            top.publish(30, "Dissolve");
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            top.reset_state();
            TimelineStore.magnet = true;
            test.panel.destroy();
            test.panel = null;
            call_log.reset_project();
        }

        function rect(item) {
            return [item.x, item.y, item.width, item.height];
        }

        // A height of -1 stands for a guide's: the larger of the visible
        // lanes and the content, so it spans every row.
        function expect_rect(item, r) {
            const guide = Math.max(test.panel.lanes_viewport_height, test.panel.content_height);
            compare(test.rect(item), [r[0], r[1], r[2], r[3] === -1 ? guide : r[3]]);
        }

        // The solid lines exist only while shown; the other overlays are
        // kept and hidden.
        readonly property var created_while_shown: ["new_track_line", "clip_insert_marker", "drop_insert_marker",
                                                    "drop_snap_guide", "clip_snap_guide", "group_snap_guide",
                                                    "trim_snap_line"]

        // The drawn item of an overlay: a solid line's one instance (null
        // while it does not exist), or the overlay itself.
        function item(name) {
            const overlay = test.o[name];
            return test.created_while_shown.indexOf(name) >= 0 ? overlay.itemAt(0) : overlay;
        }

        function shown(names) {
            const all = ["clip_landing_ghost", "new_track_line", "new_track_ghost", "clip_insert_marker",
                         "drop_insert_marker", "drop_ghost", "drop_snap_guide", "clip_snap_guide", "group_snap_guide",
                         "group_tooltip", "trim_ghost", "trim_tooltip", "trim_snap_line", "drag_ghost", "drag_tooltip",
                         "drop_tooltip", "marquee"];
            for (const name of all) {
                const expected = names.indexOf(name) >= 0;
                if (test.created_while_shown.indexOf(name) >= 0) {
                    compare(test.o[name].count, expected ? 1 : 0, name);
                    if (!expected)
                        continue;
                    verify(test.item(name).visible, name);
                    // Drawn where the overlay stands in the painting order:
                    // the line goes in just before its (undrawn) creator.
                    const children = Array.from(test.o.children);
                    compare(children.indexOf(test.item(name)), children.indexOf(test.o[name]) - 1, name);
                } else {
                    compare(test.o[name].visible, expected, name);
                }
            }
        }

        function test_nothing_without_a_gesture() {
            top.resolutions({ clip_drag: { valid: true, length: 50 }, clip_trim: { valid: true, length: 50 } });
            test.shown([]);
            compare(test.o.group_landing_ghosts.count, 0);
            compare(test.o.group_floating_ghosts.count, 0);
            compare(test.o.ripple_ghosts.count, 0);
        }

        function test_single_clip_drag_data() {
            // Zoom 3, pitch 68, boxes 55 high, markers 59.
            return [
                { tag: "an overwrite lands a ghost at the resolved place",
                  r: { valid: true, new_start: 100, length: 50, track_index: 0 },
                  shown: ["clip_landing_ghost", "drag_ghost", "drag_tooltip"],
                  item: "clip_landing_ghost", rect: [300, 68, 150, 55], tip: "100@30/1" },
                { tag: "a ripple insert shows the marker at the insertion tick, no ghost, and the landing start",
                  r: { valid: true, new_start: 120, insert_at: 100, insert: true, length: 50, track_index: 1 },
                  shown: ["clip_insert_marker", "drag_ghost", "drag_tooltip"],
                  item: "clip_insert_marker", rect: [298.5, 134, 3, 59], tip: "120@30/1" },
                { tag: "a new track shows the line between rows and a half-height ghost",
                  r: { valid: true, new_start: 40, new_track: true, length: 50, track_index: 1 },
                  shown: ["new_track_line", "new_track_ghost", "drag_ghost", "drag_tooltip"],
                  item: "new_track_ghost", rect: [120, 136 - 4 - 13.75, 150, 27.5], tip: "40@30/1" },
                { tag: "a snapped drop adds the full-height guide",
                  r: { valid: true, new_start: 100, length: 50, track_index: 0, has_snap: true, snap_tick: 100 },
                  shown: ["clip_landing_ghost", "clip_snap_guide", "drag_ghost", "drag_tooltip"],
                  item: "clip_snap_guide", rect: [300, 0, 1, -1] },
                { tag: "a refused drop keeps only the clip following the pointer",
                  r: { valid: false, new_start: 100, length: 50, track_index: 0, has_snap: true, insert: true },
                  shown: ["drag_ghost"], item: "drag_ghost", rect: [0 + 45, 68 + 20, 300, 55] }
            ];
        }

        function test_single_clip_drag(data) {
            top.resolutions({ clip_drag: data.r });
            top.hold_drag("a", 0, 0, 100, 45, 20);
            verify(test.panel.single_dragging);
            test.shown(data.shown);
            test.expect_rect(test.item(data.item), data.rect);
            // The floating copy: the clip's place moved by the raw travel.
            compare(test.rect(test.o.drag_ghost), [45, 88, 300, 55]);
            compare(test.o.drag_ghost.color, Qt.rgba(0x50 / 255, 0x78 / 255, 0xc8 / 255, 0.85));
            compare(test.o.drag_ghost_label.text, "Clip a");
            compare(test.o.drag_ghost_label.x, (300 - test.o.drag_ghost_label.width) / 2);
            if (data.tip) {
                const tip = test.o.drag_tooltip;
                compare(tip.text, data.tip);
                // Half a bubble right of the floating clip, 4 px above it.
                compare(tip.x, 45 + tip.width / 2);
                compare(tip.y, 88 - tip.height - 4);
            }
            if (data.r.new_track) {
                compare(test.rect(test.item("new_track_line")), [0, 136 - 4 - 1, Math.max(test.panel.lanes_viewport_width,
                                                                                      test.panel.content_width), 2]);
                compare(test.o.new_track_ghost.border.color, AppStore.theme.accent);
            }
            TimelineViewState.reset_drag();
            test.shown([]);
        }

        // The main track with the magnet on, resolved by the interaction
        // geometry: a (0+100), b (100+100), c (200+50, or where a row puts
        // it) on the one video track. The bubble reads where the release
        // puts the clip: the start it gets once the gap it leaves behind
        // has closed, not the tick of the insertion in the layout under the
        // pointer, or the start it keeps when it stays in its own slot.
        function test_magnet_bubble_reads_the_landing_start_data() {
            return [
                { tag: "a before c lands where b was", clip: "a", start: 0, duration: 100, travel: 160,
                  tip: "100@30/1", call: "moved(a,1,100,0,insert)" },
                { tag: "a past the end", clip: "a", start: 0, duration: 100, travel: 240,
                  tip: "150@30/1", call: "moved(a,1,150,0,insert)" },
                { tag: "b past the end", clip: "b", start: 100, duration: 100, travel: 130,
                  tip: "150@30/1", call: "moved(b,1,150,0,insert)" },
                { tag: "c to the front", clip: "c", start: 200, duration: 50, travel: -200,
                  tip: "0@30/1", call: "moved(c,1,0,0,insert)" },
                { tag: "a back in its own place moves nothing", clip: "a", start: 0, duration: 100, travel: 20,
                  tip: "0@30/1", call: "" },
                // b stays next to the gap after it.
                { tag: "b next to a gap stays where it is", clip: "b", start: 100, duration: 100, travel: 10,
                  c_start: 300, tip: "100@30/1", call: "" }
            ];
        }

        function test_magnet_bubble_reads_the_landing_start(data) {
            call_log.install_clip_gestures();
            TimelineStore.magnet = true;
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0,
                  clips: [{ id: "a", name: "Clip a", start: 0, duration: 100 },
                          { id: "b", name: "Clip b", start: 100, duration: 100 },
                          { id: "c", name: "Clip c", start: data.c_start ?? 200, duration: 50 }] }
            ], []);
            top.hold_drag(data.clip, 0, data.start, data.duration, data.travel * TimelineStore.zoom, 0);
            verify(test.panel.clip_drag.insert);
            compare(test.o.drag_tooltip.text, data.tip);
            call_log.take();
            test.panel.commit_drag();
            compare(call_log.take(), data.call === "" ? [] : [data.call]);
        }

        function test_zoom_doubles_x_and_width_only() {
            top.resolutions({ clip_drag: { valid: true, new_start: 100, length: 50, track_index: 0 } });
            top.hold_drag("a", 0, 0, 100, 0, 0);
            compare(test.rect(test.o.clip_landing_ghost), [300, 68, 150, 55]);
            compare(test.rect(test.o.drag_ghost), [0, 68, 300, 55]);
            TimelineStore.zoom = 6;
            compare(test.rect(test.o.clip_landing_ghost), [600, 68, 300, 55]);
            compare(test.rect(test.o.drag_ghost), [0, 68, 600, 55]);
        }

        function test_group_drag_data() {
            const ghosts = [{ start: 30, duration: 100, row: 0, color: "#5078c8" },
                            { start: 180, duration: 50, row: 1, color: "#5078c8" }];
            return [
                { tag: "a group that lands shows its landing ghosts and the pressed clip's start",
                  r: { valid: true, delta: 30, ghosts: ghosts, has_snap: true, snap_tick: 30 },
                  landing: 2, border: "#ffffff",
                  shown: ["group_snap_guide", "group_tooltip"] },
                { tag: "a group that cannot land floats with red edges and nothing else",
                  r: { valid: false, delta: 30, ghosts: ghosts, has_snap: true, snap_tick: 30 },
                  landing: 0, border: "#ff5555", shown: [] }
            ];
        }

        function test_group_drag(data) {
            top.resolutions({ group_drag: data.r });
            TimelineStore.selection_ids = ["a", "c"];
            top.hold_drag("a", 0, 0, 100, 30, 0);
            verify(test.panel.group_dragging);
            test.shown(data.shown);
            compare(test.o.group_landing_ghosts.count, data.landing);
            if (data.landing > 0) {
                compare(test.rect(test.o.group_landing_ghosts.itemAt(1)), [540, 136, 150, 55]);
                compare(test.o.group_landing_ghosts.itemAt(1).color, Qt.rgba(0x50 / 255, 0x78 / 255, 0xc8 / 255, 0.3));
                compare(test.o.group_tooltip.text, "30@30/1");
                compare(test.o.group_tooltip.x, 30 + test.o.group_tooltip.width / 2);
                test.expect_rect(test.item("group_snap_guide"), [90, 0, 1, -1]);
            }
            // Both selected clips float at their own places moved by the travel.
            compare(test.o.group_floating_ghosts.count, 2);
            const floats = [test.rect(test.o.group_floating_ghosts.itemAt(0)),
                            test.rect(test.o.group_floating_ghosts.itemAt(1))].sort();
            compare(floats, [[30, 68, 300, 55], [480, 136, 150, 55]].sort());
            for (let i = 0; i < 2; ++i)
                compare(test.o.group_floating_ghosts.itemAt(i).border.color, Qt.color(data.border));
            verify(!test.o.drag_ghost.visible);
        }

        function test_trim_data() {
            return [
                { tag: "the end edge: white border and the bar on the right",
                  left: false, r: { valid: true, new_start: 0, length: 124, ghosts: [] },
                  border: "#ffffff", bar: 372 - 2, tip: "124@30/1  +24", edge: 372 },
                { tag: "the start edge: no border and the bar on the left",
                  left: true, r: { valid: true, new_start: 12, length: 88, has_snap: true, snap_tick: 12,
                                   ghosts: [{ start: 188, duration: 50, row: 1, color: "#808080" }] },
                  border: "transparent", bar: 0, tip: "88@30/1  -12", edge: 36 }
            ];
        }

        function test_trim(data) {
            top.resolutions({ clip_trim: data.r });
            top.hold_trim(data.left);
            test.shown(data.r.has_snap ? ["trim_ghost", "trim_tooltip", "trim_snap_line"]
                                       : ["trim_ghost", "trim_tooltip"]);
            compare(test.rect(test.o.trim_ghost), [data.r.new_start * 3, 68, data.r.length * 3, 55]);
            compare(test.o.trim_ghost.border.color, Qt.color(data.border));
            compare(test.o.trim_edge_bar.x, data.bar);
            compare(test.o.trim_tooltip.text, data.tip);
            compare(test.o.trim_tooltip.x, data.edge - test.o.trim_tooltip.width / 2);
            compare(test.o.trim_tooltip.y, 68 - test.o.trim_tooltip.height - 4);
            compare(test.o.ripple_ghosts.count, data.r.ghosts.length);
            if (data.r.ghosts.length > 0)
                compare(test.rect(test.o.ripple_ghosts.itemAt(0)), [564, 136, 150, 55]);
        }

        function test_refused_trim_shows_nothing() {
            top.resolutions({ clip_trim: { valid: false, new_start: 0, length: 124, has_snap: true,
                                           ghosts: [{ start: 0, duration: 10, row: 0, color: "#808080" }] } });
            top.hold_trim(false);
            verify(test.panel.trimming);
            test.shown([]);
            compare(test.o.ripple_ghosts.count, 0);
        }

        function test_library_drop_data() {
            return [
                { tag: "an overwrite drop shows a ghost as long as the item",
                  r: { new_start: 50, insert_at: 40, track_index: 0 },
                  shown: ["drop_ghost", "drop_tooltip"], item: "drop_ghost", rect: [150, 68, 90, 55], tick: 50 },
                { tag: "an insert shows the marker and the insertion tick",
                  r: { new_start: 50, insert_at: 40, insert: true, track_index: 1, has_snap: true, snap_tick: 40 },
                  shown: ["drop_insert_marker", "drop_snap_guide", "drop_tooltip"], item: "drop_insert_marker",
                  rect: [118.5, 134, 3, 59], tick: 40 },
                { tag: "the empty row above the first track starts at the top",
                  r: { new_start: 50, insert_at: 10, insert: true, track_index: -1 },
                  shown: ["drop_insert_marker", "drop_tooltip"], item: "drop_insert_marker",
                  rect: [28.5, -2, 3, 59], tick: 10 }
            ];
        }

        function test_library_drop(data) {
            top.resolutions({ library_drop: data.r });
            AppState.drag_item = "7";
            AppState.drag_duration_ticks = 30;
            AppState.drag_pointer_x = 500;
            AppState.drag_pointer_y = 236;
            AppState.library_drag_active = true;
            test.shown(data.shown);
            test.expect_rect(test.item(data.item), data.rect);
            const tip = test.o.drop_tooltip;
            compare(tip.text, data.tick + "@30/1");
            compare(tip.x, data.tick * 3 - tip.width / 2);
            compare(tip.y, (data.r.track_index + 1) * 68 - tip.height - 4);
            // Outside the column the preview goes.
            AppState.drag_pointer_x = 1100;
            test.shown([]);
        }

        // A real trim or move of clip b that snaps at tick 150: its guide is
        // drawn while the pointer is held, and once the gesture ends, by its
        // release (one edit) or by a lost grab (none), no overlay is left,
        // neither as an item nor as pixels in the window.
        function test_overlays_end_with_the_gesture_data() {
            return [
                { tag: "trim released", trim: true, cancel: false, calls: ["trimmed(b,100,50)"] },
                { tag: "trim canceled", trim: true, cancel: true, calls: [] },
                { tag: "move released", trim: false, cancel: false, calls: ["moved(b,1,150,0,overwrite)"] },
                { tag: "move canceled", trim: false, cancel: true, calls: [] }
            ];
        }

        function test_overlays_end_with_the_gesture(data) {
            call_log.install_clip_gestures();
            top.resolutions({
                clip_drag: { valid: true, track_id: "1", new_start: 150, length: 100, track_index: 0, has_snap: true,
                             snap_tick: 150 },
                clip_trim: { valid: true, new_start: 100, length: 50, has_snap: true, snap_tick: 150 }
            });
            const b = test.panel.lanes.itemAt(0).clips.itemAt(1);
            const area = data.trim ? b.right_handle : b.body_area;
            const p = area.mapToItem(top, area.width / 2, area.height / 2);
            // Tick 150 in the empty row above the first track.
            const guide_at = test.panel.lanes_content.mapToItem(top, 150 * 3, 30);
            const guide_drawn = () => Qt.colorEqual(grabImage(top).pixel(guide_at.x, guide_at.y),
                                                    AppStore.theme.accent);
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x - 15, p.y);
            mouseMove(top, p.x - 30, p.y);
            const guide = data.trim ? "trim_snap_line" : "clip_snap_guide";
            compare(test.o[guide].count, 1);
            verify(guide_drawn());
            if (data.cancel)
                area.visible = false;
            mouseRelease(top, p.x - 30, p.y);
            area.visible = true;
            compare(call_log.take(), data.calls);
            verify(!test.panel.trimming && !test.panel.clip_dragging);
            test.shown([]);
            verify(!guide_drawn());
        }

        function test_marquee_is_the_same_whichever_way_it_is_drawn_data() {
            return [
                { tag: "down and right", ax: 40, ay: 50, cx: 420, cy: 170 },
                { tag: "up and left", ax: 420, ay: 170, cx: 40, cy: 50 },
                { tag: "beyond the content edges", ax: -20, ay: -10, cx: 400, cy: 900, rect: [-20, -10, 420, 910] },
                { tag: "coinciding corners", ax: 40, ay: 50, cx: 40, cy: 50, rect: [40, 50, 0, 0] }
            ];
        }

        function test_marquee_is_the_same_whichever_way_it_is_drawn(data) {
            const s = TimelineViewState;
            s.marquee_anchor_x = data.ax;
            s.marquee_anchor_y = data.ay;
            s.marquee_current_x = data.cx;
            s.marquee_current_y = data.cy;
            s.marquee_active = true;
            test.shown(["marquee"]);
            compare(test.rect(test.o.marquee), data.rect || [40, 50, 380, 120]);
            compare(test.o.marquee.color, Qt.rgba(AppStore.theme.accent.r, AppStore.theme.accent.g,
                                                  AppStore.theme.accent.b, 0.1));
            compare(test.o.marquee.border.color, AppStore.theme.accent);
            compare(test.o.marquee.radius, 0);
        }

        // Later items paint over earlier ones: landing places, then snap
        // guides and the group, the trim, the floating clip, the bubbles and
        // the marquee last; all of it over the clips and the pills.
        function test_drawing_order() {
            const order = ["clip_landing_ghost", "new_track_line", "new_track_ghost", "clip_insert_marker",
                           "drop_insert_marker", "drop_ghost", "drop_snap_guide", "clip_snap_guide",
                           "group_landing_ghosts", "group_snap_guide", "group_floating_ghosts", "group_tooltip",
                           "trim_ghost", "trim_tooltip", "ripple_ghosts", "trim_snap_line", "drag_ghost",
                           "drag_tooltip", "drop_tooltip", "marquee"];
            const children = test.o.children;
            const position = name => {
                for (let i = 0; i < children.length; ++i) {
                    if (children[i] === test.o[name])
                        return i;
                }
                return -1;
            };
            let last = -1;
            for (const name of order) {
                const at = position(name);
                verify(at > last, name);
                last = at;
            }
            const content = test.panel.lanes_content.children;
            let lanes_at = -1, pills_at = -1, overlays_at = -1;
            for (let i = 0; i < content.length; ++i) {
                if (content[i] === test.panel.lanes)
                    lanes_at = i;
                if (content[i] === test.panel.transition_rows)
                    pills_at = i;
                if (content[i] === test.o)
                    overlays_at = i;
            }
            verify(lanes_at >= 0 && lanes_at < pills_at && pills_at < overlays_at);
        }
    }

    // The transition pill over the cut of clips a and b (tick 100).
    TestCase {
        id: pill_test

        property TimelinePanel panel

        name: "TransitionPill"
        when: windowShown

        function pill() {
            return pill_test.panel.transition_rows.itemAt(0).pills.itemAt(0);
        }

        // The middle of the pill's right-edge handle, in the test's coordinates.
        function handle_point() {
            const handle = pill_test.pill().handle_area;
            return handle.mapToItem(top, 3.5, handle.height / 2);
        }

        function start(duration, label) {
            call_log.install();
            call_log.install_clip_gestures();
            top.resolutions({});
            TimelineStore.zoom = 3;
            top.publish(duration, label);
            pill_test.panel = panel_component.createObject(top);
            verify(pill_test.panel);
            verify(pill_test.pill());
            call_log.take();
        }

        function cleanup() {
            top.reset_state();
            TimelineStore.magnet = false;
            pill_test.panel.destroy();
            pill_test.panel = null;
            call_log.reset_project();
        }

        function test_pill_is_centred_on_the_cut_data() {
            return [
                { tag: "30 ticks at zoom 3", duration: 30, width: 90 },
                { tag: "one tick keeps the 18 px minimum", duration: 1, width: 18 }
            ];
        }

        function test_pill_is_centred_on_the_cut(data) {
            pill_test.start(data.duration, "Dissolve");
            const p = pill_test.pill();
            compare(p.width, data.width);
            compare(p.x, 300 - data.width / 2);
            compare(p.height, 0.62 * 55);
            compare(p.y, (55 - p.height) / 2);
            compare(p.parent.y, 68);
            compare(p.label.text, "Dissolve");
            compare(p.color, Qt.rgba(0xc8 / 255, 0x4a / 255, 0x8f / 255, 0xcc / 255));
        }

        function test_long_caption_is_elided_under_the_remove_button() {
            pill_test.start(6, "A very long transition caption");
            const p = pill_test.pill();
            compare(p.width, 18);
            verify(p.label.truncated);
            verify(p.remove_button.visible);
            compare(p.remove_button.x, 18 - 14);
        }

        // The caption never lies under the remove button: centred on the
        // pill while it clears the button, below the button's row when it
        // is wider than that, elided only when the pill is narrower still.
        function test_caption_clear_of_the_remove_button_data() {
            return [
                { tag: "Dissolve, 30 ticks", duration: 30, label: "Dissolve", width: 90, below: false, whole: true },
                { tag: "Fade, 20 ticks", duration: 20, label: "Fade", width: 60, below: false, whole: true },
                { tag: "Cross Fade, 24 ticks", duration: 24, label: "Cross Fade", width: 72, below: true,
                  whole: true },
                { tag: "Fade, narrower than its caption", duration: 10, label: "Fade", width: 30, below: true },
                { tag: "long caption", duration: 20, label: "A very long transition caption", width: 60,
                  below: true, whole: false }
            ];
        }

        function test_caption_clear_of_the_remove_button(data) {
            pill_test.start(data.duration, data.label);
            const p = pill_test.pill();
            const l = p.label;
            const b = p.remove_button;
            compare(p.width, data.width);
            compare([b.x, b.y, b.width, b.height], [data.width - 14, 1, 13, 13]);
            verify(b.visible);
            compare(l.below_button, data.below);
            if (data.whole !== undefined)
                compare(l.truncated, !data.whole);
            // Where the letters are drawn: centred in the label.
            const left = l.x + (l.width - l.contentWidth) / 2;
            const top = l.y + (l.height - l.contentHeight) / 2;
            const clear = left + l.contentWidth <= b.x || top >= b.y + b.height;
            verify(clear, `"${l.text}" at ${left},${top} ${l.contentWidth}x${l.contentHeight} under the button`);
            verify(top + l.contentHeight <= p.height + 0.01, top + l.contentHeight);
            if (!data.below)
                compare(top, (p.height - l.contentHeight) / 2);
        }

        function test_edge_drag_data() {
            return [
                { tag: "30 px right proposes 30 + 60 / 3 ticks", moves: [10, 30], calls: ["set_transition(a,50)"] },
                { tag: "far to the left proposes one tick", moves: [-100, -400], calls: ["set_transition(a,1)"] },
                { tag: "back at the press point sends nothing", moves: [30, 0], calls: [] },
                { tag: "a press and release sends nothing", moves: [], calls: [] }
            ];
        }

        function test_edge_drag(data) {
            pill_test.start(30, "Dissolve");
            const p = pill_test.pill();
            const at = pill_test.handle_point();
            mousePress(top, at.x, at.y, Qt.LeftButton);
            verify(p.dragging);
            for (const dx of data.moves)
                mouseMove(top, at.x + dx, at.y);
            if (data.moves.length > 0) {
                const last = data.moves[data.moves.length - 1];
                compare(p.shown_duration, data.calls.length > 0 ? (last > 0 ? 50 : 1) : 30);
                // While dragging the pill shows the proposed duration.
                compare(p.width, Math.max(p.shown_duration * 3, 18));
            }
            mouseRelease(top, at.x + (data.moves.length ? data.moves[data.moves.length - 1] : 0), at.y,
                         Qt.LeftButton);
            verify(!p.dragging);
            compare(call_log.take(), data.calls);
            // Until the program publishes the edit, the stored duration shows.
            compare(p.width, 90);
        }

        function test_right_button_on_the_handle_does_nothing() {
            pill_test.start(30, "Dissolve");
            const at = pill_test.handle_point();
            mousePress(top, at.x, at.y, Qt.RightButton);
            verify(!pill_test.pill().dragging);
            mouseMove(top, at.x + 30, at.y);
            mouseRelease(top, at.x + 30, at.y, Qt.RightButton);
            compare(call_log.take(), []);
        }

        function test_remove_button_sends_one_request() {
            pill_test.start(30, "Dissolve");
            const button = pill_test.pill().remove_area;
            mouseClick(button, 6, 6, Qt.LeftButton);
            compare(call_log.take(), ["remove_transition(a)"]);
            mouseClick(button, 6, 6, Qt.RightButton);
            compare(call_log.take(), []);
        }

        function test_presses_on_the_pill_stay_off_the_clips() {
            pill_test.start(30, "Dissolve");
            const p = pill_test.pill();
            const at = p.mapToItem(top, 20, p.height / 2);
            mouseClick(top, at.x, at.y, Qt.LeftButton);
            compare(TimelineStore.selection_ids, []);
            compare(call_log.take(), []);
        }
    }
}
