pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// What the inspector column shows while no clip is selected: the "Inspector"
// header, the project's facts as caption and value rows that scroll when
// they do not fit, and a footer with the "Modify" box. The box has no
// pointer area: there is nothing to modify yet.
Item {
    id: inspector

    // The rows, in order: objects with `label` and `value` strings.
    property var fields: []
    readonly property theme look: AppStore.theme
    readonly property real band_height: Math.max(height - 90, 0)
    readonly property real content_height: field_column.implicitHeight

    readonly property alias header: header
    readonly property alias scroll_area: scroll_area
    readonly property alias viewport: viewport
    readonly property alias field_column: field_column
    readonly property alias footer: footer
    readonly property alias modify_box: modify_box

    implicitWidth: 90
    implicitHeight: 90

    PanelHeader {
        id: header

        width: inspector.width
        title: qsTr("Inspector")
    }

    ScrollArea {
        id: scroll_area

        y: 50
        width: inspector.width
        height: inspector.band_height
        viewport: viewport
        content_width: inspector.width
        content_height: inspector.content_height
        overflow_y: height < inspector.content_height
        clip: true

        Flickable {
            id: viewport

            objectName: "viewport"
            anchors.fill: parent
            interactive: true
            contentWidth: inspector.width
            contentHeight: inspector.content_height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: field_column

                width: inspector.width
                topPadding: inspector.look.space_lg
                bottomPadding: inspector.look.space_lg
                spacing: 30

                Repeater {
                    model: inspector.fields

                    delegate: RowLayout {
                        id: row

                        required property var modelData

                        x: inspector.look.space_lg
                        width: inspector.width - 2 * inspector.look.space_lg
                        spacing: inspector.look.space_lg

                        MorvaneText {
                            objectName: "caption"
                            Layout.minimumWidth: 120
                            Layout.preferredWidth: implicitWidth
                            Layout.fillHeight: true
                            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                            verticalAlignment: Text.AlignTop
                            text: row.modelData.label
                            color: inspector.look.text_secondary
                            font.pixelSize: inspector.look.typography.ui.size
                            font.weight: inspector.look.typography.body.weight
                        }
                        MorvaneText {
                            objectName: "value"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                            verticalAlignment: Text.AlignTop
                            // A path has no spaces to break at.
                            wrapMode: Text.WrapAnywhere
                            text: row.modelData.value
                            color: "#FFFFFF"
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: footer

        y: 50 + inspector.band_height
        width: inspector.width
        height: 40
        color: inspector.look.panel_header_background

        Rectangle {
            id: modify_box

            x: footer.width - inspector.look.space_md - 70
            y: inspector.look.space_md
            width: 70
            height: 20
            radius: 5
            color: "#666666"

            MorvaneText {
                x: (modify_box.width - implicitWidth) / 2
                y: (modify_box.height - implicitHeight) / 2
                text: qsTr("Modify")
                color: "#FFFFFF"
            }
        }
    }
}
