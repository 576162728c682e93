import QtQuick
import Morvane

// The first row of the stroke, background and shadow sections while their
// effect is on: "Color" and a button with the effect's stored colour, which
// opens the palette. The row owns the palette and its open popup; a colour
// picked there is reported through colour_picked for the inspector to make
// it the clip's colour for this effect.
Item {
    id: row

    property color colour: "transparent"
    readonly property var swatches: DialogRules.swatch_rows
    property TextColorPopup open_popup: null
    readonly property var cells: TextInspectorLib.line(TextInspectorLib.EffectColorLine, width, AppStore.theme)
    readonly property alias button: button

    signal colour_picked(color colour)

    LabelCell {
        x: row.cells.length > 0 ? row.cells[0] : 0
        text: qsTr("Color")
    }
    TextColorButton {
        id: button

        x: row.cells.length > 2 ? row.cells[2] : 0
        swatch: row.colour
        owner: row
        onPicked: colour => row.colour_picked(colour)
    }
}
