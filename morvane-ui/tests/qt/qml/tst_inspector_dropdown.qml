import QtQuick
import QtTest
import Morvane

// The inspectors' dropdown with and without search, the tab header, the
// row caption and the section divider.
Item {
    id: root

    width: 700
    height: 500

    MorvaneDropdown {
        id: dropdown

        readonly property var all: ["DejaVu Sans", "DejaVu Serif", "Noto Sans", "Cantarell"]

        x: 20
        y: 20
        width: 200
        options: all.filter(name => name.toLowerCase().includes(search_text.toLowerCase()))
    }

    InspectorTabHeader {
        id: header

        y: 400
        width: 300
    }

    LabelCell {
        id: label_cell

        x: 400
    }

    InspectorDivider {
        id: divider

        x: 400
        y: 40
        width: 200
    }

    SignalSpy {
        id: selected_spy

        target: dropdown
        signalName: "selected"
    }

    TestCase {
        name: "InspectorDropdown"
        when: windowShown

        function init() {
            dropdown.current_value = ""
            dropdown.searchable = false
            dropdown.placeholder = "Select"
            header.tabs = []
            header.current_tab = 0
            header.width = 300
            selected_spy.clear()
        }

        function cleanup() {
            if (dropdown.open_popup)
                dropdown.open_popup.close()
            AppState.focus_request = 0
            AppStore.theme_index = 2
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

        function test_placeholder_and_value() {
            const text = findChild(dropdown, "value_text")
            compare(text.text, "Select")
            verify(Qt.colorEqual(text.color, AppStore.theme.text_dim))
            dropdown.placeholder = "Custom"
            compare(text.text, "Custom")
            dropdown.current_value = "Noto Sans"
            compare(text.text, "Noto Sans")
            // Its natural width: 8 px padding either side, the value, a 4 px gap and the arrow.
            compare(dropdown.implicitWidth, 8 + text.implicitWidth + 4 + 12 + 8)
            verify(Qt.colorEqual(text.color, AppStore.theme.text_primary))
        }

        function test_open_and_pick() {
            dropdown.current_value = "Noto Sans"
            mouseClick(dropdown)
            const popup = dropdown.open_popup
            tryCompare(popup, "opened", true)
            compare(popup.x, 0)
            compare(popup.y, 32)
            compare(popup.width, 200)
            compare(popup.height, 260)
            const rows = rows_of(popup)
            compare(rows.length, 4)
            verify(rows[2].current)
            // Picking the current entry still reports it.
            mouseClick(rows[2])
            compare(selected_spy.count, 1)
            compare(selected_spy.signalArguments[0][0], "Noto Sans")
            tryCompare(dropdown, "open_popup", null)
            compare(AppState.focus_request, 1)
            // The dropdown never changes its value itself.
            dropdown.current_value = ""
            mouseClick(dropdown)
            tryCompare(dropdown.open_popup, "opened", true)
            mouseClick(rows_of(dropdown.open_popup)[0])
            compare(selected_spy.signalArguments[1][0], "DejaVu Sans")
            compare(dropdown.current_value, "")
        }

        function test_search_filters_and_starts_empty_at_every_opening() {
            dropdown.searchable = true
            mouseClick(dropdown)
            let popup = dropdown.open_popup
            tryCompare(popup, "opened", true)
            const input = findChild(popup.contentItem, "search_input")
            verify(input)
            mouseClick(input)
            keyClick("s")
            keyClick("e")
            keyClick("r")
            compare(dropdown.search_text, "ser")
            compare(rows_of(popup).length, 1)
            keyClick("x")
            compare(rows_of(popup).length, 0)
            popup.close()
            tryCompare(dropdown, "open_popup", null)
            mouseClick(dropdown)
            popup = dropdown.open_popup
            tryCompare(popup, "opened", true)
            compare(dropdown.search_text, "")
            compare(rows_of(popup).length, 4)
        }

        function test_tab_header_data() {
            return [
                { tag: "none", tabs: [], current: 0, active: -1 },
                { tag: "first active", tabs: ["Audio", "Speech to text"], current: 0, active: 0 },
                { tag: "index past the end", tabs: ["Audio", "Speech to text"], current: 2, active: -1 },
                { tag: "negative index", tabs: ["Video", "Animation"], current: -1, active: -1 }
            ]
        }

        function test_tab_header(data) {
            header.tabs = data.tabs
            header.current_tab = data.current
            const strip = findChild(header, "strip")
            const tabs = strip.contentItem.children[1].children
            let widths = 0
            let count = 0
            for (let i = 0; i < tabs.length; ++i) {
                const tab = tabs[i]
                if (tab.active === undefined)
                    continue
                compare(tab.active, tab.index === data.active)
                compare(tab.opacity, tab.index === data.active ? 1 : 0.78)
                widths += tab.width
                ++count
            }
            tryCompare(header, "content_width", count === 0 ? 0 : 16 + widths + 8 * (count - 1) + 16)
            // A click anywhere hands the keyboard back and switches nothing.
            mouseClick(header, 290, 25)
            mouseClick(header, 30, 25)
            compare(AppState.focus_request, 2)
            compare(header.current_tab, data.current)
        }

        function test_tab_header_scrolls_when_too_narrow() {
            header.tabs = ["Text", "Animation", "Tracking", "Text to speech", "AI avatars"]
            header.width = 200
            const strip = findChild(header, "strip")
            const tabs = strip.contentItem.children[1].children
            let last = null
            for (let i = 0; i < tabs.length; ++i) {
                if (tabs[i].index === 4)
                    last = tabs[i]
            }
            // The last caption ends the strip's margin before the content's end.
            tryVerify(() => last.x + last.width + header.fit.edge === header.content_width)
            verify(header.content_width > 200)
            // Dragged far to the left, the strip stops where its right edge
            // meets the content's end; dragged back, at its start.
            // Three drags of 180 px, each in 10 px steps, to the left and
            // then back: more than the 406 px there are to scroll.
            const y = header.y + 25
            const drag = (from, to) => {
                const step = to > from ? 10 : -10
                mousePress(root, from, y)
                for (let x = from + step; x !== to + step; x += step)
                    mouseMove(root, x, y, 10)
                mouseRelease(root, to, y)
                tryVerify(() => !strip.moving)
            }
            for (let i = 0; i < 3; ++i)
                drag(190, 10)
            compare(strip.contentX, header.content_width - 200)
            for (let i = 0; i < 3; ++i)
                drag(10, 190)
            compare(strip.contentX, 0)
        }

        function test_label_cell_and_divider() {
            compare(label_cell.width, 96)
            compare(label_cell.height, 28)
            compare(label_cell.elide, Text.ElideNone)
            verify(label_cell.clip)
            AppStore.theme_index = 1
            verify(Qt.colorEqual(label_cell.color, AppStore.theme.text_secondary))
            compare(divider.height, 1)
            verify(Qt.colorEqual(divider.color, Qt.rgba(1, 1, 1, 18 / 255)))
        }
    }
}
