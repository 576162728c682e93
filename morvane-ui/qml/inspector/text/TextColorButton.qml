import QtQuick
import Morvane

// A colour of the clip's style as a swatch with a "v" mark. A click opens the
// palette under it; a colour picked there is reported through picked().
// `owner` holds the palette (`swatches`) and the popup it has open
// (`open_popup`); without one the button only shows the colour.
Rectangle {
    id: button

    property color swatch: "transparent"
    property var owner: null

    signal picked(color colour)

    function open_palette() {
        if (!owner)
            return
        const popup = popup_component.createObject(button, { owner: button.owner }) as TextColorPopup
        popup.current = Qt.binding(() => button.swatch)
        popup.picked.connect(button.picked)
        popup.show()
    }

    width: 104
    height: 28
    radius: AppStore.theme.radius_sm
    color: Qt.rgba(1, 1, 1, 16 / 255)

    Rectangle {
        objectName: "swatch"
        x: 3
        y: 3
        width: 76
        height: 22
        radius: AppStore.theme.radius_sm
        color: button.swatch
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 31 / 255)
    }
    MorvaneText {
        x: 82
        width: 18
        height: 28
        text: "v"
        text_style: AppStore.theme.typography.caption
        color: AppStore.theme.text_dim
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.owner !== null
        // Opening the palette leaves the keyboard where it is; a pick hands
        // it back to the window.
        onClicked: button.open_palette()
    }

    Component {
        id: popup_component

        TextColorPopup {}
    }
}
