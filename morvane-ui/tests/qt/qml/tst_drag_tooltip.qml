import QtQuick
import QtTest
import Morvane

Item {
    width: 400
    height: 100

    DragTooltip {
        id: tooltip

        x: 30
        y: 40
    }

    VerticalDivider {
        id: divider

        x: 300
        height: 80
    }

    TestCase {
        name: "DragTooltip"
        when: windowShown

        readonly property Item label: tooltip.children[0]

        function cleanup() {
            AppStore.theme_index = 2
        }

        function test_bubble_wraps_the_text_data() {
            return [
                { tag: "timecode", text: "00:00:01:12" },
                { tag: "empty", text: "" },
                { tag: "long, never wrapped", text: "Track 3  +00:00:12:04  a long clip name that stays on one line" }
            ]
        }

        function test_bubble_wraps_the_text(data) {
            tooltip.text = data.text
            compare(tooltip.width, label.implicitWidth + 12)
            compare(tooltip.height, label.implicitHeight + 6)
            compare(label.x, 6)
            compare(label.y, 3)
            compare(label.lineCount, 1)
            if (data.text === "")
                compare(tooltip.width, 12)
            verify(label.implicitHeight > 0)
            compare(tooltip.x, 30)
            compare(tooltip.y, 40)
        }

        function test_bubble_colour_and_text_as_written() {
            tooltip.text = "<b>x</b>"
            compare(label.textFormat, Text.PlainText)
            verify(Qt.colorEqual(tooltip.color, Qt.rgba(0, 0, 0, 208 / 255)))
            verify(Qt.colorEqual(label.color, "#ffffff"))
            compare(tooltip.radius, 4)
        }

        function test_divider_follows_the_theme_data() {
            return [
                { tag: "Graphite", index: 0, colour: "#161616" },
                { tag: "Ember", index: 1, colour: "#1e1915" },
                { tag: "Dark blue", index: 2, colour: "#12161f" }
            ]
        }

        function test_divider_follows_the_theme(data) {
            AppStore.theme_index = data.index
            compare(divider.width, 1)
            compare(divider.height, 80)
            const image = grabImage(divider)
            verify(Qt.colorEqual(image.pixel(0, 40), data.colour))
        }
    }
}
