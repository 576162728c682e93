import QtQuick
import QtTest
import Morvane

// The relink dialog over published projects: one row per missing item in
// pool order, each row's Locate…, Locate folder and Later, and closing by
// itself when the missing count reaches zero. `call_log` stands in for the
// shell and publishes projects as the worker would.
Item {
    id: top

    width: 800
    height: 700

    property int clicks_below: 0

    MouseArea {
        anchors.fill: parent
        onClicked: top.clicks_below += 1
    }

    Loader {
        id: holder

        anchors.fill: parent
        active: AppState.relink_dialog_open
        sourceComponent: RelinkDialog {}
    }

    TestCase {
        name: "RelinkDialog"
        when: windowShown

        // Ten items, of which the third, sixth and tenth are missing.
        function ten_with_three_missing() {
            const items = [];
            for (let i = 1; i <= 10; ++i)
                items.push(["clip" + i + ".mp4", "/footage/clip" + i + ".mp4", i === 3 || i === 6 || i === 10]);
            return items;
        }
        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }
        function rows() {
            const list = holder.item.list;
            const found = [];
            for (let i = 0; i < list.children.length; ++i) {
                if (list.children[i].media !== undefined)
                    found.push(list.children[i]);
            }
            return found;
        }
        function shown_rows() {
            return rows().filter(r => r.visible && r.height > 0);
        }
        function open_with(items) {
            call_log.publish_media(items);
            AppState.relink_dialog_open = true;
            waitForRendering(top);
        }

        function init() {
            call_log.install();
            call_log.take();
            top.clicks_below = 0;
            AppStore.theme_index = 2;
        }
        function cleanup() {
            AppState.relink_dialog_open = false;
            call_log.reset_project();
            EditorStore.missing_media_count = 0;
            AppStore.theme_index = 2;
        }

        function test_lists_the_missing_items_in_pool_order() {
            open_with(ten_with_three_missing());
            compare(child("title").text, "Relink missing media");
            compare(rows().length, 10);
            compare(shown_rows().map(r => r.media.name), ["clip3.mp4", "clip6.mp4", "clip10.mp4"]);
            compare(holder.item.list.height, 3 * 48);
            const shown = shown_rows();
            for (let i = 0; i < shown.length; ++i)
                compare(shown[i].y, 48 * i);
            const path = findChild(shown[0], "path");
            compare(path.text, "/footage/clip3.mp4");
            compare(path.color, AppStore.theme.text_dim);
            const card = child("card");
            compare(card.width, 520);
            compare(card.height, 24 + child("title").height + 16 + child("body").height + 16 + 3 * 48 + 16 + 26 + 24);
            compare(card.y, (holder.height - card.height) / 2);
        }

        function test_locate_asks_for_that_item_and_keeps_the_dialog() {
            open_with(ten_with_three_missing());
            mouseClick(findChild(shown_rows()[1], "locate_button"));
            compare(call_log.take(), ["relink_media(6)"]);
            compare(AppState.relink_dialog_open, true);
        }

        function test_locate_folder_asks_once_and_keeps_the_dialog() {
            open_with(ten_with_three_missing());
            mouseClick(child("locate_folder_button"));
            compare(call_log.take(), ["relink_folder"]);
            compare(AppState.relink_dialog_open, true);
        }

        function test_later_closes_without_a_request() {
            open_with(ten_with_three_missing());
            mouseClick(child("later_button"));
            compare(call_log.take(), []);
            compare(AppState.relink_dialog_open, false);
            compare(holder.item, null);
        }

        function test_clicks_beside_the_buttons_do_nothing() {
            open_with(ten_with_three_missing());
            const card = child("card");
            mouseClick(holder.item, 5, 5);
            mouseClick(card, 5, 5);
            mouseClick(card, card.width / 2, 30);
            compare(AppState.relink_dialog_open, true);
            compare(call_log.take(), []);
            compare(top.clicks_below, 0);
        }

        // Each projection updates the list; the last found file closes it.
        function test_found_items_collapse_and_the_last_one_closes_the_dialog() {
            const items = ten_with_three_missing();
            open_with(items);
            const card = child("card");
            const before = card.height;
            items[5][2] = false;
            call_log.publish_media(items);
            compare(shown_rows().map(r => r.media.name), ["clip3.mp4", "clip10.mp4"]);
            tryCompare(card, "height", before - 48);
            compare(card.y, (holder.height - card.height) / 2);
            items[2][2] = false;
            items[9][2] = false;
            call_log.publish_media(items);
            compare(AppState.relink_dialog_open, false);
            compare(call_log.take(), []);
        }

        function test_a_count_above_zero_never_closes_it() {
            open_with(ten_with_three_missing());
            EditorStore.missing_media_count = 5;
            EditorStore.missing_media_count = 1;
            compare(AppState.relink_dialog_open, true);
        }

        function test_buttons_sit_at_the_edges_of_the_inner_area() {
            open_with(ten_with_three_missing());
            const card = child("card");
            const folder = child("locate_folder_button");
            const later = child("later_button");
            compare(folder.mapToItem(card, 0, 0).x, 24);
            fuzzyCompare(later.mapToItem(card, later.width, 0).x, 520 - 24, 1);
            compare(folder.opacity, 1);
            const face = later.children[0];
            compare(face.color, Qt.rgba(0, 0, 0, 0));
            mouseMove(later, later.width / 2, later.height / 2);
            tryCompare(face, "color", Qt.rgba(1, 1, 1, 0x14 / 255));
        }

        function test_a_long_name_is_cut_and_the_button_keeps_its_width() {
            open_with([["x".repeat(300) + ".mp4", "/very/long/" + "dir/".repeat(100) + "file.mp4", true],
                       ["short.mp4", "/s.mp4", true]]);
            const [long_row, short_row] = shown_rows();
            const long_button = findChild(long_row, "locate_button");
            compare(long_button.width, findChild(short_row, "locate_button").width);
            fuzzyCompare(long_button.mapToItem(long_row, long_button.width, 0).x, 472, 1);
            const name = findChild(long_row, "name");
            verify(name.truncated);
            verify(findChild(long_row, "path").truncated);
            verify(name.width <= 472 - 8 - long_button.width);
        }

        function test_palettes_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }];
        }

        function test_palettes(data) {
            open_with(ten_with_three_missing());
            AppStore.theme_index = data.index;
            compare(child("card").color, AppStore.theme.panel_background);
            compare(child("card").radius, AppStore.theme.radius_lg);
            compare(child("body").color, AppStore.theme.text_secondary);
            compare(findChild(shown_rows()[0], "locate_button").children[0].color, AppStore.theme.accent);
        }
    }
}
