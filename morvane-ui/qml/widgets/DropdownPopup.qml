import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Morvane

// The floating list a dropdown opens under its field: an optional search row
// and one row per option, with an overlay scroll bar that shows while the
// list moves. A dropdown builds a fresh popup on every opening, with its field
// as parent, and calls show(); the popup destroys itself when it closes.
//
// The popup keeps no data of its own. It reads these members of `dropdown`:
// options (list of strings), current_value (string), searchable (bool),
// width; it writes search_text (string) while the user types, calls
// selected(text) when an option is picked, and keeps open_popup (the
// dropdown's record of its open popup, null when none) up to date.
T.Popup {
    id: popup

    required property var dropdown

    readonly property theme look: AppStore.theme
    readonly property real row_height: 26
    readonly property real list_width: width - 2 * look.space_sm
    readonly property real list_height: list_area.height
    readonly property real content_height: rows.implicitHeight
    // Offsets of the content: 0 at the top, negative when scrolled down.
    readonly property real scroll_x: -list_view.contentX
    readonly property real scroll_y: -list_view.contentY

    readonly property MvScrollBar vertical_bar: bar_holder.item as MvScrollBar
    readonly property bool vertical_overflow: list_height < content_height
    readonly property bool vertical_bar_pressed: vertical_bar ? vertical_bar.pressed : false
    readonly property bool vertical_bar_hovered: vertical_bar ? vertical_bar.has_hover : false
    // A bar in use stays, even when the list stops overflowing under it.
    readonly property bool vertical_bar_shown: vertical_overflow || vertical_bar_pressed || vertical_bar_hovered
    readonly property bool bars_engaged: vertical_bar_pressed || vertical_bar_hovered
    property bool scroll_activity: false
    readonly property bool hide_timer_running: hide_timer.running
    property real bar_opacity: scroll_activity || bars_engaged ? 1 : 0
    // Whether the changes of the list count as activity: from show() on.
    property bool watching: false

    // Opens the popup under the dropdown's field, in place of any popup the
    // dropdown still has open, with an empty search field.
    function show() {
        dropdown.search_text = ""
        const previous = dropdown.open_popup
        if (previous)
            previous.close()
        x = 0
        y = 32
        open()
        dropdown.open_popup = popup
        watching = true
        // The rows of a fresh popup may be laid out before anything watches
        // them, so no change would reveal the bar of a list that overflows
        // from the start: the opening itself counts as activity.
        note_activity()
    }

    // An option was picked: report it, close, and hand the keyboard back to
    // the window.
    function pick(text) {
        dropdown.selected(text)
        const recorded = dropdown.open_popup
        dropdown.open_popup = null
        if (recorded)
            recorded.close()
        AppState.focus_request += 1
    }

    function note_activity() {
        if (!watching)
            return
        scroll_activity = true
        hide_timer.restart()
    }

    width: dropdown.width
    height: 260
    padding: 0
    closePolicy: T.Popup.CloseOnPressOutside

    onScroll_xChanged: note_activity()
    onScroll_yChanged: note_activity()
    onList_widthChanged: note_activity()
    onContent_heightChanged: note_activity()
    onClosed: {
        if (dropdown.open_popup === popup)
            dropdown.open_popup = null
        popup.destroy()
    }

    Behavior on bar_opacity {
        NumberAnimation {
            duration: 200
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Timer {
        id: hide_timer

        interval: 1100
        onTriggered: popup.scroll_activity = false
    }

    // The drop shadow needs shaders; the software renderer gets a plain
    // offset shade instead.
    Loader {
        active: frame.GraphicsInfo.api !== GraphicsInfo.Software
        anchors.fill: parent
        sourceComponent: RectangularGlow {
            y: 6
            glowRadius: 12
            spread: 0
            cornerRadius: AppStore.theme.radius_md + glowRadius
            color: Qt.rgba(0, 0, 0, 128 / 255)
        }
    }

    Rectangle {
        visible: frame.GraphicsInfo.api === GraphicsInfo.Software
        y: 6
        width: parent.width
        height: parent.height
        radius: popup.look.radius_md
        color: Qt.rgba(0, 0, 0, 64 / 255)
    }

    // Components inside a reusable type cannot reach its ids in Qt 6.4 (it
    // refuses bound components there), so the loaders and the repeater tie
    // what they create to the popup as it is created.
    Rectangle {
        id: frame

        anchors.fill: parent
        color: popup.look.panel_background
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 31 / 255)
        radius: popup.look.radius_md

        Loader {
            id: search_holder

            active: popup.dropdown.searchable
            x: popup.look.space_sm
            y: popup.look.space_sm
            width: popup.list_width
            height: active ? popup.row_height : 0
            sourceComponent: DropdownSearchRow {}
            onLoaded: (item as DropdownSearchRow).dropdown = popup.dropdown
        }

        Item {
            id: list_area

            x: popup.look.space_sm
            y: search_holder.active ? search_holder.y + search_holder.height + popup.look.space_sm
                                    : popup.look.space_sm
            width: popup.list_width
            height: Math.max(frame.height - y - popup.look.space_sm, 0)
            clip: true

            Flickable {
                id: list_view

                objectName: "list"
                anchors.fill: parent
                contentWidth: popup.list_width
                contentHeight: popup.content_height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: rows

                    objectName: "rows"
                    width: popup.list_width

                    Repeater {
                        model: popup.dropdown.options

                        delegate: DropdownOptionRow {
                            required property string modelData

                            text: modelData
                        }

                        onItemAdded: (index, item) => {
                            const row = item as DropdownOptionRow
                            row.width = Qt.binding(() => popup.list_width)
                            row.current_value = Qt.binding(() => popup.dropdown.current_value)
                            row.picked.connect(() => popup.pick(row.text))
                        }
                    }
                }
            }

            Loader {
                id: bar_holder

                active: popup.vertical_bar_shown
                x: popup.list_width - popup.look.scrollbar_width
                width: popup.look.scrollbar_width
                height: popup.list_height
                opacity: popup.bar_opacity
                // Fade the bar as one picture, not track and thumb apart.
                layer.enabled: opacity > 0 && opacity < 1

                sourceComponent: MvScrollBar {
                    track_color: AppStore.theme.scrollbar_track
                    thumb_color: AppStore.theme.scrollbar_thumb
                    thumb_hover_color: AppStore.theme.scrollbar_thumb_hover
                    thumb_pressed_color: AppStore.theme.scrollbar_thumb_pressed
                    thumb_inset: AppStore.theme.scrollbar_thumb_inset
                    min_thumb_length: AppStore.theme.scrollbar_min_thumb
                    thumb_radius: AppStore.theme.scrollbar_thumb_radius
                }
                onLoaded: {
                    const bar = item as MvScrollBar
                    bar.content_size = Qt.binding(() => popup.content_height)
                    bar.viewport_size = Qt.binding(() => popup.list_height)
                    bar.position = Qt.binding(() => popup.scroll_y)
                    bar.moved.connect((position) => list_view.contentY = -position)
                }
            }
        }
    }
}
