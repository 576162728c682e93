import QtQuick
import Morvane

// The row above the media and audio tiles: one outlined "+  Import" button at
// its left end that asks the application to import a file.
Item {
    id: toolbar

    readonly property theme look: AppStore.theme
    readonly property alias hovered: touch.containsMouse

    signal import_clicked()

    implicitWidth: button.width + 2 * look.space_sm
    implicitHeight: 26 + 2 * look.space_sm
    onImport_clicked: EditorStore.on_import_clicked()

    Rectangle {
        id: button

        objectName: "import_button"
        x: toolbar.look.space_sm
        y: toolbar.look.space_sm
        width: label.implicitWidth + 2 * toolbar.look.space_lg
        height: 26
        radius: toolbar.look.radius_sm
        color: touch.containsMouse ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0x22 / 255)

        MorvaneText {
            id: label

            width: button.width
            height: 26
            text: qsTr("+  Import")
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text_style: toolbar.look.typography.ui
        }

        MouseArea {
            id: touch

            anchors.fill: parent
            hoverEnabled: true
            onClicked: toolbar.import_clicked()
        }
    }
}
