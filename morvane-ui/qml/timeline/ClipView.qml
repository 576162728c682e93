pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Morvane

// One clip in its lane: the body placed from the clip's start and length at
// the current zoom, in the track's colour. A press on the body selects the
// clip and starts a move; a press near either end starts a trim of that
// edge. The clip view only writes the gesture into TimelineViewState; the
// timeline panel resolves where it lands and sends the edit.
Rectangle {
    id: clip_view

    property clip_row clip_row
    property string track_id: ""
    property int track_kind: 0
    property color track_color: "transparent"
    property bool track_enabled: true
    property bool track_locked: false
    property int track_index: 0
    property real clip_height: look.clip_height
    // The zoom the clip is laid out at: a hidden clip keeps the one it was
    // last drawn at (none before it is first drawn), so a zoom step lays out
    // only the drawn clips; it takes the timeline's again when it is drawn.
    property real px_per_tick
    Binding on px_per_tick {
        when: clip_view.visible
        value: TimelineStore.zoom
        restoreMode: Binding.RestoreNone
    }
    // The sequence's rate, for the strips' tiles.
    property int fps_num: 0
    property int fps_den: 1
    // The ticks whose clips are drawn: a clip wholly outside them is hidden,
    // which takes it and everything in it out of the scene graph, unless it
    // holds a gesture (hiding would take the pointer grab away).
    property tick_span drawn_ticks: TimelineRules.every_tick

    readonly property theme look: AppStore.theme
    readonly property int start_ticks: clip_view.clip_row.timeline.start.value
    readonly property int duration_ticks: clip_view.clip_row.timeline.duration.value
    readonly property bool wide_enough: layout.shows_label_strip
    readonly property bool selected: SelectionBackend.contains(TimelineStore.selection_ids, clip_view.clip_row.id)
    readonly property bool dragging: TimelineViewState.drag_track_id === clip_view.track_id
                                     && TimelineViewState.drag_clip_id === clip_view.clip_row.id
    readonly property bool trimming: TimelineViewState.trim_track_id === clip_view.track_id
                                     && TimelineViewState.trim_clip_id === clip_view.clip_row.id
    readonly property bool in_group_gesture: clip_view.selected
                                             && ((TimelineViewState.drag_group_active
                                                  && TimelineViewState.drag_clip_id !== "")
                                                 || TimelineViewState.trim_clip_id !== "")
    readonly property bool dimmed: clip_view.dragging || clip_view.trimming || clip_view.in_group_gesture
                                   || !clip_view.track_enabled
    // 0 none, 1 muted, 2 changed gain, 3 fades at unity gain, 4 keyframed volume.
    readonly property int audio_badge: ClipRules.audio_badge(clip_view.clip_row.has_volume_keyframes,
                                                             clip_view.clip_row.volume, clip_view.clip_row.fade_in,
                                                             clip_view.clip_row.fade_out)
    readonly property bool volume_animated: clip_view.audio_badge === 4
    readonly property bool fades_at_unity_gain: clip_view.audio_badge === 3
    readonly property bool gain_changed: clip_view.audio_badge === 2
    readonly property bool gain_muted: clip_view.audio_badge === 1
    readonly property real handle_width: layout.trim_handle_width
    readonly property real right_handle_x: clip_view.width - clip_view.handle_width
    property real handle_press_x: 0
    // Where the press that started this clip's move, trim, fade or keyframe
    // drag lay in the scene. Until the pointer leaves a click's distance of
    // it the gesture is a click, which selects and edits nothing, wherever
    // snapping would pull the clip; once it has, the gesture is a drag until
    // released, even back at the press.
    property point press_scene_point: Qt.point(0, 0)
    // The fade knob's or keyframe mark's drag has left a click's distance;
    // a move and a trim keep theirs in TimelineViewState, where the edge
    // scroll reads it.
    property bool press_travelled: false

    readonly property bool has_media: clip_view.clip_row.media_id !== ""
    readonly property bool show_filmstrip: clip_view.has_media && clip_view.track_kind === 0
    readonly property bool show_video_audio: clip_view.show_filmstrip && clip_view.clip_row.has_audio
    readonly property bool show_waveform: clip_view.has_media && clip_view.track_kind === 1
    readonly property bool on_text_track: clip_view.track_kind === 2
    readonly property real duration_secs: ClipDecorationRules.duration_secs(clip_view.duration_ticks,
                                                                            clip_view.clip_row.timeline.duration.num,
                                                                            clip_view.clip_row.timeline.duration.den)
    // The strip columns in view, followed only by clips that show a strip:
    // the others need not wake up at every step of a scroll.
    readonly property bool shows_strip: clip_view.show_filmstrip || clip_view.show_waveform
    // A plain clip (an opaque body with nothing square drawn over it but the
    // label band) rounds its band itself, so it needs neither the corner mask
    // nor a clipping box: a clipping box of its own would keep the scene
    // graph from drawing the clips' rectangles together in one batch.
    readonly property bool drawn_plain: !clip_view.shows_strip && !clip_view.dimmed
                                        && clip_view.clip_row.generator_kind !== "solid"
                                        && clip_view.track_color.a >= 1
    // The clip's pixels in view, and the tile columns whose source lies
    // there (mirrored for a reversed clip, which plays from its end).
    readonly property real seen_from: -TimelineViewState.scroll_x - clip_view.x
    readonly property real seen_to: TimelineViewState.viewport_width - TimelineViewState.scroll_x - clip_view.x
    readonly property bool strip_reversed: clip_view.clip_row.reversed
    readonly property int first_visible_tile: clip_view.shows_strip
                                              ? ClipDecorationRules.first_strip_column(clip_view.seen_from,
                                                                                       clip_view.seen_to,
                                                                                       clip_view.width,
                                                                                       clip_view.strip_reversed) : 0
    readonly property int last_visible_tile: clip_view.shows_strip
                                             ? ClipDecorationRules.last_strip_column(clip_view.seen_from,
                                                                                     clip_view.seen_to,
                                                                                     clip_view.width,
                                                                                     clip_view.strip_reversed) : -1
    // 0 no fade handle is dragged, 1 the fade-in handle, 2 the fade-out one.
    property int fade_drag_edge: 0
    property real fade_drag_dx: 0
    // The dragged fade as the project stores it when it was pressed, in ticks.
    property int fade_drag_origin: 0
    // The dragged fade in whole ticks, as the release stores it: the drag
    // shows only a fade the project can keep. Dragging the fade-out handle
    // to the right shortens the fade-out.
    readonly property int fade_drag_ticks: clip_view.fade_drag_edge === 0
                                           ? 0
                                           : ClipDecorationRules.fade_drag_ticks(clip_view.fade_drag_origin,
                                                                                 clip_view.fade_drag_edge === 1
                                                                                 ? clip_view.fade_drag_dx
                                                                                 : -clip_view.fade_drag_dx,
                                                                                 clip_view.px_per_tick,
                                                                                 clip_view.duration_ticks)
    readonly property real fade_in_width: layout.fade_in_width
    readonly property real fade_out_width: layout.fade_out_width
    readonly property real fade_in_display_width: clip_view.fade_drag_edge === 1
                                                  ? clip_view.fade_drag_ticks * clip_view.px_per_tick
                                                  : clip_view.fade_in_width
    readonly property real fade_out_display_width: clip_view.fade_drag_edge === 2
                                                   ? clip_view.fade_drag_ticks * clip_view.px_per_tick
                                                   : clip_view.fade_out_width
    readonly property real fade_in_fraction: clip_view.width > 0 ? clip_view.fade_in_display_width / clip_view.width : 0
    readonly property real fade_out_fraction: clip_view.width > 0 ? clip_view.fade_out_display_width / clip_view.width
                                                                  : 0
    // The tick whose keyframe mark is dragged, -1 while none is.
    property int tick_drag_origin: -1
    property real tick_drag_dx: 0
    // With no mark dragged the rule clamps to the clip's start; asking it
    // only during a drag keeps a zoom step from asking every clip.
    readonly property int tick_drag_target: clip_view.tick_drag_origin < 0
                                            ? clip_view.start_ticks
                                            : ClipDecorationRules.keyframe_drag_target(clip_view.tick_drag_origin,
                                                                                       clip_view.tick_drag_dx,
                                                                                       clip_view.px_per_tick,
                                                                                       clip_view.start_ticks,
                                                                                       clip_view.duration_ticks)

    readonly property alias body_area: body_area
    readonly property alias left_handle: left_handle
    readonly property alias right_handle: right_handle
    readonly property alias label_strip: label_strip
    readonly property alias left_grip: left_grip
    readonly property alias right_grip: right_grip
    readonly property alias selection_outline: selection_outline
    readonly property alias filmstrip: filmstrip
    readonly property alias audio_band: audio_band
    readonly property alias waveform: waveform
    readonly property alias volume_curve: volume_curve
    readonly property alias beat_marks: beat_marks
    readonly property alias fade_in_ramp: fade_in_ramp
    readonly property alias fade_out_ramp: fade_out_ramp
    readonly property alias solid_preview: solid_preview
    readonly property alias shape_preview: shape_preview
    readonly property alias text_preview: text_preview
    readonly property alias fade_handles: fade_handles
    readonly property alias keyframe_marks: keyframe_marks
    readonly property alias keyframe_drag_indicator: keyframe_drag_indicator

    // The colour with its alpha replaced, as the dimmed and translucent
    // decorations draw it.
    function with_alpha(c: color, alpha: real): color {
        return Qt.rgba(c.r, c.g, c.b, alpha);
    }

    // A left press on the body: selects (or with Shift toggles) the clip and,
    // unless toggling, starts moving it from the press.
    function press_body(item: Item, px: real, py: real, modifiers: int) {
        AppState.focus_request = AppState.focus_request + 1;
        const seq = EditorStore.project.sequence;
        if (modifiers & Qt.ShiftModifier) {
            TimelineStore.apply_selection(SelectionBackend.toggle_clip(seq, TimelineStore.selection_ids,
                                                                       clip_view.track_id, clip_view.clip_row.id,
                                                                       TimelineStore.linkage));
            return;
        }
        if (clip_view.selected && TimelineStore.selection_ids.length > 1) {
            // The selection stays; only its anchor moves, track and clip in one
            // change so no listener sees one without the other.
            const anchor = SelectionBackend.select_clip(seq, clip_view.track_id, clip_view.clip_row.id, false);
            anchor.ids = TimelineStore.selection_ids;
            TimelineStore.apply_selection(anchor);
        } else {
            TimelineStore.apply_selection(SelectionBackend.select_clip(seq, clip_view.track_id, clip_view.clip_row.id,
                                                                       TimelineStore.linkage));
        }
        const s = TimelineViewState;
        s.drag_group_active = TimelineStore.selection_ids.length > 1;
        s.drag_track_id = clip_view.track_id;
        s.drag_clip_id = clip_view.clip_row.id;
        s.drag_track_index = clip_view.track_index;
        s.drag_start_tick = clip_view.start_ticks;
        s.drag_duration_ticks = clip_view.duration_ticks;
        s.drag_color = clip_view.track_color;
        s.drag_label = clip_view.clip_row.name;
        s.drag_travelled = false;
        s.drag_dx = 0;
        s.drag_dy = 0;
        clip_view.track_pointer(item, px, py);
    }

    // Starts a trim of the left (start) or right (end) edge; a trim always
    // narrows the selection to this clip and its linked clips.
    function begin_trim(is_left: bool) {
        AppState.focus_request = AppState.focus_request + 1;
        TimelineStore.apply_selection(SelectionBackend.select_clip(EditorStore.project.sequence, clip_view.track_id,
                                                                   clip_view.clip_row.id, TimelineStore.linkage));
        const s = TimelineViewState;
        s.trim_track_id = clip_view.track_id;
        s.trim_clip_id = clip_view.clip_row.id;
        s.trim_left_edge = is_left;
        s.trim_track_index = clip_view.track_index;
        s.trim_duration_ticks = clip_view.duration_ticks;
        s.trim_color = clip_view.track_color;
        s.trim_travelled = false;
        s.trim_dx = 0;
    }

    function note_press(item: Item, px: real, py: real) {
        clip_view.press_scene_point = item.mapToItem(null, px, py);
        clip_view.press_travelled = false;
    }
    // The pointer at (px, py) of `item` lies beyond a click's distance of the
    // press. Measured in the scene, so what moves under a resting pointer
    // (the clip's own preview, the view) is no travel.
    function beyond_click(item: Item, px: real, py: real): bool {
        const p = item.mapToItem(null, px, py);
        // Read into a name first: Qt 6.4's qmllint often crashes on the
        // property's fields passed straight into the call.
        const from = clip_view.press_scene_point;
        return !ClipRules.within_click(from.x, from.y, p.x, p.y);
    }

    function track_pointer(item: Item, px: real, py: real) {
        const p = item.mapToItem(item.ApplicationWindow.contentItem, px, py);
        TimelineViewState.pointer_window_x = p.x;
        TimelineViewState.pointer_window_y = p.y;
    }

    visible: (clip_view.start_ticks + clip_view.duration_ticks >= clip_view.drawn_ticks.first
              && clip_view.start_ticks <= clip_view.drawn_ticks.last)
             || clip_view.dragging || clip_view.trimming || clip_view.fade_drag_edge !== 0
             || clip_view.tick_drag_origin >= 0
    x: clip_view.start_ticks * clip_view.px_per_tick
    width: clip_view.duration_ticks * clip_view.px_per_tick
    height: look.track_height - 5
    color: clip_view.dimmed ? clip_view.with_alpha(clip_view.track_color, 0.35) : clip_view.track_color
    radius: clip_view.width < 4096 ? look.clip_radius : 0
    border.width: 0
    border.color: "transparent"
    // Fade knobs and keyframe marks reach past the edges.
    clip: !clip_view.drawn_plain || fade_handles.count > 0 || keyframe_marks.count > 0
          || keyframe_drag_indicator.count > 0

    // What follows the width: a zoom step writes each clip's width here once
    // and hears back only the answers that changed.
    ClipLayout {
        id: layout

        clip_width: clip_view.width
        fade_in: clip_view.clip_row.fade_in
        fade_out: clip_view.clip_row.fade_out
        duration_secs: clip_view.duration_secs
    }

    // The clip's media as pictures: a filmstrip on video tracks with a
    // waveform band under it when the media has audio, a full waveform on
    // audio tracks. Tiles arrive from the strip worker; until then the
    // layers show gaps.
    function filmstrip_tiles(): var {
        return StripBackend.filmstrip_tiles(clip_view.clip_row.media_id, clip_view.clip_row.source_start,
                                            clip_view.duration_ticks, clip_view.fps_num, clip_view.fps_den,
                                            clip_view.clip_row.speed, clip_view.px_per_tick,
                                            clip_view.first_visible_tile, clip_view.last_visible_tile,
                                            StripBackend.revision);
    }
    function waveform_tiles(): var {
        return StripBackend.waveform_tiles(clip_view.clip_row.media_id, clip_view.clip_row.source_start,
                                           clip_view.duration_ticks, clip_view.fps_num, clip_view.fps_den,
                                           clip_view.clip_row.speed, clip_view.px_per_tick,
                                           clip_view.first_visible_tile, clip_view.last_visible_tile,
                                           StripBackend.revision);
    }

    // The tiles come in source order from the clip's left edge; a mirrored
    // strip (a reversed clip's) shows them in playing order, and a flipped
    // one also turns each picture round (a waveform runs with the sound,
    // where a frame of the filmstrip stays as it is).
    component TileStrip: Item {
        id: tile_strip

        property bool mirrored: false
        property bool flip_pictures: false
        property var tiles: []
        property real tile_height: 0
        property bool cover: false
        property real tile_opacity: 1
        readonly property alias tile_repeater: tile_repeater
        // Tiles keyed by their place: a scroll or a new tile from the strip
        // worker adds and drops tiles at the ends and keeps the others.
        readonly property RowListModel tile_rows: RowListModel {
            key: "x"
            rows: tile_strip.tiles
        }

        Repeater {
            id: tile_repeater

            model: tile_strip.tile_rows

            StripTileItem {
                id: tile_item

                required property var row

                x: ClipDecorationRules.strip_tile_x(row.x, row.width, tile_strip.width, tile_strip.mirrored)
                width: row.width
                transform: Scale {
                    origin.x: tile_item.width / 2
                    xScale: tile_strip.mirrored && tile_strip.flip_pictures ? -1 : 1
                }
                height: tile_strip.tile_height
                image: row.image
                cover: tile_strip.cover
                opacity: tile_strip.tile_opacity
                Accessible.role: Accessible.Graphic
                Accessible.name: ""
            }
        }
    }

    Repeater {
        id: filmstrip

        model: clip_view.show_filmstrip ? 1 : 0

        TileStrip {
            width: clip_view.width
            height: clip_view.clip_height
            // A delegate being torn down loses its clip view before its bindings.
            tiles: clip_view ? clip_view.filmstrip_tiles() : []
            mirrored: clip_view ? clip_view.strip_reversed : false
            tile_height: clip_view.clip_height
            cover: true
            tile_opacity: clip_view.dimmed ? 0.35 : 1.0
        }
    }
    Repeater {
        id: audio_band

        model: clip_view.show_video_audio ? 1 : 0

        Rectangle {
            id: band

            readonly property real band_height: ClipDecorationRules.audio_band_height(clip_view.clip_height)

            y: clip_view.clip_height - band.band_height
            width: clip_view.width
            height: band.band_height
            color: Qt.rgba(0, 0, 0, 0x38 / 255)
            border.width: 0
            clip: true

            TileStrip {
                width: band.width
                height: band.height
                tiles: clip_view ? clip_view.waveform_tiles() : []
                mirrored: clip_view ? clip_view.strip_reversed : false
                flip_pictures: true
                tile_height: band.band_height
                tile_opacity: clip_view.dimmed ? 0.35 : 0.85
            }
        }
    }
    Repeater {
        id: waveform

        model: clip_view.show_waveform ? 1 : 0

        TileStrip {
            width: clip_view.width
            height: clip_view.clip_height
            tiles: clip_view ? clip_view.waveform_tiles() : []
            mirrored: clip_view ? clip_view.strip_reversed : false
            flip_pictures: true
            tile_height: clip_view.clip_height
            tile_opacity: clip_view.dimmed ? 0.35 : 1.0
        }
    }

    // The keyframed volume of an audio clip: the curve the projection
    // sampled and a dot on each keyframe, composed before their opacity.
    Repeater {
        id: volume_curve

        model: clip_view.show_waveform && clip_view.clip_row.has_volume_keyframes && clip_view.width > 40 ? 1 : 0

        Item {
            id: volume_layer

            readonly property alias dots: dots
            readonly property RowListModel dot_rows: RowListModel {
                key: "tick"
                rows: clip_view.clip_row.volume_dots
            }

            width: clip_view.width
            height: clip_view.clip_height
            opacity: clip_view.dimmed ? 0.4 : 0.9
            layer.enabled: true

            Shape {
                width: clip_view.width
                height: clip_view.clip_height
                antialiasing: true

                ShapePath {
                    strokeColor: "#ffffff"
                    strokeWidth: 1.5
                    fillColor: "transparent"

                    PathPolyline {
                        path: ClipDecorationRules.volume_curve(clip_view.clip_row.volume_path, clip_view.width,
                                                               clip_view.clip_height)
                    }
                }
            }
            Repeater {
                id: dots

                model: volume_layer.dot_rows

                Rectangle {
                    required property var row

                    x: (row.tick - clip_view.start_ticks) * clip_view.px_per_tick - 3
                    y: (1 - Math.min(Math.max(row.value * 0.5, 0), 1)) * clip_view.clip_height - 3
                    width: 6
                    height: 6
                    radius: 3
                    color: clip_view.look.accent
                    border.width: 1
                    border.color: "#ffffff"
                }
            }
        }
    }
    Repeater {
        id: beat_marks

        model: clip_view.clip_row.beats.length > 0 && clip_view.width > 24 ? 1 : 0

        Item {
            id: beat_layer

            readonly property alias ticks: beat_ticks
            readonly property RowListModel beat_rows: RowListModel {
                key: ""
                rows: Array.from(clip_view.clip_row.beats)
            }

            width: clip_view.width
            height: clip_view.clip_height
            opacity: clip_view.dimmed ? 0.4 : 0.95
            layer.enabled: true

            Repeater {
                id: beat_ticks

                model: beat_layer.beat_rows

                Rectangle {
                    required property int row

                    x: (row - clip_view.start_ticks) * clip_view.px_per_tick - 1
                    y: clip_view.clip_height - 9
                    width: 2
                    height: 8
                    radius: 1
                    border.width: 0
                    color: "#ffd34d"
                }
            }
        }
    }

    // The fades of an audio clip: the part above each ramp is shaded. Both
    // follow a fade handle's drag live. A ramp that runs on past the clip's
    // edge (a part of a split) starts there at the gain it has reached.
    component FadeRamp: Item {
        id: ramp

        property bool fade_out: false
        property real fraction: 0
        property real edge_gain: 0
        readonly property real edge_y: ramp.height * (1 - ramp.edge_gain)
        readonly property real line_edge_y: ramp.height - 0.5 - ramp.edge_gain * (ramp.height - 1)
        // The ramp's line is inset by half its width so it stays inside.
        readonly property real top_x: ramp.fade_out ? ramp.width * (1 - ramp.fraction) : ramp.width * ramp.fraction
        readonly property real line_top_x: 0.5 + (ramp.fade_out ? (1 - ramp.fraction) : ramp.fraction)
                                           * (ramp.width - 1)
        readonly property real edge_x: ramp.fade_out ? ramp.width : 0

        width: clip_view.width
        height: clip_view.clip_height
        opacity: clip_view.dimmed ? 0.4 : 1.0
        layer.enabled: true

        Shape {
            width: ramp.width
            height: ramp.height
            antialiasing: true

            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillColor: Qt.rgba(0, 0, 0, 0x59 / 255)
                startX: ramp.edge_x
                startY: 0

                PathLine { x: ramp.top_x; y: 0 }
                PathLine { x: ramp.edge_x; y: ramp.edge_y }
                PathLine { x: ramp.edge_x; y: 0 }
            }
            ShapePath {
                strokeWidth: 1
                strokeColor: "#ffffff"
                fillColor: "transparent"
                startX: ramp.fade_out ? ramp.width - 0.5 : 0.5
                startY: ramp.line_edge_y

                PathLine { x: ramp.line_top_x; y: 0.5 }
            }
        }
    }
    Repeater {
        id: fade_in_ramp

        model: clip_view.show_waveform && clip_view.width > 24
               && (clip_view.fade_in_display_width > 0.5 || clip_view.fade_drag_edge === 1) ? 1 : 0

        FadeRamp {
            fraction: clip_view.fade_in_fraction
            // A dragged fade is a new one, from the edge.
            edge_gain: clip_view.fade_drag_edge === 1 ? 0 : clip_view.clip_row.fade_in_start_gain
        }
    }
    Repeater {
        id: fade_out_ramp

        model: clip_view.show_waveform && clip_view.width > 24
               && (clip_view.fade_out_display_width > 0.5 || clip_view.fade_drag_edge === 2) ? 1 : 0

        FadeRamp {
            fade_out: true
            fraction: clip_view.fade_out_fraction
            edge_gain: clip_view.fade_drag_edge === 2 ? 0 : clip_view.clip_row.fade_out_end_gain
        }
    }

    // Generated clips show what they generate: a solid colour, or a swatch
    // of their shape.
    Repeater {
        id: solid_preview

        model: clip_view.clip_row.generator_kind === "solid" ? 1 : 0

        Rectangle {
            width: clip_view.width
            height: clip_view.clip_height
            border.width: 0
            color: clip_view.dimmed ? clip_view.with_alpha(clip_view.clip_row.fill, 0x59 / 255)
                                    : clip_view.clip_row.fill
        }
    }
    Repeater {
        id: shape_preview

        model: clip_view.clip_row.generator_kind === "rect" || clip_view.clip_row.generator_kind === "ellipse" ? 1 : 0

        Rectangle {
            id: swatch

            readonly property real swatch_width: ClipDecorationRules.swatch_width(clip_view.width,
                                                                                  clip_view.clip_height)

            visible: swatch.swatch_width > 0
            x: (clip_view.width - swatch.width) / 2
            y: (clip_view.clip_height - swatch.height) / 2
            width: Math.max(swatch.swatch_width, 0)
            height: clip_view.clip_height * 0.6
            radius: clip_view.clip_row.generator_kind === "ellipse" ? swatch.height * 0.5 : 2
            border.width: 0
            color: clip_view.dimmed ? clip_view.with_alpha(clip_view.clip_row.fill, 0x59 / 255)
                                    : clip_view.clip_row.fill
        }
    }

    MouseArea {
        id: body_area

        property real press_x: 0
        property real press_y: 0

        width: clip_view.width
        height: clip_view.clip_height
        enabled: !clip_view.track_locked
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            body_area.press_x = mouse.x;
            body_area.press_y = mouse.y;
            clip_view.note_press(body_area, mouse.x, mouse.y);
            clip_view.press_body(body_area, mouse.x, mouse.y, mouse.modifiers);
        }
        onPositionChanged: mouse => {
            if (!clip_view.dragging)
                return;
            const s = TimelineViewState;
            if (!s.drag_travelled && clip_view.beyond_click(body_area, mouse.x, mouse.y))
                s.drag_travelled = true;
            s.drag_dx = mouse.x - body_area.press_x;
            s.drag_dy = mouse.y - body_area.press_y;
            clip_view.track_pointer(body_area, mouse.x, mouse.y);
        }
        // A click drops the move as a lost grab does: nothing is committed.
        onReleased: mouse => {
            if (!clip_view.dragging)
                return;
            const s = TimelineViewState;
            if (s.drag_travelled || clip_view.beyond_click(body_area, mouse.x, mouse.y))
                s.drag_drop_requested = true;
            else
                s.reset_drag();
        }
        // A lost grab drops the move without committing it.
        onCanceled: {
            if (clip_view.dragging)
                TimelineViewState.reset_drag();
        }
    }

    // Any clip on a text track shows its text, or its name without one,
    // below the label strip.
    Repeater {
        id: text_preview

        model: clip_view.on_text_track ? 1 : 0

        Item {
            readonly property alias caption: caption

            x: 6
            y: clip_view.wide_enough ? 14 : 0
            width: clip_view.width - 12
            height: caption.height
            opacity: clip_view.dimmed ? 0.35 : 1.0
            visible: width > 0

            MorvaneText {
                id: caption

                width: clip_view.width - 12
                height: clip_view.wide_enough ? clip_view.clip_height - 14 : clip_view.clip_height
                text: clip_view.clip_row.text !== "" ? clip_view.clip_row.text : clip_view.clip_row.name
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }

    // The 14 px band along the top: the name on the left and, right-aligned,
    // the audio, speed and duration badges. Each conditional decoration is a
    // repeater of zero or one, so it is made when its condition turns true
    // and destroyed when it turns false.
    Repeater {
        id: label_strip

        model: clip_view.wide_enough ? 1 : 0

        Rectangle {
            id: strip

            readonly property real content_opacity: clip_view.dimmed ? 0.35 : 1.0
            readonly property alias name_text: name_text
            readonly property alias badge_row: badge_row

            readonly property color band_color: Qt.rgba(0, 0, 0, (clip_view.dimmed ? 0x20 : 0x59) / 255)

            width: clip_view.width
            height: 14
            border.width: 0
            // On a plain clip the band is drawn opaque, as it looks over the
            // body, with its top corners rounded like the body's and its
            // lower part squared by the rectangle below.
            radius: clip_view.drawn_plain ? clip_view.radius : 0
            antialiasing: clip_view.drawn_plain
            color: clip_view.drawn_plain ? Qt.tint(clip_view.track_color, strip.band_color) : strip.band_color

            Rectangle {
                visible: strip.radius > 0
                y: strip.radius
                width: strip.width
                height: strip.height - strip.radius
                border.width: 0
                antialiasing: true
                color: strip.color
            }

            TextMetrics {
                id: name_metrics

                font: name_text.font
                text: clip_view.clip_row.name
            }
            // The name's natural width, measured again only when the name
            // or its font changes.
            Binding {
                target: layout
                property: "name_width"
                value: name_metrics.advanceWidth
            }
            Item {
                x: 4
                width: name_text.width
                height: 14
                opacity: strip.content_opacity

                MorvaneText {
                    id: name_text

                    width: layout.label_name_width
                    height: 14
                    text: clip_view.clip_row.name
                    font.pixelSize: 9
                    color: clip_view.look.text_primary
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                }
            }
            Row {
                id: badge_row

                x: strip.width - badge_row.width - 4
                y: 2
                height: 10
                spacing: 4

                Repeater {
                    model: (clip_view.gain_muted && layout.shows_badges) ? 1 : 0

                    IconBadge {
                        objectName: "muted_badge"
                        icon: 1
                        dimmed: clip_view.dimmed
                    }
                }
                Repeater {
                    model: (clip_view.gain_changed && layout.shows_badges) ? 1 : 0

                    TextBadge {
                        objectName: "gain_badge"
                        label: ClipRules.gain_badge_text(clip_view.clip_row.volume)
                        dimmed: clip_view.dimmed
                    }
                }
                Repeater {
                    model: (clip_view.fades_at_unity_gain && layout.shows_badges) ? 1 : 0

                    IconBadge {
                        objectName: "fade_badge"
                        icon: 2
                        dimmed: clip_view.dimmed
                    }
                }
                Repeater {
                    model: (clip_view.volume_animated && layout.shows_badges) ? 1 : 0

                    IconBadge {
                        objectName: "volume_keyframe_badge"
                        icon: 3
                        dimmed: clip_view.dimmed
                    }
                }
                Repeater {
                    model: clip_view.clip_row.speed_label !== "" && layout.shows_badges
                           ? 1 : 0

                    TextBadge {
                        objectName: "speed_badge"
                        label: clip_view.clip_row.speed_label
                        dimmed: clip_view.dimmed
                    }
                }
                Repeater {
                    model: layout.shows_duration ? 1 : 0

                    Item {
                        objectName: "duration_label"
                        width: duration_text.implicitWidth
                        height: 10
                        opacity: strip.content_opacity

                        MorvaneText {
                            id: duration_text

                            width: duration_text.implicitWidth
                            height: 10
                            text: clip_view.clip_row.duration_label
                            font.pixelSize: 9
                            color: clip_view.with_alpha(clip_view.look.text_primary, 0xBF / 255)
                            horizontalAlignment: Text.AlignLeft
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }

    // Each trim handle starts a trim of its edge when it becomes pressed and
    // asks for the commit when it is released, unless the press was a click.
    function handle_pressed_changed(handle: MouseArea, is_left: bool) {
        if (handle.pressed) {
            clip_view.handle_press_x = handle.mouseX;
            clip_view.note_press(handle, handle.mouseX, handle.mouseY);
            clip_view.begin_trim(is_left);
            clip_view.track_pointer(handle, handle.mouseX, handle.mouseY);
        } else if (clip_view.trimming) {
            const s = TimelineViewState;
            if (s.trim_travelled || clip_view.beyond_click(handle, handle.mouseX, handle.mouseY))
                s.trim_drop_requested = true;
            else
                s.reset_trim();
        }
    }
    function handle_moved(handle: MouseArea, px: real, py: real) {
        if (!handle.pressed || !clip_view.trimming)
            return;
        const s = TimelineViewState;
        if (!s.trim_travelled && clip_view.beyond_click(handle, px, py))
            s.trim_travelled = true;
        s.trim_dx = px - clip_view.handle_press_x;
        clip_view.track_pointer(handle, px, py);
    }
    // Emitted before the pressed state falls: the trim is dropped, so the
    // release that follows commits nothing.
    function handle_canceled() {
        if (clip_view.trimming)
            TimelineViewState.reset_trim();
    }

    MouseArea {
        id: left_handle

        width: clip_view.handle_width
        height: clip_view.clip_height
        enabled: !clip_view.track_locked
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeHorCursor
        onPressedChanged: clip_view.handle_pressed_changed(left_handle, true)
        onPositionChanged: mouse => clip_view.handle_moved(left_handle, mouse.x, mouse.y)
        onCanceled: clip_view.handle_canceled()
    }
    MouseArea {
        id: right_handle

        x: clip_view.right_handle_x
        width: clip_view.handle_width
        height: clip_view.clip_height
        enabled: !clip_view.track_locked
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeHorCursor
        onPressedChanged: clip_view.handle_pressed_changed(right_handle, false)
        onPositionChanged: mouse => clip_view.handle_moved(right_handle, mouse.x, mouse.y)
        onCanceled: clip_view.handle_canceled()
    }

    component EdgeGrip: Rectangle {
        property real body_height: 0

        y: (body_height - body_height * 0.5) / 2
        width: 2
        height: body_height * 0.5
        radius: 1
        border.width: 0
        color: AppStore.theme.text_primary
    }

    Repeater {
        id: left_grip

        model: clip_view.selected || left_handle.containsMouse ? 1 : 0

        EdgeGrip {
            x: 2
            body_height: clip_view.clip_height
        }
    }
    Repeater {
        id: right_grip

        model: clip_view.selected || right_handle.containsMouse ? 1 : 0

        EdgeGrip {
            x: clip_view.width - 4
            body_height: clip_view.clip_height
        }
    }
    // A selected audio clip's fade knobs: a drag previews the new fade in
    // whole ticks and the release stores that fade with the other one as it
    // is stored; a click, or a drag back to the stored fade, stores nothing.
    function fade_pressed(edge: int, area: MouseArea, mouse: var) {
        if (mouse.button !== Qt.LeftButton)
            return;
        AppState.focus_request = AppState.focus_request + 1;
        area.press_x = area.mapToItem(clip_view, mouse.x, mouse.y).x;
        clip_view.note_press(area, mouse.x, mouse.y);
        const timeline = clip_view.clip_row.timeline.duration;
        clip_view.fade_drag_origin = ClipDecorationRules.fade_ticks(edge === 1 ? clip_view.clip_row.fade_in
                                                                               : clip_view.clip_row.fade_out,
                                                                    timeline.num, timeline.den);
        clip_view.fade_drag_edge = edge;
        clip_view.fade_drag_dx = 0;
    }
    function fade_moved(edge: int, area: MouseArea, mouse: var) {
        if (clip_view.fade_drag_edge !== edge)
            return;
        if (!clip_view.press_travelled && clip_view.beyond_click(area, mouse.x, mouse.y))
            clip_view.press_travelled = true;
        // The knob moves with the drag, so the travel is measured in the
        // clip's own coordinates.
        clip_view.fade_drag_dx = area.mapToItem(clip_view, mouse.x, mouse.y).x - area.press_x;
    }
    function fade_released(edge: int, area: MouseArea, mouse: var) {
        if (mouse.button !== Qt.LeftButton || clip_view.fade_drag_edge !== edge)
            return;
        const dragged = clip_view.press_travelled || clip_view.beyond_click(area, mouse.x, mouse.y);
        if (dragged && clip_view.fade_drag_ticks !== clip_view.fade_drag_origin) {
            const timeline = clip_view.clip_row.timeline.duration;
            const secs = ClipDecorationRules.duration_secs(clip_view.fade_drag_ticks, timeline.num, timeline.den);
            InspectorBackend.set_clip_fades(clip_view.clip_row.id, edge === 1 ? secs : clip_view.clip_row.fade_in,
                                            edge === 2 ? secs : clip_view.clip_row.fade_out);
        }
        clip_view.fade_drag_edge = 0;
        clip_view.fade_drag_dx = 0;
    }
    // A lost grab ends the knob's drag without storing anything.
    function fade_canceled(edge: int) {
        if (clip_view.fade_drag_edge !== edge)
            return;
        clip_view.fade_drag_edge = 0;
        clip_view.fade_drag_dx = 0;
    }

    component FadeKnob: Item {
        id: knob

        property int edge: 1
        readonly property alias area: knob_area

        y: 1
        width: 14
        height: 14

        Rectangle {
            x: 3
            y: 3
            width: 8
            height: 8
            radius: 4
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 160 / 255)
            color: knob_area.containsMouse || clip_view.fade_drag_edge === knob.edge ? clip_view.look.accent
                                                                                      : "#ffffff"
        }
        MouseArea {
            id: knob_area

            property real press_x: 0

            width: 14
            height: 14
            enabled: !clip_view.track_locked
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.SizeHorCursor
            onPressed: mouse => clip_view.fade_pressed(knob.edge, knob_area, mouse)
            onPositionChanged: mouse => clip_view.fade_moved(knob.edge, knob_area, mouse)
            onReleased: mouse => clip_view.fade_released(knob.edge, knob_area, mouse)
            onCanceled: clip_view.fade_canceled(knob.edge)
        }
    }
    Repeater {
        id: fade_handles

        model: clip_view.show_waveform && clip_view.selected && !clip_view.dimmed ? 1 : 0

        Item {
            readonly property alias fade_in_knob: fade_in_knob
            readonly property alias fade_out_knob: fade_out_knob

            width: clip_view.width
            height: clip_view.clip_height

            FadeKnob {
                id: fade_in_knob

                x: clip_view.fade_in_display_width - 7
                edge: 1
            }
            FadeKnob {
                id: fade_out_knob

                x: clip_view.width - clip_view.fade_out_display_width - 7
                edge: 2
            }
        }
    }

    // Cuts the strips, fills and label band drawn above, square by
    // themselves, to the body's rounded corners.
    CornerMask {
        corner_radius: clip_view.drawn_plain ? 0 : clip_view.radius
        outside_color: clip_view.look.lane_background
    }

    Repeater {
        id: selection_outline

        model: clip_view.selected ? 1 : 0

        Rectangle {
            width: clip_view.width
            height: clip_view.clip_height
            color: "transparent"
            radius: clip_view.look.clip_radius
            border.width: 1
            border.color: clip_view.dimmed ? clip_view.with_alpha(clip_view.look.text_primary, 0x59 / 255)
                                           : clip_view.look.text_primary
        }
    }

    // One diamond per tick holding transform keyframes of a selected clip:
    // dragged it moves them all to another tick, right-clicked it removes
    // them all.
    component KeyframeDiamond: Shape {
        id: diamond

        property color stroke: Qt.rgba(0, 0, 0, 160 / 255)

        width: 9
        height: 9
        antialiasing: true

        // The 10 x 10 outline scaled to the 9 px box.
        ShapePath {
            strokeWidth: 1
            strokeColor: diamond.stroke
            fillColor: clip_view.look.accent
            joinStyle: ShapePath.MiterJoin
            startX: 4.5
            startY: 0.72

            PathLine { x: 8.28; y: 4.5 }
            PathLine { x: 4.5; y: 8.28 }
            PathLine { x: 0.72; y: 4.5 }
            PathLine { x: 4.5; y: 0.72 }
        }
    }
    function mark_pressed(tick: int, area: MouseArea, mouse: var) {
        if (mouse.button === Qt.RightButton) {
            AppState.focus_request = AppState.focus_request + 1;
            KeyframeBackend.remove_at(clip_view.clip_row.id, tick);
            return;
        }
        if (mouse.button !== Qt.LeftButton)
            return;
        AppState.focus_request = AppState.focus_request + 1;
        area.press_x = mouse.x;
        clip_view.note_press(area, mouse.x, mouse.y);
        clip_view.tick_drag_origin = tick;
        clip_view.tick_drag_dx = 0;
    }
    function mark_moved(tick: int, area: MouseArea, mouse: var) {
        if (clip_view.tick_drag_origin !== tick)
            return;
        if (!clip_view.press_travelled && clip_view.beyond_click(area, mouse.x, mouse.y))
            clip_view.press_travelled = true;
        clip_view.tick_drag_dx = mouse.x - area.press_x;
    }
    // Like a clip, a mark released within a click's distance of its press
    // moves nothing, whichever tick the preview rounded to.
    function mark_released(tick: int, area: MouseArea, mouse: var) {
        if (mouse.button !== Qt.LeftButton || clip_view.tick_drag_origin !== tick)
            return;
        const target = clip_view.tick_drag_target;
        const dragged = clip_view.press_travelled || clip_view.beyond_click(area, mouse.x, mouse.y);
        if (dragged && target !== tick)
            KeyframeBackend.retime(clip_view.clip_row.id, tick, target);
        clip_view.tick_drag_origin = -1;
        clip_view.tick_drag_dx = 0;
    }
    // A lost grab ends the mark's drag without moving its keyframes.
    function mark_canceled(tick: int) {
        if (clip_view.tick_drag_origin !== tick)
            return;
        clip_view.tick_drag_origin = -1;
        clip_view.tick_drag_dx = 0;
    }
    Repeater {
        id: keyframe_marks

        model: clip_view.selected && !clip_view.dimmed ? 1 : 0

        Item {
            id: mark_layer

            readonly property alias marks: marks
            readonly property RowListModel tick_rows: RowListModel {
                key: ""
                rows: KeyframeBackend.ticks(clip_view.clip_row)
            }

            width: clip_view.width
            height: clip_view.clip_height

            Repeater {
                id: marks

                model: mark_layer.tick_rows

                Item {
                    id: mark

                    required property int row
                    readonly property int tick: mark.row
                    readonly property bool is_drag_source: clip_view.tick_drag_origin === mark.tick
                    readonly property alias area: mark_area

                    x: (mark.tick - clip_view.start_ticks) * clip_view.px_per_tick - 7
                    y: (clip_view.clip_height - 14) / 2
                    width: 14
                    height: 14

                    Item {
                        clip: mark.is_drag_source

                        KeyframeDiamond {
                            x: 2.5
                            y: 2.5
                            stroke: mark_area.containsMouse ? "#ffffff" : Qt.rgba(0, 0, 0, 160 / 255)
                        }
                    }
                    MouseArea {
                        id: mark_area

                        property real press_x: 0

                        width: 14
                        height: 14
                        enabled: !clip_view.track_locked
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        cursorShape: Qt.PointingHandCursor
                        onPressed: mouse => clip_view.mark_pressed(mark.tick, mark_area, mouse)
                        onPositionChanged: mouse => clip_view.mark_moved(mark.tick, mark_area, mouse)
                        onReleased: mouse => clip_view.mark_released(mark.tick, mark_area, mouse)
                        onCanceled: clip_view.mark_canceled(mark.tick)
                    }
                }
            }
        }
    }
    Repeater {
        id: keyframe_drag_indicator

        model: clip_view.tick_drag_origin >= 0 ? 1 : 0

        KeyframeDiamond {
            x: (clip_view.tick_drag_target - clip_view.start_ticks) * clip_view.px_per_tick - 4.5
            y: (clip_view.clip_height - 9) / 2
            stroke: "#ffffff"
        }
    }

    component BadgeBody: Rectangle {
        property bool dimmed: false

        height: 10
        radius: 2
        border.width: 0
        color: Qt.rgba(AppStore.theme.accent.r, AppStore.theme.accent.g, AppStore.theme.accent.b,
                       (dimmed ? 0x33 : 0x54) / 255)
    }

    component TextBadge: BadgeBody {
        id: text_badge

        property string label: ""

        width: badge_text.implicitWidth + 6

        Item {
            x: (text_badge.width - badge_text.implicitWidth) / 2
            y: (10 - badge_text.implicitHeight) / 2
            width: badge_text.implicitWidth
            height: badge_text.implicitHeight
            opacity: text_badge.dimmed ? 0.35 : 1.0

            MorvaneText {
                id: badge_text

                text: text_badge.label
                font.pixelSize: 8
                font.weight: Font.Bold
                color: AppStore.theme.text_primary
            }
        }
    }

    // 1 muted speaker, 2 fade, 3 keyframed volume; drawn in a 10 x 10 box.
    component IconBadge: BadgeBody {
        id: icon_badge

        property int icon: 0

        width: 14

        Canvas {
            id: icon_canvas

            readonly property color ink: AppStore.theme.text_primary

            x: icon_badge.icon === 3 ? 2 : 2.5
            y: 0.5
            width: icon_badge.icon === 3 ? 10 : 9
            height: 9
            opacity: icon_badge.dimmed ? 0.35 : 1.0
            onInkChanged: icon_canvas.requestPaint()
            onPaint: {
                const g = icon_canvas.getContext("2d");
                g.reset();
                g.scale(icon_canvas.width / 10, icon_canvas.height / 10);
                g.fillStyle = icon_canvas.ink;
                g.strokeStyle = icon_canvas.ink;
                g.lineWidth = 10 / icon_canvas.width;
                g.beginPath();
                if (icon_badge.icon === 1) {
                    g.moveTo(0.8, 3.4);
                    g.lineTo(3, 3.4);
                    g.lineTo(5.8, 1);
                    g.lineTo(5.8, 9);
                    g.lineTo(3, 6.6);
                    g.lineTo(0.8, 6.6);
                    g.closePath();
                    g.fill();
                    g.stroke();
                    g.beginPath();
                    g.moveTo(7, 3.6);
                    g.lineTo(9.4, 6.4);
                    g.moveTo(9.4, 3.6);
                    g.lineTo(7, 6.4);
                    g.stroke();
                } else if (icon_badge.icon === 2) {
                    g.moveTo(1, 9);
                    g.lineTo(9, 9);
                    g.lineTo(9, 1);
                    g.closePath();
                    g.fill();
                } else {
                    g.moveTo(0.6, 3);
                    g.lineTo(3.4, 3);
                    g.lineTo(6.6, 7.5);
                    g.lineTo(9.4, 7.5);
                    g.stroke();
                }
            }
        }
    }
}
