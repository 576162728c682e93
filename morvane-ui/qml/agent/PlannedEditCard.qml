pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The pending plan of a preview prompt: how many edits, one bullet line per
// edit, and the buttons that hand the decision to the program. The card
// never hides itself; the program takes it away once it has the answer.
Rectangle {
    id: card

    readonly property int edit_count: AgentStore.planned_edits.length

    implicitHeight: rows.implicitHeight
    color: AppStore.theme.card_background
    border.width: 1
    border.color: AppStore.theme.accent_border
    radius: AppStore.theme.radius_md

    Column {
        id: rows

        x: AppStore.theme.space_md
        width: Math.max(card.width - 2 * AppStore.theme.space_md, 0)
        topPadding: AppStore.theme.space_md
        bottomPadding: AppStore.theme.space_md
        spacing: AppStore.theme.space_sm

        MorvaneText {
            objectName: "plan_count_label"
            width: rows.width
            text: card.edit_count === 1 ? qsTr("1 planned edit") : card.edit_count + qsTr(" planned edits")
            text_style: AppStore.theme.typography.ui
            wrapMode: Text.NoWrap
        }
        Repeater {
            model: AgentStore.planned_edits

            MorvaneText {
                required property string modelData

                objectName: "planned_edit_line"
                width: rows.width
                text: "\u2022 " + modelData
                color: AppStore.theme.text_secondary
                text_style: AppStore.theme.typography.caption
                wrapMode: Text.WordWrap
            }
        }
        Row {
            objectName: "plan_actions"
            height: 26
            spacing: AppStore.theme.space_sm

            TextButton {
                objectName: "apply_button"
                text: qsTr("Apply")
                primary: true
                onClicked: AgentStore.apply_plan()
            }
            TextButton {
                objectName: "discard_button"
                text: qsTr("Discard")
                primary: false
                onClicked: AgentStore.discard_plan()
            }
        }
    }
}
