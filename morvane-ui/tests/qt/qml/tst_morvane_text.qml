import QtQuick
import QtTest
import Morvane

Item {
    id: root

    width: 400
    height: 200

    MorvaneText {
        id: markup

        text: "<b>x</b><img src=\"file:///etc/hostname\">"
    }

    Text {
        id: plain

        text: markup.text
        textFormat: Text.PlainText
        font: markup.font
    }

    Text {
        id: rich

        text: markup.text
        textFormat: Text.RichText
        font: markup.font
    }

    // A text left to the platform's default font.
    Text {
        id: platform_default

        text: "x"
    }

    MorvaneText {
        id: own_colour

        text: "accent"
        color: AppStore.theme.accent
        mono: true
    }

    TestCase {
        name: "MorvaneText"
        when: windowShown

        function cleanup() {
            AppStore.theme_index = 2
        }

        function test_markup_is_shown_as_typed() {
            compare(markup.textFormat, Text.PlainText)
            compare(markup.text, "<b>x</b><img src=\"file:///etc/hostname\">")
            // Laid out as the literal characters, not as a bold x and a picture.
            compare(markup.implicitWidth, plain.implicitWidth)
            verify(rich.implicitWidth < plain.implicitWidth / 2)
            compare(markup.lineCount, 1)
        }

        function test_defaults_follow_the_theme_data() {
            return [
                { tag: "Graphite", index: 0, text: "#ffffff" },
                { tag: "Ember", index: 1, text: "#f4ede3" },
                { tag: "Dark blue", index: 2, text: "#eef0f4" },
                { tag: "out of range", index: 7, text: "#eef0f4" }
            ]
        }

        function test_defaults_follow_the_theme(data) {
            AppStore.theme_index = data.index
            verify(Qt.colorEqual(markup.color, data.text))
            compare(markup.font.pixelSize, 13)
            compare(markup.font.weight, Font.Normal)
            // No palette names an interface family: the platform's stays.
            verify(platform_default.font.family !== "monospace")
            compare(markup.font.family, platform_default.font.family)
        }

        function test_an_own_colour_survives_a_theme_switch() {
            AppStore.theme_index = 0
            verify(Qt.colorEqual(own_colour.color, "#00e5c7"))
            AppStore.theme_index = 1
            verify(Qt.colorEqual(own_colour.color, "#ffb454"))
            compare(own_colour.font.family, "monospace")
            // Switched off, the text goes back to the platform's family.
            own_colour.mono = false
            compare(own_colour.font.family, platform_default.font.family)
            own_colour.mono = true
            compare(own_colour.font.family, "monospace")
        }

        function test_a_style_sets_size_and_weight() {
            markup.text_style = AppStore.theme.typography.display
            compare(markup.font.pixelSize, 15)
            compare(markup.font.weight, Font.DemiBold)
            markup.text_style = AppStore.theme.typography.body
        }
    }
}
