#pragma once
// The records the program answers the interface's questions with, and the
// small rows of the global lists. Plain value types: every field is a QML
// property, a default-constructed record is the zero value a callback
// answers while no handler is installed.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {

// One effect or transition the library offers.
struct CatalogEntry {
    Q_GADGET
    QML_VALUE_TYPE(catalog_entry)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString id;
    QString label;

    friend bool operator==(const CatalogEntry&, const CatalogEntry&) = default;
};

// One transcript row of the assistant: its kind ("user", "assistant", "action", "status", "applied", "error") and text.
struct AgentEntry {
    Q_GADGET
    QML_VALUE_TYPE(agent_entry)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString kind;
    QString text;

    friend bool operator==(const AgentEntry&, const AgentEntry&) = default;
};

// Where a clip start lands after snapping.
struct SnapResult {
    Q_GADGET
    QML_VALUE_TYPE(snap_result)
    Q_PROPERTY(int snap_tick MEMBER snap_tick)
    Q_PROPERTY(int start MEMBER start)
    Q_PROPERTY(bool has_snap MEMBER has_snap)

public:
    int snap_tick = 0;
    int start = 0;
    bool has_snap = false;

    friend bool operator==(const SnapResult&, const SnapResult&) = default;
};

// Where a dragged clip would land.
struct ClipDragResolution {
    Q_GADGET
    QML_VALUE_TYPE(clip_drag_resolution)
    Q_PROPERTY(QString track_id MEMBER track_id)
    Q_PROPERTY(int insert_at MEMBER insert_at)
    Q_PROPERTY(int length MEMBER length)
    Q_PROPERTY(int new_start MEMBER new_start)
    Q_PROPERTY(int snap_tick MEMBER snap_tick)
    Q_PROPERTY(int track_index MEMBER track_index)
    Q_PROPERTY(bool has_snap MEMBER has_snap)
    Q_PROPERTY(bool insert MEMBER insert)
    Q_PROPERTY(bool new_track MEMBER new_track)
    Q_PROPERTY(bool unchanged MEMBER unchanged)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    QString track_id;
    int insert_at = 0;
    int length = 0;
    int new_start = 0;
    int snap_tick = 0;
    int track_index = 0;
    bool has_snap = false;
    bool insert = false;
    bool new_track = false;
    bool unchanged = false;
    bool valid = false;

    friend bool operator==(const ClipDragResolution&, const ClipDragResolution&) = default;
};

// Where a library item dropped on the timeline would land.
struct LibraryDropResolution {
    Q_GADGET
    QML_VALUE_TYPE(library_drop_resolution)
    Q_PROPERTY(QString track_id MEMBER track_id)
    Q_PROPERTY(int insert_at MEMBER insert_at)
    Q_PROPERTY(int new_start MEMBER new_start)
    Q_PROPERTY(int snap_tick MEMBER snap_tick)
    Q_PROPERTY(int track_index MEMBER track_index)
    Q_PROPERTY(bool has_snap MEMBER has_snap)
    Q_PROPERTY(bool insert MEMBER insert)

public:
    QString track_id;
    int insert_at = 0;
    int new_start = 0;
    int snap_tick = 0;
    int track_index = 0;
    bool has_snap = false;
    bool insert = false;

    friend bool operator==(const LibraryDropResolution&, const LibraryDropResolution&) = default;
};

// The outline of one clip moved along in a group drag or trim.
struct GroupGhost {
    Q_GADGET
    QML_VALUE_TYPE(group_ghost)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(int duration MEMBER duration)
    Q_PROPERTY(int row MEMBER row)
    Q_PROPERTY(int start MEMBER start)

public:
    QColor color;
    int duration = 0;
    int row = 0;
    int start = 0;

    friend bool operator==(const GroupGhost&, const GroupGhost&) = default;
};

// The clip's edges after a trim gesture; `ghosts` holds GroupGhost values.
struct ClipTrimResolution {
    Q_GADGET
    QML_VALUE_TYPE(clip_trim_resolution)
    Q_PROPERTY(QVariantList ghosts MEMBER ghosts)
    Q_PROPERTY(int length MEMBER length)
    Q_PROPERTY(int new_start MEMBER new_start)
    Q_PROPERTY(int snap_tick MEMBER snap_tick)
    Q_PROPERTY(bool has_snap MEMBER has_snap)
    Q_PROPERTY(bool unchanged MEMBER unchanged)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    QVariantList ghosts;
    int length = 0;
    int new_start = 0;
    int snap_tick = 0;
    bool has_snap = false;
    bool unchanged = false;
    bool valid = false;

    friend bool operator==(const ClipTrimResolution&, const ClipTrimResolution&) = default;
};

// One clip's new place in a group move.
struct ClipMove {
    Q_GADGET
    QML_VALUE_TYPE(clip_move)
    Q_PROPERTY(QString clip_id MEMBER clip_id)
    Q_PROPERTY(QString track_id MEMBER track_id)
    Q_PROPERTY(int start MEMBER start)

public:
    QString clip_id;
    QString track_id;
    int start = 0;

