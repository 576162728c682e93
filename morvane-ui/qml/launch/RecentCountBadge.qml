import QtQuick
import Morvane

// The pill beside "Recent projects" with the number of projects listed.
Rectangle {
    id: count_badge

    readonly property string count_text: LaunchLib.recent_badge_text(EditorStore.recent_projects.count)

    implicitWidth: number.implicitWidth + 2 * AppStore.theme.space_sm
    implicitHeight: number.implicitHeight
    color: Qt.rgba(1, 1, 1, 0x0f / 255)
    radius: AppStore.theme.radius_sm

    MorvaneText {
        id: number

        anchors.centerIn: parent
        text: count_badge.count_text
        text_style: AppStore.theme.typography.caption
        color: AppStore.theme.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
