// The interface's synchronous questions about the timeline, the preview and
// the inspector. Each handler converts the Qt records it receives into the
// plain rows, asks the Qt-free geometry, and converts the answer back; it
// holds nothing, so it can answer during any gesture without a worker.

#include "morvane/interface/geometry/drag_snap.hpp"
#include "morvane/interface/geometry/gestures.hpp"
#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/geometry/preview_view.hpp"
#include "morvane/interface/geometry/ruler.hpp"
#include "morvane/interface/geometry/sampling.hpp"
#include "morvane/interface/geometry/selection.hpp"
#include "morvane/interface/geometry/timecode.hpp"
#include "morvane/interface/geometry/trim.hpp"
#include "morvane/ui/shell/handlers.hpp"

#include <string>
#include <vector>

namespace morvane::ui::shell {

namespace {

namespace geo = geometry;

// Ids cross as UTF-8 both ways: toStdString encodes here and qtext decodes, so an id that comes
// back in an answer still matches the one the interface holds.
std::string text(const QString& value) { return value.toStdString(); }
QString qtext(const std::string& value) { return QString::fromStdString(value); }

// Keeps the order and any repeated ids, so the geometry sees the selection as the interface holds
// it; an empty list becomes an empty vector.
std::vector<std::string> ids_of(const QStringList& values) {
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& value : values) ids.push_back(text(value));
    return ids;
}

QStringList qids(const std::vector<std::string>& values) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const std::string& value : values) list.push_back(qtext(value));
    return list;
}

// Turns the interface's switches into two distinct enum types. In a call that takes both, such as
// the clip trim, swapping them then fails to compile, which two bools in a row would not.
geo::Magnet magnet_of(bool on) { return on ? geo::Magnet::On : geo::Magnet::Off; }
geo::Linkage linkage_of(bool on) { return on ? geo::Linkage::On : geo::Linkage::Off; }

// Callers pass five floats in a row, so the compiler cannot catch a wrong order of width, height,
// zoom, pan_x and pan_y. Inside, the named initialisers tie each value to its field.
geo::Viewport viewport_of(float width, float height, float zoom, float pan_x, float pan_y) {
    return geo::Viewport{.width = width, .height = height, .zoom = zoom, .pan_x = pan_x, .pan_y = pan_y};
}

// The record overloads are picked by the type of the geometry's answer, so a handler wraps its
// call without naming the Qt type. Values are given by position: the order here has to follow the
// Qt record's fields, and two neighbours of one type swapped by mistake would still compile.
qt::SnapResult record(const SnapResult& in) { return {in.snap_tick, in.start, in.has_snap}; }

qt::ClipDragResolution record(const ClipDragResolution& in) {
    return {qtext(in.track_id), in.insert_at, in.length,    in.new_start, in.snap_tick, in.track_index,
            in.has_snap,        in.insert,    in.new_track, in.unchanged, in.valid};
}

qt::LibraryDropResolution record(const LibraryDropResolution& in) {
    return {qtext(in.track_id), in.insert_at, in.new_start, in.snap_tick, in.track_index, in.has_snap, in.insert};
}

qt::GroupGhost record(const GroupGhost& in) {
    return {QColor(in.color.red, in.color.green, in.color.blue, in.color.alpha), in.duration, in.row, in.start};
}

// Keeps the geometry's order. on_group_floaters hands this typed list out as it is, while the trim
// and group drag records wrap it as a variant list to carry it in one field.
QList<qt::GroupGhost> records(const std::vector<GroupGhost>& in) {
    QList<qt::GroupGhost> out;
    out.reserve(static_cast<qsizetype>(in.size()));
    for (const GroupGhost& ghost : in) out.push_back(record(ghost));
    return out;
}

qt::ClipTrimResolution record(const ClipTrimResolution& in) {
    return {qt::to_variant_list(records(in.ghosts)),
            in.length,
            in.new_start,
            in.snap_tick,
            in.has_snap,
            in.unchanged,
            in.valid};
}

