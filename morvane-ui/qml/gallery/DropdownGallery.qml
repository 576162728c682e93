pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// Three dropdown popups open at once, for the screenshots: a short list, a
// long one with its scroll bar shown, and a searchable one. The fields are
// plain stand-ins with the members a popup reads.
Rectangle {
    id: gallery

    readonly property theme look: AppStore.theme
    // The screenshot waits for the bars to finish fading in.
    readonly property bool screenshot_ready: long_field.open_popup !== null && search_field.open_popup !== null
                                             && long_field.open_popup.bar_opacity === 1
                                             && search_field.open_popup.bar_opacity === 1

    color: look.window_background

    component Field: Rectangle {
        id: field

        property var options: []
        property string current_value
        property bool searchable: false
        property string search_text
        property DropdownPopup open_popup: null

        function selected(text) {
            current_value = text
        }

        y: 40
        width: 220
        height: 28
        radius: gallery.look.radius_sm
        color: gallery.look.panel_header_background

        MorvaneText {
            x: gallery.look.space_sm
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: field.current_value
        }
    }

    Component {
        id: popup_component

        DropdownPopup {}
    }

    Field {
        id: short_field

        x: 40
        options: ["Linear", "Ease in"]
        current_value: "Ease in"
    }

    Field {
        id: long_field

        x: 290
        options: ["0.1x", "0.25x", "0.5x", "0.75x", "1x", "1.25x", "1.5x", "2x", "3x", "4x", "5x", "6x", "8x",
            "10x", "12x", "16x", "20x", "32x", "50x", "100x"]
        current_value: "1x"
    }

    Field {
        id: search_field

        x: 540
        searchable: true
        options: ["DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "A family whose name is far too long to fit",
            "Cantarell", "Liberation Mono", "Liberation Sans", "Liberation Serif", "Noto Sans", "Noto Serif",
            "Source Code Pro"]
        current_value: "DejaVu Serif"
    }

    function open_all() {
        for (const field of [short_field, long_field, search_field])
            (popup_component.createObject(field, { dropdown: field }) as DropdownPopup).show()
    }

    // Popups open in a window: wait until the screen is in one.
    Timer {
        interval: 0
        running: true
        onTriggered: gallery.open_all()
    }
}
