import QtQuick
import QtQuick.Layouts
import Morvane

// The chat provider's endpoint, model and key, each field linked both ways
// with its SettingsBackend member, and the connection test, whose progress
// and outcome come back through the backend's test members.
ColumnLayout {
    id: page

    readonly property theme look: AppStore.theme
    readonly property bool can_test: !SettingsBackend.ai_testing && SettingsBackend.ai_base_url !== ""
                                     && SettingsBackend.ai_model !== ""

    spacing: look.space_md

    PaneTitle {
        Layout.fillWidth: true
        text: "AI provider"
    }
    Hint {
        Layout.fillWidth: true
        text: "The endpoint the assistant talks to. Works with Ollama, LM Studio, or any OpenAI-compatible server. Changes apply on your next prompt — no restart."
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Endpoint"
        }
        SettingsTextField {
            objectName: "endpoint_field"
            placeholder: "http://localhost:11434/v1"
            text: SettingsBackend.ai_base_url
            onTextChanged: SettingsBackend.ai_base_url = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Model"
        }
        SettingsTextField {
            objectName: "model_field"
            placeholder: "qwen3:14b"
            text: SettingsBackend.ai_model
            onTextChanged: SettingsBackend.ai_model = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "API key"
        }
        SettingsTextField {
            objectName: "api_key_field"
            placeholder: "Optional — local servers need none"
            password: true
            text: SettingsBackend.ai_api_key
            onTextChanged: SettingsBackend.ai_api_key = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Key from env"
        }
        SettingsTextField {
            objectName: "api_key_env_field"
            placeholder: "e.g. OPENAI_API_KEY (overrides the key above)"
            text: SettingsBackend.ai_api_key_env
            onTextChanged: SettingsBackend.ai_api_key_env = text
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        DialogButton {
            objectName: "test_button"
            Layout.alignment: Qt.AlignTop
            enabled: page.can_test
            text: SettingsBackend.ai_testing ? "Testing…" : "Test connection"
            onClicked: SettingsBackend.test_connection()
        }
        MorvaneText {
            objectName: "test_status"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 26
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            text: SettingsBackend.ai_test_status
            color: SettingsBackend.ai_test_ok ? page.look.accent : "#FF6B6B"
            text_style: page.look.typography.caption
        }
    }
}
