pragma Singleton
import QtQuick

// The timeline panel's own view state: the clip drag and trim in progress,
// the marquee, the pointer and the scroll position. Only the interface reads
// and writes it.
QtObject {
    id: view_state

    property real drag_dx: 0
    property real drag_dy: 0
    property bool drag_drop_requested: false
    property bool drag_group_active: false
    property string drag_clip_id: ""
    property color drag_color: "transparent"
    property int drag_duration_ticks: 0
    property string drag_label: ""
    property int drag_start_tick: 0
    property string drag_track_id: ""
    property int drag_track_index: 0
    // The pointer has left a click's distance of the press: the move is a
    // drag until released, and only a drag may edge-scroll the view.
    property bool drag_travelled: false
    property bool marquee_active: false
    property real marquee_anchor_x: 0
    property real marquee_anchor_y: 0
    property real marquee_current_x: 0
    property real marquee_current_y: 0
    property real pointer_window_x: 0
    property real pointer_window_y: 0
    property real scroll_x: 0
    property real scroll_y: 0
    property real trim_dx: 0
    property bool trim_drop_requested: false
    property string trim_clip_id: ""
    property color trim_color: "transparent"
    property int trim_duration_ticks: 0
    property bool trim_left_edge: false
    property int trim_track_index: 0
    property string trim_track_id: ""
    // As drag_travelled, for the trim.
    property bool trim_travelled: false
    property real viewport_width: 0

    // Back to idle after a clip move ends, committed or not.
    function reset_drag() {
        view_state.drag_track_id = "";
        view_state.drag_clip_id = "";
        view_state.drag_group_active = false;
        view_state.drag_travelled = false;
        view_state.drag_dx = 0;
        view_state.drag_dy = 0;
        view_state.drag_drop_requested = false;
    }

    // Back to idle after a trim ends, committed or not.
    function reset_trim() {
        view_state.trim_track_id = "";
        view_state.trim_clip_id = "";
        view_state.trim_travelled = false;
        view_state.trim_dx = 0;
        view_state.trim_drop_requested = false;
    }
}
