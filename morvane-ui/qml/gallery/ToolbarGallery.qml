pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The timeline toolbar on its own at a wide and a narrow width, on the
// timeline panel's fill, for the screenshots. One state shows every look at
// once: Undo available and Redo not, nothing selected (Split, Delete and
// Unlink dimmed), Loop, Magnet and Link on, Snap off, and a zoom of one
// pixel per tick.
Rectangle {
    id: gallery

    readonly property theme look: AppStore.theme

    // Opening a project publishes the history flags afresh, so the state
    // goes in again after each new session.
    function show_fixture_state() {
        EditorStore.can_undo = true;
        EditorStore.can_redo = false;
        TimelineStore.looping = true;
        TimelineStore.magnet = true;
        TimelineStore.snapping = false;
        TimelineStore.linkage = true;
        TimelineStore.playhead = 95;
        TimelineStore.zoom = 1;
    }

    color: look.window_background
    Component.onCompleted: show_fixture_state()

    Connections {
        target: EditorStore

        function onSession_epochChanged() {
            gallery.show_fixture_state();
        }
    }

    component Panel: Rectangle {
        x: 20
        height: gallery.look.header_height
        radius: gallery.look.radius_md
        color: gallery.look.panel_background

        Toolbar {}
    }

    Panel {
        y: 20
        width: 1240
    }

    Panel {
        y: 80
        width: 980
    }
}
