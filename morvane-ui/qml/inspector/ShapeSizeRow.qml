import QtQuick
import Morvane

// One dimension of a shape clip's size in canvas pixels. Dragging previews
// the new size without an edit; the final value is one edit, or, when it is
// the size the clip already has, only drops the preview. The other dimension
// is always the clip's committed one, never the other row's live value.
SliderRow {
    id: row

    property clip_row clip_row
    // The Height row; otherwise the Width row.
    property bool edits_height: false
    readonly property real current: edits_height ? clip_row.shape_height : clip_row.shape_width

    function preview(v: real) {
        if (row.edits_height)
            InspectorBackend.preview_shape_generator(row.clip_row.id, row.clip_row.shape_width, v, TimelineStore.playhead)
        else
            InspectorBackend.preview_shape_generator(row.clip_row.id, v, row.clip_row.shape_height, TimelineStore.playhead)
    }

    function commit(v: real) {
        if (InspectorWidgetLib.same_value(v, row.current))
            InspectorBackend.clear_shape_generator(TimelineStore.playhead)
        else if (row.edits_height)
            InspectorBackend.set_shape_generator(row.clip_row.id, row.clip_row.shape_width, v)
        else
            InspectorBackend.set_shape_generator(row.clip_row.id, v, row.clip_row.shape_height)
    }

    label: edits_height ? qsTr("Height") : qsTr("Width")
    unit: "px"
    minimum: 8
    maximum: 1920
    step: 1
    decimals: 0
    reset_value: 200
    value: current
    onChanged: v => row.preview(v)
    onCommitted: v => row.commit(v)
}
