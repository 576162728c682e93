import QtQuick
import Morvane

// One row of a palette popup: its colours side by side at their fixed size,
// as high as its swatches (nothing while it has none).
Row {
    id: row

    required property int index
    required property var modelData
    property color current: "transparent"

    signal picked(color colour)

    objectName: "palette_row_" + index
    spacing: AppStore.theme.space_sm

    Repeater {
        model: row.modelData

        delegate: TextColorSwatch {}

        onItemAdded: (index, item) => {
            const swatch = item as TextColorSwatch
            swatch.objectName = "swatch_" + row.index + "_" + index
            swatch.current = Qt.binding(() => row.current)
            swatch.picked.connect(row.picked)
        }
    }
}
