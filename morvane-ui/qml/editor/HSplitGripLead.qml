import QtQuick
import Morvane

// The grip after the library: dragging right widens the library. The drag is
// measured in window coordinates because the grip moves with the width it
// changes.
Rectangle {
    id: grip

    property real value: 0
    property real press_value: 0
    property real press_pointer: 0

    width: AppStore.theme.split_grip_width
    color: touch.containsMouse ? AppStore.theme.grip_hover_color : AppStore.theme.grip_color

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SplitHCursor

        onPressed: mouse => {
            grip.press_value = grip.value;
            grip.press_pointer = touch.mapToItem(null, mouse.x, 0).x;
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return;
            grip.value = EditorRules.grip_value(true, grip.press_value, grip.press_pointer,
                                                touch.mapToItem(null, mouse.x, 0).x, AppStore.theme.panel_min_width,
                                                AppStore.theme.panel_max_width);
        }
    }
}
