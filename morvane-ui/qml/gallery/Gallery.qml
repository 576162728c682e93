pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The theme and the shared widgets on one screen, with the open project's
// tracks: what the screenshot mode shows until the window root exists.
Rectangle {
    id: gallery

    readonly property theme look: AppStore.theme

    color: look.window_background

    Column {
        id: content

        x: gallery.look.page_margin
        y: gallery.look.page_margin
        width: gallery.width - 2 * gallery.look.page_margin
        spacing: gallery.look.space_md

        MorvaneText {
            text: EditorStore.project_name === "" ? qsTr("No project") : EditorStore.project_name
            text_style: gallery.look.typography.display
        }

        MorvaneText {
            text: "<b>Markup</b> is shown as typed"
            color: gallery.look.text_secondary
        }

        HorizontalDivider {
            width: content.width
        }

        Row {
            spacing: gallery.look.space_xs

            Repeater {
                model: [gallery.look.accent, gallery.look.accent_hover, gallery.look.accent_secondary,
                    gallery.look.on_accent, gallery.look.text_primary, gallery.look.text_secondary,
                    gallery.look.text_dim, gallery.look.text_error, gallery.look.panel_background,
                    gallery.look.panel_header_background, gallery.look.lane_background,
                    gallery.look.card_background, gallery.look.fill_muted, gallery.look.tile_background,
                    gallery.look.scrollbar_thumb, gallery.look.control_border]

                delegate: Rectangle {
                    required property color modelData

                    width: 32
                    height: 32
                    radius: gallery.look.radius_sm
                    color: modelData
                }
            }
        }

        Repeater {
            model: [
                { name: "display", style: gallery.look.typography.display },
                { name: "body_strong", style: gallery.look.typography.body_strong },
                { name: "body", style: gallery.look.typography.body },
                { name: "ui", style: gallery.look.typography.ui },
                { name: "ui_regular", style: gallery.look.typography.ui_regular },
                { name: "caption", style: gallery.look.typography.caption }
            ]

            delegate: MorvaneText {
                required property var modelData

                text: modelData.name + " " + modelData.style.size + "/" + modelData.style.weight
                text_style: modelData.style
            }
        }

        MorvaneText {
            text: "00:01:02:03 monospace"
            mono: true
            color: gallery.look.accent
        }

        HorizontalDivider {
            width: content.width
        }

        Rectangle {
            width: content.width
            height: tracks.contentHeight + 2 * gallery.look.space_sm
            radius: gallery.look.radius_md
            color: gallery.look.panel_background

            ListView {
                id: tracks

                x: gallery.look.space_sm
                y: gallery.look.space_sm
                width: parent.width - 2 * gallery.look.space_sm
                height: contentHeight
                interactive: false
                spacing: gallery.look.space_xs
                model: RowListModel {
                    rows: EditorStore.project.sequence.tracks
                }

                delegate: Rectangle {
                    required property var row

                    width: tracks.width
                    height: 28
                    radius: gallery.look.radius_sm
                    color: gallery.look.lane_background

                    MorvaneText {
                        x: gallery.look.space_sm
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.row.name + " \u2014 " + parent.row.clips.length + " clips"
                        text_style: gallery.look.typography.ui
                    }
                }
            }
        }
    }
}