    friend bool operator==(const ClipMove&, const ClipMove&) = default;
};

// Where a dragged selection would land; `ghosts` holds GroupGhost values, `moves` ClipMove values.
struct GroupDragResolution {
    Q_GADGET
    QML_VALUE_TYPE(group_drag_resolution)
    Q_PROPERTY(QVariantList ghosts MEMBER ghosts)
    Q_PROPERTY(QVariantList moves MEMBER moves)
    Q_PROPERTY(int delta MEMBER delta)
    Q_PROPERTY(int row_delta MEMBER row_delta)
    Q_PROPERTY(int snap_tick MEMBER snap_tick)
    Q_PROPERTY(bool has_snap MEMBER has_snap)
    Q_PROPERTY(bool unchanged MEMBER unchanged)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    QVariantList ghosts;
    QVariantList moves;
    int delta = 0;
    int row_delta = 0;
    int snap_tick = 0;
    bool has_snap = false;
    bool unchanged = false;
    bool valid = false;

    friend bool operator==(const GroupDragResolution&, const GroupDragResolution&) = default;
};

// A new selection: the clip ids, the primary clip and its track.
struct SelectionUpdate {
    Q_GADGET
    QML_VALUE_TYPE(selection_update)
    Q_PROPERTY(QStringList ids MEMBER ids)
    Q_PROPERTY(QString primary MEMBER primary)
    Q_PROPERTY(QString primary_track MEMBER primary_track)

public:
    QStringList ids;
    QString primary;
    QString primary_track;

    friend bool operator==(const SelectionUpdate&, const SelectionUpdate&) = default;
};

// One mark of the timeline ruler.
struct RulerTick {
    Q_GADGET
    QML_VALUE_TYPE(ruler_tick)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(bool major MEMBER major)

public:
    QString label;
    float x = 0.0f;
    bool major = false;

    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

// The length of a sequence in ticks at its rate.
struct SequenceDuration {
    Q_GADGET
    QML_VALUE_TYPE(sequence_duration)
    Q_PROPERTY(int rate_den MEMBER rate_den)
    Q_PROPERTY(int rate_num MEMBER rate_num)
    Q_PROPERTY(int ticks MEMBER ticks)

public:
    int rate_den = 0;
    int rate_num = 0;
    int ticks = 0;

    friend bool operator==(const SequenceDuration&, const SequenceDuration&) = default;
};

// The preview's zoom and pan after a view change.
struct PreviewView {
    Q_GADGET
    QML_VALUE_TYPE(preview_view)
    Q_PROPERTY(float pan_x MEMBER pan_x)
    Q_PROPERTY(float pan_y MEMBER pan_y)
    Q_PROPERTY(float zoom MEMBER zoom)

public:
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    float zoom = 0.0f;

    friend bool operator==(const PreviewView&, const PreviewView&) = default;
};

// The clip under the pointer in the preview; both ids empty when none is.
struct PreviewHit {
    Q_GADGET
    QML_VALUE_TYPE(preview_hit)
    Q_PROPERTY(QString clip_id MEMBER clip_id)
    Q_PROPERTY(QString track_id MEMBER track_id)

public:
    QString clip_id;
    QString track_id;

    friend bool operator==(const PreviewHit&, const PreviewHit&) = default;
};

// The selected clip's outline in viewport pixels: the anchor, the rotation handle and the corners from top-left clockwise.
struct PreviewSelectionBox {
    Q_GADGET
    QML_VALUE_TYPE(preview_selection_box)
    Q_PROPERTY(float anchor_x MEMBER anchor_x)
    Q_PROPERTY(float anchor_y MEMBER anchor_y)
    Q_PROPERTY(float handle_x MEMBER handle_x)
    Q_PROPERTY(float handle_y MEMBER handle_y)
    Q_PROPERTY(float x1 MEMBER x1)
    Q_PROPERTY(float x2 MEMBER x2)
    Q_PROPERTY(float x3 MEMBER x3)
    Q_PROPERTY(float x4 MEMBER x4)
    Q_PROPERTY(float y1 MEMBER y1)
    Q_PROPERTY(float y2 MEMBER y2)
    Q_PROPERTY(float y3 MEMBER y3)
    Q_PROPERTY(float y4 MEMBER y4)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float handle_x = 0.0f;
    float handle_y = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float x3 = 0.0f;
    float x4 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    bool valid = false;

