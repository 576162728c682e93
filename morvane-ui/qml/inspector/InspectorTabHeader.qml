pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The strip of tab captions across the top of a clip inspector. The tab at
// current_tab shows in the accent colour, the others dimmed; the captions
// switch nothing. A click anywhere hands the keyboard back to the window's
// shortcuts. The tabs fit the header's width (InspectorWidgetLib.fit_tab_strip:
// less padding, then narrower gaps, then smaller captions), so every caption
// shows whole. A strip too narrow for the captions at their least size
// scrolls sideways, and a click on a tab the header's edge cuts brings it
// whole into view.
Rectangle {
    id: header

    property var tabs: []
    property int current_tab: 0
    readonly property real content_width: strip.contentWidth
    readonly property theme look: AppStore.theme
    readonly property alias strip: strip
    // The captions' widths at full size, and the tabs fitted to the header.
    // Reading the font first makes the widths follow it (the theme's font).
    readonly property var caption_widths: {
        const font = caption_metrics.font;
        return font ? header.tabs.map(caption => Math.ceil(caption_metrics.advanceWidth(caption))) : [];
    }
    readonly property var fit: InspectorWidgetLib.fit_tab_strip(header.caption_widths, header.width,
                                                                header.look.space_lg, header.look.space_sm)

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

    MorvaneText {
        id: caption_probe

        visible: false
        text_style: header.look.typography.display
    }
    FontMetrics {
        id: caption_metrics

        font: caption_probe.font
    }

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

            leftPadding: header.fit.edge
            rightPadding: header.fit.edge
            spacing: header.fit.spacing

            Repeater {
                id: tab_repeater

                model: header.tabs

                delegate: Item {
                    id: tab

                    required property string modelData
                    required property int index
                    readonly property bool active: index === header.current_tab

                    width: header.fit.widths[index] ?? caption.implicitWidth + header.fit.padding
                    height: 50
                    opacity: active ? 1 : 0.78

                    MorvaneText {
                        id: caption

                        anchors.fill: parent
                        // Whole pixels, rounded down: the caption stays within its share.
                        font.pixelSize: Math.max(Math.floor(header.look.typography.display.size
                                                            * header.fit.caption_scale), 1)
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
