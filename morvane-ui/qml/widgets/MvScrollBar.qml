import QtQuick
import Morvane

// The thin overlay scroll bar of the program's scroll areas. The host lays it
// over the area's right or bottom edge, binds its look to the theme's scroll
// bar members, binds `position` to the area's content offset (0 at the start,
// -maximum at the end) and moves the area to the position `moved` asks for.
// Asking instead of writing `position` keeps the host's binding alive, so the
// bar follows every later scroll by wheel or flick. Wheel events fall through
// to the area below.
Rectangle {
    id: bar

    // false: a vertical bar (scrolls along y); true: a horizontal one.
    property bool horizontal: false
    property real content_size: 0
    property real viewport_size: 0
    property real position: 0
    readonly property real maximum: ScrollBarLib.maximum(content_size, viewport_size)

    property color track_color: "transparent"
    property color thumb_color: "transparent"
    property color thumb_hover_color: "transparent"
    property color thumb_pressed_color: "transparent"
    property real thumb_inset: 0
    property real min_thumb_length: 0
    property real thumb_radius: 0
    // For a bar that lies over buttons: a press acts on the bar only once
    // the pointer moves past the drag distance; a click without that move
    // goes through to whatever lies under the bar.
    property bool passes_clicks: false

    readonly property bool pressed: pointer.pressed
    readonly property bool has_hover: hover.hovered

    readonly property real thickness: horizontal ? height : width
    readonly property real track_length: horizontal ? width : height
    readonly property scroll_thumb thumb: ScrollBarLib.thumb(track_length, content_size, viewport_size,
                                                             min_thumb_length, position)
    // The thumb grows thicker by a pixel on each side while the bar is in use.
    property real inset: pressed || has_hover ? Math.max(thumb_inset - 1, 0) : thumb_inset

    // The scroll position a press on the track or a drag of the thumb asks
    // for; the host scrolls its content there.
    signal moved(real position)

    color: track_color

    Behavior on inset {
        NumberAnimation {
            duration: 120
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Rectangle {
        objectName: "thumb"

        x: bar.horizontal ? bar.thumb.offset : bar.inset
        y: bar.horizontal ? bar.inset : bar.thumb.offset
        width: bar.horizontal ? bar.thumb.length : bar.thickness - 2 * bar.inset
        height: bar.horizontal ? bar.thickness - 2 * bar.inset : bar.thumb.length
        radius: bar.thumb_radius
        color: bar.pressed ? bar.thumb_pressed_color
                           : hover.over_thumb ? bar.thumb_hover_color : bar.thumb_color

        Behavior on color {
            ColorAnimation {
                duration: 120
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }

    HoverHandler {
        id: hover

        readonly property real along: bar.horizontal ? point.position.x : point.position.y
        readonly property bool over_thumb: hovered && along >= bar.thumb.offset
                                           && along <= bar.thumb.offset + bar.thumb.length
    }

    MouseArea {
        id: pointer

        // Set by a press that could scroll; a drag moves from there.
        property bool dragging: false
        property real start_pointer: 0
        property real start_position: 0
        // A press of a bar that passes clicks, not yet moved far enough to
        // act on the bar.
        property bool held: false
        property real held_x: 0
        property real held_y: 0

        // The press at `along` as the bar takes it: the thumb's centre jumps
        // there when the press misses the thumb, and a drag follows from it.
        function take_press(along: real) {
            dragging = bar.thumb.free_track > 0
            if (!dragging)
                return
            const next = ScrollBarLib.press_position(bar.track_length, bar.content_size, bar.viewport_size,
                                                     bar.min_thumb_length, bar.position, along)
            start_pointer = along
            start_position = next
            if (next !== bar.position)
                bar.moved(next)
        }

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        propagateComposedEvents: bar.passes_clicks

        onPressed: (mouse) => {
            if (bar.passes_clicks) {
                held = true
                held_x = mouse.x
                held_y = mouse.y
                dragging = false
                return
            }
            take_press(bar.horizontal ? mouse.x : mouse.y)
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            if (held) {
                if (Math.hypot(mouse.x - held_x, mouse.y - held_y) < Qt.styleHints.startDragDistance)
                    return
                held = false
                take_press(bar.horizontal ? held_x : held_y)
            }
            if (!dragging || bar.thumb.free_track <= 0)
                return
            const next = ScrollBarLib.drag_position(bar.track_length, bar.content_size, bar.viewport_size,
                                                    bar.min_thumb_length, start_position, start_pointer,
                                                    bar.horizontal ? mouse.x : mouse.y)
            if (next !== bar.position)
                bar.moved(next)
        }
        // Still held: the press never became a drag, so the click belongs
        // to what lies below. (The click comes after the release.)
        onClicked: (mouse) => mouse.accepted = !held
        onReleased: dragging = false
        onCanceled: {
            dragging = false
            held = false
        }
    }
}
