import QtQuick
import Morvane

// The 50-pixel title strip at the top of a panel. The title exists only
// while there is one, so an untitled header offers nothing to accessibility.
// Given a radius, the strip rounds its top corners with the panel and stays
// square where it meets the panel's body.
Rectangle {
    id: header

    property string title: ""
    readonly property MorvaneText title_text: title_holder.item as MorvaneText

    height: 50
    color: AppStore.theme.panel_header_background

    Rectangle {
        visible: header.radius > 0
        y: header.radius
        width: header.width
        height: header.height - header.radius
        color: header.color
    }
    Loader {
        id: title_holder

        active: header.title !== ""
        // The window's default style.
        sourceComponent: MorvaneText {
            color: "#FFFFFF"
        }
        // Centred at its natural width, even when that overflows the strip.
        // (A component inside a reusable type cannot reach its ids in Qt 6.4.)
        onLoaded: {
            const text = item as MorvaneText
            text.text = Qt.binding(() => header.title)
            text.x = Qt.binding(() => (header.width - text.implicitWidth) / 2)
            text.y = Qt.binding(() => (header.height - text.implicitHeight) / 2)
        }
    }
}
