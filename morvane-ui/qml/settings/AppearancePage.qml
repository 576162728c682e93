import QtQuick
import QtQuick.Layouts
import Morvane

// The palette choice. Picking writes AppStore.theme_index, and every
// theme-bound colour, this dialog's included, follows at once.
ColumnLayout {
    id: page

    property var theme_names: []
    readonly property theme look: AppStore.theme
    readonly property alias chooser: chooser

    // Entry 0, then entry 1; any other text is the last palette.
    function pick(value: string) {
        const names = page.theme_names;
        if (value === (names.length > 0 ? names[0] : ""))
            AppStore.theme_index = 0;
        else if (value === (names.length > 1 ? names[1] : ""))
            AppStore.theme_index = 1;
        else
            AppStore.theme_index = 2;
    }

    spacing: look.space_md

    PaneTitle {
        Layout.fillWidth: true
        text: "Appearance"
    }
    Hint {
        Layout.fillWidth: true
        text: "Pick the editor theme. Applies instantly."
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: page.look.space_md

        SettingsRowLabel {
            text: "Theme"
        }
        MorvaneDropdown {
            id: chooser

            objectName: "theme_chooser"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            options: page.theme_names
            current_value: AppStore.theme_index >= 0 && AppStore.theme_index < page.theme_names.length
                           ? page.theme_names[AppStore.theme_index] : ""
            onSelected: option => page.pick(option)
        }
    }
}
