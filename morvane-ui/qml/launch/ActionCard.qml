import QtQuick
import QtQuick.Layouts
import Morvane

// A large start card: an icon tile at the top, a heading and a wrapping
// description at the bottom. The primary look has an accent tile with a
// "+"; the neutral one a grey tile with a folder drawing.
Rectangle {
    id: action_card

    property string title: ""
    property string subtitle: ""
    property bool primary: false
    readonly property bool hovered: touch.containsMouse

    signal clicked

    implicitWidth: column.implicitWidth + 2 * AppStore.theme.space_lg
    implicitHeight: column.implicitHeight + 2 * AppStore.theme.space_lg
    color: hovered ? AppStore.theme.panel_header_background : AppStore.theme.panel_background
    radius: AppStore.theme.radius_lg
    border.width: AppStore.theme.hairline
    border.color: {
        if (primary)
            return hovered ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 0x24 / 255);
        return hovered ? Qt.rgba(1, 1, 1, 0x33 / 255) : Qt.rgba(1, 1, 1, 0x14 / 255);
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: AppStore.theme.space_lg
        spacing: AppStore.theme.space_xs

        Rectangle {
            objectName: "tile"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: AppStore.theme.radius_md
            color: action_card.primary ? AppStore.theme.accent : Qt.rgba(1, 1, 1, 0x12 / 255)

            Loader {
                objectName: "plus"
                anchors.fill: parent
                active: action_card.primary
                sourceComponent: MorvaneText {
                    text: "+"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    font.italic: false
                    color: AppStore.theme.on_accent
                }
            }

            Loader {
                objectName: "folder"
                x: 10
                y: 13
                width: 20
                height: 16
                active: !action_card.primary
                sourceComponent: Item {
                    Rectangle {
                        width: 9
                        height: 5
                        radius: 1
                        color: AppStore.theme.text_secondary
                    }
                    Rectangle {
                        y: 4
                        width: 20
                        height: 12
                        radius: 2
                        color: AppStore.theme.text_secondary
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        MorvaneText {
            objectName: "heading"
            Layout.fillWidth: true
            text: action_card.title
            text_style: AppStore.theme.typography.display
        }

        MorvaneText {
            objectName: "description"
            Layout.fillWidth: true
            // Wrapping text reports its one-line width; the card's own
            // minimum follows the heading alone.
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            text: action_card.subtitle
            text_style: AppStore.theme.typography.caption
            color: AppStore.theme.text_secondary
            wrapMode: Text.WordWrap
        }
    }

    MouseArea {
        id: touch

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: action_card.clicked()
    }
}
