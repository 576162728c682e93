import QtQuick
import QtTest
import Morvane

// The panel frames of the editor screen (1600 x 1000) clip what their panels
// draw to their rounded corners: the window's background shows in each
// corner, square content shows just inside it, with every palette's radius.
// The timeline's lanes reach its lower right corner here.
Item {
    id: top

    width: 1600
    height: 1000

    Component {
        id: view_component

        MainEditorView {
            width: 1600
            height: 1000
        }
    }

    Component {
        id: frame_component

        PanelFrame {
            width: 200
            height: 100
            content.sourceComponent: Rectangle {
                color: "#ff0000"
            }
        }
    }

    TestCase {
        id: test

        name: "PanelFrame"
        when: windowShown

        function initTestCase() {
            call_log.install();
            call_log.install_timeline();
        }

        function cleanup() {
            call_log.reset_project();
            AppStore.theme_index = 2;
            AppState.agent_panel_open = true;
        }

        function distance(pixel, colour) {
            return Math.max(Math.abs(pixel.r - colour.r), Math.abs(pixel.g - colour.g), Math.abs(pixel.b - colour.b));
        }

        // The pixel at each corner of the frame and one just inside the
        // rounding along its diagonal.
        function check_corners(frame, inside_colour) {
            const image = grabImage(top);
            const r = frame.radius;
            const w = frame.width;
            const h = frame.height;
            for (const c of [[0, 0, 1, 1], [w - 1, 0, -1, 1], [0, h - 1, 1, -1], [w - 1, h - 1, -1, -1]]) {
                const corner = frame.mapToItem(top, c[0], c[1]);
                const outside = image.pixel(corner.x, corner.y);
                verify(test.distance(outside, AppStore.theme.window_background) < 0.05,
                       `${frame.content.objectName} at ${c[0]},${c[1]}: ${outside}`);
                const within = frame.mapToItem(top, c[0] + c[2] * r, c[1] + c[3] * r);
                const inside = image.pixel(within.x, within.y);
                verify(test.distance(inside, inside_colour) < 0.05,
                       `${frame.content.objectName} inside ${c[0]},${c[1]}: ${inside}`);
            }
        }

        function test_square_content_is_cut_round_data() {
            return [
                { tag: "Graphite", theme: 0, radius: 6 },
                { tag: "Ember", theme: 1, radius: 7 },
                { tag: "Dark blue", theme: 2, radius: 6 }
            ];
        }

        function test_square_content_is_cut_round(data) {
            AppStore.theme_index = data.theme;
            const frame = createTemporaryObject(frame_component, top, { x: 100, y: 100 });
            compare(frame.radius, data.radius);
            test.check_corners(frame, Qt.color("#ff0000"));
        }

        function test_timeline_lanes_stay_inside_the_frame() {
            AppState.agent_panel_open = false;
            // Eight video tracks: the lanes fill the column down to its bottom.
            const tracks = [];
            for (let i = 1; i <= 8; ++i)
                tracks.push({ id: String(i), name: "V" + i, kind: 0, clips: [] });
            call_log.publish_timeline(tracks, []);
            const view = createTemporaryObject(view_component, top);
            const frame = view.timeline_frame;
            const panel = view.timeline_panel;
            verify(panel.content_height > panel.lanes_viewport_height);
            TimelineViewState.scroll_y = panel.min_scroll_y;
            const image = grabImage(top);
            const corner = frame.mapToItem(top, frame.width - 1, frame.height - 1);
            verify(test.distance(image.pixel(corner.x, corner.y), AppStore.theme.window_background) < 0.05,
                   image.pixel(corner.x, corner.y));
            const lane = frame.mapToItem(top, frame.width - 1 - frame.radius, frame.height - 1 - frame.radius);
            verify(test.distance(image.pixel(lane.x, lane.y), AppStore.theme.lane_background) < 0.05,
                   image.pixel(lane.x, lane.y));
            // The top corners show the window too, not the column's square backdrop.
            const top_left = frame.mapToItem(top, 0, 0);
            verify(test.distance(image.pixel(top_left.x, top_left.y), AppStore.theme.window_background) < 0.05,
                   image.pixel(top_left.x, top_left.y));
            TimelineViewState.scroll_y = 0;
        }
    }
}
