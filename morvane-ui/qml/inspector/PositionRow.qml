import QtQuick
import QtQuick.Layouts
import Morvane

// An inspector row for a two-dimensional value: caption, an "X" and a "Y"
// box, and a keyframe control flush with the right edge. It reports each
// committed number through its own signal and moves the playhead itself
// when the keyframe control asks for a jump.
Item {
    id: row

    property string label: qsTr("Position")
    property real x_value: 0
    property real y_value: 0
    property param_row_state keyframe_state
    property bool keyframe_enabled: false

    // Caption, "X" box, "Y" box, keyframe control: offset, size, ... A short
    // row narrows the boxes, never the keyframe control.
    readonly property var cells: InspectorWidgetLib.position_row_cells(width, AppStore.theme.space_md)

    signal x_edited(real value)
    signal y_edited(real value)
    signal set_easing(int easing)
    signal toggle_keyframe

    implicitHeight: 28
    height: 28
    Layout.minimumHeight: 28
    Layout.maximumHeight: 28

    Item {
        anchors.fill: parent

        LabelCell {
            x: row.cells[0]
            width: row.cells[1]
            text: row.label
        }

        NumberBox {
            objectName: "x_box"
            x: row.cells[2]
            width: row.cells[3]
            height: 28
            label: qsTr("X")
            value: row.x_value
            onEdited: v => row.x_edited(v)
        }

        NumberBox {
            objectName: "y_box"
            x: row.cells[4]
            width: row.cells[5]
            height: 28
            label: qsTr("Y")
            value: row.y_value
            onEdited: v => row.y_edited(v)
        }

        KeyframeControl {
            objectName: "keyframes"
            x: row.cells[6]
            width: row.cells[7]
            height: 28
            kf_state: row.keyframe_state
            toggle_enabled: row.keyframe_enabled
            onJump: tick => TimelineStore.playhead = tick
            onSet_easing: easing => row.set_easing(easing)
            onToggle: row.toggle_keyframe()
        }
    }
}
