import QtQuick
import Morvane

// What the audio section shows before any audio file was imported.
Item {
    id: empty

    readonly property theme look: AppStore.theme

    implicitHeight: column.implicitHeight + 2 * look.space_xl

    Column {
        id: column

        x: empty.look.space_xl
        y: Math.max((empty.height - implicitHeight) / 2, empty.look.space_xl)
        width: Math.max(empty.width - 2 * empty.look.space_xl, 0)
        spacing: empty.look.space_sm

        MorvaneText {
            objectName: "empty_title"
            width: column.width
            text: qsTr("No audio yet")
            horizontalAlignment: Text.AlignHCenter
            text_style: empty.look.typography.body_strong
        }

        MorvaneText {
            objectName: "empty_hint"
            width: column.width
            text: qsTr("Audio files you import show up here, ready to drag onto the timeline.")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: empty.look.text_secondary
            text_style: empty.look.typography.caption
        }
    }
}
