import QtQuick
import QtTest
import Morvane

// The question before a used media item is removed: its sentence, the three
// ways out that change nothing, and "Delete anyway" sending exactly one
// removal with the clips before it closes. `call_log` stands in for the shell.
Item {
    id: top

    width: 800
    height: 600

    property int clicks_below: 0

    MouseArea {
        anchors.fill: parent
        onClicked: top.clicks_below += 1
    }

    Loader {
        id: holder

        anchors.fill: parent
        active: AppState.confirm_delete_open
        sourceComponent: ConfirmDeleteDialog {}
    }

    TestCase {
        name: "ConfirmDeleteDialog"
        when: windowShown

        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }
        // As the library tile does: all three values, then the flag.
        function open_for(id, name, count) {
            AppState.confirm_delete_id = id;
            AppState.confirm_delete_name = name;
            AppState.confirm_delete_count = count;
            AppState.confirm_delete_open = true;
            waitForRendering(top);
        }

        function init() {
            call_log.install();
            call_log.take();
            top.clicks_below = 0;
            AppStore.theme_index = 2;
        }
        function cleanup() {
            AppState.confirm_delete_open = false;
            AppStore.theme_index = 2;
        }

        function test_sentence_data() {
            return [
                { tag: "one clip", name: "beach.mp4", count: 1,
                  body: "\u201Cbeach.mp4\u201D is used by 1 clip on the timeline. Removing it from the library deletes that clip too. You can undo this." },
                { tag: "three clips", name: "beach.mp4", count: 3,
                  body: "\u201Cbeach.mp4\u201D is used by 3 clips on the timeline. Removing it from the library deletes those clips too. You can undo this." },
                { tag: "quotes and markup kept as written", name: "my \"best\" <b>take</b>.mov", count: 2,
                  body: "\u201Cmy \"best\" <b>take</b>.mov\u201D is used by 2 clips on the timeline. Removing it from the library deletes those clips too. You can undo this." },
            ];
        }

        function test_sentence(data) {
            open_for("7", data.name, data.count);
            compare(child("title").text, "Remove media from project?");
            compare(child("body").text, data.body);
            compare(child("body").textFormat, Text.PlainText);
            compare(holder.item.clip_count_text, data.count === 1 ? "1 clip" : data.count + " clips");
        }

        function test_a_second_opening_shows_the_new_item() {
            open_for("7", "first.mp4", 1);
            AppState.confirm_delete_open = false;
            open_for("8", "second.mp4", 4);
            verify(child("body").text.startsWith("\u201Csecond.mp4\u201D is used by 4 clips"));
        }

        function test_delete_anyway_sends_one_removal_with_the_clips_then_closes() {
            open_for("7", "beach.mp4", 2);
            mouseClick(child("delete_button"));
            compare(call_log.take(), ["media_deleted(7,with clips)"]);
            compare(AppState.confirm_delete_open, false);
            compare(holder.item, null);
        }

        function test_ways_out_change_nothing_data() {
            return [
                { tag: "cancel", target: "cancel_button" },
                { tag: "backdrop", target: "" },
            ];
        }

        function test_ways_out_change_nothing(data) {
            open_for("7", "beach.mp4", 2);
            if (data.target === "")
                mouseClick(holder.item, 10, 10);
            else
                mouseClick(child(data.target));
            compare(AppState.confirm_delete_open, false);
            compare(call_log.take(), []);
            compare(top.clicks_below, 0);
        }

        function test_clicks_on_the_card_do_nothing() {
            open_for("7", "beach.mp4", 2);
            const card = child("card");
            mouseClick(card, 5, 5);
            mouseClick(card, card.width / 2, card.height / 2);
            compare(AppState.confirm_delete_open, true);
            compare(call_log.take(), []);
            compare(top.clicks_below, 0);
        }

        function test_geometry() {
            open_for("7", "a very long name ".repeat(20), 2);
            const card = child("card");
            const body = child("body");
            compare(card.width, 440);
            compare(body.width, 392);
            verify(body.lineCount > 2);
            compare(card.height, 24 + child("title").height + 16 + body.height + 16 + 26 + 24);
            compare(card.y, (holder.height - card.height) / 2);
            const cancel = child("cancel_button");
            const del = child("delete_button");
            fuzzyCompare(del.mapToItem(card, del.width, 0).x, 440 - 24, 1);
            fuzzyCompare(del.mapToItem(card, 0, 0).x - cancel.mapToItem(card, cancel.width, 0).x, 8, 1);
            compare([cancel.height, del.height], [26, 26]);
        }

        function test_danger_button_lightens_on_hover() {
            open_for("7", "beach.mp4", 2);
            const del = child("delete_button");
            compare(del.color, Qt.color("#c83a3a"));
            mouseMove(del, del.width / 2, del.height / 2);
            tryCompare(del, "color", Qt.color("#d6453f"));
        }

        function test_palettes_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }];
        }

        // The card follows the palette; the red button stays the same.
        function test_palettes(data) {
            open_for("7", "beach.mp4", 2);
            mouseMove(holder.item, 1, 1);
            AppStore.theme_index = data.index;
            compare(child("card").color, AppStore.theme.panel_background);
            compare(child("card").radius, AppStore.theme.radius_lg);
            compare(child("body").color, AppStore.theme.text_secondary);
            compare(child("delete_button").color, Qt.color("#c83a3a"));
            compare(child("delete_button").radius, AppStore.theme.radius_sm);
        }
    }
}
