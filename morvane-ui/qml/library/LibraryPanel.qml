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
    // The tabs' own widths, summed here rather than read from the row,
    // which learns its width only when it lays out before the next frame.
    readonly property real tabs_width: {
        let width = 0;
        for (let i = 0; i < tab_repeater.count; ++i) {
            const item = tab_repeater.itemAt(i);
            if (item)
                width += item.width;
        }
        return width;
    }
    // The gap between tabs: the theme's, narrowed while that would push the
    // last tab past the panel's edge. Only tabs wider than the panel with
    // no gaps at all make the strip scroll.
    readonly property real tab_spacing: {
        const gaps = Math.max(tab_repeater.count - 1, 1);
        const room = (panel.width - look.space_xs - panel.tabs_width) / gaps;
        return Math.max(0, Math.min(look.space_md, room));
    }
    readonly property real strip_content_width: look.space_xs + panel.tabs_width
                                                + panel.tab_spacing * Math.max(tab_repeater.count - 1, 0)
    // The section list and the content that exist now, else null.
    property Item section_item: null
    // The least height that shows the strip and every section of the shown
    // category; the content scrolls.
    readonly property real minimum_height: panel.strip_height + panel.look.hairline
                                           + (panel.section_item ? panel.section_item.implicitHeight : 0)
    property Item content_item: null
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
    readonly property var placeholders: [
        { category: "media", section: "stock", icon: "grid.svg", title: qsTr("Stock library"),
          description: qsTr("Royalty-free clips and backgrounds, browsable without leaving the editor. Coming soon.") },
        { category: "media", section: "ai", icon: "sparkles.svg", title: qsTr("AI media"),
          description: qsTr("Generate images and video clips from a prompt, straight into the library. Coming soon.") },
        { category: "audio", section: "sfx", icon: "level_bars.svg", title: qsTr("Sound effects"),
          description: qsTr("A built-in pack of whooshes, dings, and ambience. Coming soon.") },
        { category: "audio", section: "stock", icon: "music_notes.svg", title: qsTr("Stock music"),
          description: qsTr("Royalty-free tracks to score your edit. Coming soon.") },
        { category: "audio", section: "ai", icon: "sparkles.svg", title: qsTr("AI generated"),
          description: qsTr("Generate music and voice-overs from a prompt. Coming soon.") }
    ]

    function forget_section(item) {
        if (panel.section_item === item)
            panel.section_item = null;
    }

    function forget_content(item) {
        if (panel.content_item === item)
            panel.content_item = null;
    }

    function shows(category, section) {
        if (panel.category !== category)
            return false;
        if (category === "media")
            return LibraryState.media_section === section;
        return LibraryState.audio_section === section;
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
        content_width: panel.strip_content_width
        content_height: panel.strip_height
        // The sideways bar covers the lower part of the captions.
        bars_pass_clicks: true

        Row {
            id: tab_row

            height: panel.strip_height
            leftPadding: panel.look.space_xs
            spacing: panel.tab_spacing

            Repeater {
                id: tab_repeater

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

        // One list per category, existing while its category is shown.
        Repeater {
            model: panel.category === "media" ? 1 : 0
            onItemAdded: (index, item) => panel.section_item = item
            onItemRemoved: (index, item) => panel.forget_section(item)

            delegate: SectionList {
                objectName: "media_sections"
                width: panel.section_width
                height: body.height
                current_key: LibraryState.media_section
                entries: panel.media_sections
                onSelect: (key) => LibraryState.media_section = key
            }
        }

        Repeater {
            model: panel.category === "audio" ? 1 : 0
            onItemAdded: (index, item) => panel.section_item = item
            onItemRemoved: (index, item) => panel.forget_section(item)

            delegate: SectionList {
                objectName: "audio_sections"
                width: panel.section_width
                height: body.height
                current_key: LibraryState.audio_section
                entries: panel.audio_sections
                onSelect: (key) => LibraryState.audio_section = key
            }
        }

        // Text, stickers, effects and transitions: one fixed entry each.
        Repeater {
            model: panel.single_sections[panel.category] !== undefined ? [panel.category] : []
            onItemAdded: (index, item) => panel.section_item = item
            onItemRemoved: (index, item) => panel.forget_section(item)

            delegate: SectionList {
                required property string modelData

                objectName: modelData + "_sections"
                width: panel.section_width
                height: body.height
                current_key: panel.single_sections[modelData].key
                entries: [panel.single_sections[modelData]]
            }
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

            Repeater {
                model: panel.shows("media", "local") ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: MediaGrid {
                    objectName: "media_grid"
                    width: content_area.width
                    height: content_area.height
                    rows_model: panel.media_items
                }
            }

            Repeater {
                model: panel.shows("audio", "local") ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: AudioSection {
                    objectName: "audio_section"
                    width: content_area.width
                    height: content_area.height
                    rows_model: panel.audio_items
                }
            }

            // The generated items and the catalogues, one grid per category.
            Repeater {
                model: panel.category === "text" ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: TextGrid {
                    objectName: "text_grid"
                    width: content_area.width
                    height: content_area.height
                }
            }

            Repeater {
                model: panel.category === "stickers" ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: ShapeGrid {
                    objectName: "shape_grid"
                    width: content_area.width
                    height: content_area.height
                }
            }

            Repeater {
                model: panel.category === "effects" ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: EffectsGrid {
                    objectName: "effects_grid"
                    width: content_area.width
                    height: content_area.height
                }
            }

            Repeater {
                model: panel.category === "transitions" ? 1 : 0
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: TransitionsGrid {
                    objectName: "transitions_grid"
                    width: content_area.width
                    height: content_area.height
                }
            }

            // The sections that have no content yet.
            Repeater {
                model: panel.placeholders.filter((card) => panel.shows(card.category, card.section))
                onItemAdded: (index, item) => panel.content_item = item
                onItemRemoved: (index, item) => panel.forget_content(item)

                delegate: SectionPlaceholder {
                    required property var modelData

                    objectName: "placeholder"
                    width: content_area.width
                    height: content_area.height
                    icon: modelData.icon
                    title: modelData.title
                    description: modelData.description
                }
            }
        }
    }
}
