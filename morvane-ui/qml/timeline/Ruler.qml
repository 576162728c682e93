pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Morvane

// The time strip above the lanes: labelled major ticks and minor dots for the
// stretch the lanes draw, the in/out range, the sequence's markers and the
// playhead. A press or drag on it scrubs the playhead. It draws no background
// and scrolls with the lanes because every x comes from the zoom and scroll_x.
Item {
    id: ruler

    readonly property theme look: AppStore.theme
    readonly property sequence_row sequence: EditorStore.project.sequence
    readonly property real zoom: TimelineStore.zoom
    readonly property real scroll_x: TimelineViewState.scroll_x
    readonly property real playhead_x: TimelineActions.shown_playhead * ruler.zoom + ruler.scroll_x
    readonly property real range_in_x: TimelineStore.range_in * ruler.zoom + ruler.scroll_x
    readonly property real range_out_x: TimelineStore.range_out * ruler.zoom + ruler.scroll_x
    readonly property int snap_distance: EditorRules.snap_distance(ruler.zoom, TimelineStore.snapping)
    // The rate as plain values, which change only when it does, so a publish
    // does not lay the ticks out again.
    readonly property int fps_num: ruler.sequence.fps_num
    readonly property int fps_den: ruler.sequence.fps_den
    // The ticks whose marks are laid out, from the timeline panel.
    property tick_span drawn_ticks
    // How far past either end a label near it is still shown.
    readonly property real label_overhang: 30
    // Where the first drawn tick falls, in whole pixels from tick 0; the
    // marks' x is counted from there.
    readonly property real marks_x: Math.round(ruler.drawn_ticks.first * ruler.zoom)
    readonly property var ticks: ruler.drawn_ticks.last < ruler.drawn_ticks.first
                                 ? []
                                 : RulerBackend.ticks(-ruler.marks_x,
                                                      (ruler.drawn_ticks.last - ruler.drawn_ticks.first + 1) * ruler.zoom,
                                                      ruler.zoom, ruler.fps_num, ruler.fps_den)
    // Labels keyed by their text, so a zoom step moves the labels it keeps
    // instead of writing them again; the dots match by position.
    readonly property RowListModel label_rows: RowListModel {
        key: "label"
        rows: ruler.ticks.filter(mark => mark.major)
    }
    readonly property RowListModel dot_rows: RowListModel {
        key: ""
        rows: ruler.ticks.filter(mark => !mark.major)
    }
    readonly property RowListModel marker_rows: RowListModel {
        rows: ruler.sequence.markers
    }
    readonly property alias scrub_area: scrub_area
    readonly property alias label_items: label_items
    readonly property alias dot_items: dot_items
    readonly property alias marker_items: marker_items
    readonly property alias playhead_head: playhead_head

    height: 30

    // Moves the playhead to the tick under ruler x, snapped to the timeline's
    // edit points within the snap distance and kept inside the sequence.
    function scrub_to(x: real) {
        const tick = TimelineRules.ruler_tick_at(x, ruler.scroll_x, ruler.zoom);
        const snapped = DragBackend.snap_clip_start(ruler.sequence, "", "", tick, 0, ruler.snap_distance, 0);
        TimelineStore.playhead = Math.max(Math.min(snapped.start, TimelineActions.sequence_end_tick()), 0);
    }

    Rectangle {
        visible: TimelineStore.range_in >= 0 && TimelineStore.range_in < TimelineStore.range_out
        x: ruler.range_in_x
        width: ruler.range_out_x - ruler.range_in_x
        height: ruler.height
        color: Qt.rgba(ruler.look.accent.r, ruler.look.accent.g, ruler.look.accent.b, 26 / 255)
    }
    Rectangle {
        visible: TimelineStore.range_in >= 0
        x: ruler.range_in_x
        width: 2
        height: ruler.height
        color: ruler.look.accent
    }
    Rectangle {
        visible: TimelineStore.range_out >= 0
        x: ruler.range_out_x - 2
        width: 2
        height: ruler.height
        color: ruler.look.accent
    }
    // The marks are laid out for the ticks the timeline draws (the view with
    // a margin, moved only when the view leaves it) in a layer that scrolls
    // with the lanes: a scroll step moves the layer and makes or moves no
    // mark. The box shows them over the ruler and, for a label centred near
    // an end, a little beyond it; it also keeps the layer's draw lists apart
    // from the clips', so when the marks do change the clips' are not rebuilt.
    Item {
        x: -ruler.label_overhang
        width: ruler.width + 2 * ruler.label_overhang
        height: ruler.height
        clip: true

        Item {
            x: ruler.label_overhang + Math.round(ruler.scroll_x) + ruler.marks_x
            height: ruler.height

            Repeater {
                id: dot_items

                model: ruler.dot_rows

                Rectangle {
                    id: dot

                    required property var row
                    readonly property ruler_tick mark: dot.row

                    x: dot.mark.x - 1
                    y: ruler.height / 2 - 1
                    width: 2
                    height: 2
                    radius: 1
                    color: ruler.look.text_dim
                }
            }
            Repeater {
                id: label_items

                model: ruler.label_rows

                MorvaneText {
                    id: label

                    required property var row
                    readonly property ruler_tick mark: label.row

                    x: label.mark.x - label.width / 2
                    y: ruler.height / 2 - label.height / 2
                    text: label.mark.label
                    color: ruler.look.text_secondary
                    mono: true
                    text_style: ruler.look.typography.caption
                }
            }
        }
    }
    Repeater {
        id: marker_items

        model: ruler.marker_rows

        Item {
            id: marker_item

            required property var row
            readonly property marker_row marker: marker_item.row

            x: marker_item.marker.tick * ruler.zoom + ruler.scroll_x
            width: 0
            height: ruler.height

            Rectangle {
                x: -3
                y: 2
                width: 6
                height: 10
                radius: 1
                color: marker_item.marker.color
            }
            MorvaneText {
                visible: marker_item.marker.name !== ""
                x: 5
                y: 1
                text: marker_item.marker.name
                color: marker_item.marker.color
                text_style: ruler.look.typography.caption
            }
        }
    }
    MouseArea {
        id: scrub_area

        width: ruler.width
        height: ruler.height
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            AppState.focus_request = AppState.focus_request + 1;
            ruler.scrub_to(mouse.x);
        }
        onPositionChanged: mouse => {
            if (scrub_area.pressed && (scrub_area.pressedButtons & Qt.LeftButton))
                ruler.scrub_to(mouse.x);
        }
    }
    // Above the scrub area but taking the right button only: a right press on
    // a marker removes it, while a left press there still scrubs.
    Repeater {
        model: ruler.marker_rows

        MouseArea {
            id: marker_area

            required property var row
            readonly property marker_row marker: marker_area.row

            x: marker_area.marker.tick * ruler.zoom + ruler.scroll_x - 8
            width: 16
            height: ruler.height
            acceptedButtons: Qt.RightButton
            cursorShape: Qt.PointingHandCursor
            onPressed: {
                AppState.focus_request = AppState.focus_request + 1;
                if (marker_area.marker.id !== "")
                    TimelineStore.on_marker_removed(marker_area.marker.id);
            }
        }
    }
    Rectangle {
        x: ruler.playhead_x
        width: 1
        height: ruler.height
        color: ruler.look.text_primary
    }
    Rectangle {
        id: playhead_head

        x: ruler.playhead_x - 4.5
        y: 3
        width: 10
        height: 10
        radius: 3
        color: ruler.look.text_primary
    }
    Shape {
        x: ruler.playhead_x - 4.5
        y: 12
        width: 10
        height: 5

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: ruler.look.text_primary
            startX: 0
            startY: 0

            PathLine { x: 10; y: 0 }
            PathLine { x: 5; y: 5 }
            PathLine { x: 0; y: 0 }
        }
    }
}
