import QtQuick
import QtQuick.Layouts
import Morvane

// The sound of the selected clip: its volume (a constant gain, or a keyframe
// at the playhead once the volume is animated), its fades, noise reduction,
// ducking under a voice track and beat detection. It keeps nothing between
// edits: every value is read from the clip row and the playhead, and every
// edit goes to the backend and comes back as a new row.
Item {
    id: section

    property clip_row clip_row
    readonly property theme look: AppStore.theme

    // The volume is shown in percent; the backend works with linear gain.
    readonly property audio_sample volume_sample: InspectorBackend.sample_audio(section.clip_row, TimelineStore.playhead)
    readonly property bool playhead_in_clip: InspectorWidgetLib.playhead_in_clip(section.clip_row, TimelineStore.playhead)
    readonly property real fade_limit: InspectorWidgetLib.fade_limit(section.clip_row)
    readonly property int beat_count: section.clip_row.beats.length
    readonly property string beat_button_text: section.beat_count > 0 ? qsTr("Re-detect beats") : qsTr("Detect beats")
    readonly property bool can_duck: InspectorBackend.can_duck_under_voice(EditorStore.project.sequence,
                                                                           TimelineStore.primary_track_id)

    readonly property alias header: header
    readonly property alias volume_row: volume_row
    readonly property alias fade_in_row: fade_in_row
    readonly property alias fade_out_row: fade_out_row
    readonly property alias noise_row: noise_row
    readonly property alias noise_box: noise_box
    readonly property alias duck_row: duck_row
    readonly property alias beat_row: beat_row
    readonly property alias beat_button: beat_button
    readonly property Item clear_beats_button: clear_holder.item as Item
    readonly property Item beat_count_text: count_holder.item as Item

    function detect_beats() {
        InspectorBackend.detect_beats(section.clip_row.id)
    }

    function clear_beats() {
        InspectorBackend.clear_beats(section.clip_row.id)
    }

    function duck_under_voice() {
        InspectorBackend.duck_under_voice(section.clip_row.id)
    }

    function commit_volume(percent: real) {
        const gain = percent / 100
        if (section.volume_sample.volume_row.animated) {
            // The keyframe goes where the shown value was read: the playhead,
            // or the clip's nearest frame while the playhead is off the clip
            // (as a typed transform does), so nothing typed is lost.
            const start = section.clip_row.timeline.start.value
            const last = start + Math.max(section.clip_row.timeline.duration.value - 1, 0)
            const tick = Math.min(Math.max(TimelineStore.playhead, start), last)
            InspectorBackend.set_param_keyframe(section.clip_row.id, "volume", tick, gain, 0, 0)
        } else {
            InspectorBackend.set_clip_audio(section.clip_row.id, gain, section.clip_row.fade_in, section.clip_row.fade_out)
        }
    }

    function toggle_volume_keyframe() {
        if (section.volume_sample.volume_row.on_keyframe)
            InspectorBackend.remove_param_keyframe(section.clip_row.id, "volume", TimelineStore.playhead)
        else
            // The sampled gain, so adding a keyframe never changes what is heard.
            InspectorBackend.set_param_keyframe(section.clip_row.id, "volume", TimelineStore.playhead,
                                                section.volume_sample.volume, 0, 0)
    }

    function set_volume_easing(easing: int) {
        InspectorBackend.set_param_keyframe(section.clip_row.id, "volume", TimelineStore.playhead,
                                            section.volume_sample.volume, 0, easing)
    }

    implicitHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    Layout.minimumHeight: column.implicitHeight
    Layout.maximumHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: section.width
        spacing: section.look.space_lg

        // A title, not a control: neither text reacts to the pointer.
        RowLayout {
            id: header

            objectName: "header"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            Layout.minimumHeight: 24
            Layout.maximumHeight: 24
            spacing: section.look.space_sm

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                MorvaneText {
                    objectName: "title"
                    height: 24
                    text: qsTr("Audio ^")
                    color: section.look.text_primary
                    text_style: section.look.typography.body_strong
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                Layout.fillHeight: true
                Layout.preferredWidth: reset_caption.implicitWidth + section.look.space_sm

                MorvaneText {
                    id: reset_caption

                    objectName: "reset"
                    width: parent.width
                    y: (24 - height) / 2
                    text: qsTr("reset")
                    color: section.look.text_dim
                    text_style: section.look.typography.caption
                    horizontalAlignment: Text.AlignRight
                }
            }
        }

        SliderRow {
            id: volume_row

            objectName: "volume_row"
            Layout.fillWidth: true
            label: qsTr("Volume")
            minimum: 0
            maximum: 200
            unit: "%"
            reset_value: 100
            value: section.volume_sample.volume * 100
            show_keyframes: true
            keyframe_state: section.volume_sample.volume_row
            keyframe_enabled: section.playhead_in_clip
            onCommitted: (v) => section.commit_volume(v)
            onToggle_keyframe: section.toggle_volume_keyframe()
            onSet_easing: (easing) => section.set_volume_easing(easing)
        }

        SliderRow {
            id: fade_in_row

            objectName: "fade_in_row"
            Layout.fillWidth: true
            label: qsTr("Fade in")
            minimum: 0
            maximum: section.fade_limit
            step: 0.1
            // Hundredths, so that a fade of a frame or two does not read as none.
            decimals: 2
            unit: "s"
            value: section.clip_row.fade_in
            onCommitted: (v) => InspectorBackend.set_clip_fades(section.clip_row.id, v, section.clip_row.fade_out)
        }

        SliderRow {
            id: fade_out_row

            objectName: "fade_out_row"
            Layout.fillWidth: true
            label: qsTr("Fade out")
            minimum: 0
            maximum: section.fade_limit
            step: 0.1
            decimals: 2
            unit: "s"
            value: section.clip_row.fade_out
            onCommitted: (v) => InspectorBackend.set_clip_fades(section.clip_row.id, section.clip_row.fade_in, v)
        }

        RowLayout {
            id: noise_row

            objectName: "noise_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            Layout.minimumHeight: 28
            Layout.maximumHeight: 28
            spacing: section.look.space_md

            LabelCell {
                Layout.preferredWidth: 96
                text: qsTr("Reduce noise")
            }
            // The filled box is the "on" state; there is no check mark.
            Rectangle {
                id: noise_box

                objectName: "noise_box"
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Layout.alignment: Qt.AlignVCenter
                radius: 3
                border.width: 1
                color: section.clip_row.denoise ? section.look.accent : Qt.rgba(1, 1, 1, 0x14 / 255)
                border.color: section.clip_row.denoise ? section.look.accent : Qt.rgba(1, 1, 1, 0x2F / 255)

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        InspectorBackend.set_denoise(section.clip_row.id, !section.clip_row.denoise)
                        AppState.focus_request += 1
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        // Only while another audio track is a voice to duck under. The
        // conditional parts are wired when loaded: components here cannot
        // reach the section's ids in Qt 6.4 once it sits in a loader itself.
        Loader {
            id: duck_row

            objectName: "duck_row"
            active: section.can_duck
            visible: active
            // As wide as its button: the button never stretches.
            Layout.alignment: Qt.AlignLeft
            Layout.preferredWidth: item ? (item as DialogButton).button_width : 0
            Layout.preferredHeight: 26
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26

            sourceComponent: DialogButton {
                objectName: "duck_button"
                text: qsTr("Duck under voice")
            }
            onLoaded: (item as DialogButton).clicked.connect(section.duck_under_voice)
        }

        RowLayout {
            id: beat_row

            objectName: "beat_row"
            Layout.fillWidth: true
            Layout.preferredHeight: 26
            Layout.minimumHeight: 26
            Layout.maximumHeight: 26
            spacing: section.look.space_sm

            DialogButton {
                id: beat_button

                objectName: "beat_button"
                Layout.alignment: Qt.AlignTop
                text: section.beat_button_text
                onClicked: section.detect_beats()
            }
            Loader {
                id: clear_holder

                active: section.beat_count > 0
                visible: active
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: item ? (item as DialogButton).button_width : 0
                Layout.preferredHeight: 26

                sourceComponent: DialogButton {
                    objectName: "clear_beats_button"
                    text: qsTr("Clear")
                }
                onLoaded: (item as DialogButton).clicked.connect(section.clear_beats)
            }
            Loader {
                id: count_holder

                active: section.beat_count > 0
                visible: active
                Layout.fillHeight: true
                Layout.preferredWidth: item ? (item as Item).implicitWidth : 0

                sourceComponent: Text {
                    objectName: "beat_count_text"
                    textFormat: Text.PlainText
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignLeft
                }
                onLoaded: {
                    const count = item as Text
                    count.text = Qt.binding(() => section.beat_count + qsTr(" beats"))
                    count.color = Qt.binding(() => section.look.text_dim)
                    count.font.pixelSize = Qt.binding(() => section.look.typography.ui.size)
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }
}
