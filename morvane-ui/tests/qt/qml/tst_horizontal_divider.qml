import QtQuick
import QtTest
import Morvane

Item {
    width: 300
    height: 40

    HorizontalDivider {
        id: divider

        width: 300
        y: 39
    }

    TestCase {
        name: "HorizontalDivider"
        when: windowShown

        function cleanup() {
            AppStore.theme_index = 2
        }

        function test_recolours_with_the_theme_data() {
            return [
                { tag: "Graphite", index: 0, colour: "#161616" },
                { tag: "Ember", index: 1, colour: "#1e1915" },
                { tag: "Dark blue", index: 2, colour: "#12161f" }
            ]
        }

        function test_recolours_with_the_theme(data) {
            AppStore.theme_index = data.index
            compare(divider.height, 1)
            compare(divider.x, 0)
            verify(Qt.colorEqual(divider.color, data.colour))
            // The drawn line, not only the property.
            var image = grabImage(divider)
            verify(Qt.colorEqual(image.pixel(150, 0), data.colour))
        }
    }
}
