import QtQuick
import QtQuick.Layouts
import Morvane

// The error message of a failed session operation. The global string is the
// only state: a newer message replaces the text in place, and every way out
// (OK here, Escape or Return in the window's key handler) empties it.
DialogCard {
    id: dialog

    // OK was clicked; the window empties the message.
    signal dismissed

    card_width: 440

    MorvaneText {
        objectName: "title"
        width: parent.width
        text: "Something went wrong"
        text_style: dialog.look.typography.display
    }

    MorvaneText {
        objectName: "message"
        width: parent.width
        text: EditorStore.session_error
        wrapMode: Text.WordWrap
        text_style: dialog.look.typography.caption
        color: dialog.look.text_secondary
    }

    RowLayout {
        width: parent.width
        height: 26
        spacing: 0

        Item {
            Layout.fillWidth: true
        }
        DialogButton {
            objectName: "ok_button"
            text: "OK"
            primary: true
            onClicked: dialog.dismissed()
        }
    }
}
