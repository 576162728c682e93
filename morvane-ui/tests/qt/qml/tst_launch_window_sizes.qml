import QtQuick
import QtTest
import Morvane

// The launch screen in the program's window, with the in-window menu bar: at
// the window's least size every card, button, row and text lies whole inside
// its place and clear of the others, with an empty recent list and with a
// full one; a pixel less either way breaks that, so the least size is no
// larger than the content needs. At the default 1280 x 800 the screen keeps
// its layout, the window grows when recent projects make the least size
// taller, and the least size follows the screen shown.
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

        name: "LaunchWindowSizes"
        when: windowShown

        function initTestCase() {
            call_log.install();
            AppState.native_window_buttons = true;
            AppState.close_pending = true;
            EditorStore.recent_projects.rows = [];
            top.win = window_component.createObject(null);
            verify(top.win);
        }

        function cleanupTestCase() {
            top.win.destroy();
            AppState.native_window_buttons = false;
            AppState.close_pending = true;
            EditorStore.recent_projects.rows = [];
        }

        function init() {
            AppState.native_window_buttons = true;
            AppState.close_pending = true;
            set_recents(0);
            resize_to(1280, 800);
        }

        function screen(): LaunchScreen {
            return findChild(win.content, "launch_screen").item as LaunchScreen;
        }

        function part(name) {
            const found = findChild(screen(), name);
            verify(found !== null, name);
            return found;
        }

        // Publishes `n` recent projects; the list and the least size follow
        // once the layouts have measured the rows.
        function set_recents(n) {
            const rows = [];
            for (let i = 0; i < n; ++i)
                rows.push({ name: "cut " + i, path: "/home/ed/projects/cut " + i + ".morvane" });
            EditorStore.recent_projects.rows = rows;
            const list = part("recent_list").item;
            if (list)
                waitForItemPolished(list);
            waitForItemPolished(part("main_content"));
        }

        // The window takes a new size once its events are handled, and the
        // screen lays itself out for it.
        function resize_to(width, height) {
            win.width = width;
            win.height = height;
            tryVerify(() => screen() && screen().width === width && screen().height === height - win.menuBar.height,
                      1000, `${screen() ? screen().width + " x " + screen().height : "no screen"} in ${win.width} x `
                      + `${win.height} for ${width} x ${height}, least ${win.minimumWidth} x ${win.minimumHeight}`);
            waitForItemPolished(part("main_content"));
        }

        function listed_rows() {
            const list = part("recent_list").item;
            const rows = [];
            if (!list)
                return rows;
            for (let i = 0; i < list.rows.count; ++i) {
                const child = list.rows.itemAt(i) as RecentRow;
                if (child && child.visible)
                    rows.push(child);
            }
            return rows;
        }

        // Whether a row lies whole in the list's view (the list clips the
        // rest away).
        function in_view(row) {
            return inside(rect_of(row), rect_of(part("recent_list").item));
        }

        // The rows the list shows whole as it is scrolled now.
        function shown_rows() {
            return listed_rows().filter(in_view);
        }

        // A rectangle of `item` in the screen's coordinates, shrunk by `inset`.
        function rect_of(item, inset) {
            const p = item.mapToItem(screen(), 0, 0);
            const i = inset || 0;
            return { left: p.x + i, top: p.y + i, right: p.x + item.width - i, bottom: p.y + item.height - i };
        }

        // Where a text's letters are drawn, after its alignment: a line
        // wider than its element spills past it instead of being cut.
        function text_rect(text) {
            const r = rect_of(text);
            const w = text.contentWidth;
            const h = text.contentHeight;
            const left = text.effectiveHorizontalAlignment === Text.AlignHCenter ? (r.left + r.right - w) / 2
                : text.effectiveHorizontalAlignment === Text.AlignRight ? r.right - w : r.left;
            const top = text.verticalAlignment === Text.AlignVCenter ? (r.top + r.bottom - h) / 2
                : text.verticalAlignment === Text.AlignBottom ? r.bottom - h : r.top;
            return { left: left, top: top, right: left + w, bottom: top + h };
        }

        function inside(r, outer) {
            const e = 0.01;
            return r.left >= outer.left - e && r.right <= outer.right + e && r.top >= outer.top - e
                && r.bottom <= outer.bottom + e;
        }

        function overlap(a, b) {
            const e = 0.01;
            return a.left < b.right - e && b.left < a.right - e && a.top < b.bottom - e && b.top < a.bottom - e;
        }

        function show(r) {
            return `${r.left.toFixed(2)},${r.top.toFixed(2)}..${r.right.toFixed(2)},${r.bottom.toFixed(2)}`;
        }

        function visible_texts(item, out) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (!child.visible || (child instanceof RecentRow && !in_view(child)))
                    continue;
                if (child instanceof Text && child.text !== "")
                    out.push(child);
                visible_texts(child, out);
            }
            return out;
        }

        // Everything that is cut, spills or overlaps on the screen as laid
        // out now, one line each: the blocks of the rail and of the main
        // column inside their column's content and apart (the empty box, or
        // the list with the gap below its last row), the rows inside the
        // list, the window buttons inside the header, and every text inside
        // the place it belongs to (a card within its padding, the empty box
        // clear of its border's rounded corners, a row, a rail entry, a
        // column) and clear of every other text.
        function faults() {
            const found = [];
            const s = screen();
            const header = part("header");
            const rail_content = part("nav_list").parent;
            const main_content = part("main_content");
            const cards = [part("new_card"), part("open_card")];
            const box = part("empty_state").item;
            const list = part("recent_list").item;
            const rows = shown_rows();

            const regions = [
                { region: rail_content, blocks: [part("brand_row"), part("nav_list"), part("rail_footer")] },
                { region: main_content,
                  blocks: [part("start_title"), part("start_line"), ...cards, part("section_header"), box || list] },
                { region: list || box, blocks: rows },
                { region: header, blocks: ["minimize_button", "maximize_button", "close_button"].map(part).filter(
                      b => b.item) }
            ];
            for (const { region, blocks } of regions) {
                const outer = rect_of(region);
                for (let i = 0; i < blocks.length; ++i) {
                    const r = rect_of(blocks[i]);
                    if (!inside(r, outer))
                        found.push(`${blocks[i].objectName || blocks[i]} at ${show(r)} leaves ${show(outer)}`);
                    for (let j = i + 1; j < blocks.length; ++j) {
                        if (overlap(r, rect_of(blocks[j])))
                            found.push(`${blocks[i].objectName || blocks[i]} overlaps ${blocks[j].objectName
                                       || blocks[j]}`);
                    }
                }
            }

            // The nearest place a text belongs to, first match going up.
            const entries = ["nav_home", "nav_templates", "nav_learn"].map(part);
            const places = [
                ...cards.map(c => ({ item: c, inset: look.space_lg })),
                ...(box ? [{ item: box, inset: box.radius }] : []),
                ...[...rows, ...(list ? [list] : []), ...entries, header, rail_content, main_content].map(
                    p => ({ item: p, inset: 0 }))
            ];
            const texts = visible_texts(s, []);
            const spans = texts.map(text_rect);
            for (let i = 0; i < texts.length; ++i) {
                let place = null;
                for (let up = texts[i].parent; up && !place; up = up.parent)
                    place = places.find(p => p.item === up) || null;
                if (!place) {
                    found.push(`"${texts[i].text}" belongs nowhere`);
                    continue;
                }
                const outer = rect_of(place.item, place.inset);
                if (!inside(spans[i], outer))
                    found.push(`"${texts[i].text}" at ${show(spans[i])} leaves ${show(outer)}`);
                for (let j = i + 1; j < texts.length; ++j) {
                    if (overlap(spans[i], spans[j]))
                        found.push(`"${texts[i].text}" overlaps "${texts[j].text}"`);
                }
            }
            return found;
        }

        function test_least_size_data() {
            return [
                { tag: "no recent projects", rows: 0 },
                { tag: "ten recent projects", rows: 10 },
                { tag: "own window buttons, no menu bar", rows: 0, own_buttons: true },
            ];
        }

        function test_least_size(data) {
            AppState.native_window_buttons = !data.own_buttons;
            set_recents(data.rows);
            const s = screen();
            compare(win.minimumWidth, Math.ceil(s.minimum_width));
            compare(win.minimumHeight, Math.ceil(win.menuBar.height + s.minimum_height));
            compare(win.menuBar.height, data.own_buttons ? 0 : 40);
            resize_to(win.minimumWidth, win.minimumHeight);

            // At the least size the list shows its first rows whole; the
            // rest scroll.
            compare(shown_rows().length, Math.min(data.rows, 3));
            compare(listed_rows().length, data.rows);
            compare(part("empty_state").active, data.rows === 0);
            compare(part("minimize_button").item !== null, !!data.own_buttons);
            compare(faults(), []);
        }

        // On a 1366 x 768 screen with a 50 px panel and a window manager's
        // title bar (openbox's frame takes 25 px; 30 are allowed for), the
        // window with ten recent projects, and the editor it opens, fit:
        // their least height with the frame is at most 718 px. Wheeled down,
        // the list comes to its last project, shown whole with the gap
        // below it, and no further; wheeled up it is back at the first.
        function test_ten_recent_projects_fit_a_laptop_screen() {
            const frame = 30;
            set_recents(10);
            verify(win.minimumHeight + frame <= 718, `least height ${win.minimumHeight}`);
            verify(win.minimumWidth <= 1366, `least width ${win.minimumWidth}`);
            resize_to(1366, 718 - frame);
            compare(faults(), []);
            const list = part("recent_list").item;
            const flick = list.flickable;
            verify(flick.contentHeight > flick.height, `${flick.contentHeight} in ${flick.height}`);
            const rows = listed_rows();
            compare(rows.length, 10);
            verify(in_view(rows[0]));
            verify(!in_view(rows[9]));

            for (let turn = 0; turn < 20 && !in_view(rows[9]); ++turn)
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120);
            verify(in_view(rows[9]), `contentY ${flick.contentY}`);
            compare(flick.contentY, flick.contentHeight - flick.height);
            const before = flick.contentY;
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120);
            compare(flick.contentY, before);
            compare(rows[9].name, "cut 9");
            compare(faults(), []);
            // The last row opens its own project.
            call_log.take();
            mouseClick(rows[9], rows[9].width / 2, rows[9].height / 2);
            compare(call_log.take(), ["open_recent(/home/ed/projects/cut 9.morvane)"]);

            for (let turn = 0; turn < 20 && flick.contentY > 0; ++turn)
                mouseWheel(list, list.width / 2, list.height / 2, 0, 120);
            compare(flick.contentY, 0);
            verify(in_view(rows[0]));

            AppState.close_pending = false;
            const editor = findChild(win.content, "main_editor_view").item as MainEditorView;
            verify(editor);
            verify(win.minimumHeight + frame <= 718, `the editor's least height ${win.minimumHeight}`);
            verify(win.minimumWidth <= 1366, `the editor's least width ${win.minimumWidth}`);
            AppState.agent_panel_open = !AppState.agent_panel_open;
            verify(win.minimumHeight + frame <= 718, `the editor's least height ${win.minimumHeight}`);
            verify(win.minimumWidth <= 1366, `the editor's least width ${win.minimumWidth}`);
            AppState.agent_panel_open = !AppState.agent_panel_open;
            AppState.close_pending = true;
        }

        // A whole pixel less than the least size (the least rounded down
        // first, as it is rarely whole) cuts or squeezes something.
        function test_a_pixel_less_breaks_data() {
            return [
                { tag: "no recent projects, narrower", rows: 0, narrower: true },
                { tag: "no recent projects, lower", rows: 0, narrower: false },
                { tag: "ten recent projects, narrower", rows: 10, narrower: true },
                { tag: "ten recent projects, lower", rows: 10, narrower: false },
            ];
        }

        function test_a_pixel_less_breaks(data) {
            set_recents(data.rows);
            const s = screen();
            const width = Math.floor(s.minimum_width) - (data.narrower ? 1 : 0);
            const height = win.menuBar.height + Math.floor(s.minimum_height) - (data.narrower ? 0 : 1);
            resize_to(data.narrower ? width : win.minimumWidth, data.narrower ? win.minimumHeight : height);
            verify(faults().length > 0, `nothing breaks at ${win.width} x ${win.height}`);
        }

        // The default window is above the least size: it keeps its size and
        // the screen its layout, the recent section down to the column's
        // bottom margin.
        function test_default_size_data() {
            return [
                { tag: "no recent projects", rows: 0 },
                { tag: "three recent projects", rows: 3 },
            ];
        }

        function test_default_size(data) {
            set_recents(data.rows);
            resize_to(1280, 800);
            compare(win.width, 1280);
            compare(win.height, 800);
            compare(part("rail").width, 252);
            const content = part("main_content");
            compare(content.width, 968);
            compare(content.mapToItem(screen(), 0, 0).x, 282);
            compare(part("new_card").width, 638);
            compare(part("open_card").x, 648);
            compare(part("open_card").width, 320);
            compare(part("new_card").height, 156);
            const section = part("recent_section");
            compare(section.mapToItem(content, 0, 0).y + section.height, content.height);
            const body = part(data.rows ? "recent_list" : "empty_state");
            compare(body.y, part("section_header").height + look.space_sm);
            compare(body.y + body.height, section.height);
            compare(shown_rows().length, data.rows);
            compare(faults(), []);
        }

        // A window lower than the least size grows to it as recent projects
        // arrive, and keeps that size when the list empties again.
        function test_window_grows_for_the_recent_list() {
            resize_to(1280, win.minimumHeight);
            const empty = win.height;
            set_recents(10);
            verify(win.minimumHeight > empty, win.minimumHeight);
            compare(win.height, win.minimumHeight);
            compare(win.width, 1280);
            tryVerify(() => screen().height === win.height - 40);
            waitForItemPolished(part("main_content"));
            compare(shown_rows().length, 3);
            compare(faults(), []);
            const grown = win.height;
            set_recents(0);
            verify(win.minimumHeight < grown);
            compare(win.height, grown);
        }

        // The least size is the launch screen's while it shows, the editor's
        // once a project is open, and the launch screen's again after a
        // close; a window smaller than the editor's least size grows to it.
        function test_least_size_follows_the_screen() {
            set_recents(2);
            const launch_width = Math.ceil(screen().minimum_width);
            const launch_height = Math.ceil(40 + screen().minimum_height);
            compare(win.minimumWidth, launch_width);
            compare(win.minimumHeight, launch_height);
            resize_to(launch_width, launch_height);

            AppState.close_pending = false;
            const editor = findChild(win.content, "main_editor_view").item as MainEditorView;
            verify(editor);
            compare(win.minimumWidth, Math.ceil(editor.minimum_width));
            compare(win.minimumHeight, Math.ceil(40 + editor.minimum_height));
            verify(win.width >= win.minimumWidth, win.width);
            verify(win.height >= win.minimumHeight, win.height);

            AppState.close_pending = true;
            verify(screen());
            compare(win.minimumWidth, launch_width);
            compare(win.minimumHeight, launch_height);
        }
    }
}
