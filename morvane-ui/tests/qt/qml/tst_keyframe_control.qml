import QtQuick
import QtTest
import Morvane

// The keyframe control's look for each keyframe state, its easing list, and
// the position row that embeds it.
Item {
    id: root

    width: 600
    height: 400

    KeyframeControl {
        id: control

        x: 200
        y: 40
        width: 62
        height: 28
    }

    PositionRow {
        id: position_row

        y: 200
        width: 500
    }

    SignalSpy {
        id: jump_spy

        target: control
        signalName: "jump"
    }

    SignalSpy {
        id: toggle_spy

        target: control
        signalName: "toggle"
    }

    SignalSpy {
        id: easing_spy

        target: control
        signalName: "set_easing"
    }

    SignalSpy {
        id: x_spy

        target: position_row
        signalName: "x_edited"
    }

    SignalSpy {
        id: y_spy

        target: position_row
        signalName: "y_edited"
    }

    SignalSpy {
        id: row_toggle_spy

        target: position_row
        signalName: "toggle_keyframe"
    }

    TestCase {
        name: "KeyframeControl"
        when: windowShown

        function set_state(easing, prev_tick, next_tick, animated, on_keyframe) {
            control.kf_state.easing = easing
            control.kf_state.prev_tick = prev_tick
            control.kf_state.next_tick = next_tick
            control.kf_state.animated = animated
            control.kf_state.on_keyframe = on_keyframe
        }

        function init() {
            set_state(0, -1, -1, false, false)
            control.toggle_enabled = true
            control.width = 62
            jump_spy.clear()
            toggle_spy.clear()
            easing_spy.clear()
            x_spy.clear()
            y_spy.clear()
            row_toggle_spy.clear()
        }

        function cleanup() {
            if (control.open_popup)
                control.open_popup.close()
            AppState.focus_request = 0
            TimelineStore.playhead = 0
            AppStore.theme_index = 2
            mouseMove(root, 590, 390)
        }

        function test_look_data() {
            return [
                { tag: "no keyframes", state: [0, -1, -1, false, false], prev: false, next: false,
                  fill: false, stroke: "text_dim", glyph: false },
                { tag: "keyframes around", state: [0, 120, 480, true, false], prev: true, next: true,
                  fill: false, stroke: "accent", glyph: false },
                { tag: "linear here", state: [0, 120, -1, true, true], prev: true, next: false,
                  fill: true, stroke: "accent", glyph: true, glyph_colour: "text_secondary" },
                { tag: "ease out here", state: [2, -1, 480, true, true], prev: false, next: true,
                  fill: true, stroke: "accent", glyph: true, glyph_colour: "accent" },
                { tag: "bezier here", state: [4, -1, -1, true, true], prev: false, next: false,
                  fill: true, stroke: "accent", glyph: true, glyph_colour: "accent" }
            ]
        }

        function test_look(data) {
            set_state(...data.state)
            const look = AppStore.theme
            compare(findChild(control, "previous_arrow").live, data.prev)
            compare(findChild(control, "next_arrow").live, data.next)
            const diamond = findChild(control, "diamond")
            verify(Qt.colorEqual(diamond.stroke, look[data.stroke]))
            const glyph = findChild(control, "easing_glyph")
            compare(glyph.visible, data.glyph)
            if (data.glyph)
                verify(Qt.colorEqual(glyph.color, look[data.glyph_colour]))
            const outline = diamond.data[0]
            verify(Qt.colorEqual(outline.fillColor, data.fill ? look.accent : "transparent"))
            // A filled diamond's middle shows the accent. The pixels are read
            // from a control made in this state: Qt's software renderer can
            // keep a layered shape's previous fill after it changes, for as
            // long as a loaded machine takes to draw it again, which is no
            // fault of ours. The hollow look is checked on the outline alone.
            if (data.fill) {
                const shown = createTemporaryObject(fresh_control, root)
                shown.kf_state.easing = data.state[0]
                shown.kf_state.prev_tick = data.state[1]
                shown.kf_state.next_tick = data.state[2]
                shown.kf_state.animated = data.state[3]
                shown.kf_state.on_keyframe = data.state[4]
                tryVerify(() => Qt.colorEqual(grabImage(shown).pixel(23, 14), look.accent), 3000, "filled diamond")
            }
        }

        Component {
            id: fresh_control

            KeyframeControl {
                x: 300
                y: 120
                width: 62
                height: 28
            }
        }

        function test_cells_centre_in_a_wider_control() {
            compare(findChild(control, "diamond_cell").x, 14)
            compare(findChild(control, "easing_button").x, 46)
            compare(findChild(control, "diamond").y, 9.5)
            control.width = 100
            compare(findChild(control, "previous_arrow").mapToItem(control, 0, 0).x, 19)
        }

        function test_arrows_jump_and_hand_back_the_keyboard() {
            set_state(0, 120, 480, true, false)
            mouseClick(findChild(control, "previous_arrow"))
            mouseClick(findChild(control, "next_arrow"))
            compare(jump_spy.count, 2)
            compare(jump_spy.signalArguments[0][0], 120)
            compare(jump_spy.signalArguments[1][0], 480)
            compare(AppState.focus_request, 2)
        }

        function test_diamond_toggles_only_while_enabled() {
            mouseClick(findChild(control, "diamond_cell"))
            compare(toggle_spy.count, 1)
            compare(AppState.focus_request, 1)
            control.toggle_enabled = false
            compare(findChild(control, "diamond_cell").opacity, 0.4)
            mouseClick(findChild(control, "diamond_cell"))
            compare(toggle_spy.count, 1)
            // The arrows and the easing button still work.
            set_state(0, 120, 480, true, true)
            mouseClick(findChild(control, "next_arrow"))
            compare(jump_spy.count, 1)
            mouseClick(findChild(control, "easing_button"))
            verify(control.open_popup !== null)
        }

        function test_easing_button_is_inert_without_a_keyframe_here() {
            set_state(0, 120, 480, true, false)
            mouseClick(findChild(control, "easing_button"))
            compare(control.open_popup, null)
        }

        function rows_of(popup) {
            const children = findChild(popup.contentItem, "rows").children
            const rows = []
            for (let i = 0; i < children.length; ++i) {
                if (children[i].current !== undefined)
                    rows.push(children[i])
            }
            return rows
        }

        function test_easing_popup_size_rows_and_pick() {
            set_state(2, -1, -1, true, true)
            mouseClick(findChild(control, "easing_button"))
            const popup = control.open_popup
            tryCompare(popup, "opened", true)
            compare(popup.width, 120)
            compare(popup.height, 136)
            compare(popup.x, -104)
            compare(popup.y, 32)
            const rows = rows_of(popup)
            compare(rows.length, 4)
            const labels = ["Linear", "Ease in", "Ease out", "Ease in & out"]
            for (let i = 0; i < 4; ++i) {
                compare(rows[i].text, labels[i])
                compare(rows[i].mapToItem(popup.contentItem, 0, 0).y, 8 + 26 * i)
                compare(rows[i].width, 104)
                compare(rows[i].current, i === 2)
            }
            // The marking follows the state while the list is open.
            set_state(0, -1, -1, true, false)
            verify(rows[0].current)
            mouseClick(rows[3])
            compare(easing_spy.count, 1)
            compare(easing_spy.signalArguments[0][0], 3)
            tryCompare(control, "open_popup", null)
            compare(AppState.focus_request, 1)
        }

        function test_bezier_marks_no_row() {
            set_state(4, -1, -1, true, true)
            mouseClick(findChild(control, "easing_button"))
            const rows = rows_of(control.open_popup)
            for (const row of rows)
                verify(!row.current)
        }

        function test_press_outside_closes_without_a_report() {
            set_state(1, -1, -1, true, true)
            mouseClick(findChild(control, "easing_button"))
            const first = control.open_popup
            tryCompare(first, "opened", true)
            mouseClick(root, 580, 380)
            tryCompare(control, "open_popup", null)
            compare(easing_spy.count, 0)
            mouseClick(findChild(control, "easing_button"))
            verify(control.open_popup !== null)
            verify(control.open_popup !== first)
        }

        function test_position_row_wiring() {
            compare(findChild(position_row, "x_box").mapToItem(position_row, 0, 0).x, 106)
            compare(findChild(position_row, "y_box").mapToItem(position_row, 0, 0).x, 208)
            const keyframes = findChild(position_row, "keyframes")
            compare(keyframes.mapToItem(position_row, 0, 0).x + keyframes.width, 500)
            compare(position_row.label, "Position")

            const x_input = findChild(findChild(position_row, "x_box"), "number_input")
            mouseClick(findChild(position_row, "x_box"), 40, 14)
            x_input.selectAll()
            keyClick("1")
            keyClick("2")
            keyClick("0")
            keyClick(Qt.Key_Return)
            compare(x_spy.count, 1)
            compare(x_spy.signalArguments[0][0], 120)
            compare(y_spy.count, 0)
            x_spy.clear()

            const y_input = findChild(findChild(position_row, "y_box"), "number_input")
            mouseClick(findChild(position_row, "y_box"), 40, 14)
            y_input.selectAll()
            // Leaving the X box after Enter sends nothing more; the row's own
            // value was never updated, so the box shows 0 again.
            compare(x_spy.count, 0)
            compare(x_input.text, "0")
            keyClick("a")
            keyClick(Qt.Key_Return)
            compare(y_spy.count, 0)
            x_spy.clear()

            position_row.keyframe_state.prev_tick = 240
            mouseClick(findChild(keyframes, "previous_arrow"))
            compare(TimelineStore.playhead, 240)
            compare(x_spy.count, 0)
            position_row.keyframe_enabled = true
            mouseClick(findChild(keyframes, "diamond_cell"))
            compare(row_toggle_spy.count, 1)
        }
    }
}
