import QtQuick
import Morvane

// A box around a scrollable viewport with overlay scroll bars that never take
// room from the content. The host puts its viewport inside and names it in
// `viewport`, gives the laid-out content size and, where it has one, its
// vertical overflow condition. A bar exists only while it is needed or in
// use; all bars share one opacity that rises while the content moves or the
// pointer is on a bar, and falls once the content has been still for 1100 ms.
// Movement is judged once per pass of the event loop against what was last
// seen, so a size or offset that changes and changes back within one pass
// is no movement.
Item {
    id: area

    property Flickable viewport: null
    property real content_width: 0
    property real content_height: 0
    property bool overflow_y: false
    // Changes before this is set are the content settling, not movement.
    property bool watching: false

    // The pointer state of each bar; it keeps its last value while the bar
    // does not exist.
    property bool vbar_pressed: false
    property bool vbar_hovered: false
    property bool hbar_pressed: false
    property bool hbar_hovered: false
    readonly property bool bars_engaged: vbar_pressed || vbar_hovered || hbar_pressed || hbar_hovered
    readonly property bool show_vbar: overflow_y || vbar_pressed || vbar_hovered
    readonly property bool show_hbar: hbar_pressed || hbar_hovered
    readonly property real thickness: AppStore.theme.scrollbar_width
    readonly property real vbar_inset: show_vbar ? thickness : 0
    readonly property real hbar_inset: show_hbar ? thickness : 0
    property bool scroll_active: false
    property real bar_opacity: scroll_active || bars_engaged ? 1 : 0
    readonly property bool hide_timer_running: hide_timer.running

    readonly property MvScrollBar vertical_bar: vbar_holder.item as MvScrollBar
    readonly property MvScrollBar horizontal_bar: hbar_holder.item as MvScrollBar
    readonly property Item corner: corner_holder.item as Item

    // The viewport and whatever else the host lays under the bars.
    default property alias content: content_layer.data

    // Ties a created bar to the viewport along one axis and reports its
    // pointer state. (A component inside a reusable type cannot reach its
    // ids in Qt 6.4.)
    function attach_bar(bar: MvScrollBar) {
        if (bar.horizontal) {
            bar.content_size = Qt.binding(() => area.viewport ? area.viewport.contentWidth : 0)
            bar.viewport_size = Qt.binding(() => area.width)
            bar.position = Qt.binding(() => area.viewport ? -area.viewport.contentX : 0)
            bar.moved.connect((position) => area.viewport.contentX = -position)
            bar.pressedChanged.connect(() => area.hbar_pressed = bar.pressed)
            bar.has_hoverChanged.connect(() => area.hbar_hovered = bar.has_hover)
        } else {
            bar.content_size = Qt.binding(() => area.viewport ? area.viewport.contentHeight : 0)
            bar.viewport_size = Qt.binding(() => area.height)
            bar.position = Qt.binding(() => area.viewport ? -area.viewport.contentY : 0)
            bar.moved.connect((position) => area.viewport.contentY = -position)
            bar.pressedChanged.connect(() => area.vbar_pressed = bar.pressed)
            bar.has_hoverChanged.connect(() => area.vbar_hovered = bar.has_hover)
        }
    }

    // The offsets and content size last seen.
    property var seen: []

    function movement_values(): var {
        return [area.viewport ? area.viewport.contentX : 0, area.viewport ? area.viewport.contentY : 0,
                area.content_width, area.content_height]
    }
    function note_movement() {
        if (!area.watching)
            return
        // Read into a name first: Qt 6.4's qmllint takes Qt.callLater for a
        // property that may not be callable.
        const after_pass = Qt.callLater
        after_pass(area.settle_movement)
    }
    function settle_movement() {
        const now = area.movement_values()
        const moved = now.some((value, i) => value !== area.seen[i])
        area.seen = now
        if (!moved)
            return
        area.scroll_active = true
        hide_timer.restart()
    }

    onContent_widthChanged: note_movement()
    onContent_heightChanged: note_movement()

    Behavior on bar_opacity {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Connections {
        target: area.viewport

        function onContentXChanged() {
            area.note_movement()
        }
        function onContentYChanged() {
            area.note_movement()
        }
    }

    // The host sizes and lays out its content after creation, up to the
    // first frame; only what happens after that counts as movement.
    Connections {
        target: area.watching ? null : area.Window.window

        function onAfterAnimating() {
            area.seen = area.movement_values()
            area.watching = true
        }
    }

    Timer {
        id: hide_timer

        interval: 1100
        onTriggered: area.scroll_active = false
    }

    Item {
        id: content_layer

        anchors.fill: parent
    }

    component Bar: MvScrollBar {
        track_color: AppStore.theme.scrollbar_track
        thumb_color: AppStore.theme.scrollbar_thumb
        thumb_hover_color: AppStore.theme.scrollbar_thumb_hover
        thumb_pressed_color: AppStore.theme.scrollbar_thumb_pressed
        thumb_inset: AppStore.theme.scrollbar_thumb_inset
        min_thumb_length: AppStore.theme.scrollbar_min_thumb
        thumb_radius: AppStore.theme.scrollbar_thumb_radius
    }

    Loader {
        id: vbar_holder

        active: area.show_vbar
        x: area.width - area.thickness
        width: area.thickness
        height: Math.max(area.height - area.hbar_inset, 0)
        opacity: area.bar_opacity
        // Fade the bar as one picture, not track and thumb apart.
        layer.enabled: opacity > 0 && opacity < 1

        sourceComponent: Bar {
            horizontal: false
        }
        onLoaded: area.attach_bar(item as MvScrollBar)
    }

    Loader {
        id: hbar_holder

        active: area.show_hbar
        y: area.height - area.thickness
        width: Math.max(area.width - area.vbar_inset, 0)
        height: area.thickness
        opacity: area.bar_opacity
        layer.enabled: opacity > 0 && opacity < 1

        sourceComponent: Bar {
            horizontal: true
        }
        onLoaded: area.attach_bar(item as MvScrollBar)
    }

    Loader {
        id: corner_holder

        active: area.show_vbar && area.show_hbar
        x: area.width - area.thickness
        y: area.height - area.thickness
        width: area.thickness
        height: area.thickness
        opacity: area.bar_opacity

        sourceComponent: Rectangle {
            color: AppStore.theme.scrollbar_track

            // Presses in the corner stop here instead of reaching the content.
            MouseArea {
                anchors.fill: parent
            }
        }
    }
}
