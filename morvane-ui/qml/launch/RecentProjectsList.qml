pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// The recent projects, newest first, stacked from the top: one row each up
// to the list's cap, a click opening that project by its path. It neither
// scrolls nor clips; its rows set the section's least height.
ColumnLayout {
    id: recent_list

    readonly property int shown_rows: LaunchLib.shown_recent_rows(EditorStore.recent_projects.count)

    spacing: 2

    Repeater {
        model: EditorStore.recent_projects

        RecentRow {
            required property var row
            required property int index

            visible: index < recent_list.shown_rows
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            name: row.name
            path: row.path
            onClicked: EditorStore.on_open_recent_requested(row.path)
        }
    }

    Item {
        objectName: "filler"
        Layout.fillHeight: true
    }
}
