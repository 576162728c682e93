import QtQuick
import Morvane

// The card of a section that has no content yet: an icon in a faint circle,
// the section's title and what it will hold.
Item {
    id: card

    // The icon's file among the library icons.
    property string icon
    property string title
    property string description

    readonly property theme look: AppStore.theme

    Column {
        id: stack

        x: card.look.space_xl
        y: Math.max((card.height - implicitHeight) / 2, card.look.space_xl)
        width: Math.max(card.width - 2 * card.look.space_xl, 0)
        spacing: card.look.space_sm

        Item {
            width: stack.width
            height: 56

            Rectangle {
                objectName: "badge"

                x: (parent.width - 56) / 2
                width: 56
                height: 56
                radius: 28
                color: Qt.rgba(1, 1, 1, 0x0a / 255)

                LibraryIcon {
                    objectName: "placeholder_icon"
                    x: 17
                    y: 17
                    width: 22
                    height: 22
                    name: card.icon
                    tint: card.look.text_dim
                }
            }
        }

        Item {
            width: stack.width
            height: card.look.space_xs
        }

        MorvaneText {
            objectName: "placeholder_title"
            width: stack.width
            text: card.title
            horizontalAlignment: Text.AlignHCenter
            text_style: card.look.typography.body_strong
        }

        MorvaneText {
            objectName: "placeholder_description"
            width: stack.width
            text: card.description
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: card.look.text_secondary
            text_style: card.look.typography.caption
        }
    }
}
