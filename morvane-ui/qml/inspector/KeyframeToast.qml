import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Morvane

// "Keyframe added": the accent pill the transform section shows for a moment
// after a transform was stored on an animated clip. It only draws; the
// section decides when it exists and how wide its cell is.
Rectangle {
    id: toast

    readonly property theme look: AppStore.theme
    readonly property alias diamond: diamond
    readonly property alias caption: caption

    implicitWidth: 2 * look.space_sm + 7 + look.space_xs + caption.implicitWidth
    implicitHeight: caption.implicitHeight
    height: 26
    radius: look.radius_sm
    color: Qt.rgba(look.accent.r, look.accent.g, look.accent.b, 0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: caption.text

    RowLayout {
        x: toast.look.space_sm
        width: Math.max(toast.width - 2 * toast.look.space_sm, 0)
        height: 26
        spacing: toast.look.space_xs

        // A 7 x 7 diamond centred in its 7 x 26 cell.
        Item {
            Layout.preferredWidth: 7
            Layout.minimumWidth: 7
            Layout.maximumWidth: 7
            Layout.preferredHeight: 26

            ClippedShape {
                id: diamond

                objectName: "diamond"
                y: (26 - 7) / 2
                width: 7
                height: 7
                antialiasing: true
                // Smoothed by multisampling, which needs the layer with
                // either renderer.
                layer.enabled: true
                layer.samples: 4

                // The 10 x 10 diamond scaled by 0.7 to the 7 px cell.
                ShapePath {
                    strokeWidth: -1
                    strokeColor: "transparent"
                    fillColor: toast.look.accent
                    startX: 3.5
                    startY: 0.56

                    PathLine { x: 6.44; y: 3.5 }
                    PathLine { x: 3.5; y: 6.44 }
                    PathLine { x: 0.56; y: 3.5 }
                    PathLine { x: 3.5; y: 0.56 }
                }
            }
        }

        MorvaneText {
            id: caption

            objectName: "toast_text"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Keyframe added")
            color: toast.look.accent
            text_style: toast.look.typography.caption
            Accessible.ignored: true
        }
    }
}
