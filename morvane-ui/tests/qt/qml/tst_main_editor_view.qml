import QtQuick
import QtTest
import Morvane

// The editor screen in a 1600 x 1000 window: its layout, the three grips
// with their clamps and the sizes kept across a rebuild, the assistant
// column, the title bar (its row, labels, File menu enablement, caption
// buttons, double-click) and the timeline panel's values as the screen
// hosts it.
Item {
    id: top

    width: 1600
    height: 1000

    // Stands in for the window root, which keeps the sizes across rebuilds.
    QtObject {
        id: sizes

        property real library: 350
        property real inspector: 350
        property real agent: 350
        property real timeline: 400
    }

    Component {
        id: view_component

        MainEditorView {
            width: 1600
            height: 1000
            library_width: sizes.library
            inspector_width: sizes.inspector
            agent_panel_width: sizes.agent
            timeline_height: sizes.timeline
            onLibrary_widthChanged: sizes.library = library_width
            onInspector_widthChanged: sizes.inspector = inspector_width
            onAgent_panel_widthChanged: sizes.agent = agent_panel_width
            onTimeline_heightChanged: sizes.timeline = timeline_height
        }
    }

    // The window's frames, counted while a test plays.
    SignalSpy {
        id: swaps

        signalName: "frameSwapped"
    }

    TestCase {
        id: test

        property MainEditorView view

        name: "MainEditorView"
        when: windowShown

        function initTestCase() {
            call_log.install();
            call_log.install_timeline();
            call_log.install_clip_gestures();
        }

        function init() {
            AppState.agent_panel_open = false;
            AppState.native_window_buttons = false;
            test.view = view_component.createObject(top);
            verify(test.view);
            call_log.take();
        }

        function cleanup() {
            test.view.destroy();
            test.view = null;
            sizes.library = 350;
            sizes.inspector = 350;
            sizes.agent = 350;
            sizes.timeline = 400;
            AppState.agent_panel_open = true;
            AppState.native_window_buttons = false;
            AppState.canvas_dialog_open = false;
            AppState.export_dialog_open = false;
            AppState.settings_open = false;
            ExportBackend.running = false;
            call_log.publish_recent([]);
            ExportBackend.progress = 0;
            EditorStore.dirty = false;
            EditorStore.has_path = false;
            EditorStore.project_name = "";
            TimelineStore.zoom = 1;
            TimelineStore.snapping = true;
            TimelineViewState.scroll_x = 0;
            TimelineViewState.scroll_y = 0;
            TimelineViewState.drag_dx = 0;
            TimelineViewState.drag_clip_id = "";
            TimelineViewState.trim_dx = 0;
            TimelineViewState.trim_clip_id = "";
            TimelineStore.selection_ids = [];
            AppState.drag_pointer_x = 0;
            AppState.drag_pointer_y = 0;
            call_log.reset_project();
            if (WindowBackend.maximized)
                WindowBackend.toggle_maximize();
            call_log.take();
        }

        // While playing, a new playhead position waits for the frame asked
        // for it: the picture, the preview's timecode and the timeline's
        // playhead line change together, so the window draws once per
        // delivered frame instead of once for the playhead and once for the
        // frame. At rest a move shows at once.
        function test_playback_draws_once_per_delivered_frame() {
            call_log.publish_rate(10, 1, false);  // the longest wait for a frame, 100 ms
            const time = findChild(test.view, "playhead_time");
            const line = test.view.timeline_panel.playhead_line;
            verify(time);
            verify(line);
            const timecode = tick => TimelineLib.format_timecode(tick, 10, 1, false);
            TimelineStore.playhead = 0;
            TimelineStore.playing = true;
            swaps.target = top.Window.window;
            wait(100);  // the play button's change is drawn
            swaps.clear();
            for (let tick = 1; tick <= 4; ++tick) {
                TimelineStore.playhead = tick;  // the clock's step, which asks for the frame
                wait(30);
                compare(time.text, timecode(tick - 1), "the timecode waits for the frame");
                compare(swaps.count, tick - 1, "nothing is drawn before the frame");
                call_log.publish_frame(16, 9, tick % 2 ? "#FF0000" : "#0000FF");
                compare(time.text, timecode(tick));
                compare(line.x, tick * TimelineStore.zoom);
                tryCompare(swaps, "count", tick);
            }
            wait(150);
            compare(swaps.count, 4, "one window frame per delivered frame");

            TimelineStore.playing = false;
            for (const tick of [9, 3]) {
                TimelineStore.playhead = tick;
                compare(time.text, timecode(tick));
                compare(line.x, tick * TimelineStore.zoom);
            }
            swaps.target = null;
            TimelineStore.playhead = 0;
        }

        function window_x(item) {
            return item.mapToItem(null, 0, 0).x;
        }
        function window_rect(item) {
            const p = item.mapToItem(null, 0, 0);
            return [p.x, p.y, item.width, item.height];
        }

        function test_default_layout_at_1600x1000() {
            const v = test.view;
            compare(v.title_bar.height, 40);
            compare(window_x(v.library_frame), 8);
            compare(v.library_frame.width, 350);
            compare(v.preview_frame.width, 1600 - 726);
            compare(window_x(v.preview_frame), 8 + 355);
            compare(window_x(v.inspector_frame), 8 + 1234);
            compare(v.panel_row.y, 40);
            compare(v.panel_row.height, 547);
            compare(v.timeline_grip.y, 587);
            compare(v.timeline_frame.y, 592);
            compare(v.timeline_frame.height, 400);
            compare(v.agent_column.item, null);
            compare(v.library_frame.radius, AppStore.theme.radius_md);
        }

        function test_agent_column_comes_and_goes_with_the_flag() {
            const v = test.view;
            AppState.agent_panel_open = true;
            verify(v.agent_column.item !== null);
            compare(v.preview_frame.width, 874 - 355);
            compare(window_x(v.agent_column.item) + v.agent_column.item.width, 1600 - 8);
            AppState.agent_panel_open = false;
            compare(v.agent_column.item, null);
            compare(v.preview_frame.width, 874);
        }

        function test_grips_clamp_data() {
            return [
                { tag: "lead +100", grip: "lead_grip", dx: 100, dy: 0, size: "library", expected: 450 },
                { tag: "lead +600 stops at 800", grip: "lead_grip", dx: 600, dy: 0, size: "library", expected: 800 },
                { tag: "lead -600 stops at 350", grip: "lead_grip", dx: -600, dy: 0, size: "library", expected: 350 },
                { tag: "trail -100", grip: "trail_grip", dx: -100, dy: 0, size: "inspector", expected: 450 },
                { tag: "timeline up 50", grip: "timeline_grip", dx: 0, dy: -50, size: "timeline", expected: 450 },
                { tag: "timeline down 200 stops at 230", grip: "timeline_grip", dx: 0, dy: 200, size: "timeline",
                  expected: 230 },
            ];
        }

        function test_grips_clamp(data) {
            const grip = test.view[data.grip];
            const pressed = grip.mapToItem(null, grip.width / 2, grip.height / 2);
            mousePress(grip, grip.width / 2, grip.height / 2, Qt.LeftButton);
            let p = grip.mapFromItem(null, pressed.x + data.dx / 2, pressed.y + data.dy / 2);
            mouseMove(grip, p.x, p.y, -1, Qt.LeftButton);
            p = grip.mapFromItem(null, pressed.x + data.dx, pressed.y + data.dy);
            mouseMove(grip, p.x, p.y, -1, Qt.LeftButton);
            mouseRelease(grip, p.x, p.y, Qt.LeftButton);
            compare(sizes[data.size], data.expected);
        }

        function test_sizes_survive_a_rebuild() {
            const grip = test.view.lead_grip;
            mousePress(grip, 2, 100, Qt.LeftButton);
            mouseMove(grip, 52, 100, -1, Qt.LeftButton);
            mouseRelease(grip, 52, 100, Qt.LeftButton);
            compare(sizes.library, 400);
            test.view.destroy();
            test.view = view_component.createObject(top);
            compare(test.view.library_frame.width, 400);
            compare(test.view.preview_frame.width, 874 - 50);
        }

        function test_hover_without_press_changes_nothing() {
            mouseMove(test.view.lead_grip, 2, 100);
            mouseMove(test.view.lead_grip, 4, 120);
            compare(sizes.library, 350);
        }

        function test_export_label_data() {
            return [
                { tag: "idle", running: false, progress: 0.5, label: "Export" },
                { tag: "0.125", running: true, progress: 0.125, label: "Exporting 13%" },
                { tag: "above 1", running: true, progress: 1.5, label: "Exporting 100%" },
                { tag: "negative", running: true, progress: -1, label: "Exporting 0%" },
            ];
        }

        function test_export_label(data) {
            ExportBackend.running = data.running;
            ExportBackend.progress = data.progress;
            compare(test.view.title_bar.export_label, data.label);
            mouseClick(test.view.title_bar.export_button);
            verify(AppState.export_dialog_open);
        }

        function test_assistant_button_toggles_the_column() {
            const bar = test.view.title_bar;
            compare(bar.assistant_label, "Assistant");
            mouseClick(bar.assistant_button);
            verify(AppState.agent_panel_open);
            compare(bar.assistant_label, "Hide Assistant");
            verify(test.view.agent_column.item !== null);
            mouseClick(bar.assistant_button);
            verify(!AppState.agent_panel_open);
        }

        function test_file_menu_enablement_data() {
            return [
                { tag: "saved, unchanged", dirty: false, has_path: true, save: false },
                { tag: "saved, changed", dirty: true, has_path: true, save: true },
                { tag: "never saved", dirty: false, has_path: false, save: true },
            ];
        }

        function test_file_menu_enablement(data) {
            const bar = test.view.title_bar;
            EditorStore.dirty = data.dirty;
            EditorStore.has_path = data.has_path;
            compare(bar.save_enabled, data.save);
            compare(EditorStore.recent_projects.count, 0);
            verify(!bar.open_recent_enabled);
            verify(!bar.recent_menu.enabled);
            mouseClick(bar.file_button);
            tryVerify(() => bar.file_menu.opened);
            compare(bar.file_menu.count, 8);
            const save = bar.file_menu.itemAt(4);
            compare(save.text, "Save");
            compare(save.enabled, data.save);
            const recent = bar.file_menu.itemAt(2);
            compare(recent.text, "Open Recent");
            verify(!recent.enabled);
            compare(bar.file_menu.y, bar.file_button.height);
            bar.file_menu.close();
        }

        function test_file_menu_actions() {
            const bar = test.view.title_bar;
            const actions = [[0, "new"], [1, "open"], [5, "save(as)"]];
            for (const [index, call] of actions) {
                bar.open_file_menu();
                tryVerify(() => bar.file_menu.opened);
                bar.file_menu.itemAt(index).triggered();
                compare(call_log.take(), [call]);
                bar.file_menu.close();
            }
            bar.open_file_menu();
            bar.file_menu.itemAt(7).triggered();
            verify(AppState.canvas_dialog_open);
            bar.file_menu.close();
        }

        function test_open_recent_follows_the_list() {
            const bar = test.view.title_bar;
            call_log.publish_recent(["/a/one.morvane", "/b/two.morvane"]);
            verify(bar.open_recent_enabled);
            verify(bar.recent_menu.enabled);
            compare(bar.recent_menu.count, 2);
            compare(bar.recent_menu.itemAt(0).text, "one");
            compare(bar.recent_menu.itemAt(1).text, "two");
            bar.recent_menu.itemAt(1).triggered();
            compare(call_log.take(), ["open_recent(/b/two.morvane)"]);
            call_log.publish_recent(["/b/two.morvane"]);
            compare(bar.recent_menu.count, 1);
            compare(bar.recent_menu.itemAt(0).text, "two");
            call_log.publish_recent([]);
            compare(bar.recent_menu.count, 0);
            verify(!bar.recent_menu.enabled);
        }

        function test_caption_buttons() {
            const bar = test.view.title_bar;
            const buttons = bar.caption_buttons.item;
            verify(buttons !== null);
            compare(buttons.width, 3 * 44 + 2 * 8);
            compare(window_x(buttons.close_button) + 44, 1600);
            compare(buttons.maximise_button.glyph, "\u25A1");
            mouseDoubleClickSequence(bar, 400, 20);
            compare(call_log.take(), ["toggle_maximize"]);
            compare(buttons.maximise_button.glyph, "\u2750");
            mouseClick(buttons.maximise_button);
            compare(buttons.maximise_button.glyph, "\u25A1");
            mouseClick(buttons.minimise_button);
            mouseClick(buttons.close_button);
            compare(call_log.take(), ["toggle_maximize", "minimize", "close"]);
            // A press released outside does not click.
            mousePress(buttons.close_button, 10, 10);
            mouseMove(buttons.close_button, -30, 10, -1, Qt.LeftButton);
            mouseRelease(buttons.close_button, -30, 10);
            compare(call_log.take(), []);
            AppState.native_window_buttons = true;
            compare(bar.caption_buttons.item, null);
            // The window manager draws its buttons outside the window.
            compare(window_x(bar.logo), 10);
        }

        function test_window_drag_threshold() {
            const bar = test.view.title_bar;
            mousePress(bar, 400, 20);
            mouseMove(bar, 402, 20, -1, Qt.LeftButton);
            compare(call_log.take(), []);
            mouseMove(bar, 403, 20, -1, Qt.LeftButton);
            compare(call_log.take(), ["begin_move"]);
            mouseRelease(bar, 403, 20);
        }

        function test_title_text() {
            const bar = test.view.title_bar;
            EditorStore.project_name = "cut";
            compare(bar.title_text.text, "cut");
            EditorStore.dirty = true;
            compare(bar.title_text.text, "\u25CF cut");
            compare(bar.title_text.x, (1600 - bar.title_text.width) / 2);
        }

        // The row of the title bar, left to right, 8 px between every two
        // cells (the drawn caption buttons too): the brand, a gap, File, the
        // free space, the assistant toggle, a gap, settings, a gap, Export, a
        // 10 px gap and, where the platform draws none, the caption buttons
        // flush with the right edge. The text buttons are 26 high, centred
        // in the 40 px bar; the caption buttons are as high as the bar.
        function test_title_bar_row_data() {
            return [
                { tag: "drawn caption buttons", native: false, lead: 10, export_end: 1600 - 3 * 44 - 2 * 8 - 26 },
                { tag: "the window manager's buttons", native: true, lead: 10, export_end: 1600 - 26 },
            ];
        }
        function test_title_bar_row(data) {
            AppState.native_window_buttons = data.native;
            const bar = test.view.title_bar;
            waitForRendering(bar);
            // The layout gives whole pixels to cells whose natural width is
            // not one.
            const near = (actual, expected, what) => fuzzyCompare(actual, expected, 1, what);
            const end = item => window_x(item) + item.width;
            const file = bar.file_button;
            const assistant = bar.assistant_button;
            const settings = bar.settings_button;
            const export_button = bar.export_button;
            compare(window_x(bar.logo), data.lead);
            near(bar.logo.width, 18 + 8 + bar.logo.children[1].implicitWidth, "brand");
            near(window_x(file), end(bar.logo) + 8 + 8 + 8, "File");
            near(file.width, file.children[0].implicitWidth + 32, "File width");
            near(export_button.width, export_button.children[0].implicitWidth + 32, "Export width");
            compare(end(export_button), data.export_end);
            compare(window_rect(settings), [window_x(export_button) - 3 * 8 - 30, 7, 30, 26]);
            compare(end(assistant), window_x(settings) - 3 * 8);
            for (const button of [file, assistant, export_button])
                compare([button.mapToItem(null, 0, 0).y, button.height], [7, 26]);
            if (data.native) {
                compare(bar.caption_buttons.item, null);
            } else {
                const captions = bar.caption_buttons.item;
                const expected = [[captions.minimise_button, 1600 - 3 * 44 - 2 * 8],
                                  [captions.maximise_button, 1600 - 2 * 44 - 8],
                                  [captions.close_button, 1600 - 44]];
                for (const [button, x] of expected)
                    compare(window_rect(button), [x, 0, 44, 40]);
                compare(window_x(captions.minimise_button) - 8 - 10 - 8, data.export_end);
            }
            // A wider toggle label takes its room from the free space only.
            const file_x = window_x(file);
            const assistant_end = end(assistant);
            const narrow = assistant.width;
            mouseClick(assistant);
            compare(bar.assistant_label, "Hide Assistant");
            tryVerify(() => assistant.width > narrow);
            waitForRendering(bar);
            compare(window_x(bar.logo), data.lead);
            compare(window_x(file), file_x);
            compare(end(assistant), assistant_end);
            compare(end(export_button), data.export_end);
        }

        // The timeline panel's own values as this screen hosts it, used
        // through the pointer: a clip dragged near the end of the clip
        // before it snaps onto it by the panel's distance at this zoom, not
        // with snapping off, and a drag one row down lands on the next
        // track. Rows: V1 a (0+100), b (200+100); V2 c (600+50); A1 and V3
        // empty (V3, not V2, is the main track, which packs); 2 px a tick.
        function test_timeline_panel_drag_values_data() {
            return [
                { tag: "snapped onto the end before it", snapping: true, to_tick: 103, rows: 0, snap: 5,
                  calls: ["moved(b,1,100,0,overwrite)"] },
                { tag: "snapping off", snapping: false, to_tick: 103, rows: 0, snap: 0,
                  calls: ["moved(b,1,103,0,overwrite)"] },
                { tag: "one row down", snapping: true, to_tick: 225, rows: 1, snap: 5,
                  calls: ["moved(b,2,225,1,overwrite)"] },
            ];
        }
        function test_timeline_panel_drag_values(data) {
            TimelineStore.zoom = 2;
            TimelineStore.snapping = data.snapping;
            call_log.publish_timeline([
                { id: "1", name: "V1", kind: 0, clips: [{ id: "a", name: "Clip a", start: 0, duration: 100 },
                                                        { id: "b", name: "Clip b", start: 200, duration: 100 }] },
                { id: "2", name: "V2", kind: 0, clips: [{ id: "c", name: "Clip c", start: 600, duration: 50 }] },
                { id: "3", name: "A1", kind: 1, clips: [] },
                { id: "4", name: "V3", kind: 0, clips: [] }
            ], []);
            const panel = test.view.timeline_panel;
            waitForRendering(panel);
            compare(panel.snap_ticks, data.snap);
            const b = panel.lanes.itemAt(0).clips.itemAt(1);
            const p = b.mapToItem(top, b.width / 2, b.height / 2);
            const dx = (data.to_tick - 200) * 2;
            const dy = data.rows * panel.row_pitch;
            mousePress(top, p.x, p.y);
            mouseMove(top, p.x + dx / 2, p.y + dy / 2);
            mouseMove(top, p.x + dx, p.y + dy);
            compare(panel.drag_target_row, data.rows);
            compare(call_log.take(), []);
            mouseRelease(top, p.x + dx, p.y + dy);
            compare(call_log.take(), data.calls);
        }

        // A library drag counts as over the timeline anywhere inside the
        // panel's frame, which the screen gives in window coordinates.
        function test_library_pointer_over_the_timeline_data() {
            // The frame spans window x 8..1592 and y 592..992.
            return [
                { tag: "just inside the top-left corner", x: 9, y: 593, inside: true },
                { tag: "just above", x: 9, y: 591, inside: false },
                { tag: "just left of it", x: 7, y: 593, inside: false },
                { tag: "just inside the bottom-right corner", x: 1591, y: 991, inside: true },
                { tag: "over the preview", x: 500, y: 300, inside: false },
            ];
        }
        function test_library_pointer_over_the_timeline(data) {
            const panel = test.view.timeline_panel;
            compare(window_rect(test.view.timeline_frame), [8, 592, 1584, 400]);
            AppState.drag_pointer_x = data.x;
            AppState.drag_pointer_y = data.y;
            compare(panel.library_pointer_inside, data.inside);
        }

        function test_auto_scroll_compensates_the_drag() {
            const v = test.view;
            TimelineViewState.scroll_x = -496;
            TimelineViewState.drag_clip_id = "c1";
            TimelineViewState.drag_dx = 40;
            v.min_scroll_x = -500;
            v.auto_scroll_dx = -10;
            // The view takes 4 px and stops at its limit; the drag goes on
            // by the whole step each tick, past the pointer.
            v.auto_scroll_tick();
            compare(TimelineViewState.scroll_x, -500);
            compare(v.auto_scroll_step_x, -4);
            compare(TimelineViewState.drag_dx, 50);
            v.auto_scroll_tick();
            compare(v.auto_scroll_step_x, 0);
            compare(TimelineViewState.drag_dx, 60);
            // The 16 ms timer keeps the clip under the pointer while it runs.
            TimelineViewState.scroll_x = -100;
            compare(v.auto_scroll_timer.interval, 16);
            v.auto_scroll_running = true;
            tryVerify(() => TimelineViewState.scroll_x <= -130);
            v.auto_scroll_running = false;
            compare(TimelineViewState.drag_dx + TimelineViewState.scroll_x, 60 - 100);
            v.min_scroll_x = 0;
            v.auto_scroll_dx = 0;
        }

        function test_project_information_rows() {
            EditorStore.project_name = "cut";
            const rows = test.view.project_info_rows;
            compare(rows.length, 11);
            compare(rows[0].label, "Name");
            compare(rows[0].value, "cut");
            compare(rows[1].value, "Not saved");
            verify(!test.view.clip_selected);
        }

        // The inspector column shows the project inspector with these rows,
        // and follows a rename.
        function test_inspector_column_shows_the_project_rows() {
            EditorStore.project_name = "cut";
            const panel = test.view.inspector_frame.content.item as InspectorPanel;
            verify(panel);
            compare(panel.width, test.view.inspector_frame.width);
            const project = panel.project_inspector.item as ProjectInspector;
            verify(project);
            compare(project.fields, test.view.project_info_rows);
            EditorStore.project_name = "final cut";
            compare(project.fields[0].value, "final cut");
        }
    }
}
