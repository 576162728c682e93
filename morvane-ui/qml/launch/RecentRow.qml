import QtQuick
import QtQuick.Layouts
import Morvane

// One recent project: a placeholder thumbnail, the name over the full path,
// and "Open" in the accent colour while the pointer is over the row. The
// whole row is one click target.
Rectangle {
    id: recent_row

    property string name: ""
    property string path: ""
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: content.implicitWidth + AppStore.theme.space_sm + AppStore.theme.space_md
    implicitHeight: 52
    height: 52
    radius: AppStore.theme.radius_md
    color: hovered ? Qt.rgba(1, 1, 1, 0x0a / 255) : "transparent"

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: AppStore.theme.space_sm
        anchors.rightMargin: AppStore.theme.space_md
        spacing: AppStore.theme.space_md

        Rectangle {
            objectName: "thumbnail"
            Layout.preferredWidth: 56
            Layout.preferredHeight: 34
            Layout.alignment: Qt.AlignVCenter
            color: "#1c1c1c"
            border.width: AppStore.theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0x14 / 255)
            radius: AppStore.theme.radius_sm

            MorvaneText {
                anchors.fill: parent
                text: "▶"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: AppStore.theme.text_dim
                text_style: AppStore.theme.typography.caption
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 100000
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            MorvaneText {
                objectName: "name"
                Layout.fillWidth: true
                text: recent_row.name
                text_style: AppStore.theme.typography.body
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            MorvaneText {
                objectName: "path"
                Layout.fillWidth: true
                text: recent_row.path
                text_style: AppStore.theme.typography.caption
                color: AppStore.theme.text_dim
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // Kept in the layout while invisible, so the texts do not move on
        // hover.
        MorvaneText {
            objectName: "open"
            Layout.alignment: Qt.AlignVCenter
            text: "Open"
            text_style: AppStore.theme.typography.ui
            color: AppStore.theme.accent
            opacity: recent_row.hovered ? 1 : 0
        }
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: recent_row.clicked()
    }
}
