import QtQuick
import Morvane

// The grip on the leading edge of a side panel. Dragging it left widens the
// panel; the width stays within the theme's panel limits. The editor view
// links `panel_width` two-way with the window's panel width and gives the
// grip its position and height.
Rectangle {
    id: grip

    property real panel_width: 0
    property real press_width: 0
    property real press_x: 0
    // The grip's origin in window coordinates; re-read whenever the grip or
    // its parent moves.
    readonly property real window_x: {
        void (grip.x + (grip.parent ? grip.parent.x : 0) + (touch.pressed ? 1 : 0));
        return grip.mapToItem(null, 0, 0).x;
    }

    width: AppStore.theme.split_grip_width
    color: touch.containsMouse ? AppStore.theme.grip_hover_color : AppStore.theme.grip_color

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SplitHCursor

        onPressed: mouse => {
            grip.press_width = grip.panel_width;
            grip.press_x = grip.window_x + mouse.x;
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return;
            grip.panel_width = WindowRules.split_panel_width(grip.press_width, grip.press_x, grip.window_x + mouse.x,
                                                             AppStore.theme.panel_min_width,
                                                             AppStore.theme.panel_max_width);
        }
    }
}
