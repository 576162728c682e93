import QtQuick
import Morvane

// The Text category: the text presets, dragged onto text tracks.
GeneratedGrid {
    entries: [
        { key: "text", label: qsTr("Default text"), lane_kind: 2, seconds: 3, swatch: "#3a6fc8", circular: false }
    ]
}
