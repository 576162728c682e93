import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Morvane

// The keyframe widget at the right end of a keyframeable row: jump to the
// previous keyframe, add or remove the keyframe at the playhead (the
// diamond), jump to the next one, and pick the keyframe's easing. It edits
// nothing; the embedding row turns the signals into its own requests.
Item {
    id: control

    // The parameter's keyframes around the playhead.
    property param_row_state kf_state
    // Whether the diamond takes clicks. Only the diamond: the arrows and the
    // easing list keep working, so this cannot be the item's own enabled
    // flag, which would switch them off too.
    property bool toggle_enabled: true
    readonly property keyframe_look look_of_state: InspectorWidgetLib.keyframe_look(kf_state)
    readonly property var easing_options: InspectorWidgetLib.easing_labels
    // The easing list this control opened last; null when none.
    property DropdownPopup open_popup: null
    readonly property theme look: AppStore.theme

    signal jump(int tick)
    signal toggle
    signal set_easing(int code)

    // Opens the easing list under the easing button, in place of one still open.
    function open_easing() {
        const popup = easing_popup.createObject(easing_button, {
            dropdown: easing_list,
            height: InspectorWidgetLib.easing_popup_height(control.look.space_sm)
        }) as DropdownPopup
        popup.show()
        // Right-aligned with the button, 4 px below the control.
        popup.x = easing_button.width - easing_list.width
        popup.y = control.height + 4
    }

    implicitWidth: 62
    implicitHeight: 28
    Layout.minimumWidth: 62
    Layout.preferredWidth: 62
    Layout.preferredHeight: 28

    // What the easing list's popup reads of its owner: the four curves in
    // easing-code order, the keyframe's curve marked.
    QtObject {
        id: easing_list

        readonly property var options: control.easing_options
        readonly property string current_value: InspectorWidgetLib.current_easing_label(control.kf_state.easing)
        readonly property bool searchable: false
        property string search_text
        readonly property real width: 120
        property alias open_popup: control.open_popup

        function selected(text) {
            control.set_easing(control.easing_options.indexOf(text))
        }
    }

    Component {
        id: easing_popup

        DropdownPopup {}
    }

    Row {
        x: Math.round((control.width - 62) / 2)
        height: control.height
        spacing: control.look.space_none

        JumpArrow {
            objectName: "previous_arrow"
            height: control.height
            forward: false
            target: control.kf_state.prev_tick
            onJump: tick => control.jump(tick)
        }

        Item {
            id: diamond_cell

            objectName: "diamond_cell"
            width: 18
            height: control.height
            opacity: control.toggle_enabled ? 1.0 : 0.4

            Rectangle {
                anchors.fill: parent
                radius: control.look.radius_sm
                color: diamond_pointer.containsMouse && control.toggle_enabled ? Qt.rgba(1, 1, 1, 20 / 255)
                                                                                : "transparent"
            }

            ClippedShape {
                id: diamond

                readonly property color stroke: control.look_of_state.diamond === InspectorWidgetLib.HollowMuted
                                                ? control.look.text_dim : control.look.accent

                objectName: "diamond"
                x: 4.5
                y: (control.height - 9) / 2
                width: 9
                height: 9
                antialiasing: true
                // Smoothed by multisampling, which needs the layer with
                // either renderer.
                layer.enabled: true
                layer.samples: 4

                // The 10 x 10 outline scaled to the 9 px box.
                ShapePath {
                    strokeWidth: 1.2
                    strokeColor: diamond.stroke
                    fillColor: control.look_of_state.diamond === InspectorWidgetLib.FilledAccent
                               ? control.look.accent : "transparent"
                    joinStyle: ShapePath.MiterJoin
                    startX: 4.5
                    startY: 0.72
                    PathLine { x: 8.28; y: 4.5 }
                    PathLine { x: 4.5; y: 8.28 }
                    PathLine { x: 0.72; y: 4.5 }
                    PathLine { x: 4.5; y: 0.72 }
                }
            }

            MouseArea {
                id: diamond_pointer

                anchors.fill: parent
                enabled: control.toggle_enabled
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    control.toggle()
                    AppState.focus_request += 1
                }
            }
        }

        JumpArrow {
            objectName: "next_arrow"
            height: control.height
            forward: true
            target: control.kf_state.next_tick
            onJump: tick => control.jump(tick)
        }

        Item {
            id: easing_button

            objectName: "easing_button"
            width: 16
            height: control.height

            Rectangle {
                anchors.fill: parent
                radius: control.look.radius_sm
                color: easing_pointer.containsMouse && control.look_of_state.easing_live ? Qt.rgba(1, 1, 1, 20 / 255)
                                                                                          : "transparent"
            }

            MorvaneText {
                objectName: "easing_glyph"
                anchors.fill: parent
                visible: control.look_of_state.easing_live
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "~"
                text_style: control.look.typography.ui
                color: control.look_of_state.easing_accented ? control.look.accent : control.look.text_secondary
            }

            MouseArea {
                id: easing_pointer

                anchors.fill: parent
                enabled: control.look_of_state.easing_live
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: control.open_easing()
            }
        }
    }
}
