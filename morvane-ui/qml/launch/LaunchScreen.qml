import QtQuick
import QtQuick.Layouts
import Morvane

// The screen shown while no project is open: a header that moves the window
// (with its own window buttons while the platform's are not in use), a
// navigation rail, and a main column with the two start cards and the recent
// projects. It keeps no state; its embedder sets only its geometry.
Rectangle {
    id: launch_screen

    readonly property int recent_count: EditorStore.recent_projects.count
    // The press on the header the drag slop is measured from.
    property point press_point
    // The least size at which every part shows whole and apart: the rail
    // beside the main column's widest part, and under the header the taller
    // of the two columns, the recent section with its list or empty box.
    // The window keeps at least this size while the screen shows.
    readonly property real minimum_width: rail.Layout.preferredWidth + 2 * AppStore.theme.page_margin
                                          + main_content.minimum_width
    readonly property real minimum_height: AppStore.theme.header_height
                                           + Math.max(rail_content.minimum_height, main_content.minimum_height)

    color: AppStore.theme.window_background

    ColumnLayout {
        anchors.fill: parent
        spacing: AppStore.theme.space_none

        Rectangle {
            id: header

            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: AppStore.theme.header_height
            color: AppStore.theme.window_background

            MouseArea {
                objectName: "drag_area"
                anchors.fill: parent
                onPressed: mouse => launch_screen.press_point = Qt.point(mouse.x, mouse.y)
                onPositionChanged: mouse => {
                    if (pressed && LaunchLib.starts_window_drag(mouse.x - launch_screen.press_point.x,
                                                                mouse.y - launch_screen.press_point.y))
                        WindowBackend.begin_move();
                }
                onDoubleClicked: WindowBackend.toggle_maximize()
            }

            RowLayout {
                anchors.fill: parent
                spacing: 0

                Item {
                    Layout.fillWidth: true
                }

                Loader {
                    objectName: "minimize_button"
                    active: !AppState.native_window_buttons
                    visible: active
                    Layout.preferredWidth: 44
                    Layout.fillHeight: true
                    sourceComponent: WinButton {
                        glyph: "─"
                        onClicked: WindowBackend.minimize()
                    }
                }

                Loader {
                    objectName: "maximize_button"
                    active: !AppState.native_window_buttons
                    visible: active
                    Layout.preferredWidth: 44
                    Layout.fillHeight: true
                    sourceComponent: WinButton {
                        glyph: WindowBackend.maximized ? "❐" : "□"
                        onClicked: WindowBackend.toggle_maximize()
                    }
                }

                Loader {
                    objectName: "close_button"
                    active: !AppState.native_window_buttons
                    visible: active
                    Layout.preferredWidth: 44
                    Layout.fillHeight: true
                    sourceComponent: WinButton {
                        glyph: "✕"
                        destructive: true
                        onClicked: WindowBackend.close()
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: AppStore.theme.space_none

            Rectangle {
                id: rail

                objectName: "rail"
                Layout.preferredWidth: 252
                Layout.fillHeight: true
                color: AppStore.theme.window_background

                Rectangle {
                    x: 252 - AppStore.theme.hairline
                    width: AppStore.theme.hairline
                    height: parent.height
                    color: Qt.rgba(1, 1, 1, 0x12 / 255)
                }

                ColumnLayout {
                    id: rail_content

                    // Only the filler between the entries and the footer
                    // grows, from nothing, so the column's own height is
                    // its least.
                    readonly property real minimum_height: anchors.topMargin + implicitHeight + anchors.bottomMargin

                    x: AppStore.theme.space_xl
                    width: 252 - 2 * AppStore.theme.space_xl
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.topMargin: AppStore.theme.space_sm
                    anchors.bottomMargin: AppStore.theme.space_xl
                    spacing: AppStore.theme.space_lg

                    RowLayout {
                        objectName: "brand_row"
                        Layout.fillHeight: false
                        spacing: AppStore.theme.space_sm

                        Image {
                            objectName: "logo"
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            Layout.alignment: Qt.AlignVCenter
                            source: "app_icon.png"
                            sourceSize.width: 56
                            sourceSize.height: 56
                            fillMode: Image.PreserveAspectFit
                            Accessible.role: Accessible.Graphic
                        }

                        ColumnLayout {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 0

                            MorvaneText {
                                text: "Morvane"
                                text_style: AppStore.theme.typography.display
                            }

                            MorvaneText {
                                text: "Prompt-to-edit video"
                                text_style: AppStore.theme.typography.caption
                                color: AppStore.theme.text_dim
                            }
                        }
                    }

                    ColumnLayout {
                        objectName: "nav_list"
                        Layout.fillHeight: false
                        spacing: 2

                        // No entry leads anywhere yet: the screen keeps no
                        // notion of a selected section.
                        RailNav {
                            objectName: "nav_home"
                            Layout.fillWidth: true
                            label: "Home"
                            active: true
                        }

                        RailNav {
                            objectName: "nav_templates"
                            Layout.fillWidth: true
                            label: "Templates"
                            enabled: false
                            badge: "Soon"
                        }

                        RailNav {
                            objectName: "nav_learn"
                            Layout.fillWidth: true
                            label: "Learn"
                            enabled: false
                            badge: "Soon"
                        }
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    ColumnLayout {
                        objectName: "rail_footer"
                        Layout.fillHeight: false
                        spacing: AppStore.theme.space_sm

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: AppStore.theme.hairline
                            color: Qt.rgba(1, 1, 1, 0x12 / 255)
                        }

                        RowLayout {
                            spacing: AppStore.theme.space_sm

                            Rectangle {
                                Layout.preferredWidth: 7
                                Layout.preferredHeight: 7
                                Layout.alignment: Qt.AlignVCenter
                                radius: 3.5
                                color: AppStore.theme.accent
                            }

                            ColumnLayout {
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 1

                                MorvaneText {
                                    text: "Local workspace"
                                    text_style: AppStore.theme.typography.ui
                                }

                                MorvaneText {
                                    text: "Runs on-device · open source"
                                    text_style: AppStore.theme.typography.caption
                                    color: AppStore.theme.text_dim
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: main_column

                objectName: "main_column"
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: AppStore.theme.window_background

                ColumnLayout {
                    id: main_content

                    // The headings stay whole, the first card keeps its own
                    // least width beside the second, and the recent section
                    // its heading row and its empty box; the recent rows
                    // elide their texts and need less than the second card.
                    readonly property real minimum_width: Math.max(start_title.implicitWidth,
                                                                   start_line.implicitWidth,
                                                                   new_card.implicitWidth + AppStore.theme.space_md
                                                                   + open_card.width,
                                                                   recent_section.minimum_width)
                    // Only the recent section grows, and it asks for no more
                    // than its least height, so the column's own height is
                    // its least.
                    readonly property real minimum_height: anchors.topMargin + implicitHeight + anchors.bottomMargin

                    objectName: "main_content"
                    x: AppStore.theme.page_margin
                    width: main_column.width - 2 * AppStore.theme.page_margin
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.topMargin: AppStore.theme.space_lg
                    anchors.bottomMargin: AppStore.theme.space_xl
                    spacing: AppStore.theme.space_xl

                    ColumnLayout {
                        Layout.fillHeight: false
                        spacing: AppStore.theme.space_xs

                        MorvaneText {
                            id: start_title

                            objectName: "start_title"
                            Layout.fillWidth: true
                            text: "Start a project"
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            font.italic: false
                        }

                        MorvaneText {
                            id: start_line

                            objectName: "start_line"
                            Layout.fillWidth: true
                            text: "Create a new edit, or reopen something recent."
                            text_style: AppStore.theme.typography.body
                            color: AppStore.theme.text_secondary
                        }
                    }

                    Item {
                        objectName: "card_row"
                        Layout.fillWidth: true
                        Layout.minimumHeight: 156
                        Layout.maximumHeight: 156

                        ActionCard {
                            id: new_card

                            objectName: "new_card"
                            width: LaunchLib.first_card_width(main_content.width, implicitWidth)
                            height: 156
                            title: "New project"
                            subtitle: "Start with a blank timeline."
                            primary: true
                            onClicked: EditorStore.on_new_requested()
                        }

                        ActionCard {
                            id: open_card

                            objectName: "open_card"
                            x: new_card.width + AppStore.theme.space_md
                            width: 320
                            height: 156
                            title: "Open project"
                            subtitle: "Browse for a .morvane file."
                            onClicked: EditorStore.on_open_requested()
                        }
                    }

                    // The section is placed by hand rather than by layouts:
                    // Qt 6.4's layouts lose a child that turns visible when
                    // they are resized before their next pass, and at
                    // start-up the recent rows arrive just before the window
                    // takes its size, which left the pill at x 0 over the
                    // heading and the list over the heading row.
                    Item {
                        id: recent_section

                        readonly property real body_y: section_header.height + AppStore.theme.space_sm
                        readonly property real minimum_width: Math.max(
                            section_heading.width + (count_badge.visible ? AppStore.theme.space_sm
                                                                           + count_badge.implicitWidth : 0),
                            empty_state.item ? empty_state.implicitWidth : 0)

                        objectName: "recent_section"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: body_y + (recent_list.item ? recent_list.implicitHeight
                                                                         : empty_state.item ? empty_state.implicitHeight
                                                                                            : 0)

                        Item {
                            id: section_header

                            objectName: "section_header"
                            width: recent_section.width
                            height: Math.max(section_heading.implicitHeight,
                                             count_badge.visible ? count_badge.implicitHeight : 0)

                            MorvaneText {
                                id: section_heading

                                objectName: "section_heading"
                                // Whole pixels, so the pill's number stays sharp.
                                width: Math.ceil(implicitWidth)
                                height: section_header.height
                                text: "Recent projects"
                                text_style: AppStore.theme.typography.body_strong
                                verticalAlignment: Text.AlignVCenter
                            }

                            // Leaves the row while the list is empty.
                            RecentCountBadge {
                                id: count_badge

                                objectName: "count_badge"
                                visible: launch_screen.recent_count > 0
                                x: section_heading.width + AppStore.theme.space_sm
                                width: implicitWidth
                                height: section_header.height
                            }
                        }

                        Loader {
                            id: empty_state

                            objectName: "empty_state"
                            active: launch_screen.recent_count === 0
                            visible: active
                            y: recent_section.body_y
                            width: recent_section.width
                            height: Math.max(recent_section.height - y, 0)
                            sourceComponent: RecentEmptyState {}
                        }

                        Loader {
                            id: recent_list

                            objectName: "recent_list"
                            active: launch_screen.recent_count > 0
                            visible: active
                            y: recent_section.body_y
                            width: recent_section.width
                            height: Math.max(recent_section.height - y, 0)
                            sourceComponent: RecentProjectsList {}
                        }
                    }
                }
            }
        }
    }
}
