import QtQuick
import Morvane

// The rounded frame of a panel, clipping its content to its rounded shape.
// `content` is the empty loader that will hold the panel, named for it.
Rectangle {
    id: frame

    property alias content: content

    color: AppStore.theme.panel_background
    radius: AppStore.theme.radius_md
    border.width: 0
    border.color: "transparent"
    clip: true

    Loader {
        id: content

        anchors.fill: parent
    }
    // The content stays inside the frame's rounded corners; the frames lie
    // on the window's background.
    CornerMask {
        corner_radius: frame.radius
        outside_color: AppStore.theme.window_background
    }
}
