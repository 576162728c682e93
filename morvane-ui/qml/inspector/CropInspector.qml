import QtQuick
import QtQuick.Layouts
import Morvane

// The selected clip's crop as four edge insets in percent of the frame, and
// its two mirror flags. It keeps nothing: the insets are derived from the
// clip row's crop rectangle, and every change is one crop edit carrying all
// four edges and both flags.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme

    // Fractions of the frame; all 0 while the stored rectangle is empty.
    // Named `*_edge`: an Item cannot redeclare `left` and its kin.
    readonly property crop_edges edges: PlacementRules.crop_edges(section.clip_row)
    readonly property real left_edge: edges.left
    readonly property real top_edge: edges.top
    readonly property real right_edge: edges.right
    readonly property real bottom_edge: edges.bottom

    readonly property alias header: header
    readonly property alias title: title
    readonly property alias reset_caption: reset_caption
    readonly property alias left_row: left_row
    readonly property alias top_row: top_row
    readonly property alias right_row: right_row
    readonly property alias bottom_row: bottom_row
    readonly property alias flip_row: flip_row
    readonly property alias flip_h_toggle: flip_h_toggle
    readonly property alias flip_v_toggle: flip_v_toggle

    // Sends the crop unless every edge and both flags are as stored. The
    // model takes a rectangle: the insets are converted here, once.
    function apply(left: real, top: real, right: real, bottom: real, flip_h: bool, flip_v: bool) {
        const row = section.clip_row
        if (PlacementRules.crop_unchanged(left, top, right, bottom, section.edges) && flip_h === row.flip_h
                && flip_v === row.flip_v)
            return
        const rect = PlacementRules.crop_rect(left, top, right, bottom)
        InspectorBackend.set_clip_crop(row.id, rect.x, rect.y, rect.w, rect.h, flip_h, flip_v)
    }

    implicitHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    Layout.minimumHeight: column.implicitHeight
    Layout.maximumHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_lg

        // A title, not a control: neither text reacts to the pointer.
        RowLayout {
            id: header

            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Layout.minimumHeight: 24
            Layout.maximumHeight: 24
            spacing: section.look.space_sm

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                MorvaneText {
                    id: title

                    objectName: "title"
                    height: 24
                    text: qsTr("Crop ^")
                    color: section.look.text_primary
                    text_style: section.look.typography.body_strong
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                Layout.fillHeight: true
                Layout.preferredWidth: reset_caption.implicitWidth + section.look.space_sm

                MorvaneText {
                    id: reset_caption

                    objectName: "reset"
                    width: parent.width
                    y: (24 - height) / 2
                    text: qsTr("reset")
                    color: section.look.text_dim
                    text_style: section.look.typography.caption
                    horizontalAlignment: Text.AlignRight
                }
            }
        }

        SliderRow {
            id: left_row

            objectName: "left_row"
            Layout.fillWidth: true
            label: qsTr("Left")
            value: section.left_edge * 100
            minimum: 0
            maximum: 49
            unit: "%"
            onCommitted: v => section.apply(PlacementRules.crop_edge(v), section.top_edge, section.right_edge,
                                            section.bottom_edge, section.clip_row.flip_h,
                                            section.clip_row.flip_v)
        }

        SliderRow {
            id: top_row

            objectName: "top_row"
            Layout.fillWidth: true
            label: qsTr("Top")
            value: section.top_edge * 100
            minimum: 0
            maximum: 49
            unit: "%"
            onCommitted: v => section.apply(section.left_edge, PlacementRules.crop_edge(v), section.right_edge,
                                            section.bottom_edge, section.clip_row.flip_h,
                                            section.clip_row.flip_v)
        }

        SliderRow {
            id: right_row

            objectName: "right_row"
            Layout.fillWidth: true
            label: qsTr("Right")
            value: section.right_edge * 100
            minimum: 0
            maximum: 49
            unit: "%"
            onCommitted: v => section.apply(section.left_edge, section.top_edge, PlacementRules.crop_edge(v),
                                            section.bottom_edge, section.clip_row.flip_h,
                                            section.clip_row.flip_v)
        }

        SliderRow {
            id: bottom_row

            objectName: "bottom_row"
            Layout.fillWidth: true
            label: qsTr("Bottom")
            value: section.bottom_edge * 100
            minimum: 0
            maximum: 49
            unit: "%"
            onCommitted: v => section.apply(section.left_edge, section.top_edge, section.right_edge,
                                            PlacementRules.crop_edge(v), section.clip_row.flip_h,
                                            section.clip_row.flip_v)
        }

        RowLayout {
            id: flip_row

            objectName: "flip_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26
            spacing: section.look.space_md

            FlipToggle {
                id: flip_h_toggle

                objectName: "flip_h_toggle"
                Layout.preferredWidth: button_width
                Layout.minimumWidth: button_width
                Layout.maximumWidth: button_width
                Layout.preferredHeight: 26
                label: qsTr("Flip H")
                active: section.clip_row.flip_h
                onClicked: section.apply(section.left_edge, section.top_edge, section.right_edge, section.bottom_edge,
                                         !section.clip_row.flip_h, section.clip_row.flip_v)
            }
            FlipToggle {
                id: flip_v_toggle

                objectName: "flip_v_toggle"
                Layout.preferredWidth: button_width
                Layout.minimumWidth: button_width
                Layout.maximumWidth: button_width
                Layout.preferredHeight: 26
                label: qsTr("Flip V")
                active: section.clip_row.flip_v
                onClicked: section.apply(section.left_edge, section.top_edge, section.right_edge, section.bottom_edge,
                                         section.clip_row.flip_h, !section.clip_row.flip_v)
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
