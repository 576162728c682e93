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
    // The grip's origin in window coordinates, read again at every press and
    // move. A binding would miss moves of farther ancestors: the assistant's
    // grip sits in a column that its loader moves as the width changes, and
    // measuring from a stale origin halves the drag and makes it jitter.
    property real window_x: 0

    width: AppStore.theme.split_grip_width
    color: touch.containsMouse ? AppStore.theme.grip_hover_color : AppStore.theme.grip_color

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SplitHCursor

        onPressed: mouse => {
            grip.window_x = grip.mapToItem(null, 0, 0).x;
            grip.press_width = grip.panel_width;
            grip.press_x = grip.window_x + mouse.x;
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return;
            grip.window_x = grip.mapToItem(null, 0, 0).x;
            grip.panel_width = WindowRules.split_panel_width(grip.press_width, grip.press_x, grip.window_x + mouse.x,
                                                             AppStore.theme.panel_min_width,
                                                             AppStore.theme.panel_max_width);
        }
    }
}
