import QtQuick
import QtTest
import Morvane

// The library's text, shape, effect and transition grids inside the panel:
// columns as the panel widens, the drags the generated tiles start, the
// catalogue tiles dimmed until a clip is selected and a click's one request.
Item {
    id: root

    width: 1300
    height: 700

    readonly property var tabs: [
        { label: "Text", key: "text" },
        { label: "Stickers", key: "stickers" },
        { label: "Effects", key: "effects" },
        { label: "Transitions", key: "transitions" }
    ]
    readonly property var effects: [
        { id: "gaussian_blur", label: "Gaussian Blur" }, { id: "vignette", label: "Vignette" },
        { id: "sharpen", label: "Sharpen" }, { id: "pixelate", label: "Pixelate" },
        { id: "glitch", label: "Glitch" }, { id: "chromatic_aberration", label: "Chromatic Aberration" },
        { id: "grain", label: "Film Grain" }, { id: "glow", label: "Glow" },
        { id: "zoom_blur", label: "Zoom Blur" }, { id: "mirror", label: "Mirror" }
    ]
    readonly property var transitions: [
        { id: "crossfade", label: "Cross Fade" }, { id: "dip_to_black", label: "Dip to Black" },
        { id: "dip_to_white", label: "Dip to White" }, { id: "wipe_left", label: "Wipe Left" },
        { id: "wipe_right", label: "Wipe Right" }, { id: "wipe_up", label: "Wipe Up" },
        { id: "wipe_down", label: "Wipe Down" }, { id: "slide", label: "Slide" }
    ]

    Component {
        id: panel_component

        LibraryPanel {
            height: 600
            tabs: root.tabs
        }
    }

    TestCase {
        id: test

        name: "LibraryGrids"
        when: windowShown

        property LibraryPanel panel: null

        // A panel whose content column is `content` wide, showing `category`.
        function make_panel(category, content) {
            LibraryState.active_category = category;
            panel = createTemporaryObject(panel_component, root, { width: content + 112 + AppStore.theme.hairline });
            verify(panel !== null);
            compare(panel.content_width, content);
            return panel.content_item;
        }

        // The tiles of a grid's scrolled content, in reading order.
        function tiles_of(area) {
            const found = [];
            const content = area.flickable.contentItem;
            for (let i = 0; i < content.children.length; ++i) {
                const child = content.children[i];
                if (child.generator_key !== undefined || child.entry !== undefined)
                    found.push(child);
            }
            return found.sort((a, b) => a.y - b.y || a.x - b.x);
        }

        function area_of(grid) {
            return grid.tiles === undefined ? grid : grid.tiles;
        }

        function captions(area) {
            return tiles_of(area).map((t) => findChild(t, "caption").text);
        }

        function pixel_of(item, x, y) {
            const at = item.mapToItem(root, x, y);
            return grabImage(root).pixel(at.x, at.y);
        }

        // Whether a pixel is within a few steps of a colour.
        function near(pixel, r, g, b) {
            return Math.abs(pixel.r * 255 - r) <= 12 && Math.abs(pixel.g * 255 - g) <= 12
                   && Math.abs(pixel.b * 255 - b) <= 12;
        }

        function init() {
            AppStore.theme_index = 0;
            AppState.library_drag_active = false;
            AppState.drag_item = "";
            TimelineStore.primary_clip_id = "";
            call_log.install();
            call_log.publish_rate(24, 1, false);
            call_log.publish_catalogs(root.effects, root.transitions);
            call_log.take();
        }

        function cleanup() {
            call_log.reset_project();
            call_log.publish_catalogs([], []);
            LibraryState.active_category = "media";
        }

        // Every grid has the same breakpoints: a second column at 230 px.
        function test_columns_data() {
            return [
                { tag: "text 229", category: "text", width: 229, columns: 1, content: [120, 120],
                  places: [[10, 10]] },
                { tag: "text 230", category: "text", width: 230, columns: 2, content: [230, 120],
                  places: [[10, 10]] },
                { tag: "text narrow", category: "text", width: 80, columns: 1, content: [120, 120],
                  places: [[10, 10]] },
                { tag: "shapes 229", category: "stickers", width: 229, columns: 1, content: [120, 340],
                  places: [[10, 10], [10, 120], [10, 230]] },
                { tag: "shapes 230", category: "stickers", width: 230, columns: 2, content: [230, 230],
                  places: [[10, 10], [120, 10], [10, 120]] },
                { tag: "shapes 450", category: "stickers", width: 450, columns: 4, content: [450, 120],
                  places: [[10, 10], [120, 10], [230, 10]] },
                { tag: "effects 229", category: "effects", width: 229, columns: 1, content: [120, 1110] },
                { tag: "effects 230", category: "effects", width: 230, columns: 2, content: [230, 560] },
                { tag: "effects 340", category: "effects", width: 340, columns: 3, content: [340, 450] },
                { tag: "effects 1110", category: "effects", width: 1110, columns: 10, content: [1110, 120] },
                { tag: "transitions 229", category: "transitions", width: 229, columns: 1, content: [120, 890] },
                { tag: "transitions 449", category: "transitions", width: 449, columns: 3, content: [340, 340] },
                { tag: "transitions 450", category: "transitions", width: 450, columns: 4, content: [450, 230],
                  places: [[10, 10], [120, 10], [230, 10], [340, 10], [10, 120]] }
            ];
        }

        function test_columns(data) {
            const grid = make_panel(data.category, data.width);
            const area = area_of(grid);
            compare(grid.layout.columns, data.columns);
            compare([area.flickable.contentWidth, area.flickable.contentHeight], data.content);
            const tiles = tiles_of(area);
            for (const tile of tiles)
                compare([tile.width, tile.height], [100, 100]);
            if (data.places !== undefined) {
                for (let i = 0; i < data.places.length; ++i)
                    compare([tiles[i].x, tiles[i].y], data.places[i], "tile " + i);
            }
            if (grid.tiles !== undefined) {
                compare(area.y, 34);
                compare(area.height, 600 - 52 - AppStore.theme.hairline - 34);
                compare(grid.hint.width, data.width - 20);
            }
        }

        function test_generated_drag_data() {
            return [
                { tag: "text at 24", category: "text", key: "text", label: "Default text", kind: 2, rate: [24, 1],
                  ticks: 72 },
                { tag: "solid", category: "stickers", key: "solid", label: "Solid", kind: 3, rate: [24, 1],
                  ticks: 120 },
                { tag: "rect", category: "stickers", key: "rect", label: "Rectangle", kind: 3, rate: [24, 1],
                  ticks: 120 },
                { tag: "ellipse at 29.97", category: "stickers", key: "ellipse", label: "Ellipse", kind: 3,
                  rate: [30000, 1001], ticks: 150 },
                { tag: "text without a rate", category: "text", key: "text", label: "Default text", kind: 2,
                  rate: [0, 1], ticks: 1 }
            ];
        }

        function test_generated_drag(data) {
            call_log.publish_rate(data.rate[0], data.rate[1], false);
            const grid = make_panel(data.category, 300);
            const tile = tiles_of(grid).find((t) => t.generator_key === data.key);
            compare(findChild(tile, "caption").text, data.label);
            // A media drag before leaves nothing behind.
            AppState.drag_item = "17";
            const corner = tile.mapToItem(null, 0, 0);
            mousePress(tile, 30, 40, Qt.LeftButton);
            compare(AppState.library_drag_active, true);
            compare(AppState.drag_item, data.key);
            compare(AppState.drag_kind, data.kind);
            compare(AppState.drag_duration_ticks, data.ticks);
            compare([AppState.drag_ghost_width, AppState.drag_ghost_height], [100, 100]);
            compare([AppState.drag_grab_x, AppState.drag_grab_y], [30, 40]);
            compare([AppState.drag_pointer_x, AppState.drag_pointer_y], [corner.x + 30, corner.y + 40]);
            // The pointer is followed outside the tile and the grid.
            mouseMove(tile, 500, -20);
            compare([AppState.drag_pointer_x, AppState.drag_pointer_y], [corner.x + 500, corner.y - 20]);
            compare(grid.flickable.contentX, 0);
            mouseRelease(tile, 500, -20, Qt.LeftButton);
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, data.key);
            compare(call_log.take(), []);
        }

        function test_other_buttons_start_no_drag_but_end_one() {
            const grid = make_panel("text", 300);
            const tile = tiles_of(grid)[0];
            mousePress(tile, 20, 20, Qt.RightButton);
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, "");
            AppState.library_drag_active = true;
            mouseRelease(tile, 20, 20, Qt.RightButton);
            compare(AppState.library_drag_active, false);
        }

        // A lost grab (the tile's area hidden) ends the drag and lets go of
        // the item, so nothing is dropped.
        function test_lost_grab_ends_the_drag_without_a_drop() {
            const grid = make_panel("text", 300);
            const tile = tiles_of(grid)[0];
            const touch = findChild(tile, "touch_area");
            mousePress(tile, 20, 20, Qt.LeftButton);
            mouseMove(tile, 200, 30, -1, Qt.LeftButton);
            compare(AppState.library_drag_active, true);
            touch.visible = false;
            compare(AppState.library_drag_active, false);
            compare(AppState.drag_item, "");
            mouseRelease(tile, 200, 30, Qt.LeftButton);
            touch.visible = true;
        }

        function test_drag_point_includes_the_scroll() {
            const grid = make_panel("stickers", 150);
            // Short enough to scroll the third tile into view.
            panel.height = 52 + AppStore.theme.hairline + 200;
            grid.flickable.contentY = 140;
            const tile = tiles_of(grid)[2];
            mousePress(tile, 10, 10, Qt.LeftButton);
            const corner = tile.mapToItem(null, 0, 0);
            compare(AppState.drag_pointer_y, corner.y + 10);
            compare(corner.y, panel.mapToItem(null, 0, 0).y + 52 + AppStore.theme.hairline + 230 - 140);
            mouseRelease(tile, 10, 10, Qt.LeftButton);
        }

        function test_swatches() {
            const grid = make_panel("stickers", 400);
            const tiles = tiles_of(grid);
            const well = AppStore.theme.tile_background;
            // The swatch sits above the caption strip: (28, 17), 44 px.
            compare(findChild(tiles[0], "swatch").x, 28);
            compare(findChild(tiles[0], "swatch").y, 17);
            verify(near(pixel_of(tiles[0], 50, 39), 0x1e, 0x1e, 0x1e));
            verify(near(pixel_of(tiles[1], 30, 19), 0xe0, 0xe0, 0xe0));
            // The ellipse leaves its bounding square's corner to the well.
            verify(near(pixel_of(tiles[2], 30, 19), well.r * 255, well.g * 255, well.b * 255));
            verify(near(pixel_of(tiles[2], 50, 39), 0xe0, 0xe0, 0xe0));
            // The caption strip starts below the swatch.
            compare(findChild(tiles[2], "caption_strip").y, 78);
        }

        function test_catalogue_order_and_changes_data() {
            return [
                { tag: "effects", category: "effects", entries: root.effects },
                { tag: "transitions", category: "transitions", entries: root.transitions }
            ];
        }

        function test_catalogue_order_and_changes(data) {
            const grid = make_panel(data.category, 340);
            compare(captions(grid.tiles), data.entries.map((e) => e.label));
            for (const tile of tiles_of(grid.tiles))
                compare(findChild(tile, "badge_text").text, "fx");
            // The tiles follow the model: a shorter, reordered catalogue.
            const changed = [data.entries[3], data.entries[0]];
            if (data.category === "effects")
                call_log.publish_catalogs(changed, root.transitions);
            else
                call_log.publish_catalogs(root.effects, changed);
            tryCompare(grid.tiles.flickable, "contentHeight", 120);
            compare(captions(grid.tiles), changed.map((e) => e.label));
            // An empty one keeps the hint and the columns but no rows.
            call_log.publish_catalogs([], []);
            compare(tiles_of(grid.tiles).length, 0);
            compare([grid.tiles.flickable.contentWidth, grid.tiles.flickable.contentHeight], [340, 0]);
            compare(grid.hint.visible, true);
        }

        // In the library at its least and default width (350, a 237 px
        // slot) and a little wider, each hint shows whole in its band, on
        // one line or two, the longest included.
        function test_hints_show_whole_data() {
            const rows = [];
            for (const category of ["effects", "transitions"]) {
                for (const content of [237, 300]) {
                    for (const selected of [false, true])
                        rows.push({ tag: `${category}, ${content} px, ${selected ? "clip selected" : "none"}`,
                                    category: category, content: content, selected: selected });
                }
            }
            return rows;
        }

        function test_hints_show_whole(data) {
            TimelineStore.primary_clip_id = data.selected ? "12" : "";
            const grid = make_panel(data.category, data.content);
            const hint = grid.hint;
            verify(!hint.truncated, hint.text);
            verify(hint.lineCount <= 2, hint.lineCount);
            verify(hint.contentWidth <= hint.width + 0.01, `${hint.contentWidth} in ${hint.width}`);
            verify(hint.contentHeight <= grid.hint_height, `${hint.contentHeight} in ${grid.hint_height}`);
        }

        function test_selection_enables_tiles_data() {
            return [
                { tag: "effects", category: "effects",
                  idle: "Select a clip to add an effect",
                  ready: "Click an effect to add it to the selected clip",
                  tile: "Gaussian Blur", call: "add_effect(12,gaussian_blur)" },
                { tag: "transitions", category: "transitions",
                  idle: "Select a clip to add a transition after it",
                  ready: "Click to add a transition at the selected clip's end",
                  tile: "Dip to Black", call: "add_transition(12,dip_to_black)" }
            ];
        }

        function test_selection_enables_tiles(data) {
            const grid = make_panel(data.category, 340);
            const tiles = tiles_of(grid.tiles);
            const tile = tiles.find((t) => t.entry.label === data.tile);
            compare(grid.hint.text, data.idle);
            for (const t of tiles) {
                compare(t.opacity, 0.45);
                compare(t.touch_area, null);
            }
            mouseClick(tile, 50, 50);
            compare(call_log.take(), []);

            TimelineStore.primary_clip_id = "12";
            compare(grid.hint.text, data.ready);
            for (const t of tiles) {
                compare(t.opacity, 1);
                verify(t.touch_area !== null);
            }
            mouseClick(tile, 50, 50);
            compare(call_log.take(), [data.call]);
            // Each click is one more request; the grid itself shows nothing.
            mouseClick(tile, 50, 50);
            compare(call_log.take(), [data.call]);
            compare(tile.opacity, 1);
            // Pressed on the tile, released outside: no request.
            mousePress(tile, 50, 50);
            mouseMove(grid, 5, 5);
            mouseRelease(grid, 5, 5);
            compare(call_log.take(), []);
            // The anchor of the moment of the click is sent.
            TimelineStore.primary_clip_id = "31";
            mouseClick(tile, 50, 50);
            compare(call_log.take(), [data.call.replace("12", "31")]);

            TimelineStore.primary_clip_id = "";
            compare(grid.hint.text, data.idle);
            compare(tile.opacity, 0.45);
            compare(tile.touch_area, null);
        }

        function test_caption_and_badge_look() {
            const grid = make_panel("effects", 340);
            const tiles = tiles_of(grid.tiles);
            const long_name = findChild(tiles[5], "caption");
            compare(long_name.text, "Chromatic Aberration");
            compare(long_name.width, 92);
            verify(long_name.truncated);
            verify(!findChild(tiles[0], "caption").truncated);
            compare(findChild(tiles[0], "caption").horizontalAlignment, Text.AlignHCenter);
            const badge_text = findChild(tiles[0], "badge_text");
            compare(badge_text.font.pixelSize, 16);
            compare(badge_text.font.weight, 600);
            // The badge runs from the start colour near its top left corner
            // to the darker one near its bottom right; the canvas paints on
            // a later frame.
            TimelineStore.primary_clip_id = "1";
            tryVerify(() => near(pixel_of(tiles[0], 10, 10), 0x6c, 0x4a, 0xc8), 3000, "effect badge start");
            verify(near(pixel_of(tiles[0], 89, 67), 0x4d, 0x35, 0x8f), "effect badge end");
            LibraryState.active_category = "transitions";
            const first = tiles_of(panel.content_item.tiles)[0];
            tryVerify(() => near(pixel_of(first, 10, 10), 0xc8, 0x4a, 0x8f), 3000, "transition badge start");
            verify(near(pixel_of(first, 89, 67), 0x8f, 0x35, 0x66), "transition badge end");
        }

        function test_dimmed_grid_still_scrolls() {
            const grid = make_panel("effects", 229);
            compare(TimelineStore.primary_clip_id, "");
            const area = grid.tiles;
            mouseDrag(area, 50, 300, 0, -200);
            verify(area.flickable.contentY > 0);
            compare(call_log.take(), []);
        }
    }
}
