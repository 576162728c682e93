import QtQuick
import Morvane

// One keyframe of a speed ramp as a round handle. Dragging it up or down
// shows the speed under the pointer at once; the speed is reported once, on
// release, and the handle shows its stored value again until the new row
// comes back.
Rectangle {
    id: handle

    required property int index
    required property keyframe_row modelData
    property real view_width: 0
    property bool dragging: false
    property real drag_value: 0
    readonly property real stored_value: modelData.value
    readonly property real shown_value: dragging ? drag_value : stored_value
    readonly property theme look: AppStore.theme

    signal released_at(int index, real value)

    objectName: "ramp_handle"
    x: SpeedLib.handle_x(modelData.tick, view_width)
    y: SpeedLib.handle_y(shown_value)
    width: 12
    height: 12
    radius: 6
    border.width: 2
    border.color: look.accent
    color: dragging ? look.accent : "#ffffff"

    MouseArea {
        objectName: "touch"
        anchors.fill: parent
        cursorShape: Qt.SizeVerCursor
        // A vertical drag inside a scrolling column stays the handle's.
        preventStealing: true
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            // Read where the handle is drawn before the drag moves it.
            handle.drag_value = SpeedLib.drag_speed(handle.y + mouse.y)
            handle.dragging = true
        }
        onReleased: {
            if (!handle.dragging)
                return
            handle.dragging = false
            handle.released_at(handle.index, handle.drag_value)
        }
        // An interrupted drag sends nothing and falls back to the stored value.
        onCanceled: handle.dragging = false
    }
}
