import QtQuick
import QtQuick.Layouts
import Morvane

// What the recent section shows while there is no recent project: a bordered
// box with two centred lines.
Rectangle {
    id: empty_state

    // The box at its least size keeps the lines clear of its border and
    // rounded corners rather than drawing them over the text.
    readonly property real padding: AppStore.theme.space_md

    implicitWidth: Math.max(title_line.implicitWidth, hint_line.implicitWidth) + 2 * empty_state.padding
    implicitHeight: lines.implicitHeight + 2 * empty_state.padding
    color: "transparent"
    border.width: AppStore.theme.hairline
    border.color: Qt.rgba(1, 1, 1, 0x12 / 255)
    radius: AppStore.theme.radius_lg

    ColumnLayout {
        id: lines

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppStore.theme.space_xs

        MorvaneText {
            id: title_line

            objectName: "title"
            Layout.fillWidth: true
            text: "No recent projects yet"
            text_style: AppStore.theme.typography.body
            color: AppStore.theme.text_secondary
            horizontalAlignment: Text.AlignHCenter
        }

        MorvaneText {
            id: hint_line

            objectName: "hint"
            Layout.fillWidth: true
            text: "Projects you save will show up here for quick access."
            text_style: AppStore.theme.typography.caption
            color: AppStore.theme.text_dim
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
