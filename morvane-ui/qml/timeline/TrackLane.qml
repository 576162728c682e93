pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// One track's strip across the whole scrolled width, with a clip view per
// clip. The lane looks the same whatever the track's kind or flags; it hands
// the track's values to its clips.
Rectangle {
    id: lane

    property track_row track
    property int index: 0

    readonly property theme look: AppStore.theme
    readonly property alias clips: clips

    height: look.track_height
    color: look.lane_background
    border.width: 0

    Repeater {
        id: clips

        model: lane.track.clips

        ClipView {
            required property var modelData
            required property int index

            clip_row: modelData
            track_id: lane.track.id
            track_kind: lane.track.kind
            track_color: lane.track.color
            track_enabled: lane.track.enabled
            track_locked: lane.track.locked
            track_index: lane.index
            clip_height: lane.look.track_height - 5
            y: (lane.look.track_height - (lane.look.track_height - 5)) * 0.5
            px_per_tick: TimelineStore.zoom
        }
    }
}
