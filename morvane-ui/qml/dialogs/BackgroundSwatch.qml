import QtQuick
import Morvane

// One colour of the canvas palette. It carries the accent border while it
// equals the published canvas background (all four channels).
Rectangle {
    id: swatch

    required property int index
    required property color modelData
    readonly property bool selected: Qt.colorEqual(modelData, EditorStore.project.sequence.background)

    signal picked(color colour)

    objectName: "swatch_" + Math.floor(index / 8) + "_" + index % 8
    width: 24
    height: 24
    color: modelData
    radius: AppStore.theme.radius_sm
    border.width: selected ? 2 : 1
    border.color: selected ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 0x24 / 255)

    MouseArea {
        anchors.fill: parent
        onClicked: swatch.picked(swatch.modelData)
    }
}
