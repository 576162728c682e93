pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// The effects applied to the inspected clip, in their stacking order, one
// row each, or a hint while there are none. Effects are added from the
// library's Effects grid; the rows remove and tune them.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme
    readonly property int effect_count: section.clip_row.effects.length

    readonly property alias header: header
    readonly property alias rows: rows
    readonly property alias hint: hint

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_lg

        SectionTitleRow {
            id: header

            objectName: "effects_header"
            title: qsTr("Effects ^")
        }

        MorvaneText {
            id: hint

            objectName: "effects_hint"
            // Takes no cell while the clip has effects.
            visible: section.effect_count === 0
            Layout.fillWidth: true
            text: qsTr("No effects yet. Add one from the Effects library.")
            wrapMode: Text.WordWrap
            color: section.look.text_secondary
            text_style: section.look.typography.caption
        }

        Repeater {
            id: rows

            model: section.clip_row.effects

            EffectRow {
                required property effect_row modelData
                // The Repeater fills it with the entry's position in the list.
                required index

                Layout.fillWidth: true
                effect: modelData
                clip_id: section.clip_row.id
            }
        }
    }
}
