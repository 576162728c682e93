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
    readonly property int track_count: panel.sequence.tracks.length
    readonly property real head_width: 100
    readonly property real lanes_x: panel.head_width + 60
    readonly property real row_pitch: look.track_height + look.space_sm
    readonly property real lanes_viewport_width: Math.max(panel.width - panel.lanes_x, 0)
    readonly property real lanes_viewport_height: Math.max(panel.height - look.header_height - 30, 0)
    readonly property real content_width: TimelineRules.content_width(panel.duration.ticks, panel.sequence.fps_num,
                                                                      panel.sequence.fps_den, TimelineStore.zoom)
    readonly property real content_height: TimelineRules.content_height(panel.track_count, look.track_height,
                                                                        look.space_sm)
    readonly property real min_scroll_x: EditorRules.min_scroll(panel.lanes_viewport_width, panel.content_width)
    readonly property real min_scroll_y: EditorRules.min_scroll(panel.lanes_viewport_height, panel.content_height)
    readonly property real playhead_x: TimelineStore.playhead * TimelineStore.zoom
    readonly property real playhead_line_height: Math.max(panel.lanes_viewport_height, panel.content_height)

    // Edge auto-scroll while a clip drag, a trim or a library drag is held:
    // the step per tick grows towards the lanes viewport's edges. The host's
    // timer applies it and moves the held drag back by what it scrolled.
    readonly property bool clip_dragging: TimelineViewState.drag_clip_id !== ""
    readonly property bool trimming: TimelineViewState.trim_clip_id !== ""
    readonly property real lanes_window_x: panel.window_pos.x + panel.lanes_x
    readonly property real lanes_window_y: panel.window_pos.y + look.header_height + 30
    readonly property bool library_drag_over: AppState.library_drag_active
                                              && EditorRules.point_in_rect(AppState.drag_pointer_x,
                                                                           AppState.drag_pointer_y,
                                                                           panel.lanes_window_x,
                                                                           panel.lanes_window_y,
                                                                           panel.lanes_viewport_width,
                                                                           panel.lanes_viewport_height)
    readonly property bool autoscroll_armed: panel.clip_dragging || panel.trimming || panel.library_drag_over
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
    readonly property alias ruler: ruler
    readonly property alias heads: heads
    readonly property alias heads_content: heads_content
    readonly property alias head_items: head_items
    readonly property alias lanes: lanes
    readonly property alias lanes_box: lanes_box
    readonly property alias lanes_content: lanes_content
    readonly property alias lanes_area: lanes_area
    readonly property alias playhead_line: playhead_line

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

    onMin_scroll_xChanged: TimelineViewState.scroll_x = TimelineRules.clamp_scroll(TimelineViewState.scroll_x,
                                                                                   panel.min_scroll_x)
    onMin_scroll_yChanged: TimelineViewState.scroll_y = TimelineRules.clamp_scroll(TimelineViewState.scroll_y,
                                                                                   panel.min_scroll_y)
    onLanes_viewport_widthChanged: TimelineViewState.viewport_width = panel.lanes_viewport_width
    Component.onCompleted: TimelineViewState.viewport_width = panel.lanes_viewport_width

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
            Item {
                id: heads_content

                y: TimelineViewState.scroll_y
                width: panel.head_width
                height: panel.playhead_line_height

                Repeater {
                    id: head_items

                    model: panel.sequence.tracks

                    TrackHead {
                        required property var modelData
                        required index

                        track: modelData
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
                acceptedButtons: Qt.NoButton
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

                    model: panel.sequence.tracks

                    TrackLane {
                        required property var modelData
                        required index

                        track: modelData
                        y: (index + 1) * panel.row_pitch
                        width: lanes_content.width
                    }
                }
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
