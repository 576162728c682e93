import QtQuick
import Morvane

// The grip above the timeline: dragging up makes the timeline taller. The
// drag is measured in window coordinates because the grip moves with the
// height it changes, and starts from the height shown, which a short window
// may hold below `value`.
Rectangle {
    id: grip

    property real value: 0
    property real shown_value: grip.value
    property real press_value: 0
    property real press_pointer: 0

    height: AppStore.theme.split_grip_width
    color: touch.containsMouse ? AppStore.theme.grip_hover_color : AppStore.theme.grip_color

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SplitVCursor

        onPressed: mouse => {
            grip.press_value = grip.shown_value;
            grip.press_pointer = touch.mapToItem(null, 0, mouse.y).y;
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return;
            grip.value = EditorRules.grip_value(false, grip.press_value, grip.press_pointer,
                                                touch.mapToItem(null, 0, mouse.y).y,
                                                AppStore.theme.timeline_min_height,
                                                AppStore.theme.timeline_max_height);
        }
    }
}
