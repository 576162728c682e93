pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// What the timeline draws over its lanes while a gesture runs: where a
// dragged clip, group or library item would land, the trim's new extent, the
// snap guides, the floating copies that follow the pointer, the timecode
// bubbles and the marquee. It lies in the lanes' content coordinates (tick t
// at t x zoom, row r's top at (r + 1) x pitch), only shows the panel's live
// resolutions and takes no input. Later items paint over earlier ones.
Item {
    id: overlays

    // The column's gesture flags, live resolutions and sizes.
    property bool single_dragging: false
    property bool group_dragging: false
    property bool trimming: false
    property bool library_drag_over: false
    property clip_drag_resolution clip_drag
    property group_drag_resolution group_drag
    property clip_trim_resolution clip_trim
    property library_drop_resolution library_drop
    property sequence_row sequence
    property real row_pitch: 0
    property real lanes_width: 0
    property real lanes_height: 0
    property real content_width: 0
    property real content_height: 0

    readonly property theme look: AppStore.theme
    readonly property real zoom: TimelineStore.zoom
    readonly property real pitch: overlays.row_pitch
    readonly property real box_height: look.track_height - 5
    readonly property real guide_height: Math.max(overlays.lanes_height, overlays.content_height)
    readonly property bool single_shown: overlays.single_dragging && overlays.clip_drag.valid
    readonly property bool library_shown: overlays.library_drag_over
    readonly property bool group_shown: overlays.group_dragging
    readonly property bool trim_shown: overlays.trimming && overlays.clip_trim.valid
    readonly property int drop_tick: overlays.library_drop.insert ? overlays.library_drop.insert_at
                                                                  : overlays.library_drop.new_start
    readonly property int trim_edge_tick: TimelineViewState.trim_left_edge
                                          ? overlays.clip_trim.new_start
                                          : overlays.clip_trim.new_start + overlays.clip_trim.length

    readonly property alias clip_landing_ghost: clip_landing_ghost
    readonly property alias new_track_line: new_track_line
    readonly property alias new_track_ghost: new_track_ghost
    readonly property alias clip_insert_marker: clip_insert_marker
    readonly property alias drop_insert_marker: drop_insert_marker
    readonly property alias drop_ghost: drop_ghost
    readonly property alias drop_snap_guide: drop_snap_guide
    readonly property alias clip_snap_guide: clip_snap_guide
    readonly property alias group_landing_ghosts: group_landing_ghosts
    readonly property alias group_snap_guide: group_snap_guide
    readonly property alias group_floating_ghosts: group_floating_ghosts
    readonly property alias group_tooltip: group_tooltip
    readonly property alias trim_ghost: trim_ghost
    readonly property alias trim_edge_bar: trim_edge_bar
    readonly property alias trim_tooltip: trim_tooltip
    readonly property alias ripple_ghosts: ripple_ghosts
    readonly property alias trim_snap_line: trim_snap_line
    readonly property alias drag_ghost: drag_ghost
    readonly property alias drag_ghost_label: drag_ghost_label
    readonly property alias drag_tooltip: drag_tooltip
    readonly property alias drop_tooltip: drop_tooltip
    readonly property alias marquee: marquee

    // The colour with its alpha replaced; borders keep their own.
    function faded(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }

    function row_top(row: int): real {
        return (row + 1) * overlays.pitch;
    }

    function timecode(tick: int): string {
        return TimelineLib.format_timecode(tick, overlays.sequence.fps_num, overlays.sequence.fps_den,
                                           overlays.sequence.drop_frame);
    }

    component GhostBox: Rectangle {
        required property var ghost
        required property int index
        property real alpha: 0.3

        x: ghost.start * overlays.zoom
        y: overlays.row_top(ghost.row)
        width: ghost.duration * overlays.zoom
        height: overlays.box_height
        radius: overlays.look.clip_radius
        color: overlays.faded(ghost.color, alpha)
        border.width: 1
        border.color: "#ffffff"
    }

    // The solid lines (guides, insertion markers, the new-track line) are
    // created while their condition holds and destroyed when it ends, not
    // hidden: a hidden line keeps its scene-graph node, and the software
    // renderer can leave on screen the pixels it last drew when the line
    // moves and hides in one frame, as a trim's snap line does when the
    // trim ends.
    component WhileShown: Repeater {
        property bool shown: false

        model: shown ? 1 : 0
    }

    component Guide: WhileShown {
        id: guide

        property int tick: 0

        delegate: Component {
            Rectangle {
                x: guide.tick * overlays.zoom
                width: 1
                height: overlays.guide_height
                color: overlays.look.accent
            }
        }
    }

    // A single clip's landing place: a ghost on an existing track, or a line
    // between two rows with a half-height ghost straddling it for a new
    // track, and the marker where a ripple insert opens its gap.
    Rectangle {
        id: clip_landing_ghost

        visible: overlays.single_shown && !overlays.clip_drag.new_track && !overlays.clip_drag.insert
        x: overlays.clip_drag.new_start * overlays.zoom
        y: overlays.row_top(overlays.clip_drag.track_index)
        width: overlays.clip_drag.length * overlays.zoom
        height: overlays.box_height
        radius: overlays.look.clip_radius
        color: overlays.faded(TimelineViewState.drag_color, 0.3)
        border.width: 1
        border.color: "#ffffff"
    }
    WhileShown {
        id: new_track_line

        shown: overlays.single_shown && overlays.clip_drag.new_track

        Rectangle {
            y: overlays.row_top(overlays.clip_drag.track_index) - overlays.look.space_sm / 2 - 1
            width: Math.max(overlays.lanes_width, overlays.content_width)
            height: 2
            color: overlays.look.accent
        }
    }
    Rectangle {
        id: new_track_ghost

        visible: overlays.single_shown && overlays.clip_drag.new_track
        x: overlays.clip_drag.new_start * overlays.zoom
        y: overlays.row_top(overlays.clip_drag.track_index) - overlays.look.space_sm / 2 - overlays.box_height / 4
        width: overlays.clip_drag.length * overlays.zoom
        height: overlays.box_height / 2
        radius: overlays.look.clip_radius
        color: overlays.faded(TimelineViewState.drag_color, 0.3)
        border.width: 1
        border.color: overlays.look.accent
    }
    WhileShown {
        id: clip_insert_marker

        shown: overlays.single_shown && overlays.clip_drag.insert

        Rectangle {
            x: overlays.clip_drag.insert_at * overlays.zoom - 1.5
            y: overlays.row_top(overlays.clip_drag.track_index) - 2
            width: 3
            height: overlays.look.track_height - 1
            color: overlays.look.accent
        }
    }

    // A library item over the timeline: the insert marker or a ghost as long
    // as the item, tinted with the accent since it has no colour yet.
    WhileShown {
        id: drop_insert_marker

        shown: overlays.library_shown && overlays.library_drop.insert

        Rectangle {
            x: overlays.library_drop.insert_at * overlays.zoom - 1.5
            y: overlays.row_top(overlays.library_drop.track_index) - 2
            width: 3
            height: overlays.look.track_height - 1
            color: overlays.look.accent
        }
    }
    Rectangle {
        id: drop_ghost

        visible: overlays.library_shown && !overlays.library_drop.insert
        x: overlays.library_drop.new_start * overlays.zoom
        y: overlays.row_top(overlays.library_drop.track_index)
        width: AppState.drag_duration_ticks * overlays.zoom
        height: overlays.box_height
        radius: overlays.look.clip_radius
        color: overlays.faded(overlays.look.accent, 0.3)
        border.width: 1
        border.color: overlays.look.accent
    }
    Guide {
        id: drop_snap_guide

        shown: overlays.library_shown && overlays.library_drop.has_snap
        tick: overlays.library_drop.snap_tick
    }
    Guide {
        id: clip_snap_guide

        shown: overlays.single_shown && overlays.clip_drag.has_snap
        tick: overlays.clip_drag.snap_tick
    }

    // A group drag: faint ghosts where the group lands, the selection
    // floating with the pointer's raw travel (red-edged while the group
    // cannot land) and the pressed clip's landing timecode.
    Repeater {
        id: group_landing_ghosts

        model: overlays.group_shown && overlays.group_drag.valid ? overlays.group_drag.ghosts : []

        GhostBox {
            required property var modelData

            ghost: modelData
        }
    }
    Guide {
        id: group_snap_guide

        shown: overlays.group_shown && overlays.group_drag.valid && overlays.group_drag.has_snap
        tick: overlays.group_drag.snap_tick
    }
    Repeater {
        id: group_floating_ghosts

        model: overlays.group_shown ? DragBackend.group_floaters(overlays.sequence, TimelineStore.selection_ids) : []

        GhostBox {
            required property var modelData

            ghost: modelData
            alpha: 0.85
            x: ghost.start * overlays.zoom + TimelineViewState.drag_dx
            y: overlays.row_top(ghost.row) + TimelineViewState.drag_dy
            border.color: overlays.group_drag.valid ? "#ffffff" : "#ff5555"
        }
    }
    DragTooltip {
        id: group_tooltip

        visible: overlays.group_shown && overlays.group_drag.valid
        text: overlays.timecode(TimelineViewState.drag_start_tick + overlays.group_drag.delta)
        x: TimelineViewState.drag_start_tick * overlays.zoom + TimelineViewState.drag_dx + width / 2
        y: overlays.row_top(TimelineViewState.drag_track_index) + TimelineViewState.drag_dy - height - 4
    }

    // A trim: the clip at its new extent with a bar on the moving edge, the
    // new length and its change, the clips a ripple shifts, the snap line.
    Rectangle {
        id: trim_ghost

        visible: overlays.trim_shown
        x: overlays.clip_trim.new_start * overlays.zoom
        y: overlays.row_top(TimelineViewState.trim_track_index)
        width: overlays.clip_trim.length * overlays.zoom
        height: overlays.box_height
        radius: overlays.look.clip_radius
        color: overlays.faded(TimelineViewState.trim_color, 0.9)
        border.width: 1
        border.color: TimelineViewState.trim_left_edge ? "transparent" : "#ffffff"

        Rectangle {
            id: trim_edge_bar

            x: TimelineViewState.trim_left_edge ? 0 : trim_ghost.width - 2
            width: 2
            height: trim_ghost.height
            color: "#ffffff"
        }
    }
    DragTooltip {
        id: trim_tooltip

        visible: overlays.trim_shown
        text: overlays.timecode(overlays.clip_trim.length) + "  "
              + OverlayRules.trim_change_text(overlays.clip_trim.length, TimelineViewState.trim_duration_ticks)
        x: overlays.trim_edge_tick * overlays.zoom - width / 2
        y: overlays.row_top(TimelineViewState.trim_track_index) - height - 4
    }
    Repeater {
        id: ripple_ghosts

        model: overlays.trim_shown ? overlays.clip_trim.ghosts : []

        GhostBox {
            required property var modelData

            ghost: modelData
            alpha: 0.9
        }
    }
    Guide {
        id: trim_snap_line

        shown: overlays.trim_shown && overlays.clip_trim.has_snap
        tick: overlays.clip_trim.snap_tick
    }

    // The dragged clip itself follows the pointer, wherever it would land.
    Rectangle {
        id: drag_ghost

        visible: overlays.single_dragging
        x: TimelineViewState.drag_start_tick * overlays.zoom + TimelineViewState.drag_dx
        y: overlays.row_top(TimelineViewState.drag_track_index) + TimelineViewState.drag_dy
        width: TimelineViewState.drag_duration_ticks * overlays.zoom
        height: overlays.box_height
        radius: overlays.look.clip_radius
        color: overlays.faded(TimelineViewState.drag_color, 0.85)
        border.width: 1
        border.color: "#ffffff"

        // Neither clipped nor elided: a long name overflows on both sides.
        // White, as the interface draws text that has no colour of its own;
        // the desktop's palette would turn it black under a light theme.
        Text {
            id: drag_ghost_label

            x: (drag_ghost.width - width) / 2
            y: (drag_ghost.height - height) / 2
            text: TimelineViewState.drag_label
            textFormat: Text.PlainText
            color: "#ffffff"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // Where the release puts the clip: on the main track with the magnet,
    // its start once the gap it leaves behind has closed, not the insertion
    // tick of the layout under the pointer.
    DragTooltip {
        id: drag_tooltip

        visible: overlays.single_shown
        text: overlays.timecode(overlays.clip_drag.new_start)
        x: TimelineViewState.drag_start_tick * overlays.zoom + TimelineViewState.drag_dx + width / 2
        y: overlays.row_top(TimelineViewState.drag_track_index) + TimelineViewState.drag_dy - height - 4
    }
    DragTooltip {
        id: drop_tooltip

        visible: overlays.library_shown
        text: overlays.timecode(overlays.drop_tick)
        x: overlays.drop_tick * overlays.zoom - width / 2
        y: overlays.row_top(overlays.library_drop.track_index) - height - 4
    }
    Rectangle {
        id: marquee

        readonly property real ax: TimelineViewState.marquee_anchor_x
        readonly property real ay: TimelineViewState.marquee_anchor_y
        readonly property real cx: TimelineViewState.marquee_current_x
        readonly property real cy: TimelineViewState.marquee_current_y

        visible: TimelineViewState.marquee_active
        x: Math.min(ax, cx)
        y: Math.min(ay, cy)
        width: Math.max(ax, cx) - x
        height: Math.max(ay, cy) - y
        color: overlays.faded(overlays.look.accent, 0.1)
        border.width: 1
        border.color: overlays.look.accent
    }
}
