pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The strip of tab captions across the top of a clip inspector. The tab at
// current_tab shows in the accent colour, the others dimmed; the captions
// switch nothing. A click anywhere only hands the keyboard back to the
// window's shortcuts. Captions wider than the header scroll sideways.
Rectangle {
    id: header

    property var tabs: []
    property int current_tab: 0
    readonly property real content_width: strip.contentWidth
    readonly property theme look: AppStore.theme

    height: 50
    color: look.panel_header_background
    clip: true

    Flickable {
        id: strip

        objectName: "strip"
        anchors.fill: parent
        contentWidth: tab_row.count > 0 ? tab_row.implicitWidth : 0
        contentHeight: 50
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds

        MouseArea {
            objectName: "click_catcher"
            width: Math.max(header.width, strip.contentWidth)
            height: 50
            onClicked: AppState.focus_request += 1
        }

        Row {
            id: tab_row

            readonly property int count: tab_repeater.count

            leftPadding: header.look.space_lg
            rightPadding: header.look.space_lg
            spacing: header.look.space_sm

            Repeater {
                id: tab_repeater

                model: header.tabs

                delegate: Item {
                    id: tab

                    required property string modelData
                    required property int index
                    readonly property bool active: index === header.current_tab

                    width: caption.implicitWidth + 28
                    height: 50
                    opacity: active ? 1 : 0.78

                    MorvaneText {
                        id: caption

                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: tab.modelData
                        text_style: header.look.typography.display
                        color: tab.active ? header.look.accent : header.look.text_primary
                    }
                }
            }
        }
    }
}
