import QtQuick
import QtQuick.Layouts
import Morvane

// The caption at the start of a settings row: 112 wide, as high as the row.
MorvaneText {
    Layout.preferredWidth: 112
    Layout.minimumWidth: 112
    Layout.maximumWidth: 112
    Layout.fillHeight: true
    verticalAlignment: Text.AlignVCenter
    color: AppStore.theme.text_secondary
    text_style: AppStore.theme.typography.ui
}
