import QtQuick
import QtTest
import Morvane

// The settings dialog, created while the flag is set, with `call_log`
// standing in for the shell. The connection test's progress and outcome are
// written into SettingsBackend here as the shell's test would write them.
Item {
    id: top

    width: 900
    height: 620

    Loader {
        id: holder

        anchors.fill: parent
        active: AppState.settings_open
        sourceComponent: SettingsDialog {}
    }

    SignalSpy {
        id: changed_spy
    }

    TestCase {
        name: "SettingsDialog"
        when: windowShown

        function dialog() {
            return holder.item;
        }
        function child(name) {
            const found = findChild(holder.item, name);
            verify(found !== null, name);
            return found;
        }
        function show_page(n) {
            dialog().page = n;
            waitForRendering(top);
            return dialog().current_page;
        }
        function click_center(item) {
            waitForRendering(top);
            mouseClick(item, item.width / 2, item.height / 2);
        }
        function open() {
            AppState.settings_open = true;
            waitForRendering(top);
        }

        function init() {
            call_log.install();
            AppStore.theme_index = 0;
            SettingsBackend.ai_base_url = "http://127.0.0.1:11434/v1";
            SettingsBackend.ai_model = "m";
            SettingsBackend.ai_api_key = "";
            SettingsBackend.ai_api_key_env = "";
            SettingsBackend.ai_testing = false;
            SettingsBackend.ai_test_ok = false;
            SettingsBackend.ai_test_status = "";
            SettingsBackend.autosave_enabled = true;
            SettingsBackend.autosave_interval_secs = 30;
            SettingsBackend.cache_budget_gb = 50;
            SettingsBackend.config_path = "/home/user/.config/morvane/config.toml";
            open();
            call_log.take();
        }
        function cleanup() {
            AppState.settings_open = false;
            SettingsBackend.config_error = "";
            AppStore.theme_index = 2;
            changed_spy.clear();
        }

        function test_each_opening_is_fresh_and_measures_the_cache() {
            AppState.settings_open = false;
            open();
            compare(call_log.take(), ["settings.refresh_cache_size"]);
            const first = dialog();
            compare(first.page, 0);
            verify(child("nav_0").selected);
            click_center(child("nav_3"));
            compare(first.page, 3);
            verify(!child("nav_0").selected);
            verify(child("nav_3").selected);
            verify(dialog().current_page.slider !== undefined);
            AppState.settings_open = false;
            open();
            verify(dialog() !== first);
            compare(dialog().page, 0);
            compare(dialog().viewport.contentY, 0);
            verify(findChild(dialog(), "endpoint_field") !== null);
            verify(findChild(dialog(), "limit_slider") === null);
            compare(call_log.take(), ["settings.refresh_cache_size"]);
        }

        function test_every_close_saves_then_hides_data() {
            return [
                { tag: "Done", close: () => click_center(child("done_button")) },
                { tag: "close glyph", close: () => click_center(child("close_glyph")) },
                { tag: "Escape in a field", close: () => {
                    findChild(child("model_field"), "input").forceActiveFocus();
                    keyClick(Qt.Key_Escape);
                } },
            ];
        }
        function test_every_close_saves_then_hides(data) {
            data.close();
            compare(call_log.take(), ["settings.save"]);
            verify(!AppState.settings_open);
        }

        // The header and footer keep the 26 pixels of their buttons and the
        // body takes the rest: 540 - 2 x 24 - 2 x 16 - 2 x 26 = 408.
        function test_rows_and_pane_geometry() {
            const card = dialog().card;
            const in_card = item => {
                const p = item.mapToItem(card, 0, 0);
                return [p.x, p.y, item.width, item.height];
            };
            compare(in_card(child("header")), [24, 24, 712, 26]);
            compare(in_card(child("body")), [24, 66, 712, 408]);
            compare(in_card(child("footer")), [24, 490, 712, 26]);
            const pane = child("pane");
            compare([pane.x, pane.width, pane.height], [201, 511, 408]);
            compare(dialog().pane_width, 511);
            compare([child("divider").x, child("divider").height], [184, 408]);
            compare([child("nav_1").y, child("nav_3").y, child("nav_3").height], [36, 108, 32]);
            const close = child("close_glyph");
            compare(close.mapToItem(dialog().card, 0, 0), Qt.point(760 - 24 - 26, 24));
            compare(child("config_path_label").height, 26);
            const done = child("done_button");
            compare(done.mapToItem(dialog().card, 0, 0).y, 490);
            // The button's width follows its text, which is not a whole number.
            fuzzyCompare(done.mapToItem(dialog().card, 0, 0).x + done.width, 760 - 24, 0.5);
        }

        // A file that does not read is said above the footer, as plain text
        // in the error colour, and the body gives up the room it takes; once
        // it reads again the line goes and the body has its height back.
        function test_why_the_file_does_not_read_is_shown_above_the_footer() {
            const label = child("config_error_label");
            verify(!label.visible);
            compare(child("body").height, 408);
            const why = "could not parse /home/user/<b>.morvane</b>/config.toml: Error while parsing table header: "
                        + "cannot redefine existing table 'ai' at line 8, column 1";
            SettingsBackend.config_error = why;
            waitForRendering(top);
            verify(label.visible);
            compare(label.text, why);
            compare(label.textFormat, Text.PlainText);
            compare(label.color, AppStore.theme.text_error);
            const card = dialog().card;
            const body = child("body");
            const top_of_label = label.mapToItem(card, 0, 0).y;
            verify(label.lineCount >= 2, "the long reason wraps");
            compare(top_of_label, body.mapToItem(card, 0, 0).y + body.height + 16);
            compare(top_of_label + label.height + 16, child("footer").mapToItem(card, 0, 0).y);
            compare(child("footer").mapToItem(card, 0, 0).y, 490);
            compare(body.height, 408 - label.height - 16);
            SettingsBackend.config_error = "";
            verify(!label.visible);
            tryCompare(body, "height", 408);
        }

        function test_backdrop_click_and_other_keys_keep_it_open() {
            mouseClick(top, 5, 5);
            findChild(child("model_field"), "input").forceActiveFocus();
            keyClick(Qt.Key_Space, Qt.ControlModifier);
            verify(AppState.settings_open);
            compare(call_log.take(), []);
        }

        function test_reveal_config_keeps_the_dialog_open() {
            click_center(child("reveal_config_button"));
            compare(call_log.take(), ["settings.reveal_config"]);
            verify(AppState.settings_open);
        }

        function test_fields_follow_typing_and_the_store() {
            const field = child("endpoint_field");
            const input = findChild(field, "input");
            SettingsBackend.ai_base_url = "";
            verify(findChild(field, "placeholder").active);
            mouseClick(input, 5, 5);
            verify(input.activeFocus);
            verify(!findChild(field, "placeholder").active);
            compare(field.border.color, AppStore.theme.accent);
            keyClick("h");
            compare(SettingsBackend.ai_base_url, "h");
            keyClick("i");
            compare(SettingsBackend.ai_base_url, "hi");
            // A write after the user typed shows in the field.
            SettingsBackend.ai_base_url = "http://elsewhere:8080/v1";
            compare(input.text, "http://elsewhere:8080/v1");
            input.cursorPosition = input.text.length;
            keyClick(Qt.Key_Backspace);
            compare(SettingsBackend.ai_base_url, "http://elsewhere:8080/v");
        }

        function test_the_key_field_is_masked() {
            const field = child("api_key_field");
            const input = findChild(field, "input");
            SettingsBackend.ai_api_key = "sk-abc";
            compare(input.text, "sk-abc");
            compare(input.displayText, "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF");
            verify(!findChild(field, "placeholder").active);
            compare(findChild(child("api_key_env_field"), "input").echoMode, TextInput.Normal);
        }

        function test_connection_states_data() {
            return [
                { tag: "not tested", testing: false, ok: false, status: "", url: "http://h/v1", model: "m",
                  label: "Test connection", enabled: true, color: "#ff6b6b" },
                { tag: "no model", testing: false, ok: false, status: "", url: "http://h/v1", model: "",
                  label: "Test connection", enabled: false, color: "#ff6b6b" },
                { tag: "spaces count as filled", testing: false, ok: false, status: "", url: "  ", model: " ",
                  label: "Test connection", enabled: true, color: "#ff6b6b" },
                { tag: "testing", testing: true, ok: false, status: "", url: "http://h/v1", model: "m",
                  label: "Testing…", enabled: false, color: "#ff6b6b" },
                { tag: "succeeded", testing: false, ok: true, status: "Connected · 1 model available.",
                  url: "http://h/v1", model: "m", label: "Test connection", enabled: true, color: "accent" },
                { tag: "failed", testing: false, ok: false, status: "Cannot reach http://h/v1",
                  url: "http://h/v1", model: "m", label: "Test connection", enabled: true, color: "#ff6b6b" },
            ];
        }
        function test_connection_states(data) {
            SettingsBackend.ai_base_url = data.url;
            SettingsBackend.ai_model = data.model;
            SettingsBackend.ai_testing = data.testing;
            SettingsBackend.ai_test_ok = data.ok;
            SettingsBackend.ai_test_status = data.status;
            const button = child("test_button");
            const status = child("test_status");
            compare(button.text, data.label);
            compare(button.enabled, data.enabled);
            compare(button.opacity, data.enabled ? 1 : 0.35);
            compare(status.text, data.status);
            compare(status.color, data.color === "accent" ? AppStore.theme.accent : Qt.color(data.color));
            click_center(button);
            compare(call_log.take(), data.enabled ? ["settings.test_connection"] : []);
        }

        function test_success_colour_follows_the_theme() {
            SettingsBackend.ai_test_ok = true;
            SettingsBackend.ai_test_status = "Connected · 2 models available.";
            AppStore.theme_index = 1;
            compare(child("test_status").color, Qt.color("#FFB454"));
        }

        function test_picking_a_palette_restyles_the_open_dialog_data() {
            return [
                { tag: "Ember", pick: "Ember", index: 1, card: "#241E19", done: "#FFB454", radius: 10 },
                { tag: "Dark blue", pick: "Dark blue", index: 2, card: "#1A2030", done: "#D4A017", radius: 8 },
                { tag: "Graphite", pick: "Graphite (default)", index: 0, card: "#262626", done: "#00E5C7", radius: 8 },
                { tag: "unknown text", pick: "Sepia", index: 2, card: "#1A2030", done: "#D4A017", radius: 8 },
            ];
        }
        function test_picking_a_palette_restyles_the_open_dialog(data) {
            AppStore.theme_index = data.index === 1 ? 0 : 1;
            const page = show_page(1);
            page.chooser.selected(data.pick);
            compare(AppStore.theme_index, data.index);
            compare(page.chooser.current_value, dialog().theme_names[data.index]);
            compare(dialog().card.color, Qt.color(data.card));
            compare(dialog().card.radius, data.radius);
            compare(child("done_button").children[0].color, Qt.color(data.done));
            verify(AppState.settings_open);
            compare(call_log.take(), []);
        }

        function test_interval_slider_keys_data() {
            return [
                { tag: "right adds a step to an odd value", start: 7, key: Qt.Key_Right, stored: 12, reports: 1 },
                { tag: "left at the minimum reports it again", start: 5, key: Qt.Key_Left, stored: 5, reports: 1 },
                { tag: "home at the minimum does nothing", start: 5, key: Qt.Key_Home, stored: 5, reports: 0 },
                { tag: "right at the maximum reports it again", start: 300, key: Qt.Key_Right, stored: 300,
                  reports: 1 },
                { tag: "end at the maximum does nothing", start: 300, key: Qt.Key_End, stored: 300, reports: 0 },
                { tag: "a value from the file above the range comes down", start: 600, key: Qt.Key_Right,
                  stored: 300, reports: 1 },
                { tag: "left from above the range gives the maximum", start: 600, key: Qt.Key_Left, stored: 300,
                  reports: 1 },
                { tag: "up is not handled", start: 30, key: Qt.Key_Up, stored: 30, reports: 0 },
            ];
        }
        function test_interval_slider_keys(data) {
            SettingsBackend.autosave_interval_secs = data.start;
            const slider = show_page(2).slider;
            compare(child("interval_text").text, data.start + "s");
            changed_spy.target = slider;
            changed_spy.signalName = "changed";
            slider.keys.forceActiveFocus();
            keyClick(data.key);
            compare(changed_spy.count, data.reports);
            compare(SettingsBackend.autosave_interval_secs, data.stored);
            compare(child("interval_text").text, data.stored + "s");
            verify(AppState.settings_open);
        }

        function test_limit_slider_keys_data() {
            return [
                { tag: "right from the default", start: 50, key: Qt.Key_Right, stored: 51, text: "51 GB" },
                { tag: "end", start: 50, key: Qt.Key_End, stored: 256, text: "256 GB" },
                { tag: "home", start: 50, key: Qt.Key_Home, stored: 1, text: "1 GB" },
                { tag: "above the range", start: 300, key: Qt.Key_Right, stored: 256, text: "256 GB" },
                { tag: "below one", start: 0, key: Qt.Key_Right, stored: 1, text: "1 GB" },
                { tag: "not whole", start: 51300 / 1024, key: Qt.Key_Right, stored: 51, text: "51 GB" },
            ];
        }
        function test_limit_slider_keys(data) {
            SettingsBackend.cache_budget_gb = data.start;
            const slider = show_page(3).slider;
            compare(child("limit_text").text, Math.round(data.start) + " GB");
            slider.keys.forceActiveFocus();
            keyClick(data.key);
            compare(SettingsBackend.cache_budget_gb, data.stored);
            compare(child("limit_text").text, data.text);
        }

        function test_a_disabled_interval_slider_ignores_pointer_and_keys() {
            const page = show_page(2);
            click_center(page.toggle);
            verify(!SettingsBackend.autosave_enabled);
            compare(page.slider.opacity, 0.4);
            verify(!findChild(page.toggle, "check_mark").active);
            mouseClick(page.slider, page.slider.width - 2, page.slider.height / 2);
            page.slider.keys.forceActiveFocus();
            keyClick(Qt.Key_Right);
            compare(SettingsBackend.autosave_interval_secs, 30);
            // The store's change shows in the box, also after the click.
            SettingsBackend.autosave_enabled = true;
            verify(page.toggle.checked);
            verify(findChild(page.toggle, "check_mark").active);
            compare(page.slider.opacity, 1);
            const x = page.slider.width - 1;
            mouseClick(page.slider, x, page.slider.height / 2);
            compare(SettingsBackend.autosave_interval_secs, Math.round(5 + 295 * x / page.slider.width));
        }

        function test_slider_accessibility_data() {
            return [
                { tag: "interval", page: 2, min: 5, max: 300, step: 2.95, increment: 5 },
                { tag: "limit", page: 3, min: 1, max: 256, step: 1, increment: 1 },
            ];
        }
        function test_slider_accessibility(data) {
            const slider = show_page(data.page).slider;
            const access = findChild(slider, "access");
            compare(access.Accessible.role, Accessible.Slider);
            compare(access.minimumValue, data.min);
            compare(access.maximumValue, data.max);
            fuzzyCompare(access.stepSize, data.step, 1e-9);
            // An assistive write goes through the clamp and is stored rounded.
            access.value = 1e9;
            compare(slider.value, data.max);
            access.value = 7.5;
            compare(slider.value, 7.5);
            compare(data.page === 2 ? SettingsBackend.autosave_interval_secs : SettingsBackend.cache_budget_gb, 8);
            access.Accessible.increaseAction();
            compare(slider.value, 7.5 + data.increment);
        }

        function test_accessibility_acts_on_a_disabled_slider() {
            SettingsBackend.autosave_enabled = false;
            const slider = show_page(2).slider;
            findChild(slider, "access").Accessible.decreaseAction();
            compare(SettingsBackend.autosave_interval_secs, 25);
        }

        function test_dragging_keeps_the_exact_value_and_stores_it_rounded() {
            const slider = show_page(3).slider;
            const travel = slider.width - 14;
            const y = slider.height / 2;
            const start_x = Math.round(slider.thumb_x + 7);
            mousePress(slider, start_x, y);
            compare(slider.value, 50);
            compare(slider.halo_target, 26);
            mouseMove(slider, start_x + 20, y);
            const expected = 50 + 20 * 255 / travel;
            fuzzyCompare(slider.value, expected, 1e-4);
            compare(SettingsBackend.cache_budget_gb, Math.round(expected));
            compare(child("limit_text").text, Math.round(expected) + " GB");
            mouseRelease(slider, start_x + 20, y);
            compare(slider.halo_target, 22);
            // A press on the rail jumps over the whole width.
            mouseClick(slider, 0, y);
            compare(slider.value, 1);
        }

        function test_cache_size_shows_the_measurement_when_it_arrives() {
            SettingsBackend.cache_size_text = "\u2026";
            const size = findChild(show_page(3), "cache_size");
            compare(size.text, "\u2026");
            SettingsBackend.cache_size_text = "734 MB";
            compare(size.text, "734 MB");
            click_center(child("reveal_cache_button"));
            compare(call_log.take(), ["settings.reveal_cache"]);
        }

        function test_a_tall_page_shows_the_bar_while_it_moves() {
            verify(!child("vbar_layer").active);
            // A long failure message wraps and makes the page taller than the pane.
            SettingsBackend.ai_test_status = "The server answered 500. ".repeat(200);
            tryVerify(() => dialog().overflows);
            verify(child("vbar_layer").active);
            verify(dialog().scroll_active);
            tryVerify(() => !dialog().scroll_active, 3000);
            tryCompare(child("vbar_layer"), "opacity", 0, 3000);
            dialog().viewport.contentY = 40;
            verify(dialog().scroll_active);
            compare(findChild(dialog(), "vbar").position, -40);
            tryCompare(child("vbar_layer"), "opacity", 1, 3000);
            SettingsBackend.ai_test_status = "";
            tryVerify(() => !child("vbar_layer").active);
        }
    }
}
