import QtQuick
import QtQuick.Layouts
import Morvane

// A captioned check box of the speed section. The filled accent square is
// the "on" state; there is no tick mark. It shows what its owner binds and
// only reports the click.
RowLayout {
    id: row

    property string text
    property bool checked: false
    readonly property theme look: AppStore.theme
    readonly property alias box: box

    signal clicked

    Layout.fillWidth: true
    Layout.preferredHeight: 28
    Layout.minimumHeight: 28
    Layout.maximumHeight: 28
    spacing: look.space_md

    LabelCell {
        Layout.preferredWidth: 96
        text: row.text
    }
    Rectangle {
        id: box

        objectName: "box"
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        Layout.alignment: Qt.AlignVCenter
        radius: 3
        border.width: 1
        color: row.checked ? row.look.accent : Qt.rgba(1, 1, 1, 0x14 / 255)
        border.color: row.checked ? row.look.accent : Qt.rgba(1, 1, 1, 0x2F / 255)

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.clicked()
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
