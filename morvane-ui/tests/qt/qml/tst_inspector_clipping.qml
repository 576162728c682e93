import QtQuick
import QtTest
import Morvane

// Everything an inspector draws stays inside its panel. The panel sits in its
// rounded frame as the editor hosts it, on the window's background, and shows
// one inspector at a time: the visual, text and audio inspectors each with a
// clip whose transform or volume is keyframed around the playhead, so that
// every keyframeable row has its arrows and diamond (the transform section
// its keyframe notice too), and the project inspector with more rows than it
// can show. An opaque cover hides the scrolling column's own area; the
// window's picture is then grabbed with the column's content hidden, and
// again with it shown, scrolled a step at a time from its start to its end
// and back: each picture must be that first one, so nothing of the column
// shows above or below the frame, beside it, or over the inspector's own tab
// strip and footer.
Rectangle {
    id: scene

    // Room around the frame where what escapes it would show, and the
    // scroll between two grabs: a row that leaves the column's area lies
    // within the room at the next grab.
    readonly property real margin: 200
    readonly property real step: 100

    width: 350 + 2 * 60
    height: 400 + 2 * margin
    color: AppStore.theme.window_background

    PanelFrame {
        id: frame

        x: 60
        y: scene.margin
        width: 350
        height: 400
        content.objectName: "inspector_panel"
        content.sourceComponent: InspectorPanel {}
    }

    // Hides the scrolling column's area, and nothing else, from the grabs.
    Rectangle {
        id: cover

        z: 1
        visible: false
        color: "#ff00ff"
    }

    TestCase {
        id: test

        name: "InspectorClipping"
        when: windowShown

        readonly property InspectorPanel panel: frame.content.item as InspectorPanel
        // Keyframes at the clip's start and at tick 150, the playhead between
        // them, so each row can jump both ways; rotation and opacity have one
        // on the playhead too, so their rows show a filled diamond and the
        // easing button that opens a list.
        readonly property var keyed: ({
            kf_position: [[0, 0, 0], [150, 0.2, -0.1]],
            kf_anchor: [[0, 0.5, 0.5], [150, 0.4, 0.6]],
            kf_scale: [[0, 1], [150, 1.5]],
            kf_rotation: [[0, 0], [60, 20], [150, 45]],
            kf_opacity: [[0, 1], [60, 0.8], [150, 0.5]],
            kf_volume: [[0, 1], [150, 0.5]]
        })

        function initTestCase() {
            call_log.install_visual_inspector()
            call_log.install_transform_sections()
            call_log.install_text_inspector()
            call_log.install_audio_inspector()
            const fields = []
            for (let i = 0; i < 40; ++i)
                fields.push({ label: "Field " + i, value: "value " + i })
            panel.project_fields = fields
        }

        function init() {
            const blur = { id: "blur", name: "Gaussian blur",
                           params: [{ param: "radius", label: "Radius", min: 0, max: 100, value: 10 }] }
            call_log.publish_clips([
                { id: "t_video", kind: 0, clips: [Object.assign({ id: "v1", effects: [blur, blur] }, keyed)] },
                { id: "t_text", kind: 2, clips: [Object.assign({ id: "x1" }, keyed)] },
                { id: "t_audio", kind: 1, clips: [Object.assign({ id: "a1" }, keyed)] }
            ])
            TimelineStore.playhead = 60
        }

        function cleanup() {
            cover.visible = false
            TimelineStore.playhead = 0
            TimelineStore.primary_track_id = ""
            TimelineStore.primary_clip_id = ""
            call_log.reset_project()
        }

        function find_all(item: Item, name: string, found: var): var {
            if (item.objectName === name)
                found.push(item)
            for (let i = 0; i < item.children.length; ++i)
                find_all(item.children[i], name, found)
            return found
        }

        function test_nothing_drawn_outside_the_column_data() {
            return [
                { tag: "visual", track: "t_video", clip: "v1", loader: "visual_clip_inspector", arrows: 7, easing: 2 },
                { tag: "text", track: "t_text", clip: "x1", loader: "text_inspector", arrows: 5, easing: 2 },
                { tag: "audio", track: "t_audio", clip: "a1", loader: "audio_clip_inspector", arrows: 1, easing: 0 },
                { tag: "project", track: "", clip: "", loader: "project_inspector", arrows: 0, easing: 0 }
            ]
        }

        function test_nothing_drawn_outside_the_column(data) {
            call_log.select_clip(data.track, data.clip)
            const inspector = panel[data.loader].item
            verify(inspector !== null)
            const viewport = inspector.viewport
            const column = inspector.scroll_area ?? inspector.body
            // The column must be longer than its area, with its keyframed
            // rows' arrows live, or nothing could escape.
            tryVerify(() => viewport.contentHeight > viewport.height + scene.step, 5000,
                      "the column overflows its area")
            const live = find_all(viewport, "next_arrow", []).filter(arrow => arrow.live)
            compare(live.length, data.arrows)
            const easing = find_all(viewport, "easing_glyph", []).filter(glyph => glyph.visible)
            compare(easing.length, data.easing)
            if (data.tag === "visual") {
                const section = inspector.transform_section
                section.toast_visible = true
                section.toast_timer.stop()
                verify(section.keyframe_toast !== null)
            }
            waitForItemPolished(inspector)
            const area = column.mapToItem(scene, 0, 0, column.width, column.height)
            cover.x = area.x
            cover.y = area.y
            cover.width = area.width
            cover.height = area.height
            cover.visible = true
            viewport.contentItem.visible = false
            const expected = grabImage(scene)
            viewport.contentItem.visible = true
            // Down to the end and back up, a step at a time, so that every
            // row passes the frame's edges where the room around it shows.
            const end = viewport.contentHeight - viewport.height
            const stops = []
            for (let y = 0; y < end; y += scene.step)
                stops.push(y)
            stops.push(end)
            for (let i = stops.length - 2; i >= 0; --i)
                stops.push(stops[i])
            for (const y of stops) {
                viewport.contentY = y
                compare(viewport.contentY, y)
                verify(grabImage(scene).equals(expected),
                       data.tag + " inspector scrolled by " + y + " of " + end + ": drawn outside its column")
            }
        }
    }
}
