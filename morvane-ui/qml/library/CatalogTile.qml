pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The tile of one catalogue entry (an effect or a transition): an "fx" badge
// over the entry's name. It is dimmed and takes no pointer while it cannot
// act; a click then asks its grid to apply the entry.
Item {
    id: tile

    property catalog_entry entry
    property int index: 0
    // The badge's gradient runs from this colour to the same colour 40 %
    // darker, towards the lower right.
    property color badge_color: "transparent"

    readonly property theme look: AppStore.theme
    // The touch area while it exists, else null.
    readonly property Item touch_area: touch_repeater.count > 0 ? touch_repeater.itemAt(0) : null

    signal clicked()

    width: 100
    height: 100
    opacity: enabled ? 1 : 0.45
    onBadge_colorChanged: badge.requestPaint()

    Rectangle {
        objectName: "well"

        anchors.fill: parent
        radius: 4
        color: tile.look.tile_background
    }

    // A diagonal gradient in a rounded box: painted, so it looks the same
    // with and without shaders.
    Canvas {
        id: badge

        objectName: "badge"
        x: 8
        y: 8
        width: 84
        height: 62
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            // The 135 degree line through the centre, long enough that its
            // ends touch the two far corners.
            const reach = (width + height) / 4;
            const gradient = ctx.createLinearGradient(width / 2 - reach, height / 2 - reach,
                                                      width / 2 + reach, height / 2 + reach);
            gradient.addColorStop(0, tile.badge_color);
            gradient.addColorStop(1, Qt.darker(tile.badge_color, 1.4));
            ctx.fillStyle = gradient;
            ctx.beginPath();
            ctx.roundedRect(0, 0, width, height, 4, 4);
            ctx.fill();
        }

        MorvaneText {
            objectName: "badge_text"

            x: (badge.width - width) / 2
            y: (badge.height - height) / 2
            text: "fx"
            color: Qt.rgba(1, 1, 1, 0xcc / 255)
            font.pixelSize: 16
            font.weight: 600
        }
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
            text: tile.entry.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text_style: tile.look.typography.ui
        }
    }

    // Exists only while the tile can act, so a dimmed tile lets presses
    // through to the grid's scrolling.
    Repeater {
        id: touch_repeater

        model: tile.enabled ? 1 : 0

        delegate: MouseArea {
            objectName: "touch_area"
            width: tile.width
            height: tile.height
            onClicked: tile.clicked()
        }
    }
}
