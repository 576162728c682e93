pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The recent projects, newest first, stacked from the top: one row each up
// to the list's cap, a click opening that project by its path. It asks for
// the height of a few rows only; in a window too short for all of them the
// rest scroll, with the wheel (the one wheel conversion), by dragging the
// content or by the overlay bar.
Item {
    id: recent_list

    readonly property int shown_rows: LaunchLib.shown_recent_rows(EditorStore.recent_projects.count)
    readonly property real content_height: LaunchLib.recent_list_content_height(EditorStore.recent_projects.count)
    readonly property alias flickable: flick
    readonly property alias rows: rows
    readonly property alias bars: bars

    // Scrolls by a wheel turn of `pixels` (positive towards the end).
    function scroll_by(pixels: real) {
        flick.contentY = LaunchLib.recent_list_scrolled(flick.contentY, pixels, recent_list.content_height,
                                                        flick.height);
    }

    implicitHeight: LaunchLib.recent_list_min_height(EditorStore.recent_projects.count)
    clip: true

    Flickable {
        id: flick

        objectName: "recent_flickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: recent_list.content_height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        WheelHandler {
            objectName: "recent_wheel"
            target: null
            onWheel: event => {
                recent_list.scroll_by(-TimelineRules.wheel_pixels(event.pixelDelta.y, event.angleDelta.y));
                event.accepted = true;
            }
        }

        Column {
            id: row_column

            width: flick.width
            spacing: 2

            Repeater {
                id: rows

                model: EditorStore.recent_projects

                RecentRow {
                    required property var row
                    required property int index

                    visible: index < recent_list.shown_rows
                    width: row_column.width
                    name: row.name
                    path: row.path
                    onClicked: EditorStore.on_open_recent_requested(row.path)
                }
            }
        }
    }

    OverlayScrollBars {
        id: bars

        anchors.fill: parent
        flickable: flick
        content_height: recent_list.content_height
        fade_as_layer: false
    }
}
