import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Morvane

// The palette under one of the text inspector's colour buttons: three rows of
// eight colours, the one that the clip's stored style has for this purpose
// marked. A button builds a fresh popup on every click and calls show(); the
// popup's owner keeps it in `open_popup`, so an owner never has two open. A
// pick reports the colour, closes the popup and hands the keyboard back to
// the window; a press outside closes it without a pick. The popup destroys
// itself when it closes.
//
// It reads two members of `owner`: swatches (rows of colours) and
// open_popup (its open popup, null when none), which it keeps up to date.
T.Popup {
    id: popup

    required property var owner
    // The clip's stored colour that this popup edits.
    property color current: "transparent"
    readonly property theme look: AppStore.theme
    readonly property alias rows: rows

    signal picked(color colour)

    // Opens under the button, in place of any popup the owner still has open.
    function show() {
        const previous = owner.open_popup
        owner.open_popup = null
        if (previous)
            previous.close()
        x = 0
        y = 32
        open()
        owner.open_popup = popup
    }

    function pick(colour: color) {
        popup.picked(colour)
        const held = owner.open_popup
        owner.open_popup = null
        if (held)
            held.close()
        AppState.focus_request += 1
    }

    // As wide as eight swatches and their gaps (248) with the padding: the
    // last column sits inside the frame, where a press on it is a press on
    // the popup rather than outside it.
    width: rows.implicitWidth + 2 * look.space_md
    height: rows.implicitHeight + 2 * look.space_md
    padding: 0
    // Kept inside the window, so a button near its right or bottom edge
    // still shows every colour.
    margins: 0
    closePolicy: T.Popup.CloseOnPressOutside
    onClosed: {
        if (owner.open_popup === popup)
            owner.open_popup = null
        popup.destroy()
    }

    // The drop shadow needs shaders; the software renderer gets a plain
    // offset shade instead.
    Loader {
        active: frame.GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        sourceComponent: RectangularGlow {
            y: 6
            glowRadius: 12
            spread: 0
            cornerRadius: AppStore.theme.radius_md + glowRadius
            color: Qt.rgba(0, 0, 0, 128 / 255)
        }
    }
    Rectangle {
        visible: frame.GraphicsInfo.api === GraphicsInfo.Software
        y: 6
        width: parent.width
        height: parent.height
        radius: popup.look.radius_md
        color: Qt.rgba(0, 0, 0, 64 / 255)
    }

    Rectangle {
        id: frame

        anchors.fill: parent
        color: popup.look.panel_background
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 31 / 255)
        radius: popup.look.radius_md

        Column {
            id: rows

            x: popup.look.space_md
            y: popup.look.space_md
            spacing: popup.look.space_sm

            Repeater {
                model: popup.owner.swatches

                delegate: TextSwatchRow {}

                onItemAdded: (index, item) => {
                    const row = item as TextSwatchRow
                    row.current = Qt.binding(() => popup.current)
                    row.picked.connect(popup.pick)
                }
            }
        }
    }
}
