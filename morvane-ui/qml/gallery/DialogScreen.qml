import QtQuick
import Morvane

// The export dialog in one of its phases, or the canvas dialog with its
// swatch popup open, over an empty window: the program names the screen
// (export_ready, export_running, export_done, export_failed, canvas) and
// this sets the globals as a job at that point would have left them.
Item {
    id: screen

    property string screen_name
    property bool screenshot_ready: false
    // The canvas dialog copies the preset once, so it opens on the loaded
    // project rather than on the empty one before it.
    readonly property bool project_loaded: EditorStore.project_name !== ""

    function show_export(phase: string) {
        ExportBackend.output_path = "/home/user/Videos/holiday.mp4";
        AppState.export_dialog_open = true;
        if (phase === "running") {
            ExportBackend.running = true;
            ExportBackend.frames_done = 1271;
            ExportBackend.frames_total = 3000;
            ExportBackend.progress = 1271 / 3000;
        } else if (phase === "done") {
            ExportBackend.frames_done = 3000;
            ExportBackend.frames_total = 3000;
            ExportBackend.progress = 1;
            ExportBackend.finished = true;
            ExportBackend.status_text = "Saved 1920×1080, 3000 frames to /home/user/Videos/holiday.mp4";
        } else if (phase === "failed") {
            ExportBackend.failed = true;
            ExportBackend.status_text = "Export cancelled";
        }
    }

    function show() {
        if (screen_name === "canvas") {
            if (!project_loaded)
                return;
            AppState.canvas_dialog_open = true;
            (canvas_dialog.item as CanvasDialog).open_swatches();
        } else {
            show_export(screen_name.replace("export_", ""));
        }
        screenshot_ready = true;
    }

    onScreen_nameChanged: show()
    onProject_loadedChanged: show()

    Loader {
        id: export_dialog

        anchors.fill: parent
        active: AppState.export_dialog_open
        sourceComponent: ExportDialog {}
    }

    Loader {
        id: canvas_dialog

        anchors.fill: parent
        active: AppState.canvas_dialog_open
        sourceComponent: CanvasDialog {}
    }
}
