import QtQuick
import QtQuick.Layouts
import Morvane

// Autosave on or off and the seconds between two recovery sweeps. The
// interval text follows the stored whole seconds, the slider the exact value
// the user moved it to.
ColumnLayout {
    id: page

    readonly property theme look: AppStore.theme
    readonly property alias slider: slider
    readonly property alias toggle: toggle

    spacing: look.space_md

    PaneTitle {
        Layout.fillWidth: true
        text: "General"
    }
    Hint {
        Layout.fillWidth: true
        text: "Morvane autosaves continuously so a crash never loses work. These control the recovery sweep."
    }
    Toggle {
        id: toggle

        objectName: "autosave_toggle"
        text: "Autosave (crash recovery)"
        onCheckedChanged: SettingsBackend.autosave_enabled = checked
    }
    // A Binding element, unlike a plain binding, outlives the click that
    // flips the box, so a later change of the setting still shows.
    Binding {
        target: toggle
        property: "checked"
        value: SettingsBackend.autosave_enabled
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Interval"
        }
        SettingsSlider {
            id: slider

            objectName: "interval_slider"
            minimum: 5
            maximum: 300
            step: 5
            enabled: SettingsBackend.autosave_enabled
            value: SettingsBackend.autosave_interval_secs
            // Positive values only, so rounding half up is rounding half away from zero.
            onChanged: v => SettingsBackend.autosave_interval_secs = Math.round(v)
        }
        MorvaneText {
            objectName: "interval_text"
            Layout.preferredWidth: 56
            Layout.minimumWidth: 56
            Layout.maximumWidth: 56
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            text: SettingsBackend.autosave_interval_secs + "s"
            color: page.look.text_secondary
            text_style: page.look.typography.caption
        }
    }
}
