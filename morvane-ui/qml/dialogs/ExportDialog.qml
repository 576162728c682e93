import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Morvane

// The export form over the window: destination, resolution, frame rate and
// quality, then the job's progress, its outcome and the actions that fit the
// job's phase. It keeps no job state: everything comes from ExportBackend,
// and the three choices live only as long as this instance, so every opening
// starts at the first entries.
DialogCard {
    id: dialog

    // Wider in a wide window, so a long path takes fewer lines.
    card_width: DialogRules.export_card_width(dialog.width)

    readonly property int phase: DialogRules.export_phase(ExportBackend.running, ExportBackend.finished,
                                                          ExportBackend.failed)
    readonly property bool idle: phase === DialogRules.Ready
    readonly property alias resolution_box: resolution_box
    readonly property alias frame_rate_box: frame_rate_box
    readonly property alias quality_box: quality_box
    readonly property alias browse_hovered: browse_touch.containsMouse

    // Asks for the save panel; the chosen path comes back in output_path.
    signal browse

    onBrowse: ExportBackend.browse_output_clicked()

    // Clears the job's result (the path stays) and hides the dialog. The
    // keys go back to the window's shortcuts, not to a list about to go.
    function close() {
        ExportBackend.reset_job_state();
        AppState.focus_request += 1;
        AppState.export_dialog_open = false;
    }

    function start_export() {
        ExportBackend.start(ExportBackend.output_path, DialogRules.export_height(resolution_box.currentIndex),
                            DialogRules.export_frame_rate(frame_rate_box.currentIndex),
                            DialogRules.export_quality(quality_box.currentIndex));
    }

    // The window's rules decide; only Escape acts here (while nothing runs),
    // and no key reaches the editor behind the dialog.
    Keys.onPressed: event => {
        const d = WindowRules.decide(event.key, event.text, event.modifiers);
        if (d.action === WindowRules.ResetAndCloseExport)
            dialog.close();
        event.accepted = true;
    }

    // The lists are disabled while a job runs or shows its result, and a
    // disabled list drops the keyboard focus: the window's shortcut handler
    // takes it, so that Escape closes the dialog once the job has ended.
    onIdleChanged: {
        if (!dialog.idle)
            AppState.focus_request += 1;
    }

    // A result left from an earlier export goes; a running one stays shown.
    Component.onCompleted: {
        if (!ExportBackend.running)
            ExportBackend.reset_job_state();
    }

    DialogTitleRow {
        title: "Export"
        available: dialog.idle
        onClose_clicked: dialog.close()
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            Layout.alignment: Qt.AlignTop
            Layout.fillHeight: false
            Layout.preferredHeight: 26
            text: "Save to"
        }
        // The whole path, broken over as many lines as it needs (at a space
        // where it can, inside a long name where it must); the pointer
        // resting on it shows it too.
        Rectangle {
            objectName: "path_field"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(26, path_text.implicitHeight + 2 * 5)
            color: Qt.rgba(0, 0, 0, 0x40 / 255)
            radius: dialog.look.radius_sm
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0x14 / 255)

            MorvaneText {
                id: path_text

                objectName: "path_text"
                x: 8
                y: (parent.height - height) / 2
                width: parent.width - 16
                wrapMode: Text.Wrap
                text_style: dialog.look.typography.caption
                text: ExportBackend.output_path !== "" ? ExportBackend.output_path : "Choose a destination…"
                color: ExportBackend.output_path !== "" ? dialog.look.text_primary : dialog.look.text_dim
            }
            MouseArea {
                id: path_hover

                objectName: "path_hover"
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                hoverEnabled: true
            }
            ToolTip {
                objectName: "path_tip"
                visible: path_hover.containsMouse && ExportBackend.output_path !== ""
                delay: 500
                y: parent.height + 4
                width: Math.min(implicitContentWidth + leftPadding + rightPadding, dialog.width - 16)
                contentItem: MorvaneText {
                    objectName: "path_tip_text"
                    wrapMode: Text.Wrap
                    text_style: dialog.look.typography.caption
                    text: ExportBackend.output_path
                }
                background: Rectangle {
                    color: dialog.look.panel_header_background
                    radius: dialog.look.radius_sm
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0x22 / 255)
                }
            }
        }
        Item {
            objectName: "browse_button"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: browse_label.implicitWidth + 2 * 16
            Layout.preferredHeight: 26
            opacity: dialog.idle ? 1 : 0.35

            Rectangle {
                anchors.fill: parent
                radius: dialog.look.radius_sm
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0x22 / 255)
                color: browse_touch.containsMouse && dialog.idle ? Qt.rgba(1, 1, 1, 0x14 / 255) : "transparent"
            }
            MorvaneText {
                id: browse_label

                width: parent.width
                height: 26
                text: "Browse…"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text_style: dialog.look.typography.ui
            }
            MouseArea {
                id: browse_touch

                anchors.fill: parent
                enabled: dialog.idle
                hoverEnabled: true
                onClicked: dialog.browse()
            }
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: "Resolution"
        }
        MvComboBox {
            id: resolution_box

            objectName: "resolution_box"
            Layout.fillWidth: true
            enabled: dialog.idle
            model: ["Original (canvas)", "2160p (4K)", "1440p", "1080p", "720p", "480p"]
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: "Frame rate"
        }
        MvComboBox {
            id: frame_rate_box

            objectName: "frame_rate_box"
            Layout.fillWidth: true
            enabled: dialog.idle
            model: ["Timeline (project)", "24 fps", "25 fps", "30 fps", "50 fps", "60 fps"]
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: "Quality"
        }
        MvComboBox {
            id: quality_box

            objectName: "quality_box"
            Layout.fillWidth: true
            enabled: dialog.idle
            model: ["High (CRF 18)", "Medium (CRF 23)", "Low (CRF 28)"]
        }
    }

    Loader {
        objectName: "progress_row"
        width: parent.width
        active: ExportBackend.running
        visible: active
        sourceComponent: ExportProgressRow {}
    }

    Loader {
        objectName: "status_line"
        width: parent.width
        active: ExportBackend.finished || ExportBackend.failed
        visible: active
        sourceComponent: MorvaneText {
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            text_style: AppStore.theme.typography.caption
            text: ExportBackend.status_text
            color: DialogRules.status_color(ExportBackend.failed, AppStore.theme.accent)
        }
    }

    RowLayout {
        objectName: "button_row"
        width: parent.width
        spacing: 8
        layoutDirection: Qt.RightToLeft

        // Laid out from the right: the last button of the row comes first.
        Loader {
            objectName: "close_button"
            active: ExportBackend.finished || ExportBackend.failed
            visible: active
            sourceComponent: DialogButton {
                text: ExportBackend.finished ? "Done" : "Close"
                primary: true
            }
            onLoaded: (item as DialogButton).clicked.connect(dialog.close)
        }
        Loader {
            objectName: "open_button"
            active: ExportBackend.finished
            visible: active
            sourceComponent: DialogButton {
                text: "Open"
                onClicked: ExportBackend.reveal_output_clicked()
            }
        }
        Loader {
            objectName: "cancel_export_button"
            active: ExportBackend.running
            visible: active
            sourceComponent: DialogButton {
                text: "Cancel export"
                onClicked: ExportBackend.cancel()
            }
        }
        Loader {
            objectName: "export_button"
            active: dialog.idle
            visible: active
            sourceComponent: DialogButton {
                text: "Export"
                primary: true
                enabled: ExportBackend.output_path !== ""
            }
            onLoaded: (item as DialogButton).clicked.connect(dialog.start_export)
        }
        Loader {
            objectName: "cancel_button"
            active: dialog.idle
            visible: active
            sourceComponent: DialogButton {
                text: "Cancel"
            }
            onLoaded: (item as DialogButton).clicked.connect(dialog.close)
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
