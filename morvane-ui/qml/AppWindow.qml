import QtQuick
import QtQuick.Controls
import Morvane

// The program's one window. Which screen and which dialogs exist is decided
// here from the globals alone: each is created when its condition turns true
// and destroyed (with its state) when it turns false, and later children draw
// over earlier ones. The window also keeps the editor's layout sizes across
// rebuilds of the editor view, runs the playback timer, handles every keyboard
// shortcut and reacts to new sessions and revisions.
ApplicationWindow {
    id: root

    // Sizes the editor view links two-way, kept here so a size the user
    // dragged survives the editor view being destroyed and created again.
    property real agent_panel_width: 350
    property real pane_size_1: 350
    property real pane_size_2: 350
    property real pane_size_3: 400

    // Mirrors the change handlers below watch.
    readonly property bool editor_shown: !AppState.close_pending
    readonly property int focus_request: AppState.focus_request
    readonly property int playhead: TimelineStore.playhead
    readonly property int revision: EditorStore.revision
    readonly property int session_epoch: EditorStore.session_epoch
    readonly property real window_width: root.width

    // The result of the last nudge.
    property preview_drag_resolution nudge_result

    readonly property alias key_scope: key_scope
    readonly property alias content: content
    readonly property alias playback_timer: playback_timer

    // One step of playback; the timer runs it every 8 ms while playing.
    function playback_step() {
        TimelineActions.playback_step();
    }

    // Moves the selected clip in the canvas by whole canvas pixels and
    // commits the move as a preview gesture would. Tells whether a clip moved.
    function nudge_selected(delta_x: real, delta_y: real): bool {
        const clip_id = TimelineStore.primary_clip_id;
        if (clip_id === "")
            return false;
        const tick = TimelineStore.playhead;
        root.nudge_result = PreviewBackend.nudge(EditorStore.project.sequence, clip_id, tick, delta_x, delta_y);
        const r = root.nudge_result;
        if (!r.valid)
            return false;
        EditorStore.on_clip_transform_committed(clip_id, r.position_x, r.position_y, r.anchor_x, r.anchor_y, r.scale,
                                                r.rotation, r.opacity, tick);
        return true;
    }

    // Carries out one key press; answers whether the key is consumed.
    function handle_key(key: int, text: string, modifiers: int): bool {
        const d = WindowRules.decide(key, text, modifiers);
        // A key the field holding the focus did not take is an action: what
        // was typed there is committed first, so its edit comes before the
        // action's own (a save holds it, an undo takes back the right step).
        if (d.action !== WindowRules.None)
            AppState.focus_request += 1;
        switch (d.action) {
        case WindowRules.SaveAndCloseSettings:
            SettingsBackend.save();
            AppState.settings_open = false;
            break;
        case WindowRules.NewProject: EditorStore.on_new_requested(); break;
        case WindowRules.OpenProject: EditorStore.on_open_requested(); break;
        case WindowRules.ClearSessionError: EditorStore.session_error = ""; break;
        case WindowRules.CloseConfirmDelete: AppState.confirm_delete_open = false; break;
        case WindowRules.CloseRelinkDialog: AppState.relink_dialog_open = false; break;
        case WindowRules.ResetAndCloseExport:
            ExportBackend.reset_job_state();
            AppState.export_dialog_open = false;
            break;
        case WindowRules.CloseCanvasDialog: AppState.canvas_dialog_open = false; break;
        case WindowRules.Save: EditorStore.on_save_requested(false); break;
        case WindowRules.SaveAs: EditorStore.on_save_requested(true); break;
        case WindowRules.SplitAtPlayhead: TimelineActions.split_at_playhead(); break;
        case WindowRules.Redo: TimelineActions.redo(); break;
        case WindowRules.Undo: TimelineActions.undo(); break;
        case WindowRules.CopySelected: TimelineActions.copy_selected(); break;
        case WindowRules.PasteAtPlayhead: TimelineActions.paste_at_playhead(); break;
        case WindowRules.DuplicateSelected: TimelineActions.duplicate_selected(); break;
        case WindowRules.ToggleLoop: TimelineActions.toggle_loop(); break;
        case WindowRules.ClearRange: TimelineActions.clear_range(); break;
        case WindowRules.DeleteSelected: TimelineActions.delete_selected(); break;
        case WindowRules.ClearSelection: TimelineActions.clear_selection(); break;
        case WindowRules.TogglePlay: TimelineActions.toggle_play(); break;
        case WindowRules.ShuttleReverse: TimelineActions.shuttle_reverse(); break;
        case WindowRules.Pause: TimelineActions.pause(); break;
        case WindowRules.ShuttleForward: TimelineActions.shuttle_forward(); break;
        case WindowRules.SetRangeIn: TimelineActions.set_range_in(); break;
        case WindowRules.SetRangeOut: TimelineActions.set_range_out(); break;
        case WindowRules.AddMarkerAtPlayhead: TimelineActions.add_marker_at_playhead(); break;
        case WindowRules.SeekStart: TimelineActions.seek_start(); break;
        case WindowRules.SeekEnd: TimelineActions.seek_end(); break;
        case WindowRules.Nudge: {
            const moved = root.nudge_selected(d.nudge_dx, d.nudge_dy);
            if (!moved && d.step_if_not_nudged !== 0)
                TimelineActions.step_playhead(d.step_if_not_nudged);
            return d.result === WindowRules.Accept || moved;
        }
        default:
            break;
        }
        return d.result === WindowRules.Accept;
    }

    width: 1280
    height: 800
    // The least size of the screen shown, the editor or the launch screen,
    // with the menu bar above it. The window system only keeps the user from
    // going below it, so a window that is smaller when the least size grows
    // (the editor opening, the assistant shown, recent projects listed)
    // grows itself.
    minimumWidth: Math.ceil(editor_view.item ? (editor_view.item as MainEditorView).minimum_width
                                             : launch_view.item ? (launch_view.item as LaunchScreen).minimum_width : 0)
    minimumHeight: Math.ceil(menu_bar.height
                             + (editor_view.item ? (editor_view.item as MainEditorView).minimum_height
                                                 : launch_view.item ? (launch_view.item as LaunchScreen).minimum_height
                                                                    : 0))
    onMinimumWidthChanged: root.width = Math.max(root.width, root.minimumWidth)
    onMinimumHeightChanged: root.height = Math.max(root.height, root.minimumHeight)
    visible: true
    title: "Morvane"
    color: AppState.fullscreen_preview ? AppStore.theme.fullscreen_background : AppStore.theme.window_background
    flags: AppState.frameless ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    font.pixelSize: AppStore.theme.typography.body.size
    font.weight: AppStore.theme.typography.body.weight

    // Conditional 0: the in-window menu bar. Linux offers no native menu
    // bar, so the menu lives in the window, except in the full-screen
    // preview, which gives the whole screen to the picture.
    menuBar: Loader {
        id: menu_bar

        objectName: "menu_bar"
        active: AppState.native_window_buttons && !(AppState.fullscreen_preview && !AppState.close_pending)
        height: active && item ? (item as ApplicationMenuBar).row_height : 0
        sourceComponent: ApplicationMenuBar {}
    }

    Item {
        id: content

        anchors.fill: parent

        FocusScope {
            id: key_scope

            anchors.fill: parent
            focus: true
            activeFocusOnTab: true

            Keys.onPressed: event => {
                event.accepted = root.handle_key(event.key, event.text, event.modifiers);
            }

            // Conditional 1: the launch screen, made anew each time it shows.
            Loader {
                id: launch_view

                objectName: "launch_screen"
                anchors.fill: parent
                active: AppState.close_pending
                sourceComponent: LaunchScreen {}
            }
            // Conditional 2: FullscreenPreview.
            Loader {
                objectName: "fullscreen_preview"
                anchors.fill: parent
                active: !AppState.close_pending && AppState.fullscreen_preview
                sourceComponent: FullscreenPreview {}
            }
            // Conditional 3: MainEditorView, which links its sizes
            // and its HSplitGripTrail to the root's sizes above.
            Loader {
                id: editor_view

                objectName: "main_editor_view"
                anchors.fill: parent
                active: !AppState.close_pending && !AppState.fullscreen_preview
                sourceComponent: MainEditorView {}
                onLoaded: {
                    const view = item as MainEditorView;
                    if (!view)
                        return;
                    view.library_width = root.pane_size_1;
                    view.inspector_width = root.pane_size_2;
                    view.timeline_height = root.pane_size_3;
                    view.agent_panel_width = root.agent_panel_width;
                    view.library_widthChanged.connect(() => root.pane_size_1 = view.library_width);
                    view.inspector_widthChanged.connect(() => root.pane_size_2 = view.inspector_width);
                    view.timeline_heightChanged.connect(() => root.pane_size_3 = view.timeline_height);
                    view.agent_panel_widthChanged.connect(() => root.agent_panel_width = view.agent_panel_width);
                }
            }
        }

        // Conditional 4: the library drag's ghost, outside drop targets.
        Loader {
            objectName: "library_drag_ghost"
            active: AppState.library_drag_active && !AppState.drag_over_target
            sourceComponent: LibraryDragGhost {}
        }
        // Conditional 5: ExportDialog.
        Loader {
            objectName: "export_dialog"
            anchors.fill: parent
            active: AppState.export_dialog_open
            sourceComponent: ExportDialog {}
        }
        // Conditional 6: CanvasDialog.
        Loader {
            objectName: "canvas_dialog"
            anchors.fill: parent
            active: AppState.canvas_dialog_open
            sourceComponent: CanvasDialog {}
        }
        // Conditional 7: SettingsDialog.
        Loader {
            objectName: "settings_dialog"
            anchors.fill: parent
            active: AppState.settings_open
            sourceComponent: SettingsDialog {}
        }
        // Conditional 8: RelinkDialog.
        Loader {
            objectName: "relink_dialog"
            anchors.fill: parent
            active: AppState.relink_dialog_open
            sourceComponent: RelinkDialog {}
        }
        // Conditional 9: ConfirmDeleteDialog.
        Loader {
            objectName: "confirm_delete_dialog"
            anchors.fill: parent
            active: AppState.confirm_delete_open
            sourceComponent: ConfirmDeleteDialog {}
        }
        // Conditional 10: MvMessageDialog, the session error.
        Loader {
            objectName: "message_dialog"
            anchors.fill: parent
            active: EditorStore.session_error !== ""
            sourceComponent: MvMessageDialog {
                onDismissed: EditorStore.session_error = ""
            }
        }
    }

    Timer {
        id: playback_timer

        interval: 8
        repeat: true
        running: TimelineStore.playing
        onTriggered: root.playback_step()
    }

    // The change handlers, in the order they were set up.
    onEditor_shownChanged: WindowBackend.set_maximized(root.editor_shown)
    onFocus_requestChanged: {
        // A box inside the scope that still holds the focus (a number typed
        // into the inspector) would keep taking the keys first.
        const holder = root.activeFocusItem;
        for (let up = holder ? holder.parent : null; up !== null; up = up.parent) {
            if (up === key_scope) {
                holder.focus = false;
                break;
            }
        }
        key_scope.forceActiveFocus();
    }
    onPlayheadChanged: EditorStore.on_playhead_changed(TimelineStore.playhead)
    onRevisionChanged: {
        TimelineActions.prune_selection();
        // The published project now shows the committed transform.
        if (PreviewStore.held_transform_committed) {
            PreviewStore.held_transform_active = false;
            PreviewStore.held_transform_committed = false;
        }
    }
    onSession_epochChanged: {
        AppState.close_pending = false;
        TimelineActions.pause();
        TimelineActions.clear_selection();
        TimelineActions.clear_range();
        TimelineActions.seek_start();
        PreviewStore.zoom = 1;
        PreviewStore.pan_x = 0;
        PreviewStore.pan_y = 0;
        AgentStore.session_changed();
        AppState.relink_dialog_open = EditorStore.missing_media_count > 0;
    }

    // Full screen follows the preview's full-screen flag; leaving it returns
    // to the state the window backend last asked for.
    Connections {
        target: AppState

        function onFullscreen_previewChanged() {
            if (AppState.fullscreen_preview)
                root.showFullScreen();
            else if (WindowBackend.maximized)
                root.showMaximized();
            else
                root.showNormal();
        }
    }

    Component.onCompleted: key_scope.forceActiveFocus()
}
