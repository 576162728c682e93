import QtQuick
import QtQuick.Shapes

// The send and stop buttons' 24-unit stroked icons, drawn at the item's size
// in one tint. Vector paths keep the strokes sharp at any scale and render
// under the software scene graph as well.
Item {
    id: icon

    // "send" (an up arrow) or "stop" (a rounded square).
    property string name: "send"
    property color tint: "white"

    Accessible.role: Accessible.Graphic

    Shape {
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        transformOrigin: Item.TopLeft
        x: (icon.width - 24 * scale) / 2
        y: (icon.height - 24 * scale) / 2

        ShapePath {
            strokeColor: icon.name === "send" ? Qt.rgba(icon.tint.r, icon.tint.g, icon.tint.b, icon.tint.a * 0.5)
                                              : "transparent"
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg { path: "M12 20V4" }
        }
        ShapePath {
            strokeColor: icon.name === "send" ? icon.tint : "transparent"
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M18 10L12 4L6 10" }
        }
        ShapePath {
            strokeColor: icon.name === "stop" ? icon.tint : "transparent"
            strokeWidth: 1.5
            fillColor: "transparent"
            PathSvg {
                path: "M2 12C2 7.28595 2 4.92893 3.46447 3.46447C4.92893 2 7.28595 2 12 2C16.714 2 19.0711 2 20.5355 3.46447C22 4.92893 22 7.28595 22 12C22 16.714 22 19.0711 20.5355 20.5355C19.0711 22 16.714 22 12 22C7.28595 22 4.92893 22 3.46447 20.5355C2 19.0711 2 16.714 2 12Z"
            }
        }
    }
}
