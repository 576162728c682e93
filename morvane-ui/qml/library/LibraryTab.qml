import QtQuick
import Morvane

// One category button of the library's tab strip: its icon over its caption,
// in the accent colour while its category is shown. A click shows it.
Item {
    id: tab

    property string key
    property string label
    // The icon's file among the library icons.
    property string icon

    readonly property theme look: AppStore.theme
    readonly property bool active: LibraryState.active_category === tab.key
    readonly property bool hovered: touch.containsMouse
    readonly property color tab_color: active ? look.accent : hovered ? look.text_primary : look.text_secondary

    objectName: "library_tab"
    width: LibraryRules.tab_width(caption.implicitWidth)

    Column {
        id: stack

        width: tab.width
        y: (tab.height - implicitHeight) / 2
        spacing: 5

        Item {
            width: stack.width
            height: 20

            LibraryIcon {
                objectName: "tab_icon"
                x: (parent.width - 20) / 2
                width: 20
                height: 20
                name: tab.icon
                tint: tab.tab_color
            }
        }

        MorvaneText {
            id: caption

            objectName: "tab_caption"
            width: stack.width
            text: tab.label
            color: tab.tab_color
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.weight: 600
            font.italic: false
        }
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        onClicked: LibraryState.active_category = tab.key
    }
}
