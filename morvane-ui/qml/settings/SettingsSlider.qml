import QtQuick
import QtQuick.Layouts
import Morvane

// The settings pages' slider. `value` starts from the page's binding; the
// first change the user makes replaces that binding, so the slider then keeps
// the exact value it was moved to while changed() lets the page store its own
// rounding. A change to the value it already has (within a millionth) is not
// reported; a step past a bound stores and reports the bound again.
Item {
    id: slider

    property real value: 0
    property real minimum: 0
    property real maximum: 1
    property real step: 1
    property bool handle_pressed: false
    property real pressed_value: 0
    property real press_x: 0
    readonly property real fraction: InspectorWidgetLib.position(value, minimum, maximum)
    readonly property real thumb_x: (width - 14) * fraction
    readonly property real thumb_y: (height - 14) / 2
    readonly property bool handle_has_hover: pointer.containsMouse && on_thumb(pointer.mouseX, pointer.mouseY)
    readonly property real halo_target: handle_pressed ? 26 : handle_has_hover || keys.activeFocus ? 22 : 0
    property real halo_size: halo_target
    readonly property alias keys: keys
    readonly property theme look: AppStore.theme

    signal changed(real value)
    signal released(real value)

    function on_thumb(px: real, py: real): bool {
        return px >= thumb_x && px <= thumb_x + 14 && py >= thumb_y && py <= thumb_y + 14;
    }
    function set_value(v: real) {
        if (InspectorWidgetLib.same_value(slider.value, v))
            return;
        slider.value = InspectorWidgetLib.clamp(v, slider.minimum, slider.maximum);
        slider.changed(slider.value);
    }
    function increment() {
        set_value(slider.value + slider.step);
    }
    function decrement() {
        set_value(slider.value - slider.step);
    }

    implicitHeight: 20
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.minimumHeight: 20
    Layout.fillHeight: true
    opacity: enabled ? 1 : 0.4

    Behavior on halo_size {
        NumberAnimation {
            duration: 120
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    // What assistive tools read and set. They read a slider's number through
    // these members, by these names, and write `value` to set it; actions are
    // served whether or not the slider is enabled.
    Item {
        id: access

        property real value: slider.value
        readonly property real minimumValue: slider.minimum
        readonly property real maximumValue: slider.maximum
        readonly property real stepSize: InspectorWidgetLib.accessible_step(slider.step, slider.minimum,
                                                                            slider.maximum)

        objectName: "access"
        anchors.fill: parent
        Accessible.role: Accessible.Slider
        Accessible.onIncreaseAction: slider.increment()
        Accessible.onDecreaseAction: slider.decrement()
        onValueChanged: {
            if (access.value !== slider.value) {
                slider.set_value(access.value);
                access.value = Qt.binding(() => slider.value);
            }
        }
    }

    Rectangle {
        objectName: "rail"
        x: 7
        y: (slider.height - 4) / 2
        width: Math.max(slider.width - 14, 0)
        height: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0x1F / 255)
    }
    Rectangle {
        objectName: "fill"
        x: 7
        y: (slider.height - 4) / 2
        width: Math.max(slider.thumb_x, 0)
        height: 4
        radius: 2
        color: slider.look.accent
    }
    Rectangle {
        objectName: "halo"
        x: slider.thumb_x + (14 - width) / 2
        y: slider.thumb_y + (14 - height) / 2
        width: slider.halo_size
        height: slider.halo_size
        radius: slider.halo_size / 2
        color: "#FFFFFF"
        opacity: 0.15
    }
    Rectangle {
        objectName: "thumb"
        x: slider.thumb_x
        y: slider.thumb_y
        width: 14
        height: 14
        radius: 7
        color: "#FFFFFF"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0x33 / 255)
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        enabled: slider.enabled
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        preventStealing: true
        onPressed: mouse => {
            // A press on the thumb keeps the value; elsewhere the whole width
            // maps onto the range.
            if (!slider.on_thumb(mouse.x, mouse.y))
                slider.set_value(InspectorWidgetLib.press_value(slider.minimum, slider.maximum, mouse.x,
                                                                slider.width));
            slider.pressed_value = slider.value;
            slider.press_x = mouse.x;
            keys.forceActiveFocus(Qt.MouseFocusReason);
            slider.handle_pressed = true;
        }
        onPositionChanged: mouse => {
            if (slider.handle_pressed && slider.enabled)
                slider.set_value(InspectorWidgetLib.drag_value(slider.pressed_value, slider.minimum, slider.maximum,
                                                               mouse.x - slider.press_x, slider.width));
        }
        onReleased: {
            if (slider.handle_pressed)
                slider.released(slider.value);
            slider.handle_pressed = false;
        }
        onCanceled: slider.handle_pressed = false
    }

    FocusScope {
        id: keys

        objectName: "slider_keys"
        width: 0
        height: 0
        enabled: slider.enabled
        activeFocusOnTab: true

        function handled(key: int): bool {
            return key === Qt.Key_Right || key === Qt.Key_Left || key === Qt.Key_Home || key === Qt.Key_End;
        }

        Keys.onPressed: event => {
            if (!slider.enabled || !keys.handled(event.key)) {
                event.accepted = false;
                return;
            }
            if (event.key === Qt.Key_Right)
                slider.increment();
            else if (event.key === Qt.Key_Left)
                slider.decrement();
            else if (event.key === Qt.Key_Home)
                slider.set_value(slider.minimum);
            else
                slider.set_value(slider.maximum);
            event.accepted = true;
        }
        Keys.onReleased: event => {
            if (!slider.enabled || !keys.handled(event.key)) {
                event.accepted = false;
                return;
            }
            slider.released(slider.value);
            event.accepted = true;
        }
    }
}
