import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Morvane

// The settings window: a dimmed backdrop and a 760 x 540 card with the page
// list, the shown page in a scrolling pane, why the settings file could not
// be read (only while it cannot), and the file's path.
// The pages edit the globals directly; closing (Done, the close glyph or
// Escape) writes the file and hides the dialog, also when the write fails:
// the shell then shows why in the message dialog. Every opening is a new
// instance, so the page and the scroll position start over.
Item {
    id: dialog

    property int page: 0
    readonly property var theme_names: ["Graphite (default)", "Ember", "Dark blue"]
    readonly property real pane_width: pane.width
    readonly property real content_height: page_column.implicitHeight
    readonly property bool overflows: pane.height < content_height
    readonly property alias scroll_active: bars.scroll_active
    readonly property theme look: AppStore.theme

    readonly property alias card: card
    readonly property alias pane: pane
    readonly property alias viewport: viewport
    readonly property Item current_page: (page === 0 ? ai_cell : page === 1 ? appearance_cell
                                                                : page === 2 ? general_cell : cache_cell).item as Item

    // Writes the settings file, then hides the dialog whatever the outcome.
    function done() {
        SettingsBackend.save();
        // Keys go back to the window, not to a field about to disappear.
        AppState.focus_request += 1;
        AppState.settings_open = false;
    }
    function reveal_config() {
        SettingsBackend.reveal_config();
    }
    // Keys a focused field leaves unused end here, as they would at the
    // window: Escape closes the way Done does, every other key is consumed.
    Keys.onPressed: event => {
        const d = WindowRules.decide(event.key, event.text, event.modifiers);
        if (d.action === WindowRules.SaveAndCloseSettings)
            dialog.done();
        event.accepted = true;
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0xA0 / 255)

        MouseArea {
            objectName: "backdrop_touch"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
    }

    // The drop shadow needs shaders; the software renderer gets a plain
    // offset shade instead.
    Loader {
        active: card.GraphicsInfo.api !== GraphicsInfo.Software
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        sourceComponent: RectangularGlow {
            y: 8
            glowRadius: 16
            spread: 0
            cornerRadius: AppStore.theme.radius_lg + glowRadius
            color: Qt.rgba(0, 0, 0, 0x80 / 255)
        }
    }
    Rectangle {
        visible: card.GraphicsInfo.api === GraphicsInfo.Software
        x: card.x
        y: card.y + 8
        width: card.width
        height: card.height
        radius: dialog.look.radius_lg
        color: Qt.rgba(0, 0, 0, 0x40 / 255)
    }

    Rectangle {
        id: card

        objectName: "card"
        width: 760
        height: 540
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: dialog.look.panel_background
        radius: dialog.look.radius_lg
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0x14 / 255)

        MouseArea {
            objectName: "card_touch"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ColumnLayout {
            x: dialog.look.space_xl
            y: dialog.look.space_xl
            width: card.width - 2 * dialog.look.space_xl
            height: card.height - 2 * dialog.look.space_xl
            spacing: dialog.look.space_lg

            // The header and footer keep their natural 26 pixels; the body
            // takes the rest of the card.
            DialogTitleRow {
                objectName: "header"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.preferredHeight: 26
                title: "Settings"
                onClose_clicked: dialog.done()
            }

            RowLayout {
                objectName: "body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: dialog.look.space_lg

                ColumnLayout {
                    objectName: "nav"
                    Layout.preferredWidth: 168
                    Layout.minimumWidth: 168
                    Layout.maximumWidth: 168
                    Layout.fillHeight: true
                    spacing: dialog.look.space_xs

                    NavItem {
                        objectName: "nav_0"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        label: "AI provider"
                        selected: dialog.page === 0
                        onClicked: dialog.page = 0
                    }
                    NavItem {
                        objectName: "nav_1"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        label: "Appearance"
                        selected: dialog.page === 1
                        onClicked: dialog.page = 1
                    }
                    NavItem {
                        objectName: "nav_2"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        label: "General"
                        selected: dialog.page === 2
                        onClicked: dialog.page = 2
                    }
                    NavItem {
                        objectName: "nav_3"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 32
                        label: "Cache"
                        selected: dialog.page === 3
                        onClicked: dialog.page = 3
                    }
                    Item {
                        Layout.fillHeight: true
                    }
                }

                Rectangle {
                    objectName: "divider"
                    Layout.preferredWidth: 1
                    Layout.minimumWidth: 1
                    Layout.maximumWidth: 1
                    Layout.fillHeight: true
                    color: Qt.rgba(1, 1, 1, 0x12 / 255)
                }

                Item {
                    id: pane

                    objectName: "pane"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 0
                    clip: true

                    Flickable {
                        id: viewport

                        objectName: "viewport"
                        anchors.fill: parent
                        interactive: true
                        boundsBehavior: Flickable.StopAtBounds
                        contentWidth: dialog.pane_width
                        contentHeight: dialog.content_height

                        ColumnLayout {
                            id: page_column

                            objectName: "page_column"
                            x: (viewport.contentWidth - dialog.pane_width) / 2
                            width: dialog.pane_width
                            spacing: dialog.look.space_md

                            Loader {
                                id: ai_cell

                                Layout.fillWidth: true
                                active: dialog.page === 0
                                visible: active
                                sourceComponent: AiProviderPage {}
                            }
                            Loader {
                                id: appearance_cell

                                Layout.fillWidth: true
                                active: dialog.page === 1
                                visible: active
                                sourceComponent: AppearancePage {}
                                onLoaded: (item as AppearancePage).theme_names = dialog.theme_names
                            }
                            Loader {
                                id: general_cell

                                Layout.fillWidth: true
                                active: dialog.page === 2
                                visible: active
                                sourceComponent: GeneralPage {}
                            }
                            Loader {
                                id: cache_cell

                                Layout.fillWidth: true
                                active: dialog.page === 3
                                visible: active
                                sourceComponent: CachePage {}
                            }
                        }
                    }

                    OverlayScrollBars {
                        id: bars

                        anchors.fill: parent
                        flickable: viewport
                        overflow_y: dialog.overflows
                        fade_as_layer: false
                        vertical_holder_name: "vbar_layer"
                        vertical_bar_name: "vbar"
                    }
                }
            }

            // While the file cannot be read the fields hold the values last
            // read; this says why, with the parser's line.
            MorvaneText {
                objectName: "config_error_label"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                visible: text !== ""
                text: SettingsBackend.config_error
                color: dialog.look.text_error
                text_style: dialog.look.typography.caption
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }

            RowLayout {
                objectName: "footer"
                Layout.fillWidth: true
                Layout.fillHeight: false
                spacing: dialog.look.space_md

                MorvaneText {
                    objectName: "config_path_label"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 0
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    mono: true
                    text: SettingsBackend.config_path
                    color: dialog.look.text_dim
                    text_style: dialog.look.typography.caption
                }
                DialogButton {
                    objectName: "reveal_config_button"
                    text: "Reveal config"
                    onClicked: dialog.reveal_config()
                }
                DialogButton {
                    objectName: "done_button"
                    primary: true
                    text: "Done"
                    onClicked: dialog.done()
                }
            }
        }
    }

    Component.onCompleted: SettingsBackend.refresh_cache_size()
}
