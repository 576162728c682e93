pragma ComponentBehavior: Bound
import QtQuick
import Morvane

// The library column of the editor: the six category tabs in a strip that
// scrolls sideways when the panel is narrow, a rule, then the sections of
// the shown category beside its content. Which section list and which
// content exist follows LibraryState, so a rebuilt panel opens where the
// user left it.
Item {
    id: panel

    // [{ label, key }] of the six categories, left to right.
    property var tabs: []

    readonly property theme look: AppStore.theme
    readonly property real strip_height: 52
    readonly property real section_width: 112
    readonly property real content_width: content_area.width
    readonly property real content_height: content_area.height
    readonly property alias strip: strip_area
    readonly property alias tab_row: tab_row
    readonly property alias content: content_loader
    readonly property alias sections: section_loader
    // Every media item of the project, and the ones that are sound only.
    readonly property RowListModel media_items: RowListModel {
        rows: EditorStore.project.library
    }
    readonly property RowListModel audio_items: RowListModel {
        rows: LibraryRules.audio_rows(EditorStore.project.library)
    }

    readonly property var media_sections: [
        { key: "local", label: qsTr("Local") },
        { key: "stock", label: qsTr("Stock") },
        { key: "ai", label: qsTr("AI media") }
    ]
    readonly property var audio_sections: [
        { key: "local", label: qsTr("Local") },
        { key: "sfx", label: qsTr("Sound effects") },
        { key: "stock", label: qsTr("Stock music") },
        { key: "ai", label: qsTr("AI generated") }
    ]
    // The single always-selected entry of the other categories.
    readonly property var single_sections: ({
        text: { key: "titles", label: qsTr("Add text") },
        stickers: { key: "shapes", label: qsTr("Shapes") },
        effects: { key: "all", label: qsTr("All effects") },
        transitions: { key: "all", label: qsTr("All transitions") }
    })

    readonly property string category: LibraryState.active_category
    readonly property Component section_component: {
        if (category === "media" || category === "audio")
            return chooser_sections;
        return single_sections[category] !== undefined ? single_section : null;
    }
    readonly property Component content_component: {
        if (category === "media") {
            switch (LibraryState.media_section) {
            case "local": return media_grid;
            case "stock": return stock_placeholder;
            case "ai": return ai_media_placeholder;
            }
        } else if (category === "audio") {
            switch (LibraryState.audio_section) {
            case "local": return audio_section;
            case "sfx": return sfx_placeholder;
            case "stock": return stock_music_placeholder;
            case "ai": return ai_audio_placeholder;
            }
        }
        // The grids of the other categories come later.
        return null;
    }

    // The strip's band, its top corners rounded like the panel's.
    Rectangle {
        width: panel.width
        height: panel.strip_height
        radius: panel.look.radius_md
        color: panel.look.panel_header_background

        Rectangle {
            y: panel.look.radius_md
            width: parent.width
            height: parent.height - panel.look.radius_md
            color: parent.color
        }
    }

    LibraryScrollArea {
        id: strip_area

        objectName: "category_strip"
        width: panel.width
        height: panel.strip_height
        content_width: tab_row.implicitWidth
        content_height: panel.strip_height

        Row {
            id: tab_row

            height: panel.strip_height
            leftPadding: panel.look.space_xs
            spacing: panel.look.space_md

            Repeater {
                model: panel.tabs

                delegate: LibraryTab {
                    required property var modelData

                    height: panel.strip_height
                    key: modelData.key
                    label: modelData.label
                    icon: modelData.key + ".svg"
                }
            }
        }
    }

    HorizontalDivider {
        y: panel.strip_height
        width: panel.width
        height: panel.look.hairline
    }

    Item {
        id: body

        y: panel.strip_height + panel.look.hairline
        width: panel.width
        height: Math.max(panel.height - y, 0)

        Loader {
            id: section_loader

            width: panel.section_width
            height: body.height
            sourceComponent: panel.section_component
        }

        VerticalDivider {
            id: section_divider

            x: panel.section_width
            height: body.height
        }

        Item {
            id: content_area

            x: section_divider.x + section_divider.width
            width: Math.max(body.width - x, 0)
            height: body.height

            Loader {
                id: content_loader

                anchors.fill: parent
                sourceComponent: panel.content_component
            }
        }
    }

    Component {
        id: chooser_sections

        SectionList {
            objectName: panel.category + "_sections"
            current_key: panel.category === "media" ? LibraryState.media_section : LibraryState.audio_section
            entries: panel.category === "media" ? panel.media_sections : panel.audio_sections
            onSelect: (key) => {
                if (panel.category === "media")
                    LibraryState.media_section = key;
                else
                    LibraryState.audio_section = key;
            }
        }
    }

    Component {
        id: single_section

        SectionList {
            objectName: panel.category + "_sections"
            current_key: panel.single_sections[panel.category].key
            entries: [panel.single_sections[panel.category]]
        }
    }

    Component {
        id: media_grid

        MediaGrid {
            objectName: "media_grid"
            rows_model: panel.media_items
        }
    }

    Component {
        id: audio_section

        AudioSection {
            objectName: "audio_section"
            rows_model: panel.audio_items
        }
    }

    Component {
        id: stock_placeholder

        SectionPlaceholder {
            objectName: "placeholder"
            icon: "grid.svg"
            title: qsTr("Stock library")
            description: qsTr("Royalty-free clips and backgrounds, browsable without leaving the editor. Coming soon.")
        }
    }

    Component {
        id: ai_media_placeholder

        SectionPlaceholder {
            objectName: "placeholder"
            icon: "sparkles.svg"
            title: qsTr("AI media")
            description: qsTr("Generate images and video clips from a prompt, straight into the library. Coming soon.")
        }
    }

    Component {
        id: sfx_placeholder

        SectionPlaceholder {
            objectName: "placeholder"
            icon: "level_bars.svg"
            title: qsTr("Sound effects")
            description: qsTr("A built-in pack of whooshes, dings, and ambience. Coming soon.")
        }
    }

    Component {
        id: stock_music_placeholder

        SectionPlaceholder {
            objectName: "placeholder"
            icon: "music_notes.svg"
            title: qsTr("Stock music")
            description: qsTr("Royalty-free tracks to score your edit. Coming soon.")
        }
    }

    Component {
        id: ai_audio_placeholder

        SectionPlaceholder {
            objectName: "placeholder"
            icon: "sparkles.svg"
            title: qsTr("AI generated")
            description: qsTr("Generate music and voice-overs from a prompt. Coming soon.")
        }
    }
}
