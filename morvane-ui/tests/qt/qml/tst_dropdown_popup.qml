import QtQuick
import QtTest
import Morvane
import "timers.js" as Timers

// The popup under a stand-in dropdown field that has the members a popup
// reads and opens it as every dropdown does: a fresh popup per opening.
Item {
    id: root

    width: 600
    height: 400

    Rectangle {
        id: dropdown

        property var options: []
        property string current_value
        property bool searchable: false
        property string search_text
        property DropdownPopup open_popup: null
        property int selected_calls: 0

        function selected(text) {
            selected_calls += 1
            current_value = text
        }

        // The dropdown's opening: a new popup every time.
        function open_list() {
            const popup = popup_component.createObject(dropdown, { dropdown: dropdown }) as DropdownPopup
            popup.show()
            return popup
        }

        x: 20
        y: 20
        width: 240
        height: 28
        color: "#333333"
    }

    Component {
        id: popup_component

        DropdownPopup {}
    }

    function options_of(count) {
        const options = []
        for (let i = 0; i < count; ++i)
            options.push("Option " + i)
        return options
    }

    TestCase {
        name: "DropdownPopup"
        when: windowShown

        function init() {
            dropdown.options = root.options_of(20)
            dropdown.current_value = ""
            dropdown.searchable = false
            dropdown.search_text = ""
            dropdown.selected_calls = 0
        }

        function cleanup() {
            if (dropdown.open_popup)
                dropdown.open_popup.close()
            AppStore.theme_index = 2
            mouseMove(root, 590, 390)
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

        function test_a_fresh_popup_on_each_opening() {
            dropdown.searchable = true
            const first = dropdown.open_list()
            tryCompare(first, "opened", true)
            const closed = spy_on(first)
            dropdown.search_text = "Opt"
            findChild(first.contentItem, "list").contentY = 100
            compare(first.scroll_y, -100)

            const second = dropdown.open_list()
            verify(second !== first)
            compare(dropdown.open_popup, second)
            // The old popup closed first and went away.
            compare(closed.count, 1)
            compare(dropdown.search_text, "")
            compare(second.scroll_y, 0)
            compare(findChild(second.contentItem, "search_input").text, "")
            // The new list's search holds the keys from its opening.
            compare(findChild(second.contentItem, "search_input").activeFocus, true)
        }

        // An open list holds the keys: its search from the opening, or the
        // list itself without one. Escape closes it without a choice and
        // gives the keys back to the window.
        function test_the_open_list_holds_the_keys_and_escape_closes_it_data() {
            return [
                { tag: "with a search", searchable: true },
                { tag: "without a search", searchable: false }
            ]
        }

        function test_the_open_list_holds_the_keys_and_escape_closes_it(data) {
            dropdown.searchable = data.searchable
            dropdown.options = ["Mono", "Sans"]
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            verify(popup.activeFocus)
            const input = findChild(popup.contentItem, "search_input")
            if (data.searchable) {
                verify(input.activeFocus)
                keyClick("m")
                keyClick("o")
                compare(dropdown.search_text, "mo")
            } else {
                compare(input, null)
            }
            const before = AppState.focus_request
            keyClick(Qt.Key_Escape)
            compare(dropdown.open_popup, null)
            compare(dropdown.selected_calls, 0)
            compare(AppState.focus_request, before + 1)
        }

        function spy_on(popup) {
            const spy = createTemporaryObject(spy_component, root)
            spy.target = popup
            spy.signalName = "closed"
            return spy
        }

        Component {
            id: spy_component

            SignalSpy {}
        }

        function test_frame_and_rows_data() {
            return [
                { tag: "list", searchable: false, list_y: 8, list_height: 244 },
                { tag: "with search", searchable: true, list_y: 42, list_height: 210 }
            ]
        }

        function test_frame_and_rows(data) {
            dropdown.searchable = data.searchable
            dropdown.options = ["Linear", "Ease in"]
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            compare(popup.width, 240)
            compare(popup.height, 260)
            compare(popup.x, 0)
            compare(popup.y, 32)
            compare(popup.list_width, 224)
            compare(popup.list_height, data.list_height)
            const rows = rows_of(popup)
            compare(rows.length, 2)
            for (let i = 0; i < rows.length; ++i) {
                compare(rows[i].height, 26)
                compare(rows[i].width, 224)
                compare(rows[i].y, 26 * i)
                compare(rows[i].index, i)
            }
            compare(popup.content_height, 52)
            const origin = rows[0].mapToItem(popup.contentItem, 0, 0)
            compare(origin.x, 8)
            compare(origin.y, data.list_y)
        }

        function test_picking_sets_the_value_closes_and_refocuses_once_data() {
            return [
                { tag: "another option", current: "Option 1", pick: 3 },
                { tag: "the current option", current: "Option 3", pick: 3 }
            ]
        }

        function test_picking_sets_the_value_closes_and_refocuses_once(data) {
            dropdown.current_value = data.current
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            const closed = spy_on(popup)
            const before = AppState.focus_request
            const row = rows_of(popup)[data.pick]
            mouseClick(row)
            compare(dropdown.selected_calls, 1)
            compare(dropdown.current_value, "Option " + data.pick)
            compare(closed.count, 1)
            compare(dropdown.open_popup, null)
            compare(AppState.focus_request, before + 1)
            wait(50)
            compare(AppState.focus_request, before + 1)
            compare(dropdown.selected_calls, 1)
        }

        function test_current_rows_are_marked() {
            AppStore.theme_index = 0
            dropdown.options = ["A", "B", "A"]
            dropdown.current_value = "A"
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            const rows = rows_of(popup)
            compare(rows.map((row) => row.current), [true, false, true])
            verify(Qt.colorEqual(rows[0].color, Qt.rgba(0, 229 / 255, 199 / 255, 0.12)))
            // The current tint wins over the hover tint.
            mouseMove(rows[0], 50, 13)
            verify(Qt.colorEqual(rows[0].color, Qt.rgba(0, 229 / 255, 199 / 255, 0.12)))
            mouseMove(rows[1], 50, 13)
            verify(Qt.colorEqual(rows[1].color, Qt.rgba(1, 1, 1, 16 / 255)))
            dropdown.current_value = "B"
            compare(rows.map((row) => row.current), [false, true, false])
        }

        function test_a_click_outside_closes_without_a_choice() {
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            const before = AppState.focus_request
            mouseClick(root, 500, 350)
            compare(dropdown.open_popup, null)
            compare(dropdown.selected_calls, 0)
            compare(AppState.focus_request, before)
        }

        function test_search_text_linked_both_ways() {
            dropdown.searchable = true
            dropdown.search_text = "left over"
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            const input = findChild(popup.contentItem, "search_input")
            const field = input.parent.parent
            const placeholder = input.parent.children[1]
            compare(input.text, "")
            compare(placeholder.text, "Search")
            // The search holds the keys from the opening.
            compare(field.border.width, 1)
            input.focus = false
            compare(field.border.width, 0)

            mouseClick(input)
            verify(input.activeFocus)
            compare(field.border.width, 1)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(dropdown.search_text, "ab")
            compare(placeholder.text, "")

            // The host writes the text after the user typed: it shows.
            dropdown.search_text = "xyz"
            compare(input.text, "xyz")
            keyClick(Qt.Key_Backspace)
            compare(dropdown.search_text, "xy")
            dropdown.search_text = ""
            compare(input.text, "")
            compare(placeholder.text, "Search")
            dropdown.search_text = "   "
            compare(placeholder.text, "")
        }

        function test_typing_refilters_the_rows() {
            dropdown.searchable = true
            dropdown.options = Qt.binding(() => root.options_of(20).filter((text) => text.indexOf(dropdown.search_text) >= 0))
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            compare(rows_of(popup).length, 20)
            mouseClick(findChild(popup.contentItem, "search_input"))
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_2)
            compare(dropdown.search_text, "12")
            tryCompare(popup, "content_height", 26)
            compare(popup.vertical_bar, null)
        }

        function test_the_bar_fades_in_on_opening_and_out_1100_ms_later_data() {
            return [
                { tag: "shown right after it was built", settle: false },
                { tag: "shown after its rows were laid out", settle: true }
            ]
        }

        function test_the_bar_fades_in_on_opening_and_out_1100_ms_later(data) {
            const popup = popup_component.createObject(dropdown, { dropdown: dropdown }) as DropdownPopup
            if (data.settle) {
                // Everything laid out before the popup watches it.
                wait(100)
                compare(popup.content_height, 520)
            }
            const start = Date.now()
            popup.show()
            verify(popup.vertical_bar !== null)
            compare(popup.scroll_activity, true)
            compare(popup.hide_timer_running, true)
            verify(popup.bar_opacity < 1)
            tryCompare(popup, "bar_opacity", 1, 3000)
            tryVerify(() => popup.bar_opacity < 1, 3000)
            const fade_start = Date.now() - start
            verify(fade_start >= Timers.earliest(1100), "fading began after " + fade_start + " ms")
            tryCompare(popup, "bar_opacity", 0, 3000)
            // The 200 ms fade ends on a frame, so allow one frame's slack.
            const gone = Date.now() - start
            verify(gone >= Timers.earliest(1100) + 180, "transparent after " + gone + " ms")
            compare(popup.scroll_activity, false)
            compare(popup.hide_timer_running, false)
            // Present but transparent while the list overflows.
            verify(popup.vertical_bar !== null)
            popup.close()
        }

        function test_scrolling_and_hovering_show_the_bar() {
            const popup = dropdown.open_list()
            tryCompare(popup, "bar_opacity", 0, 3000)
            const bar = popup.vertical_bar
            // A wheel step over the list.
            mouseWheel(rows_of(popup)[1], 50, 10, 0, -120)
            tryVerify(() => popup.scroll_y < 0)
            compare(popup.scroll_activity, true)
            tryCompare(popup, "bar_opacity", 1, 3000)
            tryCompare(popup, "bar_opacity", 0, 3000)

            // The pointer on the transparent bar holds it visible.
            mouseMove(bar, 5, 200)
            compare(popup.bars_engaged, true)
            tryCompare(popup, "bar_opacity", 1, 3000)
            wait(1300)
            compare(popup.bar_opacity, 1)
            mouseMove(root, 590, 390)
            tryCompare(popup, "bar_opacity", 0, 3000)

            // Dragging the thumb scrolls the list.
            const before = popup.scroll_y
            mousePress(bar, 5, bar.thumb.offset + 10)
            mouseMove(bar, 5, bar.thumb.offset + 40)
            verify(popup.scroll_y < before)
            compare(popup.vertical_bar_pressed, true)
            mouseRelease(bar, 5, bar.thumb.offset + 10)
        }

        function test_each_scroll_step_restarts_the_hide_timer() {
            const popup = dropdown.open_list()
            const list = findChild(popup.contentItem, "list")
            tryCompare(popup, "bar_opacity", 1, 3000)
            wait(700)
            list.contentY = 40
            const last_step = Date.now()
            // Whether the bar is still opaque here depends on how late the
            // wait came back; that the step counts as activity does not.
            compare(popup.scroll_activity, true)
            tryVerify(() => popup.bar_opacity < 1, 3000)
            const shown = Date.now() - last_step
            verify(shown >= Timers.earliest(1100), "fading began " + shown + " ms after the last step")
        }

        function test_a_shrinking_list_scrolls_back_into_range() {
            dropdown.searchable = true
            dropdown.options = Qt.binding(() => root.options_of(20).filter((text) => text.indexOf(dropdown.search_text) >= 0))
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            findChild(popup.contentItem, "list").contentY = 310
            compare(popup.scroll_y, -310)
            dropdown.search_text = "Option 1"
            tryCompare(popup, "content_height", 11 * 26)
            tryCompare(popup, "scroll_y", -(11 * 26 - 210))
            dropdown.search_text = "Option 2"
            tryCompare(popup, "scroll_y", 0)
        }

        function test_a_list_that_fits_never_has_a_bar() {
            dropdown.options = root.options_of(9)
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            compare(popup.vertical_overflow, false)
            compare(popup.vertical_bar, null)
            mouseWheel(rows_of(popup)[1], 50, 10, 0, -120)
            compare(popup.scroll_y, 0)
            compare(popup.vertical_bar, null)
            // More options while it is open bring the bar.
            dropdown.options = root.options_of(12)
            tryVerify(() => popup.vertical_bar !== null)
            compare(popup.scroll_activity, true)
        }

        function test_long_text_is_elided_with_its_full_label() {
            dropdown.options = ["A family whose name is far, far too long to fit into the popup's row"]
            const popup = dropdown.open_list()
            tryCompare(popup, "opened", true)
            const label = rows_of(popup)[0].children[0]
            compare(label.elide, Text.ElideRight)
            verify(label.truncated)
            compare(label.Accessible.name, dropdown.options[0])
        }
    }
}
