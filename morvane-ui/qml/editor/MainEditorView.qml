import QtQuick
import Morvane

// The editor screen while a project is open: the title bar over a row of
// library, preview, inspector and (while open) the assistant, with the
// timeline below. The grips change the four sizes; the window root keeps
// them (linked two-way) so they survive this view being rebuilt. Every
// placement comes from EditorRules.layout; only the preview and the panel
// row take up changes of the window size. The values the panels read
// (the library's tabs, project information, edge auto-scroll) are set up
// here as well.
Item {
    id: view

    property real library_width: 350
    property real inspector_width: 350
    property real agent_panel_width: 350
    property real timeline_height: 400

    readonly property theme look: AppStore.theme
    readonly property editor_layout layout: EditorRules.layout(view.width, view.height, view.library_width,
                                                               view.inspector_width, view.agent_panel_width,
                                                               view.shown_timeline_height,
                                                               AppState.agent_panel_open, look.header_height,
                                                               look.space_sm, look.split_grip_width)

    // ---- Least sizes.
    readonly property LibraryPanel library_panel: library_frame.content.item as LibraryPanel
    readonly property PreviewPanel preview_panel: preview_frame.content.item as PreviewPanel
    readonly property AgentColumn agent: agent_column.item as AgentColumn
    // The panel row's least height: the library's (its sections), the
    // preview's, and the assistant's while it is open (its provider hint and
    // prompt area stay whole). The inspector scrolls.
    readonly property real row_minimum_height: Math.max(view.library_panel ? view.library_panel.minimum_height : 0,
                                                        view.preview_panel ? view.preview_panel.minimum_height : 0,
                                                        view.agent ? view.agent.minimum_height : 0)
    // The timeline keeps the height the user gave it while the window holds
    // it above the panel row's least height; in a shorter window it gives
    // way, down to its own minimum.
    readonly property real shown_timeline_height: Math.min(view.timeline_height, Math.max(
        look.timeline_min_height,
        view.height - look.header_height - view.row_minimum_height - look.split_grip_width - look.space_sm))
    // The least size of the screen: the side columns at their least width,
    // the preview at its own minimum, the timeline at its least height, and
    // the margins and grips between them.
    readonly property real minimum_width: 2 * look.space_sm + 2 * (look.panel_min_width + look.split_grip_width)
                                          + (view.preview_panel ? view.preview_panel.minimum_width : 0)
                                          + (AppState.agent_panel_open ? look.split_grip_width + look.panel_min_width
                                                                       : 0)
    readonly property real minimum_height: look.header_height + view.row_minimum_height + look.split_grip_width
                                           + look.timeline_min_height + look.space_sm

    readonly property alias title_bar: title_bar
    readonly property alias panel_row: panel_row
    readonly property alias library_frame: library_frame
    readonly property alias lead_grip: lead_grip
    readonly property alias preview_frame: preview_frame
    readonly property alias trail_grip: trail_grip
    readonly property alias inspector_frame: inspector_frame
    readonly property alias agent_column: agent_column
    readonly property alias timeline_grip: timeline_grip
    readonly property alias timeline_frame: timeline_frame
    readonly property alias auto_scroll_timer: auto_scroll_timer

    // ---- Panel set-up: what the panels will show.
    readonly property var library_tabs: [
        { label: qsTr("Media"), key: "media" },
        { label: qsTr("Audio"), key: "audio" },
        { label: qsTr("Text"), key: "text" },
        { label: qsTr("Stickers"), key: "stickers" },
        { label: qsTr("Effects"), key: "effects" },
        { label: qsTr("Transitions"), key: "transitions" }
    ]
    readonly property bool clip_selected: TimelineStore.primary_clip_id !== ""
    readonly property var project_info_rows: EditorRules.project_info_rows(EditorStore.project,
                                                                           EditorStore.project_name,
                                                                           EditorStore.project_path)

    // ---- Timeline wiring.
    // Set by the timeline panel's pointer handling: the step per tick it asks
    // for, whether edge scrolling runs, and its scroll limits.
    readonly property TimelinePanel timeline_panel: timeline_frame.content.item as TimelinePanel
    property real auto_scroll_dx: view.timeline_panel ? view.timeline_panel.autoscroll_dx : 0
    property real auto_scroll_dy: view.timeline_panel ? view.timeline_panel.autoscroll_dy : 0
    property bool auto_scroll_running: view.timeline_panel ? view.timeline_panel.autoscroll_running : false
    property real min_scroll_x: view.timeline_panel ? view.timeline_panel.min_scroll_x : 0
    property real min_scroll_y: view.timeline_panel ? view.timeline_panel.min_scroll_y : 0
    // The sideways step the last tick applied.
    property real auto_scroll_step_x: 0

    // One edge-scroll step; a drag or trim in progress moves back by the
    // applied step so the clip stays under the pointer.
    function auto_scroll_tick() {
        const s = TimelineViewState;
        const r = EditorRules.auto_scroll_tick(s.scroll_x, s.scroll_y, view.auto_scroll_dx, view.auto_scroll_dy,
                                               view.min_scroll_x, view.min_scroll_y, s.drag_dx, s.drag_dy,
                                               s.trim_dx, s.drag_clip_id !== "", s.trim_clip_id !== "");
        view.auto_scroll_step_x = r.step_x;
        s.scroll_x = r.scroll_x;
        s.scroll_y = r.scroll_y;
        s.drag_dx = r.drag_dx;
        s.drag_dy = r.drag_dy;
        s.trim_dx = r.trim_dx;
    }

    Timer {
        id: auto_scroll_timer

        interval: 16
        repeat: true
        running: view.auto_scroll_running
        onTriggered: view.auto_scroll_tick()
    }

    TitleBar {
        id: title_bar

        objectName: "title_bar"
        width: view.width
    }

    Item {
        id: panel_row

        x: view.layout.row_x
        y: view.layout.row_y
        width: view.layout.row_width
        height: view.layout.row_height

        PanelFrame {
            id: library_frame

            x: view.layout.library_x
            width: view.layout.library_width
            height: panel_row.height
            content.objectName: "library_panel"
            content.sourceComponent: LibraryPanel {}
        }
        // The panel gets its tabs as it is built, before it watches its strip.
        Connections {
            target: library_frame.content
            function onLoaded() {
                (library_frame.content.item as LibraryPanel).tabs = view.library_tabs;
            }
        }
        HSplitGripLead {
            id: lead_grip

            x: view.layout.lead_grip_x
            height: panel_row.height
            value: view.library_width
            onValueChanged: view.library_width = value
        }
        PanelFrame {
            id: preview_frame

            x: view.layout.preview_x
            width: view.layout.preview_width
            height: panel_row.height
            content.objectName: "preview_panel"
            content.sourceComponent: PreviewPanel {}
        }
        HSplitGripTrail {
            id: trail_grip

            x: view.layout.trail_grip_x
            height: panel_row.height
            panel_width: view.inspector_width
            onPanel_widthChanged: view.inspector_width = panel_width
        }
        PanelFrame {
            id: inspector_frame

            x: view.layout.inspector_x
            width: view.layout.inspector_width
            height: panel_row.height
            content.objectName: "inspector_panel"
            content.sourceComponent: InspectorPanel {}
        }
        // The assistant's grip and column exist only while it is open; the
        // width starts from the window's and goes back to it when dragged.
        Loader {
            id: agent_column

            active: AppState.agent_panel_open
            x: view.layout.agent_grip_x
            width: view.look.split_grip_width + view.layout.agent_width
            height: panel_row.height
            sourceComponent: AgentColumn {}
            onLoaded: {
                const column = agent_column.item as AgentColumn;
                column.panel_width = view.agent_panel_width;
                column.panel_widthChanged.connect(() => view.agent_panel_width = column.panel_width);
            }
        }
    }

    VSplitGripTimeline {
        id: timeline_grip

        x: view.layout.row_x
        y: view.layout.timeline_grip_y
        width: view.layout.row_width
        value: view.timeline_height
        shown_value: view.layout.timeline_height
        onValueChanged: view.timeline_height = value
    }
    PanelFrame {
        id: timeline_frame

        x: view.layout.row_x
        y: view.layout.timeline_y
        width: view.layout.row_width
        height: view.layout.timeline_height
        content.objectName: "timeline_panel"
        content.sourceComponent: TimelinePanel {}
    }
    Binding {
        target: inspector_frame.content.item
        property: "project_fields"
        value: view.project_info_rows
        when: inspector_frame.content.item !== null
    }
    Binding {
        target: view.timeline_panel
        property: "window_pos"
        value: Qt.point(view.x + timeline_frame.x, view.y + timeline_frame.y)
        when: view.timeline_panel !== null
    }
}
