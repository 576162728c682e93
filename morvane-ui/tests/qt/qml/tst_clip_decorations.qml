import QtQuick
import QtTest
import Morvane

// The decorations inside clips of a real timeline column (2 px per tick,
// 30 ticks per second): strip tiles that show gaps until delivered, the
// audio band, volume curve and beats, generated previews, fade ramps and
// knobs, and keyframe marks, each edit proven by the calls it records.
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

    function publish(audio_locked) {
        call_log.publish_timeline([
            { id: "1", name: "V1", kind: 0, clips: [
                { id: "v", name: "Video", start: 0, duration: 100, media_id: "7", has_audio: true,
                  kf_position: [{ tick: 20 }, { tick: 50 }], kf_opacity: [{ tick: 20 }] },
                { id: "s", name: "Solid", start: 150, duration: 100, generator: "solid", fill: "#80ff0000" }] },
            { id: "2", name: "A1", kind: 1, locked: audio_locked === true, clips: [
                { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: 1.0, keyframed: true,
                  volume_path: "M 0 500 L 1000 0", beats: [10, 40],
                  kf_volume: [{ tick: 0, value: 1 }, { tick: 100, value: 2.5 }],
                  volume_dots: [{ tick: 0, value: 1 }, { tick: 100, value: 2.5 }] }] },
            { id: "3", name: "T1", kind: 2, clips: [
                { id: "t", name: "Title", start: 0, duration: 100, text: "Hello" },
                { id: "u", name: "Unnamed text", start: 150, duration: 100 }] },
            { id: "4", name: "V2", kind: 0, clips: [
                { id: "e", name: "Ellipse", start: 0, duration: 100, generator: "ellipse", fill: "#00ff00" },
                { id: "r", name: "Rect", start: 150, duration: 15, generator: "rect", fill: "#0000ff" }] }
        ], []);
    }

    TestCase {
        id: test

        property TimelinePanel panel

        name: "ClipDecorations"
        when: windowShown

        function clip_item(row, index) {
            return test.panel.lanes.itemAt(row).clips.itemAt(index);
        }

        function initTestCase() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
            call_log.install_clip_decorations();
        }

        function init() {
            TimelineStore.zoom = 2;
            top.publish();
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            test.panel.destroy();
            test.panel = null;
            call_log.reset_project();
            call_log.deliver_tiles("");
            TimelineViewState.scroll_x = 0;
            TimelineStore.zoom = 3;
            TimelineStore.selection_ids = [];
        }

        function test_strip_tiles_show_gaps_until_delivered() {
            const video = test.clip_item(0, 0);
            compare(video.filmstrip.count, 1);
            compare(video.audio_band.count, 1);
            compare(video.waveform.count, 0);
            const strip = video.filmstrip.itemAt(0);
            tryCompare(strip.tile_repeater, "count", 2);
            compare(strip.tile_repeater.itemAt(1).x, 100);
            const tile = strip.tile_repeater.itemAt(1);
            // A 55 px body gets an 18.7 px band along its bottom.
            const band = video.audio_band.itemAt(0);
            compare(video.clip_height, 55);
            fuzzyCompare(band.height, 18.7, 1e-4);
            fuzzyCompare(band.y, 36.3, 1e-4);

            // Before delivery the body's own colour shows through; the
            // window is read back, where the clip is seen.
            const inside = video.mapToItem(top, 50, 20);
            const second = video.mapToItem(top, 150, 25);
            verify(Qt.colorEqual(grabImage(top).pixel(inside.x, inside.y), "#5078c8"));
            call_log.deliver_tiles("#ff00ff");
            tryVerify(() => Qt.colorEqual(grabImage(top).pixel(inside.x, inside.y), "#ff00ff"));
            verify(Qt.colorEqual(grabImage(top).pixel(second.x, second.y), "#ff00ff"));
            // The pictures land in the tiles already shown.
            verify(strip.tile_repeater.itemAt(1) === tile);

            const audio = test.clip_item(1, 0);
            compare(audio.waveform.count, 1);
            compare(audio.filmstrip.count, 0);
            compare(audio.waveform.itemAt(0).tile_repeater.count, 2);
            // Generated clips have no media and so no pictures.
            compare(test.clip_item(0, 1).filmstrip.count, 0);
            compare(test.clip_item(3, 0).filmstrip.count, 0);
        }

        // The filmstrip shows the frames in playing order: from the source
        // start on the left for a forward clip, from its end on the left for
        // a reversed one, which plays backwards. The tile at the source
        // start is coloured apart from the rest and read back on screen.
        function test_filmstrip_in_playing_order_data() {
            return [
                { tag: "forward", reversed: false, first_tile_x: 0, first_at: 50, rest_at: 150 },
                { tag: "reversed", reversed: true, first_tile_x: 100, first_at: 150, rest_at: 50 }
            ];
        }

        function test_filmstrip_in_playing_order(data) {
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0, clips: [
                    { id: "v", name: "Video", start: 0, duration: 100, media_id: "7", reversed: data.reversed }] }
            ], []);
            const video = test.clip_item(0, 0);
            compare(video.clip_row.reversed, data.reversed);
            compare(video.width, 200);
            const strip = video.filmstrip.itemAt(0);
            tryCompare(strip.tile_repeater, "count", 2);
            const first = [0, 1].map(i => strip.tile_repeater.itemAt(i)).find(t => t.row.x === 0);
            verify(first !== undefined);
            compare(first.x, data.first_tile_x);
            call_log.deliver_tiles("#00ff00", "#ff00ff");
            const at_first = video.mapToItem(top, data.first_at, 20);
            const at_rest = video.mapToItem(top, data.rest_at, 20);
            tryVerify(() => Qt.colorEqual(grabImage(top).pixel(at_first.x, at_first.y), "#ff00ff"));
            verify(Qt.colorEqual(grabImage(top).pixel(at_rest.x, at_rest.y), "#00ff00"));
        }

        // A reversed clip scrolled half out of view asks for the tiles whose
        // source is in view: the mirror image of the columns seen.
        function test_reversed_strip_asks_for_the_source_in_view() {
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0, clips: [
                    { id: "v", name: "Video", start: 0, duration: 1000, media_id: "7", reversed: true },
                    { id: "w", name: "Forward", start: 1000, duration: 1000, media_id: "7" }] }
            ], []);
            const reversed = test.clip_item(0, 0);
            const forward = test.clip_item(0, 1);
            // 2000 px each, 840 px of lanes: the view from x 0 shows the
            // reversed clip's first 840 px, whose source is its last.
            compare(reversed.first_visible_tile, 4);
            compare(reversed.last_visible_tile, 7);
            TimelineViewState.scroll_x = -2000;
            compare(forward.first_visible_tile, 0);
            compare(forward.last_visible_tile, 3);
            compare(reversed.first_visible_tile, -4);
            compare(reversed.last_visible_tile, 0);
        }

        function test_strip_tiles_need_a_visible_column() {
            const video = test.clip_item(0, 0);
            TimelineViewState.scroll_x = -1000;
            compare(video.filmstrip.itemAt(0).tile_repeater.count, 0);
            TimelineViewState.scroll_x = 0;
            compare(video.filmstrip.itemAt(0).tile_repeater.count, 2);
        }

        function test_volume_curve_and_beats() {
            const audio = test.clip_item(1, 0);
            compare(audio.volume_curve.count, 1);
            // Gain 1 at the first tick sits on the middle line of the left
            // edge; gain 2.5 on the top edge at the clip's end.
            const dots = audio.volume_curve.itemAt(0).dots;
            compare(dots.count, 2);
            const first = dots.itemAt(0);
            const last = dots.itemAt(1);
            compare(first.x, -3);
            fuzzyCompare(first.y, 55 / 2 - 3, 1e-4);
            compare(last.x, 197);
            compare(last.y, -3);
            compare(audio.beat_marks.count, 1);
            const ticks = audio.beat_marks.itemAt(0).ticks;
            compare(ticks.itemAt(0).x, 19);
            compare(ticks.itemAt(1).x, 79);
            compare(ticks.itemAt(0).y, 46);
            compare(audio.beat_marks.itemAt(0).opacity, 0.95);
            // A video clip never shows a volume curve.
            compare(test.clip_item(0, 0).volume_curve.count, 0);
            // 38 px: too narrow for the curve, not for the beats; 23 px: for
            // neither.
            TimelineStore.zoom = 0.38;
            compare(audio.volume_curve.count, 0);
            compare(audio.beat_marks.count, 1);
            TimelineStore.zoom = 0.23;
            compare(audio.beat_marks.count, 0);
        }

        function test_generated_previews() {
            const solid = test.clip_item(0, 1).solid_preview;
            compare(solid.count, 1);
            verify(Qt.colorEqual(solid.itemAt(0).color, "#80ff0000"));
            const ellipse = test.clip_item(3, 0).shape_preview.itemAt(0);
            fuzzyCompare(ellipse.width, 38.5, 1e-4);
            fuzzyCompare(ellipse.height, 33, 1e-4);
            fuzzyCompare(ellipse.x, 80.75, 1e-4);
            fuzzyCompare(ellipse.y, 11, 1e-4);
            fuzzyCompare(ellipse.radius, 16.5, 1e-4);
            // 30 px wide: a 22 px swatch at x 4 with square-ish corners.
            const rect = test.clip_item(3, 1).shape_preview.itemAt(0);
            compare(rect.width, 22);
            compare(rect.x, 4);
            compare(rect.radius, 2);
            const title = test.clip_item(2, 0).text_preview.itemAt(0);
            compare(title.caption.text, "Hello");
            compare(title.y, 14);
            compare(test.clip_item(2, 1).text_preview.itemAt(0).caption.text, "Unnamed text");
            compare(test.clip_item(0, 0).text_preview.count, 0);
            compare(test.clip_item(0, 0).solid_preview.count, 0);
        }

        // Every clip's corners are rounded and its label band is the same
        // shade over the body: a plain clip rounds its own band and needs
        // no clipping box, the others are clipped and masked. Read back
        // from the window: the corner pixels show the lane, the band just
        // inside the left edge shows the band over the body.
        function test_corners_and_band_with_or_without_the_mask_data() {
            return [
                { tag: "plain text clip", row: 2, index: 0, plain: true },
                { tag: "plain shape clip", row: 3, index: 0, plain: true },
                { tag: "video clip (masked)", row: 0, index: 0, plain: false }
            ];
        }

        function test_corners_and_band_with_or_without_the_mask(data) {
            const c = test.clip_item(data.row, data.index);
            compare(c.drawn_plain, data.plain);
            compare(c.clip, !data.plain);
            // The playhead's line is moved off the clips' left edges.
            TimelineStore.playhead = 280;
            const image = grabImage(top);
            TimelineStore.playhead = 0;
            const at = (x, y) => {
                const p = c.mapToItem(top, x, y);
                return image.pixel(Math.round(p.x), Math.round(p.y));
            };
            const lane = AppStore.theme.lane_background;
            for (const [x, y] of [[0, 0], [c.width - 1, 0], [0, c.height - 1], [c.width - 1, c.height - 1]])
                verify(Qt.colorEqual(at(x, y), lane), `corner ${x},${y}: ${at(x, y)}`);
            const band = Qt.tint(c.track_color, Qt.rgba(0, 0, 0, 0x59 / 255));
            for (const [x, y] of [[1, 7], [1, 12], [c.width - 2, 12]]) {
                const seen = at(x, y);
                verify(Math.abs(seen.r - band.r) < 0.02 && Math.abs(seen.g - band.g) < 0.02
                       && Math.abs(seen.b - band.b) < 0.02, `band at ${x},${y}: ${seen} against ${band}`);
            }
        }

        // A fade shades the triangle above its ramp: for the fade-in the
        // top-left corner, the fade's end on the top edge and the
        // bottom-left corner, with the white ramp from the bottom-left corner
        // up to that end; the fade-out mirrors it at the right end. Read back
        // from the window at points above, below and on the line of a clip
        // 200 px wide and 55 high (3.33 s: a 1 s fade is 60 px), below its
        // label band.
        function test_fade_ramps_shade_above_the_line_data() {
            return [
                { tag: "fade-in", fade_in: 1.0, fade_out: 0, ramps: [1, 0], shaded: [5, 20], clear: [55, 45],
                  line: [30, 27], end: 60 },
                { tag: "fade-out", fade_in: 0, fade_out: 1.0, ramps: [0, 1], shaded: [195, 20], clear: [145, 45],
                  line: [170, 27], end: 140 },
                { tag: "both at 2.5 s, crossing", fade_in: 2.5, fade_out: 2.5, ramps: [1, 1], shaded: [10, 20],
                  clear: [100, 50], line: [124, 27], end: 50 }
            ];
        }

        function test_fade_ramps_shade_above_the_line(data) {
            call_log.publish_timeline([
                { id: "2", name: "A1", kind: 1, clips: [
                    { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: data.fade_in,
                      fade_out: data.fade_out }] }
            ], []);
            const audio = test.clip_item(0, 0);
            compare([audio.fade_in_ramp.count, audio.fade_out_ramp.count], data.ramps);
            const ramp = data.ramps[1] ? audio.fade_out_ramp.itemAt(0) : audio.fade_in_ramp.itemAt(0);
            fuzzyCompare(ramp.top_x, data.end, 1e-3);
            let image = null;
            const pixel = (p) => {
                const at = audio.mapToItem(top, p[0], p[1]);
                return image.pixel(Math.floor(at.x), Math.floor(at.y));
            };
            // The body is #5078c8; the shade lays black at 0x59 over it. The
            // paths are drawn a frame after the publish.
            const shade = 0xc8 / 255 * (1 - 0x59 / 255);
            tryVerify(() => {
                image = grabImage(top);
                return Math.abs(pixel(data.shaded).b - shade) < 0.03;
            }, 2000, "shaded above the line");
            verify(Math.abs(pixel(data.clear).b - 0xc8 / 255) < 0.02, pixel(data.clear));
            // The ramp's white line passes through the middle row.
            let brightest = 0;
            for (let dx = -2; dx <= 2; ++dx)
                brightest = Math.max(brightest, pixel([data.line[0] + dx, data.line[1]]).r);
            verify(brightest > 0.6, brightest);
        }

        function test_fade_knob_drag_sends_one_edit_data() {
            return [
                { tag: "a click stores nothing", dx: 0, fade_in: "" },
                { tag: "a drag lengthens the fade-in", dx: 40, fade_in: "1.66667" },
                { tag: "past the clip's end the fade lasts the clip", dx: 400, fade_in: "3.33333" },
                { tag: "before its start there is no fade", dx: -100, fade_in: "0" }
            ];
        }
        function test_fade_knob_drag_sends_one_edit(data) {
            const audio = test.clip_item(1, 0);
            compare(audio.fade_handles.count, 0);
            compare(audio.fade_in_ramp.count, 1);
            compare(audio.fade_out_ramp.count, 0);
            TimelineStore.selection_ids = ["a"];
            compare(audio.fade_handles.count, 1);
            const knob = audio.fade_handles.itemAt(0).fade_in_knob;
            // 1 s of a 3.33 s clip 200 px wide ends 60 px in.
            fuzzyCompare(knob.x, 53, 1e-4);
            compare(audio.fade_handles.itemAt(0).fade_out_knob.x, 193);
            mousePress(knob, 7, 7);
            compare(audio.fade_drag_edge, 1);
            mouseMove(knob, 7 + data.dx / 2, 7);
            mouseMove(knob.area, 7 + data.dx - (knob.x - 53), 7);
            compare(call_log.take(), []);
            mouseRelease(knob.area, 7 + data.dx - (knob.x - 53), 7);
            compare(call_log.take(), data.fade_in === "" ? [] : ["fades(a," + data.fade_in + ",0)"]);
            compare(audio.fade_drag_edge, 0);
            fuzzyCompare(knob.x, 53, 1e-4);
        }

        function test_fade_knob_ignores_other_buttons_and_locked_tracks() {
            const audio = test.clip_item(1, 0);
            TimelineStore.selection_ids = ["a"];
            const knob = audio.fade_handles.itemAt(0).fade_out_knob;
            // The knob's right half lies past the clip's end, cut off.
            mouseClick(knob, 3, 7, Qt.RightButton);
            compare(audio.fade_drag_edge, 0);
            // The fade-out knob's drag opens the fade-out ramp even at zero.
            mousePress(knob, 3, 7);
            compare(audio.fade_out_ramp.count, 1);
            mouseMove(knob.area, -17, 7);
            fuzzyCompare(audio.fade_out_display_width, 20, 1e-4);
            compare(knob.x, 173);
            mouseRelease(knob.area, 3, 7);
            compare(call_log.take(), ["fades(a,1,0.333333)"]);

            // On a locked track the knobs are still drawn, but neither the
            // pointer over them nor a drag does anything (the press falls
            // through to the lane below).
            top.publish(true);
            verify(test.clip_item(1, 0) === audio);
            compare(audio.fade_handles.count, 1);
            const fade_in = audio.fade_handles.itemAt(0).fade_in_knob;
            const disc = fade_in.children[0];
            const at = fade_in.mapToItem(top, 7, 7);
            mouseMove(top, at.x, at.y);
            verify(Qt.colorEqual(disc.color, "#ffffff"));
            mousePress(top, at.x, at.y);
            compare(audio.fade_drag_edge, 0);
            verify(Qt.colorEqual(disc.color, "#ffffff"));
            mouseMove(top, at.x + 40, at.y, -1, Qt.LeftButton);
            compare(audio.fade_drag_dx, 0);
            mouseRelease(top, at.x + 40, at.y);
            compare(call_log.take().filter(call => call.startsWith("fades(")), []);
        }

        // A drag that loses its grab (here the pressed area is hidden, as a
        // window losing the pointer does) ends where it was: the knob or mark
        // goes back to rest and nothing is stored.
        function test_lost_grab_ends_a_drag_without_an_edit_data() {
            return [
                { tag: "fade-in knob", row: 1, clip: "a" },
                { tag: "keyframe mark", row: 0, clip: "v" }
            ];
        }

        function test_lost_grab_ends_a_drag_without_an_edit(data) {
            const item = test.clip_item(data.row, 0);
            TimelineStore.selection_ids = [data.clip];
            const knob = data.row === 1 ? item.fade_handles.itemAt(0).fade_in_knob : null;
            const area = knob ? knob.area : item.keyframe_marks.itemAt(0).marks.itemAt(0).area;
            const start = area.mapToItem(top, 7, 7);
            mousePress(top, start.x, start.y);
            mouseMove(top, start.x + 20, start.y, -1, Qt.LeftButton);
            mouseMove(top, start.x + 40, start.y, -1, Qt.LeftButton);
            if (knob) {
                compare(item.fade_drag_edge, 1);
                verify(item.fade_drag_dx > 0);
            } else {
                compare(item.tick_drag_origin, 20);
                compare(item.keyframe_drag_indicator.count, 1);
            }
            area.visible = false;
            compare(item.fade_drag_edge, 0);
            compare(item.fade_drag_dx, 0);
            compare(item.tick_drag_origin, -1);
            compare(item.tick_drag_dx, 0);
            compare(item.keyframe_drag_indicator.count, 0);
            if (knob)
                fuzzyCompare(knob.x, 53, 1e-4);
            mouseRelease(top, start.x + 40, start.y);
            area.visible = true;
            compare(call_log.take().filter(call => call.startsWith("fades(") || call.startsWith("retime(")), []);
        }

        // Like a clip, a mark released within 3 px of its press moves no
        // keyframe, though at 2 px a tick its preview has moved one; a drag
        // that went further stays one, even back near its press.
        function test_mark_click_moves_nothing_data() {
            return [
                { tag: "0 px", path: [0], calls: [] },
                { tag: "2 px", path: [2], calls: [] },
                { tag: "4 px", path: [4], calls: ["retime(v,20,22)"] },
                { tag: "out 10 px and back to 2", path: [10, 2], calls: ["retime(v,20,21)"] }
            ];
        }
        function test_mark_click_moves_nothing(data) {
            const video = test.clip_item(0, 0);
            TimelineStore.selection_ids = ["v"];
            const p = video.keyframe_marks.itemAt(0).marks.itemAt(0).area.mapToItem(top, 7, 7);
            const last = data.path[data.path.length - 1];
            mousePress(top, p.x, p.y);
            for (const step of data.path)
                mouseMove(top, p.x + step, p.y, -1, Qt.LeftButton);
            compare(video.tick_drag_target, 20 + last / 2);
            mouseRelease(top, p.x + last, p.y);
            compare(call_log.take(), data.calls);
            compare(video.tick_drag_origin, -1);
        }

        function test_keyframe_marks_merge_retime_and_remove() {
            const video = test.clip_item(0, 0);
            compare(video.keyframe_marks.count, 0);
            TimelineStore.selection_ids = ["v"];
            const marks = video.keyframe_marks.itemAt(0).marks;
            // Position and opacity keyframes at tick 20 share one mark.
            compare(marks.count, 2);
            compare(marks.itemAt(0).x, 33);
            compare(marks.itemAt(1).x, 93);
            compare(marks.itemAt(0).y, (55 - 14) / 2);

            // A click without travel sends nothing.
            mouseClick(marks.itemAt(0).area, 7, 7);
            compare(call_log.take(), []);

            const area = marks.itemAt(0).area;
            mousePress(area, 7, 7);
            compare(video.tick_drag_origin, 20);
            compare(video.keyframe_drag_indicator.count, 1);
            mouseMove(area, 22, 7);
            mouseMove(area, 37, 7);
            compare(video.tick_drag_target, 35);
            compare(video.keyframe_drag_indicator.itemAt(0).x, 65.5);
            mouseRelease(area, 37, 7);
            compare(call_log.take(), ["retime(v,20,35)"]);
            compare(video.tick_drag_origin, -1);
            compare(video.keyframe_drag_indicator.count, 0);

            // Dragged past the clip's end the keyframes land on its last tick.
            mousePress(marks.itemAt(1).area, 7, 7);
            mouseMove(marks.itemAt(1).area, 300, 7);
            mouseRelease(marks.itemAt(1).area, 300, 7);
            compare(call_log.take(), ["retime(v,50,99)"]);

            mouseClick(marks.itemAt(1).area, 7, 7, Qt.RightButton);
            compare(call_log.take(), ["remove_at(v,50)"]);
            compare(video.tick_drag_origin, -1);
        }
    }
}
