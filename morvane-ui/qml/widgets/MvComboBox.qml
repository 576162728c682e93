import QtQuick
import QtQuick.Templates as T
import Morvane

// A drop-down list of strings. The user's pick updates currentIndex and
// emits selected(); setting currentIndex from outside emits nothing. While it
// shows keyboard focus and is enabled it holds the focus ring.
T.ComboBox {
    id: box

    readonly property theme look: AppStore.theme
    readonly property bool focus_ring_shown: focus_ring.active

    signal selected(int index)

    implicitWidth: 200
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 26
    focusPolicy: Qt.StrongFocus
    onActivated: index => box.selected(index)

    background: Rectangle {
        radius: box.look.radius_sm
        color: Qt.rgba(0, 0, 0, 0x40 / 255)
        border.width: 1
        border.color: box.hovered && box.enabled ? Qt.rgba(1, 1, 1, 0x33 / 255) : Qt.rgba(1, 1, 1, 0x14 / 255)
        opacity: box.enabled ? 1 : 0.35
    }

    contentItem: MorvaneText {
        text: box.displayText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text_style: box.look.typography.ui
        opacity: box.enabled ? 1 : 0.35
    }

    indicator: MorvaneText {
        x: box.width - width
        width: 26
        height: box.height
        text: "v"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: box.look.typography.caption
        color: box.look.text_dim
        opacity: box.enabled ? 1 : 0.35
    }

    // The rows read only their own entry and the list they sit in: the
    // list's current row is the entry under the keyboard or the pointer.
    delegate: T.ItemDelegate {
        id: entry

        required property int index
        required property string modelData

        width: ListView.view ? ListView.view.width : 0
        implicitHeight: 26
        leftPadding: 8
        highlighted: ListView.isCurrentItem
        background: Rectangle {
            radius: AppStore.theme.radius_sm
            color: entry.highlighted ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"
        }
        contentItem: MorvaneText {
            text: entry.modelData
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text_style: AppStore.theme.typography.ui
        }
    }

    popup: T.Popup {
        y: box.height + 4
        width: box.width
        implicitHeight: Math.min(contentItem.implicitHeight, 260) + 8
        padding: 4

        background: Rectangle {
            color: box.look.panel_background
            radius: box.look.radius_md
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x1F / 255)
        }

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: box.delegateModel
            currentIndex: box.highlightedIndex
        }
    }

    Loader {
        id: focus_ring

        active: box.visualFocus && box.enabled
        anchors.fill: parent
        sourceComponent: ComboBoxFocusRing {
            objectName: "focus_ring"
        }
    }
}
