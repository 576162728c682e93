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
//
// An open list owns the keys: they go to its search (or to the list itself
// without one), no plain key reaches the editor's shortcuts, Escape closes
// it and gives the keys back to the window, and a key with Ctrl that the
// search has no use for is the window's, as it is from any other field.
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

    readonly property MvScrollBar vertical_bar: bars.vertical_bar
    readonly property bool vertical_overflow: list_height < content_height
    readonly property bool vertical_bar_pressed: bars.vbar_pressed
    readonly property bool vertical_bar_hovered: bars.vbar_hovered
    // A bar in use stays, even when the list stops overflowing under it.
    readonly property bool vertical_bar_shown: bars.show_vbar
    readonly property bool bars_engaged: bars.bars_engaged
    readonly property bool scroll_activity: bars.scroll_active
    readonly property bool hide_timer_running: bars.hide_timer.running
    readonly property real bar_opacity: bars.bar_opacity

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
        popup.take_keys()
        // The changes of the list count as movement from here on. The rows of
        // a fresh popup may be laid out before anything watches them, so no
        // change would reveal the bar of a list that overflows from the
        // start: the opening itself counts as movement.
        bars.start_watching()
        bars.note_movement()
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

    // The keys go to the search, or to the list itself when it has none.
    function take_keys() {
        const search = search_holder.item as DropdownSearchRow
        if (search)
            search.take_keys()
        else
            frame.forceActiveFocus()
    }

    // Escape: closed without a choice, the keys back with the window.
    function dismiss() {
        close()
        AppState.focus_request += 1
    }

    // The popup lies over the window, outside its key scope, so a key the
    // window should see is handed to it here. An action of the window takes
    // the keys back from the list, which then closes: an open list that no
    // longer held them would let the next letters reach the shortcuts.
    function pass_to_window(key: int, text: string, modifiers: int) {
        const window = frame.Window.window as AppWindow
        if (!window)
            return
        window.handle_key(key, text, modifiers)
        if (popup.opened && !popup.activeFocus)
            popup.close()
    }

    width: dropdown.width
    height: 260
    padding: 0
    focus: true
    closePolicy: T.Popup.CloseOnPressOutside

    onClosed: {
        if (dropdown.open_popup === popup)
            dropdown.open_popup = null
        popup.destroy()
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

        // Every key the search leaves unused ends here.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape)
                popup.dismiss()
            else if (event.modifiers & Qt.ControlModifier)
                popup.pass_to_window(event.key, event.text, event.modifiers)
            event.accepted = true
        }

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

            OverlayScrollBars {
                id: bars

                anchors.fill: parent
                flickable: list_view
                overflow_y: popup.vertical_overflow
                watching: false
            }
        }
    }
}
