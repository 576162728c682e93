pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// The command row across the top of the timeline column: history, the edits
// at the playhead or on the selection, the playhead and length read-out, the
// four timeline modes with Unlink, and the zoom group. It keeps no editing
// state: buttons call the timeline actions or flip a mode in the timeline
// store, and the program hears of magnet and link through the editor store.
// Its host sets the width; without one it fills its parent's width.
Item {
    id: toolbar

    readonly property theme look: AppStore.theme
    // What the actions' availability tests read. A binding re-runs only on
    // what it reads itself, so each test below reads this list first.
    readonly property var action_inputs: [TimelineStore.playhead, TimelineStore.primary_track_id,
        TimelineStore.primary_clip_id, TimelineStore.selection_ids, EditorStore.project]
    readonly property bool split_enabled: action_inputs.length > 0 && TimelineActions.can_split()
    readonly property bool delete_enabled: action_inputs.length > 0 && TimelineActions.has_selection()
    readonly property bool unlink_enabled: action_inputs.length > 0 && TimelineActions.selection_has_link()
    // The knob shows the zoom, whoever set it.
    readonly property real zoom_position: ZoomSliderLib.position_of(TimelineStore.zoom)
    readonly property string timecode: {
        const sequence = EditorStore.project.sequence;
        const length = TimelineLib.sequence_duration(sequence).ticks;
        return TimelineLib.format_timecode(TimelineActions.shown_playhead, sequence.fps_num, sequence.fps_den,
                                           sequence.drop_frame)
               + " / " + TimelineLib.format_timecode(length, sequence.fps_num, sequence.fps_den, sequence.drop_frame);
    }

    signal undo_clicked
    signal redo_clicked
    signal split_clicked
    signal marker_clicked
    signal delete_clicked
    signal loop_clicked
    signal magnet_clicked
    signal snap_clicked
    signal link_clicked
    signal unlink_clicked
    signal fit_clicked
    signal zoom_out_clicked
    signal zoom_in_clicked

    // The -/+ steps move the knob along the slider and ask for its zoom.
    function step_zoom(steps: int) {
        TimelineActions.set_zoom(ZoomSliderLib.zoom_at(ZoomSliderLib.stepped(zoom_slider.value, steps)));
    }

    width: parent ? parent.width : 0
    height: look.header_height

    onUndo_clicked: TimelineActions.undo()
    onRedo_clicked: TimelineActions.redo()
    onSplit_clicked: TimelineActions.split_at_playhead()
    onMarker_clicked: TimelineActions.add_marker_at_playhead()
    onDelete_clicked: TimelineActions.delete_selected()
    onLoop_clicked: TimelineActions.toggle_loop()
    onMagnet_clicked: {
        TimelineStore.magnet = !TimelineStore.magnet;
        EditorStore.on_main_magnet_changed(TimelineStore.magnet);
    }
    // Snapping is the interface's own preference; the program is not told.
    onSnap_clicked: TimelineStore.snapping = !TimelineStore.snapping
    onLink_clicked: {
        TimelineStore.linkage = !TimelineStore.linkage;
        EditorStore.on_linkage_changed(TimelineStore.linkage);
    }
    onUnlink_clicked: {
        if (TimelineActions.selection_has_link())
            EditorStore.on_clips_unlinked(TimelineStore.selection_ids);
    }
    // Fit shows the timeline from its start, so it sets the zoom itself
    // instead of anchoring it on the playhead.
    onFit_clicked: {
        const length = TimelineLib.sequence_duration(EditorStore.project.sequence).ticks;
        TimelineStore.zoom = ZoomSliderLib.fit_zoom(length, TimelineViewState.viewport_width);
        TimelineViewState.scroll_x = 0;
    }
    onZoom_out_clicked: step_zoom(-1)
    onZoom_in_clicked: step_zoom(1)

    RowLayout {
        x: toolbar.look.space_md
        y: toolbar.look.space_sm
        width: toolbar.width - 2 * toolbar.look.space_md
        height: toolbar.height - 2 * toolbar.look.space_sm
        spacing: toolbar.look.space_xs

        ToolbarButton {
            objectName: "undo_button"
            Layout.fillHeight: true
            text: "Undo"
            available: EditorStore.can_undo
            onClicked: toolbar.undo_clicked()
        }
        ToolbarButton {
            objectName: "redo_button"
            Layout.fillHeight: true
            text: "Redo"
            available: EditorStore.can_redo
            onClicked: toolbar.redo_clicked()
        }
        Item {
            objectName: "history_gap"
            Layout.preferredWidth: toolbar.look.space_sm
        }
        ToolbarButton {
            objectName: "split_button"
            Layout.fillHeight: true
            text: "Split"
            available: toolbar.split_enabled
            onClicked: toolbar.split_clicked()
        }
        ToolbarButton {
            objectName: "marker_button"
            Layout.fillHeight: true
            text: "Marker"
            onClicked: toolbar.marker_clicked()
        }
        ToolbarButton {
            objectName: "delete_button"
            Layout.fillHeight: true
            text: "Delete"
            available: toolbar.delete_enabled
            onClicked: toolbar.delete_clicked()
        }
        Item {
            id: timecode_box

            objectName: "timecode_box"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: timecode_text.implicitWidth

            MorvaneText {
                id: timecode_text

                objectName: "timecode_text"
                width: timecode_box.width
                height: timecode_box.height
                text: toolbar.timecode
                mono: true
                text_style: toolbar.look.typography.caption
                color: toolbar.look.text_secondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        ToolbarButton {
            objectName: "loop_button"
            Layout.fillHeight: true
            text: "Loop"
            active: TimelineStore.looping
            onClicked: toolbar.loop_clicked()
        }
        ToolbarButton {
            objectName: "magnet_button"
            Layout.fillHeight: true
            text: "Magnet"
            active: TimelineStore.magnet
            onClicked: toolbar.magnet_clicked()
        }
        ToolbarButton {
            objectName: "snap_button"
            Layout.fillHeight: true
            text: "Snap"
            active: TimelineStore.snapping
            onClicked: toolbar.snap_clicked()
        }
        ToolbarButton {
            objectName: "link_button"
            Layout.fillHeight: true
            text: "Link"
            active: TimelineStore.linkage
            onClicked: toolbar.link_clicked()
        }
        ToolbarButton {
            objectName: "unlink_button"
            Layout.fillHeight: true
            text: "Unlink"
            available: toolbar.unlink_enabled
            onClicked: toolbar.unlink_clicked()
        }
        Item {
            objectName: "zoom_gap"
            Layout.preferredWidth: toolbar.look.space_sm
        }
        ToolbarButton {
            objectName: "fit_button"
            Layout.fillHeight: true
            text: "Fit"
            onClicked: toolbar.fit_clicked()
        }
        ToolbarButton {
            objectName: "zoom_out_button"
            Layout.fillHeight: true
            text: "\u2212"
            onClicked: toolbar.zoom_out_clicked()
        }
        MvSlider {
            id: zoom_slider

            objectName: "zoom_slider"
            Layout.preferredWidth: 110
            Layout.minimumWidth: 110
            Layout.maximumWidth: 110
            Layout.fillHeight: true
            minimum: 0
            maximum: 100
            value: toolbar.zoom_position
            onChanged: position => TimelineActions.set_zoom(ZoomSliderLib.zoom_at(position))
        }
        ToolbarButton {
            objectName: "zoom_in_button"
            Layout.fillHeight: true
            text: "+"
            onClicked: toolbar.zoom_in_clicked()
        }
    }

    HorizontalDivider {
        objectName: "bottom_divider"
        width: toolbar.width
        y: toolbar.height - height
    }
}
