pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The strip of tab captions across the top of a clip inspector. The tab at
// current_tab shows in the accent colour, the others dimmed; the captions
// switch nothing. A click anywhere hands the keyboard back to the window's
// shortcuts. Captions wider than the header scroll sideways, and a click on
// a tab the header's edge cuts brings it whole into view, so a caption cut
// to its first letter can be read without dragging the strip.
Rectangle {
    id: header

    property var tabs: []
    property int current_tab: 0
    readonly property real content_width: strip.contentWidth
    readonly property theme look: AppStore.theme
    readonly property alias strip: strip

    function reveal_tab_at(content_x: real) {
        for (let i = 0; i < tab_repeater.count; ++i) {
            const tab = tab_repeater.itemAt(i);
            if (tab && content_x >= tab.x && content_x < tab.x + tab.width) {
                strip.contentX = InspectorWidgetLib.reveal_offset(strip.contentX, strip.width, strip.contentWidth,
                                                                  tab.x, tab.x + tab.width, header.look.space_lg);
                return;
            }
        }
    }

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
            id: click_catcher

            property real press_x: 0

            objectName: "click_catcher"
            width: Math.max(header.width, strip.contentWidth)
            height: 50
            onPressed: mouse => click_catcher.press_x = mouse.x
            onClicked: mouse => {
                AppState.focus_request += 1;
                // A drag against the strip's end moves nothing and still
                // ends here; only a click brings its tab into view.
                if (Math.abs(mouse.x - click_catcher.press_x) < Qt.styleHints.startDragDistance)
                    header.reveal_tab_at(mouse.x);
            }
        }

        Row {
            id: tab_row

            objectName: "tab_row"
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
