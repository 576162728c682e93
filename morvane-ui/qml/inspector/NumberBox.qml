import QtQuick
import QtQuick.Layouts
import Morvane

// A compact number entry: a one-letter caption and the value as a whole
// number. Enter or leaving the field reports a typed number through
// edited(); the embedding component decides what it means and feeds the
// resulting value back. Any other text snaps back to the value. Without
// typing, neither reports anything: the shown number is the value rounded,
// and sent back it would round the value, or put back one an undo or
// another edit has replaced since.
Rectangle {
    id: box

    property string label
    property real value: 0
    // What the value belongs to (a clip's id): the value of another replaces
    // what was typed, even when it is the same number.
    property string owner
    readonly property bool editing: input.activeFocus
    readonly property theme look: AppStore.theme

    signal edited(real value)

    // Reports the typed text if it is a number, then shows the value again,
    // as the embedding component's handler left it.
    function commit() {
        const number = InspectorWidgetLib.parse_number_float(input.take())
        if (number !== undefined)
            box.edited(number)
        input.show(box.display_text())
    }

    function display_text() {
        return InspectorWidgetLib.format_whole(box.value)
    }

    implicitWidth: 92
    implicitHeight: 28
    Layout.preferredWidth: 92
    Layout.minimumWidth: 92
    Layout.maximumWidth: 92
    Layout.preferredHeight: 28
    color: editing ? "#202020" : "#1A1A1A"
    border.color: look.accent
    border.width: editing ? 1 : 0
    radius: look.radius_sm
    clip: true

    // A new value replaces what was typed.
    function show_value() {
        input.show(display_text())
    }

    onValueChanged: show_value()
    onOwnerChanged: show_value()
    Component.onCompleted: show_value()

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

        objectName: "number_input"
        x: 24
        // A box narrowed by its row keeps the number flush right.
        width: Math.max(box.width - 24 - box.look.space_xs, 0)
        height: 28
        horizontalAlignment: TextInput.AlignRight
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: box.look.typography.body.size
        font.weight: box.look.typography.body.weight
        color: box.look.text_primary
        selectionColor: Qt.rgba(box.look.accent.r, box.look.accent.g, box.look.accent.b, 0.33)
        selectedTextColor: box.look.text_primary
        selectByMouse: true
        Accessible.name: box.label

        onAccepted: {
            if (typed)
                box.commit()
        }
        onActiveFocusChanged: {
            if (!activeFocus && typed)
                box.commit()
        }
    }

    MorvaneText {
        x: box.look.space_sm
        width: 16
        height: 28
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        clip: true
        text: box.label
        color: box.look.text_dim
        text_style: box.look.typography.ui
        Accessible.ignored: true
    }
}