// The moves are converted first because the record takes them, like the ghosts, as a variant list.
// Each move names its own track, so one group can land on several tracks.
qt::GroupDragResolution record(const GroupDragResolution& in) {
    QList<qt::ClipMove> moves;
    moves.reserve(static_cast<qsizetype>(in.moves.size()));
    for (const ClipMove& move : in.moves) moves.push_back({qtext(move.clip_id), qtext(move.track_id), move.start});
    return {qt::to_variant_list(records(in.ghosts)),
            qt::to_variant_list(moves),
            in.delta,
            in.row_delta,
            in.snap_tick,
            in.has_snap,
            in.unchanged,
            in.valid};
}

qt::SelectionUpdate record(const SelectionUpdate& in) {
    return {qids(in.ids), qtext(in.primary), qtext(in.primary_track)};
}

qt::PreviewView record(const PreviewView& in) { return {in.pan_x, in.pan_y, in.zoom}; }
qt::PreviewHit record(const PreviewHit& in) { return {qtext(in.clip_id), qtext(in.track_id)}; }

// The four points go over by axis, x1 to x4 and then y1 to y4. Passing them as x and y pairs would
// compile and mix up the corners.
qt::PreviewSelectionBox record(const PreviewSelectionBox& in) {
    return {in.anchor_x, in.anchor_y, in.handle_x, in.handle_y, in.x1, in.x2,   in.x3,
            in.x4,       in.y1,       in.y2,       in.y3,       in.y4, in.valid};
}

// Drag, scale, anchor, rotate and nudge answer in this shape. It carries position, anchor, scale,
// rotation and opacity together, whichever of them the gesture is about.
qt::PreviewDragResolution record(const PreviewDragResolution& in) {
    return {in.anchor_x, in.anchor_y, in.center_x, in.center_y, in.opacity, in.position_x, in.position_y,
            in.rotation, in.scale,    in.changed,  in.snap_h,   in.snap_v,  in.valid};
}

// The reverse of the overload above, field for field. The interface hands such a record back when
// it asks for the selection box, so a field added to one direction has to be added to the other.
PreviewDragResolution row_of(const qt::PreviewDragResolution& in) {
    return {in.anchor_x, in.anchor_y, in.center_x, in.center_y, in.opacity, in.position_x, in.position_y,
            in.rotation, in.scale,    in.changed,  in.snap_h,   in.snap_v,  in.valid};
}

// The next tick stands before the previous one, and a swap of the two would go unnoticed by the
// compiler.
qt::ParamRowState record(const ParamRowState& in) {
    return {in.easing, in.next_tick, in.prev_tick, in.animated, in.on_keyframe};
}

// Seven values come first, then five row states. Anchor and position have two coordinates but one
// row each, so their x and y share a keyframe state.
qt::TransformSample record(const TransformSample& in) {
    return {in.anchor_x,
            in.anchor_y,
            in.opacity,
            in.position_x,
            in.position_y,
            in.rotation,
            in.scale,
            record(in.anchor_row),
            record(in.opacity_row),
            record(in.position_row),
            record(in.rotation_row),
            record(in.scale_row)};
}

qt::AudioSample record(const AudioSample& in) { return {in.volume, record(in.volume_row)}; }

// The track kind leaves as a plain int, by the same numbering that kind_of accepts when an int
// comes the other way.
qt::SelectedClipInfo record(const SelectedClipInfo& in) {
    return {qt::ClipRow(in.clip), static_cast<int>(in.track_kind), in.valid};
}

qt::SequenceDuration record(const SequenceDuration& in) { return {in.rate_den, in.rate_num, in.ticks}; }

qt::RulerTick record(const RulerTick& in) { return {qtext(in.label), in.x, in.major}; }

// A kind outside the model's list names no lane the drop could fit, so it
// is placed like a video item rather than cast into an invalid enum value.
TrackKind kind_of(int kind) {
    // The test relies on Video being the lowest value of the enum and Adjustment the highest. A
    // kind added after Adjustment would be placed as video until this bound moves with it.
    if (kind < static_cast<int>(TrackKind::Video) || kind > static_cast<int>(TrackKind::Adjustment)) {
        return TrackKind::Video;
    }
    return static_cast<TrackKind>(kind);
}

