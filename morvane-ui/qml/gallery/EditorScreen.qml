import QtQuick
import Morvane

// The editor screen on its own, with the program's drawn caption buttons and
// the assistant column open or closed: what the screenshot mode shows of it
// while the window starts on the launch screen.
Rectangle {
    id: screen

    property bool agent_open: true

    color: AppStore.theme.window_background
    Component.onCompleted: {
        AppState.native_window_buttons = false;
        AppState.agent_panel_open = screen.agent_open;
    }

    MainEditorView {
        anchors.fill: parent
    }
}
