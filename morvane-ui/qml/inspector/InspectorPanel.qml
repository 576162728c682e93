import QtQuick
import Qt5Compat.GraphicalEffects
import Morvane

// The inspector column's content: exactly one inspector, chosen from the
// timeline selection. The selected clip is resolved once here so the choice
// rests on its track's kind. Each inspector is created when its condition
// turns true and destroyed with all its state when it turns false; a new
// clip of the same kind keeps the instance.
Item {
    id: panel

    // The rows of the project inspector, handed on unchanged.
    property var project_fields: []

    readonly property bool has_selection: TimelineStore.primary_clip_id !== ""
    // Resolved even while nothing is selected; the conditions then ignore it.
    readonly property selected_clip_info selection_info: InspectorBackend.resolve_selection(
                                                             EditorStore.project.sequence,
                                                             TimelineStore.primary_track_id,
                                                             TimelineStore.primary_clip_id)
    readonly property bool text_selected: has_selection && selection_info.valid && selection_info.track_kind === 2

    readonly property bool shows_project: !has_selection
    readonly property bool shows_missing: has_selection && !selection_info.valid
    readonly property bool shows_text: text_selected
    readonly property bool shows_visual: has_selection && selection_info.valid && selection_info.track_kind !== 1
                                         && selection_info.track_kind !== 2
    readonly property bool shows_audio: has_selection && selection_info.valid && selection_info.track_kind === 1

    // The column's rounded corners clip the inspectors too, so a header or
    // footer strip does not square them off. The mask needs shaders; the
    // software renderer keeps the plain rectangular clip of the frame.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: OpacityMask {
        id: corner_mask

        maskSource: Rectangle {
            width: corner_mask.width
            height: corner_mask.height
            radius: AppStore.theme.radius_md
        }
    }

    readonly property alias project_inspector: project_inspector
    readonly property alias missing_selection_inspector: missing_selection_inspector
    readonly property alias text_inspector: text_inspector
    readonly property alias visual_clip_inspector: visual_clip_inspector
    readonly property alias audio_clip_inspector: audio_clip_inspector

    Loader {
        id: project_inspector

        objectName: "project_inspector"
        anchors.fill: parent
        active: panel.shows_project
        sourceComponent: ProjectInspector {}
        onLoaded: (item as ProjectInspector).fields = Qt.binding(() => panel.project_fields)
    }
    Loader {
        id: missing_selection_inspector

        objectName: "missing_selection_inspector"
        anchors.fill: parent
        active: panel.shows_missing
        sourceComponent: MissingSelectionInspector {}
    }
    // The clip inspectors: empty until each is built.
    Loader {
        id: text_inspector

        objectName: "text_inspector"
        anchors.fill: parent
        active: panel.shows_text
        sourceComponent: TextInspector {}
        // Another text clip rebinds these; the instance and its state stay.
        onLoaded: {
            const inspector = item as TextInspector
            inspector.clip_row = Qt.binding(() => panel.selection_info.clip)
            inspector.selected_id = Qt.binding(() => TimelineStore.primary_track_id)
        }
    }
    Loader {
        id: visual_clip_inspector

        objectName: "visual_clip_inspector"
        anchors.fill: parent
        active: panel.shows_visual
        sourceComponent: VisualClipInspector {}
        onLoaded: (item as VisualClipInspector).clip_row = Qt.binding(() => panel.selection_info.clip)
    }
    Loader {
        id: audio_clip_inspector

        objectName: "audio_clip_inspector"
        anchors.fill: parent
        active: panel.shows_audio
        sourceComponent: AudioClipInspector {}
        onLoaded: (item as AudioClipInspector).clip_row = Qt.binding(() => panel.selection_info.clip)
    }
}
