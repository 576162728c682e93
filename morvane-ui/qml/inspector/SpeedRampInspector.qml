pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Morvane

// The clip's speed curve: a preset to apply (or "Normal" to remove it), the
// curve drawn as bars with one handle per keyframe whose speed a vertical
// drag changes, and the curve's mean. Apart from a drag in progress nothing
// is kept here: the applied curve comes back as a new clip row.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme

    readonly property alias header: header
    readonly property alias preset_dropdown: preset_dropdown
    readonly property alias ramp_view: ramp_view
    readonly property alias bars: bars
    readonly property alias handles: handles
    readonly property Item hint: hint_repeater.count > 0 ? hint_repeater.itemAt(0) : null
    readonly property Item effective_line: effective_repeater.count > 0 ? effective_repeater.itemAt(0) : null

    // Also sent when the preset is already applied.
    function choose_preset(label: string) {
        InspectorBackend.set_speed_curve(section.clip_row.id, SpeedLib.ramp_key(label))
        AppState.focus_request += 1
    }

    function set_point(index: int, speed: real) {
        InspectorBackend.set_speed_curve_point(section.clip_row.id, index, speed)
        AppState.focus_request += 1
    }

    implicitHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    Layout.minimumHeight: column.implicitHeight
    Layout.maximumHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_md

        SpeedSectionHeader {
            id: header

            objectName: "header"
            title: qsTr("Speed ramp ^")
        }

        RowLayout {
            objectName: "preset_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Layout.minimumHeight: 28
            Layout.maximumHeight: 28
            spacing: section.look.space_md

            LabelCell {
                Layout.preferredWidth: 96
                text: qsTr("Preset")
            }
            // A ramp shows the preset whose curve it is, and "Custom" once it
            // is a curve of its own.
            MorvaneDropdown {
                id: preset_dropdown

                objectName: "preset_dropdown"
                Layout.fillWidth: true
                options: SpeedLib.ramp_labels
                current_value: section.clip_row.has_speed_curve ? SpeedLib.ramp_label_of(section.clip_row)
                                                                : qsTr("Normal")
                placeholder: qsTr("Custom")
                onSelected: (label) => section.choose_preset(label)
            }
        }

        Rectangle {
            id: ramp_view

            objectName: "ramp_view"
            Layout.fillWidth: true
            Layout.preferredHeight: 104
            Layout.minimumHeight: 104
            Layout.maximumHeight: 104
            color: Qt.rgba(1, 1, 1, 0x0a / 255)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x14 / 255)
            radius: section.look.radius_sm
            clip: true

            // Speed 1.
            Rectangle {
                objectName: "reference_line"
                y: 78
                width: ramp_view.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0x24 / 255)
            }

            Repeater {
                id: bars

                model: section.clip_row.speed_curve_points

                Rectangle {
                    required property int index
                    required property real modelData

                    x: SpeedLib.bar_x(index, ramp_view.width)
                    width: SpeedLib.bar_width(ramp_view.width)
                    height: SpeedLib.speed_height(modelData)
                    y: ramp_view.height - height
                    color: Qt.rgba(section.look.accent.r, section.look.accent.g, section.look.accent.b, 0.22)
                }
            }

            Repeater {
                id: handles

                model: section.clip_row.kf_speed

                SpeedRampHandle {
                    view_width: ramp_view.width
                    onReleased_at: (index, value) => section.set_point(index, value)
                }
            }

            Repeater {
                id: hint_repeater

                model: section.clip_row.has_speed_curve ? 0 : 1

                MorvaneText {
                    objectName: "hint"
                    x: section.look.space_sm
                    y: section.look.space_sm
                    text: qsTr("Pick a preset to add a speed ramp.")
                    color: section.look.text_dim
                    text_style: section.look.typography.caption
                }
            }
        }

        Repeater {
            id: effective_repeater

            model: section.clip_row.has_speed_curve ? 1 : 0

            MorvaneText {
                objectName: "effective_speed"
                Layout.fillWidth: true
                text: SpeedLib.effective_speed_text(section.clip_row.speed_average)
                color: section.look.text_dim
                text_style: section.look.typography.caption
            }
        }
    }
}
