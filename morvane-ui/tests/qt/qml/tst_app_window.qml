import QtQuick
import QtQuick.Window
import QtTest
import Morvane

// The window root as the program shows it: its children and their drawing
// order, the keyboard shortcuts (key presses delivered to the window), the
// playback timer, the change handlers, the palettes, the menu and the grip.
// `call_log` stands in for the shell and records every callback. The test
// case moves into the window it tests, so its key presses reach that window.
Item {
    id: top

    property AppWindow win

    Component {
        id: window_component

        AppWindow {}
    }

    Component {
        id: probe_component

        Rectangle {
            Component.onCompleted: test.probe_log.push("created")
            Component.onDestruction: test.probe_log.push("destroyed")
        }
    }

    Component {
        id: grip_component

        HSplitGripTrail {
            x: 900
            height: 200
        }
    }

    TestCase {
        id: test

        property var probe_log: []
        readonly property AppWindow win: top.win

        name: "AppWindow"
        when: windowShown

        function initTestCase() {
            call_log.install();
            top.win = window_component.createObject(null);
            test.parent = top.win.contentItem;
            top.win.requestActivate();
            tryVerify(() => top.win.active);
        }

        function cleanupTestCase() {
            test.parent = top;
            top.win.destroy();
        }

        function reset() {
            AppState.settings_open = false;
            AppState.confirm_delete_open = false;
            AppState.relink_dialog_open = false;
            AppState.export_dialog_open = false;
            AppState.canvas_dialog_open = false;
            AppState.library_drag_active = false;
            AppState.drag_over_target = false;
            AppState.fullscreen_preview = false;
            AppState.native_window_buttons = false;
            EditorStore.session_error = "";
            EditorStore.missing_media_count = 0;
            ExportBackend.running = false;
            TimelineStore.playing = false;
            TimelineStore.rate_num = 1;
            TimelineStore.looping = false;
            TimelineStore.playhead = 0;
            TimelineStore.range_in = -1;
            TimelineStore.range_out = -1;
            TimelineStore.selection_ids = [];
            TimelineStore.primary_clip_id = "";
            TimelineStore.primary_track_id = "";
            PreviewStore.held_transform_active = false;
            PreviewStore.held_transform_committed = false;
            AppStore.theme_index = 2;
            call_log.set_now_ms(0);
        }

        function init() {
            reset();
            AppState.close_pending = true;
            win.key_scope.forceActiveFocus();
            call_log.take();
        }

        function cleanup() {
            reset();
            AppState.close_pending = true;
        }

        function loader(name) {
            return findChild(win.content, name);
        }

        function apply_state(state) {
            for (const name in state) {
                const dot = name.indexOf(".");
                const global = { AppState: AppState, EditorStore: EditorStore, ExportBackend: ExportBackend,
                                 TimelineStore: TimelineStore }[name.substring(0, dot)];
                global[name.substring(dot + 1)] = state[name];
            }
        }

        // Each row: the globals before, the key, then the callbacks recorded
        // and the globals after. `editor` puts the editor on screen first.
        function test_keys_data() {
            const editor = { "AppState.close_pending": false };
            function on_editor(state) {
                return Object.assign({ "AppState.close_pending": false }, state);
            }
            return [
                { tag: "settings: escape saves, then closes", state: { "AppState.settings_open": true },
                  key: Qt.Key_Escape, calls: ["settings.save"], after: { "AppState.settings_open": false } },
                { tag: "settings: space does nothing", state: on_editor({ "AppState.settings_open": true }),
                  key: Qt.Key_Space, calls: [], after: { "TimelineStore.playing": false, "AppState.settings_open": true } },
                { tag: "launch: control+n starts a project", state: {}, key: Qt.Key_N, mods: Qt.ControlModifier,
                  calls: ["new"] },
                { tag: "launch: control+o opens", state: {}, key: Qt.Key_O, mods: Qt.ControlModifier, calls: ["open"] },
                { tag: "launch: plain n does nothing", state: {}, key: Qt.Key_N, calls: [] },
                { tag: "launch: space does not play", state: {}, key: Qt.Key_Space, calls: [],
                  after: { "TimelineStore.playing": false } },
                { tag: "message over launch: return clears it", state: { "EditorStore.session_error": "bad" },
                  key: Qt.Key_Return, calls: [], after: { "EditorStore.session_error": "" } },
                { tag: "message over editor: undo waits", state: on_editor({ "EditorStore.session_error": "bad" }),
                  key: Qt.Key_Z, mods: Qt.ControlModifier, calls: [], after: { "EditorStore.session_error": "bad" } },
                { tag: "confirm delete: escape closes", state: on_editor({ "AppState.confirm_delete_open": true }),
                  key: Qt.Key_Escape, calls: [], after: { "AppState.confirm_delete_open": false } },
                { tag: "relink: return closes", state: on_editor({ "AppState.relink_dialog_open": true }),
                  key: Qt.Key_Return, calls: [], after: { "AppState.relink_dialog_open": false } },
                { tag: "export running: escape keeps the dialog and the job",
                  state: on_editor({ "AppState.export_dialog_open": true, "ExportBackend.running": true }),
                  key: Qt.Key_Escape, calls: [],
                  after: { "AppState.export_dialog_open": true, "ExportBackend.running": true } },
                { tag: "export done: escape resets and closes",
                  state: on_editor({ "AppState.export_dialog_open": true, "ExportBackend.status_text": "done" }),
                  key: Qt.Key_Escape, calls: [],
                  after: { "AppState.export_dialog_open": false, "ExportBackend.status_text": "" } },
                { tag: "canvas: escape closes", state: on_editor({ "AppState.canvas_dialog_open": true }),
                  key: Qt.Key_Escape, calls: [], after: { "AppState.canvas_dialog_open": false } },
                { tag: "control+s saves", state: editor, key: Qt.Key_S, mods: Qt.ControlModifier,
                  calls: ["save(in place)"] },
                { tag: "control+shift+s saves as", state: editor, key: Qt.Key_S,
                  mods: Qt.ControlModifier | Qt.ShiftModifier, calls: ["save(as)"] },
                { tag: "control+z undoes", state: editor, key: Qt.Key_Z, mods: Qt.ControlModifier, calls: ["undo"] },
                { tag: "control+shift+z redoes", state: editor, key: Qt.Key_Z,
                  mods: Qt.ControlModifier | Qt.ShiftModifier, calls: ["redo"] },
                { tag: "control+v pastes at the playhead", state: on_editor({ "TimelineStore.playhead": 7 }),
                  key: Qt.Key_V, mods: Qt.ControlModifier, calls: ["paste(7)"] },
                { tag: "control+l toggles the loop", state: editor, key: Qt.Key_L, mods: Qt.ControlModifier,
                  calls: [], after: { "TimelineStore.looping": true } },
                { tag: "alt+x clears the range",
                  state: on_editor({ "TimelineStore.range_in": 10, "TimelineStore.range_out": 20 }),
                  key: Qt.Key_X, mods: Qt.AltModifier, calls: [],
                  after: { "TimelineStore.range_in": -1, "TimelineStore.range_out": -1 } },
                { tag: "alt+space plays like space", state: editor, key: Qt.Key_Space, mods: Qt.AltModifier,
                  calls: ["transport_play(0)"], after: { "TimelineStore.playing": true } },
                { tag: "control+space does not play", state: editor, key: Qt.Key_Space, mods: Qt.ControlModifier,
                  calls: [], after: { "TimelineStore.playing": false } },
                { tag: "i sets the in point", state: on_editor({ "TimelineStore.playhead": 12 }), key: Qt.Key_I,
                  calls: [], after: { "TimelineStore.range_in": 12 } },
                { tag: "shift+m adds a marker", state: on_editor({ "TimelineStore.playhead": 3 }), key: Qt.Key_M,
                  mods: Qt.ShiftModifier, calls: ["marker(3)"] },
                { tag: "escape clears the selection",
                  state: on_editor({ "TimelineStore.selection_ids": ["c1"], "TimelineStore.primary_clip_id": "c1" }),
                  key: Qt.Key_Escape, calls: [],
                  after: { "TimelineStore.primary_clip_id": "", "TimelineStore.selection_ids": [] } },
                { tag: "end seeks to the end", state: editor, key: Qt.Key_End, calls: ["playhead(100)"],
                  after: { "TimelineStore.playhead": 100 } },
                { tag: "left nudges the selected clip one pixel",
                  state: on_editor({ "TimelineStore.primary_clip_id": "c1", "TimelineStore.playhead": 5 }),
                  key: Qt.Key_Left, calls: ["commit(c1,99,50,5)"], after: { "TimelineStore.playhead": 5 } },
                { tag: "shift+left nudges ten pixels",
                  state: on_editor({ "TimelineStore.primary_clip_id": "c1", "TimelineStore.playhead": 5 }),
                  key: Qt.Key_Left, mods: Qt.ShiftModifier, calls: ["commit(c1,90,50,5)"] },
                { tag: "shift+down nudges ten pixels down",
                  state: on_editor({ "TimelineStore.primary_clip_id": "c1" }),
                  key: Qt.Key_Down, mods: Qt.ShiftModifier, calls: ["commit(c1,100,60,0)"] },
                { tag: "left without a clip steps back a tick",
                  state: on_editor({ "TimelineStore.playhead": 5 }), key: Qt.Key_Left, calls: ["playhead(4)"],
                  after: { "TimelineStore.playhead": 4 } },
                { tag: "shift+right without a movable clip steps one tick",
                  state: on_editor({ "TimelineStore.primary_clip_id": "locked" }), key: Qt.Key_Right,
                  mods: Qt.ShiftModifier, calls: ["playhead(1)"], after: { "TimelineStore.playhead": 1 } },
                { tag: "left at the start stays at 0", state: editor, key: Qt.Key_Left, calls: [],
                  after: { "TimelineStore.playhead": 0 } },
            ];
        }

        function test_keys(data) {
            apply_state(data.state);
            call_log.take();
            keyClick(data.key, data.mods === undefined ? Qt.NoModifier : data.mods);
            compare(call_log.take(), data.calls);
            const after = data.after || {};
            for (const name in after) {
                const dot = name.indexOf(".");
                const global = { AppState: AppState, EditorStore: EditorStore, ExportBackend: ExportBackend,
                                 TimelineStore: TimelineStore }[name.substring(0, dot)];
                compare(global[name.substring(dot + 1)], after[name], name);
            }
        }

        // Which keys travel on: the handler's answer for a press.
        function test_accept_or_reject_data() {
            return [
                { tag: "plain n on the launch screen is consumed", editor: false, key: Qt.Key_N, accepted: true },
                { tag: "space in the editor", editor: true, key: Qt.Key_Space, accepted: true },
                { tag: "control+shifted Z without shift", editor: true, key: Qt.Key_Z, text: "Z",
                  mods: Qt.ControlModifier, accepted: false },
                { tag: "control+space", editor: true, key: Qt.Key_Space, mods: Qt.ControlModifier, accepted: false },
                { tag: "unbound q", editor: true, key: Qt.Key_Q, text: "q", accepted: false },
                { tag: "up without a clip", editor: true, key: Qt.Key_Up, accepted: false },
                { tag: "up with a movable clip", editor: true, clip: "c1", key: Qt.Key_Up, accepted: true },
                { tag: "left without a clip", editor: true, key: Qt.Key_Left, accepted: true },
            ];
        }

        function test_accept_or_reject(data) {
            AppState.close_pending = !data.editor;
            TimelineStore.primary_clip_id = data.clip || "";
            compare(win.handle_key(data.key, data.text || "", data.mods || Qt.NoModifier), data.accepted);
        }

        function test_repeated_presses_act_each_time() {
            AppState.close_pending = false;
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Right);
            compare(TimelineStore.playhead, 3);
        }

        function test_start_state() {
            compare(win.width, 1280);
            compare(win.height, 800);
            compare(win.title, "Morvane");
            verify(win.key_scope.activeFocus);
            verify(loader("launch_screen").active);
            const others = ["fullscreen_preview", "main_editor_view", "library_drag_ghost", "export_dialog",
                            "canvas_dialog", "settings_dialog", "relink_dialog", "confirm_delete_dialog",
                            "message_dialog"];
            for (const name of others)
                verify(!loader(name).active, name);
            verify(!win.menuBar.active);
            compare(win.agent_panel_width, 350);
            compare(win.pane_size_3, 400);
        }

        function test_drawing_order() {
            const names = [];
            const kids = win.content.children;
            for (let i = 0; i < kids.length; ++i)
                names.push(kids[i] === win.key_scope ? "key_scope" : kids[i].objectName);
            compare(names, ["key_scope", "library_drag_ghost", "export_dialog", "canvas_dialog", "settings_dialog",
                            "relink_dialog", "confirm_delete_dialog", "message_dialog"]);
            const screens = [];
            const screen_kids = win.key_scope.children;
            for (let i = 0; i < screen_kids.length; ++i)
                screens.push(screen_kids[i].objectName);
            compare(screens, ["launch_screen", "fullscreen_preview", "main_editor_view"]);
        }

        // The editor view starts from the root's sizes and writes dragged
        // ones back, so a rebuilt view comes back with them.
        function test_editor_sizes_survive_a_rebuild() {
            AppState.close_pending = false;
            const first = loader("main_editor_view").item;
            compare(first.library_width, 350);
            compare(first.timeline_height, 400);
            first.library_width = 420;
            first.inspector_width = 500;
            first.timeline_height = 300;
            first.agent_panel_width = 600;
            AppState.close_pending = true;
            AppState.close_pending = false;
            const second = loader("main_editor_view").item;
            verify(second !== first);
            compare([second.library_width, second.inspector_width, second.timeline_height,
                     second.agent_panel_width], [420, 500, 300, 600]);
            win.pane_size_1 = 350;
            win.pane_size_2 = 350;
            win.pane_size_3 = 400;
            win.agent_panel_width = 350;
        }

        function test_screens_follow_the_flags_data() {
            return [
                { tag: "launch", close_pending: true, fullscreen: true, shown: "launch_screen" },
                { tag: "editor", close_pending: false, fullscreen: false, shown: "main_editor_view" },
                { tag: "full screen preview", close_pending: false, fullscreen: true, shown: "fullscreen_preview" },
            ];
        }

        function test_screens_follow_the_flags(data) {
            AppState.close_pending = data.close_pending;
            AppState.fullscreen_preview = data.fullscreen;
            for (const name of ["launch_screen", "fullscreen_preview", "main_editor_view"])
                compare(loader(name).active, name === data.shown, name);
        }

        // A child is created when its condition turns true and destroyed,
        // not hidden, when it turns false; a later dialog draws on top.
        function test_children_are_created_and_destroyed_data() {
            return [
                { tag: "export", name: "export_dialog", on: () => AppState.export_dialog_open = true,
                  off: () => AppState.export_dialog_open = false },
                { tag: "canvas", name: "canvas_dialog", on: () => AppState.canvas_dialog_open = true,
                  off: () => AppState.canvas_dialog_open = false },
                { tag: "settings", name: "settings_dialog", on: () => AppState.settings_open = true,
                  off: () => AppState.settings_open = false },
                { tag: "relink", name: "relink_dialog", on: () => AppState.relink_dialog_open = true,
                  off: () => AppState.relink_dialog_open = false },
                { tag: "confirm delete", name: "confirm_delete_dialog", on: () => AppState.confirm_delete_open = true,
                  off: () => AppState.confirm_delete_open = false },
                { tag: "message over the launch screen", name: "message_dialog",
                  on: () => EditorStore.session_error = "cannot open", off: () => EditorStore.session_error = "" },
                { tag: "editor", name: "main_editor_view", on: () => AppState.close_pending = false,
                  off: () => AppState.close_pending = true },
            ];
        }

        function test_children_are_created_and_destroyed(data) {
            probe_log = [];
            const l = loader(data.name);
            const previous = l.sourceComponent;
            l.sourceComponent = probe_component;
            compare(l.item, null);
            data.on();
            verify(l.item !== null);
            data.off();
            compare(l.item, null);
            data.on();
            data.off();
            wait(0);
            compare(probe_log, ["created", "destroyed", "created", "destroyed"]);
            l.sourceComponent = previous;
        }

        // The launch screen shows while a close is pending, goes when a
        // session starts and comes back as a new instance on the next close.
        function test_launch_screen_follows_the_session() {
            const host = loader("launch_screen");
            const first = host.item;
            verify(first !== null);
            verify(findChild(first, "new_card") !== null);
            compare(first.width, win.content.width);
            compare(first.height, win.content.height);
            first.objectName = "first launch screen";
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            verify(!AppState.close_pending);
            compare(host.item, null);
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            compare(host.item, null, "a second session does not flash the launch screen");
            AppState.close_pending = true;
            verify(host.item !== null);
            verify(host.item.objectName !== "first launch screen", "created anew");
        }

        function test_several_dialogs_at_once_stack_in_table_order() {
            AppState.export_dialog_open = true;
            AppState.relink_dialog_open = true;
            EditorStore.session_error = "x";
            verify(loader("export_dialog").active && loader("relink_dialog").active && loader("message_dialog").active);
            const kids = Array.from(win.content.children);
            verify(kids.indexOf(loader("export_dialog")) < kids.indexOf(loader("relink_dialog")));
            verify(kids.indexOf(loader("relink_dialog")) < kids.indexOf(loader("message_dialog")));
        }

        function test_drag_ghost_follows_the_pointer_outside_targets() {
            const ghost = loader("library_drag_ghost");
            AppState.drag_pointer_x = 300;
            AppState.drag_pointer_y = 200;
            AppState.drag_grab_x = 20;
            AppState.drag_grab_y = 10;
            AppState.drag_ghost_width = 120;
            AppState.drag_ghost_height = 68;
            AppState.library_drag_active = true;
            verify(ghost.item !== null);
            compare(ghost.item.x, 280);
            compare(ghost.item.y, 190);
            compare(ghost.item.width, 120);
            compare(ghost.item.radius, 4);
            compare(ghost.item.color, Qt.rgba(0xc8 / 255, 0x3a / 255, 0x3a / 255, 1));
            AppState.drag_over_target = true;
            compare(ghost.item, null);
            AppState.drag_over_target = false;
            AppState.drag_pointer_x = 310;
            compare(ghost.item.x, 290);
            AppState.library_drag_active = false;
            compare(ghost.item, null);
        }

        function test_palettes_data() {
            return [
                { tag: "graphite", index: 0, window: "#141414", fullscreen: "#262626" },
                { tag: "ember", index: 1, window: "#191512", fullscreen: "#241e19" },
                { tag: "dark blue", index: 2, window: "#12161f", fullscreen: "#1a2030" },
                { tag: "5 is dark blue", index: 5, window: "#12161f", fullscreen: "#1a2030" },
                { tag: "-1 is dark blue", index: -1, window: "#12161f", fullscreen: "#1a2030" },
            ];
        }

        function test_palettes(data) {
            AppStore.theme_index = data.index;
            verify(Qt.colorEqual(win.color, data.window), "window " + win.color);
            AppState.close_pending = false;
            AppState.fullscreen_preview = true;
            verify(Qt.colorEqual(win.color, data.fullscreen), "full screen " + win.color);
            compare(win.font.pixelSize, 13);
            compare(win.font.weight, 400);
        }

        function test_window_flags_follow_the_globals() {
            AppState.close_pending = false;
            AppState.fullscreen_preview = true;
            tryCompare(win, "visibility", Window.FullScreen);
            AppState.fullscreen_preview = false;
            tryVerify(() => win.visibility !== Window.FullScreen);
            verify(!(win.flags & Qt.FramelessWindowHint));
            AppState.frameless = true;
            verify(win.flags & Qt.FramelessWindowHint);
            AppState.frameless = false;
            verify(!(win.flags & Qt.FramelessWindowHint));
        }

        // The application menu, used as a user would: a click on "Morvane"
        // and one on its item, then the item's shortcut; without the menu
        // the shortcut is gone too.
        function test_menu_opens_settings() {
            AppState.native_window_buttons = true;
            const bar = win.menuBar.item;
            verify(bar !== null);
            verify(win.menuBar.height >= 40);
            compare(bar.count, 1);
            const menu = bar.menuAt(0);
            compare(menu.title, "Morvane");
            compare(menu.count, 1);
            mouseClick(bar.itemAt(0));
            tryVerify(() => menu.opened);
            const item = menu.itemAt(0);
            compare(item.text, "Settings…");
            verify(item.enabled);
            waitForRendering(win.contentItem);
            mouseClick(item);
            verify(AppState.settings_open);
            tryVerify(() => !menu.visible);

            AppState.settings_open = false;
            win.key_scope.forceActiveFocus();
            keyClick(Qt.Key_Comma, Qt.ControlModifier);
            verify(AppState.settings_open);

            AppState.native_window_buttons = false;
            compare(win.menuBar.item, null);
            AppState.settings_open = false;
            keyClick(Qt.Key_Comma, Qt.ControlModifier);
            verify(!AppState.settings_open);
        }

        // The full-screen preview takes the whole window: the menu bar goes
        // with the editor and comes back with it.
        function test_full_screen_preview_hides_the_menu_bar() {
            AppState.native_window_buttons = true;
            AppState.close_pending = false;
            verify(win.menuBar.item !== null);
            AppState.fullscreen_preview = true;
            compare(win.menuBar.item, null);
            compare(win.menuBar.height, 0);
            const preview = findChild(win.content, "fullscreen_preview");
            tryCompare(preview, "height", win.height);
            AppState.fullscreen_preview = false;
            verify(win.menuBar.item !== null);
            verify(win.menuBar.height >= 40);
            AppState.native_window_buttons = false;
        }

        function test_grip_clamps_and_the_width_survives_a_rebuild() {
            const grip = createTemporaryObject(grip_component, win.content);
            grip.panel_width = Qt.binding(() => win.agent_panel_width);
            grip.panel_widthChanged.connect(() => win.agent_panel_width = grip.panel_width);
            mousePress(grip, 2, 10);
            mouseMove(grip, -98, 10);
            compare(win.agent_panel_width, 450);
            mouseMove(grip, -900, 10);
            compare(win.agent_panel_width, 800);
            mouseMove(grip, 380, 10);
            compare(win.agent_panel_width, 350);
            mouseMove(grip, -48, 10);
            mouseRelease(grip, -48, 10);
            compare(win.agent_panel_width, 400);
            grip.destroy();
            wait(0);
            const rebuilt = createTemporaryObject(grip_component, win.content, { panel_width: win.agent_panel_width });
            compare(rebuilt.panel_width, 400);
            win.agent_panel_width = 350;
        }

        function test_focus_request_gives_the_key_scope_focus() {
            const other = createTemporaryQmlObject("import QtQuick; Item { focus: true }", win.content);
            other.forceActiveFocus();
            verify(!win.key_scope.activeFocus);
            AppState.focus_request = AppState.focus_request + 1;
            verify(win.key_scope.activeFocus);
        }

        // A number typed into an inspector box, then a click elsewhere: the
        // box lies inside the key scope, and it must not keep the keys from
        // the shortcuts (an arrow would move its cursor, not the playhead).
        function test_focus_request_takes_the_keys_from_a_box_inside_the_key_scope() {
            AppState.close_pending = false;
            TimelineStore.playhead = 5;
            const box = createTemporaryQmlObject("import QtQuick; TextInput { text: '90'; width: 40; height: 20 }",
                                                 win.key_scope);
            box.forceActiveFocus();
            verify(box.activeFocus);
            AppState.focus_request = AppState.focus_request + 1;
            verify(!box.activeFocus);
            verify(win.key_scope.activeFocus);
            compare(win.activeFocusItem, win.key_scope);
            call_log.take();
            keyClick(Qt.Key_Left);
            compare(TimelineStore.playhead, 4);
            compare(box.text, "90");
        }

        // An open font list over the editor owns the keys: letters are its
        // search's text and no shortcut (a marker, the range's in point,
        // playback), a key with Ctrl that the search has no use for is the
        // window's shortcut and closes the list with the keys gone to the
        // window, and Escape closes the list and gives the keys back without
        // clearing the selection. The list is opened without a click.
        function test_an_open_list_owns_the_keys_data() {
            return [
                { tag: "letters are search text", keys: [["m"], ["i"], ["l"], ["j"]], search: "milj", calls: [],
                  open: true },
                { tag: "control+s saves", keys: [["s", Qt.ControlModifier]], search: "", calls: ["save(in place)"],
                  open: false },
                { tag: "control+z is the search's own", keys: [["a"], ["z", Qt.ControlModifier]], search: "",
                  calls: [], open: true },
                { tag: "escape closes", keys: [[Qt.Key_Escape]], search: "", calls: [], open: false },
            ];
        }

        function test_an_open_list_owns_the_keys(data) {
            AppState.close_pending = false;
            TimelineStore.playhead = 3;
            TimelineStore.selection_ids = ["c1"];
            TimelineStore.primary_clip_id = "c1";
            const dropdown = createTemporaryQmlObject(
                "import Morvane; MorvaneDropdown { width: 200; searchable: true; options: ['Mono', 'Sans'] }",
                win.content);
            dropdown.open_list();
            const popup = dropdown.open_popup;
            tryCompare(popup, "opened", true);
            verify(findChild(popup.contentItem, "search_input").activeFocus);
            call_log.take();
            for (const key of data.keys)
                keyClick(key[0], key.length > 1 ? key[1] : Qt.NoModifier);
            compare(call_log.take(), data.calls);
            compare(dropdown.search_text, data.search);
            compare(TimelineStore.range_in, -1);
            compare(TimelineStore.playing, false);
            compare(TimelineStore.primary_clip_id, "c1");
            compare(dropdown.open_popup !== null, data.open);
            compare(win.key_scope.activeFocus, !data.open);
        }

        function test_playhead_changes_request_the_frame() {
            TimelineStore.playhead = 42;
            compare(call_log.take(), ["playhead(42)"]);
        }

        function test_editor_shown_maximises_and_restores() {
            AppState.close_pending = false;
            AppState.close_pending = true;
            compare(call_log.take(), ["maximized(true)", "maximized(false)"]);
        }

        function test_timer_plays_and_stops_at_the_end() {
            AppState.close_pending = false;
            compare(win.playback_timer.interval, 8);
            TimelineStore.playhead = 90;
            call_log.set_now_ms(1000);
            TimelineActions.toggle_play();
            verify(win.playback_timer.running);
            call_log.set_now_ms(1050);
            tryCompare(TimelineStore, "playhead", 95);
            call_log.take();
            call_log.set_now_ms(1200);
            tryCompare(TimelineStore, "playhead", 100);
            compare(call_log.take(), ["playhead(100)", "request_stop"]);
            // The shell's stop clears the flag, which stops the timer.
            TimelineStore.playing = false;
            verify(!win.playback_timer.running);
        }

        function test_revision_clears_a_committed_held_transform_data() {
            return [
                { tag: "committed", committed: true, active_after: false },
                { tag: "not committed", committed: false, active_after: true },
            ];
        }

        function test_revision_clears_a_committed_held_transform(data) {
            PreviewStore.held_transform_active = true;
            PreviewStore.held_transform_committed = data.committed;
            EditorStore.revision = EditorStore.revision + 1;
            compare(PreviewStore.held_transform_active, data.active_after);
            compare(PreviewStore.held_transform_committed, false);
        }

        function test_new_session_data() {
            return [
                { tag: "no missing media", missing: 0, relink: false },
                { tag: "missing media", missing: 2, relink: true },
            ];
        }

        function test_new_session(data) {
            TimelineStore.playhead = 30;
            TimelineStore.range_in = 10;
            TimelineStore.range_out = 20;
            TimelineStore.selection_ids = ["c1"];
            TimelineStore.primary_clip_id = "c1";
            TimelineStore.playing = true;
            PreviewStore.zoom = 3;
            PreviewStore.pan_x = 12;
            PreviewStore.pan_y = -4;
            EditorStore.missing_media_count = data.missing;
            call_log.take();
            EditorStore.session_epoch = EditorStore.session_epoch + 1;
            compare(call_log.take(), ["maximized(true)", "transport_pause", "playhead(0)", "agent.session_changed"]);
            compare(AppState.close_pending, false);
            verify(loader("main_editor_view").active);
            compare(TimelineStore.playing, false);
            compare(TimelineStore.selection_ids, []);
            compare(TimelineStore.primary_clip_id, "");
            compare(TimelineStore.range_in, -1);
            compare(TimelineStore.range_out, -1);
            compare(TimelineStore.playhead, 0);
            compare(PreviewStore.zoom, 1);
            compare(PreviewStore.pan_x, 0);
            compare(PreviewStore.pan_y, 0);
            compare(AppState.relink_dialog_open, data.relink);
            PreviewStore.zoom = 1;
        }
    }
}
