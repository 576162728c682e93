import QtQuick
import QtQuick.Layouts
import Morvane

// The inspector row of one continuous parameter: caption, slider, a box to
// type the number in, its unit and, when asked for, a keyframe control. It
// edits nothing: changed() reports the live value while the user adjusts it
// (for previews), committed() the final one (for the edit, one undo step per
// gesture).
Item {
    id: row

    property string label
    property real value: 0
    property real minimum: 0
    property real maximum: 0
    property real step: 1
    // Digits after the point in the value box: 0, 1, or 2 for any other count.
    property int decimals: 0
    property string unit
    // Committed by a double-click on the caption.
    property real reset_value: 0
    property bool show_keyframes: false
    property param_row_state keyframe_state
    property bool keyframe_enabled: false
    // A typed number that reads as the number the box shows stands for the
    // value itself, unrounded: on an animated property the value shown is
    // the curve's at the playhead, and its rounded number would bend the
    // curve. Off, what is typed is reported as typed.
    property bool keeps_shown_value: false

    readonly property real slider_value: slider.slider_value
    readonly property bool dragging: slider.dragging
    readonly property theme look: AppStore.theme
    // Caption, slider, value box, unit, keyframe control: offset, size, ...
    // A short row narrows the value box before the slider gets too short to drag.
    readonly property var cells: InspectorWidgetLib.slider_row_cells(width, show_keyframes, look.space_md)
    readonly property real minimum_width: InspectorWidgetLib.slider_row_minimum_width(show_keyframes, look.space_md)

    signal changed(real value)
    signal committed(real value)
    signal set_easing(int easing)
    signal toggle_keyframe

    function format(v) {
        return InspectorWidgetLib.format_value(v, row.decimals)
    }

    // Shows `value` without reporting it: the embedding component already
    // knows it. The box shows it unclamped. During a drag the pointer owns
    // the thumb: a value published meanwhile (an older edit coming back)
    // must not move it, or the release would commit that value instead of
    // the one the user let go at.
    function follow_value() {
        if (slider.dragging)
            return
        slider.slider_value = InspectorWidgetLib.clamp(row.value, row.minimum, row.maximum)
        input.show(row.format(row.value))
    }

    // The typed text: a number is reported as typed (the embedding
    // component clamps and rounds). Either way the box shows the value
    // again, as the embedding component left it: the edit's value once it
    // comes back, and the old one for good when the clamp leaves the value
    // as it was and nothing is sent.
    function commit_text() {
        const number = InspectorWidgetLib.parse_number(input.take())
        if (number !== undefined) {
            const shown = InspectorWidgetLib.parse_number(row.format(row.value))
            row.committed(row.keeps_shown_value && number === shown ? row.value : number)
        }
        input.show(row.format(row.value))
    }

    implicitHeight: 28
    implicitWidth: minimum_width
    Layout.minimumHeight: 28
    Layout.maximumHeight: 28
    Layout.minimumWidth: minimum_width
    height: 28

    onValueChanged: follow_value()
    Component.onCompleted: follow_value()

    Item {
        anchors.fill: parent

        MouseArea {
            objectName: "caption"
            x: row.cells[0]
            width: row.cells[1]
            height: 28
            cursorShape: Qt.PointingHandCursor
            onClicked: AppState.focus_request += 1
            onDoubleClicked: row.committed(row.reset_value)

            MorvaneText {
                width: parent.width
                height: 28
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: row.label
                color: row.look.text_secondary
                text_style: row.look.typography.ui
            }
        }

        Item {
            id: slider

            property real slider_value: 0
            property bool dragging: false
            property real press_value: 0
            property real press_x: 0
            readonly property real position: InspectorWidgetLib.position(slider_value, row.minimum, row.maximum)
            readonly property real fill_width: (width - 14) * position
            readonly property bool thumb_hovered: pointer.containsMouse && on_thumb(pointer.mouseX, pointer.mouseY)
            readonly property int slider_state: dragging ? 1 : thumb_hovered || keys.activeFocus ? 2 : 0
            readonly property real halo_target: slider_state === 1 ? 26 : slider_state === 2 ? 22 : 0
            property real halo_size: halo_target

            // The accessibility bridge reads a slider's number through these
            // members, by these names, and writes `value` to set it.
            property real value: 0
            readonly property real minimumValue: row.minimum
            readonly property real maximumValue: row.maximum
            readonly property real stepSize: InspectorWidgetLib.accessible_step(row.step, row.minimum, row.maximum)

            function on_thumb(px, py) {
                return px >= fill_width && px <= fill_width + 14 && py >= 7 && py <= 21
            }

            // Clamps, shows and reports a value; the same value again is a no-op.
            function set_value(v) {
                if (InspectorWidgetLib.same_value(slider_value, v))
                    return
                const clamped = InspectorWidgetLib.clamp(v, row.minimum, row.maximum)
                slider_value = clamped
                input.show(row.format(clamped))
                row.changed(clamped)
            }

            function commit_keys() {
                row.committed(slider_value)
                AppState.focus_request += 1
            }

            // An assistive tool's step or value is a whole gesture, as a key
            // press and its release are: reported, then committed, so that
            // it becomes an edit and not a value only the slider shows.
            function assist(v) {
                set_value(v)
                row.committed(slider_value)
            }

            objectName: "slider"
            x: row.cells[2]
            width: row.cells[3]
            height: 28
            Accessible.role: Accessible.Slider
            // Keys and assistive actions step by the row's own step; only the
            // step the slider reports to assistive tools is held to a
            // hundredth of the range.
            Accessible.onIncreaseAction: assist(slider_value + row.step)
            Accessible.onDecreaseAction: assist(slider_value - row.step)

            onSlider_valueChanged: value = slider_value
            // A write from an assistive tool goes through the clamp.
            onValueChanged: {
                if (value !== slider_value) {
                    assist(value)
                    value = slider_value
                }
            }

            Behavior on halo_size {
                NumberAnimation {
                    duration: 120
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }

            Rectangle {
                objectName: "track"
                x: 7
                y: 12
                width: Math.max(slider.width - 14, 0)
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 31 / 255)
            }

            Rectangle {
                objectName: "fill"
                x: 7
                y: 12
                width: slider.fill_width
                height: 4
                radius: 2
                color: row.look.accent
            }

            Rectangle {
                objectName: "halo"
                x: slider.fill_width + 7 - width / 2
                y: 14 - height / 2
                width: slider.halo_size
                height: slider.halo_size
                radius: slider.halo_size / 2
                color: "#FFFFFF"
                opacity: 0.15
            }

            Rectangle {
                objectName: "thumb"
                x: slider.fill_width
                y: 7
                width: 14
                height: 14
                radius: 7
                color: "#FFFFFF"
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 51 / 255)
            }

            MouseArea {
                id: pointer

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                hoverEnabled: true
                preventStealing: true
                onPressed: mouse => {
                    // A press on the thumb keeps the value; elsewhere it jumps
                    // to the pressed place first.
                    if (!slider.on_thumb(mouse.x, mouse.y))
                        slider.set_value(InspectorWidgetLib.press_value(row.minimum, row.maximum, mouse.x,
                                                                        slider.width))
                    slider.press_value = slider.slider_value
                    slider.press_x = mouse.x
                    keys.forceActiveFocus()
                    slider.dragging = true
                }
                onPositionChanged: mouse => {
                    if (slider.dragging)
                        slider.set_value(InspectorWidgetLib.drag_value(slider.press_value, row.minimum, row.maximum,
                                                                       mouse.x - slider.press_x, slider.width))
                }
                onReleased: {
                    if (slider.dragging) {
                        slider.dragging = false
                        row.committed(slider.slider_value)
                        AppState.focus_request += 1
                    }
                }
                // Nothing is committed; the row shows its value again, also
                // one published while the drag held the thumb.
                onCanceled: {
                    slider.dragging = false
                    row.follow_value()
                }
            }

            FocusScope {
                id: keys

                objectName: "slider_keys"
                width: 0
                height: 0
                Keys.onPressed: event => {
                    const key = event.key
                    if (row.step <= 0 || (key !== Qt.Key_Right && key !== Qt.Key_Left && key !== Qt.Key_Home
                                          && key !== Qt.Key_End)) {
                        event.accepted = false
                        return
                    }
                    if (key === Qt.Key_Right)
                        slider.set_value(slider.slider_value + row.step)
                    else if (key === Qt.Key_Left)
                        slider.set_value(slider.slider_value - row.step)
                    else if (key === Qt.Key_Home)
                        slider.set_value(row.minimum)
                    else
                        slider.set_value(row.maximum)
                    event.accepted = true
                }
                // A held key repeats its press and release: only the real
                // release ends the gesture.
                Keys.onReleased: event => {
                    const key = event.key
                    if (key !== Qt.Key_Right && key !== Qt.Key_Left && key !== Qt.Key_Home && key !== Qt.Key_End)
                        return
                    if (!event.isAutoRepeat)
                        slider.commit_keys()
                    event.accepted = true
                }
            }
        }

        Rectangle {
            id: value_box

            objectName: "value_box"
            x: row.cells[4]
            width: row.cells[5]
            height: 28
            radius: row.look.radius_sm
            color: input.activeFocus ? "#202020" : "#1A1A1A"
            border.color: row.look.accent
            border.width: input.activeFocus ? 1 : 0
            clip: true

            Behavior on color {
                ColorAnimation {
                    duration: 120
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }
            Behavior on border.width {
                NumberAnimation {
                    duration: 120
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onClicked: input.forceActiveFocus()
            }

            ValueInput {
                id: input

                objectName: "value_input"
                x: row.look.space_sm
                width: Math.max(value_box.width - 2 * row.look.space_sm, 0)
                height: 28
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: row.look.typography.body.size
                font.weight: row.look.typography.body.weight
                color: row.look.text_primary
                selectionColor: Qt.rgba(row.look.accent.r, row.look.accent.g, row.look.accent.b, 0.33)
                selectedTextColor: row.look.text_primary
                selectByMouse: true

                // Only typing is sent: leaving the box after Enter must not
                // send the same value twice (a second edit, and a second undo
                // step, while the first is on its way), and Enter or leaving
                // it untouched sends nothing: the shown number may be the
                // value rounded.
                onAccepted: {
                    if (typed)
                        row.commit_text()
                }
                onActiveFocusChanged: {
                    if (!activeFocus && typed)
                        row.commit_text()
                }
            }
        }

        MorvaneText {
            x: row.cells[6]
            width: row.cells[7]
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: row.unit
            color: row.look.text_dim
            text_style: row.look.typography.ui
        }

        Loader {
            id: keyframes

            active: row.show_keyframes
            visible: active
            x: row.cells[8]
            width: row.cells[9]
            height: 28
            sourceComponent: KeyframeControl {}
            onLoaded: {
                const control = item as KeyframeControl
                control.height = 28
                control.kf_state = Qt.binding(() => row.keyframe_state)
                control.toggle_enabled = Qt.binding(() => row.keyframe_enabled)
                control.jump.connect(tick => TimelineStore.playhead = tick)
                control.set_easing.connect(easing => row.set_easing(easing))
                control.toggle.connect(() => row.toggle_keyframe())
            }
        }
    }
}