void install_drag_handlers(qt::DragBackend* drag) {
    // Takes the proposed start itself, where the clip drag and trim handlers below take a delta
    // and leave it to the geometry to find the clip's present place.
    drag->on_snap_clip_start([](const qt::SequenceRow& seq, const QString& track_id, const QString& clip_id, int start,
                                int duration, int snap_distance, int playhead) {
        return record(
            geo::compute_drag_snap(seq.row(), text(track_id), text(clip_id), start, duration, snap_distance, playhead));
    });
    drag->on_resolve_clip_drag([](const qt::SequenceRow& seq, const QString& source_track_id, const QString& clip_id,
                                  int delta, int target_row, int playhead, int snap_distance, bool magnet) {
        return record(geo::resolve_clip_drag(seq.row(), text(source_track_id), text(clip_id), delta, target_row,
                                             playhead, snap_distance, magnet_of(magnet)));
    });
    // An item from the library is not in the sequence yet, so a kind and a duration come in place
    // of track and clip ids, and a start in place of a delta. The kind arrives as a bare int and
    // has to pass through kind_of.
    drag->on_resolve_library_drop([](const qt::SequenceRow& seq, int kind, int duration, int start, int target_row,
                                     int playhead, int snap_distance, bool magnet) {
        return record(geo::resolve_library_drop(seq.row(), kind_of(kind), duration, start, target_row, playhead,
                                                snap_distance, magnet_of(magnet)));
    });
    // One handler serves both edges: start_edge true trims the start, false the end.
    drag->on_resolve_clip_trim([](const qt::SequenceRow& seq, const QString& track_id, const QString& clip_id,
                                  bool start_edge, int delta, int playhead, int snap_distance, bool linkage,
                                  bool magnet) {
        return record(geo::resolve_clip_trim(seq.row(), text(track_id), text(clip_id),
                                             start_edge ? geo::TrimEdge::Start : geo::TrimEdge::End, delta, playhead,
                                             snap_distance, linkage_of(linkage), magnet_of(magnet)));
    });
    drag->on_group_floaters([](const qt::SequenceRow& seq, const QStringList& selection) {
        return records(geo::group_floaters(seq.row(), ids_of(selection)));
    });
    // One delta and one target row stand for the whole group, measured on the anchor clip that is
    // named beside the selection. Unlike the single clip drag, no magnet switch is passed.
    drag->on_resolve_group_drag([](const qt::SequenceRow& seq, const QStringList& selection,
                                   const QString& anchor_track_id, const QString& anchor_clip_id, int delta,
                                   int target_row, int playhead, int snap_distance) {
        return record(geo::resolve_group_drag(seq.row(), ids_of(selection), text(anchor_track_id), text(anchor_clip_id),
                                              delta, target_row, playhead, snap_distance));
    });
}

// The selection itself stays with the interface: the current ids come in as an argument where they
// matter, and an answer takes effect once the interface stores it. The first two handlers answer
// with a bool, the others with a SelectionUpdate.
void install_selection_handlers(qt::SelectionBackend* selection) {
    selection->on_contains([](const QStringList& ids, const QString& clip_id) {
        return geo::selection_contains(ids_of(ids), text(clip_id));
    });
    selection->on_has_link([](const qt::SequenceRow& seq, const QStringList& ids) {
        return geo::selection_has_link(seq.row(), ids_of(ids));
    });
    selection->on_prune([](const qt::SequenceRow& seq, const QStringList& ids, const QString& primary_clip_id) {
        return record(geo::prune_selection(seq.row(), ids_of(ids), text(primary_clip_id)));
    });
    selection->on_resolve_marquee([](const qt::SequenceRow& seq, int from_tick, int to_tick, float top_row,
                                     float bottom_row, bool linkage) {
        return record(geo::resolve_marquee(seq.row(), from_tick, to_tick, top_row, bottom_row, linkage_of(linkage)));
    });
    // No current ids are passed, so the answer cannot build on what was selected before. Toggling
    // needs them and takes them as its second argument.
    selection->on_select_clip(
        [](const qt::SequenceRow& seq, const QString& track_id, const QString& clip_id, bool linkage) {
            return record(geo::select_clip(seq.row(), text(track_id), text(clip_id), linkage_of(linkage)));
        });
    selection->on_toggle_clip([](const qt::SequenceRow& seq, const QStringList& ids, const QString& track_id,
                                 const QString& clip_id, bool linkage) {
        return record(geo::toggle_clip(seq.row(), ids_of(ids), text(track_id), text(clip_id), linkage_of(linkage)));
    });
}

