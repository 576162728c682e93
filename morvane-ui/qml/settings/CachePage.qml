import QtQuick
import QtQuick.Layouts
import Morvane

// Where the frame cache lives, how much it holds (measured each time the
// dialog opens) and its size limit in whole gigabytes, which applies at the
// next start.
ColumnLayout {
    id: page

    readonly property theme look: AppStore.theme
    readonly property alias slider: limit_slider

    spacing: look.space_md

    PaneTitle {
        Layout.fillWidth: true
        text: "Cache"
    }
    Hint {
        Layout.fillWidth: true
        text: "Decoded frames are cached on disk to keep scrubbing fast. Safe to delete — it rebuilds on demand. Location and limit apply on the next launch."
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Location"
        }
        MorvaneText {
            objectName: "cache_path"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            mono: true
            text: SettingsBackend.cache_dir
            color: page.look.text_secondary
            text_style: page.look.typography.caption
        }
        DialogButton {
            objectName: "reveal_cache_button"
            Layout.alignment: Qt.AlignTop
            text: "Reveal"
            onClicked: SettingsBackend.reveal_cache()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "On disk"
        }
        MorvaneText {
            objectName: "cache_size"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            text: SettingsBackend.cache_size_text
            color: page.look.text_secondary
            text_style: page.look.typography.caption
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Limit"
        }
        SettingsSlider {
            id: limit_slider

            objectName: "limit_slider"
            minimum: 1
            maximum: 256
            step: 1
            value: SettingsBackend.cache_budget_gb
            // Positive values only, so rounding half up is rounding half away from zero.
            onChanged: v => SettingsBackend.cache_budget_gb = Math.round(v)
        }
        MorvaneText {
            objectName: "limit_text"
            Layout.preferredWidth: 56
            Layout.minimumWidth: 56
            Layout.maximumWidth: 56
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: InspectorWidgetLib.format_whole(SettingsBackend.cache_budget_gb) + " GB"
            color: page.look.text_secondary
            text_style: page.look.typography.caption
        }
    }
}
