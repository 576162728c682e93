import QtQuick
import QtQuick.Layouts
import Morvane

// The inspector of a clip on an audio track: a tab strip over one scrolling
// column of sections. The tabs switch nothing; "Audio" is always the active
// one. A clip without a media source has nothing to mix, so its column stays
// empty.
Item {
    id: inspector

    property clip_row clip_row
    readonly property theme look: AppStore.theme
    readonly property real panel_width: width
    readonly property real panel_height: height
    // Leaves room for the scroll bar at the right edge.
    readonly property real column_width: Math.max(panel_width - look.space_md, 0)
    readonly property real column_x: (panel_width - column_width) / 2
    readonly property real scroll_height: Math.max(panel_height - 50, 0)
    // 16 px above the first section and below the last, also when empty.
    readonly property real content_height: column.implicitHeight + 2 * look.space_lg
    readonly property bool has_media: clip_row.media_id !== ""

    readonly property alias tab_header: tab_header
    readonly property alias scroll_area: scroll_area
    readonly property alias viewport: viewport
    readonly property alias section_column: column
    readonly property AudioMixInspector mix_section: mix_holder.item as AudioMixInspector
    readonly property Item divider: divider_holder.item as Item
    readonly property SpeedInspector speed_section: speed_holder.item as SpeedInspector
    readonly property SpeedRampInspector ramp_section: ramp_holder.item as SpeedRampInspector

    implicitHeight: 50

    InspectorTabHeader {
        id: tab_header

        width: inspector.panel_width
        tabs: [qsTr("Audio"), qsTr("Speech to text")]
        current_tab: 0
    }

    ScrollArea {
        id: scroll_area

        y: 50
        width: inspector.panel_width
        height: inspector.scroll_height
        viewport: viewport
        content_width: inspector.panel_width
        content_height: inspector.content_height
        overflow_y: height < inspector.content_height
        clip: true

        Flickable {
            id: viewport

            objectName: "viewport"
            anchors.fill: parent
            interactive: true
            contentWidth: inspector.panel_width
            contentHeight: inspector.content_height
            boundsBehavior: Flickable.StopAtBounds

            // Clicks below a short column or between sections land here.
            MouseArea {
                objectName: "background"
                width: inspector.panel_width
                height: Math.max(inspector.scroll_height, inspector.content_height)
                onClicked: AppState.focus_request += 1
            }

            ColumnLayout {
                id: column

                x: inspector.column_x
                y: inspector.look.space_lg
                width: inspector.column_width
                height: implicitHeight
                spacing: inspector.look.space_lg

                Loader {
                    id: mix_holder

                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0

                    sourceComponent: AudioMixInspector {}
                    // The holder lives in the scroll area's content, so the
                    // section gets the clip bound from here.
                    onLoaded: (item as AudioMixInspector).clip_row = Qt.binding(() => inspector.clip_row)
                }
                Loader {
                    id: divider_holder

                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1

                    sourceComponent: InspectorDivider {}
                }
                Loader {
                    id: speed_holder

                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0

                    sourceComponent: SpeedInspector {}
                    onLoaded: (item as SpeedInspector).clip_row = Qt.binding(() => inspector.clip_row)
                }
                Loader {
                    id: ramp_holder

                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0

                    sourceComponent: SpeedRampInspector {}
                    onLoaded: (item as SpeedRampInspector).clip_row = Qt.binding(() => inspector.clip_row)
                }
            }
        }
    }
}
