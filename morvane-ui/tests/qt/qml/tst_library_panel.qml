import QtQuick
import QtTest
import Morvane

// The library panel over a published library: categories and sections kept
// in LibraryState, the content each shows, the shared fading of the scroll
// areas, the media tiles' drags, menus, removal and relinking, the audio list
// and its empty state, and thumbnails arriving in place.
Item {
    id: root

    width: 700
    height: 700

    readonly property var tabs: [
        { label: "Media", key: "media" },
        { label: "Audio", key: "audio" },
        { label: "Text", key: "text" },
        { label: "Stickers", key: "stickers" },
        { label: "Effects", key: "effects" },
        { label: "Transitions", key: "transitions" }
    ]

    // Two videos, a still image and a sound file; the second video is missing
    // and used by two clips.
    readonly property var library: [
        { id: "1", name: "Harbour walk", duration: 90, duration_label: "00:03", thumbnail: "#ff0000" },
        { id: "2", name: "Interview with a very long name indeed", duration: 300, duration_label: "00:10",
          missing: true, usage_count: 2 },
        { id: "3", name: "Logo", duration: 150, duration_label: "00:05", is_image: true },
        { id: "4", name: "Theme tune", duration: 600, duration_label: "00:20", is_audio: true }
    ]

    Component {
        id: panel_component

        LibraryPanel {
            width: 350
            height: 600
            tabs: root.tabs
        }
    }

    TestCase {
        id: test

        name: "LibraryPanel"
        when: windowShown

        property LibraryPanel panel: null

        function make_panel(width) {
            panel = createTemporaryObject(panel_component, root, { width: width === undefined ? 350 : width });
            verify(panel !== null);
            return panel;
        }

        function tab(key) {
            const row = panel.tab_row;
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].key === key)
                    return row.children[i];
            }
            return null;
        }

        // The window's pixel at a point of the item (the grab of an item
        // alone would place it by its position in its parent).
        function pixel_of(item, x, y) {
            const at = item.mapToItem(root, x, y);
            return grabImage(root).pixel(at.x, at.y);
        }

        function section_entry(label) {
            const column = panel.section_item.children[0];
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].label === label)
                    return column.children[i];
            }
            return null;
        }

        function tiles_of(grid) {
            const found = [];
            const content = grid.flickable.contentItem;
            for (let i = 0; i < content.children.length; ++i) {
                if (content.children[i].media !== undefined)
                    found.push(content.children[i]);
            }
            return found.sort((a, b) => a.y - b.y || a.x - b.x);
        }

        function media_tiles() {
            return tiles_of(panel.content_item.tiles);
        }

        function init() {
            LibraryState.active_category = "media";
            LibraryState.media_section = "local";
            LibraryState.audio_section = "local";
            AppState.library_drag_active = false;
            AppState.drag_item = "";
            AppState.confirm_delete_open = false;
            AppStore.theme_index = 0;
            call_log.install();
            call_log.publish_library(root.library);
            call_log.take();
        }

        function cleanup() {
            call_log.reset_project();
        }

        function test_fresh_panel_shows_media_local() {
            make_panel();
            compare(tab("media").active, true);
            compare(tab("media").tab_color, AppStore.theme.accent);
            compare(tab("audio").tab_color, AppStore.theme.text_secondary);
            compare(panel.section_item.objectName, "media_sections");
            compare(panel.section_item.current_key, "local");
            compare(panel.content_item.objectName, "media_grid");
            compare(panel.content_width, 350 - 112 - AppStore.theme.hairline);
            compare(panel.content_height, 600 - 52 - AppStore.theme.hairline);
            compare(media_tiles().length, 4);
        }

        function test_tab_click_shows_its_category_data() {
            return [
                { tag: "audio", key: "audio", sections: "audio_sections", entries: 4, content: "audio_section" },
                { tag: "text", key: "text", sections: "text_sections", entries: 1, content: "text_grid" },
                { tag: "stickers", key: "stickers", sections: "stickers_sections", entries: 1, content: "shape_grid" },
                { tag: "effects", key: "effects", sections: "effects_sections", entries: 1, content: "effects_grid" },
                { tag: "transitions", key: "transitions", sections: "transitions_sections", entries: 1,
                  content: "transitions_grid" },
                { tag: "media again", key: "media", sections: "media_sections", entries: 3, content: "media_grid" }
            ];
        }

        function test_tab_click_shows_its_category(data) {
            make_panel(900);
            const target = tab(data.key);
            mouseClick(target);
            compare(LibraryState.active_category, data.key);
            for (const t of root.tabs)
                compare(tab(t.key).active, t.key === data.key, t.key);
            compare(panel.section_item.objectName, data.sections);
            compare(panel.section_item.entries.length, data.entries);
            compare(panel.content_item === null ? "" : panel.content_item.objectName, data.content);
        }

        function test_single_entries_are_always_selected() {
            make_panel(900);
            LibraryState.active_category = "effects";
            const list = panel.section_item;
            compare(list.entries[0].label, "All effects");
            const entry = findChild(list, "section_caption");
            compare(entry.color, AppStore.theme.accent);
            mouseClick(entry);
            compare(LibraryState.media_section, "local");
            compare(LibraryState.audio_section, "local");
            LibraryState.active_category = "transitions";
            compare(panel.section_item.entries[0].label, "All transitions");
        }

        function test_unknown_category_shows_nothing() {
            make_panel();
            LibraryState.active_category = "nothing";
            for (const t of root.tabs)
                verify(!tab(t.key).active);
            compare(panel.section_item, null);
            compare(panel.content_item, null);
        }

        function test_sections_are_kept_per_category() {
            make_panel();
            LibraryState.media_section = "stock";
            compare(panel.content_item.title, "Stock library");
            LibraryState.active_category = "audio";
            mouseClick(section_entry("Sound effects"));
            compare(LibraryState.audio_section, "sfx");
            compare(panel.content_item.title, "Sound effects");
            LibraryState.active_category = "media";
            compare(panel.content_item.title, "Stock library");
            compare(panel.section_item.current_key, "stock");
            // A new panel opens where the user left.
            make_panel();
            compare(panel.content_item.title, "Stock library");
        }

        // Pixels of an icon nearer its tint than the badge behind it, read
        // from the whole scene (a grab of the icon alone is cut at its
        // offset in its parent, not in the window).
        function tinted_pixels(icon) {
            const picture = grabImage(root);
            const at = icon.mapToItem(root, 0, 0);
            const left = Math.ceil(at.x);
            const top = Math.ceil(at.y);
            const behind = picture.pixel(left, top);
            const tint = AppStore.theme.text_dim;
            let count = 0;
            for (let y = top; y < top + icon.height - 1; ++y) {
                for (let x = left; x < left + icon.width - 1; ++x) {
                    if (Math.abs(picture.pixel(x, y).r - tint.r) < Math.abs(behind.r - tint.r) / 2)
                        ++count;
                }
            }
            return count;
        }

        // Each card's title, description and icon. An icon name that names
        // no file loads nothing, silently: the picture must be there, drawn
        // in the tint.
        function test_placeholders_data() {
            return [
                { tag: "stock", category: "media", section: "stock", title: "Stock library", icon: "grid.svg",
                  description: "Royalty-free clips and backgrounds, browsable without leaving the editor. Coming soon." },
                { tag: "ai media", category: "media", section: "ai", title: "AI media", icon: "sparkles.svg",
                  description: "Generate images and video clips from a prompt, straight into the library. Coming soon." },
                { tag: "sfx", category: "audio", section: "sfx", title: "Sound effects", icon: "level_bars.svg",
                  description: "A built-in pack of whooshes, dings, and ambience. Coming soon." },
                { tag: "stock music", category: "audio", section: "stock", title: "Stock music",
                  icon: "music_notes.svg", description: "Royalty-free tracks to score your edit. Coming soon." },
                { tag: "ai generated", category: "audio", section: "ai", title: "AI generated", icon: "sparkles.svg",
                  description: "Generate music and voice-overs from a prompt. Coming soon." }
            ];
        }

        function test_placeholders(data) {
            make_panel();
            LibraryState.active_category = data.category;
            if (data.category === "media")
                LibraryState.media_section = data.section;
            else
                LibraryState.audio_section = data.section;
            const card = panel.content_item;
            compare(card.title, data.title);
            compare(findChild(card, "placeholder_title").text, data.title);
            compare(findChild(card, "placeholder_description").text, data.description);
            const badge = findChild(card, "badge");
            const at = badge.mapToItem(card, 0, 0);
            compare(at.x, (card.width - 56) / 2);
            compare(findChild(card, "placeholder_title").mapToItem(card, 0, 0).y - (at.y + 56), 20);
            const icon = findChild(card, "placeholder_icon");
            compare(icon.name, data.icon);
            tryCompare(icon, "status", Image.Ready);
            compare(icon.implicitWidth, 22);
            compare(icon.implicitHeight, 22);
            // Drawn: a good part of its square stands out from the badge
            // behind it, towards the tint.
            tryVerify(() => tinted_pixels(icon) > 20, 3000, "the icon is drawn");
        }

        // The three scroll areas of this issue share one fading logic.
        function test_scroll_areas_fade_data() {
            return [
                { tag: "tab strip", category: "media", width: 200 },
                { tag: "media tiles", category: "media", width: 350, many: true },
                { tag: "audio tiles", category: "audio", width: 350, many: true }
            ];
        }

        function scroll_area(tag) {
            if (tag === "tab strip")
                return panel.strip;
            if (tag === "media tiles")
                return panel.content_item.tiles;
            return panel.content_item.audio_grid;
        }

        function test_scroll_areas_fade(data) {
            if (data.many) {
                const many = [];
                for (let i = 0; i < 30; ++i)
                    many.push({ id: String(i + 10), name: "Clip " + i, is_audio: true, duration_label: "00:01" });
                call_log.publish_library(many);
            }
            make_panel(data.width);
            LibraryState.active_category = data.category;
            const area = scroll_area(data.tag);
            verify(area !== null);
            wait(50);
            compare(area.scroll_active, false, "creation is not movement");
            compare(area.bar_opacity, 0);
            if (data.tag === "tab strip")
                area.flickable.contentX = 20;
            else
                area.flickable.contentY = 40;
            compare(area.scroll_active, true);
            tryCompare(area, "bar_opacity", 1, 3000);
            verify(area.scroll_idle_timer.running);
            // Still moving 1000 ms later keeps the bars: the idle time
            // counts from the last movement, not the first. A loaded machine
            // only makes timers late, so the idle time is bounded from below;
            // a coarse timer may come a few per cent early.
            wait(1000);
            const last_movement = Date.now();
            if (data.tag === "tab strip")
                area.flickable.contentX = 10;
            else
                area.flickable.contentY = 20;
            compare(area.scroll_active, true);
            tryCompare(area, "scroll_active", false, 3000);
            const idle = Date.now() - last_movement;
            verify(idle >= 1000, "the bars went idle " + idle + " ms after the last movement");
            tryCompare(area, "bar_opacity", 0, 3000);
        }

        function test_hovered_bar_stays_visible() {
            const many = [];
            for (let i = 0; i < 30; ++i)
                many.push({ id: String(i + 10), name: "Clip " + i });
            call_log.publish_library(many);
            make_panel();
            const area = panel.content_item.tiles;
            verify(area.vertical_bar !== null);
            compare(area.horizontal_bar, null);
            area.flickable.contentY = 50;
            mouseMove(area.vertical_bar, 5, 100);
            tryCompare(area, "v_bar_hovered", true);
            wait(1400);
            compare(area.scroll_active, false);
            compare(area.bar_opacity, 1);
            mouseMove(area, 20, 20);
            tryCompare(area, "bar_opacity", 0, 3000);
        }

        // The tabs keep the theme's 10 px gaps while they fit; a narrower
        // panel narrows the gaps first, so its last tab still ends inside
        // the strip; only tabs wider than the panel with no gaps scroll.
        function test_tab_gaps_follow_the_width_data() {
            return [
                { tag: "wide", width: 900, gap: 10, scrolls: false },
                { tag: "the editor's least library", width: 350, scrolls: false },
                { tag: "narrower than the tabs", width: 200, gap: 0, scrolls: true }
            ];
        }

        function test_tab_gaps_follow_the_width(data) {
            make_panel(data.width);
            const keys = ["media", "audio", "text", "stickers", "effects", "transitions"];
            let tabs = 0;
            for (const key of keys)
                tabs += tab(key).width;
            const gap = data.gap !== undefined ? data.gap : (data.width - 4 - tabs) / 5;
            verify(gap >= 0 && gap <= 10, gap);
            let right = 4 - gap;
            for (const key of keys) {
                const t = tab(key);
                tryVerify(() => Math.abs(t.x - (right + gap)) < 0.01, 1000, `${key} at ${t.x}`);
                right = t.x + t.width;
                const caption = findChild(t, "tab_caption");
                verify(caption.paintedWidth <= caption.width, key);
            }
            compare(panel.strip_content_width, right);
            compare(panel.strip.h_bar_shown, data.scrolls);
            if (!data.scrolls)
                verify(right <= data.width + 0.01, right);
        }

        function test_narrow_strip_scrolls_only_sideways() {
            make_panel(200);
            const area = panel.strip;
            verify(panel.strip_content_width > 200);
            tryCompare(panel.tab_row, "implicitWidth", panel.strip_content_width);
            verify(area.horizontal_bar !== null);
            compare(area.horizontal_bar.y, 42);
            compare(area.vertical_bar, null);
            compare(area.flickable.contentHeight, 52);
            make_panel(900);
            compare(panel.strip.horizontal_bar, null);
        }

        // The sideways bar of a strip that scrolls lies over the lower part
        // of the captions (y 42 to 52), unseen until the pointer comes near.
        // A click there picks the tab under it; a press that drags along
        // the bar scrolls the tabs and picks none.
        function test_click_on_a_caption_under_the_strip_bar() {
            make_panel(200);
            const area = panel.strip;
            tryCompare(panel.tab_row, "implicitWidth", panel.strip_content_width);
            const bar = area.horizontal_bar;
            verify(bar !== null);
            const audio = tab("audio");
            const at = audio.mapToItem(area, audio.width / 2, 47);
            verify(bar.contains(bar.mapFromItem(area, at.x, at.y)));
            mouseClick(area, at.x, at.y);
            compare(LibraryState.active_category, "audio");
            compare(area.flickable.contentX, 0);

            // The same press, moved along the bar, drags its thumb.
            const range = panel.strip_content_width - 200;
            const travel = bar.width - bar.thumb.length;
            mousePress(area, 20, 47);
            mouseMove(area, 22, 47, -1, Qt.LeftButton);
            compare(area.flickable.contentX, 0);
            mouseMove(area, 40, 47, -1, Qt.LeftButton);
            mouseMove(area, 60, 47, -1, Qt.LeftButton);
            tryVerify(() => Math.abs(area.flickable.contentX - 40 * range / travel) < 0.01, 1000,
                      "content at " + area.flickable.contentX);
            mouseRelease(area, 60, 47);
            compare(LibraryState.active_category, "audio");
        }

        // A mouse wheel turns only vertically: over a strip whose tabs do not
        // fit it brings the last tabs into view, within the strip's range,
        // and a wheel over a grid still scrolls the grid down.
        function test_wheel_moves_a_narrow_strip_sideways() {
            make_panel(200);
            const area = panel.strip;
            const range = panel.strip_content_width - 200;
            verify(range > 60, range);
            mouseWheel(area, 100, 26, 0, -120);
            tryVerify(() => area.flickable.contentX > 0, 3000, "one notch down moves the tabs left");
            compare(area.view_x, -area.flickable.contentX);
            compare(area.flickable.contentY, 0);
            for (let i = 0; i < 20; ++i)
                mouseWheel(area, 100, 26, 0, -120);
            tryCompare(area.flickable, "contentX", range, 3000, "the last tab ends at the strip's end");
            const last = tab("transitions");
            const right = last.mapToItem(area, last.width, 0).x;
            verify(Math.abs(right - 200) < 1, right);
            mouseClick(last, last.width / 2, 26);
            compare(LibraryState.active_category, "transitions");
            for (let i = 0; i < 20; ++i)
                mouseWheel(area, 100, 26, 0, 120);
            tryCompare(area.flickable, "contentX", 0, 3000);

            // Tabs that fit stay put.
            make_panel(900);
            mouseWheel(panel.strip, 100, 26, 0, -120);
            wait(50);
            compare(panel.strip.flickable.contentX, 0);

            const many = [];
            for (let i = 0; i < 30; ++i)
                many.push({ id: String(i + 10), name: "Clip " + i });
            call_log.publish_library(many);
            LibraryState.active_category = "media";
            make_panel();
            const tiles = panel.content_item.tiles;
            mouseWheel(tiles, 100, 100, 0, -120);
            tryVerify(() => tiles.flickable.contentY > 0, 3000, "the grid scrolls down");
            compare(tiles.flickable.contentX, 0);
        }

        function test_grid_columns_data() {
            return [
                { tag: "229", width: 229 + 113, second: [10, 120] },
                { tag: "230", width: 230 + 113, second: [120, 10] },
                { tag: "340", width: 340 + 113, second: [120, 10] }
            ];
        }

        function test_grid_columns(data) {
            make_panel(data.width);
            const tiles = media_tiles();
            compare(tiles[0].x, 10);
            compare(tiles[0].y, 10);
            const second = tiles.find((t) => t.media.id === "2");
            compare([second.x, second.y], data.second);
        }

        function test_tile_badges() {
            make_panel();
            const tiles = media_tiles();
            const by_id = (id) => tiles.find((t) => t.media.id === id);
            compare(findChild(by_id("1"), "duration_badge").visible, true);
            compare(findChild(by_id("1"), "missing_badge"), null);
            compare(findChild(by_id("3"), "duration_badge").children[0].text, "IMG");
            verify(findChild(by_id("2"), "missing_badge") !== null);
            const name = findChild(by_id("2"), "name_label");
            compare(name.width, 92);
            verify(name.truncated);
        }

        function test_left_press_drags_through_app_state() {
            make_panel();
            const tile = media_tiles().find((t) => t.media.id === "4");
            const corner = tile.mapToItem(null, 0, 0);
            mousePress(tile, 30, 40, Qt.LeftButton);
            compare(AppState.library_drag_active, true);
            compare(AppState.drag_item, "4");
            compare(AppState.drag_kind, 1);
            compare(AppState.drag_duration_ticks, 600);
            compare(AppState.drag_ghost_width, 100);
            compare(AppState.drag_grab_x, 30);
            compare(AppState.drag_grab_y, 40);
            compare(AppState.drag_pointer_x, corner.x + 30);
            compare(AppState.drag_pointer_y, corner.y + 40);
            mouseMove(tile, 250, 60);
            compare(AppState.drag_pointer_x, corner.x + 250);
            mouseRelease(tile, 250, 60, Qt.LeftButton);
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, "4");
            compare(panel.content_item.tiles.flickable.contentX, 0);
        }

        // The tile is cut to its 4 px rounding at all four corners, the
        // thumbnail and the name bar with it, under the software renderer
        // these tests draw with: the panel's colour shows in each corner
        // pixel, the thumbnail (or the tile's own colour) just inside it.
        function test_tile_corners_are_round_data() {
            return [
                { tag: "thumbnail", id: "1", inside: Qt.rgba(1, 0, 0, 1) },
                { tag: "still without a thumbnail", id: "3", inside: Qt.rgba(0, 0, 0, 1) },
                { tag: "sound", id: "4", inside: Qt.rgba(0x2a / 255, 0x46 / 255, 0xc8 / 255, 1) }
            ];
        }
        function test_tile_corners_are_round(data) {
            make_panel();
            const tile = media_tiles().find((t) => t.media.id === data.id);
            compare(tile.GraphicsInfo.api, GraphicsInfo.Software);
            const w = tile.width;
            const h = tile.height;
            const off = (a, b) => Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b));
            // The panel's own colour, which the grid lies on in the editor.
            const grid = AppStore.theme.panel_background;
            // corner pixel, a pixel inside the rounding, whether the name bar's tint lies over it
            const corners = [[0, 0, 3, 3, false], [w - 1, 0, w - 4, 3, false],
                             [0, h - 1, 3, h - 4, true], [w - 1, h - 1, w - 4, h - 4, true]];
            for (const [x, y, in_x, in_y, under_bar] of corners) {
                const corner = pixel_of(tile, x, y);
                verify(off(corner, grid) < 0.06, `corner ${x},${y}: ${corner} against the grid's ${grid}`);
                const inside = pixel_of(tile, in_x, in_y);
                // The bar is black at 160/255 over the picture.
                const expected = under_bar ? Qt.rgba(data.inside.r * 95 / 255, data.inside.g * 95 / 255,
                                                     data.inside.b * 95 / 255, 1)
                                           : data.inside;
                verify(off(inside, expected) < 0.03, `inside ${in_x},${in_y}: ${inside} against ${expected}`);
            }
        }

        // A drag whose grab is lost (the tile's area hidden, as when the
        // window loses the pointer) ends at once, ghost and all, and lets go
        // of the item, so a timeline under the pointer adds nothing.
        function test_lost_grab_ends_the_drag_without_a_drop() {
            make_panel();
            const tile = media_tiles().find((t) => t.media.id === "1");
            const touch = findChild(tile, "touch_area");
            mousePress(tile, 30, 40, Qt.LeftButton);
            mouseMove(tile, 250, 60, -1, Qt.LeftButton);
            compare(AppState.library_drag_active, true);
            compare(AppState.drag_item, "1");
            touch.visible = false;
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, "");
            mouseRelease(tile, 250, 60, Qt.LeftButton);
            touch.visible = true;
            compare(call_log.take(), []);
        }

        function test_missing_badge_relinks_without_a_drag() {
            make_panel();
            const tile = media_tiles().find((t) => t.media.id === "2");
            const badge = findChild(tile, "missing_badge");
            mouseClick(badge);
            compare(call_log.take(), ["relink_media(2)"]);
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, "");
        }

        function test_right_press_keeps_one_menu() {
            make_panel();
            const tile = media_tiles()[0];
            mousePress(tile, 20, 20, Qt.RightButton);
            mouseRelease(tile, 20, 20, Qt.RightButton);
            compare(AppState.library_drag_active, false);
            const first = tile.open_menu;
            verify(first !== null);
            tryCompare(first, "opened", true);
            // Below the open menu, on the same tile.
            mousePress(tile, 10, 80, Qt.RightButton);
            mouseRelease(tile, 10, 80, Qt.RightButton);
            const second = tile.open_menu;
            verify(second !== null && second !== first);
            compare([tile.menu_x, tile.menu_y], [10, 80]);
            compare([second.x, second.y], [10, 80]);
            tryVerify(() => !first || !first.visible);
        }

        function test_remove_data() {
            return [
                { tag: "unused", id: "1", calls: ["media_deleted(1,alone)"], confirm: false },
                { tag: "used by two clips", id: "2", calls: [], confirm: true }
            ];
        }

        function test_remove(data) {
            make_panel();
            const tile = media_tiles().find((t) => t.media.id === data.id);
            const focus = AppState.focus_request;
            mouseClick(tile, 50, 50, Qt.RightButton);
            const menu = tile.open_menu;
            tryCompare(menu, "opened", true);
            const row = findChild(menu.contentItem, "remove_row");
            mouseClick(row);
            compare(call_log.take(), data.calls);
            compare(AppState.focus_request, focus + 1);
            compare(AppState.confirm_delete_open, data.confirm);
            if (data.confirm) {
                compare(AppState.confirm_delete_id, "2");
                compare(AppState.confirm_delete_name, "Interview with a very long name indeed");
                compare(AppState.confirm_delete_count, 2);
            }
            compare(tile.open_menu, null);
        }

        function test_import_button() {
            make_panel();
            const toolbar = panel.content_item.toolbar;
            const button = findChild(toolbar, "import_button");
            compare(button.height, 26);
            compare(toolbar.height, 42);
            compare(button.color, Qt.rgba(0, 0, 0, 0));
            mouseMove(button, 5, 5);
            tryCompare(toolbar, "hovered", true);
            mouseClick(button);
            compare(call_log.take(), ["import"]);
            // Pressed inside, released outside: nothing.
            mousePress(button, 5, 5);
            mouseMove(toolbar, 300, 30);
            mouseRelease(toolbar, 300, 30);
            compare(call_log.take(), []);
        }

        function test_audio_list_and_empty_state() {
            make_panel();
            LibraryState.active_category = "audio";
            const section = panel.content_item;
            verify(section.audio_grid !== null);
            compare(section.empty_state, null);
            const tiles = tiles_of(section.audio_grid);
            compare(tiles.length, 1);
            compare(tiles[0].media.id, "4");
            compare([tiles[0].x, tiles[0].y], [10, 10]);
            // Only pictures left: the hint comes back.
            call_log.publish_library(root.library.slice(0, 3));
            compare(section.audio_grid, null);
            verify(section.empty_state !== null);
            compare(findChild(section.empty_state, "empty_title").text, "No audio yet");
            compare(findChild(section.empty_state, "empty_hint").text,
                    "Audio files you import show up here, ready to drag onto the timeline.");
        }

        function test_thumbnail_arrives_in_place() {
            const without = root.library.map((m) => Object.assign({}, m, { thumbnail: "" }));
            call_log.publish_library(without);
            make_panel();
            const tile = media_tiles()[0];
            const image = findChild(tile, "thumbnail");
            compare(image.visible, false);
            // The bare tile background, once the window shows it.
            tryVerify(() => Qt.colorEqual(pixel_of(tile, 50, 40), AppStore.theme.tile_background));
            call_log.publish_library(root.library);
            compare(media_tiles()[0], tile, "the same tile");
            tryCompare(image, "status", Image.Ready);
            tryVerify(() => Qt.colorEqual(pixel_of(tile, 50, 40), Qt.rgba(1, 0, 0, 1)));
            const changed = root.library.map((m) => Object.assign({}, m, { thumbnail: m.id === "1" ? "#0000ff" : "" }));
            call_log.publish_library(changed);
            tryCompare(image, "status", Image.Ready);
            tryVerify(() => Qt.colorEqual(pixel_of(tile, 50, 40), Qt.rgba(0, 0, 1, 1)));
        }

        function test_theme_recolours_tabs() {
            make_panel();
            AppStore.theme_index = 1;
            compare(tab("media").tab_color, AppStore.theme.accent);
            compare(tab("audio").tab_color, AppStore.theme.text_secondary);
            AppStore.theme_index = 0;
        }
    }
}
