import QtQuick
import QtQuick.Controls
import Morvane

// The application menu in the window, in the theme like the rest of the
// window; Linux offers no native menu bar to put it in.
MenuBar {
    objectName: "application_menu_bar"

    // The height of the row it takes: at least 40 pixels.
    readonly property real row_height: Math.max(implicitHeight, 40)

    // Its menu inherits the palette and the font.
    font.pixelSize: AppStore.theme.typography.body.size
    font.weight: AppStore.theme.typography.body.weight
    palette.window: AppStore.theme.panel_header_background
    palette.base: AppStore.theme.panel_background
    palette.button: AppStore.theme.panel_background
    palette.windowText: AppStore.theme.text_primary
    palette.buttonText: AppStore.theme.text_primary
    palette.text: AppStore.theme.text_primary
    palette.highlight: AppStore.theme.accent
    palette.highlightedText: AppStore.theme.on_accent
    palette.light: AppStore.theme.overlay_hover
    palette.mid: AppStore.theme.divider
    palette.dark: AppStore.theme.divider

    Menu {
        objectName: "application_menu"
        title: qsTr("Morvane")

        MenuItem {
            objectName: "settings_item"

            action: Action {
                text: qsTr("Settings…")
                shortcut: "Ctrl+,"
                onTriggered: AppState.settings_open = true
            }
        }
    }
}
