pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The sections of the active library category, top to bottom, the current
// one highlighted. A click reports the entry's key through `select`.
Item {
    id: list

    property string current_key
    // [{ key, label }], top to bottom.
    property var entries: []

    signal select(string key)

    // Every entry, with the margin above repeated below.
    implicitHeight: entry_column.y + entry_column.implicitHeight + AppStore.theme.space_sm

    Column {
        id: entry_column

        x: AppStore.theme.space_xs
        y: AppStore.theme.space_sm
        width: list.width - 2 * AppStore.theme.space_xs
        spacing: AppStore.theme.space_xs

        Repeater {
            model: list.entries

            delegate: SectionItem {
                required property var modelData

                width: list.width - 2 * AppStore.theme.space_xs
                height: 28
                label: modelData.label
                selected: list.current_key === modelData.key
                onClicked: list.select(modelData.key)
            }
        }
    }
}
