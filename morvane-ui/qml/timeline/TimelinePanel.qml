pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The timeline column: the toolbar row, the ruler row, and the track area
// with the heads on the left and the scrolled lanes on the right. Everything
// in the lanes content sits in content coordinates (tick t at t x zoom); the
// shared scroll offsets in TimelineViewState move the ruler, the heads and
// the lanes together, so whatever scrolls them (wheel, zoom, auto-scroll)
// moves all three at once.
Item {
    id: panel

    // Window position of the column, set by the host.
    property point window_pos: Qt.point(0, 0)

    readonly property theme look: AppStore.theme
    readonly property sequence_row sequence: EditorStore.project.sequence
    readonly property sequence_duration duration: TimelineLib.sequence_duration(panel.sequence)
    readonly property int track_count: panel.track_rows.count
    // The tracks as a keyed model: a publish that changes one track updates
    // that track's row in place, and every other head, lane and pill row
    // keeps its items untouched.
    readonly property RowListModel track_rows: RowListModel {
        rows: panel.sequence.tracks
    }
    // Plain values the lanes hand to their clips: unlike the sequence they
    // change only when their value does, not on every publish.
    readonly property int fps_num: panel.sequence.fps_num
    readonly property int fps_den: panel.sequence.fps_den
    readonly property real head_width: 100
    readonly property real lanes_x: panel.head_width + 60
    readonly property real row_pitch: look.track_height + look.space_sm
    readonly property real lanes_viewport_width: Math.max(panel.width - panel.lanes_x, 0)
    readonly property real lanes_viewport_height: Math.max(panel.height - look.header_height - 30, 0)
    // While a trim, a move or a drop reaches past the sequence's end, the
    // content reaches as far (with its usual tail), so the edge scroll can
    // follow the held edge out; it goes back when the gesture ends.
    readonly property int gesture_end_ticks: Math.max(
        panel.trimming && panel.clip_trim.valid ? panel.clip_trim.new_start + panel.clip_trim.length : 0,
        panel.single_dragging && panel.clip_drag.valid ? panel.clip_drag.new_start
                                                         + TimelineViewState.drag_duration_ticks : 0,
        panel.library_drag_over ? panel.library_drop.new_start + AppState.drag_duration_ticks : 0)
    readonly property real content_width: TimelineRules.content_width(Math.max(panel.duration.ticks,
                                                                               panel.gesture_end_ticks),
                                                                      panel.sequence.fps_num, panel.sequence.fps_den,
                                                                      TimelineStore.zoom)
    readonly property real content_height: TimelineRules.content_height(panel.track_count, look.track_height,
                                                                        look.space_sm)
    readonly property real min_scroll_x: EditorRules.min_scroll(panel.lanes_viewport_width, panel.content_width)
    readonly property real min_scroll_y: EditorRules.min_scroll(panel.lanes_viewport_height, panel.content_height)
    readonly property real playhead_x: TimelineActions.shown_playhead * TimelineStore.zoom
    readonly property real playhead_line_height: Math.max(panel.lanes_viewport_height, panel.content_height)

    // Edge auto-scroll while a clip drag, a trim or a library drag is held:
    // the step per tick grows towards the lanes viewport's edges. The host's
    // timer applies it and moves the held drag back by what it scrolled. A
    // move or trim scrolls only once it is a drag: a press held still near
    // the edge is still a click, and a view scrolled under it would carry
    // the clip along with nothing to commit.
    readonly property bool clip_dragging: TimelineViewState.drag_clip_id !== ""
    readonly property bool trimming: TimelineViewState.trim_clip_id !== ""
    readonly property real lanes_window_x: panel.window_pos.x + panel.lanes_x
    readonly property real lanes_window_y: panel.window_pos.y + look.header_height + 30
    readonly property bool library_dragging: AppState.library_drag_active
    // The library pointer over the whole column, not only the lanes: a drop
    // over the ruler or the heads still lands on the timeline.
    readonly property bool library_pointer_inside: EditorRules.point_in_rect(AppState.drag_pointer_x,
                                                                             AppState.drag_pointer_y,
                                                                             panel.window_pos.x, panel.window_pos.y,
                                                                             panel.width, panel.height)
    readonly property bool library_drag_over: panel.library_dragging && panel.library_pointer_inside
    readonly property bool autoscroll_armed: (panel.clip_dragging && TimelineViewState.drag_travelled)
                                             || (panel.trimming && TimelineViewState.trim_travelled)
                                             || panel.library_drag_over
    readonly property bool autoscroll_vertical: panel.clip_dragging || panel.library_drag_over
    readonly property real autoscroll_pointer_x: panel.library_drag_over ? AppState.drag_pointer_x
                                                                         : TimelineViewState.pointer_window_x
    readonly property real autoscroll_pointer_y: panel.library_drag_over ? AppState.drag_pointer_y
                                                                         : TimelineViewState.pointer_window_y
    readonly property real autoscroll_dx: panel.autoscroll_armed
                                          ? TimelineRules.edge_scroll_step(panel.autoscroll_pointer_x,
                                                                           panel.lanes_window_x,
                                                                           panel.lanes_viewport_width) : 0
    readonly property real autoscroll_dy: panel.autoscroll_armed && panel.autoscroll_vertical
                                          ? TimelineRules.edge_scroll_step(panel.autoscroll_pointer_y,
                                                                           panel.lanes_window_y,
                                                                           panel.lanes_viewport_height) : 0
    readonly property bool autoscroll_running: panel.autoscroll_armed
                                               && (Math.abs(panel.autoscroll_dx) >= 0.000001
                                                   || Math.abs(panel.autoscroll_dy) >= 0.000001)

    readonly property alias toolbar: toolbar
    // Gestures. The clip views write a move or trim into TimelineViewState;
    // the column resolves it live as the pointer moves, and commits the last
    // resolution once, as one edit, when the clip view asks for the drop.
    readonly property bool group_dragging: panel.clip_dragging && TimelineViewState.drag_group_active
    readonly property bool single_dragging: panel.clip_dragging && !TimelineViewState.drag_group_active
    readonly property int drag_ticks: ClipRules.travel_ticks(TimelineViewState.drag_dx, TimelineStore.zoom)
    readonly property int trim_ticks: ClipRules.travel_ticks(TimelineViewState.trim_dx, TimelineStore.zoom)
    readonly property int snap_ticks: EditorRules.snap_distance(TimelineStore.zoom, TimelineStore.snapping)
    readonly property int drag_target_row: EditorRules.drag_target_row(TimelineViewState.drag_track_index,
                                                                       TimelineViewState.drag_dy, panel.row_pitch,
                                                                       panel.look.track_height)
    readonly property int drop_tick: ClipRules.drop_tick(AppState.drag_pointer_x, panel.lanes_window_x,
                                                         TimelineViewState.scroll_x, TimelineStore.zoom)
    readonly property int drop_row: ClipRules.drop_row(AppState.drag_pointer_y, panel.lanes_window_y,
                                                       TimelineViewState.scroll_y, panel.row_pitch)
    readonly property clip_drag_resolution clip_drag: DragBackend.resolve_clip_drag(panel.sequence,
                                                                                    TimelineViewState.drag_track_id,
                                                                                    TimelineViewState.drag_clip_id,
                                                                                    panel.drag_ticks,
                                                                                    panel.drag_target_row,
                                                                                    TimelineStore.playhead,
                                                                                    panel.snap_ticks,
                                                                                    TimelineStore.magnet)
    readonly property group_drag_resolution group_drag: DragBackend.resolve_group_drag(panel.sequence,
                                                                                       TimelineStore.selection_ids,
                                                                                       TimelineViewState.drag_track_id,
                                                                                       TimelineViewState.drag_clip_id,
                                                                                       panel.drag_ticks,
                                                                                       panel.drag_target_row,
                                                                                       TimelineStore.playhead,
                                                                                       panel.snap_ticks)
    readonly property clip_trim_resolution clip_trim: DragBackend.resolve_clip_trim(panel.sequence,
                                                                                    TimelineViewState.trim_track_id,
                                                                                    TimelineViewState.trim_clip_id,
                                                                                    TimelineViewState.trim_left_edge,
                                                                                    panel.trim_ticks,
                                                                                    TimelineStore.playhead,
                                                                                    panel.snap_ticks,
                                                                                    TimelineStore.linkage,
                                                                                    TimelineStore.magnet)
    readonly property library_drop_resolution library_drop: DragBackend.resolve_library_drop(panel.sequence,
                                                                                             AppState.drag_kind,
                                                                                             AppState.drag_duration_ticks,
                                                                                             panel.drop_tick,
                                                                                             panel.drop_row,
                                                                                             TimelineStore.playhead,
                                                                                             panel.snap_ticks,
                                                                                             TimelineStore.magnet)
    // A press on empty lane space is held: a click or the start of a marquee.
    property bool marquee_armed: false
    // The ticks whose clips the lanes and whose marks the ruler draw: the
    // view with a margin, moved only when the view leaves it, so a scroll or
    // zoom step seldom changes which clips and marks are drawn. One value, so
    // a move reaches every binding on it once.
    property tick_span drawn_ticks

    readonly property alias ruler: ruler
    readonly property alias heads: heads
    readonly property alias heads_content: heads_content
    readonly property alias head_items: head_items
    readonly property alias lanes: lanes
    readonly property alias lanes_box: lanes_box
    readonly property alias lanes_content: lanes_content
    readonly property alias lanes_area: lanes_area
    readonly property alias playhead_line: playhead_line
    readonly property alias transition_rows: transition_rows
    readonly property alias overlays: overlays

    // A wheel over the lanes: control or shift zooms about the pointer,
    // otherwise it scrolls within the content's limits.
    function wheel_over_lanes(pointer_x: real, delta_x: real, delta_y: real, modifiers: int) {
        const s = TimelineViewState;
        const w = TimelineRules.wheel(TimelineStore.zoom, s.scroll_x, s.scroll_y, panel.min_scroll_x,
                                      panel.min_scroll_y, pointer_x, delta_x, delta_y, modifiers);
        if (w.zooms) {
            TimelineActions.set_zoom_anchored(w.zoom, w.anchor_tick);
            return;
        }
        s.scroll_x = w.scroll_x;
        s.scroll_y = w.scroll_y;
    }

    // A wheel over the track heads scrolls the rows up and down; the heads
    // never move sideways, and the lanes follow through the shared offset.
    function wheel_over_heads(delta_y: real) {
        TimelineViewState.scroll_y = TimelineRules.clamp_scroll(TimelineViewState.scroll_y + delta_y,
                                                                panel.min_scroll_y);
    }

    // The move's drop: a valid landing that changes something becomes one
    // edit; the gesture state goes back to idle either way.
    function commit_drag() {
        const s = TimelineViewState;
        if (s.drag_group_active) {
            const group = panel.group_drag;
            if (group.valid && !group.unchanged)
                EditorStore.on_group_moved(group.moves);
        } else {
            const single = panel.clip_drag;
            if (single.valid && !single.unchanged)
                EditorStore.on_clip_moved(s.drag_clip_id, single.track_id, single.new_start, single.track_index,
                                          single.insert);
        }
        s.reset_drag();
    }

    function commit_trim() {
        const trim = panel.clip_trim;
        if (trim.valid && !trim.unchanged)
            EditorStore.on_clip_trimmed(TimelineViewState.trim_clip_id, trim.new_start, trim.length);
        TimelineViewState.reset_trim();
    }

    // A library item released over the column lands where the drop resolved;
    // one released elsewhere adds nothing.
    function commit_library_drop() {
        const item = AppState.drag_item;
        if (item === "")
            return;
        const drop = panel.library_drop;
        if (ClipRules.is_generated_item(item))
            EditorStore.on_generated_dropped(item, drop.track_id, drop.new_start, AppState.drag_duration_ticks,
                                             drop.track_index);
        else
            EditorStore.on_clip_dropped(item, drop.track_id, drop.new_start, drop.track_index, drop.insert);
    }

    // Marquee on empty lane space; x and y are inside the lanes touch area.
    function press_lanes(x: real, y: real) {
        const s = TimelineViewState;
        AppState.focus_request = AppState.focus_request + 1;
        panel.marquee_armed = true;
        s.marquee_anchor_x = x - s.scroll_x;
        s.marquee_anchor_y = y - s.scroll_y;
        s.marquee_current_x = s.marquee_anchor_x;
        s.marquee_current_y = s.marquee_anchor_y;
    }

    function move_lanes(x: real, y: real) {
        if (!panel.marquee_armed)
            return;
        const s = TimelineViewState;
        s.marquee_current_x = x - s.scroll_x;
        s.marquee_current_y = y - s.scroll_y;
        if (!s.marquee_active && ClipRules.marquee_started(s.marquee_anchor_x, s.marquee_anchor_y,
                                                           s.marquee_current_x, s.marquee_current_y))
            s.marquee_active = true;
        if (!s.marquee_active)
            return;
        const span = ClipRules.marquee_span(s.marquee_anchor_x, s.marquee_anchor_y, s.marquee_current_x,
                                            s.marquee_current_y, TimelineStore.zoom, panel.row_pitch);
        TimelineStore.apply_selection(SelectionBackend.resolve_marquee(panel.sequence, span.from_tick, span.to_tick,
                                                                       span.top_row, span.bottom_row,
                                                                       TimelineStore.linkage));
    }

    // A release that never became a marquee was a click on empty space.
    function release_lanes(canceled: bool) {
        if (!canceled && panel.marquee_armed && !TimelineViewState.marquee_active)
            TimelineActions.clear_selection();
        panel.marquee_armed = false;
        TimelineViewState.marquee_active = false;
    }

    function update_drawn_ticks() {
        const span = TimelineRules.drawn_tick_span(panel.drawn_ticks, TimelineViewState.scroll_x,
                                                   panel.lanes_viewport_width, TimelineStore.zoom);
        if (span.first !== panel.drawn_ticks.first || span.last !== panel.drawn_ticks.last)
            panel.drawn_ticks = span;
    }

    onLibrary_draggingChanged: {
        if (!panel.library_dragging && panel.library_pointer_inside)
            panel.commit_library_drop();
    }
    onLibrary_drag_overChanged: AppState.drag_over_target = panel.library_drag_over

    Connections {
        target: TimelineViewState

        function onScroll_xChanged() {
            panel.update_drawn_ticks();
        }
        function onDrag_drop_requestedChanged() {
            if (TimelineViewState.drag_drop_requested)
                panel.commit_drag();
        }
        function onTrim_drop_requestedChanged() {
            if (TimelineViewState.trim_drop_requested)
                panel.commit_trim();
        }
    }

    onMin_scroll_xChanged: TimelineViewState.scroll_x = TimelineRules.clamp_scroll(TimelineViewState.scroll_x,
                                                                                   panel.min_scroll_x)
    onMin_scroll_yChanged: TimelineViewState.scroll_y = TimelineRules.clamp_scroll(TimelineViewState.scroll_y,
                                                                                   panel.min_scroll_y)
    onLanes_viewport_widthChanged: {
        TimelineViewState.viewport_width = panel.lanes_viewport_width;
        panel.update_drawn_ticks();
    }
    Component.onCompleted: {
        TimelineViewState.viewport_width = panel.lanes_viewport_width;
        panel.update_drawn_ticks();
    }
    Connections {
        target: TimelineStore

        function onZoomChanged() {
            panel.update_drawn_ticks();
        }
    }

    Rectangle {
        width: panel.width
        height: panel.height
        color: panel.look.panel_background
    }
    Toolbar {
        id: toolbar

        width: panel.width
        height: panel.look.header_height
    }
    Item {
        id: ruler_row

        y: panel.look.header_height
        width: panel.width
        height: 30

        Ruler {
            id: ruler

            x: panel.lanes_x
            width: panel.lanes_viewport_width
            height: 30
            drawn_ticks: panel.drawn_ticks
        }
    }
    Item {
        id: track_area

        y: panel.look.header_height + 30
        width: panel.width
        height: panel.lanes_viewport_height

        Item {
            id: heads

            width: panel.head_width
            height: panel.lanes_viewport_height
            clip: true

            Rectangle {
                width: panel.head_width
                height: panel.lanes_viewport_height
                color: panel.look.panel_background
            }
            // Under the heads and taking no button: the toggles keep their
            // presses, and the wheel turns they leave land here.
            MouseArea {
                id: heads_area

                width: panel.head_width
                height: panel.lanes_viewport_height
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    panel.wheel_over_heads(TimelineRules.wheel_pixels(wheel.pixelDelta.y, wheel.angleDelta.y));
                    wheel.accepted = true;
                }
            }
            Item {
                id: heads_content

                y: TimelineViewState.scroll_y
                width: panel.head_width
                height: panel.playhead_line_height

                Repeater {
                    id: head_items

                    model: panel.track_rows

                    TrackHead {
                        required property var row
                        required index

                        track: row
                        y: (index + 1) * panel.row_pitch
                        width: heads_content.width
                    }
                }
            }
            VerticalDivider {
                x: panel.head_width - panel.look.panel_divider_width
                width: panel.look.panel_divider_width
                height: panel.lanes_viewport_height
            }
        }
        Item {
            id: lanes_box

            x: panel.lanes_x
            width: panel.lanes_viewport_width
            height: panel.lanes_viewport_height
            clip: true

            MouseArea {
                id: lanes_area

                width: lanes_box.width
                height: lanes_box.height
                acceptedButtons: Qt.LeftButton
                onPressed: mouse => panel.press_lanes(mouse.x, mouse.y)
                onPositionChanged: mouse => panel.move_lanes(mouse.x, mouse.y)
                onReleased: panel.release_lanes(false)
                onCanceled: panel.release_lanes(true)
                onWheel: wheel => {
                    panel.wheel_over_lanes(wheel.x, TimelineRules.wheel_pixels(wheel.pixelDelta.x, wheel.angleDelta.x),
                                           TimelineRules.wheel_pixels(wheel.pixelDelta.y, wheel.angleDelta.y),
                                           wheel.modifiers);
                    wheel.accepted = true;
                }
            }
            Item {
                id: lanes_content

                x: TimelineViewState.scroll_x
                y: TimelineViewState.scroll_y
                width: Math.max(panel.content_width, lanes_box.width)
                height: panel.playhead_line_height

                Repeater {
                    id: lanes

                    model: panel.track_rows

                    TrackLane {
                        required property var row
                        required index

                        track: row
                        fps_num: panel.fps_num
                        fps_den: panel.fps_den
                        drawn_ticks: panel.drawn_ticks
                        y: (index + 1) * panel.row_pitch
                        width: lanes_content.width
                    }
                }
                // One row per track holding its transition pills over the clips.
                Repeater {
                    id: transition_rows

                    model: panel.track_rows

                    Item {
                        id: transition_row

                        required property var row
                        required property int index

                        y: (index + 1) * panel.row_pitch
                        width: lanes_content.width
                        height: panel.look.track_height - 5

                        readonly property alias pills: pills
                        // A track holds one transition per cut, after its left clip.
                        readonly property RowListModel transitions: RowListModel {
                            key: "left_clip_id"
                            rows: transition_row.row.transitions
                        }

                        Repeater {
                            id: pills

                            model: transition_row.transitions

                            TransitionPill {
                                required property var row

                                transition: row
                            }
                        }
                    }
                }
                TimelineOverlays {
                    id: overlays

                    single_dragging: panel.single_dragging
                    group_dragging: panel.group_dragging
                    trimming: panel.trimming
                    library_drag_over: panel.library_drag_over
                    clip_drag: panel.clip_drag
                    group_drag: panel.group_drag
                    clip_trim: panel.clip_trim
                    library_drop: panel.library_drop
                    sequence: panel.sequence
                    row_pitch: panel.row_pitch
                    lanes_width: panel.lanes_viewport_width
                    lanes_height: panel.lanes_viewport_height
                    content_width: panel.content_width
                    content_height: panel.content_height
                    width: lanes_content.width
                    height: lanes_content.height
                }
                // Last, so it stays visible over the drag overlays too.
                Rectangle {
                    id: playhead_line

                    x: panel.playhead_x
                    width: 1
                    height: panel.playhead_line_height
                    color: panel.look.text_primary
                }
            }
        }
    }
}
