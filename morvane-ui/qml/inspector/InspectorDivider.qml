import QtQuick
import QtQuick.Layouts

// The hairline between inspector sections, as wide as its column. Its faint
// white stays the same in every palette.
Rectangle {
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.preferredHeight: 1
    Layout.minimumHeight: 1
    Layout.maximumHeight: 1
    height: 1
    color: Qt.rgba(1, 1, 1, 18 / 255)
}
