import QtQuick
import QtQuick.Layouts
import Morvane

// The caption at the left of an inspector row: one line of secondary text in
// a fixed 96 x 28 cell, so the controls of neighbouring rows line up. A caption
// too wide for the cell is cut at its edge.
FieldLabel {
    Layout.fillHeight: false
    Layout.preferredHeight: 28
    Layout.minimumHeight: 28
    Layout.maximumHeight: 28
    height: 28
    clip: true
}
