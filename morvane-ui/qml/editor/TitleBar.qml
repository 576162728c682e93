import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvane

// The editor's title bar: the brand, the File menu, the assistant toggle,
// settings and export, and the program's own caption buttons where the
// platform draws none. Its empty parts move the window; a double-click
// maximises or restores it. The project title stays centred on the whole bar.
// Settings and Export open their dialogs with the keyboard at the window's
// shortcut handler: an inspector box that kept it would take the keys behind
// the dialog.
Rectangle {
    id: bar

    readonly property theme look: AppStore.theme
    readonly property string assistant_label: AppState.agent_panel_open ? qsTr("Hide Assistant") : qsTr("Assistant")
    readonly property string export_label: EditorRules.export_label(ExportBackend.running, ExportBackend.progress)
    readonly property string title: EditorRules.project_title(EditorStore.dirty, EditorStore.project_name,
                                                              EditorStore.project.title)
    readonly property bool open_recent_enabled: EditorRules.open_recent_enabled(EditorStore.recent_projects.count)
    readonly property bool save_enabled: EditorRules.save_enabled(EditorStore.dirty, EditorStore.has_path)

    readonly property alias file_button: file_button
    readonly property alias file_menu: file_menu
    readonly property alias recent_menu: recent_menu
    readonly property alias assistant_button: assistant_button
    readonly property alias settings_button: settings_button
    readonly property alias export_button: export_button
    readonly property alias caption_buttons: caption_buttons
    readonly property alias title_text: title_text
    readonly property alias logo: logo

    // Shows the File menu directly below the File button.
    function open_file_menu() {
        file_menu.popup(file_button, 0, file_button.height);
    }

    // A text button of the bar: a rounded frame around a centred label.
    component BarButton: Rectangle {
        id: button

        property string label: ""
        property color label_color: AppStore.theme.text_primary
        property color hover_fill: Qt.rgba(1, 1, 1, 20 / 255)
        property color idle_fill: "transparent"
        readonly property bool hovered: touch.containsMouse

        signal clicked

        implicitWidth: label_text.implicitWidth + 2 * AppStore.theme.space_lg
        implicitHeight: 26
        radius: AppStore.theme.radius_sm
        color: touch.containsMouse ? hover_fill : idle_fill

        MorvaneText {
            id: label_text

            anchors.centerIn: parent
            text: button.label
            text_style: AppStore.theme.typography.ui
            color: button.label_color
        }
        MouseArea {
            id: touch

            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }

    height: look.header_height
    color: look.window_background

    MouseArea {
        id: drag_area

        property real press_x: 0
        property real press_y: 0

        anchors.fill: parent
        onPressed: mouse => {
            drag_area.press_x = mouse.x;
            drag_area.press_y = mouse.y;
        }
        onPositionChanged: mouse => {
            if (pressed && EditorRules.starts_window_drag(drag_area.press_x, drag_area.press_y, mouse.x, mouse.y))
                WindowBackend.begin_move();
        }
        onDoubleClicked: WindowBackend.toggle_maximize()
    }

    MorvaneText {
        id: title_text

        x: (bar.width - width) / 2
        y: (bar.height - height) / 2
        text: bar.title
        text_style: bar.look.typography.caption
        color: bar.look.text_secondary
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: EditorRules.title_bar_lead(AppState.native_window_buttons, bar.look.space_md)
        anchors.rightMargin: AppState.native_window_buttons ? bar.look.space_sm : bar.look.space_none
        spacing: bar.look.space_sm

        Row {
            id: logo

            spacing: bar.look.space_sm
            Layout.alignment: Qt.AlignVCenter

            Canvas {
                id: badge

                readonly property color from: bar.look.accent
                readonly property color to: bar.look.accent_secondary
                readonly property real corner: bar.look.radius_sm

                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                onFromChanged: requestPaint()
                onToChanged: requestPaint()
                onCornerChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const fill = ctx.createLinearGradient(0, 0, width, height);
                    fill.addColorStop(0, badge.from);
                    fill.addColorStop(1, badge.to);
                    ctx.fillStyle = fill;
                    ctx.beginPath();
                    ctx.roundedRect(0, 0, width, height, badge.corner, badge.corner);
                    ctx.fill();
                }

                MorvaneText {
                    anchors.fill: parent
                    text: "M"
                    text_style: bar.look.typography.body_strong
                    color: "#0a0a0a"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            MorvaneText {
                anchors.verticalCenter: parent.verticalCenter
                text: "Morvane"
                text_style: bar.look.typography.body_strong
            }
        }
        Item {
            implicitWidth: bar.look.space_sm
        }
        BarButton {
            id: file_button

            objectName: "file_button"
            label: qsTr("File")
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x22 / 255)
            Layout.alignment: Qt.AlignVCenter
            onClicked: bar.open_file_menu()

            // A secondary click opens the same menu at the pointer.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: file_menu.popup()
            }

            Menu {
                id: file_menu

                MenuItem {
                    text: qsTr("New Project")
                    onTriggered: EditorStore.on_new_requested()
                }
                MenuItem {
                    objectName: "open_item"
                    text: qsTr("Open\u2026")
                    onTriggered: EditorStore.on_open_requested()
                }
                Menu {
                    id: recent_menu

                    title: qsTr("Open Recent")
                    enabled: bar.open_recent_enabled

                    Instantiator {
                        model: EditorStore.recent_projects
                        delegate: MenuItem {
                            required property var row

                            text: row.name
                            onTriggered: EditorStore.on_open_recent_requested(row.path)
                        }
                        onObjectAdded: (index, object) => recent_menu.insertItem(index, object as MenuItem)
                        onObjectRemoved: (index, object) => recent_menu.removeItem(object as MenuItem)
                    }
                }
                MenuSeparator {}
                MenuItem {
                    text: qsTr("Save")
                    enabled: bar.save_enabled
                    onTriggered: EditorStore.on_save_requested(false)
                }
                MenuItem {
                    objectName: "save_as_item"
                    text: qsTr("Save As\u2026")
                    onTriggered: EditorStore.on_save_requested(true)
                }
                MenuSeparator {}
                MenuItem {
                    text: qsTr("Canvas Settings\u2026")
                    onTriggered: AppState.canvas_dialog_open = true
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
        BarButton {
            id: assistant_button

            label: bar.assistant_label
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x22 / 255)
            Layout.alignment: Qt.AlignVCenter
            onClicked: AppState.agent_panel_open = !AppState.agent_panel_open
        }
        Item {
            implicitWidth: bar.look.space_sm
        }
        BarButton {
            id: settings_button

            label: "\u2699"
            implicitWidth: 30
            label_color: hovered ? bar.look.text_primary : bar.look.text_secondary
            Layout.alignment: Qt.AlignVCenter
            onClicked: {
                AppState.focus_request += 1;
                AppState.settings_open = true;
            }
        }
        Item {
            implicitWidth: bar.look.space_sm
        }
        BarButton {
            id: export_button

            label: bar.export_label
            idle_fill: bar.look.accent
            hover_fill: bar.look.accent_hover
            label_color: bar.look.on_accent
            Layout.alignment: Qt.AlignVCenter
            onClicked: {
                AppState.focus_request += 1;
                AppState.export_dialog_open = true;
            }
        }
        Item {
            implicitWidth: bar.look.space_md
        }
        // Created only while the platform draws no window buttons.
        Loader {
            id: caption_buttons

            active: !AppState.native_window_buttons
            visible: active
            Layout.preferredHeight: bar.height
            sourceComponent: CaptionButtons {}
        }
    }
}
