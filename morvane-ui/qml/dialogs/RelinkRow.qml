import QtQuick
import QtQuick.Layouts
import Morvane

// One media item of the relink list: its name, the path where its file was
// expected and "Locate…". An item that is not missing takes no space and
// shows nothing, so the list holds exactly the missing items in pool order.
Item {
    id: row

    required property int index
    property media_row media
    readonly property theme look: AppStore.theme

    // "Locate…" was clicked.
    signal locate

    implicitWidth: content.implicitWidth
    // The list is a column as wide as the card's inner area.
    width: parent ? parent.width : implicitWidth
    implicitHeight: row.media.missing ? 48 : 0
    height: implicitHeight
    visible: row.media.missing

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.topMargin: row.look.space_sm
        anchors.bottomMargin: row.look.space_sm
        spacing: row.look.space_sm

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            MorvaneText {
                objectName: "name"
                Layout.fillWidth: true
                text: row.media.name
                elide: Text.ElideRight
                maximumLineCount: 1
                text_style: row.look.typography.ui
            }
            MorvaneText {
                objectName: "path"
                Layout.fillWidth: true
                text: row.media.path
                elide: Text.ElideRight
                maximumLineCount: 1
                text_style: row.look.typography.caption
                color: row.look.text_dim
            }
        }

        DialogButton {
            objectName: "locate_button"
            Layout.alignment: Qt.AlignVCenter
            text: "Locate\u2026"
            primary: true
            onClicked: row.locate()
        }
    }
}
