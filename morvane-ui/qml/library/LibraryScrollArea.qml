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

    readonly property alias scroll_active: bars.scroll_active
    readonly property alias scroll_idle_timer: bars.hide_timer
    readonly property alias bar_opacity: bars.bar_opacity
    readonly property alias v_bar_hovered: bars.vbar_hovered
    readonly property alias h_bar_hovered: bars.hbar_hovered
    // A bar exists while its direction can move, and stays while in use.
    readonly property alias v_bar_shown: bars.show_vbar
    readonly property alias h_bar_shown: bars.show_hbar
    // The bars while they exist, else null.
    readonly property alias vertical_bar: bars.vertical_bar
    readonly property alias horizontal_bar: bars.horizontal_bar
    readonly property bool sideways_only: content_width > width && content_height <= height
    // How far one wheel notch moves the content: three lines of 20 px, as
    // Qt's own scroll areas step by default.
    readonly property real wheel_step: 60

    clip: true

    // The values present at creation are the starting point, not movement:
    // that includes what the host hands over while it is being built, so
    // the bars start watching once the host has finished building.
    Timer {
        interval: 0
        running: true
        onTriggered: bars.start_watching()
    }

    Flickable {
        id: flick

        anchors.fill: parent
        contentWidth: area.content_width
        contentHeight: area.content_height
        interactive: true
        boundsBehavior: Flickable.StopAtBounds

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

    OverlayScrollBars {
        id: bars

        anchors.fill: parent
        flickable: flick
        overflow_x: area.content_width > area.width
        passes_clicks: area.bars_pass_clicks
        fade_as_layer: false
        watching: false
    }
}
