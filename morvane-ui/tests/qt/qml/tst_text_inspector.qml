import QtQuick
import QtTest
import Morvane
import "timers.js" as Timers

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
            call_log.take()
            inspector = createTemporaryObject(inspector_component, scene)
            inspector.clip_row = call_log.text_clip({})
            // The change handlers start watching once the creating pass is over.
            settle()
        }

        // Lets the event loop finish the pass, after which the change
        // handlers look at what changed.
        function settle() {
            wait(0)
        }

        function cleanup() {
            AppState.focus_request = 0
            PreviewStore.held_transform_active = false
            PreviewStore.held_transform_committed = false
            PreviewStore.held_clip_id = ""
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

        // From the panel's least width to its widest, every control of the
        // short rows stands inside its row, in order and clear of the next:
        // a short row gives up gaps, box and slider width, never a chip or a
        // keyframe control. The keyframed sliders keep a thumb's travel of
        // twice the thumb.
        function test_controls_stay_inside_their_rows_data() {
            return [{ tag: "350", width: 350 }, { tag: "500", width: 500 }, { tag: "800", width: 800 }]
        }
        function test_controls_stay_inside_their_rows(data) {
            inspector.width = data.width
            const groups = [
                ["alignment", ["align_0", "align_1", "align_2", "align_3", "align_4", "align_5"]],
                ["spacing", ["letter_spacing", "line_spacing"]],
                ["position_row", ["x_box", "y_box", "previous_arrow", "diamond_cell", "next_arrow", "easing_button"]],
                ["anchor_row", ["x_box", "y_box", "previous_arrow", "diamond_cell", "next_arrow", "easing_button"]],
            ]
            for (const name of ["scale_row", "rotation_row", "opacity_row"])
                groups.push([name, ["slider", "value_box", "previous_arrow", "diamond_cell", "next_arrow",
                                    "easing_button"]])
            for (const [row_name, names] of groups) {
                const first = child(names[0])
                const row = row_name === "alignment" || row_name === "spacing" ? first.parent : child(row_name)
                let end = 0
                for (const name of names) {
                    const item = findChild(row, name)
                    verify(item !== null, name)
                    const at = item.mapToItem(row, 0, 0).x
                    verify(at >= end - 1e-3, row_name + " " + name + " at " + at + " before " + end)
                    verify(item.width > 0, name)
                    end = at + item.width
                }
                verify(end <= row.width + 1e-3, row_name + " ends at " + end + " of " + row.width)
                compare(row.width, data.width - 42)
            }
            for (const name of ["scale_row", "rotation_row", "opacity_row"])
                verify(findChild(child(name), "slider").width - 14 >= 2 * 14, name)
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

        // The body's bar: there while the column is taller than the body,
        // its thumb where the body is scrolled, drawn while the body moves
        // and for 1100 ms after, and dragging it scrolls the body.
        function test_the_body_bar_follows_the_body() {
            inspector.height = 400
            const body = inspector.body
            tryVerify(() => body.watching && body.vertical_bar !== null)
            tryCompare(body, "scroll_active", false, 3000)
            const bar = body.vertical_bar
            const content = inspector.content_height
            verify(content > 350)
            compare(bar.parent.x, 290)
            compare(bar.width, 10)
            compare(bar.height, 350)
            compare(bar.content_size, content)
            compare(bar.viewport_size, 350)
            compare(bar.color, AppStore.theme.scrollbar_track)
            compare(body.bar_opacity, 0)

            const start = Date.now()
            inspector.viewport.contentY = 200
            compare(bar.position, -200)
            const thumb = findChild(bar, "thumb")
            const length = Math.max(24, 350 * 350 / content)
            fuzzyCompare(thumb.height, length, 1e-3)
            fuzzyCompare(thumb.y, (350 - length) * 200 / (content - 350), 1e-3)
            tryCompare(body, "scroll_active", true, 3000)
            tryCompare(body, "bar_opacity", 1, 3000)
            tryCompare(body, "scroll_active", false, 5000)
            verify(Date.now() - start >= Timers.earliest(1100), "held 1100 ms after the last movement")
            tryCompare(body, "bar_opacity", 0, 3000)

            // Dragging the thumb scrolls the body; the bar stays while the
            // pointer is on it.
            const grab = thumb.y + length / 2
            mousePress(bar, 5, grab)
            mouseMove(bar, 5, grab + 30, -1, Qt.LeftButton)
            mouseRelease(bar, 5, grab + 30)
            fuzzyCompare(inspector.viewport.contentY, 200 + 30 * (content - 350) / (350 - length), 1e-3)
            mouseMove(bar, 5, grab + 31)
            tryVerify(() => body.vbar_hovered)
            tryCompare(body, "scroll_active", true, 3000)
            tryCompare(body, "scroll_active", false, 5000)
            compare(body.bar_opacity, 1)
            mouseMove(inspector, 100, 300)
            tryCompare(body, "bar_opacity", 0, 3000)
        }

        // The text box's bar comes with a text taller than its 76 px and
        // goes with it; its thumb never gets shorter than 24 px.
        function test_the_content_bar_comes_and_goes_with_a_taller_text() {
            const area = child("text_area")
            tryVerify(() => area.watching)
            compare(area.vertical_bar, null)
            inspector.clip_row = call_log.text_clip({ text: Array.from({ length: 40 }, (_, i) => "line " + i).join("\n") })
            const bar = area.vertical_bar
            verify(bar !== null)
            compare(bar.parent.x, 238 - 10)
            compare(bar.height, 76)
            compare(bar.content_size, inspector.text_input.implicitHeight)
            compare(findChild(bar, "thumb").height, 24)
            // The content grew: the bar is drawn, then fades.
            tryCompare(area, "scroll_active", true, 3000)
            tryCompare(area, "bar_opacity", 1, 3000)
            tryCompare(area, "scroll_active", false, 5000)
            tryCompare(area, "bar_opacity", 0, 3000)
            // A press on the bar goes to the bar, not to the text.
            mousePress(bar, 5, 70)
            verify(area.vbar_pressed)
            verify(!inspector.text_input.activeFocus)
            mouseRelease(bar, 5, 70)
            mouseMove(inspector, 100, 600)
            tryVerify(() => !area.vbar_hovered)
            inspector.clip_row = call_log.text_clip({})
            tryCompare(area, "vertical_bar", null)
        }

        function test_the_preset_strip_never_shows_a_bar() {
            const strip = child("preset_strip")
            tryVerify(() => strip.watching)
            inspector.preset_viewport.contentX = 100
            tryCompare(strip, "scroll_active", true, 3000)
            compare(strip.vertical_bar, null)
            compare(strip.horizontal_bar, null)
            inspector.width = 150
            compare(strip.vertical_bar, null)
            compare(strip.horizontal_bar, null)
        }

        // A value that changes and changes back within one pass of the event
        // loop is no change: no movement, no selection, no focus lost.
        function test_a_change_and_back_in_one_pass_moves_nothing() {
            inspector.height = 400
            const body = inspector.body
            tryVerify(() => body.watching)
            tryCompare(body, "scroll_active", false, 3000)
            inspector.clip_row = call_log.text_clip({ shadow_enabled: true })
            inspector.clip_row = call_log.text_clip({})
            inspector.width = 320
            inspector.width = 300
            inspector.viewport.contentY = 40
            inspector.viewport.contentY = 0
            wait(50)
            compare(body.scroll_active, false)
            // Left changed, the same resize is movement.
            inspector.width = 320
            tryCompare(body, "scroll_active", true, 3000)
        }

        function test_a_change_and_back_in_one_pass_sends_nothing() {
            type_into_text_box("abc")
            settle()
            // Another clip and back.
            inspector.clip_row = call_log.text_clip({ id: "t2", text: "World" })
            inspector.clip_row = call_log.text_clip({})
            settle()
            compare(inspector.text, "abc", "the typed text stays")
            compare(edits(), [])
            // The text box losing the focus and taking it back.
            child("size_keys").forceActiveFocus()
            inspector.text_input.forceActiveFocus()
            settle()
            compare(edits(), [])
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), ["set_text(t1,abc,90)"])
            // The size box likewise.
            const box = child("size_input")
            mouseClick(child("size_entry"))
            settle()
            box.selectAll()
            type_keys("120")
            child("size_keys").forceActiveFocus()
            box.forceActiveFocus()
            settle()
            compare(edits(), [])
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), ["set_text(t1,abc,120)"])
        }

        // Edits. Each leaves as one call on InspectorBackend, recorded by the
        // call log as "set_text(clip,text,size)", "preview_text(clip,text,
        // size,tick)" or "clear_text(tick)".
        function edits() {
            return call_log.take().filter(c => /^(set_text|preview_text|clear_text)\(/.test(c))
        }

        function test_nothing_is_sent_at_creation() {
            compare(edits(), [])
            inspector.clip_row = call_log.text_clip({ bold: true })
            compare(edits(), [])
        }

        function test_commit_style_sends_only_a_difference() {
            inspector.begin_edit()
            inspector.commit_style()
            compare(edits(), [])
            // A change and back before the commit sends nothing either.
            inspector.begin_edit()
            inspector.style.size = 50
            inspector.style.size = 90
            inspector.commit_style()
            compare(edits(), [])
            inspector.text = "Other"
            inspector.commit_style()
            compare(edits(), ["set_text(t1,Other,90)"])
            verify(call_log.last_text_style() == inspector.clip_row.text_style)
            inspector.begin_edit()
            inspector.style.shadow_color = Qt.rgba(0, 0, 1 / 255, 1)
            inspector.text = "Hello"
            inspector.commit_style()
            compare(edits(), ["set_text(t1,Hello,90)"])
        }

        function test_chips_toggle_the_published_value_data() {
            return [
                { tag: "B on", fields: {}, chip: "pattern_0", field: "bold", value: true },
                { tag: "B off", fields: { bold: true }, chip: "pattern_0", field: "bold", value: false },
                { tag: "U", fields: {}, chip: "pattern_1", field: "underline", value: true },
                { tag: "I off", fields: { italic: true }, chip: "pattern_2", field: "italic", value: false },
                { tag: "TT on title case", fields: { text_case: 3 }, chip: "case_0", field: "text_case", value: 1 },
                { tag: "TT on upper", fields: { text_case: 1 }, chip: "case_0", field: "text_case", value: 0 },
                { tag: "tt on upper", fields: { text_case: 1 }, chip: "case_1", field: "text_case", value: 2 },
                { tag: "Tt on 7", fields: { text_case: 7 }, chip: "case_2", field: "text_case", value: 3 },
                { tag: "|<", fields: {}, chip: "align_0", field: "align_h", value: 0 },
                { tag: ">|", fields: {}, chip: "align_2", field: "align_h", value: 2 },
                { tag: "T", fields: {}, chip: "align_3", field: "align_v", value: 0 },
                { tag: "B", fields: {}, chip: "align_5", field: "align_v", value: 2 },
                { tag: "wrap", fields: {}, chip: "wrap_chip", field: "wrap", value: false },
            ]
        }
        function test_chips_toggle_the_published_value(data) {
            // The inspector as wide as the panel's first and least width.
            inspector.width = 350
            inspector.height = 2400
            inspector.clip_row = call_log.text_clip(data.fields)
            const before = AppState.focus_request
            mouseClick(child(data.chip))
            compare(edits(), ["set_text(t1,Hello,90)"])
            const sent = call_log.last_text_style()
            compare(sent[data.field], data.value)
            // Every other field is the clip's.
            const fields = Object.assign({}, data.fields)
            fields[data.field] = data.value
            verify(sent == call_log.text_clip(fields).text_style)
            verify(sent != inspector.clip_row.text_style)
            compare(AppState.focus_request, before + 1)
            // Until the clip comes back, a second click reads the same
            // published value and sends the same style again.
            mouseClick(child(data.chip))
            compare(edits(), ["set_text(t1,Hello,90)"])
            compare(call_log.last_text_style()[data.field], data.value)
        }

        function test_a_chip_matching_the_clip_sends_nothing_but_refocuses() {
            inspector.clip_row = call_log.text_clip({ align_h: 0 })
            const before = AppState.focus_request
            mouseClick(child("align_0"))
            compare(edits(), [])
            compare(AppState.focus_request, before + 1)
        }

        function test_effect_headers_data() {
            return [
                { tag: "stroke title", header: "stroke_header", part: "title_touch", fields: {},
                  field: "stroke_enabled", value: true },
                { tag: "stroke box", header: "stroke_header", part: "box_touch", fields: { stroke_enabled: true },
                  field: "stroke_enabled", value: false },
                { tag: "stroke reset", header: "stroke_header", part: "action_touch", fields: { stroke_enabled: true },
                  field: "stroke_enabled", value: false },
                { tag: "background title", header: "background_header", part: "title_touch", fields: {},
                  field: "background_enabled", value: true },
                { tag: "background reset", header: "background_header", part: "action_touch",
                  fields: { background_enabled: true }, field: "background_enabled", value: false },
                { tag: "shadow box", header: "shadow_header", part: "box_touch", fields: {},
                  field: "shadow_enabled", value: true },
                { tag: "shadow reset", header: "shadow_header", part: "action_touch", fields: { shadow_enabled: true },
                  field: "shadow_enabled", value: false },
            ]
        }
        function test_effect_headers(data) {
            inspector.height = 2400
            inspector.clip_row = call_log.text_clip(data.fields)
            const before = AppState.focus_request
            mouseClick(findChild(child(data.header), data.part))
            compare(edits(), ["set_text(t1,Hello,90)"])
            compare(call_log.last_text_style()[data.field], data.value)
            compare(AppState.focus_request, before + 1)
        }

        // Touch areas without an action are off, and a click on one does
        // nothing at all: no edit, and not even the focus counter moves.
        function test_headers_without_an_action_take_no_clicks_data() {
            return [
                { tag: "stroke reset while off", header: "stroke_header", part: "action_touch" },
                { tag: "transform title", header: "transform_header", part: "title_touch" },
                { tag: "transform reset", header: "transform_header", part: "action_touch" },
                { tag: "blend title", header: "blend_header", part: "title_touch" },
                { tag: "blend reset", header: "blend_header", part: "action_touch" },
                { tag: "blend box", header: "blend_header", part: "box_touch" },
                { tag: "glow title", header: "glow_header", part: "title_touch" },
                { tag: "glow box", header: "glow_header", part: "box_touch" },
            ]
        }
        function test_headers_without_an_action_take_no_clicks(data) {
            inspector.height = 2400
            const touch = findChild(child(data.header), data.part)
            verify(!touch.enabled)
            verify(touch.width > 0 && touch.height > 0)
            const before = AppState.focus_request
            mouseClick(touch, touch.width / 2, touch.height / 2)
            compare(edits(), [])
            compare(AppState.focus_request, before)
        }

        // What is shown but not offered keeps its clicks: the canvas
        // alignment chips, the preset and glow tiles and "Save as preset".
        function test_parts_not_offered_keep_their_clicks_data() {
            return [
                { tag: "alignment chip |<", name: "anchor_chip_0" },
                { tag: "alignment chip B", name: "anchor_chip_4" },
                { tag: "first preset tile", name: "preset_tile_0" },
                { tag: "second preset tile", name: "preset_tile_1" },
                { tag: "first glow tile", name: "glow_tile_0" },
                { tag: "second glow tile", name: "glow_tile_1" },
                { tag: "save as preset", name: "save_preset" },
            ]
        }
        function test_parts_not_offered_keep_their_clicks(data) {
            inspector.height = 2400
            const part = child(data.name)
            const before = AppState.focus_request
            mouseClick(part, part.width / 2, part.height / 2)
            compare(edits(), [])
            compare(AppState.focus_request, before)
            // The background between them still takes a click.
            mouseClick(inspector, 150, inspector.body.y + inspector.content_height + 20)
            compare(AppState.focus_request, before + 1)
        }

        // The section check boxes show the published style: the accent while
        // the effect is on, a faint white box while it is off. The blend box
        // is always on and the glow box always off; "Transform ^" has none.
        function test_check_boxes_show_the_published_effects_data() {
            return [
                { tag: "effects off", fields: {},
                  on: { blend_header: true, stroke_header: false, background_header: false, glow_header: false,
                        shadow_header: false } },
                { tag: "effects on", fields: { stroke_enabled: true, background_enabled: true, shadow_enabled: true },
                  on: { blend_header: true, stroke_header: true, background_header: true, glow_header: false,
                        shadow_header: true } },
            ]
        }
        function test_check_boxes_show_the_published_effects(data) {
            inspector.clip_row = call_log.text_clip(data.fields)
            const palette = AppStore.theme_index
            for (const index of [0, 1, 2]) {
                AppStore.theme_index = index
                for (const name in data.on) {
                    const box = findChild(child(name), "enable_box")
                    verify(box.visible, name)
                    compare(box.width, 14)
                    compare(box.y, 5)
                    compare(box.color, data.on[name] ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 20 / 255),
                            name + " " + index)
                    compare(box.border.color, data.on[name] ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 47 / 255),
                            name + " " + index)
                }
            }
            AppStore.theme_index = palette
            verify(!findChild(child("transform_header"), "enable_box").visible)
        }

        function test_a_check_box_switches_its_effect_from_the_published_style() {
            inspector.height = 2400
            const box = () => findChild(child("background_header"), "enable_box")
            const before = AppState.focus_request
            mouseClick(box())
            compare(edits(), ["set_text(t1,Hello,90)"])
            verify(call_log.last_text_style() == call_log.text_clip({ background_enabled: true }).text_style)
            compare(AppState.focus_request, before + 1)
            compare(box().color, Qt.rgba(1, 1, 1, 20 / 255), "the box waits for the clip")
            // A second click before the clip comes back reads the same style.
            mouseClick(box())
            compare(edits(), ["set_text(t1,Hello,90)"])
            compare(call_log.last_text_style().background_enabled, true)
            // The clip comes back with its background: the box takes the
            // accent, the rows appear, and a click switches it off again.
            inspector.clip_row = call_log.text_clip({ background_enabled: true })
            compare(box().color, AppStore.theme.accent)
            compare(child("background_color").count, 1)
            compare(child("background_opacity").count, 1)
            mouseClick(box())
            compare(edits(), ["set_text(t1,Hello,90)"])
            verify(call_log.last_text_style() == call_log.text_clip({}).text_style)
            compare(AppState.focus_request, before + 3)
        }

        // Parts that take no click keep it: no edit, and no click on the
        // background behind them either.
        function test_inactive_header_parts_keep_their_clicks_data() {
            return [
                { tag: "blend box", header: "blend_header", part: "enable_box" },
                { tag: "glow box", header: "glow_header", part: "enable_box" },
                { tag: "blend title", header: "blend_header", part: "title_area" },
                { tag: "blend reset", header: "blend_header", part: "action_area" },
                { tag: "glow title", header: "glow_header", part: "title_area" },
                { tag: "transform reset", header: "transform_header", part: "action_area" },
                { tag: "stroke reset while off", header: "stroke_header", part: "action_area" },
            ]
        }
        function test_inactive_header_parts_keep_their_clicks(data) {
            inspector.height = 2400
            const before = AppState.focus_request
            const part = findChild(child(data.header), data.part)
            mouseClick(part, part.width / 2, part.height / 2)
            compare(edits(), [])
            compare(AppState.focus_request, before)
        }

        // The effect sliders. A live value sends nothing; the committed one
        // is one edit of the published style, whatever was previewed before
        // it.
        function effect_row(name) {
            const repeater = child(name)
            compare(repeater.count, 1, name)
            return repeater.itemAt(0)
        }

        function test_effect_sliders_commit_what_they_report_data() {
            const stroke = { stroke_enabled: true }
            const background = { background_enabled: true, background_opacity: 0.5, background_radius: 0.2 }
            const shadow = { shadow_enabled: true, shadow_blur: 0.5, shadow_distance: 12 }
            return [
                { tag: "thickness", row: "stroke_width", fields: stroke, value: 12.4, field: "stroke_width",
                  stored: 12.4 },
                { tag: "thickness beyond its range", row: "stroke_width", fields: stroke, value: 55,
                  field: "stroke_width", stored: 55 },
                { tag: "background opacity", row: "background_opacity", fields: background, value: 75,
                  field: "background_opacity", stored: 0.75 },
                { tag: "background opacity 150", row: "background_opacity", fields: background, value: 150,
                  field: "background_opacity", stored: 1 },
                { tag: "background opacity -5", row: "background_opacity", fields: background, value: -5,
                  field: "background_opacity", stored: 0 },
                { tag: "background opacity not a number", row: "background_opacity", fields: background,
                  value: NaN, field: "background_opacity", stored: 1 },
                { tag: "rounding", row: "background_radius", fields: background, value: 30,
                  field: "background_radius", stored: 0.3 },
                { tag: "shadow opacity", row: "shadow_opacity", fields: shadow, value: 45, field: "shadow_opacity",
                  stored: 0.45 },
                { tag: "blur 150", row: "shadow_blur", fields: shadow, value: 150, field: "shadow_blur", stored: 1 },
                { tag: "blur -5", row: "shadow_blur", fields: shadow, value: -5, field: "shadow_blur", stored: 0 },
                { tag: "distance beyond its range", row: "shadow_distance", fields: shadow, value: 60,
                  field: "shadow_distance", stored: 60 },
            ]
        }
        function test_effect_sliders_commit_what_they_report(data) {
            inspector.clip_row = call_log.text_clip(data.fields)
            inspector.increment()
            compare(edits(), ["preview_text(t1,Hello,91,0)"])
            effect_row(data.row).changed(data.value)
            compare(edits(), [])
            effect_row(data.row).committed(data.value)
            compare(edits(), ["set_text(t1,Hello,90)"])
            const sent = call_log.last_text_style()
            fuzzyCompare(sent[data.field], data.stored, 1e-6)
            // Every other field is the clip's, the previewed size too.
            const fields = Object.assign({}, data.fields)
            fields[data.field] = data.stored
            verify(sent == call_log.text_clip(fields).text_style)
            // The published value again sends nothing.
            inspector.clip_row = call_log.text_clip(fields)
            effect_row(data.row).committed(effect_row(data.row).value)
            compare(edits(), [])
        }

        function test_a_double_click_on_a_caption_commits_the_rows_reset_value_data() {
            return [
                { tag: "thickness", row: "stroke_width", fields: { stroke_enabled: true, stroke_width: 2.5 },
                  field: "stroke_width", stored: 6 },
                { tag: "thickness already 6", row: "stroke_width", fields: { stroke_enabled: true },
                  field: "stroke_width" },
                { tag: "background opacity", row: "background_opacity",
                  fields: { background_enabled: true, background_opacity: 0.5 }, field: "background_opacity",
                  stored: 1 },
                { tag: "rounding", row: "background_radius", fields: { background_enabled: true, background_radius: 0.3 },
                  field: "background_radius", stored: 0 },
                { tag: "shadow opacity", row: "shadow_opacity", fields: { shadow_enabled: true },
                  field: "shadow_opacity", stored: 0.9 },
                { tag: "blur", row: "shadow_blur", fields: { shadow_enabled: true, shadow_blur: 0.5 },
                  field: "shadow_blur", stored: 0.15 },
                { tag: "distance", row: "shadow_distance", fields: { shadow_enabled: true, shadow_distance: 12 },
                  field: "shadow_distance", stored: 5 },
            ]
        }
        function test_a_double_click_on_a_caption_commits_the_rows_reset_value(data) {
            inspector.height = 2400
            inspector.clip_row = call_log.text_clip(data.fields)
            mouseDoubleClickSequence(findChild(effect_row(data.row), "caption"))
            if (data.stored === undefined) {
                compare(edits(), [])
                return
            }
            compare(edits(), ["set_text(t1,Hello,90)"])
            fuzzyCompare(call_log.last_text_style()[data.field], data.stored, 1e-6)
        }

        function test_effect_sliders_show_the_published_values() {
            inspector.clip_row = call_log.text_clip({ stroke_enabled: true, stroke_width: 2.5, background_enabled: true,
                                                      background_opacity: 0.5, shadow_enabled: true,
                                                      shadow_distance: 12, shadow_blur: 1.5 })
            const shown = [["stroke_width", "3", ""], ["background_opacity", "50", "%"],
                           ["shadow_distance", "12", ""], ["shadow_blur", "150", "%"]]
            for (const [name, text, unit] of shown) {
                const row = effect_row(name)
                compare(findChild(row, "value_input").text, text, name)
                compare(row.unit, unit, name)
                compare(row.x, 16)
                compare(row.width, 258)
                compare(row.height, 28)
            }
        }

        // A gesture on an effect row is one edit, sent when it ends. During
        // a drag, a clip published by an earlier edit does not move the
        // thumb: the release commits where the pointer let go. Two arrow
        // presses and their release are one edit as well.
        function test_an_effect_slider_gesture_is_one_edit() {
            inspector.height = 2400
            inspector.clip_row = call_log.text_clip({ shadow_enabled: true, shadow_distance: 0 })
            const row = effect_row("shadow_distance")
            const slider = findChild(row, "slider")
            const x = findChild(slider, "thumb").x + 7
            mousePress(slider, x, 14)
            mouseMove(slider, x + 10, 14, -1, Qt.LeftButton)
            mouseMove(slider, x + 20, 14, -1, Qt.LeftButton)
            compare(edits(), [], "nothing while dragging")
            const dragged = row.slider_value
            verify(dragged > 0)
            inspector.clip_row = call_log.text_clip({ shadow_enabled: true, shadow_distance: 3, bold: true })
            compare(effect_row("shadow_distance"), row)
            compare(row.slider_value, dragged)
            mouseRelease(slider, x + 20, 14)
            compare(edits(), ["set_text(t1,Hello,90)"])
            fuzzyCompare(call_log.last_text_style().shadow_distance, dragged, 1e-6)
            verify(call_log.last_text_style().bold, "the rest as published")
            inspector.clip_row = call_log.text_clip({ shadow_enabled: true, shadow_distance: dragged, bold: true })
            // A key steps by a hundredth of the row's 0..50.
            keyPress(Qt.Key_Right)
            keyPress(Qt.Key_Right)
            compare(edits(), [])
            keyRelease(Qt.Key_Right)
            compare(edits(), ["set_text(t1,Hello,90)"])
            fuzzyCompare(call_log.last_text_style().shadow_distance, dragged + 1, 1e-6)
        }

        function test_spacing_and_font_edits() {
            child("letter_spacing").edited(-2)
            compare(edits(), ["set_text(t1,Hello,90)"])
            fuzzyCompare(call_log.last_text_style().letter_spacing, -2, 1e-6)
            child("line_spacing").edited(5)
            edits()
            fuzzyCompare(call_log.last_text_style().line_spacing, 0.1, 1e-6)
            child("line_spacing").edited(150)
            edits()
            fuzzyCompare(call_log.last_text_style().line_spacing, 1.5, 1e-6)
            child("font_dropdown").selected("Serif")
            compare(edits(), ["set_text(t1,Hello,90)"])
            compare(call_log.last_text_style().font, "Serif")
        }

        // The slider is 86 wide: 72 of travel for 232 sizes.
        function test_font_size_slider_data() {
            return [
                { tag: "drag from the knob", press: "knob", dx: 18,
                  calls: ["preview_text(t1,Hello,148,0)", "set_text(t1,Hello,148)"] },
                { tag: "drag past the end", press: "knob", dx: 200,
                  calls: ["preview_text(t1,Hello,240,0)", "set_text(t1,Hello,240)"] },
                { tag: "jump to the track", press: 43, dx: 0,
                  calls: ["preview_text(t1,Hello,124,0)", "set_text(t1,Hello,124)"] },
                { tag: "knob let go where it was", press: "knob", dx: 0, calls: ["clear_text(0)"] },
            ]
        }
        function test_font_size_slider(data) {
            const slider = child("size_slider")
            const x = data.press === "knob" ? child("size_knob").x + 7 : data.press
            mousePress(slider, x, 14)
            if (data.dx !== 0)
                mouseMove(slider, x + data.dx, 14, -1, Qt.LeftButton)
            mouseRelease(slider, x + data.dx, 14)
            compare(edits(), data.calls)
        }

        function test_font_size_slider_ignores_other_buttons_and_cancels() {
            const slider = child("size_slider")
            mousePress(slider, 43, 14, Qt.RightButton)
            mouseRelease(slider, 43, 14, Qt.RightButton)
            compare(edits(), [])
            compare(inspector.size_dragging, false)
        }

        function test_font_size_keys_preview_then_commit_on_release() {
            const slider = child("size_slider")
            mouseClick(slider, child("size_knob").x + 7, 14)
            compare(edits(), ["clear_text(0)"])
            keyPress(Qt.Key_Right)
            compare(edits(), ["preview_text(t1,Hello,91,0)"])
            compare(child("size_input").text, "91")
            keyRelease(Qt.Key_Right)
            compare(edits(), ["set_text(t1,Hello,91)"])
            keyPress(Qt.Key_End)
            keyRelease(Qt.Key_End)
            compare(edits(), ["preview_text(t1,Hello,240,0)", "set_text(t1,Hello,240)"])
            keyPress(Qt.Key_Home)
            compare(edits(), ["preview_text(t1,Hello,8,0)"])
            keyClick(Qt.Key_A)
            compare(edits(), [])
        }

        function test_increment_and_decrement_hold_the_range() {
            inspector.clip_row = call_log.text_clip({ size: 300 })
            inspector.increment()
            compare(edits(), ["preview_text(t1,Hello,240,0)"])
            inspector.clip_row = call_log.text_clip({ size: 8 })
            inspector.decrement()
            compare(edits(), ["preview_text(t1,Hello,8,0)"])
        }

        function test_size_box_commits_typed_numbers_unclamped() {
            const box = child("size_input")
            mouseClick(child("size_entry"))
            verify(box.activeFocus)
            box.selectAll()
            type_keys("300")
            keyClick(Qt.Key_Return)
            compare(edits(), ["set_text(t1,Hello,300)"])
            compare(box.text, "90", "the clip's size until it comes back")
            box.selectAll()
            type_keys("abc")
            keyClick(Qt.Key_Return)
            compare(edits(), [])
            compare(box.text, "90")
            // Leaving the box commits what it holds.
            box.selectAll()
            type_keys("120")
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), ["set_text(t1,Hello,120)"])
        }

        // The box shows the clip's size rounded: leaving it, or Enter,
        // without typing sends nothing (136.55 would become 137); what is
        // typed is sent.
        function test_the_size_box_commits_only_what_was_typed() {
            inspector.clip_row = call_log.text_clip({ size: 136.55 })
            const box = child("size_input")
            compare(box.text, "137")
            mouseClick(child("size_entry"))
            verify(box.activeFocus)
            keyClick(Qt.Key_Return)
            mouseClick(child("text_box"))
            settle()
            compare(edits(), [])
            mouseClick(child("size_entry"))
            box.selectAll()
            type_keys("137")
            mouseClick(child("text_box"))
            settle()
            compare(edits(), ["set_text(t1,Hello,137)"])
            // Enter sends it; leaving afterwards does not send it again.
            mouseClick(child("size_entry"))
            box.selectAll()
            type_keys("50")
            keyClick(Qt.Key_Return)
            mouseClick(child("text_box"))
            settle()
            compare(edits(), ["set_text(t1,Hello,50)"])
        }

        function type_keys(typed) {
            for (const c of typed)
                keyClick(c)
        }

        function type_into_text_box(typed) {
            const input = inspector.text_input
            mouseClick(child("text_box"))
            verify(input.activeFocus)
            input.selectAll()
            type_keys(typed)
        }

        function test_typed_text_is_sent_once_when_the_box_loses_the_focus() {
            const input = inspector.text_input
            mouseClick(child("text_box"))
            settle()
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), [], "in and out without typing")
            type_into_text_box("abc")
            settle()
            compare(inspector.text, "abc")
            compare(edits(), [], "typing alone sends nothing")
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), ["set_text(t1,abc,90)"])
            // Typed again before the edit comes back: the words sent coming
            // back keep what is typed since.
            mouseClick(child("text_box"))
            keyClick(Qt.Key_End)
            keyClick("d")
            settle()
            inspector.clip_row = call_log.text_clip({ text: "abc", bold: true })
            settle()
            compare(input.text, "abcd")
            compare(inspector.text, "abcd")
            compare(edits(), [])
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), ["set_text(t1,abcd,90)"])
        }

        // A title has several lines: Return is a new line, while Tab and
        // Shift+Tab leave the box as they leave every other box, giving the
        // keys back to the window, which applies the words.
        function test_tab_leaves_the_text_box_data() {
            return [{ tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier },
                    { tag: "Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier }]
        }
        function test_tab_leaves_the_text_box(data) {
            type_into_text_box("Hi")
            keyClick(Qt.Key_Return)
            keyClick("x")
            const requests = AppState.focus_request
            keyClick(data.key, data.modifiers)
            compare(inspector.text_input.text, "Hi\nx")
            compare(AppState.focus_request, requests + 1)
        }

        function test_typed_text_goes_to_its_clip_when_another_is_selected_data() {
            return [{ tag: "focus lost first", focus_first: true, apart: true },
                    { tag: "selection first", focus_first: false, apart: true },
                    { tag: "focus lost first, one pass", focus_first: true, apart: false },
                    { tag: "selection first, one pass", focus_first: false, apart: false }]
        }
        function test_typed_text_goes_to_its_clip_when_another_is_selected(data) {
            type_into_text_box("abc")
            settle()
            const other = call_log.text_clip({ id: "t2", text: "World", size: 40 })
            // In one pass, or with the other change seen first.
            if (data.focus_first) {
                child("size_keys").forceActiveFocus()
                if (data.apart)
                    settle()
                inspector.clip_row = other
            } else {
                inspector.clip_row = other
                if (data.apart)
                    settle()
                child("size_keys").forceActiveFocus()
            }
            settle()
            compare(edits(), ["set_text(t1,abc,90)"])
            compare(inspector.text, "World")
            compare(inspector.text_input.text, "World")
            // Back to the first clip: its published text.
            inspector.clip_row = call_log.text_clip({})
            settle()
            compare(inspector.text, "Hello")
            compare(edits(), [])
        }

        // The boxes that hold a copy of the clip's value: the text box, the
        // size box and the letter spacing's number box. Each is typed into
        // and left, one value at a time, and each edit comes back as the
        // clip published again; then the clip is published as an undo, a
        // redo or another writer leaves it. The box shows the clip's value,
        // and going in and out of it without typing (Enter too, in a number
        // box) sends nothing, and typing there again is sent as typed. A box
        // that kept its last typed value would send it again, which takes
        // back the undo and loses the redo. Each box: the clip it starts
        // from, the keys typed for its values 1 and 2, the call each sends
        // (and for the letter spacing the spacing it carries), the clip's
        // fields with values 0 (the start) to 2 and another writer's, and
        // what the box shows for each.
        readonly property var copy_boxes: [
            { name: "text box", start: {}, keys: [null, "abc", "xyz"],
              sent: [null, "set_text(t1,abc,90)", "set_text(t1,xyz,90)"],
              values: [{ text: "Hello" }, { text: "abc" }, { text: "xyz" }, { text: "From elsewhere" }],
              shown: ["Hello", "abc", "xyz", "From elsewhere"] },
            { name: "size box", start: {}, keys: [null, "120", "60"],
              sent: [null, "set_text(t1,Hello,120)", "set_text(t1,Hello,60)"],
              values: [{ size: 90 }, { size: 120 }, { size: 60 }, { size: 40.4 }],
              shown: ["90", "120", "60", "40"] },
            { name: "letter spacing", start: { letter_spacing: 1.5 }, keys: [null, "7", "9"],
              sent: [null, "set_text(t1,Hello,90)", "set_text(t1,Hello,90)"], spacing_sent: [null, 7, 9],
              values: [{ letter_spacing: 1.5 }, { letter_spacing: 7 }, { letter_spacing: 9 }, { letter_spacing: 2.4 }],
              shown: ["2", "7", "9", "2"] }
        ]
        function copy_box_input(box) {
            if (box.name === "text box")
                return inspector.text_input
            if (box.name === "size box")
                return child("size_input")
            return findChild(child("letter_spacing"), "number_input")
        }
        function type_and_leave(box, keys) {
            const input = copy_box_input(box)
            input.forceActiveFocus()
            input.selectAll()
            type_keys(keys)
            child("size_keys").forceActiveFocus()
            settle()
        }
        // The call a box sent for its value `value`, the letter spacing
        // it carries included.
        function compare_sent(box, value) {
            compare(edits(), [box.sent[value]])
            if (box.spacing_sent)
                fuzzyCompare(call_log.last_text_style().letter_spacing, box.spacing_sent[value], 1e-6)
        }
        function publish(box, value) {
            inspector.clip_row = call_log.text_clip(Object.assign({}, box.start, box.values[value]))
            settle()
        }

        function test_a_box_shows_the_clips_value_once_nothing_typed_waits_data() {
            // Values typed and come back, then the values published after them.
            const cases = [{ tag: "commit", typed: [1], then: [], shown: 1 },
                           { tag: "undo", typed: [1, 2], then: [1], shown: 1 },
                           { tag: "redo", typed: [1, 2], then: [1, 0, 1], shown: 1 },
                           { tag: "another writer", typed: [1], then: [3], shown: 3 }]
            const rows = []
            for (const box of copy_boxes) {
                for (const c of cases)
                    rows.push(Object.assign({}, c, { tag: box.name + ", " + c.tag, box: box }))
            }
            return rows
        }
        function test_a_box_shows_the_clips_value_once_nothing_typed_waits(data) {
            const box = data.box
            const input = copy_box_input(box)
            publish(box, 0)
            compare(input.text, box.shown[0])
            edits()
            for (const value of data.typed) {
                type_and_leave(box, box.keys[value])
                compare_sent(box, value)
                publish(box, value)
                compare(input.text, box.shown[value])
            }
            for (const value of data.then)
                publish(box, value)
            compare(input.text, box.shown[data.shown])
            // In and out again without typing.
            input.forceActiveFocus()
            settle()
            if (box.name !== "text box")
                keyClick(Qt.Key_Return)
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), [], "nothing typed, nothing sent")
            compare(input.text, box.shown[data.shown])
            // Typed again (value 2, which the box does not show): sent.
            type_and_leave(box, box.keys[2])
            compare_sent(box, 2)
        }

        // A box's own undo holds only the typing since the box last showed
        // the clip's value: typing after a value applied and come back is
        // taken back to that value, never to what was there before it. The
        // undo that takes back the last of it leaves nothing typed and
        // nothing for a redo to bring back, and leaving the box sends nothing.
        function test_a_boxs_undo_stops_at_the_value_it_last_showed_data() {
            return copy_boxes.map(box => ({ tag: box.name, box: box }))
        }
        function test_a_boxs_undo_stops_at_the_value_it_last_showed(data) {
            const box = data.box
            const input = copy_box_input(box)
            publish(box, 0)
            edits()
            type_and_leave(box, box.keys[1])
            compare_sent(box, 1)
            publish(box, 1)
            compare(input.text, box.shown[1])
            input.forceActiveFocus()
            keyClick(Qt.Key_End)
            keyClick("5")
            compare(input.text, box.shown[1] + "5")
            verify(input.typed)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(input.text, box.shown[1], "the undo went past the value the box showed")
            verify(!input.typed, "the value given back counts as typed")
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(input.text, box.shown[1], "a redo brought the discarded typing back")
            verify(!input.typed)
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), [], "leaving the box sent an edit")
        }

        // A new copy of the clip that leaves a box's own value as it was
        // (the words typed just before, applied and come back) arrives
        // between two typed digits: the box keeps the first, and what is
        // sent is what was typed. A new value of its own, or another clip,
        // replaces the typing.
        function test_a_new_copy_of_the_clip_keeps_what_is_typed_data() {
            return [{ tag: "size box", input: "size_input", field: "size" },
                    { tag: "letter spacing", input: "letter_spacing", field: "letter_spacing" }]
        }
        function test_a_new_copy_of_the_clip_keeps_what_is_typed(data) {
            const input = data.input === "size_input" ? child("size_input")
                                                      : findChild(child("letter_spacing"), "number_input")
            const start = { size: 90, letter_spacing: 3 }
            inspector.clip_row = call_log.text_clip(start)
            settle()
            input.forceActiveFocus()
            input.selectAll()
            keyClick("4")
            inspector.clip_row = call_log.text_clip(Object.assign({}, start, { text: "Words" }))
            settle()
            compare(input.text, "4")
            keyClick("8")
            keyClick(Qt.Key_Return)
            compare(edits(), ["set_text(t1,Words," + (data.field === "size" ? 48 : 90) + ")"])
            fuzzyCompare(call_log.last_text_style()[data.field], 48, 1e-6)
            // The box's own value changed under the typing replaces it.
            input.selectAll()
            keyClick("5")
            const changed = Object.assign({}, start, { text: "Words" })
            changed[data.field] = 60
            inspector.clip_row = call_log.text_clip(changed)
            settle()
            compare(input.text, "60")
            keyClick(Qt.Key_Return)
            compare(edits(), [], "nothing typed since")
            // Another clip with the same value: its own box, nothing typed.
            input.selectAll()
            keyClick("7")
            inspector.clip_row = call_log.text_clip(Object.assign({}, changed, { id: "t2" }))
            settle()
            compare(input.text, "60")
            keyClick(Qt.Key_Return)
            compare(edits(), [], "typed for the other clip")
        }

        // Words the box shows otherwise than the clip holds them (the box
        // turns a no-break space into a space and each line or paragraph
        // break into a new line) are the clip's words, not typing: showing
        // them, selecting their clip or another, going into the box and out,
        // the assistant writing them and an undo taking them back send
        // nothing, and an edit of the style carries the words as they are.
        function test_words_the_box_normalises_are_not_typed_data() {
            return [{ tag: "no-break space", words: "A\u00a0B" },
                    { tag: "CR LF", words: "A\r\nB" },
                    { tag: "CR", words: "A\rB" },
                    { tag: "line separator", words: "A\u2028B" },
                    { tag: "paragraph separator", words: "A\u2029B" }]
        }
        function test_words_the_box_normalises_are_not_typed(data) {
            failOnWarning(/Binding loop/)
            const input = inspector.text_input
            const words = call_log.text_clip({ text: data.words })
            const other = call_log.text_clip({ id: "t2", text: "Title" })
            const in_and_out = () => {
                mouseClick(child("text_box"))
                settle()
                verify(input.activeFocus)
                child("size_keys").forceActiveFocus()
                settle()
            }
            // Shown.
            inspector.clip_row = words
            settle()
            verify(input.text !== data.words, "the box shows the words otherwise")
            compare(edits(), [], "shown")
            // Selected, after another clip.
            inspector.clip_row = other
            settle()
            inspector.clip_row = words
            settle()
            compare(edits(), [], "selected")
            // Another selected.
            inspector.clip_row = other
            settle()
            compare(input.text, "Title")
            compare(edits(), [], "another selected")
            // Focus in and out, then another selected with the focus in.
            inspector.clip_row = words
            settle()
            in_and_out()
            compare(edits(), [], "focus in and out")
            mouseClick(child("text_box"))
            settle()
            inspector.clip_row = other
            settle()
            child("size_keys").forceActiveFocus()
            settle()
            compare(edits(), [], "another selected from the box")
            // The assistant writes the words, an undo takes them back.
            inspector.clip_row = call_log.text_clip({ id: "t2", text: data.words })
            settle()
            inspector.clip_row = other
            settle()
            compare(input.text, "Title")
            in_and_out()
            compare(edits(), [], "the assistant's words and an undo")
            inspector.clip_row = words
            settle()
            inspector.toggle_bold()
            compare(edits(), ["set_text(t1," + data.words + ",90)"])
        }

        // Transform edits, recorded as "live(...)", "transform(...)" with
        // clip, position, anchor, scale, rotation, opacity and "@tick".
        function g6(value) {
            return String(parseFloat(Number(value).toPrecision(6)))
        }
        function moved(name, fields) {
            const v = Object.assign({ px: inspector.position_x, py: inspector.position_y, ax: inspector.anchor_x,
                                      ay: inspector.anchor_y, s: inspector.scale_value, r: inspector.rotation_value,
                                      o: inspector.opacity_value }, fields)
            return name + "(t1," + [v.px, v.py, v.ax, v.ay, v.s, v.r, v.o].map(g6).join(",") + ")@0"
        }
        function transform_calls() {
            return call_log.take().filter(c => !/^(set_text|preview_text|clear_text)\(/.test(c))
        }

        function test_a_slider_shows_live_then_commits_once() {
            const row = child("scale_row")
            row.changed(120)
            row.changed(150)
            compare(transform_calls(), [moved("live", { s: 1.2 }), moved("live", { s: 1.5 })])
            verify(inspector.live)
            fuzzyCompare(inspector.scale_value, 1.5, 1e-6)
            compare(PreviewStore.held_transform_committed, false)
            row.committed(150)
            compare(transform_calls(), [moved("transform", { s: 1.5 })])
            compare(PreviewStore.held_transform_committed, true)
            compare(PreviewStore.held_transform_active, true, "held until the clip comes back")
        }

        function test_a_commit_at_the_clips_value_sends_no_transform_data() {
            return [{ tag: "this clip live", owner: "t1", cleared: ["cleared(0)"] },
                    { tag: "another clip live", owner: "other", cleared: [] }]
        }
        function test_a_commit_at_the_clips_value_sends_no_transform(data) {
            PreviewStore.held_clip_id = data.owner
            PreviewStore.held_transform_active = true
            PreviewStore.held_transform_committed = true
            child("opacity_row").committed(100)
            compare(transform_calls(), data.cleared)
            compare(PreviewStore.held_transform_active, false)
            compare(PreviewStore.held_transform_committed, false)
        }

        function test_row_values_reach_the_transform_data() {
            return [
                { tag: "scale below 1", row: "scale_row", call: "changed", value: 0.5, kind: "live", fields: { s: 0.01 } },
                { tag: "scale not a number", row: "scale_row", call: "committed", value: NaN, kind: "transform",
                  fields: { s: 0.01 } },
                { tag: "opacity above 100", row: "opacity_row", call: "committed", value: 150, kind: "transform",
                  fields: { o: 1 }, from: { opacity: 0.3 } },
                { tag: "opacity below 0", row: "opacity_row", call: "changed", value: -20, kind: "live",
                  fields: { o: 0 } },
                { tag: "rotation unlimited", row: "rotation_row", call: "committed", value: 400, kind: "transform",
                  fields: { r: 400 } },
                { tag: "position y in pixels", row: "position_row", call: "y_edited", value: 540, kind: "transform",
                  fields: { py: 0.5 } },
                { tag: "position x in pixels", row: "position_row", call: "x_edited", value: 480, kind: "transform",
                  fields: { px: 0.25 } },
            ]
        }
        function test_row_values_reach_the_transform(data) {
            call_log.publish_canvas(0, "black", 1920, 1080)
            if (data.from)
                inspector.clip_row = call_log.text_clip(data.from)
            const expected = moved(data.kind, data.fields)
            child(data.row)[data.call](data.value)
            compare(transform_calls(), [expected])
        }

        function test_a_new_anchor_keeps_the_clip_in_place() {
            const ay = inspector.anchor_y
            const s = inspector.scale_value
            const r = inspector.rotation_value
            child("anchor_row").x_edited(30)
            compare(transform_calls(), ["compensate(t1,0,0.3," + g6(ay) + "," + g6(s) + "," + g6(r) + ")",
                                        moved("transform", { px: 0.25, py: 0.75, ax: 0.3 })])
        }

        function test_keyframe_controls() {
            child("scale_row").toggle_keyframe()
            compare(transform_calls(), ["keyframe(t1,scale,0," + g6(inspector.scale_value) + ",0,0)"])
            child("anchor_row").set_easing(2)
            compare(transform_calls(), ["keyframe(t1,anchor,0," + g6(inspector.anchor_x) + "," + g6(inspector.anchor_y)
                                        + ",2)"])
            child("opacity_row").set_easing(1)
            compare(transform_calls(), ["keyframe(t1,opacity,0," + g6(inspector.opacity_value) + ",0,1)"])
        }

        // A keyframe button at a keyframe of its parameter removes it; between
        // keyframes it sets one with the values shown (rotation's second
        // value always 0).
        function test_keyframe_buttons_remove_the_keyframe_at_the_playhead_data() {
            return [
                { tag: "position", row: "position_row", param: "position", tick: 0,
                  fields: { kf_position: [[0, 0.3, 0.4], [20, 0.5, 0.6]] } },
                { tag: "rotation", row: "rotation_row", param: "rotation", tick: 20,
                  fields: { kf_rotation: [[0, 10, 0], [20, 30, 0]] } },
                { tag: "anchor", row: "anchor_row", param: "anchor", tick: 0, fields: { kf_anchor: [[0, 0.2, 0.2]] } },
                { tag: "scale", row: "scale_row", param: "scale", tick: 0, fields: { kf_scale: [[0, 1.5, 0]] } },
                { tag: "opacity", row: "opacity_row", param: "opacity", tick: 0, fields: { kf_opacity: [[0, 0.5, 0]] } },
                { tag: "rotation between keyframes", row: "rotation_row", param: "rotation", tick: 10, set: true,
                  fields: { kf_rotation: [[0, 10, 0], [20, 30, 0]] } },
                { tag: "position between keyframes", row: "position_row", param: "position", tick: 10, set: true,
                  fields: { kf_position: [[0, 0.3, 0.4], [20, 0.5, 0.6]] } },
            ]
        }
        function test_keyframe_buttons_remove_the_keyframe_at_the_playhead(data) {
            // The inspector as wide as the panel's first and least width.
            inspector.width = 350
            inspector.height = 2400
            inspector.clip_row = call_log.transform_clip(Object.assign({ id: "t1", start: 0, duration: 300 },
                                                                       data.fields))
            TimelineStore.playhead = data.tick
            const row = child(data.row)
            verify(row.keyframe_enabled)
            mouseClick(findChild(row, "diamond_cell"))
            if (!data.set) {
                compare(transform_calls(), ["remove_keyframe(t1," + data.param + "," + data.tick + ")"])
                return
            }
            const values = data.param === "rotation" ? [inspector.rotation_value, 0]
                                                     : [inspector.position_x, inspector.position_y]
            compare(transform_calls(), ["keyframe(t1," + data.param + "," + data.tick + "," + values.map(g6).join(",")
                                        + ",0)"])
        }

        // The font-size slider as an assistive tool meets it, through the
        // interface Qt's accessibility bridge uses: its number, range and
        // step, its steps and a value set (a number, or the text the user
        // typed) each shown and then saved as one edit.
        function test_the_font_size_slider_to_assistive_tools() {
            const slider = child("size_slider")
            const seen = assistive.describe(slider)
            compare(seen.role, Accessible.Slider)
            compare(seen.value, 90)
            compare(seen.minimum, 8)
            compare(seen.maximum, 240)
            compare(seen.step, 1)
            verify(assistive.act(slider, "increase"))
            compare(edits(), ["preview_text(t1,Hello,91,0)", "set_text(t1,Hello,91)"])
            compare(assistive.describe(slider).value, 91)
            verify(assistive.act(slider, "decrease"))
            compare(edits(), ["preview_text(t1,Hello,90,0)", "clear_text(0)"])
            // At a bound the step changes nothing: the preview is dropped.
            inspector.clip_row = call_log.text_clip({ size: 240 })
            verify(assistive.act(slider, "increase"))
            compare(edits(), ["preview_text(t1,Hello,240,0)", "clear_text(0)"])
            compare(AppState.focus_request, 0)
        }

        function test_an_assistive_value_for_the_font_size_data() {
            return [{ tag: "same", typed: "90", calls: [] },
                    { tag: "same as a number", typed: 90, calls: [] },
                    { tag: "within 1e-6", typed: "90.0000001", calls: [] },
                    { tag: "a number", typed: 36, size: 36 },
                    { tag: "text", typed: "36", size: 36 },
                    { tag: "above", typed: "300", size: 240 },
                    { tag: "below", typed: "-5", size: 8 },
                    { tag: "7.5", typed: "7.5", size: 8 },
                    { tag: "unit", typed: "20px", calls: [] },
                    { tag: "space first", typed: " 12", calls: [] },
                    { tag: "empty", typed: "", calls: [] },
                    { tag: "exponent", typed: "1e2", size: 100 },
                    { tag: "nan", typed: "nan", size: 240 },
                    { tag: "inf", typed: "inf", size: 240 },
                    { tag: "-inf", typed: "-inf", size: 8 }]
        }
        function test_an_assistive_value_for_the_font_size(data) {
            const slider = child("size_slider")
            verify(assistive.set_value(slider, data.typed))
            const calls = data.calls ?? ["preview_text(t1,Hello," + data.size + ",0)",
                                         "set_text(t1,Hello," + data.size + ")"]
            compare(edits(), calls)
            compare(assistive.describe(slider).value, data.size ?? 90)
        }

        // An undo or a redo the box sent comes back as the clip's words: the
        // caret stays where it was, or at the end where it was at the end,
        // so the next letter lands where the user left off.
        function test_the_caret_stays_through_an_undo_or_redo_data() {
            return [
                { tag: "an undo, the caret at the end", before: "Hello there", at: 11, after: "Hello",
                  typed: "Hello!" },
                { tag: "a redo, the caret at the end", before: "Hello", at: 5, after: "Hello there",
                  typed: "Hello there!" },
                { tag: "an undo, the caret inside", before: "Hello there", at: 2, after: "Hello", typed: "He!llo" },
                { tag: "an undo shorter than the caret", before: "Hello there", at: 8, after: "Hi",
                  typed: "Hi!" }
            ]
        }
        function test_the_caret_stays_through_an_undo_or_redo(data) {
            const input = inspector.text_input
            inspector.clip_row = call_log.text_clip({ text: data.before })
            settle()
            input.forceActiveFocus()
            input.cursorPosition = data.at
            inspector.clip_row = call_log.text_clip({ text: data.after })
            settle()
            compare(input.text, data.after)
            keyClick("!")
            compare(input.text, data.typed)
            child("size_keys").forceActiveFocus()
            settle()
            edits()
        }

        function test_the_text_box_follows_the_cursor() {
            const input = inspector.text_input
            const viewport = input.parent.parent
            inspector.clip_row = call_log.text_clip({ text: Array.from({ length: 20 }, (_, i) => "line " + i).join("\n") })
            verify(input.implicitHeight > 200)
            input.cursorPosition = input.length
            const y = input.cursorRectangle.y
            fuzzyCompare(viewport.contentY, -Math.min(Math.max(76 - input.implicitHeight, 76 - y - 24), 0), 1e-6)
            input.cursorPosition = 0
            compare(viewport.contentY, 0)
        }
    }
}
