import QtQuick
import QtTest
import Morvane
import "timers.js" as Timers

// The visual clip inspector: its column's sections by kind of clip, their
// spacing and order, the scroll bar, the effects section and its rows, the
// shape size rows, and its host in the inspector panel. The selection is
// resolved by the real inspector geometry; the edits are recorded. The
// transform, crop and speed sections are tested on their own: here only
// their cells count.
Item {
    id: scene

    width: 800
    height: 900

    Component {
        id: frame_component

        VisualClipInspector {
            width: 300
            height: 700
        }
    }
    Component {
        id: panel_component

        InspectorPanel {
            width: 350
            height: 700
        }
    }

    function type_text(text) {
        for (const c of text)
            test.keyClick(c)
    }

    readonly property var blur: ({ id: "blur", name: "Gaussian blur",
                                   params: [{ param: "radius", label: "Radius", min: 0, max: 100, value: 10 }] })
    readonly property var vignette: ({ id: "vignette", name: "Vignette",
                                       params: [{ param: "amount", label: "Amount", min: 0, max: 1, value: 0.5 },
                                                { param: "softness", label: "Softness", min: -1, max: 1, value: 0 }] })
    readonly property var grain: ({ id: "grain", name: "Film grain",
                                    params: [{ param: "size", label: "Size", min: 1, max: 5, value: 2 }] })

    TestCase {
        id: test

        name: "VisualInspector"
        when: windowShown

        property VisualClipInspector frame: null
        readonly property EffectsInspector effects: frame ? frame.effects_section : null

        function initTestCase() {
            call_log.install_visual_inspector()
        }

        function init() {
            TimelineStore.playhead = 12
            frame = createTemporaryObject(frame_component, scene)
            frame.clip_row = call_log.visual_clip({})
            call_log.take()
        }

        function cleanup() {
            AppState.focus_request = 0
            TimelineStore.playhead = 0
            TimelineStore.primary_track_id = ""
            TimelineStore.primary_clip_id = ""
            call_log.reset_project()
        }

        function present() {
            const cells = []
            for (let i = 0; i < frame.section_column.children.length; ++i) {
                const cell = frame.section_column.children[i]
                if (cell.visible)
                    cells.push(cell)
            }
            return cells
        }

        function cells() {
            return present().map(c => c.objectName)
        }

        // Shows a clip and lets the layouts place its cells before any
        // pointer event is aimed at them.
        function show(fields) {
            frame.clip_row = call_log.visual_clip(fields)
            waitForItemPolished(frame.section_column)
            waitForRendering(frame)
        }

        function effect_row(i) {
            return effects.rows.itemAt(i)
        }

        // Every visual and audio inspector component takes the inspected
        // clip as `clip_row`; `clip` stays Item's own flag (whether the item
        // cuts its children), which no clip row may shadow.
        function test_sections_take_the_clip_as_clip_row_data() {
            return ["VisualClipInspector", "AudioClipInspector", "AudioMixInspector", "CropInspector",
                    "EffectsInspector", "SpeedInspector", "SpeedRampInspector", "TransformInspector",
                    "ShapeSizeRow"].map(name => ({ tag: name, name: name }))
        }
        function test_sections_take_the_clip_as_clip_row(data) {
            const section = createTemporaryQmlObject("import Morvane\n" + data.name + " { width: 300 }", scene)
            verify(section !== null)
            compare(typeof section.clip, "boolean")
            const row = call_log.visual_clip({ id: "v7" })
            section.clip_row = row
            compare(section.clip_row.id, "v7")
            compare(typeof section.clip, "boolean")
        }

        // Scrolls the column so `item` is in view: the sections above the
        // effects are taller than the frame.
        function reveal(item) {
            const f = frame.viewport
            const y = item.mapToItem(f.contentItem, 0, 0).y
            f.contentY = Math.max(0, Math.min(y - 16, f.contentHeight - f.height))
            waitForRendering(frame)
        }

        function commit_typed(row, text) {
            reveal(row)
            mouseClick(findChild(row, "value_box"))
            findChild(row, "value_input").selectAll()
            scene.type_text(text)
            keyClick(Qt.Key_Return)
        }

        // Presses the slider at `from` (0..1 of its width), drags through
        // `through` and releases at the last point.
        function drag_slider(row, from, through) {
            reveal(row)
            const slider = findChild(row, "slider")
            mousePress(slider, slider.width * from, 14)
            for (const at of through)
                mouseMove(slider, slider.width * at, 14)
            mouseRelease(slider, slider.width * through[through.length - 1], 14)
        }

        // ---- the frame's column

        function test_sections_by_kind_of_clip_data() {
            const media = ["transform_section", "transform_divider", "crop_section", "speed_divider", "speed_section",
                           "speed_ramp_section", "effects_divider", "effects_section"]
            const generated = ["transform_section", "transform_divider", "crop_section", "effects_divider",
                               "effects_section"]
            const shape = ["shape_header", "shape_width_row", "shape_height_row", "shape_divider"].concat(generated)
            return [
                { tag: "video", fields: { media_id: "7" }, cells: media },
                { tag: "still image", fields: { media_id: "8" }, cells: media },
                { tag: "rectangle", fields: { media_id: "", generator_kind: "rect" }, cells: shape },
                { tag: "ellipse", fields: { media_id: "", generator_kind: "ellipse" }, cells: shape },
                { tag: "solid colour", fields: { media_id: "", generator_kind: "solid" }, cells: generated },
                { tag: "capitalised kind", fields: { media_id: "", generator_kind: "Rect" }, cells: generated },
                { tag: "kind with a space", fields: { media_id: "", generator_kind: " ellipse" }, cells: generated }
            ]
        }

        function test_sections_by_kind_of_clip(data) {
            show(data.fields)
            compare(cells(), data.cells)
        }

        function test_every_section_gets_the_clip_row() {
            const clip = call_log.visual_clip({ id: "v9", effects: [scene.blur] })
            frame.clip_row = clip
            compare(frame.transform_section.clip_row, clip)
            compare(frame.crop_section.clip_row, clip)
            compare(frame.speed_section.clip_row, clip)
            compare(frame.speed_ramp_section.clip_row, clip)
            compare(frame.effects_section.clip_row, clip)
        }

        function test_cells_are_inset_and_spaced() {
            show({ media_id: "", generator_kind: "rect", shape_width: 640,
                                                shape_height: 360, effects: [scene.blur, scene.vignette] })
            compare(frame.column_width, 290)
            compare(frame.section_column.x, 5)
            const present = test.present()
            let y = 0
            let total = 0
            for (const cell of present) {
                compare(cell.x, 16, cell.objectName)
                compare(cell.width, 258, cell.objectName)
                tryCompare(cell, "y", y)
                y += cell.height + 16
                total += cell.height
            }
            compare(frame.shape_header.height, 24)
            compare(frame.shape_width_row.height, 28)
            compare(frame.shape_height_row.height, 28)
            compare(frame.content_height, 16 + total + 16 * (present.length - 1) + 16)
        }

        function test_column_width_never_negative() {
            frame.width = 6
            compare(frame.column_width, 0)
        }

        function test_a_video_after_a_shape_brings_the_speed_cells_back() {
            show({ media_id: "", generator_kind: "rect" })
            verify(frame.speed_section === null)
            show({ media_id: "7" })
            tryVerify(() => frame.speed_section !== null && frame.shape_header === null)
            compare(cells().slice(2, 6), ["crop_section", "speed_divider", "speed_section", "speed_ramp_section"])
        }

        function test_background_clicks_and_titles_fall_through() {
            show({ media_id: "", generator_kind: "rect", shape_width: 300,
                                                shape_height: 300 })
            // The column's left inset is background.
            mouseClick(frame.viewport, 8, 300)
            compare(AppState.focus_request, 1)
            mouseClick(frame.shape_header.title_text)
            mouseClick(frame.shape_header.reset_text)
            reveal(effects.header)
            mouseClick(effects.header.title_text)
            mouseClick(effects.header.reset_text)
            compare(AppState.focus_request, 5)
            compare(call_log.take(), [])
            compare(frame.shape_width_row.value, 300)
        }

        function test_tabs_switch_nothing() {
            compare(frame.tab_header.tabs, ["Video", "Animation", "Tracking", "Adjustment"])
            compare(frame.tab_header.current_tab, 0)
            const before = cells()
            mouseClick(frame.tab_header, 150, 25)
            compare(frame.tab_header.current_tab, 0)
            compare(cells(), before)
        }

        // A tab that the header's right edge cuts to its first letters
        // comes whole into view when clicked, the last one flush with the
        // content's end; a click on the first scrolls back. The clicks still
        // switch nothing and hand the keys back once each.
        function test_a_click_on_a_cut_tab_shows_it_whole() {
            const header = frame.tab_header
            const strip = header.strip
            const row = findChild(header, "tab_row")
            const tab = caption => {
                for (let i = 0; i < row.children.length; ++i) {
                    if (row.children[i].modelData === caption)
                        return row.children[i]
                }
                return null
            }
            const shown = item => {
                const left = item.mapToItem(header, 0, 0).x
                return left >= 0 && left + item.width <= header.width
            }
            // A header too narrow for the captions even at their least size:
            // the right edge cuts the last one.
            const last = tab("Adjustment")
            frame.width = 150
            // The row places its tabs for the next frame.
            waitForRendering(header)
            verify(header.content_width > header.width, header.content_width)
            verify(!shown(last))
            const cut_x = last.mapToItem(header, 0, 0).x
            verify(cut_x < header.width, cut_x)

            mouseClick(header, (cut_x + header.width) / 2, 25)
            compare(strip.contentX, header.content_width - header.width)
            verify(shown(last))
            compare(AppState.focus_request, 1)
            compare(header.current_tab, 0)

            // Clicks on the tab the left edge cuts bring each in, with the
            // row's margin before it, back to the first.
            let clicks = 1
            while (strip.contentX > 0 && clicks < 5) {
                const before = strip.contentX
                const cut = Array.from(row.children).find(t => t.modelData !== undefined && !shown(t)
                                                          && t.mapToItem(header, t.width, 0).x > 2)
                mouseClick(header, cut.mapToItem(header, cut.width, 0).x / 2, 25)
                ++clicks
                verify(shown(cut), cut.modelData)
                verify(strip.contentX < before)
                compare(cut.mapToItem(header, 0, 0).x, strip.contentX > 0 ? AppStore.theme.space_lg : cut.x)
            }
            compare(strip.contentX, 0)
            verify(shown(tab("Video")))
            // A tab already whole leaves the strip where it is.
            mouseClick(header, tab("Animation").mapToItem(header, 10, 0).x, 25)
            ++clicks
            compare(strip.contentX, 0)
            compare(AppState.focus_request, clicks)
            compare(header.current_tab, 0)
        }

        // ---- the scroll bar

        function test_bar_only_while_the_column_overflows() {
            const height = frame.content_height
            frame.height = 50 + height
            tryVerify(() => !frame.scroll_area.show_vbar)
            frame.height = 50 + height - 1
            tryVerify(() => frame.scroll_area.show_vbar)
            compare(frame.scroll_area.vertical_bar.x, 0)
            compare(frame.scroll_area.vertical_bar.parent.x, 290)
            compare(frame.scroll_area.vertical_bar.width, 10)
        }

        function test_scrolling_shows_the_bar_for_1100_ms() {
            frame.height = 200
            tryVerify(() => frame.scroll_area.show_vbar)
            // A new frame starts with the bar hidden.
            tryVerify(() => frame.scroll_area.watching)
            compare(frame.scroll_area.scroll_active, false)
            compare(frame.scroll_area.bar_opacity, 0)
            const start = Date.now()
            frame.viewport.contentY = 40
            // Seen once the pass that scrolled is over.
            tryVerify(() => frame.scroll_area.scroll_active)
            tryCompare(frame.scroll_area, "bar_opacity", 1, 3000)
            tryCompare(frame.scroll_area, "scroll_active", false, 3000)
            verify(Date.now() - start >= Timers.earliest(1100))
            tryCompare(frame.scroll_area, "bar_opacity", 0, 3000)
        }

        function test_a_resize_flashes_the_bar() {
            frame.height = 200
            tryVerify(() => frame.scroll_area.watching)
            frame.width = 320
            tryVerify(() => frame.scroll_area.scroll_active)
            tryCompare(frame.scroll_area, "scroll_active", false, 3000)
        }

        function test_hovering_the_hidden_bar_shows_it() {
            frame.height = 200
            tryVerify(() => frame.scroll_area.watching && frame.scroll_area.vertical_bar !== null)
            compare(frame.scroll_area.bar_opacity, 0)
            mouseMove(frame.scroll_area, 295, 40)
            tryVerify(() => frame.scroll_area.vbar_hovered)
            tryCompare(frame.scroll_area, "bar_opacity", 1, 3000)
            mouseMove(frame.scroll_area, 100, 40)
            tryCompare(frame.scroll_area, "bar_opacity", 0, 3000)
        }

        // ---- the effects section

        function test_no_effects_shows_the_hint() {
            compare(effects.rows.count, 0)
            verify(effects.hint.visible)
            compare(effects.hint.text, "No effects yet. Add one from the Effects library.")
            compare(effects.hint.color, AppStore.theme.text_secondary)
            compare(effects.hint.y, 24 + 16)
            compare(effects.header.title_text.text, "Effects ^")
            compare(effects.header.reset_text.text, "reset")
        }

        function test_hint_wraps_in_a_narrow_column() {
            const wide = effects.implicitHeight
            frame.width = 150
            tryVerify(() => effects.implicitHeight > wide)
        }

        function test_rows_follow_the_clips_effects() {
            show({ effects: [scene.blur, scene.vignette, scene.grain] })
            compare(effects.rows.count, 3)
            verify(!effects.hint.visible)
            compare([0, 1, 2].map(i => effect_row(i).name_text.text), ["Gaussian blur", "Vignette", "Film grain"])
            compare([0, 1, 2].map(i => effect_row(i).index), [0, 1, 2])
            tryCompare(effect_row(0), "y", 24 + 16)
            tryCompare(effect_row(1), "y", effect_row(0).y + effect_row(0).height + 16)
            tryCompare(effect_row(2), "y", effect_row(1).y + effect_row(1).height + 16)
            // One parameter: the 26 px header, then one 28 px row 8 px below.
            compare(effect_row(0).height, 26 + 36)
            compare(effect_row(1).height, 26 + 2 * 36)
            // Removing all of them brings the hint back.
            show({})
            compare(effects.rows.count, 0)
            verify(effects.hint.visible)
        }

        function test_unknown_effect_shows_its_id() {
            show({ effects: [{ id: "mystery_fx", params: [] }] })
            compare(effect_row(0).name_text.text, "mystery_fx")
            compare(effect_row(0).param_rows.count, 0)
            compare(effect_row(0).height, 26)
            reveal(effect_row(0))
            mouseClick(effect_row(0).remove_button)
            compare(call_log.take(), ["remove_effect(v1,0)"])
        }

        function test_parameter_rows_data() {
            return [
                { tag: "0..1", min: 0, max: 1, step: 0.005, reset: 0 },
                { tag: "0..100", min: 0, max: 100, step: 0.5, reset: 0 },
                { tag: "-1..1", min: -1, max: 1, step: 0.01, reset: 0 },
                { tag: "1..5", min: 1, max: 5, step: 0.02, reset: 1 },
                { tag: "2..10", min: 2, max: 10, step: 0.04, reset: 2 },
                { tag: "-10..-2", min: -10, max: -2, step: 0.04, reset: -2 },
                { tag: "empty range", min: 3, max: 3, step: 0.001, reset: 3 }
            ]
        }

        function test_parameter_rows(data) {
            show({ effects: [{ id: "fx", name: "Fx", params: [
                { param: "p", label: "Level", min: data.min, max: data.max, value: data.min }] }] })
            const row = effect_row(0).param_rows.itemAt(0)
            compare(row.label, "Level")
            compare(row.minimum, data.min)
            compare(row.maximum, data.max)
            fuzzyCompare(row.step, data.step, 1e-6)
            compare(row.reset_value, data.reset)
            compare(row.decimals, 2)
            compare(row.unit, "")
            compare(row.show_keyframes, false)
            reveal(row)
            mouseDoubleClickSequence(findChild(row, "caption"))
            compare(call_log.take(), ["effect_param(v1,0,p," + data.reset + ")"])
        }

        function test_typed_values_are_clamped_data() {
            return [
                { tag: "above", typed: "150", sent: "100" },
                { tag: "below", typed: "-3", sent: "0" },
                { tag: "inside", typed: "42.5", sent: "42.5" }
            ]
        }

        function test_typed_values_are_clamped(data) {
            show({ effects: [scene.vignette, scene.blur] })
            commit_typed(effect_row(1).param_rows.itemAt(0), data.typed)
            compare(call_log.take(), ["effect_param(v1,1,radius," + data.sent + ")"])
        }

        function test_a_drag_is_one_edit_at_release() {
            show({ effects: [scene.blur] })
            const row = effect_row(0).param_rows.itemAt(0)
            drag_slider(row, 0.5, [0.6, 0.7, 0.8])
            const calls = call_log.take()
            compare(calls.length, 1)
            verify(calls[0].startsWith("effect_param(v1,0,radius,"))
            const sent = Number(calls[0].slice("effect_param(v1,0,radius,".length, -1))
            fuzzyCompare(sent, row.slider_value, 1e-3)
            verify(sent > 10)
        }

        // At the panel's first and least width (350) every transform row
        // leaves its slider a thumb's travel of twice the thumb, keeps its
        // keyframe control inside the row, and a drag along the slider sweeps
        // the whole range.
        function test_transform_sliders_are_usable_at_the_default_width() {
            frame.width = 350
            show({})
            const t = frame.transform_section
            for (const row of [t.position_x_row, t.position_y_row, t.anchor_x_row, t.anchor_y_row, t.scale_row,
                               t.rotation_row, t.opacity_row]) {
                const slider = findChild(row, "slider")
                verify(slider.width - 14 >= 2 * 14, row.label + " slider " + slider.width)
                const easing = findChild(row, "easing_button")
                verify(easing.mapToItem(row, easing.width, 0).x <= row.width, row.label)
                verify(row.mapToItem(frame, row.width, 0).x <= frame.width - AppStore.theme.scrollbar_width)
                const box = findChild(row, "value_box")
                verify(box.mapToItem(row, 0, 0).x >= slider.mapToItem(row, slider.width, 0).x, row.label)
            }
            drag_slider(t.rotation_row, 0, [0.5, 1])
            compare(t.rotation_row.slider_value, 180)
            drag_slider(t.opacity_row, 1, [0.5, 0])
            compare(t.opacity_row.slider_value, 0)
        }

        function test_remove_sends_the_rows_index() {
            show({ id: "v2", effects: [scene.blur, scene.vignette, scene.grain] })
            reveal(effect_row(1))
            mouseClick(effect_row(1).remove_button)
            compare(call_log.take(), ["remove_effect(v2,1)"])
            // Nothing changes until the republished row arrives.
            compare(effects.rows.count, 3)
            show({ id: "v2", effects: [scene.blur, scene.grain] })
            compare(effect_row(1).name_text.text, "Film grain")
            compare(effect_row(1).index, 1)
        }

        function test_long_name_is_elided_and_keeps_the_button() {
            const name = "A very long effect name that will never fit next to the button in this column"
            show({ effects: [{ id: "long", name: name, params: [] }] })
            const row = effect_row(0)
            const button = row.remove_button
            tryVerify(() => row.name_text.truncated)
            compare(row.name_text.text, name)
            tryVerify(() => Math.abs(button.x - (258 - button.width)) < 1)
            verify(button.width > 32)
            compare(button.height, 26)
        }

        function test_remove_button_lights_under_the_pointer() {
            show({ effects: [scene.blur] })
            const button = effect_row(0).remove_button
            compare(button.color, Qt.rgba(0, 0, 0, 0))
            reveal(effect_row(0))
            mouseMove(button, 5, 5)
            tryCompare(button, "color", Qt.rgba(1, 1, 1, 0x14 / 255))
            mouseMove(frame.viewport, 8, 300)
            tryCompare(button, "color", Qt.rgba(0, 0, 0, 0))
            compare(button.border.color, Qt.rgba(1, 1, 1, 0x22 / 255))
        }

        // ---- the shape size rows

        function shape(w, h) {
            show({ media_id: "", generator_kind: "rect", shape_width: w, shape_height: h })
        }

        function test_shape_rows() {
            shape(640, 360)
            const width_row = frame.shape_width_row
            compare(width_row.label, "Width")
            compare(frame.shape_height_row.label, "Height")
            compare(width_row.unit, "px")
            compare(width_row.decimals, 0)
            compare(width_row.minimum, 8)
            compare(width_row.maximum, 1920)
            compare(findChild(width_row, "value_input").text, "640")
            compare(findChild(frame.shape_height_row, "value_input").text, "360")
            compare(frame.shape_header.title_text.text, "Shape ^")
        }

        function test_dragging_width_previews_then_commits() {
            shape(200, 100)
            drag_slider(frame.shape_width_row, 0.2, [0.3, 0.4])
            const calls = call_log.take()
            verify(calls.length >= 3)
            for (const call of calls.slice(0, -1))
                verify(/^preview_shape\(v1,[0-9.]+,100,12\)$/.test(call), call)
            const commit = /^set_shape\(v1,([0-9.]+),100\)$/.exec(calls[calls.length - 1])
            verify(commit !== null, calls[calls.length - 1])
            fuzzyCompare(Number(commit[1]), frame.shape_width_row.slider_value, 1e-3)
            verify(Number(commit[1]) > 200)
        }

        function test_release_at_the_current_size_only_clears() {
            shape(200, 100)
            const slider = findChild(frame.shape_width_row, "slider")
            const thumb = findChild(frame.shape_width_row, "thumb")
            const at = thumb.x + 7
            mousePress(slider, at, 14)
            mouseMove(slider, at + 30, 14)
            mouseMove(slider, at, 14)
            mouseRelease(slider, at, 14)
            const calls = call_log.take()
            compare(calls[calls.length - 1], "clear_shape(12)")
            verify(!calls.some(c => c.startsWith("set_shape")))
        }

        function test_reset_commits_200_or_only_clears() {
            shape(640, 360)
            mouseDoubleClickSequence(findChild(frame.shape_width_row, "caption"))
            compare(call_log.take(), ["set_shape(v1,200,360)"])
            shape(200, 360)
            mouseDoubleClickSequence(findChild(frame.shape_height_row, "caption"))
            compare(call_log.take(), ["set_shape(v1,200,200)"])
            shape(200, 200)
            mouseDoubleClickSequence(findChild(frame.shape_width_row, "caption"))
            compare(call_log.take(), ["clear_shape(12)"])
        }

        function test_other_dimension_is_the_committed_one() {
            shape(640, 360)
            frame.shape_width_row.changed(350)
            frame.shape_height_row.changed(150)
            frame.shape_height_row.committed(150)
            compare(call_log.take(), ["preview_shape(v1,350,360,12)", "preview_shape(v1,640,150,12)",
                                      "set_shape(v1,640,150)"])
        }

        function test_typed_size_is_sent_as_typed() {
            shape(640, 360)
            commit_typed(frame.shape_width_row, "2500")
            compare(call_log.take(), ["set_shape(v1,2500,360)"])
        }

        // ---- the host in the inspector panel

        function test_host_keeps_its_instance_between_visual_clips() {
            call_log.publish_clips([
                { id: "tv", kind: 0, clips: [{ id: "v1" }, { id: "v2", effects: [scene.blur] }] },
                { id: "ts", kind: 3, clips: [{ id: "s1", media_id: "", generator_kind: "ellipse" }] },
                { id: "tt", kind: 2, clips: [{ id: "t1", media_id: "" }] },
                { id: "ta", kind: 1, clips: [{ id: "a1" }] }
            ])
            const panel = createTemporaryObject(panel_component, scene)
            call_log.select_clip("tv", "v1")
            tryVerify(() => panel.visual_clip_inspector.item !== null)
            const first = panel.visual_clip_inspector.item
            compare(first.clip_row.id, "v1")
            compare(first.width, 350)
            compare(first.height, 700)
            // A short panel, so the column scrolls; the offset survives the move.
            panel.height = 200
            tryVerify(() => first.scroll_area.show_vbar)
            first.viewport.contentY = 30
            call_log.select_clip("tv", "v2")
            compare(panel.visual_clip_inspector.item, first)
            compare(first.clip_row.id, "v2")
            compare(first.viewport.contentY, 30)
            compare(first.effects_section.rows.count, 1)
            call_log.select_clip("ts", "s1")
            compare(panel.visual_clip_inspector.item, first)
            verify(first.shape_header !== null)
            // A republished project updates the row in place.
            call_log.publish_clips([
                { id: "ts", kind: 3, clips: [{ id: "s1", media_id: "", generator_kind: "ellipse",
                                               effects: [scene.grain] }] },
                { id: "tt", kind: 2, clips: [{ id: "t1", media_id: "" }] },
                { id: "ta", kind: 1, clips: [{ id: "a1" }] },
                { id: "tv", kind: 0, clips: [{ id: "v1" }] }
            ])
            compare(panel.visual_clip_inspector.item, first)
            compare(first.effects_section.rows.count, 1)
            // Through a text or an audio clip and back: a fresh instance.
            call_log.select_clip("tt", "t1")
            compare(panel.visual_clip_inspector.item, null)
            call_log.select_clip("tv", "v1")
            const second = panel.visual_clip_inspector.item
            verify(second !== null && second !== first)
            call_log.select_clip("ta", "a1")
            compare(panel.visual_clip_inspector.item, null)
            call_log.select_clip("tv", "v1")
            verify(panel.visual_clip_inspector.item !== second)
        }
    }
}