void install_timeline_lib_handlers(const qt::Globals& globals) {
    globals.timeline_lib->on_format_timecode([](int ticks, int rate_num, int rate_den, bool drop_frame) {
        return qtext(geo::format_timecode(static_cast<std::int64_t>(ticks), rate_num, rate_den, drop_frame));
    });
    globals.timeline_lib->on_sequence_duration(
        [](const qt::SequenceRow& seq) { return record(geo::sequence_duration(seq.row())); });
    globals.ruler_backend->on_ticks([](float origin_x, float width, float px_per_tick, int rate_num, int rate_den) {
        QList<qt::RulerTick> marks;
        for (const RulerTick& mark : geo::ticks_model(origin_x, width, px_per_tick, rate_num, rate_den))
            marks.push_back(record(mark));
        return marks;
    });
    globals.keyframe_backend->on_ticks([](const qt::ClipRow& clip) {
        QList<int> ticks;
        for (std::int32_t tick : geo::merged_keyframe_ticks(clip.row())) ticks.push_back(tick);
        return ticks;
    });
}

// Clamp, pan and zoom get the canvas size and no sequence; the handlers after them get the
// sequence and the playhead. The viewport comes as five numbers in each handler but the nudge.
void install_preview_handlers(qt::PreviewBackend* preview) {
    preview->on_clamp_view([](float canvas_width, float canvas_height, float viewport_width, float viewport_height,
                              float zoom, float pan_x, float pan_y) {
        return record(geo::clamp_view(canvas_width, canvas_height,
                                      viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y)));
    });
    preview->on_pan_view([](float canvas_width, float canvas_height, float viewport_width, float viewport_height,
                            float zoom, float pan_x, float pan_y, float delta_x, float delta_y) {
        return record(geo::pan_view(canvas_width, canvas_height,
                                    viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y), delta_x,
                                    delta_y));
    });
    // Two zooms are in play: the one packed into the viewport is the present zoom, new_zoom the
    // wanted one. Both are floats, so mixing them up would compile.
    preview->on_zoom_to([](float canvas_width, float canvas_height, float viewport_width, float viewport_height,
                           float zoom, float pan_x, float pan_y, float focus_x, float focus_y, float new_zoom) {
        return record(geo::zoom_to(canvas_width, canvas_height,
                                   viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y), focus_x, focus_y,
                                   new_zoom));
    });
    preview->on_hit_test([](const qt::SequenceRow& seq, int playhead, float pointer_x, float pointer_y,
                            float viewport_width, float viewport_height, float zoom, float pan_x, float pan_y) {
        return record(geo::hit_test_in_viewport(seq.row(), playhead, {pointer_x, pointer_y},
                                                viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y)));
    });
    preview->on_selected_contains([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float pointer_x,
                                     float pointer_y, float viewport_width, float viewport_height, float zoom,
                                     float pan_x, float pan_y) {
        return geo::selected_clip_contains_in_viewport(
            seq.row(), text(clip_id), playhead, {pointer_x, pointer_y},
            viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y));
    });
    // The gesture record is converted and passed on even when in_gesture is false; the flag beside
    // it tells the geometry whether a gesture is running.
    preview->on_selection_box([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float viewport_width,
                                 float viewport_height, float zoom, float pan_x, float pan_y, bool in_gesture,
                                 const qt::PreviewDragResolution& gesture) {
        return record(geo::selection_box_in_viewport(seq.row(), text(clip_id), playhead,
                                                     viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y),
                                                     in_gesture, row_of(gesture)));
    });
    // The start and the current pointer position both come with each call, so a gesture is
    // resolved from its beginning rather than by adding up small steps, and a skipped pointer
    // event loses nothing. Scale, anchor and rotate below work alike.
    preview->on_resolve_drag([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float start_x,
                                float start_y, float current_x, float current_y, float viewport_width,
                                float viewport_height, float zoom, float pan_x, float pan_y, float snap_distance) {
        return record(geo::resolve_drag_in_viewport(
            seq.row(), text(clip_id), playhead, {start_x, start_y}, {current_x, current_y},
            viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y), snap_distance));
    });
    preview->on_resolve_scale([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float start_x,
                                 float start_y, float current_x, float current_y, float viewport_width,
                                 float viewport_height, float zoom, float pan_x, float pan_y) {
        return record(geo::resolve_scale_in_viewport(seq.row(), text(clip_id), playhead, {start_x, start_y},
                                                     {current_x, current_y},
                                                     viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y)));
    });
    preview->on_resolve_anchor([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float start_x,
                                  float start_y, float current_x, float current_y, float viewport_width,
                                  float viewport_height, float zoom, float pan_x, float pan_y) {
        return record(geo::resolve_anchor_in_viewport(
            seq.row(), text(clip_id), playhead, {start_x, start_y}, {current_x, current_y},
            viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y)));
    });
    preview->on_resolve_rotate([](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float start_x,
                                  float start_y, float current_x, float current_y, float viewport_width,
                                  float viewport_height, float zoom, float pan_x, float pan_y, float snap_angle) {
        return record(geo::resolve_rotate_in_viewport(
            seq.row(), text(clip_id), playhead, {start_x, start_y}, {current_x, current_y},
            viewport_of(viewport_width, viewport_height, zoom, pan_x, pan_y), snap_angle));
    });
    // No viewport is passed, so the step cannot depend on the preview's zoom or pan.
    preview->on_nudge(
        [](const qt::SequenceRow& seq, const QString& clip_id, int playhead, float delta_x, float delta_y) {
            return record(geo::nudge_clip(seq.row(), text(clip_id), playhead, delta_x, delta_y));
        });
}

