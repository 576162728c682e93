import QtQuick
import QtTest
import Morvane

// The shared inspector rows: the slider row's live and final reports, typed
// entry and reset; the number box's commits; the jump arrows.
Item {
    id: root

    width: 600
    height: 400

    SliderRow {
        id: slider_row

        // 422 wide: the slider cell is 422 - 96 - 62 - 20 - 3 x 10 = 214, so
        // the thumb travels 200 px.
        width: 422
        label: "Opacity"
        minimum: 0
        maximum: 100
        value: 20
    }

    NumberBox {
        id: number_box

        y: 60
        label: "X"
    }

    TextInput {
        id: elsewhere

        y: 120
        width: 100
        height: 20
    }

    JumpArrow {
        id: arrow

        x: 200
        y: 60
        height: 28
    }

    SignalSpy {
        id: changed_spy

        target: slider_row
        signalName: "changed"
    }

    SignalSpy {
        id: committed_spy

        target: slider_row
        signalName: "committed"
    }

    SignalSpy {
        id: edited_spy

        target: number_box
        signalName: "edited"
    }

    SignalSpy {
        id: jump_spy

        target: arrow
        signalName: "jump"
    }

    function type_text(text) {
        for (const c of text)
            testcase.keyClick(c)
    }

    TestCase {
        id: testcase

        name: "InspectorWidgets"
        when: windowShown

        readonly property Item slider: findChild(slider_row, "slider")
        readonly property Item value_input: findChild(slider_row, "value_input")
        readonly property Item number_input: findChild(number_box, "number_input")

        function init() {
            slider_row.minimum = 0
            slider_row.maximum = 100
            slider_row.step = 1
            slider_row.decimals = 0
            slider_row.reset_value = 0
            slider_row.show_keyframes = false
            slider_row.value = 20
            number_box.value = 0
            arrow.target = -1
            arrow.forward = false
            elsewhere.forceActiveFocus()
            tryCompare(slider, "width", 214)
            changed_spy.clear()
            committed_spy.clear()
            edited_spy.clear()
            jump_spy.clear()
        }

        function cleanup() {
            AppState.focus_request = 0
            TimelineStore.playhead = 0
        }

        // The thumb's centre in the slider cell for the row's value.
        function thumb_centre() {
            return slider.fill_width + 7
        }

        function test_drag_reports_live_values_and_commits_once() {
            const serial = AppState.focus_request
            const start = thumb_centre()
            mousePress(slider, start, 14)
            // A press on the thumb keeps the value.
            compare(changed_spy.count, 0)
            // 200 px of travel for 100: 40 more is 80 px.
            for (let i = 1; i <= 8; ++i)
                mouseMove(slider, start + 10 * i, 14, -1, Qt.LeftButton)
            compare(changed_spy.count, 8)
            compare(committed_spy.count, 0)
            fuzzyCompare(changed_spy.signalArguments[7][0], 60, 1e-6)
            mouseRelease(slider, start + 80, 14)
            compare(committed_spy.count, 1)
            fuzzyCompare(committed_spy.signalArguments[0][0], 60, 1e-6)
            compare(AppState.focus_request, serial + 1)
            compare(value_input.text, "60")
        }

        // A value published while the pointer holds the thumb (an earlier
        // edit coming back) neither moves the thumb nor becomes what the
        // release commits.
        function test_a_publish_during_a_drag_keeps_the_thumb() {
            const start = thumb_centre()
            mousePress(slider, start, 14)
            mouseMove(slider, start + 40, 14, -1, Qt.LeftButton)
            fuzzyCompare(slider.slider_value, 40, 1e-6)
            slider_row.value = 30
            fuzzyCompare(slider.slider_value, 40, 1e-6)
            compare(value_input.text, "40")
            mouseRelease(slider, start + 40, 14)
            compare(committed_spy.count, 1)
            fuzzyCompare(committed_spy.signalArguments[0][0], 40, 1e-6)
            // Once let go, the row follows its value again.
            slider_row.value = 40
            slider_row.value = 35
            compare(slider.slider_value, 35)
        }

        function test_halo_follows_the_slider_state() {
            compare(slider.slider_state, 0)
            tryCompare(slider, "halo_size", 0)
            mousePress(slider, thumb_centre(), 14)
            compare(slider.slider_state, 1)
            tryCompare(slider, "halo_size", 26)
            mouseRelease(slider, thumb_centre(), 14)
            // Released, the slider keeps the keyboard (the window takes it back).
            compare(slider.slider_state, 2)
            tryCompare(slider, "halo_size", 22)
            elsewhere.forceActiveFocus()
            mouseMove(root, 590, 390)
            compare(slider.slider_state, 0)
            tryCompare(slider, "halo_size", 0)
        }

        function test_press_on_the_track_jumps_then_drags_from_there() {
            mousePress(slider, 107, 14)
            compare(changed_spy.count, 1)
            compare(changed_spy.signalArguments[0][0], 50)
            mouseMove(slider, 127, 14, -1, Qt.LeftButton)
            fuzzyCompare(changed_spy.signalArguments[1][0], 60, 1e-6)
            mouseRelease(slider, 127, 14)
            compare(committed_spy.count, 1)
        }

        function test_a_value_beyond_the_range_pins_the_thumb_but_shows_as_is() {
            slider_row.value = 150
            compare(slider.slider_value, 100)
            compare(findChild(slider_row, "thumb").x, 200)
            compare(value_input.text, "150")
            compare(changed_spy.count, 0)
            slider_row.minimum = 10
            slider_row.maximum = 5
            slider_row.value = 7
            compare(slider.slider_value, 10)
            compare(findChild(slider_row, "thumb").x, 0)
        }

        // Whatever was typed, the box then shows the row's value: the edit's
        // value once it comes back, the old one while the embedding
        // component's clamp leaves the value as it was.
        function test_typed_entry_data() {
            return [
                { tag: "number beyond the range", text: "150", commits: [150], shown: "20" },
                { tag: "fraction", text: "-2.75e1", commits: [-27.5], shown: "20" },
                { tag: "words", text: "abc", commits: [], shown: "20" },
                { tag: "infinity", text: "inf", commits: [], shown: "20" },
                { tag: "empty", text: "", commits: [], shown: "20" }
            ]
        }

        function test_typed_entry(data) {
            mouseClick(findChild(slider_row, "value_box"))
            verify(value_input.activeFocus)
            value_input.selectAll()
            if (data.text === "")
                keyClick(Qt.Key_Delete)
            else
                root.type_text(data.text)
            compare(committed_spy.count, 0)
            keyClick(Qt.Key_Return)
            compare(committed_spy.count, data.commits.length)
            if (data.commits.length > 0)
                compare(committed_spy.signalArguments[0][0], data.commits[0])
            compare(value_input.text, data.shown)
            compare(changed_spy.count, 0)
        }

        function test_leaving_commits_only_what_enter_did_not() {
            mouseClick(findChild(slider_row, "value_box"))
            value_input.selectAll()
            root.type_text("42")
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            // Enter sent it; leaving does not send it again.
            compare(committed_spy.count, 1)
            compare(committed_spy.signalArguments[0][0], 42)

            // Typing again and leaving without Enter commits once.
            mouseClick(findChild(slider_row, "value_box"))
            value_input.selectAll()
            root.type_text("43")
            elsewhere.forceActiveFocus()
            compare(committed_spy.count, 2)
            compare(committed_spy.signalArguments[1][0], 43)

            // Entering and leaving the box without typing sends nothing, Enter
            // there neither: the box shows the value rounded.
            slider_row.value = 20.4
            mouseClick(findChild(slider_row, "value_box"))
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(committed_spy.count, 2)
        }

        function test_an_outside_change_replaces_typed_text() {
            mouseClick(findChild(slider_row, "value_box"))
            value_input.selectAll()
            root.type_text("77")
            slider_row.value = 30
            compare(value_input.text, "30")
        }

        function test_format_data() {
            return [
                { tag: "one decimal", decimals: 1, value: 2.25, text: "2.3" },
                { tag: "whole, negative half", decimals: 0, value: -2.5, text: "-3" },
                { tag: "two decimals, no trailing zero", decimals: 2, value: 1.5, text: "1.5" },
                { tag: "any other count is two", decimals: 5, value: 0.125, text: "0.13" }
            ]
        }

        function test_format(data) {
            slider_row.minimum = -10
            slider_row.decimals = data.decimals
            slider_row.value = data.value
            compare(value_input.text, data.text)
        }

        function test_arrow_keys_report_live_and_commit_on_release() {
            slider_row.maximum = 1
            slider_row.step = 0.1
            slider_row.decimals = 2
            slider_row.value = 0.95
            mousePress(slider, thumb_centre(), 14)
            mouseRelease(slider, thumb_centre(), 14)
            committed_spy.clear()
            const serial = AppState.focus_request
            // A key steps by the row's step, 0.1, held to the range.
            keyPress(Qt.Key_Right)
            compare(changed_spy.count, 1)
            fuzzyCompare(changed_spy.signalArguments[0][0], 1, 1e-6)
            compare(committed_spy.count, 0)
            keyRelease(Qt.Key_Right)
            compare(committed_spy.count, 1)
            fuzzyCompare(committed_spy.signalArguments[0][0], 1, 1e-6)
            compare(AppState.focus_request, serial + 1)
            keyClick(Qt.Key_Left)
            fuzzyCompare(changed_spy.signalArguments[1][0], 0.9, 1e-6)
            keyClick(Qt.Key_Home)
            compare(changed_spy.signalArguments[2][0], 0)
            keyClick(Qt.Key_End)
            compare(changed_spy.signalArguments[3][0], 1)
            // At the end already: nothing new to report, but the release commits.
            keyClick(Qt.Key_End)
            compare(changed_spy.count, 4)
            compare(committed_spy.count, 5)
        }

        function test_without_a_step_the_keys_pass_on() {
            slider_row.step = 0
            mousePress(slider, thumb_centre(), 14)
            mouseRelease(slider, thumb_centre(), 14)
            committed_spy.clear()
            keyClick(Qt.Key_Right)
            compare(changed_spy.count, 0)
            compare(committed_spy.count, 1)
        }

        // Through the interface Qt's accessibility bridge uses: the slider
        // reports a hundredth of its 0..1 range as its step, while its steps
        // move by the row's step of 1, held to the range. Each step or
        // value set is a whole gesture: reported, then committed.
        function test_assistive_steps_and_values_commit() {
            slider_row.maximum = 1
            slider_row.value = 0.5
            const seen = assistive.describe(slider)
            compare(seen.role, Accessible.Slider)
            compare(seen.value, 0.5)
            compare(seen.minimum, 0)
            compare(seen.maximum, 1)
            compare(seen.step, 0.01)
            verify(assistive.act(slider, "increase"))
            compare(changed_spy.count, 1)
            compare(changed_spy.signalArguments[0][0], 1)
            compare(committed_spy.count, 1)
            compare(committed_spy.signalArguments[0][0], 1)
            compare(assistive.describe(slider).value, 1)
            verify(assistive.act(slider, "decrease"))
            compare(changed_spy.signalArguments[1][0], 0)
            compare(committed_spy.signalArguments[1][0], 0)
            // A value set goes through the clamp.
            verify(assistive.set_value(slider, 7))
            compare(changed_spy.signalArguments[2][0], 1)
            compare(committed_spy.signalArguments[2][0], 1)
            compare(assistive.describe(slider).value, 1)
            // The value it already has is no gesture.
            verify(assistive.set_value(slider, 1))
            compare(changed_spy.count, 3)
            compare(committed_spy.count, 3)
            // None of it took the keyboard back to the window.
            compare(AppState.focus_request, 0)
        }

        function test_caption_click_and_double_click_data() {
            return [
                { tag: "default reset", reset: 0 },
                { tag: "row's reset", reset: 100 }
            ]
        }

        function test_caption_click_and_double_click(data) {
            slider_row.reset_value = data.reset
            const serial = AppState.focus_request
            mouseClick(findChild(slider_row, "caption"))
            compare(AppState.focus_request, serial + 1)
            compare(committed_spy.count, 0)
            mouseDoubleClickSequence(findChild(slider_row, "caption"))
            compare(committed_spy.count, 1)
            compare(committed_spy.signalArguments[0][0], data.reset)
        }

        function test_keyframe_control_comes_and_goes() {
            verify(!findChild(slider_row, "diamond_cell"))
            slider_row.show_keyframes = true
            const control = findChild(slider_row, "diamond_cell")
            verify(control)
            tryCompare(slider, "width", 214 - 62 - 10)
            slider_row.keyframe_state.prev_tick = 90
            mouseClick(findChild(slider_row, "previous_arrow"))
            compare(TimelineStore.playhead, 90)
            slider_row.show_keyframes = false
            tryVerify(() => !findChild(slider_row, "diamond_cell"))
        }

        function test_number_box_commits_data() {
            return [
                { tag: "fraction", text: "12.7", edited: 12.7 },
                { tag: "minus", text: "-2", edited: -2 },
                { tag: "plus", text: "+3", edited: 3 },
                { tag: "leading point", text: ".5", edited: 0.5 },
                { tag: "trailing point", text: "5.", edited: 5 },
                { tag: "exponent", text: "1e2", edited: 100 },
                { tag: "words", text: "abc", edited: undefined },
                { tag: "blank before", text: " 5", edited: 5 },
                { tag: "blank after", text: "5 ", edited: 5 },
                { tag: "blank inside", text: "5 5", edited: undefined },
                { tag: "comma", text: "1,5", edited: undefined },
                { tag: "infinity", text: "inf", edited: undefined },
                { tag: "beyond single precision", text: "1e39", edited: undefined }
            ]
        }

        function test_number_box_commits(data) {
            number_box.value = 4
            mouseClick(number_box, 4, 14)
            verify(number_input.activeFocus)
            number_input.selectAll()
            root.type_text(data.text)
            keyClick(Qt.Key_Return)
            if (data.edited === undefined) {
                compare(edited_spy.count, 0)
            } else {
                compare(edited_spy.count, 1)
                fuzzyCompare(edited_spy.signalArguments[0][0], data.edited, 1e-5)
            }
            // The box shows the value again, whatever was typed.
            compare(number_input.text, "4")
        }

        function test_number_box_shows_what_the_handler_left() {
            const take = v => number_box.value = v
            number_box.edited.connect(take)
            mouseClick(number_box, 4, 14)
            number_input.selectAll()
            root.type_text("12.7")
            keyClick(Qt.Key_Return)
            number_box.edited.disconnect(take)
            compare(number_input.text, "13")
        }

        // The box shows the value rounded: leaving it, or Enter, without
        // typing reports nothing (12.4 would become 12); what is typed is
        // reported once, and the box shows the value again.
        function test_number_box_reports_only_what_was_typed() {
            number_box.value = 12.4
            compare(number_input.text, "12")
            mouseClick(number_box, 40, 14)
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(edited_spy.count, 0)
            mouseClick(number_box, 40, 14)
            number_input.selectAll()
            root.type_text("5")
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(edited_spy.count, 1)
            compare(edited_spy.signalArguments[0][0], 5)
            compare(number_input.text, "12")
            // An undo or another writer: the box follows, and leaving it
            // still reports nothing.
            number_box.value = -3.5
            compare(number_input.text, "-4")
            mouseClick(number_box, 40, 14)
            elsewhere.forceActiveFocus()
            compare(edited_spy.count, 1)
        }

        function test_number_box_outside_change_replaces_typing() {
            mouseClick(number_box, 40, 14)
            number_input.selectAll()
            root.type_text("99")
            number_box.value = 7
            compare(number_input.text, "7")
        }

        // A box's own undo holds only the typing since the box last showed
        // the value. A value typed and applied comes back reading like the
        // typing; typing after it is taken back to it, never further, and the
        // undo that takes back the last of it leaves nothing typed and
        // nothing for a redo to bring back to be reported.
        function test_undo_stops_at_the_value_the_box_last_showed_data() {
            return [{ tag: "number box", number: true }, { tag: "slider row's value", number: false }]
        }
        function test_undo_stops_at_the_value_the_box_last_showed(data) {
            const owner = data.number ? number_box : slider_row
            const input = data.number ? number_input : value_input
            const reports = data.number ? edited_spy : committed_spy
            const report = data.number ? number_box.edited : slider_row.committed
            const take = v => owner.value = v
            report.connect(take)
            owner.value = 4
            input.forceActiveFocus()
            input.selectAll()
            root.type_text("77")
            keyClick(Qt.Key_Return)
            report.disconnect(take)
            compare(reports.count, 1)
            compare(input.text, "77")
            verify(!input.typed)

            keyClick(Qt.Key_End)
            root.type_text("8")
            verify(input.typed)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(input.text, "77", "the undo went past the value the box showed")
            verify(!input.typed, "the value given back counts as typed")
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(input.text, "77")
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(input.text, "77", "a redo brought the discarded typing back")
            verify(!input.typed)
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(reports.count, 1, "the discarded typing was reported")
        }

        function test_number_box_focus_look() {
            tryVerify(() => number_box.border.width === 0)
            tryVerify(() => Qt.colorEqual(number_box.color, "#1a1a1a"))
            mouseClick(number_box, 40, 14)
            tryVerify(() => number_box.border.width === 1)
            tryVerify(() => Qt.colorEqual(number_box.color, "#202020"))
        }

        function test_jump_arrow_data() {
            return [
                { tag: "no keyframe", target: -1, jumps: 0 },
                { tag: "keyframe at zero", target: 0, jumps: 1 },
                { tag: "keyframe ahead", target: 480, jumps: 1 }
            ]
        }

        function test_jump_arrow(data) {
            arrow.target = data.target
            const serial = AppState.focus_request
            mouseClick(arrow)
            compare(jump_spy.count, data.jumps)
            compare(AppState.focus_request, serial + data.jumps)
            if (data.jumps > 0)
                compare(jump_spy.signalArguments[0][0], data.target)
            mouseMove(arrow, 7, 14)
            const fill = findChild(arrow, "hover_fill")
            compare(Qt.colorEqual(fill.color, "transparent"), data.target < 0)
        }
    }
}
