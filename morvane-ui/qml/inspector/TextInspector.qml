pragma ComponentBehavior: Bound

import QtQuick
import Morvane

// The inspector of a text clip: a tab strip over one scrolling column of
// style rows, the preset strip and the transform and effect sections. Every
// control shows the clip's stored style as the program last published it,
// never a copy being edited, so a control changes only once the edited clip
// comes back. The tabs, the "Bubble" and "Effects" sub-tabs, the Glow
// section, the canvas-alignment chips, the uniform-scale switch, the preset
// tiles and "Save as preset" are shown but not offered. Where each row
// stands comes from TextInspectorLib; the column has 46 rows, of which the
// stroke, background and shadow rows exist only while their effect is on.
Item {
    id: inspector

    property clip_row clip_row
    readonly property string clip_id: clip_row.id
    readonly property text_clip_style stored: clip_row.text_style
    readonly property theme look: AppStore.theme
    readonly property text_inspector_frame frame: TextInspectorLib.frame(width, height, look)
    readonly property real row_x: frame.row_x
    readonly property real row_width: frame.row_width

    // The transform at the playhead, or the one the preview is rendering
    // live for this clip while a drag or a slider is under way.
    readonly property transform_sample sample: InspectorBackend.sample_transform(clip_row, TimelineStore.playhead)
    readonly property bool live: PreviewStore.held_transform_active && PreviewStore.held_clip_id === clip_id
                                 && PreviewStore.held_transform.valid
    readonly property real anchor_x: live ? PreviewStore.held_transform.anchor_x : sample.anchor_x
    readonly property real anchor_y: live ? PreviewStore.held_transform.anchor_y : sample.anchor_y
    readonly property real position_x: live ? PreviewStore.held_transform.position_x : sample.position_x
    readonly property real position_y: live ? PreviewStore.held_transform.position_y : sample.position_y
    readonly property real scale_value: live ? PreviewStore.held_transform.scale : sample.scale
    readonly property real rotation_value: live ? PreviewStore.held_transform.rotation : sample.rotation
    readonly property real opacity_value: live ? PreviewStore.held_transform.opacity : sample.opacity
    readonly property bool playhead_inside: InspectorWidgetLib.playhead_in_clip(clip_row, TimelineStore.playhead)

    // The size the slider shows: the clip's, until the slider or its keys
    // move it ahead of the clip.
    property real size_value: TextInspectorLib.font_size_shown(stored.size)
    property real size_press_value: 0
    property real size_press_x: 0
    readonly property string wrap_label: stored.wrap ? qsTr("On") : qsTr("Off")
    property bool size_dragging: false

    // The working copy that an edit changes before it is sent, and the words
    // an edit sends: the clip's own whenever nothing typed is waiting (after
    // a commit, an undo, a redo or another writer's edit), else what was typed.
    property text_clip_style style
    property string text
    // The clip that `text` belongs to, that clip as last published, and
    // whether the user changed the box since the program last put words
    // there (the clip's, or typed ones it sent) without it being sent.
    property string text_owner
    property clip_row owner_row
    property bool text_pending: false
    // What the box read back when the program last put words there. The box
    // shows some words otherwise than the clip holds them (a no-break space
    // as a space, a CR or a line or paragraph separator as a new line), so
    // typing is told from what the box read back, never from the clip's words.
    property string box_words
    property bool putting_words: false
    // The clip and the size the size box last showed.
    property string size_owner
    property real size_shown
    // The selection's primary track, handed on with each edit.
    property string selected_id
    // The palette of the text colour's popup, and that popup while it is open.
    readonly property var swatches: DialogRules.swatch_rows
    property TextColorPopup open_popup: null

    onClip_rowChanged: {
        // Until the inspector watches, the box shows whichever clip it has.
        if (!watching) {
            put_words(clip_row)
        } else if (clip_row.id === text_owner) {
            const before = owner_row.text
            owner_row = clip_row
            // New words of the clip replace what was typed, unless they are
            // the words the box sent coming back; a new copy with the same
            // words leaves the box alone.
            if (clip_row.text !== before && clip_row.text !== box_words)
                put_words(clip_row)
        }
        // Read from the record itself: `stored` may not have followed yet.
        size_value = TextInspectorLib.font_size_shown(clip_row.text_style.size)
        // Likewise the size box: only another size or another clip replaces
        // what was typed there.
        if (clip_row.id !== size_owner || !same(clip_row.text_style.size, size_shown))
            show_size(clip_row.text_style.size)
    }
    // Puts `row`'s words in the box as the clip's own, nothing typed.
    function put_words(row: clip_row) {
        text_owner = row.id
        owner_row = row
        text = row.text
        set_box_words(row.text)
        text_pending = false
    }
    // Puts `words` in the box as the program's and starts the box's undo
    // history there, so that its undo takes back only typing after them.
    // Qt 6.4 clears a text edit's history when its text is set to another
    // text, keeps it when set to the same one, and merges typing at the end
    // of the words with the typing before into one undo step: the words pass
    // through another text on their way. The caret stays where it was (at
    // the end if it was at the end), so that after an undo or a redo the
    // next letter lands where the user left off.
    function set_box_words(words: string) {
        const cursor = text_input.cursorPosition
        const at_end = cursor === text_input.length
        putting_words = true
        text_input.text = words === "" ? " " : ""
        text_input.text = words
        putting_words = false
        box_words = text_input.text
        text_input.cursorPosition = at_end ? text_input.length : Math.min(cursor, text_input.length)
    }
    // The box's own undo takes back typing; the undo that takes back the
    // last of it starts the history again, so that no redo brings the
    // discarded typing back to be sent.
    function undo_typing() {
        text_input.undo()
        if (!text_pending)
            set_box_words(box_words)
    }
    // The box changed: by the user unless the program is putting words there.
    function box_changed() {
        if (putting_words)
            return
        text_pending = text_input.text !== box_words
        text = text_pending ? text_input.text : owner_row.text
    }
    // What assistive tools read as the slider's number.
    onSize_valueChanged: size_slider.value = size_value

    // The change handlers of the selection and of the two boxes' focus. Each
    // looks at its value once the event loop has finished the pass that
    // changed it and runs only when the value differs from the one it saw
    // last, so a change and back within one pass runs nothing (a box whose
    // focus leaves the inspector is the exception, see note_change). They start
    // watching once the pass that created the inspector, and gave it its
    // clip, is over: the first value runs nothing either.
    property bool watching: false
    property string seen_clip_id
    property bool seen_text_focus: false
    property bool seen_size_focus: false

    function start_watching() {
        seen_clip_id = clip_id
        seen_text_focus = text_input.activeFocus
        seen_size_focus = size_input.activeFocus
        watching = true
    }
    // Whether `item` is the inspector or lies inside it.
    function holds(item: Item): bool {
        for (let up = item; up !== null; up = up.parent) {
            if (up === inspector)
                return true
        }
        return false
    }
    function note_change() {
        if (!watching)
            return
        // A box whose focus has left the inspector sends what it holds at
        // once: whatever took the focus (a shortcut, a click elsewhere, the
        // window's close) sends its own request right after, and the typed
        // edit must reach the worker first. Within the inspector the focus
        // may still come back in the same pass.
        const left_box = (seen_text_focus && !text_input.activeFocus) || (seen_size_focus && !size_input.activeFocus)
        if (left_box && !inspector.holds(inspector.Window.activeFocusItem)) {
            settle_changes()
            return
        }
        // Read into a name first: Qt 6.4's qmllint takes Qt.callLater for a
        // property that may not be callable.
        const after_pass = Qt.callLater
        after_pass(inspector.settle_changes)
    }
    function settle_changes() {
        if (text_input.activeFocus !== seen_text_focus) {
            seen_text_focus = text_input.activeFocus
            if (!seen_text_focus && text_pending)
                text_edited(text_input.text)
        }
        if (size_input.activeFocus !== seen_size_focus) {
            seen_size_focus = size_input.activeFocus
            if (!seen_size_focus && size_input.typed)
                size_text_accepted(size_input.take())
        }
        if (clip_id !== seen_clip_id) {
            seen_clip_id = clip_id
            selection_changed()
        }
    }
    // Another clip selected: text still waiting for the clip it was typed
    // for goes to that clip now, and the box follows the new clip's text
    // again until it is changed. Whichever of this and the text box's focus
    // handler runs first, the text reaches the clip it was typed for.
    function selection_changed() {
        if (text_pending)
            send(owner_row, text, owner_row.text_style)
        put_words(clip_row)
    }

    onClip_idChanged: note_change()
    Component.onCompleted: {
        show_size(clip_row.text_style.size)
        const after_pass = Qt.callLater
        after_pass(inspector.start_watching)
    }

    function begin_edit() {
        style = clip_row.text_style
    }
    // One undoable edit of `row` with `content` and `next`, sent only when
    // either differs from what the clip already has.
    function send(row: clip_row, content: string, next: text_clip_style) {
        // What the box holds now is sent: only typing after this is new,
        // and only that is the box's to undo.
        if (text_pending)
            set_box_words(text_input.text)
        text_pending = false
        if (content === row.text && next == row.text_style)
            return
        InspectorBackend.set_text_generator(selected_id, row.id, content, next)
    }
    function commit_style() {
        send(clip_row, text, style)
    }

    // Toggles take the clip's published value, never the working copy's.
    function toggle_bold() {
        begin_edit()
        style.bold = !clip_row.text_style.bold
        commit_style()
    }
    function toggle_underline() {
        begin_edit()
        style.underline = !clip_row.text_style.underline
        commit_style()
    }
    function toggle_italic() {
        begin_edit()
        style.italic = !clip_row.text_style.italic
        commit_style()
    }
    function toggle_wrap() {
        begin_edit()
        style.wrap = !clip_row.text_style.wrap
        commit_style()
    }
    // The active case chip turns the case back to the text as typed.
    function choose_case(text_case: int) {
        begin_edit()
        style.text_case = same(clip_row.text_style.text_case, text_case) ? 0 : text_case
        commit_style()
    }
    function set_align_h(align: int) {
        begin_edit()
        style.align_h = align
        commit_style()
    }
    function set_align_v(align: int) {
        begin_edit()
        style.align_v = align
        commit_style()
    }
    function choose_font(family: string) {
        begin_edit()
        style.font = family
        commit_style()
    }
    function set_fill(fill: color) {
        begin_edit()
        style.fill = fill
        commit_style()
    }
    function set_stroke_color(colour: color) {
        begin_edit()
        style.stroke_color = colour
        commit_style()
    }
    function set_background_color(colour: color) {
        begin_edit()
        style.background_color = colour
        commit_style()
    }
    function set_shadow_color(colour: color) {
        begin_edit()
        style.shadow_color = colour
        commit_style()
    }
    function set_letter_spacing(value: real) {
        begin_edit()
        style.letter_spacing = value
        commit_style()
    }
    // The box works in percent and never goes below 10 %.
    function set_line_spacing(percent: real) {
        begin_edit()
        style.line_spacing = Math.max(percent, 10) / 100
        commit_style()
    }
    function toggle_stroke() {
        begin_edit()
        style.stroke_enabled = !clip_row.text_style.stroke_enabled
        commit_style()
    }
    function reset_stroke() {
        begin_edit()
        style.stroke_enabled = false
        commit_style()
    }
    function toggle_background() {
        begin_edit()
        style.background_enabled = !clip_row.text_style.background_enabled
        commit_style()
    }
    function reset_background() {
        begin_edit()
        style.background_enabled = false
        commit_style()
    }
    function toggle_shadow() {
        begin_edit()
        style.shadow_enabled = !clip_row.text_style.shadow_enabled
        commit_style()
    }
    function reset_shadow() {
        begin_edit()
        style.shadow_enabled = false
        commit_style()
    }
    // The effect sliders: the value a row commits is one edit of the clip's
    // published style, with no live picture before it. Percent rows store a
    // fraction, held to 0..100 % first; thickness and distance are stored as
    // reported, also beyond the row's range.
    function set_stroke_width(value: real) {
        begin_edit()
        style.stroke_width = value
        commit_style()
    }
    function set_background_opacity(percent: real) {
        begin_edit()
        style.background_opacity = TextInspectorLib.effect_fraction(percent)
        commit_style()
    }
    function set_background_radius(percent: real) {
        begin_edit()
        style.background_radius = TextInspectorLib.effect_fraction(percent)
        commit_style()
    }
    function set_shadow_opacity(percent: real) {
        begin_edit()
        style.shadow_opacity = TextInspectorLib.effect_fraction(percent)
        commit_style()
    }
    function set_shadow_blur(percent: real) {
        begin_edit()
        style.shadow_blur = TextInspectorLib.effect_fraction(percent)
        commit_style()
    }
    function set_shadow_distance(value: real) {
        begin_edit()
        style.shadow_distance = value
        commit_style()
    }
    function text_edited(content: string) {
        // The selection has moved on and its handler has not run yet: the
        // box still holds what was typed for the clip it belongs to.
        if (text_owner !== clip_id) {
            if (text_pending)
                send(owner_row, content, owner_row.text_style)
            return
        }
        text = content
        begin_edit()
        commit_style()
    }

    // The font size: shown live while it moves, one edit when it ends, and
    // the live picture dropped when it ends where it started.
    function size_changed(value: real) {
        show_size(value)
        begin_edit()
        style.size = value
        InspectorBackend.preview_text_generator(clip_row.id, text, style, TimelineStore.playhead)
    }
    function size_committed(value: real) {
        begin_edit()
        style.size = value
        if (text === clip_row.text && style == clip_row.text_style)
            InspectorBackend.clear_text_generator(TimelineStore.playhead)
        else
            commit_style()
    }
    // A typed size is not held to the slider's range.
    function size_text_accepted(typed: string) {
        const value = InspectorWidgetLib.parse_number(typed)
        if (value !== undefined) {
            begin_edit()
            style.size = value
            commit_style()
        }
        show_size(clip_row.text_style.size)
    }
    // The size box shows a size rounded to a whole number: sent as it is, it
    // would round the clip's size. Only what the user typed is committed.
    function show_size(size: real) {
        size_owner = clip_row.id
        size_shown = size
        size_input.show(InspectorWidgetLib.format_whole(size))
    }
    // The transform: shown live while a control moves, one edit when it
    // ends; ending where the clip already is sends nothing and drops the
    // live picture if it was this clip's.
    property preview_drag_resolution live_draft

    function apply(commit: bool, px: real, py: real, ax: real, ay: real, s: real, r: real, o: real) {
        const tick = TimelineStore.playhead
        if (!commit) {
            live_draft.anchor_x = ax
            live_draft.anchor_y = ay
            live_draft.opacity = o
            live_draft.position_x = px
            live_draft.position_y = py
            live_draft.rotation = r
            live_draft.scale = s
            live_draft.center_x = 0
            live_draft.center_y = 0
            live_draft.changed = true
            live_draft.snap_h = false
            live_draft.snap_v = false
            live_draft.valid = true
            PreviewStore.held_clip_id = clip_id
            PreviewStore.held_transform = live_draft
            PreviewStore.held_transform_committed = false
            PreviewStore.held_transform_active = true
            EditorStore.on_preview_transform_overridden(clip_id, px, py, ax, ay, s, r, o, tick)
            return
        }
        const unchanged = same(px, sample.position_x) && same(py, sample.position_y) && same(ax, sample.anchor_x)
                        && same(ay, sample.anchor_y) && same(s, sample.scale) && same(r, sample.rotation)
                        && same(o, sample.opacity)
        if (unchanged) {
            if (PreviewStore.held_transform_active && PreviewStore.held_clip_id === clip_id)
                EditorStore.on_preview_override_cleared(tick)
            PreviewStore.held_transform_active = false
            PreviewStore.held_transform_committed = false
            return
        }
        EditorStore.on_clip_transform_committed(clip_id, px, py, ax, ay, s, r, o, tick)
        // Kept on screen until the window root sees the committed clip.
        PreviewStore.held_transform_committed = true
    }
    // A new anchor moves the position with it, so the clip stays in place.
    function apply_anchor(ax: real, ay: real) {
        const p = InspectorBackend.compensate_anchor_position(clip_row, EditorStore.project.sequence,
                                                              TimelineStore.playhead, ax, ay, scale_value,
                                                              rotation_value)
        apply(true, p.x, p.y, ax, ay, scale_value, rotation_value, opacity_value)
    }
    function toggle_kf(param: string, keyed: bool, first: real, second: real) {
        if (keyed)
            InspectorBackend.remove_param_keyframe(clip_id, param, TimelineStore.playhead)
        else
            InspectorBackend.set_param_keyframe(clip_id, param, TimelineStore.playhead, first, second, 0)
    }
    function ease_kf(param: string, easing: int, first: real, second: real) {
        InspectorBackend.set_param_keyframe(clip_id, param, TimelineStore.playhead, first, second, easing)
    }
    function apply_scale(commit: bool, percent: real) {
        apply(commit, position_x, position_y, anchor_x, anchor_y, PlacementRules.scale_factor(percent), rotation_value, opacity_value)
    }
    function apply_rotation(commit: bool, degrees: real) {
        apply(commit, position_x, position_y, anchor_x, anchor_y, scale_value, degrees, opacity_value)
    }
    function apply_opacity(commit: bool, percent: real) {
        apply(commit, position_x, position_y, anchor_x, anchor_y, scale_value, rotation_value, PlacementRules.opacity_fraction(percent))
    }

    function step_size(delta: real) {
        size_value = TextInspectorLib.font_size_shown(size_value + delta)
        size_changed(size_value)
    }
    // An assistive tool's step or typed value is a whole gesture, as a key
    // press and its release are: shown, then committed as one edit. A typed
    // value that changes nothing sends nothing.
    function size_accessible_step(delta: real) {
        step_size(delta)
        size_committed(size_value)
    }
    function size_accessible_set_value(typed: string) {
        const value = TextInspectorLib.font_size_typed(size_value, typed)
        if (value === undefined)
            return
        size_value = value
        size_changed(size_value)
        size_committed(size_value)
    }
    function increment() {
        step_size(1)
    }
    function decrement() {
        step_size(-1)
    }

    // Where every row of the column stands.
    readonly property real preset_title_height: preset_title.implicitHeight
    readonly property var slots: TextInspectorLib.column_slots(stored.stroke_enabled,
                                                                      stored.background_enabled,
                                                                      stored.shadow_enabled, preset_title_height, look)
    readonly property real content_height: TextInspectorLib.column_height(stored.stroke_enabled,
                                                                          stored.background_enabled,
                                                                          stored.shadow_enabled, preset_title_height,
                                                                          look)

    readonly property alias tab_header: tab_header
    readonly property alias body: body
    readonly property alias viewport: viewport
    readonly property alias column: column
    readonly property alias text_input: text_input
    readonly property alias preset_viewport: preset_viewport
    readonly property alias text_color_button: text_color_button

    function slot_y(row: int): real {
        return slots[2 * row]
    }
    function slot_height(row: int): real {
        return slots[2 * row + 1]
    }
    function cell_x(cells: var, i: int): real {
        return cells.length > 2 * i ? cells[2 * i] : 0
    }
    function cell_width(cells: var, i: int): real {
        return cells.length > 2 * i + 1 ? cells[2 * i + 1] : 0
    }
    function line(kind: int): var {
        return TextInspectorLib.line(kind, row_width, look)
    }
    function same(value: real, target: real): bool {
        return InspectorWidgetLib.same_value(value, target)
    }

    implicitHeight: 50

    // An effect row sends nothing while the user adjusts it and commits the
    // value it ends at: one edit for a drag, a key press, a typed number or
    // a double-click on its caption. Its keys and assistive steps move by
    // the smaller of 1 and a hundredth of its range.
    component EffectSlider: SliderRow {
        step: InspectorWidgetLib.accessible_step(1, minimum, maximum)
    }

    InspectorTabHeader {
        id: tab_header

        width: inspector.width
        height: inspector.frame.tab_height
        tabs: [qsTr("Text"), qsTr("Animation"), qsTr("Tracking"), qsTr("Text to speech"), qsTr("AI avatars")]
        current_tab: 0
    }

    ScrollArea {
        id: body

        y: inspector.frame.body_y
        width: inspector.width
        height: inspector.frame.body_height
        viewport: viewport
        content_width: inspector.width
        content_height: inspector.content_height
        overflow_y: height < inspector.content_height
        clip: true

        Flickable {
            id: viewport

            objectName: "viewport"
            anchors.fill: parent
            interactive: true
            contentWidth: inspector.width
            contentHeight: inspector.content_height
            boundsBehavior: Flickable.StopAtBounds

            // Clicks between rows or below the last one land here.
            MouseArea {
                objectName: "background"
                width: inspector.width
                height: Math.max(body.height, inspector.content_height)
                onClicked: AppState.focus_request += 1
            }

            Item {
                id: column

                objectName: "column"
                x: inspector.frame.column_x
                width: inspector.frame.column_width
                height: inspector.content_height

                // The sub-tabs: only "Basic" is offered, and it switches nothing.
                Item {
                    id: style_tabs

                    readonly property var cells: TextInspectorLib.style_tabs(
                                                            [basic_caption.implicitWidth, bubble_caption.implicitWidth,
                                                             effects_caption.implicitWidth], inspector.row_width)

                    objectName: "style_tabs"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.StyleTabs)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.StyleTabs)

                    Rectangle {
                        objectName: "tab_basic"
                        x: inspector.cell_x(style_tabs.cells, 0)
                        width: inspector.cell_width(style_tabs.cells, 0)
                        height: 30
                        radius: inspector.look.radius_md
                        color: "#444444"

                        MorvaneText {
                            id: basic_caption

                            anchors.fill: parent
                            text: qsTr("Basic")
                            text_style: inspector.look.typography.ui
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: AppState.focus_request += 1
                        }
                    }
                    Rectangle {
                        objectName: "tab_bubble"
                        x: inspector.cell_x(style_tabs.cells, 1)
                        width: inspector.cell_width(style_tabs.cells, 1)
                        height: 30
                        radius: inspector.look.radius_md
                        color: "#1b1b1b"
                        opacity: 0.45

                        MorvaneText {
                            id: bubble_caption

                            anchors.fill: parent
                            text: qsTr("Bubble")
                            text_style: inspector.look.typography.ui
                            color: inspector.look.text_secondary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                        }
                    }
                    Rectangle {
                        objectName: "tab_effects"
                        x: inspector.cell_x(style_tabs.cells, 2)
                        width: inspector.cell_width(style_tabs.cells, 2)
                        height: 30
                        radius: inspector.look.radius_md
                        color: "#1b1b1b"
                        opacity: 0.45

                        MorvaneText {
                            id: effects_caption

                            anchors.fill: parent
                            text: qsTr("Effects")
                            text_style: inspector.look.typography.ui
                            color: inspector.look.text_secondary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                        }
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerTabs)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerTabs)
                }

                // The clip's text, scrolling inside the box once it is taller.
                Rectangle {
                    id: text_box

                    readonly property bool focused: text_input.activeFocus

                    objectName: "text_box"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.TextBox)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.TextBox)
                    radius: inspector.look.radius_md
                    color: focused ? "#202020" : "#1a1a1a"
                    border.color: inspector.look.accent
                    border.width: focused ? 1 : 0
                    clip: true

                    Behavior on color {
                        ColorAnimation {
                            duration: 120
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        }
                    }
                    Behavior on border.width {
                        NumberAnimation {
                            duration: 120
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.IBeamCursor
                        onClicked: text_input.forceActiveFocus()
                    }

                    ScrollArea {
                        id: text_area

                        objectName: "text_area"
                        x: inspector.frame.editor_x
                        y: inspector.frame.editor_x
                        width: inspector.frame.editor_width
                        height: inspector.frame.editor_height
                        viewport: text_viewport
                        content_width: inspector.frame.editor_width
                        content_height: text_viewport.contentHeight
                        overflow_y: height < text_input.implicitHeight
                        clip: true

                        Flickable {
                            id: text_viewport

                            anchors.fill: parent
                            contentWidth: inspector.frame.editor_width
                            contentHeight: Math.max(inspector.frame.editor_height, text_input.implicitHeight)
                            boundsBehavior: Flickable.StopAtBounds
                            interactive: true

                            TextEdit {
                                id: text_input

                                objectName: "text_input"
                                // Its words count when it loses the focus: a press elsewhere takes the keys.
                                property bool commits_on_focus_loss: true
                                // Typed words wait to be sent: undo and redo keys stay in the box.
                                readonly property bool typed: inspector.text_pending
                                width: inspector.frame.editor_width
                                height: text_viewport.contentHeight
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                color: inspector.look.text_primary
                                selectionColor: Qt.rgba(inspector.look.accent.r, inspector.look.accent.g,
                                                        inspector.look.accent.b, inspector.look.accent.a * 0.33)
                                selectedTextColor: inspector.look.text_primary
                                font.pixelSize: inspector.look.typography.body.size
                                font.weight: inspector.look.typography.body.weight
                                // Typing is held in `text` and sent when the box
                                // loses the focus.
                                onTextChanged: inspector.box_changed()
                                // A title has several lines, so Return is a new
                                // line; Tab and Shift+Tab leave the box as they
                                // leave every other box, which sends the words.
                                Keys.onTabPressed: AppState.focus_request += 1
                                Keys.onBacktabPressed: AppState.focus_request += 1
                                Keys.onPressed: event => {
                                    if (inspector.text_pending && event.matches(StandardKey.Undo)) {
                                        inspector.undo_typing()
                                        event.accepted = true
                                    }
                                }
                                // Sent when the box loses the focus.
                                onActiveFocusChanged: inspector.note_change()
                                // Keeps the line with the cursor inside the box.
                                onCursorRectangleChanged: {
                                    text_viewport.contentY = -TextInspectorLib.text_box_offset(
                                        -text_viewport.contentY, cursorRectangle.y, inspector.frame.editor_height,
                                        implicitHeight)
                                }
                            }
                        }
                    }

                    // The box shows nothing while the text is empty.
                    MorvaneText {
                        x: inspector.frame.editor_x
                        y: inspector.frame.editor_x
                        width: inspector.frame.editor_width
                        height: inspector.look.typography.body.size + 6
                        text: ""
                        wrapMode: Text.WordWrap
                        color: inspector.look.text_dim
                        Accessible.ignored: true
                    }
                }

                // Font family.
                Item {
                    id: font_row

                    readonly property var cells: inspector.line(TextInspectorLib.FontLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.FontRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.FontRow)

                    LabelCell {
                        x: inspector.cell_x(font_row.cells, 0)
                        text: qsTr("Font")
                    }
                    MorvaneDropdown {
                        id: font_dropdown

                        objectName: "font_dropdown"
                        x: inspector.cell_x(font_row.cells, 1)
                        width: inspector.cell_width(font_row.cells, 1)
                        height: 28
                        current_value: inspector.stored.font
                        placeholder: qsTr("System")
                        searchable: true
                        options: InspectorBackend.filter_fonts(font_dropdown.search_text, InspectorBackend.font_families)
                        onSelected: option => inspector.choose_font(option)
                    }
                }

                // Font size: a slider from 8 to 240 and a box to type it in.
                Item {
                    id: size_row

                    readonly property var cells: inspector.line(TextInspectorLib.FontSizeLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.FontSizeRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.FontSizeRow)

                    LabelCell {
                        x: inspector.cell_x(size_row.cells, 0)
                        text: qsTr("Font size")
                    }
                    Item {
                        id: size_slider

                        readonly property real knob_x: TextInspectorLib.font_size_knob_x(width, inspector.size_value)
                        readonly property bool knob_hovered: size_pointer.containsMouse
                                                             && TextInspectorLib.font_size_knob_hovered(
                                                                 size_pointer.mouseX, size_pointer.mouseY, knob_x)
                        property real halo: TextInspectorLib.font_size_halo(inspector.size_dragging, knob_hovered,
                                                                            size_focus.activeFocus)

                        // The accessibility bridge reads the number through
                        // these members, by these names, and writes `value`
                        // to set it: a number, or the text the user typed.
                        property var value: inspector.size_value
                        readonly property real minimumValue: 8
                        readonly property real maximumValue: 240
                        readonly property real stepSize: 1

                        objectName: "size_slider"
                        Accessible.role: Accessible.Slider
                        Accessible.name: qsTr("Font size")
                        Accessible.onIncreaseAction: inspector.size_accessible_step(1)
                        Accessible.onDecreaseAction: inspector.size_accessible_step(-1)
                        onValueChanged: {
                            if (value !== inspector.size_value) {
                                inspector.size_accessible_set_value(String(value))
                                value = inspector.size_value
                            }
                        }
                        x: inspector.cell_x(size_row.cells, 1)
                        width: inspector.cell_width(size_row.cells, 1)
                        height: 28

                        Behavior on halo {
                            NumberAnimation {
                                duration: 120
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                            }
                        }

                        Rectangle {
                            x: 7
                            y: 12
                            width: Math.max(size_slider.width - 14, 0)
                            height: 4
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.12)
                        }
                        Rectangle {
                            objectName: "size_fill"
                            x: 7
                            y: 12
                            width: size_slider.knob_x
                            height: 4
                            radius: 2
                            color: inspector.look.accent
                        }
                        Rectangle {
                            objectName: "size_halo"
                            x: size_slider.knob_x + (14 - size_slider.halo) / 2
                            y: 7 + (14 - size_slider.halo) / 2
                            width: size_slider.halo
                            height: size_slider.halo
                            radius: 7
                            color: "transparent"
                            border.width: 1
                            border.color: inspector.look.accent
                            visible: size_slider.halo > 0
                        }
                        Rectangle {
                            objectName: "size_knob"
                            x: size_slider.knob_x
                            y: 7
                            width: 14
                            height: 14
                            radius: 7
                            color: inspector.look.text_primary
                        }
                        MouseArea {
                            id: size_pointer

                            anchors.fill: parent
                            hoverEnabled: true
                            // Off the knob the size jumps to the pointer first.
                            onPressed: mouse => {
                                if (!TextInspectorLib.font_size_knob_hovered(mouse.x, mouse.y, size_slider.knob_x)) {
                                    const target = InspectorWidgetLib.press_value(8, 240, mouse.x, size_slider.width)
                                    if (!inspector.same(inspector.size_value, target)) {
                                        inspector.size_value = TextInspectorLib.font_size_shown(target)
                                        inspector.size_changed(inspector.size_value)
                                    }
                                }
                                inspector.size_press_value = inspector.size_value
                                inspector.size_press_x = mouse.x
                                size_focus.forceActiveFocus()
                                inspector.size_dragging = true
                            }
                            onPositionChanged: mouse => {
                                if (!pressed)
                                    return
                                const target = InspectorWidgetLib.drag_value(inspector.size_press_value, 8, 240,
                                                                             mouse.x - inspector.size_press_x,
                                                                             size_slider.width)
                                if (inspector.same(inspector.size_value, target))
                                    return
                                inspector.size_value = TextInspectorLib.font_size_shown(target)
                                inspector.size_changed(inspector.size_value)
                            }
                            onReleased: {
                                if (inspector.size_dragging)
                                    inspector.size_committed(inspector.size_value)
                                inspector.size_dragging = false
                            }
                            onCanceled: inspector.size_dragging = false
                        }
                        // The arrows step the size and Home and End take it to
                        // its bounds, each shown live; letting go of the key
                        // commits it.
                        FocusScope {
                            id: size_focus

                            objectName: "size_keys"
                            width: 0
                            height: 0

                            Keys.onPressed: event => {
                                if (event.key === Qt.Key_Right) {
                                    inspector.increment()
                                } else if (event.key === Qt.Key_Left) {
                                    inspector.decrement()
                                } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                                    const bound = event.key === Qt.Key_Home ? 8 : 240
                                    if (!inspector.same(inspector.size_value, bound))
                                        inspector.size_value = bound
                                    inspector.size_changed(inspector.size_value)
                                } else {
                                    event.accepted = false
                                    return
                                }
                                event.accepted = true
                            }
                            Keys.onReleased: event => {
                                const keys = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End]
                                if (!keys.includes(event.key)) {
                                    event.accepted = false
                                    return
                                }
                                // A held key repeats its press; it commits once, when let go.
                                if (!event.isAutoRepeat)
                                    inspector.size_committed(inspector.size_value)
                                event.accepted = true
                            }
                        }
                    }
                    Rectangle {
                        id: size_entry

                        readonly property bool focused: size_input.activeFocus

                        objectName: "size_entry"
                        x: inspector.cell_x(size_row.cells, 2)
                        width: inspector.cell_width(size_row.cells, 2)
                        height: 28
                        radius: inspector.look.radius_sm
                        color: focused ? "#202020" : "#1a1a1a"
                        border.color: inspector.look.accent
                        border.width: focused ? 1 : 0
                        clip: true

                        Behavior on color {
                            ColorAnimation {
                                duration: 120
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                            }
                        }
                        Behavior on border.width {
                            NumberAnimation {
                                duration: 120
                                easing.type: Easing.BezierSpline
                                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.IBeamCursor
                            onClicked: size_input.forceActiveFocus()
                        }
                        ValueInput {
                            id: size_input

                            objectName: "size_input"
                            x: inspector.look.space_sm
                            width: Math.max(size_entry.width - 2 * inspector.look.space_sm, 0)
                            height: 28
                            horizontalAlignment: TextInput.AlignRight
                            verticalAlignment: TextInput.AlignVCenter
                            color: inspector.look.text_primary
                            selectionColor: Qt.rgba(inspector.look.accent.r, inspector.look.accent.g,
                                                    inspector.look.accent.b, inspector.look.accent.a * 0.33)
                            selectedTextColor: inspector.look.text_primary
                            font.pixelSize: inspector.look.typography.body.size
                            onAccepted: {
                                if (typed)
                                    inspector.size_text_accepted(take())
                            }
                            onActiveFocusChanged: inspector.note_change()
                        }
                        MorvaneText {
                            x: inspector.look.space_sm
                            width: Math.max(size_entry.width - 2 * inspector.look.space_sm, 0)
                            height: 28
                            text: ""
                            elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                    }
                }

                // Bold, underline, italic.
                Item {
                    id: pattern_row

                    readonly property var cells: inspector.line(TextInspectorLib.PatternLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.PatternRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.PatternRow)

                    LabelCell {
                        x: inspector.cell_x(pattern_row.cells, 0)
                        width: inspector.cell_width(pattern_row.cells, 0)
                        text: qsTr("Pattern")
                    }
                    Repeater {
                        model: [[qsTr("B"), inspector.stored.bold], [qsTr("U"), inspector.stored.underline],
                            [qsTr("I"), inspector.stored.italic]]

                        TextChip {
                            required property var modelData
                            required property int index

                            objectName: "pattern_" + index
                            x: inspector.cell_x(pattern_row.cells, index + 1)
                            caption: modelData[0]
                            selected: modelData[1]
                            onClicked: [inspector.toggle_bold, inspector.toggle_underline,
                                        inspector.toggle_italic][index]()
                        }
                    }
                }

                // Upper, lower and title case.
                Item {
                    id: case_row

                    readonly property var cells: inspector.line(TextInspectorLib.CaseLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.CaseRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.CaseRow)

                    LabelCell {
                        x: inspector.cell_x(case_row.cells, 0)
                        width: inspector.cell_width(case_row.cells, 0)
                        text: qsTr("Case")
                    }
                    Repeater {
                        model: [qsTr("TT"), qsTr("tt"), qsTr("Tt")]

                        TextChip {
                            required property string modelData
                            required property int index

                            objectName: "case_" + index
                            x: inspector.cell_x(case_row.cells, index + 1)
                            caption: modelData
                            selected: inspector.same(inspector.stored.text_case, index + 1)
                            onClicked: inspector.choose_case(index + 1)
                        }
                    }
                }

                // The text colour.
                Item {
                    id: color_row

                    readonly property var cells: inspector.line(TextInspectorLib.ColorLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.ColorRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.ColorRow)

                    LabelCell {
                        x: inspector.cell_x(color_row.cells, 0)
                        text: qsTr("Color")
                    }
                    TextColorButton {
                        id: text_color_button

                        objectName: "text_color"
                        x: inspector.cell_x(color_row.cells, 1)
                        swatch: inspector.stored.fill
                        owner: inspector
                        onPicked: colour => inspector.set_fill(colour)
                    }
                }

                // Letter spacing as is, line spacing in percent.
                Item {
                    id: spacing_row

                    readonly property var cells: inspector.line(TextInspectorLib.SpacingLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.SpacingRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.SpacingRow)

                    LabelCell {
                        x: inspector.cell_x(spacing_row.cells, 0)
                        text: qsTr("Spacing")
                    }
                    NumberBox {
                        objectName: "letter_spacing"
                        owner: inspector.clip_id
                        x: inspector.cell_x(spacing_row.cells, 1)
                        width: inspector.cell_width(spacing_row.cells, 1)
                        height: 28
                        label: qsTr("C")
                        value: inspector.stored.letter_spacing
                        onEdited: value => inspector.set_letter_spacing(value)
                    }
                    NumberBox {
                        objectName: "line_spacing"
                        owner: inspector.clip_id
                        x: inspector.cell_x(spacing_row.cells, 2)
                        width: inspector.cell_width(spacing_row.cells, 2)
                        height: 28
                        label: qsTr("L")
                        value: inspector.stored.line_spacing * 100
                        onEdited: value => inspector.set_line_spacing(value)
                    }
                }

                // Horizontal then vertical alignment of the text in its box.
                Item {
                    id: alignment_row

                    readonly property var cells: inspector.line(TextInspectorLib.AlignmentLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.AlignmentRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.AlignmentRow)

                    LabelCell {
                        x: inspector.cell_x(alignment_row.cells, 0)
                        width: inspector.cell_width(alignment_row.cells, 0)
                        text: qsTr("Alignment")
                    }
                    Repeater {
                        model: [qsTr("|<"), qsTr("-"), qsTr(">|"), qsTr("T"), qsTr("M"), qsTr("B")]

                        TextChip {
                            required property string modelData
                            required property int index

                            objectName: "align_" + index
                            x: inspector.cell_x(alignment_row.cells, index + 1)
                            caption: modelData
                            selected: index < 3 ? inspector.same(inspector.stored.align_h, index)
                                                : inspector.same(inspector.stored.align_v, index - 3)
                            onClicked: {
                                if (index < 3)
                                    inspector.set_align_h(index)
                                else
                                    inspector.set_align_v(index - 3)
                            }
                        }
                    }
                }

                Item {
                    id: wrap_row

                    readonly property var cells: inspector.line(TextInspectorLib.WrapLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.WrapRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.WrapRow)

                    LabelCell {
                        x: inspector.cell_x(wrap_row.cells, 0)
                        width: inspector.cell_width(wrap_row.cells, 0)
                        text: qsTr("Wrap")
                    }
                    TextChip {
                        objectName: "wrap_chip"
                        x: inspector.cell_x(wrap_row.cells, 1)
                        caption: inspector.wrap_label
                        selected: inspector.stored.wrap
                        onClicked: inspector.toggle_wrap()
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerPreset)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerPreset)
                }

                MorvaneText {
                    id: preset_title

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.PresetTitle)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.PresetTitle)
                    text: qsTr("Preset style")
                    text_style: inspector.look.typography.ui
                    color: inspector.look.text_secondary
                }

                // Looks to pick from later; for now they only show.
                ScrollArea {
                    id: preset_strip

                    objectName: "preset_strip"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.PresetStrip)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.PresetStrip)
                    viewport: preset_viewport
                    content_width: preset_viewport.contentWidth
                    content_height: 50
                    clip: true

                    Flickable {
                        id: preset_viewport

                        readonly property var tiles: TextInspectorLib.preset_tiles(inspector.look)

                        objectName: "preset_viewport"
                        anchors.fill: parent
                        contentWidth: TextInspectorLib.preset_content_width(inspector.look)
                        contentHeight: 50
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        interactive: true

                        Repeater {
                            model: [["/", "#303030", ""], ["Aa", "#111111", "#ffffff"], ["Aa", "#3f3f3f", "#ffffff"],
                                ["Aa", "#8b6d4b", "#f2f2f2"], ["Aa", "#1d1d1d", "#fff157"],
                                ["Aa", "#f5f5f5", "#ff3b3b"], ["Aa", "#e7f5ff", "#2bbcff"],
                                ["Aa", "#151515", "#00ef66"]]

                            Rectangle {
                                required property var modelData
                                required property int index

                                objectName: "preset_tile_" + index
                                x: inspector.cell_x(preset_viewport.tiles, index)
                                width: 50
                                height: 50
                                opacity: 0.65
                                radius: inspector.look.radius_md
                                color: "transparent"
                                border.width: index === 0 ? 2 : 0
                                border.color: inspector.look.accent

                                Rectangle {
                                    x: 7
                                    y: 7
                                    width: 36
                                    height: 36
                                    radius: inspector.look.radius_md
                                    color: parent.modelData[1]
                                }
                                Text {
                                    anchors.fill: parent
                                    text: parent.modelData[0]
                                    font.pixelSize: 24
                                    font.weight: 800
                                    color: parent.index === 0 ? inspector.look.text_dim : parent.modelData[2]
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                }
                                // Shown only: a click ends here, not on the
                                // inspector's background.
                                MouseArea {
                                    anchors.fill: parent
                                }
                            }
                        }
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerTransform)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerTransform)
                }

                TextSectionHeader {
                    objectName: "transform_header"
                    title: qsTr("Transform ^")
                    action_text: qsTr("reset")
                    has_box: false
                    title_color: inspector.look.text_primary
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.TransformHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.TransformHeader)
                }

                SliderRow {
                    objectName: "scale_row"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.ScaleRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.ScaleRow)
                    label: qsTr("Scale")
                    unit: "%"
                    minimum: 1
                    maximum: 400
                    reset_value: 100
                    show_keyframes: true
                    value: inspector.scale_value * 100
                    keyframe_state: inspector.sample.scale_row
                    keyframe_enabled: inspector.playhead_inside
                    onChanged: value => inspector.apply_scale(false, value)
                    onCommitted: value => inspector.apply_scale(true, value)
                    onSet_easing: easing => inspector.ease_kf("scale", easing, inspector.scale_value, 0)
                    onToggle_keyframe: inspector.toggle_kf("scale", inspector.sample.scale_row.on_keyframe,
                                                           inspector.scale_value, 0)
                }

                // Always uniform for now: drawn dimmed and not operable.
                Item {
                    id: uniform_row

                    readonly property var cells: inspector.line(TextInspectorLib.UniformScaleLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.UniformScaleRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.UniformScaleRow)

                    LabelCell {
                        x: inspector.cell_x(uniform_row.cells, 0)
                        text: qsTr("Uniform scale")
                    }
                    Rectangle {
                        objectName: "uniform_switch"
                        x: inspector.cell_x(uniform_row.cells, 2)
                        width: 42
                        height: 22
                        radius: 11
                        opacity: 0.7
                        color: inspector.look.accent

                        Rectangle {
                            x: 23
                            y: 3
                            width: 16
                            height: 16
                            radius: 8
                            color: "#f7f7f7"
                        }
                    }
                }

                PositionRow {
                    objectName: "position_row"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.PositionRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.PositionRow)
                    x_value: inspector.position_x * EditorStore.project.sequence.canvas_width
                    y_value: inspector.position_y * EditorStore.project.sequence.canvas_height
                    keyframe_state: inspector.sample.position_row
                    keyframe_enabled: inspector.playhead_inside
                    onX_edited: value => inspector.apply(true, value / EditorStore.project.sequence.canvas_width,
                                                         inspector.position_y, inspector.anchor_x, inspector.anchor_y,
                                                         inspector.scale_value, inspector.rotation_value,
                                                         inspector.opacity_value)
                    onY_edited: value => inspector.apply(true, inspector.position_x,
                                                         value / EditorStore.project.sequence.canvas_height,
                                                         inspector.anchor_x, inspector.anchor_y, inspector.scale_value,
                                                         inspector.rotation_value, inspector.opacity_value)
                    onSet_easing: easing => inspector.ease_kf("position", easing, inspector.position_x,
                                                              inspector.position_y)
                    onToggle_keyframe: inspector.toggle_kf("position", inspector.sample.position_row.on_keyframe,
                                                           inspector.position_x, inspector.position_y)
                }

                PositionRow {
                    objectName: "anchor_row"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.AnchorRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.AnchorRow)
                    label: qsTr("Anchor")
                    x_value: inspector.anchor_x * 100
                    y_value: inspector.anchor_y * 100
                    keyframe_state: inspector.sample.anchor_row
                    keyframe_enabled: inspector.playhead_inside
                    onX_edited: value => inspector.apply_anchor(value / 100, inspector.anchor_y)
                    onY_edited: value => inspector.apply_anchor(inspector.anchor_x, value / 100)
                    onSet_easing: easing => inspector.ease_kf("anchor", easing, inspector.anchor_x, inspector.anchor_y)
                    onToggle_keyframe: inspector.toggle_kf("anchor", inspector.sample.anchor_row.on_keyframe,
                                                           inspector.anchor_x, inspector.anchor_y)
                }

                SliderRow {
                    objectName: "rotation_row"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.RotationRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.RotationRow)
                    label: qsTr("Plane rotation")
                    unit: qsTr("deg")
                    minimum: -180
                    maximum: 180
                    reset_value: 0
                    show_keyframes: true
                    value: inspector.rotation_value
                    keyframe_state: inspector.sample.rotation_row
                    keyframe_enabled: inspector.playhead_inside
                    onChanged: value => inspector.apply_rotation(false, value)
                    onCommitted: value => inspector.apply_rotation(true, value)
                    onSet_easing: easing => inspector.ease_kf("rotation", easing, inspector.rotation_value, 0)
                    onToggle_keyframe: inspector.toggle_kf("rotation", inspector.sample.rotation_row.on_keyframe,
                                                           inspector.rotation_value, 0)
                }

                // Canvas alignment, shown but not offered.
                Item {
                    id: anchor_chips

                    readonly property var cells: inspector.line(TextInspectorLib.AnchorChipsLine)

                    objectName: "anchor_chips"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.AnchorChips)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.AnchorChips)
                    opacity: 0.55

                    Repeater {
                        model: [qsTr("|<"), qsTr("+"), qsTr(">|"), qsTr("T"), qsTr("B")]

                        TextChip {
                            required property string modelData
                            required property int index

                            objectName: "anchor_chip_" + index
                            x: inspector.cell_x(anchor_chips.cells, index)
                            caption: modelData
                            selected: index === 0
                            offered: false
                            opacity: 0.45
                        }
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerBlend)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerBlend)
                }

                TextSectionHeader {
                    objectName: "blend_header"
                    checked: true
                    title: qsTr("Blend ^")
                    action_text: qsTr("reset")
                    title_color: inspector.look.text_primary
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.BlendHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.BlendHeader)
                }

                SliderRow {
                    objectName: "opacity_row"
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.OpacityRow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.OpacityRow)
                    label: qsTr("Opacity")
                    unit: "%"
                    minimum: 0
                    maximum: 100
                    reset_value: 100
                    show_keyframes: true
                    value: inspector.opacity_value * 100
                    keyframe_state: inspector.sample.opacity_row
                    keyframe_enabled: inspector.playhead_inside
                    onChanged: value => inspector.apply_opacity(false, value)
                    onCommitted: value => inspector.apply_opacity(true, value)
                    onSet_easing: easing => inspector.ease_kf("opacity", easing, inspector.opacity_value, 0)
                    onToggle_keyframe: inspector.toggle_kf("opacity", inspector.sample.opacity_row.on_keyframe,
                                                           inspector.opacity_value, 0)
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerStroke)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerStroke)
                }

                TextSectionHeader {
                    objectName: "stroke_header"
                    title_offered: true
                    action_offered: inspector.stored.stroke_enabled
                    box_offered: true
                    checked: inspector.stored.stroke_enabled
                    onTitle_clicked: inspector.toggle_stroke()
                    onAction_clicked: inspector.reset_stroke()
                    title: qsTr("Stroke ^")
                    action_text: inspector.stored.stroke_enabled ? qsTr("reset") : ""
                    title_color: inspector.stored.stroke_enabled ? inspector.look.text_primary : inspector.look.text_secondary
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.StrokeHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.StrokeHeader)
                }

                Repeater {
                    objectName: "stroke_color"
                    model: inspector.stored.stroke_enabled ? 1 : 0

                    TextEffectColorRow {
                        objectName: "stroke_color_row"
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.StrokeColor)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.StrokeColor)
                        colour: inspector.stored.stroke_color
                        onColour_picked: colour => inspector.set_stroke_color(colour)
                    }
                }
                Repeater {
                    objectName: "stroke_width"
                    model: inspector.stored.stroke_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.StrokeWidth)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.StrokeWidth)
                        label: qsTr("Thickness")
                        unit: ""
                        minimum: 0
                        maximum: 40
                        reset_value: 6
                        value: inspector.stored.stroke_width
                        onCommitted: value => inspector.set_stroke_width(value)
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerBackground)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerBackground)
                }

                TextSectionHeader {
                    objectName: "background_header"
                    title_offered: true
                    action_offered: inspector.stored.background_enabled
                    box_offered: true
                    checked: inspector.stored.background_enabled
                    onTitle_clicked: inspector.toggle_background()
                    onAction_clicked: inspector.reset_background()
                    title: qsTr("Background ^")
                    action_text: inspector.stored.background_enabled ? qsTr("reset") : ""
                    title_color: inspector.stored.background_enabled ? inspector.look.text_primary : inspector.look.text_secondary
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.BackgroundHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.BackgroundHeader)
                }

                Repeater {
                    objectName: "background_color"
                    model: inspector.stored.background_enabled ? 1 : 0

                    TextEffectColorRow {
                        objectName: "background_color_row"
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.BackgroundColor)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.BackgroundColor)
                        colour: inspector.stored.background_color
                        onColour_picked: colour => inspector.set_background_color(colour)
                    }
                }
                Repeater {
                    objectName: "background_opacity"
                    model: inspector.stored.background_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.BackgroundOpacity)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.BackgroundOpacity)
                        label: qsTr("Opacity")
                        unit: "%"
                        minimum: 0
                        maximum: 100
                        reset_value: 100
                        value: inspector.stored.background_opacity * 100
                        onCommitted: value => inspector.set_background_opacity(value)
                    }
                }
                Repeater {
                    objectName: "background_radius"
                    model: inspector.stored.background_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.BackgroundRadius)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.BackgroundRadius)
                        label: qsTr("Rounded")
                        unit: "%"
                        minimum: 0
                        maximum: 100
                        reset_value: 0
                        value: inspector.stored.background_radius * 100
                        onCommitted: value => inspector.set_background_radius(value)
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerGlow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerGlow)
                }

                // Glow: shown with fixed values, not offered.
                TextSectionHeader {
                    objectName: "glow_header"
                    title: qsTr("Glow ^")
                    action_text: ""
                    title_color: inspector.look.text_secondary
                    opacity: 0.45
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.GlowHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.GlowHeader)
                }

                Item {
                    id: glow_tiles

                    readonly property var cells: inspector.line(TextInspectorLib.GlowTilesLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.GlowTiles)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.GlowTiles)

                    Repeater {
                        model: 2

                        Rectangle {
                            required property int index

                            objectName: "glow_tile_" + index
                            x: inspector.cell_x(glow_tiles.cells, index)
                            width: 78
                            height: 78
                            opacity: 0.45
                            radius: inspector.look.radius_md
                            color: "transparent"
                            border.width: index === 0 ? 2 : 0
                            border.color: inspector.look.accent

                            MorvaneText {
                                anchors.fill: parent
                                text: qsTr("Aa")
                                text_style: inspector.look.typography.display
                                color: inspector.look.text_secondary
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                            // Shown only: a click ends here.
                            MouseArea {
                                anchors.fill: parent
                            }
                        }
                    }
                }

                Item {
                    id: glow_intensity

                    readonly property var cells: inspector.line(TextInspectorLib.GlowValueLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.GlowIntensity)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.GlowIntensity)
                    opacity: 0.55

                    LabelCell {
                        x: inspector.cell_x(glow_intensity.cells, 0)
                        text: qsTr("Intensity")
                    }
                    Rectangle {
                        x: inspector.cell_x(glow_intensity.cells, 1)
                        width: inspector.cell_width(glow_intensity.cells, 1)
                        height: 28
                        opacity: 0.45
                        radius: inspector.look.radius_sm
                        color: Qt.rgba(1, 1, 1, 16 / 255)

                        MorvaneText {
                            x: inspector.look.space_sm
                            width: Math.max(parent.width - 2 * inspector.look.space_sm, 0)
                            height: 28
                            text: "30"
                            color: inspector.look.text_secondary
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                    }
                }
                Item {

                    id: glow_range

                    readonly property var cells: inspector.line(TextInspectorLib.GlowValueLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.GlowRange)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.GlowRange)
                    opacity: 0.55

                    LabelCell {
                        x: inspector.cell_x(glow_range.cells, 0)
                        text: qsTr("Range")
                    }
                    Rectangle {
                        x: inspector.cell_x(glow_range.cells, 1)
                        width: inspector.cell_width(glow_range.cells, 1)
                        height: 28
                        opacity: 0.45
                        radius: inspector.look.radius_sm
                        color: Qt.rgba(1, 1, 1, 16 / 255)

                        MorvaneText {
                            x: inspector.look.space_sm
                            width: Math.max(parent.width - 2 * inspector.look.space_sm, 0)
                            height: 28
                            text: "20"
                            color: inspector.look.text_secondary
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                    }
                }

                InspectorDivider {
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.DividerShadow)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.DividerShadow)
                }

                TextSectionHeader {
                    objectName: "shadow_header"
                    title_offered: true
                    action_offered: inspector.stored.shadow_enabled
                    box_offered: true
                    checked: inspector.stored.shadow_enabled
                    onTitle_clicked: inspector.toggle_shadow()
                    onAction_clicked: inspector.reset_shadow()
                    title: qsTr("Shadow ^")
                    action_text: inspector.stored.shadow_enabled ? qsTr("reset") : ""
                    title_color: inspector.stored.shadow_enabled ? inspector.look.text_primary : inspector.look.text_secondary
                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.ShadowHeader)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.ShadowHeader)
                }

                Repeater {
                    objectName: "shadow_color"
                    model: inspector.stored.shadow_enabled ? 1 : 0

                    TextEffectColorRow {
                        objectName: "shadow_color_row"
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.ShadowColor)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.ShadowColor)
                        colour: inspector.stored.shadow_color
                        onColour_picked: colour => inspector.set_shadow_color(colour)
                    }
                }
                Repeater {
                    objectName: "shadow_opacity"
                    model: inspector.stored.shadow_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.ShadowOpacity)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.ShadowOpacity)
                        label: qsTr("Opacity")
                        unit: "%"
                        minimum: 0
                        maximum: 100
                        reset_value: 90
                        value: inspector.stored.shadow_opacity * 100
                        onCommitted: value => inspector.set_shadow_opacity(value)
                    }
                }
                Repeater {
                    objectName: "shadow_blur"
                    model: inspector.stored.shadow_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.ShadowBlur)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.ShadowBlur)
                        label: qsTr("Blur")
                        unit: "%"
                        minimum: 0
                        maximum: 100
                        reset_value: 15
                        value: inspector.stored.shadow_blur * 100
                        onCommitted: value => inspector.set_shadow_blur(value)
                    }
                }
                Repeater {
                    objectName: "shadow_distance"
                    model: inspector.stored.shadow_enabled ? 1 : 0

                    EffectSlider {
                        x: inspector.row_x
                        y: inspector.slot_y(TextInspectorLib.ShadowDistance)
                        width: inspector.row_width
                        height: inspector.slot_height(TextInspectorLib.ShadowDistance)
                        label: qsTr("Distance")
                        unit: ""
                        minimum: 0
                        maximum: 50
                        reset_value: 5
                        value: inspector.stored.shadow_distance
                        onCommitted: value => inspector.set_shadow_distance(value)
                    }
                }

                // Saving a preset is not offered yet.
                Item {
                    id: save_row

                    readonly property var cells: inspector.line(TextInspectorLib.SavePresetLine)

                    x: inspector.row_x
                    y: inspector.slot_y(TextInspectorLib.SavePreset)
                    width: inspector.row_width
                    height: inspector.slot_height(TextInspectorLib.SavePreset)

                    Rectangle {
                        objectName: "save_preset"
                        x: inspector.cell_x(save_row.cells, 1)
                        width: 116
                        height: 28
                        opacity: 0.45
                        radius: inspector.look.radius_sm
                        color: inspector.look.accent

                        MorvaneText {
                            anchors.fill: parent
                            text: qsTr("Save as preset")
                            text_style: inspector.look.typography.ui
                            color: "#0a0a0a"
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        // Not offered: a click ends here.
                        MouseArea {
                            anchors.fill: parent
                        }
                    }
                }
            }
        }
    }
}
