import QtQuick
import QtQuick.Layouts
import Morvane

// The caption at the start of a dialog row; the row gives it its height.
MorvaneText {
    Layout.preferredWidth: 96
    Layout.minimumWidth: 96
    Layout.maximumWidth: 96
    Layout.fillHeight: true
    width: 96
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    wrapMode: Text.NoWrap
    text_style: AppStore.theme.typography.ui
    color: AppStore.theme.text_secondary
}
