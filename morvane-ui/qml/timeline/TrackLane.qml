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
    property int fps_num: 0
    property int fps_den: 1
    // The ticks whose clips are drawn (see TimelinePanel).
    property tick_span drawn_ticks: TimelineRules.every_tick

    readonly property theme look: AppStore.theme
    readonly property alias clips: clips
    // The clips as a keyed model, so a publish that changes one clip
    // touches only that clip's view.
    readonly property RowListModel clip_rows: RowListModel {
        rows: lane.track.clips
    }
    // The track's values as plain properties: a publish that changes only
    // clips leaves them as they were, and the clip views bound to them are
    // not touched.
    readonly property string track_id: lane.track.id
    readonly property int track_kind: lane.track.kind
    readonly property color track_color: lane.track.color
    readonly property bool track_enabled: lane.track.enabled
    readonly property bool track_locked: lane.track.locked

    height: look.track_height
    color: look.lane_background
    border.width: 0

    Repeater {
        id: clips

        model: lane.clip_rows

        ClipView {
            required property var row

            clip_row: row
            track_id: lane.track_id
            track_kind: lane.track_kind
            track_color: lane.track_color
            track_enabled: lane.track_enabled
            track_locked: lane.track_locked
            track_index: lane.index
            fps_num: lane.fps_num
            fps_den: lane.fps_den
            drawn_ticks: lane.drawn_ticks
            clip_height: lane.look.track_height - 5
            y: (lane.look.track_height - (lane.look.track_height - 5)) * 0.5
        }
    }
}
