import QtQuick
import QtQuick.Layouts
import Morvane

// The inspector of a clip on a track that is neither audio nor text (video,
// image, shape or solid colour): a tab strip over one scrolling column of
// sections. The tabs switch nothing; "Video" is always the active one. The
// frame only hands the clip row to its sections and lays them out: every
// section sends its own edits, so nothing is passed up.
Item {
    id: inspector

    property clip_row clip_row
    readonly property theme look: AppStore.theme
    readonly property real panel_width: width
    readonly property real panel_height: height
    // Leaves room for the scroll bar at the right edge.
    readonly property real column_width: Math.max(panel_width - look.scrollbar_width, 0)
    readonly property real column_x: (panel_width - column_width) / 2
    readonly property real scroll_height: Math.max(panel_height - 50, 0)
    readonly property real content_height: column.implicitHeight + 2 * look.space_lg
    // Exact comparisons: "Rect" or " rect" is not a shape.
    readonly property bool is_shape: clip_row.generator_kind === "rect" || clip_row.generator_kind === "ellipse"
    // Video and still-image clips alike; generated clips have no media.
    readonly property bool has_media: clip_row.media_id !== ""

    readonly property alias tab_header: tab_header
    readonly property alias scroll_area: scroll_area
    readonly property alias viewport: viewport
    readonly property alias section_column: column
    readonly property alias transform_section: transform_section
    readonly property alias crop_section: crop_section
    readonly property alias effects_section: effects_section
    readonly property ShapeSizeRow shape_width_row: shape_width_holder.item as ShapeSizeRow
    readonly property ShapeSizeRow shape_height_row: shape_height_holder.item as ShapeSizeRow
    readonly property SectionTitleRow shape_header: shape_header_holder.item as SectionTitleRow
    readonly property SpeedInspector speed_section: speed_holder.item as SpeedInspector
    readonly property SpeedRampInspector speed_ramp_section: speed_ramp_holder.item as SpeedRampInspector

    implicitHeight: 50

    InspectorTabHeader {
        id: tab_header

        width: inspector.panel_width
        tabs: [qsTr("Video"), qsTr("Animation"), qsTr("Tracking"), qsTr("Adjustment")]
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

            // Clicks below a short column, between sections and on section
            // titles land here.
            MouseArea {
                objectName: "background"
                width: inspector.panel_width
                height: Math.max(inspector.scroll_height, inspector.content_height)
                onClicked: AppState.focus_request += 1
            }

            // Each cell is inset by 16 px on both sides. Conditional cells
            // are holders that exist, and take room, only while their
            // condition holds; the sections get the clip bound on creation.
            ColumnLayout {
                id: column

                x: inspector.column_x
                y: inspector.look.space_lg
                width: inspector.column_width
                height: implicitHeight
                spacing: inspector.look.space_lg

                Loader {
                    id: shape_header_holder

                    objectName: "shape_header"
                    active: inspector.is_shape
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 24
                    Layout.maximumHeight: 24

                    sourceComponent: SectionTitleRow {
                        title: qsTr("Shape ^")
                    }
                }
                Loader {
                    id: shape_width_holder

                    objectName: "shape_width_row"
                    active: inspector.is_shape
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 28
                    Layout.maximumHeight: 28

                    sourceComponent: ShapeSizeRow {}
                    onLoaded: (item as ShapeSizeRow).clip_row = Qt.binding(() => inspector.clip_row)
                }
                Loader {
                    id: shape_height_holder

                    objectName: "shape_height_row"
                    active: inspector.is_shape
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 28
                    Layout.maximumHeight: 28

                    sourceComponent: ShapeSizeRow {
                        edits_height: true
                    }
                    onLoaded: (item as ShapeSizeRow).clip_row = Qt.binding(() => inspector.clip_row)
                }
                Loader {
                    objectName: "shape_divider"
                    active: inspector.is_shape
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    Layout.maximumHeight: 1

                    sourceComponent: InspectorDivider {}
                }

                TransformInspector {
                    id: transform_section

                    objectName: "transform_section"
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    clip_row: inspector.clip_row
                }
                InspectorDivider {
                    objectName: "transform_divider"
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                }
                CropInspector {
                    id: crop_section

                    objectName: "crop_section"
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    clip_row: inspector.clip_row
                }

                Loader {
                    objectName: "speed_divider"
                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    Layout.maximumHeight: 1

                    sourceComponent: InspectorDivider {}
                }
                Loader {
                    id: speed_holder

                    objectName: "speed_section"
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
                    id: speed_ramp_holder

                    objectName: "speed_ramp_section"
                    active: inspector.has_media
                    visible: active
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: item ? (item as Item).implicitHeight : 0

                    sourceComponent: SpeedRampInspector {}
                    onLoaded: (item as SpeedRampInspector).clip_row = Qt.binding(() => inspector.clip_row)
                }

                InspectorDivider {
                    objectName: "effects_divider"
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                }
                EffectsInspector {
                    id: effects_section

                    objectName: "effects_section"
                    Layout.leftMargin: inspector.look.space_lg
                    Layout.rightMargin: inspector.look.space_lg
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    clip_row: inspector.clip_row
                }
            }
        }
    }
}
