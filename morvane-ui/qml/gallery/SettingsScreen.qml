import QtQuick
import Morvane

// The settings dialog on one of its pages (settings_ai, settings_appearance,
// settings_general, settings_cache) over an empty window, with fixed paths
// in place of the run's temporary home and a finished connection test. It
// is ready once the cache size measured at opening has arrived.
Item {
    id: screen

    property string screen_name
    readonly property bool measured: SettingsBackend.cache_size_text !== "\u2026"
    property bool opened: false
    readonly property bool screenshot_ready: opened && measured

    function show() {
        SettingsBackend.config_path = "/home/user/.config/morvane/config.toml";
        SettingsBackend.cache_dir = "/home/user/.cache/morvane/frames";
        SettingsBackend.ai_base_url = "http://localhost:11434/v1";
        SettingsBackend.ai_model = "qwen3:14b";
        SettingsBackend.ai_api_key = "sk-local-0000";
        SettingsBackend.ai_api_key_env = "";
        SettingsBackend.ai_test_ok = true;
        SettingsBackend.ai_test_status = "Connected · 3 models available.";
        AppState.settings_open = true;
        const page = screen.screen_name === "settings_appearance" ? 1
                   : screen.screen_name === "settings_general" ? 2
                   : screen.screen_name === "settings_cache" ? 3 : 0;
        (settings_dialog.item as SettingsDialog).page = page;
        screen.opened = true;
    }

    // Runs once the event loop turns, after start-up has filled the settings
    // and installed the handlers.
    Timer {
        interval: 0
        running: screen.screen_name !== ""
        onTriggered: screen.show()
    }

    Loader {
        id: settings_dialog

        anchors.fill: parent
        active: AppState.settings_open
        sourceComponent: SettingsDialog {}
    }
}
