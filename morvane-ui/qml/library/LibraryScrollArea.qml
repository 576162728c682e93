pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// One of the library's scroll areas (the category strip and every tile
// grid): a clipped flickable with overlay scroll bars that fade in while the
// content moves or a bar is in use, and out 1100 ms after the last movement.
// Items declared inside go into the scrolled content; the host sets the
// content's size.
Item {
    id: area

    default property alias content: flick.flickableData
    property alias flickable: flick
    property real content_width: 0
    property real content_height: 0
    // The bars let a click without a drag through to the content below them
    // (the category strip's tabs reach under its bar).
    property bool bars_pass_clicks: false

    readonly property theme look: AppStore.theme
    // Scroll position as offsets: 0 at the start, negative when scrolled.
    readonly property real view_x: -flick.contentX
    readonly property real view_y: -flick.contentY

    property bool v_bar_pressed: false
    property bool v_bar_hovered: false
    property bool h_bar_pressed: false
    property bool h_bar_hovered: false
    readonly property bool v_bar_active: v_bar_pressed || v_bar_hovered
    readonly property bool h_bar_active: h_bar_pressed || h_bar_hovered
    readonly property bool bars_active: v_bar_active || h_bar_active
    readonly property real v_bar_reserve: v_bar_active ? look.scrollbar_width : 0
    readonly property real h_bar_reserve: h_bar_active ? look.scrollbar_width : 0
    property bool scroll_active: false
    readonly property alias scroll_idle_timer: idle_timer
    property real bar_opacity: scroll_active || bars_active ? 1 : 0

    // A bar exists while its direction can move, and stays while in use.
    readonly property bool v_bar_shown: content_height > height || v_bar_active
    readonly property bool h_bar_shown: content_width > width || h_bar_active
    readonly property bool sideways_only: content_width > width && content_height <= height
    // How far one wheel notch moves the content: three lines of 20 px, as
    // Qt's own scroll areas step by default.
    readonly property real wheel_step: 60
    // The bars while they exist, else null.
    property MvScrollBar vertical_bar: null
    property MvScrollBar horizontal_bar: null

    // The values present at creation are the starting point, not movement:
    // that includes what the host hands over while it is being built.
    property bool watching: false

    function moved() {
        if (!watching)
            return;
        scroll_active = true;
        idle_timer.restart();
    }

    clip: true

    Behavior on bar_opacity {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    // Starts watching once the host has finished building.
    Timer {
        interval: 0
        running: true
        onTriggered: area.watching = true
    }

    Timer {
        id: idle_timer

        interval: 1100
        onTriggered: area.scroll_active = false
    }

    Flickable {
        id: flick

        anchors.fill: parent
        contentWidth: area.content_width
        contentHeight: area.content_height
        interactive: true
        boundsBehavior: Flickable.StopAtBounds
        onContentXChanged: area.moved()
        onContentYChanged: area.moved()
        onContentWidthChanged: area.moved()
        onContentHeightChanged: area.moved()

        // A mouse wheel turns only one way: over content that can move only
        // sideways (the category strip when its tabs do not fit), that turn
        // moves it sideways instead of doing nothing.
        WheelHandler {
            objectName: "sideways_wheel"
            enabled: area.sideways_only
            target: null
            orientation: Qt.Vertical
            onWheel: event => {
                const delta = event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                       : event.angleDelta.y / 120 * area.wheel_step;
                flick.contentX = Math.max(0, Math.min(flick.contentX - delta,
                                                      area.content_width - area.width));
                event.accepted = true;
            }
        }
    }

    Repeater {
        model: area.v_bar_shown ? 1 : 0
        onItemAdded: (index, item) => area.vertical_bar = item as MvScrollBar
        onItemRemoved: area.vertical_bar = null

        delegate: MvScrollBar {
            x: area.width - area.look.scrollbar_width
            width: area.look.scrollbar_width
            height: area.height - area.h_bar_reserve
            opacity: area.bar_opacity
            horizontal: false
            content_size: area.content_height
            viewport_size: area.height
            position: area.view_y
            track_color: area.look.scrollbar_track
            thumb_color: area.look.scrollbar_thumb
            thumb_hover_color: area.look.scrollbar_thumb_hover
            thumb_pressed_color: area.look.scrollbar_thumb_pressed
            thumb_inset: area.look.scrollbar_thumb_inset
            min_thumb_length: area.look.scrollbar_min_thumb
            thumb_radius: area.look.scrollbar_thumb_radius
            passes_clicks: area.bars_pass_clicks
            onMoved: (position) => flick.contentY = -position
            onPressedChanged: area.v_bar_pressed = pressed
            onHas_hoverChanged: area.v_bar_hovered = has_hover
        }
    }

    Repeater {
        model: area.h_bar_shown ? 1 : 0
        onItemAdded: (index, item) => area.horizontal_bar = item as MvScrollBar
        onItemRemoved: area.horizontal_bar = null

        delegate: MvScrollBar {
            y: area.height - area.look.scrollbar_width
            width: area.width - area.v_bar_reserve
            height: area.look.scrollbar_width
            opacity: area.bar_opacity
            horizontal: true
            content_size: area.content_width
            viewport_size: area.width
            position: area.view_x
            track_color: area.look.scrollbar_track
            thumb_color: area.look.scrollbar_thumb
            thumb_hover_color: area.look.scrollbar_thumb_hover
            thumb_pressed_color: area.look.scrollbar_thumb_pressed
            thumb_inset: area.look.scrollbar_thumb_inset
            min_thumb_length: area.look.scrollbar_min_thumb
            thumb_radius: area.look.scrollbar_thumb_radius
            passes_clicks: area.bars_pass_clicks
            onMoved: (position) => flick.contentX = -position
            onPressedChanged: area.h_bar_pressed = pressed
            onHas_hoverChanged: area.h_bar_hovered = has_hover
        }
    }

    // Where the two bars meet: a square of track that swallows presses.
    Rectangle {
        objectName: "corner_piece"

        x: area.width - area.look.scrollbar_width
        y: area.height - area.look.scrollbar_width
        width: area.look.scrollbar_width
        height: area.look.scrollbar_width
        visible: area.vertical_bar !== null && area.horizontal_bar !== null
        opacity: area.bar_opacity
        color: area.look.scrollbar_track

        MouseArea {
            anchors.fill: parent
        }
    }
}
