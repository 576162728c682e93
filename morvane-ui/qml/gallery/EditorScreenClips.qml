import QtQuick
import Morvane

// The editor screen with two clips of the timeline selected: their grips and
// outlines beside unselected clips.
EditorScreen {
    agent_open: false
    Component.onCompleted: TimelineStore.selection_ids = ["100", "102"]
}
