import QtQuick
import Morvane

// One drawn window caption button: a glyph on a full-height 44 px cell that
// lights up under the pointer. A click counts only when released inside.
Rectangle {
    id: button

    property string glyph: ""
    // Close style: the hover fill is red.
    property bool is_close: false
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: 44
    width: 44
    color: !touch.containsMouse ? "transparent" : button.is_close ? "#e81123" : Qt.rgba(1, 1, 1, 20 / 255)

    MorvaneText {
        width: 44
        height: button.height
        text: button.glyph
        text_style: AppStore.theme.typography.ui
        color: touch.containsMouse ? AppStore.theme.text_primary : AppStore.theme.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        Accessible.ignored: true
        onClicked: button.clicked()
    }
}