    friend bool operator==(const PreviewSelectionBox&, const PreviewSelectionBox&) = default;
};

// The transform a preview gesture gives the clip.
struct PreviewDragResolution {
    Q_GADGET
    QML_VALUE_TYPE(preview_drag_resolution)
    Q_PROPERTY(float anchor_x MEMBER anchor_x)
    Q_PROPERTY(float anchor_y MEMBER anchor_y)
    Q_PROPERTY(float center_x MEMBER center_x)
    Q_PROPERTY(float center_y MEMBER center_y)
    Q_PROPERTY(float opacity MEMBER opacity)
    Q_PROPERTY(float position_x MEMBER position_x)
    Q_PROPERTY(float position_y MEMBER position_y)
    Q_PROPERTY(float rotation MEMBER rotation)
    Q_PROPERTY(float scale MEMBER scale)
    Q_PROPERTY(bool changed MEMBER changed)
    Q_PROPERTY(bool snap_h MEMBER snap_h)
    Q_PROPERTY(bool snap_v MEMBER snap_v)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float center_x = 0.0f;
    float center_y = 0.0f;
    float opacity = 0.0f;
    float position_x = 0.0f;
    float position_y = 0.0f;
    float rotation = 0.0f;
    float scale = 0.0f;
    bool changed = false;
    bool snap_h = false;
    bool snap_v = false;
    bool valid = false;

    friend bool operator==(const PreviewDragResolution&, const PreviewDragResolution&) = default;
};

// The keyframe state of one parameter at the playhead.
struct ParamRowState {
    Q_GADGET
    QML_VALUE_TYPE(param_row_state)
    Q_PROPERTY(int easing MEMBER easing)
    Q_PROPERTY(int next_tick MEMBER next_tick)
    Q_PROPERTY(int prev_tick MEMBER prev_tick)
    Q_PROPERTY(bool animated MEMBER animated)
    Q_PROPERTY(bool on_keyframe MEMBER on_keyframe)

public:
    int easing = 0;
    int next_tick = 0;
    int prev_tick = 0;
    bool animated = false;
    bool on_keyframe = false;

    friend bool operator==(const ParamRowState&, const ParamRowState&) = default;
};

// The selected clip as stored, with its track's kind (a TrackKind value).
struct SelectedClipInfo {
    Q_GADGET
    QML_VALUE_TYPE(selected_clip_info)
    Q_PROPERTY(morvane::ui::qt::ClipRow clip MEMBER clip)
    Q_PROPERTY(int track_kind MEMBER track_kind)
    Q_PROPERTY(bool valid MEMBER valid)

public:
    morvane::ui::qt::ClipRow clip;
    int track_kind = 0;
    bool valid = false;

    friend bool operator==(const SelectedClipInfo&, const SelectedClipInfo&) = default;
};

// A clip's transform at the playhead with the keyframe state of each parameter.
struct TransformSample {
    Q_GADGET
    QML_VALUE_TYPE(transform_sample)
    Q_PROPERTY(float anchor_x MEMBER anchor_x)
    Q_PROPERTY(float anchor_y MEMBER anchor_y)
    Q_PROPERTY(float opacity MEMBER opacity)
    Q_PROPERTY(float position_x MEMBER position_x)
    Q_PROPERTY(float position_y MEMBER position_y)
    Q_PROPERTY(float rotation MEMBER rotation)
    Q_PROPERTY(float scale MEMBER scale)
    Q_PROPERTY(morvane::ui::qt::ParamRowState anchor_row MEMBER anchor_row)
    Q_PROPERTY(morvane::ui::qt::ParamRowState opacity_row MEMBER opacity_row)
    Q_PROPERTY(morvane::ui::qt::ParamRowState position_row MEMBER position_row)
    Q_PROPERTY(morvane::ui::qt::ParamRowState rotation_row MEMBER rotation_row)
    Q_PROPERTY(morvane::ui::qt::ParamRowState scale_row MEMBER scale_row)

public:
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float opacity = 0.0f;
    float position_x = 0.0f;
    float position_y = 0.0f;
    float rotation = 0.0f;
    float scale = 0.0f;
    morvane::ui::qt::ParamRowState anchor_row;
    morvane::ui::qt::ParamRowState opacity_row;
    morvane::ui::qt::ParamRowState position_row;
    morvane::ui::qt::ParamRowState rotation_row;
    morvane::ui::qt::ParamRowState scale_row;

    friend bool operator==(const TransformSample&, const TransformSample&) = default;
};

// A clip's volume at the playhead with its keyframe state.
struct AudioSample {
    Q_GADGET
    QML_VALUE_TYPE(audio_sample)
    Q_PROPERTY(float volume MEMBER volume)
    Q_PROPERTY(morvane::ui::qt::ParamRowState volume_row MEMBER volume_row)

public:
    float volume = 0.0f;
    morvane::ui::qt::ParamRowState volume_row;

    friend bool operator==(const AudioSample&, const AudioSample&) = default;
};

// The position that keeps a clip in place when its anchor moves.
struct CompensatedPosition {
    Q_GADGET
    QML_VALUE_TYPE(compensated_position)
    Q_PROPERTY(float x MEMBER x)
    Q_PROPERTY(float y MEMBER y)

public:
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const CompensatedPosition&, const CompensatedPosition&) = default;
};

}  // namespace morvane::ui::qt
