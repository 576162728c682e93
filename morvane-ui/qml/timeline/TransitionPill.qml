import QtQuick
import Morvane

// A transition laid over its cut: it names the transition, its right edge
// drags the duration (the pill grows on both sides of the cut) and its round
// button removes it. The pill only asks; its row changes when the program
// publishes the edit.
Rectangle {
    id: pill

    property transition_row transition
    property bool dragging: false
    property int base_duration: 0
    property real press_x: 0
    property int resized_duration: 0

    readonly property theme look: AppStore.theme
    readonly property real cut_x: pill.transition.cut * TimelineStore.zoom
    readonly property int shown_duration: pill.dragging ? pill.resized_duration : pill.transition.duration
    readonly property real lane_height: look.track_height - 5
    readonly property alias handle: handle
    readonly property alias handle_area: handle_area
    readonly property alias remove_button: remove_button
    readonly property alias remove_area: remove_area
    readonly property alias label: label

    // The handle moves while the pill resizes, so the pointer is taken in
    // window coordinates at each event.
    function window_x(pointer_x: real): real {
        return handle_area.mapToItem(null, pointer_x, 0).x;
    }

    function press_handle(pointer_x: real) {
        pill.dragging = true;
        pill.base_duration = pill.transition.duration;
        pill.resized_duration = pill.transition.duration;
        pill.press_x = pill.window_x(pointer_x);
    }

    function move_handle(pointer_x: real) {
        if (!pill.dragging)
            return;
        pill.resized_duration = OverlayRules.resized_transition_duration(pill.window_x(pointer_x), pill.press_x,
                                                                         TimelineStore.zoom, pill.base_duration);
    }

    // A release or a cancel ends the drag; only a changed duration is sent.
    function end_handle() {
        if (!pill.dragging)
            return;
        pill.dragging = false;
        if (pill.resized_duration === pill.transition.duration)
            return;
        EffectsBackend.set_transition(pill.transition.left_clip_id, pill.resized_duration);
    }

    width: OverlayRules.transition_pill_width(pill.shown_duration, TimelineStore.zoom)
    height: 0.62 * pill.lane_height
    x: pill.cut_x - pill.width / 2
    y: (pill.lane_height - pill.height) / 2
    color: Qt.rgba(0xC8 / 255, 0x4A / 255, 0x8F / 255, 0xCC / 255)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0x66 / 255)
    radius: look.radius_sm

    Rectangle {
        width: pill.width
        height: pill.height
        radius: pill.look.radius_sm
        color: "transparent"
        border.width: 1
        border.color: "transparent"
        clip: true

        // Takes the presses on the pill so they do not reach the clips below.
        MouseArea {
            width: pill.width
            height: pill.height
            cursorShape: Qt.PointingHandCursor

            // Centred on the pill while it clears the remove button; a
            // caption too wide for that moves below the button's row, where
            // it has the whole width, rather than lying under the button. A
            // caption too long even there is elided.
            MorvaneText {
                id: label

                readonly property bool below_button: label.implicitWidth - label.leftPadding - label.rightPadding
                                                     > pill.width - 2 * (pill.width - remove_button.x)

                y: label.below_button ? remove_button.y + remove_button.height : 0
                width: pill.width
                height: pill.height - label.y
                leftPadding: 2
                rightPadding: 2
                text: pill.transition.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text_style: pill.look.typography.ui
            }
        }
        Rectangle {
            id: handle

            x: pill.width - 7
            width: 7
            height: pill.height
            color: handle_area.containsMouse || pill.dragging ? Qt.rgba(1, 1, 1, 0x55 / 255) : "transparent"

            MouseArea {
                id: handle_area

                width: 7
                height: pill.height
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.SizeHorCursor
                onPressed: mouse => pill.press_handle(mouse.x)
                onPositionChanged: mouse => pill.move_handle(mouse.x)
                onReleased: pill.end_handle()
                onCanceled: pill.end_handle()
            }
        }
        Rectangle {
            id: remove_button

            x: pill.width - 14
            y: 1
            width: 13
            height: 13
            radius: 6.5
            color: Qt.rgba(0, 0, 0, (remove_area.containsMouse ? 0xE0 : 0x88) / 255)

            MorvaneText {
                width: 13
                height: 13
                text: "×"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text_style: pill.look.typography.ui
            }
            MouseArea {
                id: remove_area

                width: 13
                height: 13
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.PointingHandCursor
                onClicked: EffectsBackend.remove_transition(pill.transition.left_clip_id)
            }
        }
    }
}
