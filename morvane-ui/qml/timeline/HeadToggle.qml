import QtQuick
import Morvane

// A track head's one-letter flag button. It keeps no state: a click only
// reports `toggled`, and the head sends the flipped flag to the program; the
// republished track then moves `active`.
Rectangle {
    id: toggle

    property bool active: false
    property string glyph: ""

    signal toggled

    readonly property theme look: AppStore.theme
    readonly property alias hovered: area.containsMouse

    width: 18
    height: 18
    radius: look.radius_sm
    border.width: 0
    color: toggle.active ? Qt.rgba(look.accent.r, look.accent.g, look.accent.b, 0.13)
                         : area.containsMouse ? Qt.rgba(1, 1, 1, 26 / 255) : "transparent"

    Text {
        width: 18
        height: 18
        text: toggle.glyph
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: toggle.active ? toggle.look.accent : toggle.look.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    MouseArea {
        id: area

        width: 18
        height: 18
        hoverEnabled: true
        onClicked: toggle.toggled()
    }
}
