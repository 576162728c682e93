import QtQuick
import Morvane

// The Stickers category: a solid colour and two shapes, dragged onto sticker
// tracks.
GeneratedGrid {
    entries: [
        { key: "solid", label: qsTr("Solid"), lane_kind: 3, seconds: 5, swatch: "#1e1e1e", circular: false },
        { key: "rect", label: qsTr("Rectangle"), lane_kind: 3, seconds: 5, swatch: "#e0e0e0", circular: false },
        { key: "ellipse", label: qsTr("Ellipse"), lane_kind: 3, seconds: 5, swatch: "#e0e0e0", circular: true }
    ]
}
