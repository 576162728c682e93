import QtQuick
import QtQuick.Layouts
import Morvane

// Lists the media items whose files are gone and offers to find them again,
// one file at a time or a whole folder by file name. The window opens it
// when a session starts with missing files; it closes itself as soon as
// nothing is missing any more, and "Later" leaves the project as it is.
DialogCard {
    id: dialog

    // Watched only to close the dialog when the last file is found.
    readonly property int missing_count: EditorStore.missing_media_count
    readonly property alias list: list

    signal locate_folder
    signal later

    card_width: 520
    onLocate_folder: EditorStore.on_relink_folder_requested()
    onLater: AppState.relink_dialog_open = false
    onMissing_countChanged: {
        if (EditorStore.missing_media_count === 0)
            AppState.relink_dialog_open = false;
    }

    MorvaneText {
        objectName: "title"
        width: parent.width
        text: "Relink missing media"
        text_style: dialog.look.typography.display
    }

    MorvaneText {
        objectName: "body"
        width: parent.width
        text: "Some files in this project moved or were deleted. Clips stay on the timeline; locate each file to restore its preview and playback."
        wrapMode: Text.WordWrap
        text_style: dialog.look.typography.caption
        color: dialog.look.text_secondary
    }

    Column {
        id: list

        objectName: "list"
        width: parent.width
        spacing: 0

        Repeater {
            model: EditorStore.project.media

            RelinkRow {
                id: relink_row

                required property media_row modelData

                media: relink_row.modelData
                onLocate: EditorStore.on_relink_media_requested(relink_row.modelData.id)
            }
        }
    }

    RowLayout {
        width: parent.width
        height: 26
        spacing: dialog.look.space_md

        DialogButton {
            objectName: "locate_folder_button"
            text: "Locate folder"
            enabled: EditorStore.missing_media_count > 0
            onClicked: dialog.locate_folder()
        }
        Item {
            Layout.fillWidth: true
        }
        DialogButton {
            objectName: "later_button"
            text: "Later"
            onClicked: dialog.later()
        }
    }
}
