import QtQuick
import QtTest
import Morvane

// Every control of every clip inspector lies whole within the inspector at
// the editor's default (and least) inspector width: the tab captions, the Fit and Fill
// buttons (also while the keyframe notice shows beside them), each keyframe
// control's easing button and every caption, box and button of the sections.
// A control inside a strip that scrolls sideways counts when the strip does
// scroll: the user reaches it there.
Item {
    id: scene

    width: 800
    height: 1600

    // The inspector column's width in the editor's default layout.
    readonly property real default_width: 350

    Component {
        id: visual_component

        VisualClipInspector {
            width: scene.default_width
            height: 1500
        }
    }
    Component {
        id: audio_component

        AudioClipInspector {
            width: scene.default_width
            height: 1500
        }
    }
    Component {
        id: text_component

        TextInspector {
            width: scene.default_width
            height: 1500
        }
    }

    readonly property var blur: ({ id: "blur", name: "Gaussian blur",
                                   params: [{ param: "radius", label: "Radius", min: 0, max: 100, value: 10 }] })

    TestCase {
        id: test

        name: "InspectorFit"
        when: windowShown

        function initTestCase() {
            call_log.install_visual_inspector()
            call_log.install_transform_sections()
            call_log.install_audio_inspector()
            call_log.install_text_inspector()
        }

        function cleanup() {
            TimelineStore.playhead = 0
            TimelineStore.primary_track_id = ""
            call_log.reset_project()
        }

        // Whether a strip that holds `item` scrolls sideways.
        function scrolls_sideways(item, root) {
            for (let up = item.parent; up !== null && up !== root; up = up.parent) {
                if (up instanceof Flickable && up.contentWidth > up.width + 0.5)
                    return true
            }
            return false
        }

        // The shown controls and captions under `item` that stick out of
        // `root` sideways, as "objectName or text: left..right".
        function cut_controls(item, root, out) {
            if (!item.visible || item.opacity === 0)
                return out
            const control = item instanceof MouseArea || item instanceof TextInput || item instanceof Text
            if (control && item.width > 0 && item.height > 0 && !scrolls_sideways(item, root)) {
                const left = item.mapToItem(root, 0, 0).x
                const right = left + item.width
                if (left < -0.5 || right > root.width + 0.5) {
                    const name = item.objectName !== "" ? item.objectName : (item.text ?? "") + ""
                    out.push(name + ": " + left.toFixed(1) + ".." + right.toFixed(1))
                }
            }
            for (let i = 0; i < item.children.length; ++i)
                cut_controls(item.children[i], root, out)
            return out
        }

        // Once the layouts have been polished for the next frame.
        // The tab strip counts even though it could scroll: its captions
        // fit whole.
        function check_whole(inspector) {
            waitForRendering(inspector)
            compare(cut_controls(inspector, inspector, []), [])
            const header = inspector.tab_header
            verify(header.content_width <= header.width, header.content_width)
            const row = findChild(header, "tab_row")
            for (let i = 0; i < row.children.length; ++i) {
                const tab = row.children[i]
                if (tab.modelData !== undefined)
                    verify(tab.children[0].contentWidth <= tab.width, tab.modelData)
            }
        }

        // The playhead on the second of two keyframes of every transform
        // parameter, so each row shows its easing button, and the notice of
        // a stored keyframe beside Fit and Fill.
        function test_visual_inspector() {
            const keys = [[10, 0.1, 0.1], [30, 0.3, 0.3]]
            TimelineStore.playhead = 30
            const inspector = createTemporaryObject(visual_component, scene)
            const row = call_log.transform_clip({ kf_position: keys, kf_anchor: keys, kf_scale: keys,
                                                  kf_rotation: keys, kf_opacity: keys })
            inspector.clip_row = row
            tryVerify(() => inspector.transform_section.position_x_row.keyframe_state.animated)
            inspector.transform_section.toast_visible = true
            verify(inspector.transform_section.keyframe_toast !== null)
            check_whole(inspector)
            inspector.clip_row = call_log.visual_clip({ effects: [scene.blur] })
            check_whole(inspector)
            inspector.clip_row = call_log.visual_clip({ media_id: "", generator_kind: "rect" })
            check_whole(inspector)
        }

        function test_audio_inspector() {
            call_log.publish_timeline([{ id: "music", name: "Music", kind: 1, clips: [] }], [])
            TimelineStore.primary_track_id = "music"
            TimelineStore.playhead = 30
            const inspector = createTemporaryObject(audio_component, scene)
            inspector.clip_row = call_log.audio_clip({ volume_keys: [[0, 0], [30, -6]], beats: [10, 20],
                                                       fade_in: 1, fade_out: 1, denoise: true })
            tryVerify(() => inspector.mix_section !== null)
            check_whole(inspector)
        }

        function test_text_inspector() {
            const inspector = createTemporaryObject(text_component, scene)
            inspector.clip_row = call_log.text_clip({})
            check_whole(inspector)
        }
    }
}
