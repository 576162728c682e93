import QtQuick
import Morvane

// The Effects category: a click on an effect adds it to the selected clip.
CatalogGrid {
    catalog: EffectsBackend.effect_catalog
    ready_hint: qsTr("Click an effect to add it to the selected clip")
    idle_hint: qsTr("Select a clip to add an effect")
    badge_color: "#6c4ac8"
    onPicked: (clip_id, entry_id) => EffectsBackend.add_effect(clip_id, entry_id)
}
