import QtQuick
import QtQuick.Layouts
import Morvane

// The title row of the speed sections. A title, not a control: neither text
// reacts to the pointer.
RowLayout {
    id: header

    property string title
    readonly property theme look: AppStore.theme

    Layout.fillWidth: true
    Layout.preferredHeight: 24
    Layout.minimumHeight: 24
    Layout.maximumHeight: 24
    spacing: look.space_sm

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        MorvaneText {
            objectName: "title"
            height: 24
            text: header.title
            color: header.look.text_primary
            text_style: header.look.typography.body_strong
            verticalAlignment: Text.AlignVCenter
        }
    }
    Item {
        Layout.fillHeight: true
        Layout.preferredWidth: reset_caption.implicitWidth + header.look.space_sm

        MorvaneText {
            id: reset_caption

            objectName: "reset"
            width: parent.width
            y: (24 - height) / 2
            text: qsTr("reset")
            color: header.look.text_dim
            text_style: header.look.typography.caption
            horizontalAlignment: Text.AlignRight
        }
    }
}
