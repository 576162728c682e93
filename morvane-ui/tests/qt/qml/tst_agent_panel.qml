import QtQuick
import QtTest
import Morvane

// The assistant panel over the real AgentStore: the six row kinds, a streamed
// answer updated in place, following the end, the prompt box's growth, keys
// and caret rule, the busy state, the plan card and the applied plan's Undo.
Item {
    id: top

    width: 600
    height: 800

    Component {
        id: panel_component

        AgentPanel {
            width: 400
            height: 600
        }
    }

    SignalSpy {
        id: changed_spy

        target: AgentStore.entries
        signalName: "dataChanged"
    }
    SignalSpy {
        id: inserted_spy

        target: AgentStore.entries
        signalName: "rowsInserted"
    }

    TestCase {
        id: test

        property AgentPanel panel

        name: "AgentPanel"
        when: windowShown

        function initTestCase() {
            call_log.install();
        }

        function init() {
            test.panel = panel_component.createObject(top);
            verify(test.panel);
            call_log.take();
        }

        function cleanup() {
            if (test.panel)
                test.panel.destroy();
            test.panel = null;
            AgentStore.entries.rows = [];
            AgentStore.busy = false;
            AgentStore.has_plan = false;
            AgentStore.planned_edits = [];
            AgentStore.can_undo_applied = false;
            AgentStore.configured = true;
            AgentStore.config_path = "";
            AgentStore.dry_run = true;
            SettingsBackend.config_error = "";
            call_log.take();
        }

        function child(name) {
            return findChild(test.panel, name);
        }

        function row_item(i) {
            return child("transcript_rows").itemAt(i);
        }

        function test_row_kinds_data() {
            return [
                { tag: "user", kind: "user", body: "user_message" },
                { tag: "assistant", kind: "assistant", body: "assistant_message", color: AppStore.theme.text_secondary },
                { tag: "action", kind: "action", body: "action_line" },
                { tag: "status", kind: "status", body: "status_line", color: AppStore.theme.text_dim },
                { tag: "applied", kind: "applied", body: "applied_line" },
                { tag: "error", kind: "error", body: "error_line", color: AppStore.theme.text_error },
                { tag: "unknown", kind: "User", body: "" },
                { tag: "padded", kind: "user ", body: "" },
            ];
        }

        function test_row_kinds(data) {
            AgentStore.entries.rows = [{ kind: data.kind, text: "<b>Trim</b> the clip" }];
            const row = row_item(0);
            verify(row);
            if (data.body === "") {
                compare(row.body, null);
                compare(row.height, 2 * AppStore.theme.space_xs);
                return;
            }
            compare(row.body.objectName, data.body);
            const texts = [];
            const walk = item => {
                if (!item.visible)
                    return;
                if (item.textFormat !== undefined && item.text !== undefined)
                    texts.push(item);
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i]);
            };
            walk(row.body);
            compare(texts.length, 1);
            // Model text is never markup.
            compare(texts[0].textFormat, Text.PlainText);
            compare(texts[0].text, "<b>Trim</b> the clip");
            if (data.color !== undefined)
                compare(texts[0].color, data.color);
            compare(row.height, row.body.height + 2 * AppStore.theme.space_xs);
        }

        function test_user_bubble_hugs_short_text_and_wraps_long() {
            AgentStore.entries.rows = [{ kind: "user", text: "hi" },
                                       { kind: "user", text: "a long prompt ".repeat(40) }];
            const short_bubble = findChild(row_item(0), "bubble");
            const long_bubble = findChild(row_item(1), "bubble");
            const entry_width = test.panel.width - 2 * AppStore.theme.space_md;
            verify(short_bubble.width < 60);
            compare(short_bubble.x + short_bubble.width, entry_width);
            compare(long_bubble.width, entry_width);
            verify(long_bubble.height > 3 * short_bubble.height);
        }

        function test_streamed_answer_updates_its_row_in_place() {
            AgentStore.entries.rows = [{ kind: "user", text: "title" }, { kind: "assistant", text: "Add" }];
            const streamed = row_item(1);
            changed_spy.clear();
            inserted_spy.clear();
            AgentStore.entries.rows = [{ kind: "user", text: "title" }, { kind: "assistant", text: "Adding a title." }];
            compare(changed_spy.count, 1);
            compare(inserted_spy.count, 0);
            verify(row_item(1) === streamed);
            compare(streamed.entry_text, "Adding a title.");
        }

        function test_transcript_follows_its_end() {
            const rows = [];
            for (let i = 0; i < 40; ++i)
                rows.push({ kind: i % 2 ? "assistant" : "user", text: "line " + i });
            AgentStore.entries.rows = rows;
            const view = test.panel.transcript_view;
            tryVerify(() => test.panel.transcript_overflows);
            compare(view.contentY, view.contentHeight - view.height);
            tryVerify(() => findChild(test.panel, "transcript_bar").visible);
            // Scrolled up to read, then the answer grows: back to the end.
            view.contentY = 0;
            rows[39] = { kind: "assistant", text: "line 39 ".repeat(60) };
            const before = view.contentHeight;
            AgentStore.entries.rows = rows;
            tryVerify(() => view.contentHeight > before);
            compare(view.contentY, view.contentHeight - view.height);
            verify(test.panel.transcript_scrolling);
            tryCompare(test.panel, "transcript_scrolling", false, 3000);
        }

        function test_short_transcript_stays_at_top_without_bar() {
            AgentStore.entries.rows = [{ kind: "user", text: "hi" }];
            compare(test.panel.transcript_view.contentY, 0);
            verify(!test.panel.transcript_overflows);
            verify(!child("transcript_bar").visible);
        }

        function test_hints_follow_the_store() {
            verify(child("empty_hint").item);
            verify(!child("provider_hint").item);
            AgentStore.configured = false;
            verify(child("provider_hint").item);
            verify(!child("empty_hint").item);
            tryCompare(test.panel, "transcript_content_height", 2 * AppStore.theme.space_md);
            AgentStore.configured = true;
            AgentStore.entries.rows = [{ kind: "user", text: "hi" }];
            tryVerify(() => !child("empty_hint").item);
            verify(!child("thinking_indicator").item);
            AgentStore.busy = true;
            compare(child("thinking_indicator").item.text, "Thinking\u2026");
        }

        // The provider hint's five lines while the settings file reads, top
        // to bottom: the title, where to add the table, the settings file
        // (followed live), a sample [ai] table of four lines, and the
        // servers that work; each in its colour and font in every palette,
        // as wide as the panel less the margins, and read out as its text.
        function test_the_provider_hint_reads() {
            AgentStore.config_path = "/home/ed/.morvane/config.toml";
            AgentStore.configured = false;
            const hint = child("provider_hint").item;
            verify(hint);
            const lines = [];
            for (let i = 0; i < hint.children.length; ++i) {
                if (hint.children[i].visible)
                    lines.push(hint.children[i]);
            }
            compare(lines.length, 5);
            compare(lines[0].text, "Connect an AI provider");
            compare(lines[1].text, "Add an [ai] table to:");
            compare(lines[2].text, "/home/ed/.morvane/config.toml");
            compare(lines[4].text, "Works with Ollama, LM Studio, or any OpenAI-compatible endpoint. "
                                   + "Edits apply on your next prompt \u2014 no restart needed.");
            const sample = lines[3].text.split("\n");
            compare(sample.length, 4, "four lines, none after the last");
            compare(sample[0], "[ai]");
            verify(/^base_url = "http:\/\/(localhost|127\.0\.0\.1):[0-9]+\/v1"$/.test(sample[1]), sample[1]);
            compare(sample[2], "model = \"qwen3:14b\"");
            compare(sample[3], "# api_key_env = \"OPENAI_API_KEY\"");
            const palette = AppStore.theme_index;
            for (const index of [0, 1, 2]) {
                AppStore.theme_index = index;
                const look = AppStore.theme;
                const colours = [look.text_primary, look.text_secondary, look.text_secondary, look.text_dim,
                                 look.text_dim];
                for (let i = 0; i < 5; ++i) {
                    compare(lines[i].color, colours[i], "line " + i + " in palette " + index);
                    compare(lines[i].x, 16);
                    compare(lines[i].width, test.panel.width - 32);
                    compare(lines[i].mono, i === 2 || i === 3, "line " + i);
                    compare(lines[i].Accessible.name, lines[i].text);
                }
                verify(lines[0].text_style == look.typography.body_strong);
                for (let i = 1; i < 5; ++i)
                    verify(lines[i].text_style == look.typography.caption, "line " + i);
            }
            AppStore.theme_index = palette;
            compare(lines[0].wrapMode, Text.NoWrap);
            compare(lines[0].lineCount, 1);
            // The path follows the store; an empty one leaves its line empty.
            AgentStore.config_path = "";
            compare(lines[2].text, "");
            compare(lines[3].text.split("\n").length, 4);
            AgentStore.configured = true;
            tryVerify(() => !child("provider_hint").item);
        }

        // While the settings file does not read, the hint says why right
        // under its title, as plain text in the error colour and as wide as
        // the other lines; the hint grows by that line and gives it back
        // once the file reads again.
        function test_the_provider_hint_says_why_the_file_does_not_read() {
            AgentStore.config_path = "/home/ed/.morvane/config.toml";
            AgentStore.configured = false;
            const hint = child("provider_hint").item;
            verify(hint);
            const error = findChild(hint, "hint_error");
            verify(error);
            verify(!error.visible);
            const title = findChild(hint, "hint_title");
            const add_table = hint.children[2];
            compare(add_table.text, "Add an [ai] table to:");
            const height_reading = child("provider_hint").height;
            const why = "could not parse /home/ed/.morvane/config.toml: Error while parsing table header: "
                        + "cannot redefine existing table 'ai' <b>at line 8, column 1</b>";
            SettingsBackend.config_error = why;
            verify(error.visible);
            compare(error.text, why);
            compare(error.textFormat, Text.PlainText);
            compare(error.color, AppStore.theme.text_error);
            // The column places it at its next polish.
            tryCompare(error, "x", 16);
            compare(error.width, test.panel.width - 32);
            compare(error.y, title.y + title.height + 8);
            compare(add_table.y, error.y + error.height + 8);
            compare(child("provider_hint").height, height_reading + error.height + 8);
            compare(child("transcript_area").y, child("provider_hint").y + child("provider_hint").height);
            SettingsBackend.config_error = "";
            verify(!error.visible);
            tryCompare(add_table, "y", title.y + title.height + 8);
            compare(child("provider_hint").height, height_reading);
        }

        function type_text(text) {
            for (const c of text)
                keyClick(c);
        }

        function test_return_sends_and_shift_return_breaks_the_line() {
            const input = test.panel.prompt_input;
            input.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(call_log.take(), []);
            compare(input.text, "");
            type_text("cut");
            keyClick(Qt.Key_Return, Qt.ShiftModifier);
            type_text("it");
            compare(input.text, "cut\nit");
            keyClick(Qt.Key_Return, Qt.ControlModifier);
            compare(call_log.take(), ["agent.send(cut\nit)"]);
            compare(input.text, "");
            type_text("  ");
            mouseClick(findChild(test.panel, "send_button"));
            compare(call_log.take(), ["agent.send(  )"]);
        }

        function test_send_button_needs_text() {
            const send = child("send_button");
            compare(send.opacity, 0.55);
            mouseClick(send);
            compare(call_log.take(), []);
            test.panel.prompt_input.text = "x";
            compare(send.opacity, 1);
        }

        function test_undo_keys_go_to_the_project_data() {
            return [
                { tag: "control z", key: Qt.Key_Z, mods: Qt.ControlModifier, call: "undo" },
                { tag: "meta z", key: Qt.Key_Z, mods: Qt.MetaModifier, call: "undo" },
                { tag: "control shift z", key: Qt.Key_Z, mods: Qt.ControlModifier | Qt.ShiftModifier, call: "redo" },
                { tag: "control y", key: Qt.Key_Y, mods: Qt.ControlModifier, call: "redo" },
                { tag: "control shift y", key: Qt.Key_Y, mods: Qt.ControlModifier | Qt.ShiftModifier, call: "redo" },
            ];
        }

        function test_undo_keys_go_to_the_project(data) {
            const input = test.panel.prompt_input;
            input.forceActiveFocus();
            type_text("ab");
            keyClick(data.key, data.mods);
            compare(call_log.take(), [data.call]);
            compare(input.text, "ab");
            keyClick("z");
            compare(input.text, "abz");
            compare(call_log.take(), []);
        }

        function test_prompt_box_grows_then_scrolls_keeping_the_caret_in_view() {
            const input = test.panel.prompt_input;
            input.forceActiveFocus();
            compare(test.panel.prompt_box_height, 44);
            keyClick("a");
            compare(test.panel.prompt_box_height, 44);
            let last = 44;
            while (!test.panel.prompt_overflows) {
                keyClick(Qt.Key_Return, Qt.ShiftModifier);
                keyClick("a");
                verify(test.panel.prompt_box_height >= last);
                last = test.panel.prompt_box_height;
            }
            compare(test.panel.prompt_box_height, 110);
            compare(test.panel.prompt_view_height, 94);
            compare(child("send_button").parent.y, 110 - 8 - 28);
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Return, Qt.ShiftModifier);
                keyClick("a");
            }
            compare(test.panel.prompt_box_height, 110);
            const view = test.panel.prompt_view;
            const visible_top = () => input.cursorRectangle.y - view.contentY;
            // Typing at the end shows the end; the view never scrolls past it,
            // so the last line may sit closer than 24 px to the bottom.
            tryCompare(view, "contentY", input.height - 94);
            keyClick(Qt.Key_Home, Qt.ControlModifier);
            compare(view.contentY, 0);
            // Moving down scrolls just enough to keep 24 px under the caret.
            while (input.cursorRectangle.y <= 94 - 24)
                keyClick(Qt.Key_Down);
            compare(visible_top(), 94 - 24);
            verify(view.contentY > 0);
            keyClick(Qt.Key_Up);
            keyClick(Qt.Key_Up);
            compare(visible_top() >= 8, true);
            keyClick(Qt.Key_End, Qt.ControlModifier);
            compare(view.contentY, input.height - 94);
            // The transcript gives up what the box takes.
            const prompt_area = child("prompt_area");
            compare(child("transcript_area").height, test.panel.height - 50 - prompt_area.height);
        }

        function test_busy_dims_the_box_and_offers_stop() {
            test.panel.prompt_input.text = "keep";
            AgentStore.busy = true;
            compare(test.panel.prompt_box.parent.opacity, 0.55);
            verify(!test.panel.prompt_input.enabled);
            verify(!child("send_button").visible);
            verify(child("stop_button").visible);
            test.panel.submit_prompt("keep");
            compare(call_log.take(), []);
            compare(test.panel.prompt_input.text, "keep");
            mouseClick(child("stop_button"));
            compare(call_log.take(), ["agent.cancel"]);
            AgentStore.busy = false;
            compare(test.panel.prompt_box.parent.opacity, 1);
            verify(child("send_button").visible);
            verify(!child("stop_button").visible);
        }

        function test_plan_card_data() {
            return [
                { tag: "none", edits: [], header: "0 planned edits" },
                { tag: "one", edits: ["Add track Titles"], header: "1 planned edit" },
                { tag: "two", edits: ["Add track Titles", "Add text <i>Hello</i>"], header: "2 planned edits" },
            ];
        }

        function test_plan_card(data) {
            verify(!child("plan_card").item);
            AgentStore.planned_edits = data.edits;
            AgentStore.has_plan = true;
            const card = child("plan_card").item;
            verify(card);
            compare(findChild(card, "plan_count_label").text, data.header);
            const lines = [];
            for (let i = 0; i < card.children[0].children.length; ++i) {
                const c = card.children[0].children[i];
                if (c.objectName === "planned_edit_line")
                    lines.push(c.text);
            }
            compare(lines, data.edits.map(e => "\u2022 " + e));
            mouseClick(findChild(card, "apply_button"));
            mouseClick(findChild(card, "apply_button"));
            mouseClick(findChild(card, "discard_button"));
            compare(call_log.take(), ["agent.apply_plan", "agent.apply_plan", "agent.discard_plan"]);
            const discard = findChild(card, "discard_button");
            compare(discard.x, findChild(card, "apply_button").width + 8);
            compare(findChild(card, "apply_button").width,
                    findChild(findChild(card, "apply_button"), "label").implicitWidth + 32);
            // The card sits between the transcript and the prompt area.
            compare(child("plan_card").y + child("plan_card").height, child("prompt_area").y);
            AgentStore.has_plan = false;
            verify(!child("plan_card").item);
        }

        function test_undo_only_on_the_last_applied_row() {
            AgentStore.entries.rows = [{ kind: "user", text: "title" },
                                       { kind: "applied", text: "Applied 2 edits as one undo step." }];
            verify(!findChild(row_item(1), "undo_button").visible);
            AgentStore.can_undo_applied = true;
            const undo = findChild(row_item(1), "undo_button");
            verify(undo.visible);
            compare(undo.height, 26);
            mouseClick(undo);
            compare(call_log.take(), ["undo"]);
            verify(!AgentStore.can_undo_applied);
            verify(!findChild(row_item(1), "undo_button").visible);
            compare(row_item(1).entry_text, "Applied 2 edits as one undo step.");
            // A later row takes the button away even with the flag still set.
            AgentStore.can_undo_applied = true;
            verify(findChild(row_item(1), "undo_button").visible);
            AgentStore.entries.rows = [{ kind: "user", text: "title" },
                                       { kind: "applied", text: "Applied 2 edits as one undo step." },
                                       { kind: "status", text: "note" }];
            verify(!findChild(row_item(1), "undo_button").visible);
        }

        function test_preview_toggle_flips_dry_run() {
            const toggle = child("preview_toggle");
            verify(AgentStore.dry_run);
            mouseClick(toggle, 2, toggle.height / 2);
            verify(!AgentStore.dry_run);
            mouseClick(toggle, toggle.width - 2, toggle.height / 2);
            verify(AgentStore.dry_run);
        }
    }
}
