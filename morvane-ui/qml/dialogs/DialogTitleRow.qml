import QtQuick
import QtQuick.Layouts
import Morvane

// A dialog's title with the close glyph at its right. While `available` is
// false the glyph is dimmed to 0.3, shows no hover and ignores clicks.
RowLayout {
    id: title_row

    property string title
    property bool available: true
    readonly property theme look: AppStore.theme
    readonly property alias close_hovered: close_touch.containsMouse

    signal close_clicked

    width: parent ? parent.width : 432
    spacing: 0

    MorvaneText {
        Layout.fillWidth: true
        Layout.fillHeight: true
        text: title_row.title
        text_style: title_row.look.typography.display
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        objectName: "close_glyph"
        Layout.preferredWidth: 26
        Layout.preferredHeight: 26
        opacity: title_row.available ? 1 : 0.3

        Rectangle {
            anchors.fill: parent
            radius: title_row.look.radius_sm
            color: close_touch.containsMouse && title_row.available ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"
        }
        MorvaneText {
            width: 26
            height: 26
            text: "\u2715"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text_style: title_row.look.typography.ui
            color: title_row.look.text_secondary
        }
        MouseArea {
            id: close_touch

            anchors.fill: parent
            enabled: title_row.available
            hoverEnabled: true
            onClicked: title_row.close_clicked()
        }
    }
}
