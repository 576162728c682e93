import QtQuick
import Morvane

// The inspectors' compact drop-down selector: the current choice (or a
// placeholder) and a "v". A click opens the list, optionally with a search
// field; a pick is reported through selected(). The dropdown keeps no choice
// of its own: the host feeds current_value back, and a host that filters
// binds options to search_text.
Rectangle {
    id: dropdown

    property string current_value
    property var options: []
    property string placeholder: qsTr("Select")
    property bool searchable: false
    property string search_text
    // The popup this dropdown has open; null when none.
    property DropdownPopup open_popup: null
    readonly property bool hovered: pointer.containsMouse
    readonly property theme look: AppStore.theme

    signal selected(string option)

    function open_list() {
        (popup_component.createObject(dropdown, { dropdown: dropdown }) as DropdownPopup).show()
    }

    // The padding, the value's natural width, the gap and the arrow.
    implicitWidth: 2 * look.space_sm + value_text.implicitWidth + look.space_xs + 12
    implicitHeight: 28
    height: 28
    radius: look.radius_sm
    color: hovered ? "#232323" : "#1A1A1A"

    Component {
        id: popup_component

        DropdownPopup {}
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        onClicked: dropdown.open_list()
    }

    Row {
        x: dropdown.look.space_sm
        spacing: dropdown.look.space_xs

        MorvaneText {
            id: value_text

            objectName: "value_text"
            width: Math.max(dropdown.width - 2 * dropdown.look.space_sm - dropdown.look.space_xs - 12, 0)
            height: 28
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text: dropdown.current_value === "" ? dropdown.placeholder : dropdown.current_value
            color: dropdown.current_value === "" ? dropdown.look.text_dim : dropdown.look.text_primary
        }

        MorvaneText {
            width: 12
            height: 28
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "v"
            color: dropdown.look.text_dim
            text_style: dropdown.look.typography.caption
        }
    }
}
