import QtQuick
import Morvane

// The editor screen with a timeline gesture held where the screen's name
// says: a clip drag, a trim, a marquee or a group drag that cannot land.
// The gesture starts from the fixture's clips, as a press on them would: the
// bottom track holds two titles, the locked one above it two overlays.
EditorScreen {
    id: screen

    property string screen_name
    property bool held: false

    agent_open: false

    function clip_at(track_index: int, clip_index: int): var {
        return EditorStore.project.sequence.tracks[track_index].clips[clip_index];
    }

    function hold_drag(track_index: int, clip: var, dx: real, dy: real) {
        const s = TimelineViewState;
        const track = EditorStore.project.sequence.tracks[track_index];
        s.drag_group_active = TimelineStore.selection_ids.length > 1;
        s.drag_track_id = track.id;
        s.drag_track_index = track_index;
        s.drag_start_tick = clip.timeline.start.value;
        s.drag_duration_ticks = clip.timeline.duration.value;
        s.drag_color = track.color;
        s.drag_label = clip.name;
        s.drag_dx = dx;
        s.drag_dy = dy;
        s.drag_clip_id = clip.id;
    }

    // The screen's name and the fixture's rows may arrive after the screen
    // is built.
    function hold() {
        const s = TimelineViewState;
        const tracks = EditorStore.project.sequence.tracks;
        if (screen.held || screen.screen_name === "" || tracks.length < 4)
            return;
        screen.held = true;
        if (screen_name === "overlays_drag") {
            hold_drag(3, clip_at(3, 1), 100, -24);
        } else if (screen_name === "overlays_trim") {
            const clip = clip_at(3, 0);
            s.trim_track_id = tracks[3].id;
            s.trim_track_index = 3;
            s.trim_left_edge = false;
            s.trim_duration_ticks = clip.timeline.duration.value;
            s.trim_color = tracks[3].color;
            s.trim_dx = -40;
            s.trim_clip_id = clip.id;
        } else if (screen_name === "overlays_marquee") {
            s.marquee_anchor_x = 420;
            s.marquee_anchor_y = 320;
            s.marquee_current_x = 60;
            s.marquee_current_y = 190;
            s.marquee_active = true;
        } else if (screen_name === "overlays_group_invalid") {
            TimelineStore.selection_ids = [clip_at(3, 0).id, clip_at(2, 0).id];
            hold_drag(3, clip_at(3, 0), 60, -30);
        }
    }

    Component.onCompleted: screen.hold()
    onScreen_nameChanged: screen.hold()

    Connections {
        target: EditorStore

        function onProject_changed() {
            screen.hold();
        }
    }
}
