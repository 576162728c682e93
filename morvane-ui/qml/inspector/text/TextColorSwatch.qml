import QtQuick
import Morvane

// One colour of a palette popup. Its border marks the colour that the clip's
// stored style has for the popup's purpose; the two are compared on all four
// channels, so a colour that differs only in alpha stays unmarked.
Rectangle {
    id: swatch

    required property int index
    required property color modelData
    // The clip's stored colour that this popup edits.
    property color current: "transparent"
    readonly property bool marked: Qt.colorEqual(modelData, current)

    signal picked(color colour)

    width: 24
    height: 24
    color: modelData
    radius: AppStore.theme.radius_sm
    border.width: marked ? 2 : 1
    border.color: marked ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 36 / 255)

    MouseArea {
        anchors.fill: parent
        onClicked: swatch.picked(swatch.modelData)
    }
}
