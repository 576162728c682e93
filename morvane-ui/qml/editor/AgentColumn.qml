import QtQuick
import Morvane

// The assistant's grip and the frame of its column. Its loader gives it its
// place; `panel_width` is linked with the window's assistant width.
Item {
    id: column

    property real panel_width: 0
    readonly property alias grip: grip
    readonly property alias frame: frame
    readonly property AgentPanel panel: panel_loader.item as AgentPanel
    // The panel's least height, which the editor keeps the panel row above.
    readonly property real minimum_height: column.panel ? column.panel.minimum_height : 0

    HSplitGripTrail {
        id: grip

        objectName: "agent_grip"
        height: column.height
        panel_width: column.panel_width
        onPanel_widthChanged: column.panel_width = panel_width
    }
    Rectangle {
        id: frame

        x: grip.width
        width: column.width - grip.width
        height: column.height
        color: AppStore.theme.panel_background
        radius: AppStore.theme.radius_md
        clip: true

        Loader {
            id: panel_loader

            objectName: "agent_panel"
            anchors.fill: parent
            sourceComponent: AgentPanel {}
        }
    }
}
