import QtQuick
import QtTest
import Morvane

// The session error message: shown while the global string is set, OK
// empties it, a newer error replaces the text in place, and clicks beside
// the button reach nothing below.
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
        active: EditorStore.session_error !== ""
        sourceComponent: MvMessageDialog {
            onDismissed: EditorStore.session_error = ""
        }
    }

    TestCase {
        name: "MvMessageDialog"
        when: windowShown

        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }

        function init() {
            top.clicks_below = 0;
            AppStore.theme_index = 2;
            EditorStore.session_error = "Couldn't open /tmp/a.morvane: not a project";
            waitForRendering(top);
        }
        function cleanup() {
            EditorStore.session_error = "";
            AppStore.theme_index = 2;
        }

        function test_shows_the_error_and_a_newer_one_replaces_it() {
            compare(child("title").text, "Something went wrong");
            compare(child("message").text, "Couldn't open /tmp/a.morvane: not a project");
            compare(child("message").textFormat, Text.PlainText);
            const first = holder.item;
            EditorStore.session_error = "Couldn't relink to /x.mp4: <b>gone</b>";
            compare(holder.item, first, "replaced in place");
            compare(child("message").text, "Couldn't relink to /x.mp4: <b>gone</b>");
            mouseClick(child("ok_button"));
            compare(EditorStore.session_error, "");
            compare(holder.item, null);
        }

        function test_card_is_440_wide_centred_and_grows_with_the_text() {
            const card = child("card");
            const message = child("message");
            compare(card.width, 440);
            compare(message.width, 392);
            const one_line = card.height;
            compare(card.height, 24 + child("title").height + 16 + message.height + 16 + 26 + 24);
            compare(card.y, (holder.height - card.height) / 2);
            EditorStore.session_error = "word ".repeat(200).trim();
            waitForRendering(top);
            verify(message.lineCount > 3);
            verify(message.contentWidth <= 392);
            compare(card.height, 24 + child("title").height + 16 + message.height + 16 + 26 + 24);
            verify(card.height > one_line);
            compare(card.y, (holder.height - card.height) / 2);
        }

        function test_ok_sits_at_the_right_edge_and_lights_on_hover() {
            const ok = child("ok_button");
            const card = child("card");
            const right = ok.mapToItem(card, ok.width, 0).x;
            fuzzyCompare(right, 440 - 24, 1);
            compare(ok.height, 26);
            const face = ok.children[0];
            compare(face.color, AppStore.theme.accent);
            mouseMove(ok, ok.width / 2, ok.height / 2);
            tryCompare(face, "color", AppStore.theme.accent_hover);
        }

        function test_clicks_beside_the_button_do_nothing() {
            const card = child("card");
            mouseClick(holder.item, 5, 5);
            mouseClick(card, 10, 10);
            mouseClick(card, card.width / 2, card.height / 2);
            compare(top.clicks_below, 0);
            verify(EditorStore.session_error !== "");
        }

        function test_palettes_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }];
        }

        // Switching the palette while shown recolours it at once.
        function test_palettes(data) {
            mouseMove(holder.item, 1, 1);
            AppStore.theme_index = data.index;
            const card = child("card");
            compare(card.color, AppStore.theme.panel_background);
            compare(card.radius, AppStore.theme.radius_lg);
            compare(child("message").color, AppStore.theme.text_secondary);
            compare(child("title").color, AppStore.theme.text_primary);
            compare(child("ok_button").children[0].color, AppStore.theme.accent);
        }
    }
}
