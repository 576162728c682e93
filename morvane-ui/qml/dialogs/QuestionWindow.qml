pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvane

// A question the program asks in a window of its own (the crash-recovery
// offer): modal to the main window, centred on it and drawn in the theme. The
// first button is the proposed answer (Return); Escape and closing the window
// answer nothing. The reply object hears exactly one answer.
Window {
    id: question

    required property var reply
    required property string text
    required property var buttons
    readonly property theme look: AppStore.theme
    readonly property Window owner: transientParent as Window

    property bool answered: false

    // The reply hears the first answer only.
    function answer_once(label: var) {
        if (question.answered)
            return;
        question.answered = true;
        question.reply.answer(label);
    }

    // Answers, then closes the window.
    function choose(label: var) {
        question.answer_once(label);
        question.close();
    }

    // Shown centred on the main window; a window manager may still place it.
    function open() {
        if (question.owner) {
            question.x = question.owner.x + Math.round((question.owner.width - question.width) / 2);
            question.y = question.owner.y + Math.round((question.owner.height - question.height) / 2);
        }
        question.show();
        question.requestActivate();
        keys.forceActiveFocus();
    }

    width: 440
    height: body.implicitHeight + 2 * 24
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: question.look.panel_background
    onClosing: question.answer_once(undefined)

    Item {
        id: keys

        objectName: "question_keys"
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                question.choose(undefined);
                event.accepted = true;
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && question.buttons.length > 0) {
                question.choose(question.buttons[0]);
                event.accepted = true;
            }
        }
    }

    Column {
        id: body

        x: 24
        y: 24
        width: question.width - 2 * 24
        spacing: 16

        MorvaneText {
            objectName: "title"
            width: parent.width
            text: question.title
            text_style: question.look.typography.display
        }

        MorvaneText {
            objectName: "text"
            width: parent.width
            text: question.text
            wrapMode: Text.WordWrap
            text_style: question.look.typography.caption
            color: question.look.text_secondary
        }

        RowLayout {
            width: parent.width
            height: 26
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            Repeater {
                model: question.buttons

                DialogButton {
                    required property string modelData
                    required property int index

                    objectName: "button_" + index
                    text: modelData
                    primary: index === 0
                    onClicked: question.choose(modelData)
                }
            }
        }
    }
}
