pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Morvane

// The clip's constant playback speed as one of eight rates, its direction
// and, once it plays other than forwards at speed 1, whether its audio keeps
// its pitch. Nothing is kept here: every value comes from the clip row and
// every change goes to the backend and comes back as a new row.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme

    readonly property alias header: header
    readonly property alias rate_row: rate_row
    readonly property alias rate_dropdown: rate_dropdown
    readonly property alias reverse_row: reverse_row
    readonly property SpeedCheckRow pitch_row: pitch_repeater.count > 0 ? pitch_repeater.itemAt(0) as SpeedCheckRow
                                                                        : null

    function label_of(speed: real): string {
        return SpeedLib.label_of(speed)
    }

    function num_of(label: string): int {
        return SpeedLib.num_of(label)
    }

    function den_of(label: string): int {
        return SpeedLib.den_of(label)
    }

    // Sent as it is, also when it repeats what the clip already has.
    function commit(num: int, den: int, reversed: bool) {
        InspectorBackend.set_clip_speed(section.clip_row.id, num, den, reversed)
    }

    function choose_rate(label: string) {
        section.commit(section.num_of(label), section.den_of(label), section.clip_row.reversed)
    }

    // A preset rate stays exact; any other speed goes back in hundredths.
    function toggle_reverse() {
        const fraction = SpeedLib.reverse_fraction(section.clip_row.speed)
        section.commit(fraction.num, fraction.den, !section.clip_row.reversed)
        AppState.focus_request += 1
    }

    function toggle_pitch() {
        InspectorBackend.set_clip_pitch(section.clip_row.id, !section.clip_row.preserve_pitch)
        AppState.focus_request += 1
    }

    implicitHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    Layout.minimumHeight: column.implicitHeight
    Layout.maximumHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_lg

        SpeedSectionHeader {
            id: header

            objectName: "header"
            title: qsTr("Speed ^")
        }

        RowLayout {
            id: rate_row

            objectName: "rate_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Layout.minimumHeight: 28
            Layout.maximumHeight: 28
            spacing: section.look.space_md

            LabelCell {
                Layout.preferredWidth: 96
                text: qsTr("Rate")
            }
            MorvaneDropdown {
                id: rate_dropdown

                objectName: "rate_dropdown"
                Layout.fillWidth: true
                options: SpeedLib.rate_labels
                current_value: section.label_of(section.clip_row.speed)
                placeholder: qsTr("Custom")
                onSelected: (label) => section.choose_rate(label)
            }
        }

        SpeedCheckRow {
            id: reverse_row

            objectName: "reverse_row"
            text: qsTr("Reverse")
            checked: section.clip_row.reversed
            onClicked: section.toggle_reverse()
        }

        // Only while the clip plays other than forwards at speed 1.
        Repeater {
            id: pitch_repeater

            model: section.clip_row.speed_label !== "" ? 1 : 0

            SpeedCheckRow {
                objectName: "pitch_row"
                text: qsTr("Keep pitch")
                checked: section.clip_row.preserve_pitch
                onClicked: section.toggle_pitch()
            }
        }
    }
}
