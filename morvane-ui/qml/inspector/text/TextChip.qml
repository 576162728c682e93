import QtQuick
import Morvane

// A small captioned option of the text inspector. Its background shows
// whether the clip's stored style has this option; the pointer only lightens
// it while the chip is offered.
Rectangle {
    id: chip

    property string caption
    property bool selected: false
    property bool offered: true
    readonly property bool hovered: offered && pointer.containsMouse

    signal clicked

    width: 32
    height: 28
    radius: AppStore.theme.radius_sm
    color: selected ? "#4a4a4a" : hovered ? Qt.rgba(1, 1, 1, 28 / 255) : Qt.rgba(1, 1, 1, 16 / 255)

    MorvaneText {
        anchors.fill: parent
        text: chip.caption
        text_style: AppStore.theme.typography.ui
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
    // A chip that is not offered keeps its clicks all the same: no edit,
    // and no click on the inspector's background behind it either.
    MouseArea {
        anchors.fill: parent
    }
    MouseArea {
        id: pointer

        anchors.fill: parent
        enabled: chip.offered
        hoverEnabled: true
        onClicked: {
            chip.clicked()
            AppState.focus_request += 1
        }
    }
}
