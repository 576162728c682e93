import QtQuick
import Morvane

// What to do while no AI provider is set up: why the settings file does not
// read, if it does not, where it is and the table to add to it. Only text;
// saving a valid table makes it go away.
Column {
    id: hint

    readonly property real line_width: Math.max(width - 2 * AppStore.theme.space_lg, 0)

    padding: AppStore.theme.space_lg
    spacing: AppStore.theme.space_sm

    MorvaneText {
        objectName: "hint_title"
        width: hint.line_width
        text: qsTr("Connect an AI provider")
        text_style: AppStore.theme.typography.body_strong
        wrapMode: Text.NoWrap
        clip: true
    }
    MorvaneText {
        objectName: "hint_error"
        width: hint.line_width
        visible: text !== ""
        text: SettingsBackend.config_error
        color: AppStore.theme.text_error
        text_style: AppStore.theme.typography.caption
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
    MorvaneText {
        width: hint.line_width
        text: qsTr("Add an [ai] table to:")
        color: AppStore.theme.text_secondary
        text_style: AppStore.theme.typography.caption
        wrapMode: Text.WordWrap
    }
    MorvaneText {
        objectName: "hint_path"
        width: hint.line_width
        text: AgentStore.config_path
        color: AppStore.theme.text_secondary
        text_style: AppStore.theme.typography.caption
        mono: true
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
    MorvaneText {
        width: hint.line_width
        text: "[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"qwen3:14b\"\n# api_key_env = \"OPENAI_API_KEY\""
        color: AppStore.theme.text_dim
        text_style: AppStore.theme.typography.caption
        mono: true
        wrapMode: Text.WordWrap
    }
    MorvaneText {
        width: hint.line_width
        text: qsTr("Works with Ollama, LM Studio, or any OpenAI-compatible endpoint. Edits apply on your next prompt \u2014 no restart needed.")
        color: AppStore.theme.text_dim
        text_style: AppStore.theme.typography.caption
        wrapMode: Text.WordWrap
    }
}
