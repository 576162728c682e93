import QtQuick
import Morvane

// One clip in its lane: the body placed from the clip's start and length at
// the current zoom, in the track's colour, with the clip's name.
Rectangle {
    id: clip_view

    property clip_row clip_row
    property string track_id: ""
    property int track_kind: 0
    property color track_color: "transparent"
    property bool track_enabled: false
    property bool track_locked: false
    property int track_index: 0
    property real clip_height: look.clip_height
    property real px_per_tick: TimelineStore.zoom

    readonly property theme look: AppStore.theme
    readonly property bool wide_enough: clip_view.width > 40

    x: clip_view.clip_row.timeline.start.value * clip_view.px_per_tick
    width: clip_view.clip_row.timeline.duration.value * clip_view.px_per_tick
    height: clip_view.clip_height
    color: clip_view.track_color
    radius: clip_view.width < 4096 ? look.clip_radius : 0
    border.width: 0
    clip: true

    MorvaneText {
        visible: clip_view.wide_enough
        x: clip_view.look.space_xs
        y: clip_view.look.space_xs
        width: Math.max(clip_view.width - 2 * clip_view.look.space_xs, 0)
        text: clip_view.clip_row.name
        text_style: clip_view.look.typography.caption
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
