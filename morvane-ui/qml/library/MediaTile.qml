pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Morvane

// The tile of one media item of the library: its thumbnail, a duration badge
// (or "IMG"), its name along the bottom and, while the file is gone, a red
// "Missing" badge that asks for the file's new place. A left press starts a
// library drag at once (the window root draws the ghost, the timeline takes
// the drop); a right press opens the tile's menu.
Item {
    id: tile

    property media_row media

    readonly property theme look: AppStore.theme
    readonly property string thumbnail_source: LibraryRules.thumbnail_source(tile.media)
    // The colour the tile lies on, which its rounded corners show.
    property color outside_color: tile.look.panel_background
    // Where the menu opens: the last right press inside the tile.
    property real menu_x: 0
    property real menu_y: 0
    // The menu this tile has open, null when none.
    property T.Popup open_menu: null

    function start_drag(px, py) {
        // In the window's content area, below its menu bar, where the ghost
        // and the drop targets measure too.
        const corner = tile.mapToItem(tile.ApplicationWindow.contentItem, 0, 0);
        AppState.drag_item = tile.media.id;
        AppState.drag_kind = tile.media.is_audio ? 1 : 0;
        AppState.drag_duration_ticks = tile.media.duration;
        AppState.drag_ghost_width = tile.width;
        AppState.drag_ghost_height = tile.height;
        AppState.drag_grab_x = px;
        AppState.drag_grab_y = py;
        AppState.drag_pointer_x = corner.x + px;
        AppState.drag_pointer_y = corner.y + py;
        AppState.library_drag_active = true;
    }

    function open_menu_at(px, py) {
        tile.menu_x = px;
        tile.menu_y = py;
        tile.close_menu();
        tile.open_menu = menu_component.createObject(tile, { x: px, y: py });
        tile.open_menu.open();
    }

    function close_menu() {
        if (tile.open_menu === null)
            return;
        const menu = tile.open_menu;
        tile.open_menu = null;
        menu.close();
    }

    // Media still used by clips is removed through the confirmation dialog.
    function remove() {
        AppState.focus_request = AppState.focus_request + 1;
        if (tile.media.usage_count <= 0) {
            EditorStore.on_media_deleted(tile.media.id, false);
        } else {
            AppState.confirm_delete_id = tile.media.id;
            AppState.confirm_delete_name = tile.media.name;
            AppState.confirm_delete_count = tile.media.usage_count;
            AppState.confirm_delete_open = true;
        }
        tile.close_menu();
    }

    Rectangle {
        id: background

        anchors.fill: parent
        radius: 4
        color: tile.media.is_audio ? Qt.rgba(0x2a / 255, 0x46 / 255, 0xc8 / 255, 1) : tile.look.tile_background
    }

    // The thumbnail and the name bar, cut to the tile's rounded corners by
    // painting the colour the grid lies on over them: an opacity mask would
    // need shaders, which the software renderer does not have.
    Item {
        id: rounded

        anchors.fill: parent
        clip: true

        Image {
            id: thumbnail

            objectName: "thumbnail"
            anchors.fill: parent
            visible: tile.thumbnail_source !== ""
            source: tile.thumbnail_source
            fillMode: Image.PreserveAspectCrop
            cache: false
        }

        Rectangle {
            objectName: "name_bar"

            y: tile.height - 22
            width: tile.width
            height: 22
            color: Qt.rgba(0, 0, 0, 0xa0 / 255)

            MorvaneText {
                objectName: "name_label"

                x: 4
                y: (22 - height) / 2
                width: tile.width - 8
                text: tile.media.name
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text_style: tile.look.typography.ui
            }
        }

        CornerMask {
            objectName: "corner_mask"
            corner_radius: 4
            outside_color: tile.outside_color
        }
    }

    MouseArea {
        id: touch

        objectName: "touch_area"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        // The drag belongs to the tile, not to the grid's scrolling.
        preventStealing: true
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                tile.start_drag(mouse.x, mouse.y);
            else if (mouse.button === Qt.RightButton)
                tile.open_menu_at(mouse.x, mouse.y);
        }
        onPositionChanged: (mouse) => {
            if (!pressed || !AppState.library_drag_active)
                return;
            const corner = tile.mapToItem(tile.ApplicationWindow.contentItem, 0, 0);
            AppState.drag_pointer_x = corner.x + mouse.x;
            AppState.drag_pointer_y = corner.y + mouse.y;
        }
        onReleased: AppState.library_drag_active = false
        // A lost grab drops nothing: the item is let go before the drag
        // ends, so the timeline has nothing to add.
        onCanceled: {
            AppState.drag_item = "";
            AppState.library_drag_active = false;
        }
    }

    Rectangle {
        objectName: "duration_badge"

        x: tile.width - width - 4
        y: 4
        width: duration_label.implicitWidth + 8
        height: duration_label.implicitHeight + 4
        visible: tile.media.is_image || tile.media.duration_label !== ""
        radius: 3
        color: Qt.rgba(0, 0, 0, 0xa0 / 255)

        MorvaneText {
            id: duration_label

            x: 4
            y: 2
            text: tile.media.is_image ? qsTr("IMG") : tile.media.duration_label
            text_style: tile.look.typography.ui
        }
    }

    Repeater {
        model: tile.media.missing ? 1 : 0

        delegate: Rectangle {
            objectName: "missing_badge"
            x: 4
            y: 4
            width: missing_text.implicitWidth + 8
            height: missing_text.implicitHeight + 4
            radius: 3
            color: Qt.rgba(0xc8 / 255, 0x3a / 255, 0x3a / 255, 0xe0 / 255)

            MorvaneText {
                id: missing_text

                x: 4
                y: 2
                text: qsTr("Missing")
                text_style: tile.look.typography.ui
            }

            MouseArea {
                anchors.fill: parent
                onClicked: EditorStore.on_relink_media_requested(tile.media.id)
            }
        }
    }

    Component {
        id: menu_component

        T.Popup {
            id: menu

            objectName: "media_menu"
            implicitWidth: 184
            implicitHeight: 28 + 2 * tile.look.space_xs
            padding: 0
            closePolicy: T.Popup.CloseOnPressOutside | T.Popup.CloseOnEscape
            onClosed: {
                if (tile.open_menu === menu)
                    tile.open_menu = null;
                menu.destroy();
            }

            // The drop shadow needs shaders; the software renderer shows the
            // panel without it.
            Repeater {
                model: tile.GraphicsInfo.api !== GraphicsInfo.Software ? 1 : 0

                delegate: DropShadow {
                    width: 184
                    height: menu.implicitHeight
                    horizontalOffset: 0
                    verticalOffset: 6
                    radius: 24
                    samples: 49
                    color: Qt.rgba(0, 0, 0, 0x80 / 255)
                    source: panel
                }
            }

            Rectangle {
                id: panel

                width: 184
                height: menu.implicitHeight
                color: tile.look.panel_background
                radius: tile.look.radius_md
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0x1f / 255)
            }

            Rectangle {
                objectName: "remove_row"

                x: tile.look.space_xs
                y: tile.look.space_xs
                width: 184 - 2 * tile.look.space_xs
                height: 28
                radius: tile.look.radius_sm
                color: row_touch.containsMouse ? Qt.rgba(1, 1, 1, 0x10 / 255) : "transparent"

                MorvaneText {
                    x: tile.look.space_sm
                    width: parent.width - 2 * tile.look.space_sm
                    height: 28
                    text: qsTr("Remove from project")
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text_style: tile.look.typography.body
                }

                MouseArea {
                    id: row_touch

                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: tile.remove()
                }
            }
        }
    }
}
