import QtQuick
import Morvane

// The editor screen over video, audio, text, solid and shape clips, with a
// keyframed video clip and a faded audio clip selected: their keyframe marks
// and fade knobs beside the other clips' decorations.
EditorScreen {
    agent_open: false
    Component.onCompleted: TimelineStore.selection_ids = ["200", "300"]
}
