import QtQuick
import Morvane

// What the inspector column shows while the selected clip id names no clip on
// the selected track: a selection left over from a clip an edit removed.
Item {
    id: inspector

    readonly property theme look: AppStore.theme
    readonly property alias header: header
    readonly property alias message: message

    PanelHeader {
        id: header

        width: inspector.width
        title: qsTr("Inspector")
    }

    Item {
        id: body

        y: header.height + inspector.look.space_none
        width: inspector.width
        height: Math.max(inspector.height - y, 0)

        MorvaneText {
            id: message

            x: inspector.look.space_lg
            y: inspector.look.space_lg
            width: body.width - 2 * inspector.look.space_lg
            text: qsTr("Selected clip not found")
            color: inspector.look.text_dim
            wrapMode: Text.NoWrap
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
        }
    }
}
