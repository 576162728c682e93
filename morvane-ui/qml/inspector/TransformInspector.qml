import QtQuick
import QtQuick.Layouts
import Morvane

// Where the selected clip sits at the playhead: position, anchor point,
// scale, rotation and opacity, each with its keyframe control, and the Fit
// and Fill buttons. A drag previews the whole transform without an edit and
// its release commits it once; while a drag of this clip holds the preview
// (here or in the viewport) the rows follow the held values.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme

    readonly property transform_sample sample: InspectorBackend.sample_transform(section.clip_row, TimelineStore.playhead)
    readonly property bool live: PreviewStore.held_transform_active && PreviewStore.held_clip_id === section.clip_row.id
                                 && PreviewStore.held_transform.valid
    readonly property real position_x: live ? PreviewStore.held_transform.position_x : sample.position_x
    readonly property real position_y: live ? PreviewStore.held_transform.position_y : sample.position_y
    readonly property real anchor_x: live ? PreviewStore.held_transform.anchor_x : sample.anchor_x
    readonly property real anchor_y: live ? PreviewStore.held_transform.anchor_y : sample.anchor_y
    readonly property real scale_value: live ? PreviewStore.held_transform.scale : sample.scale
    readonly property real rotation_value: live ? PreviewStore.held_transform.rotation : sample.rotation
    readonly property real opacity_value: live ? PreviewStore.held_transform.opacity : sample.opacity
    readonly property bool playhead_inside: InspectorWidgetLib.playhead_in_clip(section.clip_row, TimelineStore.playhead)
    readonly property real canvas_width: EditorStore.project.sequence.canvas_width
    readonly property real canvas_height: EditorStore.project.sequence.canvas_height

    // The notice after a transform was stored on an animated clip. The
    // revision at creation counts as seen, so a new section shows none.
    readonly property int keyframe_epoch: EditorStore.transform_revision
    property int seen_epoch: 0
    property bool epoch_seen: false
    property bool toast_visible: false
    readonly property bool toast_running: toast_visible
    readonly property int toast_ms: 2500

    readonly property alias header: header
    readonly property alias title: title
    readonly property alias fit_button: fit_button
    readonly property alias fill_button: fill_button
    readonly property alias position_x_row: position_x_row
    readonly property alias position_y_row: position_y_row
    readonly property alias anchor_x_row: anchor_x_row
    readonly property alias anchor_y_row: anchor_y_row
    readonly property alias scale_row: scale_row
    readonly property alias rotation_row: rotation_row
    readonly property alias opacity_row: opacity_row
    readonly property alias toast_timer: toast_timer
    readonly property KeyframeToast keyframe_toast: toast_holder.item as KeyframeToast
    // What Fit and Fill each give up of their margins (down to the small
    // spacing) so that the header, notice included, fits the section: a row
    // wider than the section would widen every row past the inspector's edge.
    readonly property real header_overflow: title.implicitWidth
                                            + (keyframe_toast ? keyframe_toast.implicitWidth + look.space_sm : 0)
                                            + fit_button.button_width + fill_button.button_width + 3 * look.space_sm
                                            - section.width
    readonly property real button_squeeze: Math.min(Math.max(header_overflow / 2, 0),
                                                    2 * (look.space_lg - look.space_sm))

    function hide_toast() {
        section.toast_visible = false
    }

    function fit() {
        InspectorBackend.fit_clip(section.clip_row.id, false, TimelineStore.playhead)
    }

    function fill() {
        InspectorBackend.fit_clip(section.clip_row.id, true, TimelineStore.playhead)
    }

    // A live value while dragging (commit false), else the final one: an
    // edit unless all seven values match the sample, which ends the preview.
    function apply(commit: bool, position_x: real, position_y: real, anchor_x: real, anchor_y: real, scale: real,
                   rotation: real, opacity: real) {
        const clip_id = section.clip_row.id
        const tick = TimelineStore.playhead
        if (!commit) {
            // The slot is filled before it is marked active.
            PreviewStore.held_clip_id = clip_id
            PreviewStore.held_transform = PlacementRules.held_transform(position_x, position_y, anchor_x, anchor_y,
                                                                        scale, rotation, opacity)
            PreviewStore.held_transform_committed = false
            PreviewStore.held_transform_active = true
            EditorStore.on_preview_transform_overridden(clip_id, position_x, position_y, anchor_x, anchor_y, scale,
                                                        rotation, opacity, tick)
            return
        }
        if (PlacementRules.transform_unchanged(position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity,
                                               section.sample)) {
            if (PreviewStore.held_transform_active && PreviewStore.held_clip_id === clip_id)
                EditorStore.on_preview_override_cleared(tick)
            PreviewStore.held_transform_active = false
            PreviewStore.held_transform_committed = false
            return
        }
        EditorStore.on_clip_transform_committed(clip_id, position_x, position_y, anchor_x, anchor_y, scale, rotation,
                                                opacity, tick)
        // The rows keep the held values until the window root sees the edit
        // published and lets go of them.
        PreviewStore.held_transform_committed = true
    }

    // Moving the anchor also moves the position, so the clip stays where it
    // is on the canvas.
    function apply_anchor(commit: bool, anchor_x: real, anchor_y: real) {
        const scale = section.scale_value
        const rotation = section.rotation_value
        const position = InspectorBackend.compensate_anchor_position(section.clip_row, EditorStore.project.sequence,
                                                                     TimelineStore.playhead, anchor_x, anchor_y,
                                                                     scale, rotation)
        section.apply(commit, position.x, position.y, anchor_x, anchor_y, scale, rotation, section.opacity_value)
    }

    function toggle_kf(key: string, keyed: bool, a: real, b: real) {
        if (keyed)
            InspectorBackend.remove_param_keyframe(section.clip_row.id, key, TimelineStore.playhead)
        else
            InspectorBackend.set_param_keyframe(section.clip_row.id, key, TimelineStore.playhead, a, b, 0)
    }

    function ease_kf(key: string, easing: int, a: real, b: real) {
        InspectorBackend.set_param_keyframe(section.clip_row.id, key, TimelineStore.playhead, a, b, easing)
    }

    implicitHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    Layout.minimumHeight: column.implicitHeight
    Layout.maximumHeight: column.implicitHeight

    // The binding's first value also reports a change: only later ones count.
    onKeyframe_epochChanged: {
        if (section.epoch_seen && section.keyframe_epoch !== section.seen_epoch)
            section.toast_visible = true
        section.seen_epoch = section.keyframe_epoch
    }
    Component.onCompleted: {
        section.seen_epoch = section.keyframe_epoch
        section.epoch_seen = true
    }

    // Started and stopped only by its running condition: a further commit
    // while the notice shows does not prolong it.
    Timer {
        id: toast_timer

        interval: section.toast_ms
        running: section.toast_running
        onTriggered: section.hide_toast()
    }

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_lg

        RowLayout {
            id: header

            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26
            spacing: section.look.space_sm

            MorvaneText {
                id: title

                objectName: "title"
                Layout.preferredHeight: 26
                Layout.preferredWidth: implicitWidth
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Transform ^")
                color: section.look.text_primary
                text_style: section.look.typography.body_strong
            }
            Loader {
                id: toast_holder

                active: section.toast_visible
                visible: active
                Layout.preferredWidth: item ? (item as Item).implicitWidth : 0
                Layout.preferredHeight: 26
                Layout.alignment: Qt.AlignTop
                sourceComponent: KeyframeToast {}
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 0
            }
            OutlineButton {
                id: fit_button

                objectName: "fit_button"
                Layout.preferredWidth: button_width - section.button_squeeze
                Layout.minimumWidth: button_width - section.button_squeeze
                Layout.maximumWidth: button_width - section.button_squeeze
                Layout.preferredHeight: 26
                label: qsTr("Fit")
                onClicked: section.fit()
            }
            OutlineButton {
                id: fill_button

                objectName: "fill_button"
                Layout.preferredWidth: button_width - section.button_squeeze
                Layout.minimumWidth: button_width - section.button_squeeze
                Layout.maximumWidth: button_width - section.button_squeeze
                Layout.preferredHeight: 26
                label: qsTr("Fill")
                onClicked: section.fill()
            }
        }

        SliderRow {
            id: position_x_row

            objectName: "position_x_row"
            Layout.fillWidth: true
            label: qsTr("Position X")
            unit: "px"
            value: section.position_x * section.canvas_width
            minimum: -section.canvas_width
            maximum: section.canvas_width
            reset_value: 0
            show_keyframes: true
            keyframe_state: section.sample.position_row
            keeps_shown_value: section.sample.position_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply(false, v / EditorStore.project.sequence.canvas_width, section.position_y,
                                          section.anchor_x, section.anchor_y, section.scale_value,
                                          section.rotation_value, section.opacity_value)
            onCommitted: v => section.apply(true, v / EditorStore.project.sequence.canvas_width, section.position_y,
                                            section.anchor_x, section.anchor_y, section.scale_value,
                                            section.rotation_value, section.opacity_value)
            onToggle_keyframe: section.toggle_kf("position", section.sample.position_row.on_keyframe,
                                                 section.position_x, section.position_y)
            onSet_easing: easing => section.ease_kf("position", easing, section.position_x, section.position_y)
        }

        SliderRow {
            id: position_y_row

            objectName: "position_y_row"
            Layout.fillWidth: true
            label: qsTr("Position Y")
            unit: "px"
            value: section.position_y * section.canvas_height
            minimum: -section.canvas_height
            maximum: section.canvas_height
            reset_value: 0
            show_keyframes: true
            keyframe_state: section.sample.position_row
            keeps_shown_value: section.sample.position_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply(false, section.position_x, v / EditorStore.project.sequence.canvas_height,
                                          section.anchor_x, section.anchor_y, section.scale_value,
                                          section.rotation_value, section.opacity_value)
            onCommitted: v => section.apply(true, section.position_x, v / EditorStore.project.sequence.canvas_height,
                                            section.anchor_x, section.anchor_y, section.scale_value,
                                            section.rotation_value, section.opacity_value)
            onToggle_keyframe: section.toggle_kf("position", section.sample.position_row.on_keyframe,
                                                 section.position_x, section.position_y)
            onSet_easing: easing => section.ease_kf("position", easing, section.position_x, section.position_y)
        }

        SliderRow {
            id: anchor_x_row

            objectName: "anchor_x_row"
            Layout.fillWidth: true
            label: qsTr("Anchor X")
            unit: "%"
            value: section.anchor_x * 100
            minimum: 0
            maximum: 100
            reset_value: 50
            show_keyframes: true
            keyframe_state: section.sample.anchor_row
            keeps_shown_value: section.sample.anchor_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply_anchor(false, v / 100, section.anchor_y)
            onCommitted: v => section.apply_anchor(true, v / 100, section.anchor_y)
            onToggle_keyframe: section.toggle_kf("anchor", section.sample.anchor_row.on_keyframe, section.anchor_x,
                                                 section.anchor_y)
            onSet_easing: easing => section.ease_kf("anchor", easing, section.anchor_x, section.anchor_y)
        }

        SliderRow {
            id: anchor_y_row

            objectName: "anchor_y_row"
            Layout.fillWidth: true
            label: qsTr("Anchor Y")
            unit: "%"
            value: section.anchor_y * 100
            minimum: 0
            maximum: 100
            reset_value: 50
            show_keyframes: true
            keyframe_state: section.sample.anchor_row
            keeps_shown_value: section.sample.anchor_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply_anchor(false, section.anchor_x, v / 100)
            onCommitted: v => section.apply_anchor(true, section.anchor_x, v / 100)
            onToggle_keyframe: section.toggle_kf("anchor", section.sample.anchor_row.on_keyframe, section.anchor_x,
                                                 section.anchor_y)
            onSet_easing: easing => section.ease_kf("anchor", easing, section.anchor_x, section.anchor_y)
        }

        SliderRow {
            id: scale_row

            objectName: "scale_row"
            Layout.fillWidth: true
            label: qsTr("Scale")
            unit: "%"
            value: section.scale_value * 100
            minimum: 1
            maximum: 400
            reset_value: 100
            show_keyframes: true
            keyframe_state: section.sample.scale_row
            keeps_shown_value: section.sample.scale_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply(false, section.position_x, section.position_y, section.anchor_x,
                                          section.anchor_y, PlacementRules.scale_factor(v), section.rotation_value,
                                          section.opacity_value)
            onCommitted: v => section.apply(true, section.position_x, section.position_y, section.anchor_x,
                                            section.anchor_y, PlacementRules.scale_factor(v), section.rotation_value,
                                            section.opacity_value)
            onToggle_keyframe: section.toggle_kf("scale", section.sample.scale_row.on_keyframe, section.scale_value, 0)
            onSet_easing: easing => section.ease_kf("scale", easing, section.scale_value, 0)
        }

        SliderRow {
            id: rotation_row

            objectName: "rotation_row"
            Layout.fillWidth: true
            label: qsTr("Rotation")
            unit: "°"
            value: section.rotation_value
            minimum: -180
            maximum: 180
            reset_value: 0
            show_keyframes: true
            keyframe_state: section.sample.rotation_row
            keeps_shown_value: section.sample.rotation_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply(false, section.position_x, section.position_y, section.anchor_x,
                                          section.anchor_y, section.scale_value, v, section.opacity_value)
            onCommitted: v => section.apply(true, section.position_x, section.position_y, section.anchor_x,
                                            section.anchor_y, section.scale_value, v, section.opacity_value)
            onToggle_keyframe: section.toggle_kf("rotation", section.sample.rotation_row.on_keyframe,
                                                 section.rotation_value, 0)
            onSet_easing: easing => section.ease_kf("rotation", easing, section.rotation_value, 0)
        }

        SliderRow {
            id: opacity_row

            objectName: "opacity_row"
            Layout.fillWidth: true
            label: qsTr("Opacity")
            unit: "%"
            value: section.opacity_value * 100
            minimum: 0
            maximum: 100
            reset_value: 100
            show_keyframes: true
            keyframe_state: section.sample.opacity_row
            keeps_shown_value: section.sample.opacity_row.animated
            keyframe_enabled: section.playhead_inside
            onChanged: v => section.apply(false, section.position_x, section.position_y, section.anchor_x,
                                          section.anchor_y, section.scale_value, section.rotation_value,
                                          PlacementRules.opacity_fraction(v))
            onCommitted: v => section.apply(true, section.position_x, section.position_y, section.anchor_x,
                                            section.anchor_y, section.scale_value, section.rotation_value,
                                            PlacementRules.opacity_fraction(v))
            onToggle_keyframe: section.toggle_kf("opacity", section.sample.opacity_row.on_keyframe,
                                                 section.opacity_value, 0)
            onSet_easing: easing => section.ease_kf("opacity", easing, section.opacity_value, 0)
        }
    }
}
