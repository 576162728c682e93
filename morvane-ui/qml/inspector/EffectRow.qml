pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// One effect on the inspected clip: its name, "Remove", and a slider per
// parameter. It changes nothing itself: the removal and each final slider
// value go to the backend, and the row follows the clip row that comes back.
// Sliders send nothing while dragged, so a gesture is one edit.
ColumnLayout {
    id: row

    property effect_row effect
    property int index: 0
    // The inspected clip's id; empty when the row has no section.
    property string clip_id
    readonly property theme look: AppStore.theme

    readonly property alias name_text: name_text
    readonly property alias remove_button: remove_button
    readonly property alias param_rows: param_rows

    function remove() {
        EffectsBackend.remove_effect(row.clip_id, row.index)
    }

    function commit_param(param: effect_param_row, v: real) {
        EffectsBackend.set_effect_param(row.clip_id, row.index, param.param,
                                        InspectorWidgetLib.clamp(v, param.min, param.max))
    }

    spacing: look.space_sm

    RowLayout {
        objectName: "effect_header"
        Layout.fillWidth: true
        Layout.preferredHeight: 26
        Layout.minimumHeight: 26
        Layout.maximumHeight: 26
        spacing: row.look.space_sm

        MorvaneText {
            id: name_text

            objectName: "effect_name"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredHeight: 26
            text: row.effect.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: row.look.text_primary
            text_style: row.look.typography.ui
            Accessible.name: text
        }

        Rectangle {
            id: remove_button

            objectName: "remove_button"
            Layout.preferredWidth: remove_caption.implicitWidth + 2 * row.look.space_lg
            Layout.minimumWidth: remove_caption.implicitWidth + 2 * row.look.space_lg
            Layout.maximumWidth: remove_caption.implicitWidth + 2 * row.look.space_lg
            Layout.preferredHeight: 26
            radius: row.look.radius_sm
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x22 / 255)
            color: remove_area.containsMouse ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"

            MorvaneText {
                id: remove_caption

                anchors.fill: parent
                text: qsTr("Remove")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: row.look.text_primary
                text_style: row.look.typography.ui
                Accessible.name: text
            }
            MouseArea {
                id: remove_area

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.remove()
            }
        }
    }

    Repeater {
        id: param_rows

        model: row.effect.params

        SliderRow {
            id: param_row

            required property effect_param_row modelData

            Layout.fillWidth: true
            label: modelData.label
            minimum: modelData.min
            maximum: modelData.max
            value: modelData.value
            step: EffectRowLib.param_step(modelData.min, modelData.max)
            reset_value: EffectRowLib.param_reset(modelData.min, modelData.max)
            decimals: 2
            onCommitted: v => row.commit_param(param_row.modelData, v)
        }
    }
}
