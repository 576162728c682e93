import QtQuick
import QtQuick.Layouts
import Morvane

// Asks before a media item that clips use leaves the project. The name and
// count are the ones the library copied when the action ran; only "Delete
// anyway" sends a request, and every way out closes the dialog at once.
DialogCard {
    id: dialog

    readonly property string clip_count_text: DialogRules.clip_count_text(AppState.confirm_delete_count)

    signal cancel

    card_width: 440
    onCancel: AppState.confirm_delete_open = false
    onBackdrop_clicked: dialog.cancel()

    MorvaneText {
        objectName: "title"
        width: parent.width
        text: "Remove media from project?"
        text_style: dialog.look.typography.display
    }

    MorvaneText {
        objectName: "body"
        width: parent.width
        text: DialogRules.confirm_delete_sentence(AppState.confirm_delete_name, AppState.confirm_delete_count)
        wrapMode: Text.WordWrap
        text_style: dialog.look.typography.caption
        color: dialog.look.text_secondary
    }

    RowLayout {
        width: parent.width
        height: 26
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        DialogButton {
            objectName: "cancel_button"
            text: "Cancel"
            onClicked: dialog.cancel()
        }
        DangerButton {
            objectName: "delete_button"
            text: "Delete anyway"
            onClicked: {
                EditorStore.on_media_deleted(AppState.confirm_delete_id, true);
                AppState.confirm_delete_open = false;
            }
        }
    }
}
