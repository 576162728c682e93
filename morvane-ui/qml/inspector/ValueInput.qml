import QtQuick

// The text of a box that shows a value the program gives it and whose
// typing the embedding box sends when it loses the focus. Its own undo holds
// only the typing since the program last put a value there; once that undo
// has taken all of it back nothing is typed, and the window's undo and redo
// keys pass the input by to the editor's history.
TextInput {
    id: input

    // Its value counts when it loses the focus: a press elsewhere takes the keys.
    readonly property bool commits_on_focus_loss: true
    // What the input read back when the program last put a value there.
    property string given
    // Typed since then and not taken back (the shell reads it to hand the
    // undo and redo keys on). Typing the shown number again is typing: the
    // shown number may be the value rounded, and sent it rounds the value.
    property bool typed: false

    onTextEdited: typed = true

    // Puts `shown` in the input as the program's, nothing typed, and starts
    // the input's undo history there. Qt 6.4 clears a text input's undo and
    // redo when its text is set to another text but keeps them when it is
    // set to the same one, so the text passes through another on its way:
    // else an undo after a value that reads like the typing (a typed 77
    // applied as 77) would reach back past it to typing already sent.
    function show(shown: string) {
        const cursor = cursorPosition
        const same = shown === text
        text = shown === "" ? " " : ""
        text = shown
        given = text
        typed = false
        if (same)
            cursorPosition = cursor
    }

    // Marks what the input holds as handed on, before the embedding box
    // reports it: whatever the report sets off (a focus change) finds
    // nothing typed to send again. The box then shows the value with show().
    function take(): string {
        typed = false
        return text
    }

    // The input's own undo takes back typing; the undo that takes back the
    // last of it starts the history again, so that no redo brings the
    // discarded typing back to be sent.
    Keys.onPressed: event => {
        if (!input.typed || !event.matches(StandardKey.Undo))
            return
        input.undo()
        if (input.text === input.given)
            input.show(input.given)
        event.accepted = true
    }
}
