import QtQuick
import Morvane

// The 24-high header of a text inspector section: an enable box where the
// section has one, the title taking the free width, and the action caption
// ("reset" or nothing) at the right end, as wide as its text plus a gap.
Item {
    id: header

    property string title
    property string action_text
    property bool has_box: true
    // The box's look: whether the section's effect is on in the clip's
    // published style.
    property bool checked: false
    property color title_color: AppStore.theme.text_primary
    // Cells: enable box, title area, action area, title text (offset, size).
    readonly property var cells: TextInspectorLib.section_header(width, has_box, title_text.implicitWidth,
                                                                        action_caption.implicitWidth, AppStore.theme)
    readonly property alias title_item: title_text
    // Which parts take clicks; the enable box stands for the title.
    property bool title_offered: false
    property bool action_offered: false
    property bool box_offered: false

    signal title_clicked
    signal action_clicked

    function click(action: bool) {
        if (action)
            action_clicked()
        else
            title_clicked()
        AppState.focus_request += 1
    }
    readonly property alias action_item: action_caption

    height: 24

    // Under each part's touch area: a click on a part that takes none ends
    // there, as no click on the inspector's background and no interaction.
    component Inert: MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "enable_box"
        visible: header.has_box
        x: header.cells[0]
        y: 5
        width: 14
        height: 14
        radius: 3
        color: header.checked ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 20 / 255)
        border.width: 1
        border.color: header.checked ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 47 / 255)

        Inert {}
        MouseArea {
            objectName: "box_touch"
            anchors.fill: parent
            enabled: header.has_box && header.box_offered
            onClicked: header.click(false)
        }
    }
    Item {
        objectName: "title_area"
        x: header.cells[2]
        width: header.cells[3]
        height: 24

        MorvaneText {
            id: title_text

            x: header.cells[6]
            width: header.cells[7]
            height: 24
            text: header.title
            text_style: AppStore.theme.typography.body_strong
            color: header.title_color
            verticalAlignment: Text.AlignVCenter
        }
        Inert {}
        MouseArea {
            objectName: "title_touch"
            anchors.fill: parent
            enabled: header.title_offered
            onClicked: header.click(false)
        }
    }
    Item {
        objectName: "action_area"
        x: header.cells[4]
        width: header.cells[5]
        height: 24

        MorvaneText {
            id: action_caption

            width: parent.width
            height: Math.ceil(implicitHeight)
            y: (24 - height) / 2
            text: header.action_text
            text_style: AppStore.theme.typography.caption
            color: AppStore.theme.text_dim
            horizontalAlignment: Text.AlignRight
        }
        Inert {}
        MouseArea {
            objectName: "action_touch"
            anchors.fill: parent
            enabled: header.action_offered
            onClicked: header.click(true)
        }
    }
}
