import QtQuick
import Morvane

// The assistant side panel: header, the provider hint while no provider is
// set up, the conversation, the pending plan and the prompt box. Everything
// shown comes from AgentStore; requests leave through its callbacks or the
// project's undo and redo. The panel keeps only the typed prompt and the
// scroll offsets, so recreating it loses nothing else.
Item {
    id: panel

    readonly property bool busy: AgentStore.busy

    // The conversation.
    readonly property alias transcript_view: transcript_view
    readonly property real transcript_content_width: panel.width
    readonly property real transcript_content_height: transcript_column.implicitHeight
    readonly property bool transcript_overflows: transcript_area.height < transcript_content_height
    // Set while the conversation moves or changes size, cleared 1100 ms
    // after the last change.
    readonly property alias transcript_scrolling: transcript_bars.scroll_active

    // The prompt box: it grows with the text up to 110 px, then scrolls.
    readonly property alias prompt_box: prompt_box
    readonly property alias prompt_input: prompt_input
    readonly property alias prompt_view: prompt_view
    readonly property real prompt_box_width: panel.width - 2 * AppStore.theme.space_md
    readonly property real prompt_text_height: prompt_input.contentHeight
    readonly property real prompt_min_height: 2 * AppStore.theme.space_sm + 28
    readonly property real prompt_box_height: Math.max(prompt_min_height, Math.min(110, Math.max(prompt_text_height + 2 * AppStore.theme.space_sm, prompt_min_height)))
    readonly property real prompt_inner_height: Math.max(prompt_box_height - 2 * AppStore.theme.space_sm, 0)
    readonly property bool prompt_overflows: prompt_text_height > prompt_inner_height
    readonly property real prompt_view_height: prompt_overflows ? prompt_inner_height : prompt_text_height
    readonly property real prompt_view_y: prompt_overflows ? AppStore.theme.space_sm : AppStore.theme.space_sm + (prompt_inner_height - prompt_text_height) / 2
    readonly property real prompt_content_width: Math.max(prompt_box_width - 2 * AppStore.theme.space_md - (AppStore.theme.space_sm + 28), 0)
    readonly property real prompt_content_height: Math.max(prompt_view_height, prompt_text_height)
    // The least height that shows the header, the provider hint, the plan
    // and the prompt area whole, and the conversation while it holds no
    // entry yet (only its hint); a conversation can scroll.
    readonly property real minimum_height: header.height + provider_hint.shown_height
                                           + (AgentStore.entries.count === 0 ? panel.transcript_content_height : 0)
                                           + plan_card.shown_height + prompt_area.height

    function submit_prompt(text) {
        if (text === "" || AgentStore.busy)
            return
        AgentStore.send(text)
        prompt_input.text = ""
    }
    function stop_prompt() {
        AgentStore.cancel()
    }
    // The view's offset that keeps the caret's top at least 8 px below the
    // view's top and 24 px above its bottom, never past either end.
    function caret_offset(caret_y, offset, view_height, input_height) {
        if (caret_y + offset < 8)
            return Math.min(Math.max(view_height - input_height, 8 - caret_y), 0)
        if (caret_y + offset > view_height - 24)
            return Math.min(Math.max(view_height - input_height, view_height - caret_y - 24), 0)
        return offset
    }

    function keep_caret_in_view() {
        if (!prompt_overflows)
            return
        prompt_view.contentY = -caret_offset(prompt_input.cursorRectangle.y, -prompt_view.contentY, prompt_view_height, prompt_input.height)
    }
    // The text's new height can arrive after the caret has moved onto the
    // new line, so the caret is checked again once the box has its size.
    onPrompt_overflowsChanged: caret_check.restart()
    onPrompt_text_heightChanged: caret_check.restart()

    Timer {
        id: caret_check

        interval: 0
        onTriggered: panel.keep_caret_in_view()
    }

    // Follow the conversation: show its end whenever it grows or shrinks,
    // and when the sections around it take room from it (the planned-edit
    // card arriving under the reply that announced it), so the newest lines
    // stay in view above the card instead of sliding under it.
    function show_transcript_end() {
        transcript_view.contentY = Math.max(transcript_content_height - transcript_area.height, 0)
    }
    onTranscript_content_heightChanged: show_transcript_end()
    readonly property real transcript_area_height: transcript_area.height
    onTranscript_area_heightChanged: show_transcript_end()

    Rectangle {
        id: frame

        anchors.fill: parent
        color: AppStore.theme.panel_background
        radius: AppStore.theme.radius_md
        clip: true

        Rectangle {
            id: header

            objectName: "agent_header"
            width: panel.width
            height: 50
            color: AppStore.theme.panel_header_background
            // Rounded at the top with the panel, square where it meets the body.
            radius: AppStore.theme.radius_md

            Rectangle {
                y: header.radius
                width: header.width
                height: header.height - header.radius
                color: header.color
            }
            MorvaneText {
                x: (header.width - width) * 0.5
                y: (header.height - height) * 0.5
                text: qsTr("Assistant")
            }
        }
        Loader {
            id: provider_hint

            // An unloaded section takes no room; a loader keeps its last size.
            readonly property real shown_height: active && item ? (item as ProviderHint).implicitHeight : 0

            objectName: "provider_hint"
            y: header.height
            width: panel.width
            // A panel below its least height cuts the hint off above the
            // plan and the prompt rather than letting them cover it.
            height: Math.min(provider_hint.shown_height,
                             Math.max(panel.height - y - plan_card.shown_height - prompt_area.height, 0))
            clip: true
            active: !AgentStore.configured
            sourceComponent: ProviderHint {}
        }
        Item {
            id: transcript_area

            objectName: "transcript_area"
            y: header.height + provider_hint.shown_height
            width: panel.width
            height: Math.max(panel.height - y - plan_card.shown_height - prompt_area.height, 0)
            clip: true

            Flickable {
                id: transcript_view

                objectName: "transcript_view"
                width: panel.width
                height: transcript_area.height
                contentWidth: panel.transcript_content_width
                contentHeight: panel.transcript_content_height
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: transcript_column

                    objectName: "transcript_column"
                    width: panel.width
                    topPadding: AppStore.theme.space_md
                    bottomPadding: AppStore.theme.space_md

                    Loader {
                        objectName: "empty_hint"
                        visible: active
                        x: AppStore.theme.space_md
                        width: panel.width - 2 * AppStore.theme.space_md
                        active: AgentStore.configured && AgentStore.entries.count === 0
                        sourceComponent: MorvaneText {
                            text: qsTr("Ask for an edit \u2014 \"trim the selected clip to 4 seconds\", \"add a title INTRO at the start\" \u2014 and it lands on the timeline as one undoable step.")
                            color: AppStore.theme.text_dim
                            text_style: AppStore.theme.typography.caption
                            wrapMode: Text.WordWrap
                        }
                    }
                    Repeater {
                        id: transcript_rows

                        objectName: "transcript_rows"
                        model: AgentStore.entries

                        TranscriptEntry {
                            required property var row
                            required property int index

                            x: AppStore.theme.space_md
                            width: parent.width - 2 * AppStore.theme.space_md
                            height: implicitHeight
                            entry: row
                            show_undo: AgentStore.can_undo_applied && index === AgentStore.entries.count - 1
                            onUndo_clicked: {
                                AgentStore.can_undo_applied = false
                                TimelineActions.undo()
                            }
                        }
                    }
                    Loader {
                        objectName: "thinking_indicator"
                        visible: active
                        x: AppStore.theme.space_md
                        width: panel.width - 2 * AppStore.theme.space_md
                        active: AgentStore.busy
                        sourceComponent: MorvaneText {
                            text: qsTr("Thinking\u2026")
                            color: AppStore.theme.text_dim
                            text_style: AppStore.theme.typography.caption
                            wrapMode: Text.NoWrap
                            clip: true
                        }
                    }
                }
            }
            OverlayScrollBars {
                id: transcript_bars

                anchors.fill: parent
                flickable: transcript_view
                overflow_y: panel.transcript_overflows
                fade_as_layer: false
                vertical_holder_name: "transcript_bar"
            }
        }
        Loader {
            id: plan_card

            readonly property real shown_height: active && item ? (item as PlannedEditCard).implicitHeight : 0

            objectName: "plan_card"
            y: transcript_area.y + transcript_area.height
            width: panel.width
            active: AgentStore.has_plan
            sourceComponent: PlannedEditCard {}
        }
        Item {
            id: prompt_area

            objectName: "prompt_area"
            y: panel.height - height
            width: panel.width
            height: AppStore.theme.space_md + panel.prompt_box_height + AppStore.theme.space_sm + toggle_row.height + AppStore.theme.space_md

            Item {
                id: dimming

                x: AppStore.theme.space_md
                y: AppStore.theme.space_md
                width: panel.prompt_box_width
                height: panel.prompt_box_height
                opacity: AgentStore.busy ? 0.55 : 1

                Rectangle {
                    id: prompt_box

                    objectName: "prompt_box"
                    width: panel.prompt_box_width
                    height: panel.prompt_box_height
                    color: AppStore.theme.window_background
                    radius: AppStore.theme.radius_md
                    clip: true

                    Behavior on color {
                        ColorAnimation {
                            duration: 120
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.IBeamCursor
                        onClicked: prompt_input.forceActiveFocus()
                    }
                    MorvaneText {
                        objectName: "prompt_placeholder"
                        x: AppStore.theme.space_md
                        width: panel.prompt_content_width
                        height: panel.prompt_box_height
                        visible: prompt_input.text === "" && !prompt_input.activeFocus
                        text: qsTr("Describe an edit...")
                        color: AppStore.theme.text_dim
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    Item {
                        x: AppStore.theme.space_md
                        y: panel.prompt_view_y
                        width: panel.prompt_content_width
                        height: panel.prompt_view_height
                        clip: true

                        Flickable {
                            id: prompt_view

                            objectName: "prompt_view"
                            anchors.fill: parent
                            contentWidth: panel.prompt_content_width
                            contentHeight: panel.prompt_content_height
                            boundsBehavior: Flickable.StopAtBounds

                            TextEdit {
                                id: prompt_input

                                objectName: "prompt_input"
                                width: panel.prompt_content_width
                                height: panel.prompt_overflows ? Math.max(panel.prompt_view_height, panel.prompt_text_height) : panel.prompt_text_height
                                enabled: !AgentStore.busy
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.WordWrap
                                color: AppStore.theme.text_primary
                                selectedTextColor: AppStore.theme.text_primary
                                selectionColor: Qt.rgba(AppStore.theme.accent.r, AppStore.theme.accent.g, AppStore.theme.accent.b, 0.33)
                                selectByMouse: true
                                font.pixelSize: AppStore.theme.typography.body.size
                                font.weight: AppStore.theme.typography.body.weight
                                font.italic: false

                                Keys.onPressed: event => {
                                    const command = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
                                    const shift = (event.modifiers & Qt.ShiftModifier) !== 0
                                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !shift) {
                                        panel.submit_prompt(prompt_input.text)
                                        event.accepted = true
                                    } else if (event.key === Qt.Key_Z && command) {
                                        if (shift)
                                            TimelineActions.redo()
                                        else
                                            TimelineActions.undo()
                                        event.accepted = true
                                    } else if (event.key === Qt.Key_Y && command) {
                                        TimelineActions.redo()
                                        event.accepted = true
                                    }
                                }
                                onCursorRectangleChanged: panel.keep_caret_in_view()
                            }
                        }
                    }
                    Item {
                        id: button_slot

                        x: panel.prompt_box_width - AppStore.theme.space_md - 28
                        y: panel.prompt_overflows ? panel.prompt_box_height - AppStore.theme.space_sm - 28 : (panel.prompt_box_height - 28) / 2
                        width: 28
                        height: 28

                        Item {
                            id: send

                            objectName: "send_button"
                            anchors.fill: parent
                            visible: !AgentStore.busy
                            readonly property bool can_send: prompt_input.text !== ""

                            opacity: can_send ? 1 : 0.55

                            Rectangle {
                                anchors.fill: parent
                                radius: 14
                                color: send.can_send ? AppStore.theme.accent : AppStore.theme.fill_muted
                            }
                            AgentIcon {
                                x: 6
                                y: 6
                                width: 16
                                height: 16
                                name: "send"
                                tint: AppStore.theme.on_accent
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: send.can_send
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: panel.submit_prompt(prompt_input.text)
                            }
                        }
                        Item {
                            objectName: "stop_button"
                            anchors.fill: parent
                            visible: AgentStore.busy

                            Rectangle {
                                anchors.fill: parent
                                radius: 14
                                color: stop_touch.containsMouse ? AppStore.theme.overlay_hover : AppStore.theme.overlay_faint
                            }
                            AgentIcon {
                                x: 6
                                y: 6
                                width: 16
                                height: 16
                                name: "stop"
                                tint: AppStore.theme.text_primary
                            }
                            MouseArea {
                                id: stop_touch

                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: panel.stop_prompt()
                            }
                        }
                    }
                }
            }
            Item {
                id: toggle_row

                x: AppStore.theme.space_md
                y: AppStore.theme.space_md + panel.prompt_box_height + AppStore.theme.space_sm
                width: panel.width - 2 * AppStore.theme.space_md
                height: Math.max(12, toggle_label.implicitHeight)

                MouseArea {
                    id: toggle_area

                    objectName: "preview_toggle"
                    width: 12 + AppStore.theme.space_xs + toggle_label.implicitWidth
                    height: toggle_row.height
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: AgentStore.dry_run = !AgentStore.dry_run

                    Rectangle {
                        id: preview_box

                        objectName: "preview_box"
                        y: (toggle_row.height - 12) / 2
                        width: 12
                        height: 12
                        radius: AppStore.theme.radius_sm
                        color: AgentStore.dry_run ? AppStore.theme.accent : "transparent"
                        border.width: 1
                        border.color: AgentStore.dry_run ? AppStore.theme.accent : AppStore.theme.control_border

                        Loader {
                            anchors.fill: parent
                            active: AgentStore.dry_run
                            sourceComponent: MorvaneText {
                                objectName: "preview_check_mark"
                                text: "\u2713"
                                color: "#ff0a0a0a"
                                text_style: AppStore.theme.typography.caption
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                clip: true
                            }
                        }
                    }
                    MorvaneText {
                        id: toggle_label

                        x: 12 + AppStore.theme.space_xs
                        height: toggle_row.height
                        text: qsTr("Preview before applying")
                        text_style: AppStore.theme.typography.caption
                        color: toggle_area.containsMouse ? AppStore.theme.text_primary : AppStore.theme.text_secondary
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.NoWrap
                    }
                }
            }
        }
    }
}
