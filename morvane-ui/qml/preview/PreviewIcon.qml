import QtQuick
import QtQuick.Shapes

// The preview's stroked icons on a 24 x 24 view box, drawn white: "play",
// "pause" and "fullscreen" (four rounded corner brackets, declared 20 x 20).
// The drawing keeps its aspect inside the item and is centred in it.
Item {
    id: icon

    property string kind: "play"
    readonly property real view_size: icon.kind === "fullscreen" ? 20 : 24
    readonly property real drawn: Math.min(icon.width, icon.height)

    implicitWidth: view_size
    implicitHeight: view_size
    Accessible.role: Accessible.Graphic
    // Multisampled, so the curves stay smooth under the GL renderer.
    layer.enabled: true
    layer.samples: 4

    Shape {
        id: shape

        width: 24
        height: 24
        x: (icon.width - icon.drawn) / 2
        y: (icon.height - icon.drawn) / 2
        scale: icon.drawn / 24
        transformOrigin: Item.TopLeft

        ShapePath {
            strokeColor: "#FFFFFF"
            fillColor: "transparent"
            strokeWidth: icon.kind === "pause" ? 2 : 1.5
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin

            PathSvg {
                path: icon.kind === "pause"
                      ? "M 8.5 5.5 L 8.5 18.5 M 15.5 5.5 L 15.5 18.5"
                      : icon.kind === "fullscreen"
                        ? "M 3 8.5 L 3 6.3 Q 3 3 6.3 3 L 8.5 3 M 15.5 3 L 17.7 3 Q 21 3 21 6.3 L 21 8.5 "
                          + "M 21 15.5 L 21 17.7 Q 21 21 17.7 21 L 15.5 21 M 8.5 21 L 6.3 21 Q 3 21 3 17.7 L 3 15.5"
                        : "M 6.6 4.6 L 18.1 10.7 Q 19.4 12 18.1 13.3 L 6.6 19.4 Q 5 20.1 5 18.3 L 5 5.7 Q 5 3.9 6.6 4.6 Z"
            }
        }
    }
}
