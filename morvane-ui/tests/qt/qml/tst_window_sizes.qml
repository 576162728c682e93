import QtQuick
import QtTest
import Morvane

// The editor in the program's window, with the in-window menu bar and the
// assistant open, at the window's least size, at the default 1280 x 800 and
// on a 1366 x 768 screen, with and without the provider hint: every library
// tab inside its strip, the timecodes whole, the preview at least at its
// minimum, the assistant inside the window and the hint clear of the prompt.
Item {
    id: top

    property AppWindow win

    Component {
        id: window_component

        AppWindow {}
    }

    TestCase {
        id: test

        readonly property AppWindow win: top.win
        readonly property theme look: AppStore.theme

        name: "WindowSizes"
        when: windowShown

        function initTestCase() {
            call_log.install();
            AppState.native_window_buttons = true;
            AppState.agent_panel_open = true;
            AgentStore.config_path = "/home/editor/.morvane/config.toml";
            top.win = window_component.createObject(null);
            verify(top.win);
        }

        function cleanupTestCase() {
            top.win.destroy();
            AppState.native_window_buttons = false;
            AppState.close_pending = true;
            AgentStore.configured = true;
            AgentStore.config_path = "";
        }

        function init() {
            AppState.close_pending = false;
            AppState.agent_panel_open = true;
            AgentStore.configured = true;
            // Timecodes as the program writes them, every digit as wide.
            const transport = preview().transport;
            transport.playhead_text = "00:00:00:00";
            transport.duration_text = "00:00:05:00";
        }

        function cleanup() {
            // The next editor starts from the window's sizes again.
            AppState.close_pending = true;
            win.pane_size_3 = 400;
            AgentStore.has_plan = false;
            AgentStore.planned_edits = [];
            AgentStore.entries.rows = [];
        }

        function view(): MainEditorView {
            return findChild(win.content, "main_editor_view").item as MainEditorView;
        }

        function preview(): PreviewPanel {
            return view().preview_frame.content.item as PreviewPanel;
        }

        function agent_column(): AgentColumn {
            return view().agent_column.item as AgentColumn;
        }

        function agent_panel(): AgentPanel {
            return findChild(agent_column(), "agent_panel").item as AgentPanel;
        }

        // A rectangle of `item` in the coordinates of `other`.
        function rect_in(item, other) {
            const p = item.mapToItem(other, 0, 0);
            return { left: p.x, top: p.y, right: p.x + item.width, bottom: p.y + item.height };
        }

        // What the transport row must hold side by side: the current time,
        // the play button, the zoom badge and the full-screen button.
        function transport_content(transport) {
            return findChild(transport, "playhead_time").implicitWidth + transport.play_icon.implicitWidth
                + transport.zoom_badge.width + transport.fullscreen_area.width;
        }

        // The window takes a new size once its events are handled.
        function resize_to(width, height) {
            win.width = width;
            win.height = height;
            tryVerify(() => view().width === width && view().height === height - 40, 1000,
                      `${view().width} x ${view().height}`);
        }

        function resize(data) {
            AgentStore.configured = !data.hint;
            // The conversation's column learns its height as the frame is
            // prepared, and the least size with it.
            waitForItemPolished(findChild(agent_panel(), "transcript_column"));
            if (data.least)
                resize_to(win.minimumWidth, win.minimumHeight);
            else
                resize_to(data.width, data.height);
        }

        function test_window_size_data() {
            return [
                { tag: "least, hint", least: true, hint: true },
                { tag: "least, provider set", least: true, hint: false },
                { tag: "1280x800, hint", width: 1280, height: 800, hint: true },
                { tag: "1280x800, provider set", width: 1280, height: 800, hint: false },
                { tag: "1366x768, hint", width: 1366, height: 768, hint: true },
                { tag: "1366x768, provider set", width: 1366, height: 768, hint: false }
            ];
        }

        function test_window_size(data) {
            resize(data);
            const v = view();
            verify(v);
            compare(win.menuBar.height, 40);
            compare(v.height, win.height - 40);
            verify(v.width > 0);

            // The library's six tabs all lie inside the strip, which does
            // not need to scroll.
            const library = v.library_frame.content.item as LibraryPanel;
            compare(library.width, look.panel_min_width);
            let tabs = 0;
            for (let i = 0; i < library.tab_row.children.length; ++i) {
                const tab = library.tab_row.children[i] as LibraryTab;
                if (!tab)
                    continue;
                ++tabs;
                const r = rect_in(tab, library.strip);
                verify(r.left >= 0 && r.right <= library.strip.width + 0.01,
                       `${tab.label}: ${r.left}..${r.right} in ${library.strip.width}`);
                const caption = findChild(tab, "tab_caption");
                verify(caption.paintedWidth <= caption.width, tab.label);
            }
            compare(tabs, 6);
            verify(library.strip_content_width <= library.strip.width + 0.01);
            // Below the strip, every section of the category shows whole.
            const entries = library.section_item.children[0].children;
            verify(entries.length >= 3);
            for (let i = 0; i < entries.length; ++i) {
                const entry = rect_in(entries[i], library);
                verify(entry.bottom <= library.height + 0.01,
                       `${entries[i].label} ends at ${entry.bottom} in ${library.height}`);
            }

            // The preview keeps its least width and height: header,
            // transport row and margins, with the viewport above the row.
            const frame = preview();
            const transport = frame.transport;
            verify(frame.width >= 2 * look.space_md + transport_content(transport),
                   `${frame.width} for a transport of ${transport_content(transport)}`);
            verify(frame.height >= 50 + look.space_xl + 30 + look.space_md, frame.height);
            verify(transport.x >= 0 && transport.x + transport.width <= frame.width);
            verify(transport.y + transport.height <= frame.height);
            // The least window is no larger than the panels need: the
            // preview has less than a pixel to spare across, the timeline
            // is at its minimum.
            if (data.least) {
                verify(frame.width - 2 * look.space_md - transport_content(transport) < 1, frame.width);
                compare(v.timeline_frame.height, look.timeline_min_height);
            }

            // Every timecode shown is whole and stops before the play button;
            // the transport's controls neither overlap nor leave the row.
            const time = transport.time_column;
            for (const name of ["playhead_time", "duration_time"]) {
                const label = findChild(transport, name);
                if (!label.visible)
                    continue;
                const r = rect_in(label, time);
                verify(r.left >= 0 && r.left + label.paintedWidth <= time.width + 0.01,
                       `${name}: ${r.left}+${label.paintedWidth} in ${time.width}`);
                verify(label.paintedWidth <= label.width + 0.01, name);
            }
            verify(findChild(transport, "playhead_time").visible);
            const order = [time, transport.play_icon, transport.zoom_badge, transport.fullscreen_area];
            let right = 0;
            for (const item of order) {
                const r = rect_in(item, transport);
                verify(r.left >= right - 0.01, `${item} starts at ${r.left}, before ${right}`);
                right = r.right;
            }
            verify(right <= transport.width + 0.01, `${right} past ${transport.width}`);

            // The assistant column follows the inspector and ends inside the
            // window.
            const column = agent_column();
            verify(column);
            const agent = rect_in(column, win.contentItem);
            const inspector = rect_in(v.inspector_frame, win.contentItem);
            verify(agent.left >= inspector.right, `${agent.left} < ${inspector.right}`);
            verify(agent.right <= win.width, `${agent.right} past ${win.width}`);
            compare(column.frame.width, look.panel_min_width);

            // The provider hint, while shown, is whole and clear of the prompt
            // area; the timeline stays at least at its minimum and inside.
            const assistant = agent_panel();
            const hint = findChild(assistant, "provider_hint");
            const prompt = rect_in(findChild(assistant, "prompt_area"), assistant);
            compare(hint.active, data.hint);
            if (data.hint) {
                const shown = rect_in(hint, assistant);
                const whole = (hint.item as ProviderHint).implicitHeight;
                verify(whole > 100, whole);
                verify(shown.top + whole <= prompt.top + 0.01,
                       `hint ends at ${shown.top + whole}, prompt at ${prompt.top}`);
                compare(hint.height, whole);
            }
            verify(prompt.top >= 50);
            verify(prompt.bottom <= assistant.height + 0.01);
            const timeline = rect_in(v.timeline_frame, win.contentItem);
            verify(v.timeline_frame.height >= look.timeline_min_height, v.timeline_frame.height);
            verify(timeline.bottom <= win.contentItem.height + 0.01,
                   `${timeline.bottom} past ${win.contentItem.height}`);
            verify(v.panel_row.y + v.panel_row.height <= v.timeline_grip.y + 0.01);
        }

        // At 1280 x 800 a preview prompt's answer ends just above the
        // planned-edit card that arrives after it: the conversation keeps
        // its newest lines in view instead of sliding them under the card.
        function test_plan_card_leaves_the_answer_in_view() {
            resize_to(1280, 800);
            const assistant = agent_panel();
            const rows = [{ kind: "user", text: "add a title INTRO at the start and fade the first clip in" }];
            for (let i = 0; i < 3; ++i)
                rows.push({ kind: "assistant", text: "Planned step " + i + ": " + "a few words more. ".repeat(6) });
            AgentStore.entries.rows = rows;
            const area = findChild(assistant, "transcript_area");
            const column = findChild(assistant, "transcript_column");
            waitForItemPolished(column);
            tryVerify(() => assistant.transcript_overflows);

            AgentStore.planned_edits = ["Add text INTRO at 0 s", "Set fade in of clip 1 to 1 s"];
            AgentStore.has_plan = true;
            const card = findChild(assistant, "plan_card");
            tryVerify(() => card.item !== null && card.height > 0);
            waitForItemPolished(column);
            const answer = findChild(assistant, "transcript_rows").itemAt(rows.length - 1);
            const bottom = answer.mapToItem(area, 0, answer.height).y;
            verify(area.height > 40, area.height);
            verify(bottom <= area.height + 0.01 && bottom > 0,
                   `the answer ends at ${bottom} in a transcript ${area.height} high`);
            compare(area.y + area.height, card.y);
        }

        // The least window is what the columns need at their least widths,
        // and not wider: the preview then has only the room its transport row
        // needs; without the assistant the window may be narrower by its
        // column and grip.
        function test_least_size_follows_the_columns() {
            const needed = 2 * look.space_sm + 3 * (look.panel_min_width + look.split_grip_width)
                + 2 * look.space_md + transport_content(preview().transport);
            compare(win.minimumWidth, Math.ceil(needed));
            AppState.agent_panel_open = false;
            compare(win.minimumWidth, Math.ceil(needed - look.panel_min_width - look.split_grip_width));
            AppState.agent_panel_open = true;
            // The launch screen brings its own least size.
            AppState.close_pending = true;
            const launch = findChild(win.content, "launch_screen").item as LaunchScreen;
            compare(win.minimumWidth, Math.ceil(launch.minimum_width));
            compare(win.minimumHeight, Math.ceil(40 + launch.minimum_height));
        }

        // In a window too short for the timeline's height and the panel
        // row's least height the timeline gives way, down to its minimum; the
        // height it was given comes back with a taller window, and a drag of
        // its grip starts from the height shown.
        function test_timeline_gives_way_in_a_short_window() {
            AgentStore.configured = false;
            resize_to(1366, 768);
            const v = view();
            const row_least = agent_panel().minimum_height;
            const shown = 768 - 40 - look.header_height - row_least - look.split_grip_width - look.space_sm;
            verify(shown < 400 && shown > look.timeline_min_height, shown);
            compare(v.timeline_frame.height, shown);
            compare(v.panel_row.height, row_least);
            compare(win.pane_size_3, 400);
            resize_to(1366, 1000);
            compare(v.timeline_frame.height, 400);
            resize_to(1366, 768);
            const grip = v.timeline_grip;
            mousePress(grip, 100, 2, Qt.LeftButton);
            mouseMove(grip, 100, 22, -1, Qt.LeftButton);
            mouseRelease(grip, 100, 22, Qt.LeftButton);
            compare(win.pane_size_3, shown - 20);
            compare(v.timeline_frame.height, shown - 20);
        }
    }
}
