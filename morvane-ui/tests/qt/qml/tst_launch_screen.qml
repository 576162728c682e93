import QtQuick
import QtTest
import Morvane

// The launch screen on its own: the callbacks its cards, recent rows, header
// and window buttons invoke (recorded by `call_log`), the empty state against
// the list with its badge, the layout at two widths and the looks the
// pointer and the palette change.
Item {
    id: top

    width: 1400
    height: 800

    Component {
        id: screen_component

        LaunchScreen {}
    }

    TestCase {
        id: test

        property LaunchScreen screen

        name: "LaunchScreen"
        when: windowShown

        function initTestCase() {
            call_log.install();
        }

        function init() {
            AppState.native_window_buttons = false;
            WindowBackend.maximized = false;
            EditorStore.recent_projects.rows = [];
            AppStore.theme_index = 0;
            screen = createTemporaryObject(screen_component, top, { width: 1280, height: 800 });
            call_log.take();
        }

        function cleanup() {
            AppState.native_window_buttons = false;
            WindowBackend.maximized = false;
            EditorStore.recent_projects.rows = [];
            AppStore.theme_index = 2;
        }

        function part(name) {
            const found = findChild(screen, name);
            verify(found !== null, name);
            return found;
        }

        function recents(n) {
            const rows = [];
            for (let i = 0; i < n; ++i)
                rows.push({ name: "cut " + i, path: "/home/ed/projects/cut " + i + ".morvane" });
            return rows;
        }

        function shown_rows() {
            const list = part("recent_list").item;
            const rows = [];
            for (let i = 0; i < list.rows.count; ++i) {
                const child = list.rows.itemAt(i);
                if (child && child.visible)
                    rows.push(child);
            }
            return rows;
        }

        function test_start_cards_call_their_callback_once_data() {
            return [
                { tag: "new project", card: "new_card", calls: ["new"] },
                { tag: "open project", card: "open_card", calls: ["open"] },
            ];
        }

        function test_start_cards_call_their_callback_once(data) {
            const card = part(data.card);
            mouseClick(card, 30, 30);
            compare(call_log.take(), data.calls, "on the tile");
            mouseClick(card, card.width - 10, card.height - 10);
            compare(call_log.take(), data.calls, "beside the description");
            verify(part("empty_state").active, "the screen changes nothing by itself");
        }

        // Anywhere on a row opens that row's project by its path, never by
        // its name; the other rows stay silent.
        function test_a_recent_row_opens_its_path_data() {
            return [
                { tag: "thumbnail", at: row => Qt.point(30, 26) },
                { tag: "name", at: row => Qt.point(90, 16) },
                { tag: "path", at: row => Qt.point(90, 36) },
                { tag: "open label", at: row => Qt.point(row.width - 20, 26) },
            ];
        }

        function test_a_recent_row_opens_its_path(data) {
            EditorStore.recent_projects.rows = recents(3);
            const row = shown_rows()[1];
            tryCompare(row, "y", 54);
            const p = data.at(row);
            mouseClick(row, p.x, p.y);
            compare(call_log.take(), ["open_recent(/home/ed/projects/cut 1.morvane)"]);
        }

        function test_empty_state_or_list_with_its_badge() {
            verify(part("empty_state").item !== null);
            verify(!part("recent_list").active);
            verify(!part("count_badge").visible);
            compare(findChild(part("empty_state").item, "title").text, "No recent projects yet");
            // The box takes the height below the heading row, which keeps
            // its natural height.
            const header = part("section_header");
            verify(header.height < 30, header.height);
            compare(part("empty_state").y, header.height + 8);
            compare(part("empty_state").y + part("empty_state").height, part("recent_section").height);

            EditorStore.recent_projects.rows = recents(1);
            verify(!part("empty_state").active);
            verify(part("recent_list").item !== null);
            compare(shown_rows().length, 1);
            compare(shown_rows()[0].y, 0);
            compare(shown_rows()[0].height, 52);
            compare(part("count_badge").count_text, "1");
            const one_digit = part("count_badge").width;

            EditorStore.recent_projects.rows = recents(12);
            const rows = shown_rows();
            compare(rows.length, 10, "the list stops at ten");
            for (let i = 0; i < rows.length; ++i)
                tryCompare(rows[i], "y", 54 * i);
            compare(rows[9].name, "cut 9");
            compare(part("count_badge").count_text, "10");
            tryVerify(() => part("count_badge").width > one_digit, 1000, "two digits make a wider pill");
            // All ten are there to scroll through, however high the list.
            compare(part("recent_list").item.flickable.contentHeight, 540);

            EditorStore.recent_projects.rows = [];
            verify(part("empty_state").item !== null);
            verify(!part("recent_list").active);
            verify(!part("count_badge").visible);
        }

        function test_badge_sits_after_the_heading() {
            EditorStore.recent_projects.rows = recents(3);
            const badge = part("count_badge");
            const heading = part("section_heading");
            tryCompare(badge, "x", heading.width + 8);
            verify(badge.width > 16, badge.width);
            const x = badge.x;
            EditorStore.recent_projects.rows = recents(10);
            compare(badge.x, x, "the heading does not move");
            compare(badge.y, 0);
        }

        // The program publishes its recent rows before the screen exists.
        function test_badge_and_list_when_rows_exist_at_creation() {
            EditorStore.recent_projects.rows = recents(12);
            screen = createTemporaryObject(screen_component, top, { width: 1280, height: 720 });
            waitForRendering(screen);
            // Growing the window so that all ten rows fit keeps the heading
            // row in order.
            screen.height = 920;
            waitForRendering(screen);
            const badge = part("count_badge");
            compare(badge.x, part("section_heading").width + 8);
            compare(badge.y, 0);
            tryCompare(badge, "x", part("section_heading").width + 8);
            tryVerify(() => badge.width > 16, 1000, "the pill is as wide as its number");
            compare(badge.count_text, "10");
            compare(shown_rows().length, 10);
        }

        // At start-up the program builds the window, publishes the recent
        // rows and only then gives the window its size, all before the first
        // layout pass: the pill must still land after the heading, and the
        // list under them.
        function test_badge_after_rows_arrive_before_the_window_takes_its_size() {
            screen = createTemporaryObject(screen_component, top, { width: 400, height: 120 });
            EditorStore.recent_projects.rows = recents(1);
            screen.width = 1280;
            screen.height = 800;
            waitForRendering(screen);
            const badge = part("count_badge");
            const heading = part("section_heading");
            verify(heading.width > 50, heading.width);
            tryCompare(badge, "x", heading.width + 8);
            compare(badge.y, 0);
            compare(badge.height, part("section_header").height);
            verify(badge.width > 16, badge.width);
            // The list below the heading row, the empty state gone.
            compare(part("recent_list").y, part("section_header").height + 8);
            compare(part("recent_list").y + part("recent_list").height, part("recent_section").height);
            verify(!part("empty_state").visible);
            compare(shown_rows().length, 1);
        }

        // A press on the header moves the window once the pointer is more
        // than two pixels away on either axis.
        function test_header_drag_data() {
            return [
                { tag: "two on each axis", dx: 2, dy: 2, calls: [] },
                { tag: "minus two on each axis", dx: -2, dy: -2, calls: [] },
                { tag: "three across", dx: 3, dy: 0, calls: ["begin_move"] },
                { tag: "three up", dx: 0, dy: -3, calls: ["begin_move"] },
            ];
        }

        function test_header_drag(data) {
            const header = part("header");
            mousePress(header, 400, 20);
            mouseMove(header, 400 + data.dx, 20 + data.dy, -1, Qt.LeftButton);
            mouseRelease(header, 400 + data.dx, 20 + data.dy);
            compare(call_log.take(), data.calls);
        }

        function test_header_click_and_double_click() {
            const header = part("header");
            mouseClick(header, 400, 20);
            compare(call_log.take(), []);
            mouseDoubleClickSequence(header, 400, 20);
            compare(call_log.take(), ["toggle_maximize"]);
            // Over a window button the button takes the pointer.
            mouseDoubleClickSequence(part("minimize_button"), 22, 20);
            const calls = call_log.take();
            verify(calls.indexOf("toggle_maximize") < 0, calls);
            verify(calls.indexOf("minimize") >= 0, calls);
        }

        function test_window_buttons_follow_the_native_flag() {
            AppState.native_window_buttons = true;
            for (const name of ["minimize_button", "maximize_button", "close_button"])
                compare(part(name).item, null, name);
            AppState.native_window_buttons = false;
            const expected = [["minimize_button", 1280 - 132], ["maximize_button", 1280 - 88], ["close_button", 1280 - 44]];
            for (const [name, x] of expected) {
                const b = part(name);
                compare(b.x, x, name);
                compare(b.y, 0, name);
                compare(b.item.width, 44, name);
                compare(b.item.height, 40, name);
            }
        }

        function test_window_buttons_call_once_data() {
            return [
                { tag: "minimise", name: "minimize_button", calls: ["minimize"] },
                { tag: "maximise", name: "maximize_button", calls: ["toggle_maximize"] },
                { tag: "close", name: "close_button", calls: ["close"] },
            ];
        }

        function test_window_buttons_call_once(data) {
            const b = part(data.name).item;
            mouseClick(b, 22, 20);
            compare(call_log.take(), data.calls);
            // Released outside: no click.
            mousePress(b, 22, 20);
            mouseMove(b, 22, 80, -1, Qt.LeftButton);
            mouseRelease(b, 22, 80);
            compare(call_log.take(), []);
        }

        function test_window_button_looks() {
            const minimize = part("minimize_button").item;
            const maximize = part("maximize_button").item;
            const close = part("close_button").item;
            compare(maximize.glyph, "□");
            WindowBackend.maximized = true;
            compare(maximize.glyph, "❐");
            compare(minimize.glyph, "─");
            compare(close.glyph, "✕");
            verify(Qt.colorEqual(close.color, "transparent"));
            mouseMove(close, 22, 20);
            tryVerify(() => close.hovered);
            verify(Qt.colorEqual(close.color, "#e81123"));
            mouseMove(minimize, 22, 20);
            tryVerify(() => minimize.hovered);
            verify(!close.hovered);
            verify(Qt.colorEqual(close.color, "transparent"));
            verify(Qt.colorEqual(minimize.color, Qt.rgba(1, 1, 1, 0x14 / 255)));
        }

        function test_layout_at_two_widths_data() {
            return [
                { tag: "1280", width: 1280, content: 968, first: 638 },
                { tag: "1400", width: 1400, content: 1088, first: 700 },
            ];
        }

        function test_layout_at_two_widths(data) {
            screen.width = data.width;
            wait(0);
            compare(part("rail").width, 252);
            compare(part("main_column").width, data.width - 252);
            const content = part("main_content");
            compare(content.width, data.content);
            compare(content.mapToItem(screen, 0, 0).x, 282);
            compare(part("new_card").width, data.first);
            compare(part("open_card").x, data.first + 10);
            compare(part("open_card").width, 320);
            compare(part("new_card").height, 156);
            compare(part("header").height, 40);
        }

        function test_rail_entries() {
            const home = part("nav_home");
            const templates = part("nav_templates");
            compare(home.height, 34);
            compare(home.width, 204);
            verify(Qt.colorEqual(findChild(home, "label").color, "#00e5c7"), "graphite accent");
            verify(Qt.colorEqual(home.color, Qt.rgba(1, 1, 1, 0x12 / 255)));
            verify(!findChild(home, "badge").visible);
            verify(!templates.enabled);
            verify(Qt.colorEqual(findChild(templates, "label").color, "#737373"));
            const pill = findChild(templates, "badge");
            verify(pill.visible);
            compare(pill.children[0].text, "Soon");
            fuzzyCompare(pill.mapToItem(templates, 0, 0).x + pill.width, templates.width - 10, 1,
                         "flush with the right inset");
            mouseClick(home, 20, 17);
            mouseClick(templates, 20, 17);
            mouseMove(templates, 20, 17);
            verify(Qt.colorEqual(templates.color, "transparent"), "no hover fill while disabled");
            compare(call_log.take(), []);
        }

        function test_cards_and_rows_hover() {
            EditorStore.recent_projects.rows = recents(2);
            const card = part("open_card");
            mouseMove(card, 50, 50);
            tryVerify(() => card.hovered);
            verify(Qt.colorEqual(card.color, AppStore.theme.panel_header_background));
            verify(Qt.colorEqual(card.border.color, Qt.rgba(1, 1, 1, 0x33 / 255)));
            const row = shown_rows()[0];
            const open = findChild(row, "open");
            compare(open.opacity, 0);
            const name_width = findChild(row, "name").width;
            mouseMove(row, 100, 26);
            tryVerify(() => row.hovered);
            compare(open.opacity, 1);
            compare(findChild(row, "name").width, name_width, "the texts keep their width");
        }

        function test_palettes_restyle_data() {
            return [
                { tag: "graphite", index: 0, radius: 8, accent: "#00e5c7" },
                { tag: "ember", index: 1, radius: 10, accent: "#ffb454" },
                { tag: "dark blue", index: 2, radius: 8, accent: "#d4a017" },
            ];
        }

        function test_palettes_restyle(data) {
            AppStore.theme_index = data.index;
            compare(part("empty_state").item.radius, data.radius);
            compare(part("new_card").radius, data.radius);
            verify(Qt.colorEqual(findChild(part("nav_home"), "label").color, data.accent));
            verify(Qt.colorEqual(screen.color, AppStore.theme.window_background));
        }
    }
}
