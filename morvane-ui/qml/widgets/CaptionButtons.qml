import QtQuick
import Morvane

// Minimise, maximise or restore, and close, drawn by the program where the
// platform draws no window buttons. The maximise glyph follows the window's
// state however it was maximised. The editor's title bar places them as
// cells of its row, so they keep its spacing between them.
Row {
    id: buttons

    readonly property alias minimise_button: minimise_button
    readonly property alias maximise_button: maximise_button
    readonly property alias close_button: close_button

    height: AppStore.theme.header_height
    spacing: AppStore.theme.space_sm

    CaptionButton {
        id: minimise_button

        height: buttons.height
        glyph: "\u2500"
        onClicked: WindowBackend.minimize()
    }
    CaptionButton {
        id: maximise_button

        height: buttons.height
        glyph: WindowBackend.maximized ? "\u2750" : "\u25A1"
        onClicked: WindowBackend.toggle_maximize()
    }
    CaptionButton {
        id: close_button

        height: buttons.height
        glyph: "\u2715"
        is_close: true
        onClicked: WindowBackend.close()
    }
}
