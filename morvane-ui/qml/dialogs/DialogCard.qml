import QtQuick
import Qt5Compat.GraphicalEffects
import Morvane

// The frame the dialogs share: a dimming backdrop over the whole area that
// swallows every click (a click beside the card reaches nothing below; a
// dialog that closes on it handles `backdrop_clicked`), and a card, 480
// pixels unless the dialog says otherwise, centred in it and as high as its
// content plus 24 at top and bottom. The content goes in as children of
// `body`, 24 pixels in from each side.
Item {
    id: frame

    default property alias content: body.data
    readonly property alias card: card
    readonly property alias body: body
    readonly property theme look: AppStore.theme
    property real card_width: 480

    signal backdrop_clicked

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0xA0 / 255)

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
            onClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    frame.backdrop_clicked();
            }
        }
    }

    // The drop shadow needs shaders; the software renderer gets a plain
    // offset shade instead.
    Loader {
        active: card.GraphicsInfo.api !== GraphicsInfo.Software
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        sourceComponent: RectangularGlow {
            y: 8
            glowRadius: 16
            spread: 0
            cornerRadius: AppStore.theme.radius_lg + glowRadius
            color: Qt.rgba(0, 0, 0, 0x80 / 255)
        }
    }
    Rectangle {
        visible: card.GraphicsInfo.api === GraphicsInfo.Software
        x: card.x
        y: card.y + 8
        width: card.width
        height: card.height
        radius: frame.look.radius_lg
        color: Qt.rgba(0, 0, 0, 0x40 / 255)
    }

    Rectangle {
        id: card

        objectName: "card"
        width: frame.card_width
        height: body.implicitHeight + 2 * 24
        x: (frame.width - width) / 2
        y: (frame.height - height) / 2
        color: frame.look.panel_background
        radius: frame.look.radius_lg
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0x14 / 255)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        Column {
            id: body

            x: 24
            y: 24
            width: card.width - 2 * 24
            spacing: 16
        }
    }
}
