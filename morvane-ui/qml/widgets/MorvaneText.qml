import QtQuick
import Morvane

// The interface's one text element. Colour, style and family follow the
// active theme unless the embedding component binds its own. Text is always
// shown as written: names, paths and model replies never render as markup.
Text {
    id: morvane_text

    // Font size, weight and italic flag; set a theme style, not the font.
    property type_style text_style: AppStore.theme.typography.body
    // The theme's monospace family instead of the interface family.
    property bool mono: false

    color: AppStore.theme.text_primary
    textFormat: Text.PlainText
    // An empty interface family leaves the platform's default font alone.
    Binding on font.family {
        when: morvane_text.mono || AppStore.theme.typography.font_family !== ""
        value: morvane_text.mono ? AppStore.theme.typography.mono_family : AppStore.theme.typography.font_family
        restoreMode: Binding.RestoreBindingOrValue
    }
    font.pixelSize: text_style.size
    font.weight: text_style.weight
    font.italic: text_style.italic
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
