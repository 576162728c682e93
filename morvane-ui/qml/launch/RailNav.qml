import QtQuick
import QtQuick.Layouts
import Morvane

// One entry of the launch screen's navigation rail: a label, an optional
// badge pill at the right end, a highlight for the current entry, a hover
// fill, and a dimmed look that ignores the pointer while the item is not
// enabled (the ordinary `enabled`).
Rectangle {
    id: rail_nav

    property string label: ""
    // The current section: highlight fill and accent text.
    property bool active: false
    // A pill at the right end while not empty.
    property string badge: ""
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: row.implicitWidth + 2 * AppStore.theme.space_md
    implicitHeight: 34
    height: 34
    radius: AppStore.theme.radius_md
    color: active ? Qt.rgba(1, 1, 1, 0x12 / 255) : enabled && hovered ? Qt.rgba(1, 1, 1, 0x0a / 255) : "transparent"

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: AppStore.theme.space_md
        anchors.rightMargin: AppStore.theme.space_md
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppStore.theme.space_sm

        MorvaneText {
            objectName: "label"
            Layout.fillHeight: true
            text: rail_nav.label
            text_style: AppStore.theme.typography.ui
            verticalAlignment: Text.AlignVCenter
            color: rail_nav.active ? AppStore.theme.accent : rail_nav.enabled ? AppStore.theme.text_primary
                                                                               : AppStore.theme.text_dim
        }

        Item {
            Layout.fillWidth: true
        }

        // Leaves the row while the badge is empty.
        Rectangle {
            objectName: "badge"
            visible: rail_nav.badge !== ""
            Layout.fillHeight: true
            Layout.preferredWidth: badge_text.implicitWidth + 2 * AppStore.theme.space_sm
            Layout.preferredHeight: badge_text.implicitHeight
            color: Qt.rgba(1, 1, 1, 0x0f / 255)
            radius: AppStore.theme.radius_sm

            MorvaneText {
                id: badge_text

                anchors.centerIn: parent
                text: rail_nav.badge
                text_style: AppStore.theme.typography.caption
                color: AppStore.theme.text_dim
            }
        }
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: rail_nav.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: rail_nav.clicked()
    }
}
