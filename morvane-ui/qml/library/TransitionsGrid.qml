import QtQuick
import Morvane

// The Transitions category: a click on a transition places it where the
// selected clip meets the next one.
CatalogGrid {
    catalog: EffectsBackend.transition_catalog
    ready_hint: qsTr("Click to add a transition at the selected clip's end")
    idle_hint: qsTr("Select a clip to add a transition after it")
    badge_color: "#c84a8f"
    onPicked: (clip_id, entry_id) => EffectsBackend.add_transition(clip_id, entry_id)
}
