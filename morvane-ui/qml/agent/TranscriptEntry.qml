import QtQuick
import Morvane

// One row of the assistant's transcript, drawn by its kind: the user's prompt
// in a bubble at the right, the answer as plain text, an edit behind an
// accent bar, a status note, an error, or the applied-plan line with its
// "Undo" button. A kind it does not know draws nothing.
Item {
    id: entry_item

    // The row: an agent entry (kind, text) or an object with those fields.
    property var entry: ({ kind: "", text: "" })
    property bool show_undo: false

    signal undo_clicked

    readonly property string kind: entry && entry.kind !== undefined ? String(entry.kind) : ""
    readonly property string entry_text: entry && entry.text !== undefined ? String(entry.text) : ""
    readonly property Item body: shown.item as Item

    implicitHeight: (shown.item ? (shown.item as Item).implicitHeight : 0) + 2 * AppStore.theme.space_xs

    Loader {
        id: shown

        y: AppStore.theme.space_xs
        width: entry_item.width
        // The rows' components see nothing outside themselves; the entry
        // hands them their text and the undo button's state.
        Binding {
            target: shown.item
            property: "shown_text"
            value: entry_item.entry_text
            when: shown.item !== null
        }
        Binding {
            target: shown.item
            property: "undo_shown"
            value: entry_item.show_undo
            when: shown.item !== null && entry_item.kind === "applied"
        }
        Connections {
            target: shown.item
            ignoreUnknownSignals: true

            function onUndo() {
                entry_item.undo_clicked()
            }
        }
        sourceComponent: {
            switch (entry_item.kind) {
            case "user": return user_message
            case "assistant": return assistant_message
            case "action": return action_line
            case "status": return status_line
            case "applied": return applied_line
            case "error": return error_line
            }
            return null
        }
    }

    Component {
        id: user_message

        Item {
            id: parent_row

            objectName: "user_message"
            property string shown_text
            implicitHeight: bubble.height

            Rectangle {
                id: bubble

                objectName: "bubble"
                width: Math.min(user_text.implicitWidth + 2 * AppStore.theme.space_md, parent.width)
                height: user_text.implicitHeight + 2 * AppStore.theme.space_sm
                x: parent.width - width
                color: AppStore.theme.user_bubble_background
                radius: AppStore.theme.radius_md

                MorvaneText {
                    id: user_text

                    x: AppStore.theme.space_md
                    y: AppStore.theme.space_sm
                    width: Math.max(bubble.width - 2 * AppStore.theme.space_md, 0)
                    text: parent_row.shown_text
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
    Component {
        id: assistant_message

        MorvaneText {
            id: parent_row

            objectName: "assistant_message"
            property string shown_text
            text: parent_row.shown_text
            color: AppStore.theme.text_secondary
            wrapMode: Text.WordWrap
        }
    }
    Component {
        id: action_line

        Item {
            id: parent_row

            objectName: "action_line"
            property string shown_text
            implicitHeight: action_text.implicitHeight

            Rectangle {
                width: 2
                height: parent.height
                radius: 1
                color: AppStore.theme.accent
            }
            MorvaneText {
                id: action_text

                x: 2 + AppStore.theme.space_sm
                width: Math.max(parent.width - x, 0)
                text: parent_row.shown_text
                color: AppStore.theme.text_secondary
                text_style: AppStore.theme.typography.caption
                wrapMode: Text.WordWrap
            }
        }
    }
    Component {
        id: status_line

        MorvaneText {
            id: parent_row

            objectName: "status_line"
            property string shown_text
            text: parent_row.shown_text
            color: AppStore.theme.text_dim
            text_style: AppStore.theme.typography.caption
            wrapMode: Text.WordWrap
        }
    }
    Component {
        id: applied_line

        Item {
            id: applied

            objectName: "applied_line"
            property string shown_text
            property bool undo_shown: false
            signal undo
            readonly property real button_room: undo_shown ? undo_button.width + AppStore.theme.space_sm : 0

            implicitHeight: Math.max(applied_text.implicitHeight, undo_shown ? 26 : 0)

            MorvaneText {
                id: applied_text

                // Start from one line's width, so implicitWidth stays the
                // text's natural width while the bound width wraps it.
                width: Math.max(Math.min(implicitWidth, applied.width - applied.button_room), 0)
                height: applied.height
                text: applied.shown_text
                color: AppStore.theme.accent
                text_style: AppStore.theme.typography.caption
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }
            TextButton {
                id: undo_button

                objectName: "undo_button"
                x: applied_text.width + AppStore.theme.space_sm
                visible: applied.undo_shown
                text: qsTr("Undo")
                primary: false
                onClicked: applied.undo()
            }
        }
    }
    Component {
        id: error_line

        MorvaneText {
            id: parent_row

            objectName: "error_line"
            property string shown_text
            text: parent_row.shown_text
            color: AppStore.theme.text_error
            text_style: AppStore.theme.typography.caption
            wrapMode: Text.WordWrap
        }
    }
}
