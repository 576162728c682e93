import QtQuick
import Morvane

// The floating stand-in for a library item while it is dragged outside any
// drop target. The library's drag handlers write the pointer, the grab offset
// and the size; the ghost only follows them.
Rectangle {
    x: AppState.drag_pointer_x - AppState.drag_grab_x
    y: AppState.drag_pointer_y - AppState.drag_grab_y
    width: AppState.drag_ghost_width
    height: AppState.drag_ghost_height
    radius: AppStore.theme.ghost_radius
    color: Qt.rgba(0xc8 / 255, 0x3a / 255, 0x3a / 255, 1)
}