// Answers questions only. The handlers on the same backend that change a clip come from
// install_inspector_handlers; the two sets do not overlap, so either may be installed first.
void install_inspector_queries(qt::InspectorBackend* inspector) {
    inspector->on_resolve_selection([](const qt::SequenceRow& seq, const QString& track_id, const QString& clip_id) {
        return record(geo::resolve_selection(seq.row(), text(track_id), text(clip_id)));
    });
    inspector->on_sample_transform(
        [](const qt::ClipRow& clip, int playhead) { return record(geo::sample_transform(clip.row(), playhead)); });
    inspector->on_sample_audio(
        [](const qt::ClipRow& clip, int playhead) { return record(geo::sample_audio(clip.row(), playhead)); });
    // The clip comes before the sequence here, the other way round from the selection box's
    // arguments. The unqualified CompensatedPosition is the geometry's type, the qt one is what
    // the interface gets.
    inspector->on_compensate_anchor_position([](const qt::ClipRow& clip, const qt::SequenceRow& seq, int playhead,
                                                float anchor_x, float anchor_y, float scale, float rotation) {
        const CompensatedPosition position =
            geo::compensate_anchor_position(clip.row(), seq.row(), playhead, anchor_x, anchor_y, scale, rotation);
        return qt::CompensatedPosition{position.x, position.y};
    });
    inspector->on_can_duck_under_voice([](const qt::SequenceRow& seq, const QString& track_id) {
        return geo::can_duck_under_voice(seq.row(), text(track_id));
    });
    inspector->on_filter_fonts([](const QString& search, const QStringList& families) {
        return qids(geo::filter_fonts(text(search), ids_of(families)));
    });
}

}  // namespace

// The backends are used at once and without a null test, so they have to exist before this runs.
// The five calls set handlers on different objects and need no order among themselves.
void install_geometry_handlers(const qt::Globals& globals) {
    install_drag_handlers(globals.drag_backend);
    install_selection_handlers(globals.selection_backend);
    install_timeline_lib_handlers(globals);
    install_preview_handlers(globals.preview_backend);
    install_inspector_queries(globals.inspector_backend);
}

}  // namespace morvane::ui::shell
