import QtQuick
import QtQuick.Templates as T
import Morvane

// A horizontal slider. The embedding component binds `value` and hears the
// user's moves through changed(); a value set from outside emits nothing, so
// a binding keeps following its source after the knob has been dragged. It is
// an accessible slider with the arrow keys of the platform's slider.
T.Slider {
    id: slider

    readonly property theme look: AppStore.theme
    property alias minimum: slider.from
    property alias maximum: slider.to

    signal changed(real value)

    implicitWidth: 110
    implicitHeight: 24
    orientation: Qt.Horizontal
    focusPolicy: Qt.StrongFocus
    onMoved: slider.changed(slider.value)

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding
        width: slider.availableWidth
        height: slider.availableHeight

        Rectangle {
            y: (parent.height - height) / 2
            width: parent.width
            height: 4
            radius: 2
            color: slider.look.fill_muted
        }

        Rectangle {
            y: (parent.height - height) / 2
            width: slider.visualPosition * parent.width
            height: 4
            radius: 2
            color: slider.look.accent
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: 12
        height: 12
        radius: 6
        color: slider.pressed || slider.hovered ? slider.look.accent_hover : slider.look.text_primary
    }
}
