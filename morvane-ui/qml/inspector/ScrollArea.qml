import QtQuick
import Morvane

// A box around a scrollable viewport with overlay scroll bars that never take
// room from the content. The host puts its viewport inside and names it in
// `viewport`, gives the laid-out content size and, where it has one, its
// vertical overflow condition. Only the vertical bar ever shows; the content
// may still move sideways. Movement is judged once per pass of the event loop
// against what was last seen, so a size or offset that changes and changes
// back within one pass is no movement.
Item {
    id: area

    property Flickable viewport: null
    property real content_width: 0
    property real content_height: 0
    property bool overflow_y: false

    // Changes before this is set are the content settling, not movement.
    readonly property alias watching: bars.watching
    readonly property alias vbar_pressed: bars.vbar_pressed
    readonly property alias vbar_hovered: bars.vbar_hovered
    readonly property alias show_vbar: bars.show_vbar
    readonly property alias scroll_active: bars.scroll_active
    readonly property alias bar_opacity: bars.bar_opacity
    readonly property alias vertical_bar: bars.vertical_bar
    readonly property alias horizontal_bar: bars.horizontal_bar
    readonly property alias corner: bars.corner

    // The viewport and whatever else the host lays under the bars.
    default property alias content: content_layer.data

    // The host sizes and lays out its content after creation, up to the
    // first frame; only what happens after that counts as movement.
    Connections {
        target: area.watching ? null : area.Window.window

        function onAfterAnimating() {
            bars.start_watching()
        }
    }

    Item {
        id: content_layer

        anchors.fill: parent
    }

    OverlayScrollBars {
        id: bars

        anchors.fill: parent
        flickable: area.viewport
        content_width: area.content_width
        content_height: area.content_height
        overflow_y: area.overflow_y
        watching: false
        settles: true
    }
}
