import QtQuick
import Morvane

// The editor's preview column: the header, the viewport with the frame fitted
// to the canvas (zoomed and panned through PreviewStore), the canvas gestures
// that pick, move, scale, rotate and re-anchor the selected clip, the overlays
// drawn from the selection box, and the transport row. Every view change and
// every transform is asked of PreviewBackend; a gesture sends live overrides
// while it runs and one commit (or one clear) when it ends.
Rectangle {
    id: panel

    readonly property theme look: AppStore.theme
    readonly property sequence_row sequence: EditorStore.project.sequence
    readonly property real canvas_width: panel.sequence.canvas_width
    readonly property real canvas_height: panel.sequence.canvas_height
    readonly property real viewport_width: viewport.width
    readonly property real viewport_height: viewport.height
    readonly property size fit: PreviewRules.fit(panel.viewport_width, panel.viewport_height, panel.canvas_width,
                                                 panel.canvas_height)
    readonly property real fit_width: panel.fit.width
    readonly property real fit_height: panel.fit.height
    readonly property sequence_duration duration: TimelineLib.sequence_duration(panel.sequence)
    property real pinch_start_zoom: 1
    // The least size that shows the header, the transport row whole and a
    // viewport of no height.
    readonly property real minimum_width: 2 * panel.look.space_md + transport.minimum_width
    readonly property real minimum_height: header.height + panel.look.space_xl + transport.height
                                           + panel.look.space_md

    // Gesture state: 0 none, 1 move, 2 scale, 3 rotate, 4 move the anchor.
    property int drag_mode: 0
    property string drag_clip_id: ""
    property real press_x: 0
    property real press_y: 0
    property int press_zone: 0
    property preview_hit hit
    property preview_drag_resolution drag_resolution
    property bool live_transform_sent: false
    property bool panning: false
    property real pan_press_x: 0
    property real pan_press_y: 0
    property real pan_start_x: 0
    property real pan_start_y: 0

    // The handles follow the held transform while it belongs to the selected
    // clip, so they never wait for the re-rendered frame.
    readonly property bool box_follows_held: PreviewStore.held_transform_active
                                             && PreviewStore.held_clip_id === TimelineStore.primary_clip_id
                                             && PreviewStore.held_transform.valid
    readonly property preview_selection_box selection_box: PreviewBackend.selection_box(
        panel.sequence, TimelineStore.primary_clip_id, TimelineStore.playhead, panel.viewport_width,
        panel.viewport_height, PreviewStore.zoom, PreviewStore.pan_x, PreviewStore.pan_y, panel.box_follows_held,
        PreviewStore.held_transform)
    readonly property bool show_vertical_guide: panel.live_transform_sent && panel.drag_resolution.snap_v
    readonly property bool show_horizontal_guide: panel.live_transform_sent && panel.drag_resolution.snap_h
    readonly property bool show_rotation_readout: panel.drag_mode === 3 && panel.live_transform_sent
                                                  && panel.drag_resolution.valid

    readonly property alias viewport: viewport
    readonly property alias frame_image: frame_image
    readonly property alias canvas_area: canvas_area
    readonly property alias pinch: pinch
    readonly property alias overlays: overlays
    readonly property alias transport: transport

    // ---- The viewport's functions.
    function apply_view(view: preview_view) {
        PreviewStore.zoom = view.zoom;
        PreviewStore.pan_x = view.pan_x;
        PreviewStore.pan_y = view.pan_y;
    }

    function reclamp() {
        panel.apply_view(PreviewBackend.clamp_view(panel.canvas_width, panel.canvas_height, panel.viewport_width,
                                                   panel.viewport_height, PreviewStore.zoom, PreviewStore.pan_x,
                                                   PreviewStore.pan_y));
    }

    function zoom_to(x: real, y: real, zoom: real) {
        panel.apply_view(PreviewBackend.zoom_to(panel.canvas_width, panel.canvas_height, panel.viewport_width,
                                                panel.viewport_height, PreviewStore.zoom, PreviewStore.pan_x,
                                                PreviewStore.pan_y, x, y, zoom));
    }

    function zone_at(x: real, y: real): int {
        return PreviewRules.zone_at(panel.selection_box, x, y);
    }

    // ---- Canvas pointer handling.
    function press(x: real, y: real, button: int, modifiers: int) {
        if (button !== Qt.LeftButton && button !== Qt.RightButton)
            return;
        // Every press on the canvas hands the keys back to the window, so a
        // box that had them no longer swallows the shortcuts.
        AppState.focus_request = AppState.focus_request + 1;
        if (button === Qt.RightButton || (modifiers & Qt.AltModifier)) {
            panel.panning = true;
            panel.pan_press_x = x;
            panel.pan_press_y = y;
            panel.pan_start_x = PreviewStore.pan_x;
            panel.pan_start_y = PreviewStore.pan_y;
            return;
        }
        const anchor_id = TimelineStore.primary_clip_id;
        panel.press_x = x;
        panel.press_y = y;
        panel.press_zone = panel.zone_at(x, y);
        if (panel.press_zone !== 0) {
            panel.drag_mode = panel.press_zone === 5 ? 3 : panel.press_zone === 6 ? 4 : 2;
            panel.drag_clip_id = anchor_id;
            return;
        }
        panel.hit = PreviewBackend.hit_test(panel.sequence, TimelineStore.playhead, x, y, panel.viewport_width,
                                            panel.viewport_height, PreviewStore.zoom, PreviewStore.pan_x,
                                            PreviewStore.pan_y);
        if (panel.hit.clip_id !== "") {
            TimelineStore.apply_selection(SelectionBackend.select_clip(panel.sequence, panel.hit.track_id,
                                                                       panel.hit.clip_id, TimelineStore.linkage));
            panel.drag_mode = 1;
            panel.drag_clip_id = panel.hit.clip_id;
            return;
        }
        if (anchor_id === "") {
            TimelineActions.clear_selection();
            return;
        }
        if (PreviewBackend.selected_contains(panel.sequence, anchor_id, TimelineStore.playhead, x, y,
                                             panel.viewport_width, panel.viewport_height, PreviewStore.zoom,
                                             PreviewStore.pan_x, PreviewStore.pan_y)) {
            panel.drag_mode = 1;
            panel.drag_clip_id = anchor_id;
        } else {
            TimelineActions.clear_selection();
        }
    }

    function move(x: real, y: real) {
        if (panel.panning) {
            panel.apply_view(PreviewBackend.clamp_view(panel.canvas_width, panel.canvas_height, panel.viewport_width,
                                                       panel.viewport_height, PreviewStore.zoom,
                                                       x - panel.pan_press_x + panel.pan_start_x,
                                                       y - panel.pan_press_y + panel.pan_start_y));
            return;
        }
        if (panel.drag_mode === 0)
            return;
        const s = panel.sequence;
        const t = TimelineStore.playhead;
        const w = panel.viewport_width;
        const h = panel.viewport_height;
        const z = PreviewStore.zoom;
        const px = PreviewStore.pan_x;
        const py = PreviewStore.pan_y;
        const id = panel.drag_clip_id;
        switch (panel.drag_mode) {
        case 1:
            panel.drag_resolution = PreviewBackend.resolve_drag(s, id, t, panel.press_x, panel.press_y, x, y, w, h,
                                                                z, px, py, 6.0);
            break;
        case 2:
            panel.drag_resolution = PreviewBackend.resolve_scale(s, id, t, panel.press_x, panel.press_y, x, y, w,
                                                                 h, z, px, py);
            break;
        case 3:
            panel.drag_resolution = PreviewBackend.resolve_rotate(s, id, t, panel.press_x, panel.press_y, x, y, w,
                                                                  h, z, px, py, 3.0);
            break;
        default:
            panel.drag_resolution = PreviewBackend.resolve_anchor(s, id, t, panel.press_x, panel.press_y, x, y, w,
                                                                  h, z, px, py);
            break;
        }
        const r = panel.drag_resolution;
        if (!r.valid)
            return;
        panel.live_transform_sent = true;
        PreviewStore.held_clip_id = id;
        PreviewStore.held_transform = r;
        PreviewStore.held_transform_committed = false;
        PreviewStore.held_transform_active = true;
        EditorStore.on_preview_transform_overridden(id, r.position_x, r.position_y, r.anchor_x, r.anchor_y, r.scale,
                                                    r.rotation, r.opacity, t);
    }

    function release(button: int) {
        if (panel.panning) {
            panel.panning = false;
            return;
        }
        if (button === Qt.LeftButton)
            panel.end_gesture(true);
    }

    function cancel() {
        panel.panning = false;
        panel.end_gesture(false);
    }

    function end_gesture(commit_allowed: bool) {
        const r = panel.drag_resolution;
        const t = TimelineStore.playhead;
        if (panel.live_transform_sent && r.valid && commit_allowed && r.changed) {
            EditorStore.on_clip_transform_committed(panel.drag_clip_id, r.position_x, r.position_y, r.anchor_x,
                                                    r.anchor_y, r.scale, r.rotation, r.opacity, t);
            // Held until the committed projection arrives (the window root
            // lets go of it then), so the handles do not jump back.
            PreviewStore.held_transform_committed = true;
        } else if (panel.live_transform_sent) {
            EditorStore.on_preview_override_cleared(t);
            PreviewStore.held_transform_active = false;
            PreviewStore.held_transform_committed = false;
        }
        panel.drag_mode = 0;
        panel.press_zone = 0;
        panel.live_transform_sent = false;
    }

    function wheel(x: real, y: real, delta: point, modifiers: int) {
        AppState.focus_request = AppState.focus_request + 1;
        if (EditorRules.preview_wheel_zooms(modifiers)) {
            panel.zoom_to(x, y, EditorRules.preview_wheel_zoom(PreviewStore.zoom, delta.y));
            return;
        }
        panel.apply_view(PreviewBackend.pan_view(panel.canvas_width, panel.canvas_height, panel.viewport_width,
                                                 panel.viewport_height, PreviewStore.zoom, PreviewStore.pan_x,
                                                 PreviewStore.pan_y, delta.x, delta.y));
    }

    // A viewport of another size re-clamps the view at once; a new canvas
    // alone waits for the next view change.
    property real seen_viewport_width: -1
    property real seen_viewport_height: -1
    onViewport_widthChanged: {
        if (panel.viewport_width !== panel.seen_viewport_width) {
            panel.seen_viewport_width = panel.viewport_width;
            panel.reclamp();
        }
    }
    onViewport_heightChanged: {
        if (panel.viewport_height !== panel.seen_viewport_height) {
            panel.seen_viewport_height = panel.viewport_height;
            panel.reclamp();
        }
    }

    color: look.panel_background
    radius: look.radius_md
    border.width: 0
    clip: true

    PanelHeader {
        id: header

        width: panel.width
        radius: panel.look.radius_md
        title: qsTr("Preview")
    }

    Item {
        id: viewport_box

        x: panel.look.space_md
        y: header.height
        width: Math.max(0, panel.width - 2 * panel.look.space_md)
        height: Math.max(0, panel.height - header.height - panel.look.space_xl - transport.height
                         - panel.look.space_md)

        Item {
            id: viewport

            anchors.fill: parent
            clip: true

            PreviewFrameItem {
                id: frame_image

                objectName: "preview_frame_item"
                width: panel.fit_width * PreviewStore.zoom
                height: panel.fit_height * PreviewStore.zoom
                x: (viewport.width - width) * 0.5 + PreviewStore.pan_x
                y: (viewport.height - height) * 0.5 + PreviewStore.pan_y
                Accessible.role: Accessible.Graphic
            }

            MouseArea {
                id: canvas_area

                readonly property int hover_zone: containsMouse ? panel.zone_at(mouseX, mouseY) : 0

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                hoverEnabled: true
                cursorShape: EditorRules.preview_cursor(panel.panning, panel.drag_mode, containsMouse, hover_zone,
                                                        panel.press_zone)
                onPressed: mouse => panel.press(mouse.x, mouse.y, mouse.button, mouse.modifiers)
                onPositionChanged: mouse => {
                    if (pressed)
                        panel.move(mouse.x, mouse.y);
                }
                onReleased: mouse => panel.release(mouse.button)
                onCanceled: panel.cancel()
                onWheel: event => {
                    panel.wheel(event.x, event.y, PreviewRules.wheel_pixels(event.angleDelta, event.pixelDelta),
                                event.modifiers);
                    event.accepted = true;
                }
            }

            PreviewOverlays {
                id: overlays

                anchors.fill: parent
                box: panel.selection_box
                resolution: panel.drag_resolution
                show_vertical_guide: panel.show_vertical_guide
                show_horizontal_guide: panel.show_horizontal_guide
                show_rotation_readout: panel.show_rotation_readout
            }

            // Two fingers zoom about their centre; the rotation is not used.
            Item {
                anchors.fill: parent

                PinchHandler {
                    id: pinch

                    target: null
                    onActiveChanged: {
                        if (active)
                            panel.pinch_start_zoom = PreviewStore.zoom;
                    }
                    onActiveScaleChanged: {
                        if (active)
                            panel.zoom_to(pinch.centroid.position.x, pinch.centroid.position.y,
                                          panel.pinch_start_zoom * pinch.activeScale);
                    }
                }
            }
        }
    }

    PreviewTransport {
        id: transport

        x: panel.look.space_md
        y: viewport_box.y + viewport_box.height + panel.look.space_xl
        width: viewport_box.width
        height: 30
        playhead_text: TimelineLib.format_timecode(TimelineActions.shown_playhead, panel.sequence.fps_num,
                                                   panel.sequence.fps_den, panel.sequence.drop_frame)
        duration_text: TimelineLib.format_timecode(panel.duration.ticks, panel.duration.rate_num,
                                                   panel.duration.rate_den, panel.sequence.drop_frame)
    }
}
