import QtQuick
import QtQuick.Layouts
import Morvane

// The 24 px title row that opens an inspector section: the title at the
// left and a faint "reset" caption at the right. A heading, not a control:
// neither text takes the pointer, so clicks fall through to the panel's
// background.
RowLayout {
    id: row

    property string title
    readonly property theme look: AppStore.theme
    readonly property alias title_text: title_text
    readonly property alias reset_text: reset_text

    Layout.fillWidth: true
    Layout.preferredHeight: 24
    Layout.minimumHeight: 24
    Layout.maximumHeight: 24
    height: 24
    spacing: look.space_sm

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        MorvaneText {
            id: title_text

            objectName: "title"
            height: 24
            text: row.title
            color: row.look.text_primary
            text_style: row.look.typography.body_strong
            verticalAlignment: Text.AlignVCenter
            Accessible.name: text
        }
    }
    Item {
        Layout.fillHeight: true
        Layout.preferredWidth: reset_text.implicitWidth + row.look.space_sm

        MorvaneText {
            id: reset_text

            objectName: "reset"
            width: parent.width
            y: (24 - height) / 2
            text: qsTr("reset")
            color: row.look.text_dim
            text_style: row.look.typography.caption
            horizontalAlignment: Text.AlignRight
            Accessible.name: text
        }
    }
}
