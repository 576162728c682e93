import QtQuick
import QtQuick.Window
import QtTest
import Morvane

// The question window the shell opens (the crash-recovery offer): centred
// on the window it belongs to, modal to it, drawn in the theme, and each way
// out answers exactly once: a button its label, Return the first button,
// Escape and closing the window nothing.
Item {
    id: top

    Window {
        id: owner

        x: 100
        y: 60
        width: 1000
        height: 700
        visible: true
    }

    Component {
        id: question_component

        QuestionWindow {
            title: "Restore unsaved work?"
            text: "An autosave of “a” is newer than its file."
            buttons: ["Restore", "Discard"]
        }
    }

    TestCase {
        id: test

        property var answers: []
        property QuestionWindow question

        name: "QuestionWindow"
        when: windowShown

        function make() {
            test.answers = [];
            const reply = { answer: value => test.answers.push(value === undefined ? "(none)" : value) };
            test.question = question_component.createObject(null, { reply: reply, transientParent: owner });
            test.question.open();
            tryVerify(() => test.question.visible);
            tryVerify(() => test.question.active);
            return test.question;
        }

        function cleanup() {
            if (test.question) {
                test.question.destroy();
                test.question = null;
            }
            AppStore.theme_index = 2;
        }

        function test_placed_over_its_owner() {
            const q = make();
            compare(q.modality, Qt.WindowModal);
            compare(q.transientParent, owner);
            compare(q.x + q.width / 2, owner.x + owner.width / 2);
            compare(Math.abs(q.y + q.height / 2 - (owner.y + owner.height / 2)) <= 1, true);
            compare(findChild(q.contentItem, "title").text, "Restore unsaved work?");
        }

        function test_drawn_in_the_theme_data() {
            return [{ tag: "graphite", index: 0 }, { tag: "ember", index: 1 }, { tag: "dark blue", index: 2 }];
        }

        function test_drawn_in_the_theme(data) {
            AppStore.theme_index = data.index;
            const q = make();
            compare(q.color, AppStore.theme.panel_background);
            compare(findChild(q.contentItem, "text").color, AppStore.theme.text_secondary);
        }

        function test_each_way_out_answers_once_data() {
            return [
                { tag: "click Restore", how: "click", button: 0, expected: ["Restore"] },
                { tag: "click Discard", how: "click", button: 1, expected: ["Discard"] },
                { tag: "Return", how: "key", key: Qt.Key_Return, expected: ["Restore"] },
                { tag: "Escape", how: "key", key: Qt.Key_Escape, expected: ["(none)"] },
                { tag: "window closed", how: "close", expected: ["(none)"] },
            ];
        }

        function test_each_way_out_answers_once(data) {
            const q = make();
            if (data.how === "click") {
                const button = findChild(q.contentItem, "button_" + data.button);
                waitForRendering(q.contentItem);
                mouseClick(button);
            } else if (data.how === "key") {
                keyClick(data.key);
            } else {
                q.close();
            }
            tryVerify(() => !q.visible);
            compare(test.answers, data.expected);
            // Nothing further reaches the reply once it is answered.
            q.close();
            compare(test.answers, data.expected);
        }
    }
}
