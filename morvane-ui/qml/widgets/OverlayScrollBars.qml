import QtQuick
import Morvane

// The overlay scroll bars of one scroll area, which never take room from the
// content. The host lays this over its viewport (the same place and size,
// above it) and names the viewport's Flickable in `flickable`. A vertical bar
// lies along the right edge and a horizontal one along the bottom edge, with
// a square of track where the two meet; a bar leaves the corner to the other
// while that one is in use. A bar exists while its direction overflows or
// while it is pressed or hovered, so a bar in use never goes away under the
// pointer. All of them share one opacity that rises while the content moves
// or the pointer is on a bar, and falls once the content has been still for
// 1100 ms. Movement is a change of the content's offsets or size while
// `watching`.
Item {
    id: overlay

    property Flickable flickable: null
    // The content's size, the flickable's unless the host gives it.
    property real content_width: flickable ? flickable.contentWidth : 0
    property real content_height: flickable ? flickable.contentHeight : 0
    property bool overflow_y: content_height > height
    property bool overflow_x: false
    // For bars that lie over buttons: a click without a drag goes through.
    property bool passes_clicks: false
    // Fade each bar as one picture, not track and thumb apart.
    property bool fade_as_layer: true
    // Changes while this is false are the content settling, not movement.
    property bool watching: true
    // Judge movement once per pass of the event loop against what was last
    // seen, so a size or offset that changes and changes back within one pass
    // is no movement.
    property bool settles: false
    // Names to find the vertical bar's holder and the bar itself by.
    property string vertical_holder_name: ""
    property string vertical_bar_name: ""

    // The pointer state of each bar; it keeps its last value while the bar
    // does not exist.
    property bool vbar_pressed: false
    property bool vbar_hovered: false
    property bool hbar_pressed: false
    property bool hbar_hovered: false
    readonly property bool vbar_engaged: vbar_pressed || vbar_hovered
    readonly property bool hbar_engaged: hbar_pressed || hbar_hovered
    readonly property bool bars_engaged: vbar_engaged || hbar_engaged
    readonly property bool show_vbar: overflow_y || vbar_engaged
    readonly property bool show_hbar: overflow_x || hbar_engaged
    readonly property real thickness: AppStore.theme.scrollbar_width
    property bool scroll_active: false
    property real bar_opacity: scroll_active || bars_engaged ? 1 : 0
    readonly property alias hide_timer: hide_timer

    // The bars and the corner while they exist, else null.
    readonly property MvScrollBar vertical_bar: vbar_holder.item as MvScrollBar
    readonly property MvScrollBar horizontal_bar: hbar_holder.item as MvScrollBar
    readonly property Item corner: corner_holder.item as Item

    // The offsets and content size last seen.
    property var seen: []

    // From now on, changes count as movement.
    function start_watching() {
        overlay.seen = overlay.movement_values()
        overlay.watching = true
    }
    // The content moved: the bars show until it has been still for a while.
    function note_movement() {
        if (!overlay.watching)
            return
        if (!overlay.settles) {
            overlay.show_movement()
            return
        }
        // Read into a name first: Qt 6.4's qmllint takes Qt.callLater for a
        // property that may not be callable.
        const after_pass = Qt.callLater
        after_pass(overlay.settle_movement)
    }
    function show_movement() {
        overlay.scroll_active = true
        hide_timer.restart()
    }
    function movement_values(): var {
        return [overlay.flickable ? overlay.flickable.contentX : 0, overlay.flickable ? overlay.flickable.contentY : 0,
                overlay.content_width, overlay.content_height]
    }
    function settle_movement() {
        const now = overlay.movement_values()
        const moved = now.some((value, i) => value !== overlay.seen[i])
        overlay.seen = now
        if (moved)
            overlay.show_movement()
    }

    // Ties a created bar to the flickable along its axis, lays it out and
    // reports its pointer state. (A component inside a reusable type cannot
    // reach its ids in Qt 6.4.)
    function attach_bar(bar: MvScrollBar) {
        bar.passes_clicks = Qt.binding(() => overlay.passes_clicks)
        bar.layer.enabled = Qt.binding(() => overlay.fade_as_layer && overlay.bar_opacity > 0
                                             && overlay.bar_opacity < 1)
        if (bar.horizontal) {
            bar.y = Qt.binding(() => overlay.height - overlay.thickness)
            bar.width = Qt.binding(() => Math.max(overlay.width - (overlay.vbar_engaged ? overlay.thickness : 0), 0))
            bar.height = Qt.binding(() => overlay.thickness)
            bar.content_size = Qt.binding(() => overlay.content_width)
            bar.viewport_size = Qt.binding(() => overlay.width)
            bar.position = Qt.binding(() => overlay.flickable ? -overlay.flickable.contentX : 0)
            bar.moved.connect((position) => overlay.flickable.contentX = -position)
            bar.pressedChanged.connect(() => overlay.hbar_pressed = bar.pressed)
            bar.has_hoverChanged.connect(() => overlay.hbar_hovered = bar.has_hover)
        } else {
            bar.objectName = overlay.vertical_bar_name
            bar.width = Qt.binding(() => overlay.thickness)
            bar.height = Qt.binding(() => Math.max(overlay.height - (overlay.hbar_engaged ? overlay.thickness : 0),
                                                   0))
            bar.content_size = Qt.binding(() => overlay.content_height)
            bar.viewport_size = Qt.binding(() => overlay.height)
            bar.position = Qt.binding(() => overlay.flickable ? -overlay.flickable.contentY : 0)
            bar.moved.connect((position) => overlay.flickable.contentY = -position)
            bar.pressedChanged.connect(() => overlay.vbar_pressed = bar.pressed)
            bar.has_hoverChanged.connect(() => overlay.vbar_hovered = bar.has_hover)
        }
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
        target: overlay.flickable

        function onContentXChanged() {
            overlay.note_movement()
        }
        function onContentYChanged() {
            overlay.note_movement()
        }
    }

    Timer {
        id: hide_timer

        interval: 1100
        onTriggered: overlay.scroll_active = false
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

    // Each holder stands at its bar's x and takes the bar's size; the bar
    // lies at its own y inside it.
    Loader {
        id: vbar_holder

        objectName: overlay.vertical_holder_name
        active: overlay.show_vbar
        visible: active
        x: overlay.width - overlay.thickness
        opacity: overlay.bar_opacity

        sourceComponent: Bar {
            horizontal: false
        }
        onLoaded: overlay.attach_bar(item as MvScrollBar)
    }

    Loader {
        id: hbar_holder

        active: overlay.show_hbar
        visible: active
        opacity: overlay.bar_opacity

        sourceComponent: Bar {
            horizontal: true
        }
        onLoaded: overlay.attach_bar(item as MvScrollBar)
    }

    Loader {
        id: corner_holder

        active: overlay.show_vbar && overlay.show_hbar
        x: overlay.width - overlay.thickness
        y: overlay.height - overlay.thickness
        width: overlay.thickness
        height: overlay.thickness
        opacity: overlay.bar_opacity

        sourceComponent: Rectangle {
            objectName: "corner_piece"
            color: AppStore.theme.scrollbar_track

            // Presses in the corner stop here instead of reaching the content.
            MouseArea {
                anchors.fill: parent
            }
        }
    }
}
