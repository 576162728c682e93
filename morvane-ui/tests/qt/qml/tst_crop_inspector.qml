import QtQuick
import QtTest
import Morvane

// The crop section and its flip toggles: the clip's crop rectangle shown as
// four edge insets, each edit sent once as the model's rectangle with both
// flags, edges limited to 49 %, nothing sent when nothing changes, and the
// toggles showing the stored flags. The requests are recorded.
Item {
    id: scene

    width: 800
    height: 600

    Component {
        id: section_component

        CropInspector {
            width: 420
        }
    }

    Component {
        id: toggle_component

        FlipToggle {}
    }

    function type_text(text) {
        for (const c of text)
            test.keyClick(c)
    }

    TestCase {
        id: test

        name: "CropInspector"
        when: windowShown

        property CropInspector section: null

        function initTestCase() {
            call_log.install_transform_sections()
        }

        function init() {
            AppStore.theme_index = 2
            section = createTemporaryObject(section_component, scene)
            section.clip_row = call_log.transform_clip({})
            waitForRendering(section)
            call_log.take()
        }

        function cleanup() {
            AppState.focus_request = 0
            AppStore.theme_index = 2
        }

        function shown(row) {
            return findChild(row, "value_input").text
        }

        function commit_typed(row, text) {
            mouseClick(findChild(row, "value_box"))
            findChild(row, "value_input").selectAll()
            scene.type_text(text)
            keyClick(Qt.Key_Return)
        }

        function test_rows_show_the_insets_of_the_stored_rectangle_data() {
            return [
                { tag: "uncropped", crop: [0, 0, 1, 1], shown: ["0", "0", "0", "0"] },
                { tag: "cropped", crop: [0.1, 0.2, 0.5, 0.6], shown: ["10", "20", "40", "20"] },
                { tag: "no width", crop: [0.1, 0.2, 0, 0.6], shown: ["0", "0", "0", "0"] },
                { tag: "negative height", crop: [0.1, 0.2, 0.5, -0.2], shown: ["0", "0", "0", "0"] }
            ]
        }

        function test_rows_show_the_insets_of_the_stored_rectangle(data) {
            section.clip_row = call_log.transform_clip({ crop_x: data.crop[0], crop_y: data.crop[1], crop_w: data.crop[2],
                                                  crop_h: data.crop[3] })
            compare([shown(section.left_row), shown(section.top_row), shown(section.right_row),
                     shown(section.bottom_row)], data.shown)
        }

        function test_an_edge_edit_sends_the_rectangle_with_both_flags_data() {
            // Insets left 0, top 0.2, right 0.5, bottom 0.2 unless the crop says otherwise.
            return [
                { tag: "left", row: "left_row", text: "10", call: "crop(v1,0.1,0.2,0.4,0.6,false,true)" },
                { tag: "top", row: "top_row", text: "5", call: "crop(v1,0,0.05,0.5,0.75,false,true)" },
                { tag: "right", row: "right_row", text: "0", call: "crop(v1,0,0.2,1,0.6,false,true)" },
                { tag: "bottom beyond the limit", row: "bottom_row", text: "75",
                  call: "crop(v1,0,0.2,0.5,0.31,false,true)" },
                { tag: "left below zero", row: "left_row", text: "-5", crop_x: 0.1, crop_w: 0.4,
                  call: "crop(v1,0,0.2,0.5,0.6,false,true)" }
            ]
        }

        function test_an_edge_edit_sends_the_rectangle_with_both_flags(data) {
            section.clip_row = call_log.transform_clip({ crop_x: data.crop_x ?? 0, crop_y: 0.2, crop_w: data.crop_w ?? 0.5,
                                                  crop_h: 0.6, flip_v: true })
            commit_typed(section[data.row], data.text)
            compare(call_log.take(), [data.call])
        }

        function test_an_empty_rectangle_edits_from_no_crop() {
            section.clip_row = call_log.transform_clip({ crop_x: 0.3, crop_y: 0.3, crop_w: 0, crop_h: 0.5 })
            commit_typed(section.top_row, "10")
            compare(call_log.take(), ["crop(v1,0,0.1,1,0.9,false,false)"])
        }

        function test_the_shown_value_sends_nothing() {
            section.clip_row = call_log.transform_clip({ crop_x: 0.1, crop_w: 0.9 })
            commit_typed(section.left_row, "10")
            commit_typed(section.top_row, "0")
            compare(call_log.take(), [])
        }

        function test_a_value_is_compared_with_the_clip_row_not_the_last_one_sent() {
            // Until the edit comes back the row still holds the old crop, so
            // the same value goes out again.
            commit_typed(section.left_row, "10")
            commit_typed(section.left_row, "10")
            compare(call_log.take(), ["crop(v1,0.1,0,0.9,1,false,false)", "crop(v1,0.1,0,0.9,1,false,false)"])
        }

        // The box then shows the clip's edge again, not the number typed.
        function test_a_value_clamped_to_the_stored_edge_sends_nothing() {
            section.clip_row = call_log.transform_clip({ crop_x: 0.49, crop_w: 0.51 })
            commit_typed(section.left_row, "60")
            compare(call_log.take(), [])
            compare(shown(section.left_row), "49")
        }

        function test_reset_moves_one_edge_back_to_the_border() {
            section.clip_row = call_log.transform_clip({ crop_x: 0.1, crop_y: 0.2, crop_w: 0.5, crop_h: 0.6, flip_h: true })
            mouseDoubleClickSequence(findChild(section.top_row, "caption"))
            compare(call_log.take(), ["crop(v1,0.1,0,0.5,0.8,true,false)"])
            // Already at the border: nothing.
            section.clip_row = call_log.transform_clip({ crop_x: 0.1, crop_y: 0, crop_w: 0.5, crop_h: 0.8, flip_h: true })
            mouseDoubleClickSequence(findChild(section.top_row, "caption"))
            compare(call_log.take(), [])
        }

        function test_a_drag_sends_one_edit_on_release() {
            const slider = findChild(section.right_row, "slider")
            const start = slider.fill_width + 7
            mousePress(slider, start, 14)
            for (let i = 1; i <= 5; ++i)
                mouseMove(slider, start + 10 * i, 14, -1, Qt.LeftButton)
            compare(call_log.take(), [])
            const reached = findChild(section.right_row, "slider").slider_value
            verify(reached > 0)
            mouseRelease(slider, start + 50, 14)
            const calls = call_log.take()
            compare(calls.length, 1)
            const values = calls[0].slice("crop(".length, -1).split(",")
            fuzzyCompare(Number(values[3]), 1 - reached / 100, 1e-5)
            compare(values.slice(4), ["1", "false", "false"])
        }

        function test_flip_sends_the_current_edges_with_one_flag_inverted() {
            section.clip_row = call_log.transform_clip({ crop_x: 0.1, crop_y: 0.2, crop_w: 0.5, crop_h: 0.6, flip_v: true })
            mouseClick(section.flip_h_toggle)
            compare(call_log.take(), ["crop(v1,0.1,0.2,0.5,0.6,true,true)"])
            // The toggle lights up only when the clip row carries the flag.
            verify(!section.flip_h_toggle.active)
            verify(section.flip_v_toggle.active)
            mouseClick(section.flip_v_toggle)
            compare(call_log.take(), ["crop(v1,0.1,0.2,0.5,0.6,false,false)"])
            section.clip_row = call_log.transform_clip({ crop_x: 0.1, crop_y: 0.2, crop_w: 0.5, crop_h: 0.6, flip_h: true })
            verify(section.flip_h_toggle.active)
            verify(!section.flip_v_toggle.active)
        }

        function test_title_and_reset_do_nothing() {
            mouseMove(section.title, 5, 5)
            mouseClick(section.title)
            mouseClick(section.reset_caption)
            mouseDoubleClickSequence(section.reset_caption)
            compare(call_log.take(), [])
        }

        function test_section_height_and_rows() {
            compare(section.implicitHeight, 24 + 4 * 28 + 26 + 5 * 16)
            for (const row of [section.left_row, section.top_row, section.right_row, section.bottom_row]) {
                compare(row.minimum, 0)
                compare(row.maximum, 49)
                compare(row.unit, "%")
            }
            // The layout puts cells on whole pixels.
            fuzzyCompare(section.flip_v_toggle.x - section.flip_h_toggle.width, AppStore.theme.space_md, 1)
        }

        function test_toggle_reports_clicks_and_never_flips_itself() {
            const toggle = createTemporaryObject(toggle_component, scene, { label: "Flip H" })
            const clicks = signalSpy.createObject(test, { target: toggle, signalName: "clicked" })
            mouseClick(toggle)
            compare(clicks.count, 1)
            verify(!toggle.active)
        }

        function test_toggle_background_data() {
            return [
                { tag: "off, away", active: false, hover: false },
                { tag: "off, hovered", active: false, hover: true },
                { tag: "on, away", active: true, hover: false },
                { tag: "on, hovered", active: true, hover: true }
            ]
        }

        function test_toggle_background(data) {
            const toggle = createTemporaryObject(toggle_component, scene, { label: "Flip V", active: data.active,
                                                                            x: 100, y: 100 })
            mouseMove(scene, data.hover ? 110 : 10, data.hover ? 110 : 10)
            compare(toggle.hovered, data.hover)
            const accent = AppStore.theme.accent
            const expected = data.active ? Qt.rgba(accent.r, accent.g, accent.b, 0.12)
                                         : data.hover ? "#14ffffff" : "transparent"
            verify(Qt.colorEqual(toggle.color, expected), String(toggle.color))
            verify(Qt.colorEqual(toggle.border.color, data.active ? accent : "#22ffffff"))
            verify(Qt.colorEqual(findChild(toggle, "caption").color,
                                 data.active ? accent : AppStore.theme.text_primary))
        }

        function test_toggle_without_caption_keeps_its_margins() {
            const toggle = createTemporaryObject(toggle_component, scene)
            compare(toggle.width, 2 * AppStore.theme.space_lg)
            compare(toggle.height, 26)
        }

        function test_toggle_follows_the_theme_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }]
        }

        function test_toggle_follows_the_theme(data) {
            const toggle = createTemporaryObject(toggle_component, scene, { label: "Flip H", active: true })
            AppStore.theme_index = data.index
            const accent = AppStore.theme.accent
            verify(Qt.colorEqual(toggle.border.color, accent))
            verify(Qt.colorEqual(toggle.color, Qt.rgba(accent.r, accent.g, accent.b, 0.12)))
            verify(Qt.colorEqual(findChild(toggle, "caption").color, accent))
        }

        Component {
            id: signalSpy

            SignalSpy {}
        }
    }
}
