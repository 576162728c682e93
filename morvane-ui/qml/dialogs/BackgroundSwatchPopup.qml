import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Morvane

// The 24 canvas backgrounds under the canvas dialog's colour button. The
// swatch equal to the project's background carries the accent border; it
// follows the projection, not the click. A pick goes to the dialog, closes
// the popup and hands the keyboard back to the window.
T.Popup {
    id: popup

    required property var dialog
    readonly property theme look: AppStore.theme

    function pick(colour) {
        dialog.background_picked(colour);
        const held = dialog.open_popup;
        dialog.open_popup = null;
        if (held)
            held.close();
        AppState.focus_request += 1;
    }

    // Eight 24-pixel swatches 8 apart need 248 pixels inside the padding, so
    // the popup is widened to hold them rather than letting one overhang.
    width: 248 + 2 * 10
    height: panel_rows.implicitHeight + 2 * 10
    padding: 0
    closePolicy: T.Popup.CloseOnPressOutside
    onClosed: {
        if (dialog.open_popup === popup)
            dialog.open_popup = null;
        popup.destroy();
    }

    Loader {
        active: panel.GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        sourceComponent: RectangularGlow {
            y: 6
            glowRadius: 12
            spread: 0
            cornerRadius: AppStore.theme.radius_md + glowRadius
            color: Qt.rgba(0, 0, 0, 0x80 / 255)
        }
    }
    Rectangle {
        visible: panel.GraphicsInfo.api === GraphicsInfo.Software
        y: 6
        width: parent.width
        height: parent.height
        radius: popup.look.radius_md
        color: Qt.rgba(0, 0, 0, 64 / 255)
    }

    Rectangle {
        id: panel

        anchors.fill: parent
        color: popup.look.panel_background
        radius: popup.look.radius_md
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0x1F / 255)

        // The dialog's three rows of eight, laid out as a grid of eight columns.
        Grid {
            id: panel_rows

            x: 10
            y: 10
            columns: 8
            spacing: 8

            Repeater {
                model: DialogRules.swatches

                delegate: BackgroundSwatch {}

                onItemAdded: (index, item) => (item as BackgroundSwatch).picked.connect(popup.pick)
            }
        }
    }
}
