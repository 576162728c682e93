import QtQuick
import Morvane

// The relink, confirm-delete or message dialog over an empty window: the
// program names the screen (relink, confirm_delete, message). The relink
// dialog lists the loaded project's missing media; the other two show the
// globals a removal or a failed folder relink would have left.
Item {
    id: screen

    property string screen_name
    property bool screenshot_ready: false
    // Changes after a loaded project's rows and missing count are all in
    // place, as it does for the window.
    readonly property int session_epoch: EditorStore.session_epoch

    function show() {
        if (screen_name === "relink") {
            if (EditorStore.project_name === "")
                return;
            AppState.relink_dialog_open = EditorStore.missing_media_count > 0;
        } else if (screen_name === "confirm_delete") {
            AppState.confirm_delete_id = "21";
            AppState.confirm_delete_name = "beach_wide.mp4";
            AppState.confirm_delete_count = 3;
            AppState.confirm_delete_open = true;
        } else if (screen_name === "message") {
            EditorStore.session_error = "No missing media files were found in /home/user/Footage. Pick individual files or choose a folder that contains them.";
        }
        screenshot_ready = true;
    }

    onScreen_nameChanged: show()
    onSession_epochChanged: show()

    Loader {
        anchors.fill: parent
        active: AppState.relink_dialog_open
        sourceComponent: RelinkDialog {}
    }

    Loader {
        anchors.fill: parent
        active: AppState.confirm_delete_open
        sourceComponent: ConfirmDeleteDialog {}
    }

    Loader {
        anchors.fill: parent
        active: EditorStore.session_error !== ""
        sourceComponent: MvMessageDialog {
            onDismissed: EditorStore.session_error = ""
        }
    }
}
