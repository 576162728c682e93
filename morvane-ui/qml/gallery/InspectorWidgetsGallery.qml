pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The shared inspector widgets in their states, for the screenshots: tab
// headers, slider rows (in range, beyond it, with keyframes, with the
// keyboard on the slider), a position row, the keyframe control for each
// keyframe situation with its easing list open, and the dropdowns, one of
// them open with its search field.
Rectangle {
    id: gallery

    readonly property theme look: AppStore.theme
    // The slider that has the keyboard, once given it.
    property var focused_slider: null
    // Waits for the popups to open and for the list's bar and the slider's
    // halo to finish growing: each ends on a frame of its own.
    readonly property bool screenshot_ready: font_dropdown.open_popup !== null && easing_control.open_popup !== null
                                             && font_dropdown.open_popup.bar_opacity === 1
                                             && focused_slider !== null && focused_slider.halo_size === 22

    color: look.panel_background

    // Writes a keyframe state into `target[name]`, field by field.
    function set_state(target, name, easing, prev_tick, next_tick, animated, on_keyframe) {
        const s = target[name]
        s.easing = easing
        s.prev_tick = prev_tick
        s.next_tick = next_tick
        s.animated = animated
        s.on_keyframe = on_keyframe
        target[name] = s
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = gallery.find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    Column {
        x: 20
        y: 20
        width: 380
        spacing: 10

        // The text clip inspector's captions in a narrow panel: the row scrolls.
        InspectorTabHeader {
            width: 380
            tabs: ["Text", "Animation", "Tracking", "Text to speech", "AI avatars"]
        }

        InspectorTabHeader {
            width: 380
            tabs: ["Audio", "Speech to text"]
        }

        SliderRow {
            width: 380
            label: "Opacity"
            minimum: 0
            maximum: 100
            value: 40
            unit: "%"
        }

        SliderRow {
            width: 380
            label: "Volume beyond range"
            minimum: 0
            maximum: 100
            value: 150
            unit: "dB"
        }

        SliderRow {
            id: focused_row

            width: 380
            label: "Scale"
            minimum: 0
            maximum: 2
            step: 0.1
            decimals: 2
            value: 1.5
            unit: "x"
            show_keyframes: true
            keyframe_enabled: true
            Component.onCompleted: gallery.set_state(this, "keyframe_state", 2, 120, 480, true, true)
        }

        SliderRow {
            width: 380
            label: "Rotation"
            minimum: -180
            maximum: 180
            decimals: 1
            value: -22.25
            unit: "°"
            show_keyframes: true
            keyframe_enabled: false
            Component.onCompleted: gallery.set_state(this, "keyframe_state", 0, -1, -1, false, false)
        }

        InspectorDivider {
            width: 380
        }

        PositionRow {
            width: 380
            x_value: 12.4
            y_value: -3.5
            keyframe_enabled: true
            Component.onCompleted: gallery.set_state(this, "keyframe_state", 0, 240, -1, true, false)
        }

        PositionRow {
            width: 380
            label: "Anchor"
            x_value: 960
            y_value: 540
            keyframe_enabled: true
            Component.onCompleted: gallery.set_state(this, "keyframe_state", 0, -1, -1, false, false)
        }

        Row {
            spacing: 10

            LabelCell {
                text: "A caption far too long for its cell"
            }

            NumberBox {
                label: "S"
                value: 0
            }
        }
    }

    // One keyframe control per keyframe situation, each with its caption.
    Column {
        x: 420
        y: 20
        spacing: 6

        Repeater {
            model: [
                { caption: "No keyframes", state: [0, -1, -1, false, false], on: true },
                { caption: "Keyframes around", state: [0, 120, 480, true, false], on: true },
                { caption: "Linear here", state: [0, 120, -1, true, true], on: true },
                { caption: "Bezier here", state: [4, -1, 480, true, true], on: true },
                { caption: "Toggle off", state: [1, 120, 480, true, true], on: false }
            ]

            delegate: Row {
                id: entry

                required property var modelData

                spacing: 10

                LabelCell {
                    text: entry.modelData.caption
                }

                KeyframeControl {
                    height: 28
                    toggle_enabled: entry.modelData.on
                    Component.onCompleted: gallery.set_state(this, "kf_state", ...entry.modelData.state)
                }
            }
        }

        Row {
            spacing: 10

            LabelCell {
                text: "Ease out here"
            }

            KeyframeControl {
                id: easing_control

                height: 28
                Component.onCompleted: gallery.set_state(this, "kf_state", 2, 120, 480, true, true)
            }
        }
    }

    Column {
        x: 420
        y: 400
        spacing: 10

        MorvaneDropdown {
            width: 170
            options: ["0.25x", "0.5x", "1x", "2x"]
            placeholder: "Custom"
        }

        MorvaneDropdown {
            width: 170
            options: ["0.25x", "0.5x", "1x", "2x"]
            current_value: "A rate whose label is far too long"
        }
    }

    MorvaneDropdown {
        id: font_dropdown

        readonly property var families: ["DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Cantarell",
            "Liberation Mono", "Liberation Sans", "Liberation Serif", "Noto Sans", "Noto Serif", "Source Code Pro",
            "Ubuntu"]

        x: 600
        y: 250
        width: 180
        searchable: true
        placeholder: "System"
        current_value: "DejaVu Serif"
        options: families.filter(name => name.toLowerCase().includes(search_text.toLowerCase()))
        onSelected: option => current_value = option
    }

    // Popups open in a window: wait until the screen is in one.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            easing_control.open_easing()
            font_dropdown.open_list()
            gallery.find(focused_row, "slider_keys").forceActiveFocus()
            gallery.focused_slider = gallery.find(focused_row, "slider")
        }
    }
}
