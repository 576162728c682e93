import QtQuick
import QtTest
import Morvane

// The text inspector: its frame and column at 300 wide, the 37 rows with the
// effects off and the effect rows that the stored style adds, and what each
// control shows of the clip's stored style and transform.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: inspector_component

        TextInspector {
            width: 300
            height: 700
        }
    }

    TestCase {
        id: test

        name: "TextInspector"
        when: windowShown

        property TextInspector inspector: null

        function initTestCase() {
            call_log.install_text_inspector()
        }

        function init() {
            TimelineStore.playhead = 0
            inspector = createTemporaryObject(inspector_component, scene)
            inspector.clip_row = call_log.text_clip({})
        }

        function cleanup() {
            AppState.focus_request = 0
            TimelineStore.playhead = 0
        }

        function child(name) {
            const found = findChild(inspector, name)
            verify(found !== null, name)
            return found
        }

        function slot(row) {
            return { y: inspector.slots[2 * row], height: inspector.slots[2 * row + 1] }
        }

        function test_frame_at_300_wide() {
            compare(inspector.tab_header.height, 50)
            compare(inspector.body.y, 50)
            compare(inspector.body.height, 650)
            compare(inspector.column.x, 5)
            compare(inspector.column.width, 290)
            const box = child("text_box")
            compare(box.x, 16)
            compare(box.width, 258)
            compare(box.height, 96)
            compare(box.mapToItem(inspector, 0, 0).x, 21)
            const editor = child("text_area")
            compare(editor.x, 10)
            compare(editor.y, 10)
            compare(editor.width, 238)
            compare(editor.height, 76)
            // The "Font size" row: slider 86 wide after the caption, box 56.
            compare(child("size_slider").x, 106)
            compare(child("size_slider").width, 86)
            compare(child("size_entry").x, 202)
            compare(child("save_preset").x, 142)
        }

        function test_body_height_follows_the_inspector_data() {
            return [{ tag: "tall", height: 700, body: 650 }, { tag: "exactly 50", height: 50, body: 0 }]
        }
        function test_body_height_follows_the_inspector(data) {
            inspector.height = data.height
            compare(inspector.tab_header.height, 50)
            compare(inspector.body.y, 50)
            compare(inspector.body.height, data.body)
        }

        function present_rows() {
            let count = 0
            for (let row = 0; row < 46; ++row) {
                if (inspector.slots[2 * row + 1] > 0)
                    ++count
            }
            return count
        }

        function test_effects_off_give_37_rows() {
            compare(present_rows(), 37)
            for (const name of ["stroke_color", "stroke_width", "background_color", "background_opacity",
                                "background_radius", "shadow_color", "shadow_opacity", "shadow_blur",
                                "shadow_distance"])
                compare(child(name).count, 0, name)
            compare(child("stroke_header").action_text, "")
            compare(inspector.viewport.contentHeight, inspector.content_height)
        }

        function test_stored_effects_add_their_rows_data() {
            return [
                { tag: "stroke", fields: { stroke_enabled: true }, rows: 2, added: 28 + 28 + 32,
                  below: TextInspectorLib.BackgroundHeader, header: "stroke_header",
                  names: ["stroke_color", "stroke_width"] },
                { tag: "background", fields: { background_enabled: true }, rows: 3, added: 28 + 56 + 48,
                  below: TextInspectorLib.GlowHeader, header: "background_header",
                  names: ["background_color", "background_opacity", "background_radius"] },
                { tag: "shadow", fields: { shadow_enabled: true }, rows: 4, added: 28 + 84 + 64,
                  below: TextInspectorLib.SavePreset, header: "shadow_header",
                  names: ["shadow_color", "shadow_opacity", "shadow_blur", "shadow_distance"] },
            ]
        }
        function test_stored_effects_add_their_rows(data) {
            const height = inspector.content_height
            const below = slot(data.below).y
            inspector.clip_row = call_log.text_clip(data.fields)
            compare(present_rows(), 37 + data.rows)
            compare(inspector.content_height, height + data.added)
            compare(slot(data.below).y, below + data.added)
            for (const name of data.names)
                compare(child(name).count, 1, name)
            const header = child(data.header)
            compare(header.action_text, "reset")
            compare(header.title_color, AppStore.theme.text_primary)
            // Turned off again: the rows go and the header dims.
            inspector.clip_row = call_log.text_clip({})
            compare(present_rows(), 37)
            compare(child(data.names[0]).count, 0)
            compare(header.title_color, AppStore.theme.text_secondary)
        }

        function test_chips_show_the_stored_style() {
            inspector.clip_row = call_log.text_clip({ bold: true, italic: true, text_case: 1, align_h: 1,
                                                      align_v: 2, wrap: false })
            const selected = Qt.color("#4a4a4a")
            const faint = Qt.rgba(1, 1, 1, 16 / 255)
            compare(child("pattern_0").color, selected)
            compare(child("pattern_1").color, faint)
            compare(child("pattern_2").color, selected)
            compare(child("case_0").color, selected)
            compare(child("case_1").color, faint)
            compare(child("align_0").color, faint)
            compare(child("align_1").color, selected)
            compare(child("align_5").color, selected)
            compare(child("wrap_chip").caption, "Off")
            compare(child("wrap_chip").color, faint)
            inspector.clip_row = call_log.text_clip({ text_case: 0, wrap: true })
            for (let i = 0; i < 3; ++i)
                compare(child("case_" + i).color, faint)
            compare(child("wrap_chip").caption, "On")
            compare(child("wrap_chip").color, selected)
        }

        function test_rows_show_the_stored_values() {
            inspector.clip_row = call_log.text_clip({ size: 300, letter_spacing: 2.4, line_spacing: 1.25,
                                                      scale: 1, opacity: 0.5 })
            compare(child("font_dropdown").current_value, "")
            compare(child("font_dropdown").placeholder, "System")
            fuzzyCompare(child("letter_spacing").value, 2.4, 1e-4)
            fuzzyCompare(child("line_spacing").value, 125, 1e-4)
            compare(inspector.size_value, 240)
            compare(child("size_input").text, "300")
            fuzzyCompare(child("scale_row").value, 100, 1e-4)
            fuzzyCompare(child("opacity_row").value, 50, 1e-4)
            compare(child("scale_row").keyframe_enabled, true)
            // The playhead past the clip's end closes the keyframe gate.
            TimelineStore.playhead = 300
            compare(child("scale_row").keyframe_enabled, false)
            fuzzyCompare(child("opacity_row").value, 50, 1e-4)
        }

        function test_font_size_knob_data() {
            return [{ tag: "8", size: 8, knob: 0 }, { tag: "2", size: 2, knob: 0 },
                    { tag: "240", size: 240, knob: 86 - 14 }, { tag: "500", size: 500, knob: 86 - 14 }]
        }
        function test_font_size_knob(data) {
            inspector.clip_row = call_log.text_clip({ size: data.size })
            fuzzyCompare(child("size_knob").x, data.knob, 1e-4)
            fuzzyCompare(child("size_fill").width, data.knob, 1e-4)
        }

        function test_live_transform_of_this_clip_only() {
            inspector.clip_row = call_log.text_clip({ id: "t1", scale: 1 })
            PreviewStore.held_clip_id = "other"
            PreviewStore.held_transform_active = true
            verify(!inspector.live)
            fuzzyCompare(child("scale_row").value, 100, 1e-4)
            PreviewStore.held_transform_active = false
            PreviewStore.held_clip_id = ""
        }

        function test_background_click_refocuses_and_dimmed_tabs_take_no_clicks() {
            inspector.height = 3000
            const before = AppState.focus_request
            mouseClick(inspector, 150, inspector.body.y + inspector.content_height + 20)
            compare(AppState.focus_request, before + 1)
            const bubble = child("tab_bubble")
            compare(bubble.opacity, 0.45)
            mouseClick(bubble)
            compare(AppState.focus_request, before + 2, "the click falls through to the background")
            mouseClick(child("tab_basic"))
            compare(AppState.focus_request, before + 3)
        }

        function test_a_fresh_inspector_shows_no_scroll_bars() {
            compare(inspector.body.bar_opacity, 0)
            compare(child("preset_strip").bar_opacity, 0)
            compare(inspector.preset_viewport.contentWidth, 470)
        }
    }
}
