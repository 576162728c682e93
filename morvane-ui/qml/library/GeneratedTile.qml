import QtQuick
import QtQuick.Controls
import Morvane

// The tile of an item the program makes itself (a text preset, a solid or a
// shape): a swatch over its caption. A left press starts a library drag at
// once with the tile's key, track kind and length; the timeline takes the
// drop, so the tile itself never adds anything.
Item {
    id: tile

    // The key the drop hands to the application ("text", "solid", "rect",
    // "ellipse"), the kind of track that takes the item and its length.
    property string generator_key
    property string label
    property int lane_kind: 0
    property int seconds: 0
    property color swatch: "transparent"
    property bool circular: false

    readonly property theme look: AppStore.theme

    function start_drag(px, py) {
        const corner = tile.mapToItem(tile.ApplicationWindow.contentItem, 0, 0);
        const sequence = EditorStore.project.sequence;
        AppState.drag_item = tile.generator_key;
        AppState.drag_kind = tile.lane_kind;
        AppState.drag_duration_ticks = LibraryRules.generated_duration(tile.seconds, sequence.fps_num,
                                                                       sequence.fps_den);
        AppState.drag_ghost_width = tile.width;
        AppState.drag_ghost_height = tile.height;
        AppState.drag_grab_x = px;
        AppState.drag_grab_y = py;
        AppState.drag_pointer_x = corner.x + px;
        AppState.drag_pointer_y = corner.y + py;
        AppState.library_drag_active = true;
    }

    Rectangle {
        objectName: "well"

        anchors.fill: parent
        radius: 4
        color: tile.look.tile_background
    }

    Rectangle {
        objectName: "swatch"

        x: (tile.width - 44) / 2
        y: (tile.height - 22 - 44) / 2
        width: 44
        height: 44
        radius: tile.circular ? 22 : 4
        color: tile.swatch
    }

    // The strip's lower corners follow the well's rounding: a rounded
    // rectangle whose upper corners are cut off by the square clip.
    Item {
        objectName: "caption_strip"

        y: tile.height - 22
        width: tile.width
        height: 22
        clip: true

        Rectangle {
            y: -4
            width: parent.width
            height: 26
            radius: 4
            color: Qt.rgba(0, 0, 0, 0xa0 / 255)
        }

        MorvaneText {
            objectName: "caption"

            x: 4
            y: (22 - height) / 2
            width: tile.width - 8
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text_style: tile.look.typography.ui
        }
    }

    MouseArea {
        objectName: "touch_area"

        anchors.fill: parent
        // Any button's release ends the drag; only the left one starts it.
        acceptedButtons: Qt.AllButtons
        // The drag belongs to the tile, not to the grid's scrolling.
        preventStealing: true
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                tile.start_drag(mouse.x, mouse.y);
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
}
