import QtQuick
import QtQuick.Shapes
import Morvane

// What the preview draws over the frame for the selected clip: the centre
// guides of a snapped move, its outline, corner dots, anchor mark, rotation
// handle and the angle read-out of a rotation. All positions come ready-made
// in viewport pixels; nothing here takes input.
Item {
    id: overlays

    property preview_selection_box box
    property preview_drag_resolution resolution
    property bool show_vertical_guide: false
    property bool show_horizontal_guide: false
    property bool show_rotation_readout: false

    readonly property alias rotation_readout: readout
    readonly property color accent: AppStore.theme.accent

    enabled: false

    component CornerDot: Rectangle {
        required property real cx
        required property real cy

        x: cx - 5
        y: cy - 5
        width: 10
        height: 10
        radius: 5
        color: "#FFFFFF"
        border.width: 1
        border.color: "#66000000"
    }

    Rectangle {
        objectName: "vertical_guide"
        visible: overlays.show_vertical_guide
        x: overlays.resolution.center_x - 0.5
        width: 1
        height: overlays.height
        color: "#3D8BFF"
    }
    Rectangle {
        objectName: "horizontal_guide"
        visible: overlays.show_horizontal_guide
        y: overlays.resolution.center_y - 0.5
        width: overlays.width
        height: 1
        color: "#3D8BFF"
    }
    Shape {
        objectName: "selection_outline"
        visible: overlays.box.valid
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4

        ShapePath {
            strokeColor: "#FFFFFF"
            strokeWidth: 1.5
            fillColor: "transparent"
            miterLimit: 4
            startX: overlays.box.x1
            startY: overlays.box.y1

            PathLine { x: overlays.box.x2; y: overlays.box.y2 }
            PathLine { x: overlays.box.x3; y: overlays.box.y3 }
            PathLine { x: overlays.box.x4; y: overlays.box.y4 }
            PathLine { x: overlays.box.x1; y: overlays.box.y1 }
        }
    }
    CornerDot { objectName: "corner_1"; visible: overlays.box.valid; cx: overlays.box.x1; cy: overlays.box.y1 }
    CornerDot { objectName: "corner_2"; visible: overlays.box.valid; cx: overlays.box.x2; cy: overlays.box.y2 }
    CornerDot { objectName: "corner_3"; visible: overlays.box.valid; cx: overlays.box.x3; cy: overlays.box.y3 }
    CornerDot { objectName: "corner_4"; visible: overlays.box.valid; cx: overlays.box.x4; cy: overlays.box.y4 }
    Shape {
        objectName: "anchor_crosshair"
        visible: overlays.box.valid
        anchors.fill: parent
        layer.enabled: visible
        layer.samples: 4

        ShapePath {
            strokeColor: overlays.accent
            strokeWidth: 1.5
            fillColor: "transparent"
            miterLimit: 4
            startX: overlays.box.anchor_x - 8
            startY: overlays.box.anchor_y

            PathLine { x: overlays.box.anchor_x + 8; y: overlays.box.anchor_y }
            PathMove { x: overlays.box.anchor_x; y: overlays.box.anchor_y - 8 }
            PathLine { x: overlays.box.anchor_x; y: overlays.box.anchor_y + 8 }
        }
    }
    Rectangle {
        objectName: "anchor_ring"
        visible: overlays.box.valid
        x: overlays.box.anchor_x - 4
        y: overlays.box.anchor_y - 4
        width: 8
        height: 8
        radius: 4
        color: "transparent"
        border.width: 1.5
        border.color: overlays.accent
    }
    Rectangle {
        objectName: "rotation_handle"
        visible: overlays.box.valid
        x: overlays.box.handle_x - 6
        y: overlays.box.handle_y - 6
        width: 12
        height: 12
        radius: 6
        color: "transparent"
        border.width: 2.5
        border.color: "#FFFFFF"
    }
    Rectangle {
        id: readout

        objectName: "rotation_readout"
        visible: overlays.show_rotation_readout
        x: overlays.box.handle_x - width / 2
        y: overlays.box.handle_y + 12
        width: readout_text.implicitWidth + 12
        height: readout_text.implicitHeight + 6
        radius: 4
        color: "#B3000000"

        MorvaneText {
            id: readout_text

            objectName: "rotation_text"
            x: (readout.width - width) / 2
            y: (readout.height - height) / 2
            text_style: AppStore.theme.typography.caption
            color: "#FFFFFF"
            text: PreviewRules.rotation_label(overlays.resolution.rotation)
        }
    }
}
