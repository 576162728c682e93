import QtQuick
import QtTest
import Morvane

// The text inspector in the inspector panel: it exists while a clip on a text
// track is selected, and moving the selection to another text clip, on the
// same track or another one, keeps the instance and only hands it the new
// clip and track. The selection is resolved by the real inspector geometry
// over a published project.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: panel_component

        InspectorPanel {
            width: 350
            height: 700
        }
    }

    TestCase {
        id: test

        name: "TextInspectorHost"
        when: windowShown

        property InspectorPanel panel: null

        function initTestCase() {
            call_log.install_visual_inspector()
            call_log.install_text_inspector()
        }

        function init() {
            TimelineStore.playhead = 0
            call_log.select_clip("", "")
            publish("one")
            call_log.take()
            panel = createTemporaryObject(panel_component, scene)
        }

        function cleanup() {
            call_log.select_clip("", "")
            call_log.reset_project()
        }

        // Two text tracks, "ta" with clips "a1" and "a2" and "tb" with "b1",
        // and a video track "tv" with "v1"; clip "a1" holds `first_text`.
        function publish(first_text) {
            call_log.publish_timeline([
                { id: "ta", kind: 2, clips: [{ id: "a1", start: 0, duration: 30, text: first_text || "one" },
                                             { id: "a2", start: 30, duration: 30, text: "two" }] },
                { id: "tb", kind: 2, clips: [{ id: "b1", start: 0, duration: 30, text: "three" }] },
                { id: "tv", kind: 0, clips: [{ id: "v1", start: 0, duration: 30 }] }
            ], [])
        }

        function shown() {
            return panel.text_inspector.item as TextInspector
        }

        function test_another_text_clip_keeps_the_instance_data() {
            return [
                { tag: "same track", track: "ta", clip: "a2" },
                { tag: "another text track", track: "tb", clip: "b1" }
            ]
        }
        function test_another_text_clip_keeps_the_instance(data) {
            call_log.select_clip("ta", "a1")
            const first = shown()
            verify(first)
            compare(first.clip_row.id, "a1")
            compare(first.selected_id, "ta")
            compare(first.width, 350)
            compare(first.height, 700)
            first.viewport.contentY = 120

            call_log.select_clip(data.track, data.clip)
            compare(shown(), first)
            compare(first.clip_row.id, data.clip)
            compare(first.selected_id, data.track)
            compare(first.viewport.contentY, 120)
            // Back to the first clip: still the same instance.
            call_log.select_clip("ta", "a1")
            compare(shown(), first)
            compare(first.clip_row.id, "a1")
            compare(call_log.take(), [])
        }

        function test_a_new_projection_of_the_clip_rebinds_it() {
            call_log.select_clip("ta", "a1")
            const first = shown()
            compare(first.text, "one")
            publish("edited")
            compare(shown(), first)
            compare(first.clip_row.text, "edited")
            compare(first.text, "edited")
        }

        function test_leaving_the_text_track_destroys_the_instance_data() {
            return [
                { tag: "video clip", track: "tv", clip: "v1", other: "visual_clip_inspector" },
                { tag: "clip not found", track: "ta", clip: "gone", other: "missing_selection_inspector" },
                { tag: "selection cleared", track: "", clip: "", other: "project_inspector" }
            ]
        }
        function test_leaving_the_text_track_destroys_the_instance(data) {
            call_log.select_clip("ta", "a1")
            const first = shown()
            verify(first)
            call_log.select_clip(data.track, data.clip)
            compare(panel.text_inspector.item, null)
            verify(panel[data.other].item)
            // Coming back builds a fresh inspector.
            call_log.select_clip("tb", "b1")
            verify(shown())
            verify(shown() !== first)
            compare(shown().clip_row.id, "b1")
        }
    }
}
