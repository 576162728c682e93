import QtQuick
import QtTest
import Morvane

// The fade shading of audio clips in a real timeline column (2 px per tick,
// 30 ticks per second): the shade triangle and the ramp line of each end,
// point by point, with their colours, their dimming, their conditions and
// drawing order, and the shading following a fade knob's drag. How the
// shading reads back from the window is ClipDecorations' part.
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

    // Clip "a" is 100 ticks (200 px) long with 1 s of fade-in (60 px) and
    // 0.5 s of fade-out (30 px); "v" has the same fades on a video track.
    function publish(extra) {
        const audio = { id: "2", name: "A1", kind: 1, clips: [
            { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: 1.0, fade_out: 0.5 }] };
        for (const key in extra || {})
            audio[key] = extra[key];
        call_log.publish_timeline([
            { id: "1", name: "V1", kind: 0, clips: [
                { id: "v", name: "Video", start: 0, duration: 100, media_id: "7", has_audio: true, fade_in: 1.0,
                  fade_out: 0.5 }] },
            audio
        ], []);
    }

    TestCase {
        id: test

        property TimelinePanel panel

        name: "FadeOverlays"
        when: windowShown

        function audio_clip() {
            return test.panel.lanes.itemAt(1).clips.itemAt(0);
        }
        // The overlay of one end, null while it does not exist.
        function overlay(clip, fade_out) {
            return (fade_out ? clip.fade_out_ramp : clip.fade_in_ramp).itemAt(0);
        }
        // The vector paths of an overlay: its shade, then its ramp line.
        function paths(layer) {
            const pending = [layer];
            while (pending.length > 0) {
                const item = pending.shift();
                if (item.rendererType !== undefined)
                    return [item.data[0], item.data[1]];
                for (let i = 0; i < item.children.length; ++i)
                    pending.push(item.children[i]);
            }
            return [];
        }
        function points(path) {
            const result = [[path.startX, path.startY]];
            for (let i = 0; i < path.pathElements.length; ++i)
                result.push([path.pathElements[i].x, path.pathElements[i].y]);
            return result;
        }
        function compare_points(actual, expected, what) {
            compare(actual.length, expected.length, what);
            for (let i = 0; i < expected.length; ++i) {
                fuzzyCompare(actual[i][0], expected[i][0], 1e-3, what + " x" + i);
                fuzzyCompare(actual[i][1], expected[i][1], 1e-3, what + " y" + i);
            }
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
            TimelineStore.zoom = 3;
            TimelineStore.selection_ids = [];
        }

        // The shade is the triangle above the ramp: the end's top corner, the
        // point on the top edge where the fade ends, and the end's bottom
        // corner. The ramp runs from that bottom corner to that point, inset
        // by half its 1 px width so it stays inside the body.
        function test_paths_data() {
            return [
                { tag: "fade-in", fade_out: false, edge: 0, top: 60, line_bottom: 0.5,
                  line_top: 0.5 + 0.3 * 199 },
                { tag: "fade-out", fade_out: true, edge: 200, top: 170, line_bottom: 199.5,
                  line_top: 0.5 + 0.85 * 199 },
            ];
        }
        function test_paths(data) {
            const clip = audio_clip();
            compare(clip.width, 200);
            const h = clip.clip_height;
            const layer = overlay(clip, data.fade_out);
            verify(layer !== null);
            compare([layer.x, layer.y, layer.width, layer.height], [0, 0, 200, h]);
            compare(layer.opacity, 1);
            const [shade, ramp] = paths(layer);
            compare_points(points(shade), [[data.edge, 0], [data.top, 0], [data.edge, h], [data.edge, 0]], "shade");
            verify(Qt.colorEqual(shade.fillColor, Qt.rgba(0, 0, 0, 0x59 / 255)));
            verify(shade.strokeWidth <= 0 || shade.strokeColor.a === 0);
            compare_points(points(ramp), [[data.line_bottom, h - 0.5], [data.line_top, 0.5]], "ramp");
            verify(Qt.colorEqual(ramp.strokeColor, "#ffffff"));
            compare(ramp.strokeWidth, 1);
            compare(ramp.fillColor.a, 0);
        }

        // A part of a split inside both fades: each ramp runs on past the
        // clip's edge, so it starts there at the gain it has reached.
        function test_a_ramp_running_on_past_the_edge_starts_at_its_gain_there_data() {
            return [
                { tag: "fade-in", fade_out: false, edge: 0, top: 60, gain: 0.25, line_bottom: 0.5,
                  line_top: 0.5 + 0.3 * 199 },
                { tag: "fade-out", fade_out: true, edge: 200, top: 170, gain: 0.5, line_bottom: 199.5,
                  line_top: 0.5 + 0.85 * 199 },
            ];
        }
        function test_a_ramp_running_on_past_the_edge_starts_at_its_gain_there(data) {
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0, clips: [] },
                { id: "2", name: "A1", kind: 1, clips: [
                    { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: 1.0, fade_out: 0.5,
                      fade_in_start_gain: 0.25, fade_out_end_gain: 0.5 }] }
            ], []);
            const clip = audio_clip();
            tryCompare(clip.clip_row, "fade_in_start_gain", 0.25);
            const h = clip.clip_height;
            const [shade, ramp] = paths(overlay(clip, data.fade_out));
            compare_points(points(shade), [[data.edge, 0], [data.top, 0], [data.edge, h * (1 - data.gain)],
                                           [data.edge, 0]], "shade");
            compare_points(points(ramp), [[data.line_bottom, h - 0.5 - data.gain * (h - 1)], [data.line_top, 0.5]],
                           "ramp");
        }

        function test_dimmed_overlays_are_drawn_at_0_4() {
            top.publish({ enabled: false });
            const clip = audio_clip();
            verify(clip.dimmed);
            for (const fade_out of [false, true]) {
                const layer = overlay(clip, fade_out);
                compare(layer.opacity, 0.4);
                verify(Qt.colorEqual(paths(layer)[1].strokeColor, "#ffffff"));
            }
        }

        function test_overlays_need_an_audio_clip_wider_than_24_px_data() {
            return [
                { tag: "24 px", zoom: 0.24, count: 0 },
                { tag: "24.01 px", zoom: 0.2401, count: 1 },
            ];
        }
        function test_overlays_need_an_audio_clip_wider_than_24_px(data) {
            TimelineStore.zoom = data.zoom;
            const clip = audio_clip();
            compare(clip.fade_in_ramp.count, data.count);
            compare(clip.fade_out_ramp.count, data.count);
            // A video clip with the same fades shows none.
            const video = test.panel.lanes.itemAt(0).clips.itemAt(0);
            compare(video.fade_in_ramp.count, 0);
            compare(video.fade_out_ramp.count, 0);
        }

        // The fade-out overlay comes later in the drawing order, so where the
        // fades overlap it is drawn over the fade-in. A fade longer than the
        // clip puts the shade's point past the clip's end.
        function test_overlapping_fades() {
            call_log.publish_timeline([{ id: "2", name: "A1", kind: 1, clips: [
                { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: 5.0, fade_out: 3.0 }] }],
                []);
            const clip = test.panel.lanes.itemAt(0).clips.itemAt(0);
            const fade_in = overlay(clip, false);
            const fade_out = overlay(clip, true);
            const siblings = Array.from(clip.children);
            verify(siblings.indexOf(fade_in) < siblings.indexOf(fade_out));
            fuzzyCompare(points(paths(fade_in)[0])[1][0], 300, 1e-3);
            fuzzyCompare(points(paths(fade_out)[0])[1][0], 200 - 180, 1e-3);
        }

        // While the fade-in knob is dragged the shading follows the pointer,
        // before anything is stored; dragged to the clip's start it keeps a
        // vertical ramp along the left edge.
        function test_shading_follows_a_knob_drag() {
            TimelineStore.selection_ids = ["a"];
            const clip = audio_clip();
            const h = clip.clip_height;
            const knob = clip.fade_handles.itemAt(0).fade_in_knob;
            mousePress(knob, 7, 7);
            mouseMove(knob, 27, 7);
            mouseMove(knob.area, 47 - (knob.x - 53), 7);
            const [shade, ramp] = paths(overlay(clip, false));
            compare_points(points(shade), [[0, 0], [100, 0], [0, h], [0, 0]], "shade while dragged");
            compare_points(points(ramp), [[0.5, h - 0.5], [0.5 + 0.5 * 199, 0.5]], "ramp while dragged");
            compare(call_log.take(), []);
            mouseMove(knob.area, -200, 7);
            compare(clip.fade_in_display_width, 0);
            const [flat_shade, upright] = paths(overlay(clip, false));
            compare_points(points(flat_shade), [[0, 0], [0, 0], [0, h], [0, 0]], "no shade at zero");
            compare_points(points(upright), [[0.5, h - 0.5], [0.5, 0.5]], "upright ramp at zero");
            mouseRelease(knob.area, -200, 7);
            compare(call_log.take(), ["fades(a,0,0.5)"]);
        }

        // A knob pressed and released within 3 px stores nothing and drops
        // its preview; further, the drag stores both fades once.
        function test_knob_click_stores_nothing_data() {
            return [
                { tag: "fade-in, 0 px", fade_out: false, travel: 0, calls: [] },
                { tag: "fade-in, 2 px", fade_out: false, travel: 2, calls: [] },
                { tag: "fade-in, 4 px", fade_out: false, travel: 4, calls: ["fades(a,1.06667,0.5)"] },
                { tag: "fade-out, 0 px", fade_out: true, travel: 0, calls: [] },
                { tag: "fade-out, 4 px", fade_out: true, travel: -4, calls: ["fades(a,1,0.566667)"] }
            ];
        }
        function test_knob_click_stores_nothing(data) {
            TimelineStore.selection_ids = ["a"];
            const clip = audio_clip();
            const handles = clip.fade_handles.itemAt(0);
            const knob = data.fade_out ? handles.fade_out_knob : handles.fade_in_knob;
            const width = data.fade_out ? clip.fade_out_width : clip.fade_in_width;
            const p = knob.area.mapToItem(top, 7, 7);
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x + data.travel, p.y);
            compare(data.fade_out ? clip.fade_out_display_width : clip.fade_in_display_width,
                    width + Math.abs(data.travel));
            mouseRelease(top, p.x + data.travel, p.y);
            compare(call_log.take(), data.calls);
            compare(clip.fade_drag_edge, 0);
            compare(data.fade_out ? clip.fade_out_display_width : clip.fade_in_display_width, width);
        }

        // A project keeps fades in whole frames, so a knob's drag shows whole
        // frames and its release stores the fade it showed: once stored, the
        // knob stays where it was let go. The other fade is sent as stored,
        // even one between two frames: 0.1806 s is not rounded to 0.16667.
        // A drag back to the stored fade stores nothing.
        function test_knob_holds_whole_frames_data() {
            return [
                { tag: "fade-in, 5 px at 2 px a frame: 2.5 frames hold 3", fade_out: false, zoom: 2, path: [5],
                  frames: 33, calls: ["fades(a,1.1,0.1806)"] },
                { tag: "fade-in, 7 px: 3.5 frames hold 4", fade_out: false, zoom: 2, path: [7], frames: 34,
                  calls: ["fades(a,1.13333,0.1806)"] },
                { tag: "fade-in, 6 px at 5.4 px a frame hold 1", fade_out: false, zoom: 5.4, path: [6], frames: 31,
                  calls: ["fades(a,1.03333,0.1806)"] },
                { tag: "fade-in, out 10 px and back to 2", fade_out: false, zoom: 2, path: [10, 2], frames: 31,
                  calls: ["fades(a,1.03333,0.1806)"] },
                { tag: "fade-in, out 10 px and back to the press", fade_out: false, zoom: 2, path: [10, 0],
                  frames: 30, calls: [] },
                // 0.1806 s is held as the 5 frames the project keeps.
                { tag: "fade-out, 5 px: 2.5 frames hold 3", fade_out: true, zoom: 2, path: [-5], frames: 8,
                  calls: ["fades(a,1,0.266667)"] },
                // While held, a click shows the frame its travel rounds to.
                { tag: "fade-out, 1 px is a click", fade_out: true, zoom: 2, path: [-1], frames: 6, calls: [] }
            ];
        }
        function test_knob_holds_whole_frames(data) {
            TimelineStore.zoom = data.zoom;
            const publish = (fade_in, fade_out) => call_log.publish_timeline([{ id: "2", name: "A1", kind: 1, clips: [
                { id: "a", name: "Audio", start: 0, duration: 100, media_id: "8", fade_in: fade_in,
                  fade_out: fade_out }] }], []);
            publish(1.0, 0.1806);
            TimelineStore.selection_ids = ["a"];
            const clip = test.panel.lanes.itemAt(0).clips.itemAt(0);
            const handles = clip.fade_handles.itemAt(0);
            const knob = data.fade_out ? handles.fade_out_knob : handles.fade_in_knob;
            const shown = () => data.fade_out ? clip.fade_out_display_width : clip.fade_in_display_width;
            const p = knob.area.mapToItem(top, 7, 7);
            const last = data.path[data.path.length - 1];
            mousePress(top, p.x, p.y);
            for (const step of data.path)
                mouseMove(top, p.x + step, p.y);
            fuzzyCompare(shown(), data.frames * data.zoom, 1e-3);
            const held = shown();
            mouseRelease(top, p.x + last, p.y);
            compare(call_log.take(), data.calls);
            if (data.calls.length === 0)
                return;
            // Stored as the project keeps it: the frames sent.
            if (data.fade_out)
                publish(1.0, data.frames / 30);
            else
                publish(data.frames / 30, 0.1806);
            compare(clip.fade_drag_edge, 0);
            fuzzyCompare(shown(), held, 1e-3);
        }
    }
}
