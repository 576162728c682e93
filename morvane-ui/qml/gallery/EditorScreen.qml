import QtQuick
import Morvane

// The editor screen on its own, with the assistant column open or closed,
// under the window's menu bar as the program's window shows it: what the
// screenshot mode shows of the editor while the window starts on the launch
// screen.
Rectangle {
    id: screen

    property bool agent_open: true

    color: AppStore.theme.window_background
    Component.onCompleted: AppState.agent_panel_open = screen.agent_open

    ApplicationMenuBar {
        id: menu_bar

        width: screen.width
        height: menu_bar.row_height
    }

    MainEditorView {
        y: menu_bar.height
        width: screen.width
        height: screen.height - menu_bar.height
    }
}
