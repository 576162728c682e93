import QtQuick
import QtQuick.Layouts
import Morvane

// The canvas shape and background. Every choice applies at once through
// CanvasBackend; the read-out and the colour swatch follow the published
// project, while the preset list keeps the user's own choice once open.
DialogCard {
    id: dialog

    readonly property sequence_row canvas: EditorStore.project.sequence
    readonly property var swatch_rows: DialogRules.swatch_rows
    readonly property alias ratio_box: ratio_box
    readonly property alias colour_button: colour_button
    // The open swatch popup, null while none is open.
    property var open_popup: null

    // Asks the window to hide the dialog.
    signal close

    // The keys go back to the window's shortcuts, not to a list about to go.
    onClose: {
        AppState.focus_request += 1;
        AppState.canvas_dialog_open = false;
    }

    function background_picked(colour: color) {
        CanvasBackend.set_canvas(EditorStore.project.sequence.aspect, colour);
    }

    // A second press replaces the open popup instead of stacking another.
    function open_swatches() {
        if (dialog.open_popup) {
            const previous = dialog.open_popup;
            dialog.open_popup = null;
            previous.close();
        }
        const popup = swatch_component.createObject(colour_button, {
            dialog: dialog
        });
        popup.x = 0;
        popup.y = 32;
        popup.open();
        dialog.open_popup = popup;
        return popup;
    }

    Keys.onPressed: event => {
        const d = WindowRules.decide(event.key, event.text, event.modifiers);
        if (d.action === WindowRules.CloseCanvasDialog)
            dialog.close();
        event.accepted = true;
    }

    Component {
        id: swatch_component

        BackgroundSwatchPopup {}
    }

    DialogTitleRow {
        title: "Canvas"
        onClose_clicked: dialog.close()
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: "Ratio"
        }
        MvComboBox {
            id: ratio_box

            objectName: "ratio_box"
            Layout.fillWidth: true
            model: ["Auto (match footage)", "16:9 · Wide", "9:16 · Vertical", "1:1 · Square", "4:5 · Portrait",
                "21:9 · Cinematic"]
            // Copied once: a change made elsewhere leaves the user's list alone.
            Component.onCompleted: currentIndex = EditorStore.project.sequence.aspect
            onSelected: index => CanvasBackend.set_canvas(index, EditorStore.project.sequence.background)
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8

        FieldLabel {
            text: "Background"
        }
        Rectangle {
            id: colour_button

            objectName: "colour_button"
            Layout.preferredWidth: 104
            Layout.preferredHeight: 28
            radius: dialog.look.radius_sm
            color: Qt.rgba(1, 1, 1, 0x10 / 255)

            Rectangle {
                objectName: "current_swatch"
                x: 3
                y: 3
                width: 76
                height: 22
                radius: dialog.look.radius_sm
                color: dialog.canvas.background
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0x1F / 255)
            }
            MorvaneText {
                x: 82
                width: 18
                height: 28
                text: "v"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text_style: dialog.look.typography.caption
                color: dialog.look.text_dim
            }
            MouseArea {
                anchors.fill: parent
                onClicked: dialog.open_swatches()
            }
        }
        Item {
            Layout.fillWidth: true
        }
    }

    MorvaneText {
        objectName: "size_readout"
        width: parent.width
        text_style: dialog.look.typography.caption
        color: dialog.look.text_dim
        text: DialogRules.canvas_readout(dialog.canvas.canvas_width, dialog.canvas.canvas_height)
    }

    // What Auto gives the footage as it is now, and why, whichever shape is
    // chosen: a portrait clip beside a landscape one makes a square.
    MorvaneText {
        objectName: "auto_readout"
        visible: text !== ""
        width: parent.width
        wrapMode: Text.Wrap
        text_style: dialog.look.typography.caption
        color: dialog.look.text_dim
        text: DialogRules.auto_canvas_readout(dialog.canvas.auto_canvas_width, dialog.canvas.auto_canvas_height)
    }

    RowLayout {
        width: parent.width
        spacing: 8
        layoutDirection: Qt.RightToLeft

        DialogButton {
            objectName: "done_button"
            text: "Done"
            primary: true
            onClicked: dialog.close()
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
