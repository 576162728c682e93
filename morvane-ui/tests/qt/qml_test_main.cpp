// Runs the Qt Quick tests with the Morvane module linked in, so every test
// talks to the real globals of its engine.

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "morvane/interface/geometry/drag_snap.hpp"
#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/geometry/preview_view.hpp"
#include "morvane/interface/geometry/ruler.hpp"
#include "morvane/interface/geometry/sampling.hpp"
#include "morvane/interface/geometry/selection.hpp"
#include "morvane/interface/geometry/timecode.hpp"
#include "morvane/interface/geometry/trim.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"

// Builds the test program for the QML interface: for each engine, `Setup` registers one `CallLog`
// and one `Assistive` as context properties that the QML tests call. The `install` methods of
// `CallLog` put handlers into that engine's globals, its `publish` methods hand them data, and the
// window's requests gather as text until a test takes them. A callback holds one handler, so where
// two install methods cover the same callback, the one called last decides the answer. `Assistive`
// works apart from this, through Qt's accessibility interfaces. The plugin import on this line
// pulls the statically linked module into the program.
Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace qt = morvane::ui::qt;

// The transform at the playhead as the shell answers `sample_transform`.
static qt::TransformSample transform_sample_at(const qt::ClipRow& clip, int playhead) {
    // The geometry and the interface have separate structures with the same fields. Copying them
    // by name keeps this correct whatever order either of them declares its members in; a field
    // added to both has to be added here as well.
    const auto state = [](const morvane::ui::ParamRowState& in) {
        qt::ParamRowState out;
        out.easing = in.easing;
        out.next_tick = in.next_tick;
        out.prev_tick = in.prev_tick;
        out.animated = in.animated;
        out.on_keyframe = in.on_keyframe;
        return out;
    };
    // Samples the plain clip inside the row at the given tick. The function is installed as it
    // stands by both `install_transform_sections` and `install_text_inspector`, so the two
    // sections get the same answers.
    const auto s = morvane::ui::geometry::sample_transform(clip.row(), playhead);
    qt::TransformSample out;
    out.anchor_x = s.anchor_x;
    out.anchor_y = s.anchor_y;
    out.opacity = s.opacity;
    out.position_x = s.position_x;
    out.position_y = s.position_y;
    out.rotation = s.rotation;
    out.scale = s.scale;
    out.anchor_row = state(s.anchor_row);
    out.opacity_row = state(s.opacity_row);
    out.position_row = state(s.position_row);
    out.rotation_row = state(s.rotation_row);
    out.scale_row = state(s.scale_row);
    return out;
}

// Stands in for the shell in the tests that ask for it (`call_log.install()`):
// installs handlers that record each callback the window invokes, as
// "name(arguments)", and answers the questions from a fixed timeline of 100
// ticks. Tests without it see the globals as the program starts them.
class CallLog : public QObject {
    Q_OBJECT

public:
    // The engine becomes the parent and deletes this object with itself. The methods use the
    // engine without a null check, so they must be called while it is alive.
    explicit CallLog(QQmlEngine* engine) : QObject(engine), engine_(engine) {}

    // Covers the general requests of the window. The more specific install methods replace some of
    // these handlers, such as the sequence duration or the selection lookup, so a test that wants
    // both calls this one first.
    Q_INVOKABLE void install() {
        const qt::Globals g = qt::globals_of(*engine_);
        // Captures just `this` and is copied into each handler, so the handlers stay valid after
        // this method returns. Calls are appended in the order the window makes them.
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        g.editor_store->on_on_new_requested([record] { record(QStringLiteral("new")); });
        g.editor_store->on_on_open_requested([record] { record(QStringLiteral("open")); });
        g.editor_store->on_on_open_recent_requested(
            [record](const QString& path) { record(QStringLiteral("open_recent(%1)").arg(path)); });
        g.editor_store->on_on_save_requested(
            [record](bool save_as) { record(QStringLiteral("save(%1)").arg(save_as ? "as" : "in place")); });
        g.editor_store->on_on_undo([record] { record(QStringLiteral("undo")); });
        g.editor_store->on_on_import_clicked([record] { record(QStringLiteral("import")); });
        g.editor_store->on_on_redo([record] { record(QStringLiteral("redo")); });
        g.editor_store->on_on_paste_at([record](int tick) { record(QStringLiteral("paste(%1)").arg(tick)); });
        g.editor_store->on_on_playhead_changed(
            [record](int tick) { record(QStringLiteral("playhead(%1)").arg(tick)); });
        // Keeps the clip, the position and the tick and drops the other five values.
        // `install_transform_sections` and `install_text_inspector` replace this with handlers
        // that record all of them.
        g.editor_store->on_on_clip_transform_committed(
            [record](const QString& clip, float px, float py, float, float, float, float, float, int tick) {
                // Each chained `arg` fills the lowest-numbered marker still left, so the calls
                // have to follow the order of %1 to %4.
                record(QStringLiteral("commit(%1,%2,%3,%4)").arg(clip).arg(px).arg(py).arg(tick));
            });
        g.effects_backend->on_add_effect([record](const QString& clip, const QString& effect) {
            record(QStringLiteral("add_effect(%1,%2)").arg(clip, effect));
        });
        g.effects_backend->on_add_transition([record](const QString& clip, const QString& transition) {
            record(QStringLiteral("add_transition(%1,%2)").arg(clip, transition));
        });
        g.settings_backend->on_save([record] { record(QStringLiteral("settings.save")); });
        g.editor_store->on_on_media_deleted([record](const QString& id, bool with_clips) {
            record(QStringLiteral("media_deleted(%1,%2)").arg(id, with_clips ? "with clips" : "alone"));
        });
        g.editor_store->on_on_relink_folder_requested([record] { record(QStringLiteral("relink_folder")); });
        g.editor_store->on_on_relink_media_requested(
            [record](const QString& id) { record(QStringLiteral("relink_media(%1)").arg(id)); });
        g.settings_backend->on_refresh_cache_size([record] { record(QStringLiteral("settings.refresh_cache_size")); });
        g.settings_backend->on_reveal_config([record] { record(QStringLiteral("settings.reveal_config")); });
        g.settings_backend->on_reveal_cache([record] { record(QStringLiteral("settings.reveal_cache")); });
        g.settings_backend->on_test_connection([record] { record(QStringLiteral("settings.test_connection")); });
        g.export_backend->on_start([record](const QString& path, int height, int fps, int quality) {
            record(QStringLiteral("export.start(%1,%2,%3,%4)").arg(path).arg(height).arg(fps).arg(quality));
        });
        g.export_backend->on_cancel([record] { record(QStringLiteral("export.cancel")); });
        g.export_backend->on_reveal_output_clicked([record] { record(QStringLiteral("export.reveal")); });
        g.export_backend->on_browse_output_clicked([record] { record(QStringLiteral("export.browse")); });
        // `name()` gives the colour as #rrggbb, so the alpha of the background does not appear in
        // the record.
        g.canvas_backend->on_set_canvas([record](int aspect, const QColor& background) {
            record(QStringLiteral("canvas(%1,%2)").arg(aspect).arg(background.name()));
        });
        g.agent_store->on_session_changed([record] { record(QStringLiteral("agent.session_changed")); });
        g.agent_store->on_send(
            [record](const QString& prompt) { record(QStringLiteral("agent.send(%1)").arg(prompt)); });
        g.agent_store->on_cancel([record] { record(QStringLiteral("agent.cancel")); });
        g.agent_store->on_apply_plan([record] { record(QStringLiteral("agent.apply_plan")); });
        g.agent_store->on_discard_plan([record] { record(QStringLiteral("agent.discard_plan")); });
        g.window_backend->on_minimize([record] { record(QStringLiteral("minimize")); });
        g.window_backend->on_close([record] { record(QStringLiteral("close")); });
        g.window_backend->on_begin_move([record] { record(QStringLiteral("begin_move")); });
        // As the shell does: the window's state is stored, and the glyph follows it.
        g.window_backend->on_toggle_maximize([record, backend = g.window_backend] {
            record(QStringLiteral("toggle_maximize"));
            backend->store_maximized(!backend->maximized());
        });
        g.window_backend->on_set_maximized(
            [record](bool maximized) { record(QStringLiteral("maximized(%1)").arg(maximized ? "true" : "false")); });
        // The shell's stop pauses the audio and clears `playing`.
        g.transport_backend->on_request_stop([record, store = g.timeline_store] {
            record(QStringLiteral("request_stop"));
            store->set_playing(false);
        });
        g.transport_backend->on_transport_pause([record] { record(QStringLiteral("transport_pause")); });
        g.transport_backend->on_transport_play(
            [record](int tick, int, int) { record(QStringLiteral("transport_play(%1)").arg(tick)); });
        // The members are the rate's denominator, its numerator and the ticks: 1, 30 and 100 at
        // first, a timeline at 30 fps. The length is read at each call, so `set_duration` also
        // works after the handler is installed.
        g.timeline_lib->on_sequence_duration([this](const qt::SequenceRow&) {
            return qt::SequenceDuration{1, 30, duration_ticks_};
        });
        // The toolbar's requests. A timecode names what it was asked for;
        // clip "c1" runs from tick 10 to 60, and the clips whose id starts
        // with "linked" belong to a link group.
        g.timeline_lib->on_format_timecode([](int ticks, int rate_num, int rate_den, bool drop_frame) {
            return QStringLiteral("%1@%2/%3%4").arg(ticks).arg(rate_num).arg(rate_den).arg(drop_frame ? "df" : "");
        });
        g.editor_store->on_on_main_magnet_changed(
            [record](bool on) { record(QStringLiteral("magnet(%1)").arg(on ? "true" : "false")); });
        g.editor_store->on_on_linkage_changed(
            [record](bool on) { record(QStringLiteral("linkage(%1)").arg(on ? "true" : "false")); });
        g.editor_store->on_on_clips_unlinked(
            [record](const QStringList& ids) { record(QStringLiteral("unlink(%1)").arg(ids.join(','))); });
        g.editor_store->on_on_clips_deleted(
            [record](const QStringList& ids) { record(QStringLiteral("delete(%1)").arg(ids.join(','))); });
        g.editor_store->on_on_clip_split(
            [record](const QString& clip, int tick) { record(QStringLiteral("split(%1,%2)").arg(clip).arg(tick)); });
        // One linked clip in the selection is enough, and an empty selection has no link.
        g.selection_backend->on_has_link([](const qt::SequenceRow&, const QStringList& ids) {
            return std::any_of(ids.begin(), ids.end(), [](const QString& id) { return id.startsWith("linked"); });
        });
        g.inspector_backend->on_resolve_selection(
            [](const qt::SequenceRow&, const QString& track_id, const QString& clip_id) {
                // Invalid until a branch below marks it valid, so each early return of the
                // untouched value means that no clip was found.
                qt::SelectedClipInfo info;
                // One clip per track kind, each found only on its own track.
                static const QMap<QString, int> kinds{{QStringLiteral("video"), 0},     {QStringLiteral("audio"), 1},
                                                      {QStringLiteral("text"), 2},      {QStringLiteral("sticker"), 3},
                                                      {QStringLiteral("effect"), 4},    {QStringLiteral("filter"), 5},
                                                      {QStringLiteral("adjustment"), 6}};
                // Ids such as "audio_clip" lose the five characters of "_clip" and leave the kind
                // "audio", which answers kind 1 if the track is "t_audio". An unknown kind or
                // another track stays invalid. The clip row itself keeps its defaults in this
                // branch.
                if (clip_id.endsWith(QStringLiteral("_clip"))) {
                    const QString kind = clip_id.chopped(5);
                    if (!kinds.contains(kind) || track_id != QStringLiteral("t_") + kind) return info;
                    info.track_kind = kinds.value(kind);
                    info.valid = true;
                    return info;
                }
                // "c1" is found on whatever track is asked for. Any other id that does not end in
                // "_clip" is not found.
                if (clip_id != QStringLiteral("c1")) return info;
                morvane::ui::Clip clip;
                clip.id = "c1";
                // Start 10 and duration 50 give the end at tick 60. Just the tick values are set;
                // the rates keep the defaults of the structure.
                clip.timeline.start.value = 10;
                clip.timeline.duration.value = 50;
                info.clip = qt::ClipRow(std::move(clip));
                info.valid = true;
                return info;
            });
        g.timeline_store->on_on_marker_added(
            [record](int tick, const QString&, const QString&) { record(QStringLiteral("marker(%1)").arg(tick)); });
        // Only clip "c1" can be moved: one canvas pixel is one unit of position.
        g.preview_backend->on_nudge([](const qt::SequenceRow&, const QString& clip, int, float dx, float dy) {
            qt::PreviewDragResolution result;
            if (clip != QStringLiteral("c1")) return result;
            result.valid = true;
            result.position_x = 100.0f + dx;
            result.position_y = 50.0f + dy;
            result.scale = 1.0f;
            result.opacity = 1.0f;
            return result;
        });
        // A fake clock the test moves by hand.
        g.timeline_actions->set_clock_source([this] { return now_ms_; });
        // One tick per 10 ms, multiplied by `rate_num`. The division comes first and drops the
        // remainder: from tick 10, 25 ms later gives 12 at rate 1 and 14 at rate 2. The unnamed
        // arguments, among them the denominator, play no part.
        g.transport_backend->on_playback_tick([](int start_tick, int start_ms, int now, int, int, int rate_num, int,
                                                 int) { return start_tick + (now - start_ms) / 10 * rate_num; });
    }

    // The preview's questions: the view maths are the real ones; the canvas
    // holds one movable clip "c1" (track "t1") drawn over the viewport
    // rectangle 100..300 x 100..250 whatever the view, and a gesture moves
    // it by the pointer's displacement (snapping within `snap_distance` of
    // its place), scales it by 1 per 100 px and rotates it by 1 degree per
    // pixel. Live overrides and clears are recorded like commits.
    Q_INVOKABLE void install_preview() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        // Turns the geometry's view into the interface's one, in the order pan x, pan y, zoom. The
        // handlers below go the other way with the order width, height, zoom, pan x, pan y, so the
        // two lists must not be mixed up.
        const auto view = [](const morvane::ui::PreviewView& v) { return qt::PreviewView{v.pan_x, v.pan_y, v.zoom}; };
        g.preview_backend->on_clamp_view(
            [view](float cw, float ch, float vw, float vh, float zoom, float px, float py) {
                return view(geo::clamp_view(cw, ch, {vw, vh, zoom, px, py}));
            });
        g.preview_backend->on_pan_view(
            [view](float cw, float ch, float vw, float vh, float zoom, float px, float py, float dx, float dy) {
                return view(geo::pan_view(cw, ch, {vw, vh, zoom, px, py}, dx, dy));
            });
        g.preview_backend->on_zoom_to([view](float cw, float ch, float vw, float vh, float zoom, float px, float py,
                                             float fx, float fy, float to) {
            return view(geo::zoom_to(cw, ch, {vw, vh, zoom, px, py}, fx, fy, to));
        });
        // All four edges count as inside. Both tests below build on this, so they agree on the
        // rectangle and differ just in the part below y 200.
        const auto inside = [](float x, float y) { return x >= 100 && x <= 300 && y >= 100 && y <= 250; };
        // The clip's lower part (below y 200) lies under a shape the hit test
        // skips, so only the containment test finds it there.
        g.preview_backend->on_hit_test(
            [inside](const qt::SequenceRow&, int, float x, float y, float, float, float, float, float) {
                // The point 200, 175 is hit, while 200, 220 answers an empty hit although
                // `on_selected_contains` still finds the clip there. A test can so tell which of
                // the two questions the interface asked.
                return inside(x, y) && y <= 200 ? qt::PreviewHit{QStringLiteral("c1"), QStringLiteral("t1")}
                                                : qt::PreviewHit{};
            });
        g.preview_backend->on_selected_contains(
            [inside](const qt::SequenceRow&, const QString& clip, int, float x, float y, float, float, float, float,
                     float) { return clip == QStringLiteral("c1") && inside(x, y); });
        g.preview_backend->on_selection_box([](const qt::SequenceRow&, const QString& clip, int, float, float, float,
                                               float, float, bool in_gesture, const qt::PreviewDragResolution& held) {
            qt::PreviewSelectionBox box;
            if (clip != QStringLiteral("c1")) return box;
            // The held position moves the box during a gesture and is ignored otherwise, so the
            // box returns to its place when the gesture ends.
            const float dx = in_gesture ? held.position_x : 0.0f;
            const float dy = in_gesture ? held.position_y : 0.0f;
            // The values are positional: the centre 200, 175 of the rectangle, a point 26 below
            // its lower edge at 250, the four corner x values, the four corner y values and the
            // valid flag. The corners run from the upper left through upper right and lower right
            // to lower left. Each x takes `dx` and each y takes `dy`, so the whole box shifts as
            // one.
            box = {200 + dx, 175 + dy, 200 + dx, 276 + dy, 100 + dx, 300 + dx, 300 + dx,
                   100 + dx, 100 + dy, 100 + dy, 250 + dy, 250 + dy, true};
            return box;
        });
        // The common start of the four gesture answers. For another clip the result stays at its
        // defaults with `valid` false, and the handlers below combine their flags with `valid` so
        // that they stay false as well. The centre remains 200, 175 whatever the displacement.
        const auto moved = [](const QString& clip, float dx, float dy) {
            qt::PreviewDragResolution r;
            if (clip != QStringLiteral("c1")) return r;
            r.valid = true;
            r.anchor_x = r.anchor_y = 0.5f;
            r.opacity = r.scale = 1.0f;
            r.position_x = dx;
            r.position_y = dy;
            r.center_x = 200;
            r.center_y = 175;
            r.changed = dx != 0 || dy != 0;
            return r;
        };
        g.preview_backend->on_resolve_drag([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float sy,
                                                   float cx, float cy, float, float, float, float, float, float snap) {
            // Each axis snaps on its own, with the limit included. With a distance of 6 and a
            // pointer moved by 4 and 20, the horizontal part becomes 0 and reports `snap_v`, while
            // the vertical part stays 20. A pointer that has not moved counts as snapped even at
            // distance 0.
            const bool snap_v = std::abs(cx - sx) <= snap;
            const bool snap_h = std::abs(cy - sy) <= snap;
            qt::PreviewDragResolution r = moved(clip, snap_v ? 0.0f : cx - sx, snap_h ? 0.0f : cy - sy);
            r.snap_v = r.valid && snap_v;
            r.snap_h = r.valid && snap_h;
            return r;
        });
        g.preview_backend->on_resolve_scale([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float,
                                                    float cx, float, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            // 50 px to the right gives 1.5. To the left the scale falls to 0.05 at 95 px and stays
            // there, so it never becomes zero or negative.
            r.scale = std::max(0.05f, 1.0f + (cx - sx) / 100.0f);
            // `moved` was called without a displacement and left `changed` false, so it is set
            // again from the pointer. The rotate and anchor handlers do the same.
            r.changed = r.valid && cx != sx;
            return r;
        });
        g.preview_backend->on_resolve_rotate([moved](const qt::SequenceRow&, const QString& clip, int, float sx, float,
                                                     float cx, float, float, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            // The horizontal displacement is the angle: 30 px to the right answers 30 degrees, 30
            // px to the left -30. Vertical movement has no effect.
            r.rotation = cx - sx;
            r.changed = r.valid && cx != sx;
            return r;
        });
        g.preview_backend->on_resolve_anchor([moved](const qt::SequenceRow&, const QString& clip, int, float sx,
                                                     float sy, float cx, float cy, float, float, float, float, float) {
            qt::PreviewDragResolution r = moved(clip, 0, 0);
            // The displacement is divided by the clip's size of 200 x 150, starting from the
            // middle: 50 px right and 75 px down give 0.75 and 1.0. There is no limit, so a
            // pointer outside the rectangle gives an anchor below 0 or above 1.
            r.anchor_x = 0.5f + (cx - sx) / 200.0f;
            r.anchor_y = 0.5f + (cy - sy) / 150.0f;
            r.changed = r.valid && (cx != sx || cy != sy);
            return r;
        });
        // Selects the one clip and ignores the linkage flag. `install_clip_gestures` installs the
        // geometry's answer on the same callback, which takes linked clips into account.
        g.selection_backend->on_select_clip(
            [](const qt::SequenceRow&, const QString& track, const QString& clip, bool) {
                return qt::SelectionUpdate{{clip}, clip, track};
            });
        // The record leaves out the anchor and the opacity, the three unnamed values. The order is
        // clip, x, y, scale, rotation, tick.
        g.editor_store->on_on_preview_transform_overridden([record](const QString& clip, float px, float py, float,
                                                                    float, float scale, float rotation, float,
                                                                    int tick) {
            record(
                QStringLiteral("live(%1,%2,%3,%4,%5,%6)").arg(clip).arg(px).arg(py).arg(scale).arg(rotation).arg(tick));
        });
        g.editor_store->on_on_preview_override_cleared(
            [record](int tick) { record(QStringLiteral("cleared(%1)").arg(tick)); });
    }

    // Publishes a project whose canvas has these settings, as the worker's
    // projection would after an edit.
    // `auto_width` and `auto_height` are what the Auto shape would give.
    Q_INVOKABLE void publish_canvas(int aspect, const QColor& background, float width, float height,
                                    float auto_width = 0, float auto_height = 0) {
        // A new project replaces the one in the store as a whole, so tracks, markers and media of
        // an earlier publish are gone afterwards.
        morvane::ui::Project project;
        project.sequence.fps_num = 30;
        project.sequence.fps_den = 1;
        project.sequence.aspect = aspect;
        // The alpha is fixed at 255: a translucent colour passed in is published as opaque.
        project.sequence.background = {static_cast<std::uint8_t>(background.red()),
                                       static_cast<std::uint8_t>(background.green()),
                                       static_cast<std::uint8_t>(background.blue()), 255};
        project.sequence.canvas_width = width;
        project.sequence.canvas_height = height;
        project.sequence.auto_canvas_width = auto_width;
        project.sequence.auto_canvas_height = auto_height;
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

    // The timeline's questions answered by the interaction geometry, as the
    // shell answers them, and track flag toggles recorded.
    Q_INVOKABLE void install_timeline() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        // Replaces the fixed length that `install` answers with the length of the sequence
        // actually asked about, so `set_duration` has no effect after this.
        g.timeline_lib->on_sequence_duration([](const qt::SequenceRow& seq) {
            const auto d = geo::sequence_duration(seq.row());
            return qt::SequenceDuration{d.rate_den, d.rate_num, d.ticks};
        });
        g.ruler_backend->on_ticks([](float origin_x, float width, float zoom, int rate_num, int rate_den) {
            QList<qt::RulerTick> marks;
            // The braces fill the mark in the order label, position, major flag. The geometry
            // works with standard strings, so the label is converted here.
            for (const auto& mark : geo::ticks_model(origin_x, width, zoom, rate_num, rate_den))
                marks.push_back({QString::fromStdString(mark.label), mark.x, mark.major});
            return marks;
        });
        g.drag_backend->on_snap_clip_start([](const qt::SequenceRow& seq, const QString& track, const QString& clip,
                                              int start, int duration, int distance, int playhead) {
            const auto r = geo::compute_drag_snap(seq.row(), track.toStdString(), clip.toStdString(), start, duration,
                                                  distance, playhead);
            // The order is the snapped tick, the start and the flag, which puts the resulting
            // start second. The two numbers have the same type, so a swap would compile unnoticed.
            return qt::SnapResult{r.snap_tick, r.start, r.has_snap};
        });
        g.editor_store->on_on_track_flag_toggled([this](const QString& track, const QString& key, bool value) {
            calls_.push_back(QStringLiteral("flag(%1,%2,%3)").arg(track, key, value ? "true" : "false"));
        });
        g.timeline_store->on_on_marker_removed(
            [this](const QString& marker) { calls_.push_back(QStringLiteral("marker_removed(%1)").arg(marker)); });
    }

    // The clip gestures' questions answered by the interaction geometry, as
    // the shell answers them, and the edits they send recorded.
    Q_INVOKABLE void install_clip_gestures() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        // The geometry takes standard strings, so a selection is converted on each call, keeping
        // its order.
        const auto ids = [](const QStringList& list) {
            std::vector<std::string> out;
            for (const QString& id : list) out.push_back(id.toStdString());
            return out;
        };
        // The way back for the answers: ids, primary clip and primary track, in the order the
        // interface's structure declares them.
        const auto update = [](const morvane::ui::SelectionUpdate& u) {
            QStringList list;
            for (const std::string& id : u.ids) list.push_back(QString::fromStdString(id));
            return qt::SelectionUpdate{list, QString::fromStdString(u.primary),
                                       QString::fromStdString(u.primary_track)};
        };
        // The geometry takes named on and off values where the interface passes plain booleans.
        // Having one converter for each keeps linkage and magnet from being confused in the calls
        // below, since the two types differ.
        const auto linkage = [](bool on) { return on ? geo::Linkage::On : geo::Linkage::Off; };
        const auto magnet = [](bool on) { return on ? geo::Magnet::On : geo::Magnet::Off; };
        g.selection_backend->on_contains([ids](const QStringList& selection, const QString& clip) {
            return geo::selection_contains(ids(selection), clip.toStdString());
        });
        // Takes the place of the handlers for this callback from `install_preview`, if that was
        // called before. A later call of `install_preview` would put the simple one back.
        g.selection_backend->on_select_clip(
            [update, linkage](const qt::SequenceRow& seq, const QString& track, const QString& clip, bool link) {
                return update(geo::select_clip(seq.row(), track.toStdString(), clip.toStdString(), linkage(link)));
            });
        g.selection_backend->on_toggle_clip([ids, update, linkage](const qt::SequenceRow& seq,
                                                                   const QStringList& selection, const QString& track,
                                                                   const QString& clip, bool link) {
            return update(
                geo::toggle_clip(seq.row(), ids(selection), track.toStdString(), clip.toStdString(), linkage(link)));
        });
        g.selection_backend->on_resolve_marquee(
            [update, linkage](const qt::SequenceRow& seq, int from, int to, float top, float bottom, bool link) {
                return update(geo::resolve_marquee(seq.row(), from, to, top, bottom, linkage(link)));
            });
        g.drag_backend->on_resolve_clip_drag([magnet](const qt::SequenceRow& seq, const QString& track,
                                                      const QString& clip, int delta, int row, int playhead,
                                                      int distance, bool on) {
            // The answer is copied by name. The length and the snap fields are not copied and keep
            // their defaults; `install_overlays` is the method that lets a test choose them.
            const auto r = geo::resolve_clip_drag(seq.row(), track.toStdString(), clip.toStdString(), delta, row,
                                                  playhead, distance, magnet(on));
            qt::ClipDragResolution out;
            out.track_id = QString::fromStdString(r.track_id);
            out.insert_at = r.insert_at;
            out.new_start = r.new_start;
            out.track_index = r.track_index;
            out.insert = r.insert;
            out.new_track = r.new_track;
            out.unchanged = r.unchanged;
            out.valid = r.valid;
            return out;
        });
        g.drag_backend->on_resolve_group_drag([ids](const qt::SequenceRow& seq, const QStringList& selection,
                                                    const QString& track, const QString& clip, int delta, int row,
                                                    int playhead, int distance) {
            const auto r = geo::resolve_group_drag(seq.row(), ids(selection), track.toStdString(), clip.toStdString(),
                                                   delta, row, playhead, distance);
            qt::GroupDragResolution out;
            for (const auto& move : r.moves) {
                // The moves are wrapped in variants because the interface handles them as a
                // variant list. When it sends them back through `on_group_moved`, the handler
                // below receives them typed again.
                out.moves.push_back(QVariant::fromValue(qt::ClipMove{
                    QString::fromStdString(move.clip_id), QString::fromStdString(move.track_id), move.start}));
            }
            out.unchanged = r.unchanged;
            out.valid = r.valid;
            return out;
        });
        g.drag_backend->on_resolve_clip_trim([linkage, magnet](const qt::SequenceRow& seq, const QString& track,
                                                               const QString& clip, bool start_edge, int delta,
                                                               int playhead, int distance, bool link, bool on) {
            // The boolean chooses which edge is dragged: true for the start, false for the end.
            const auto r = geo::resolve_clip_trim(seq.row(), track.toStdString(), clip.toStdString(),
                                                  start_edge ? geo::TrimEdge::Start : geo::TrimEdge::End, delta,
                                                  playhead, distance, linkage(link), magnet(on));
            qt::ClipTrimResolution out;
            out.new_start = r.new_start;
            out.length = r.length;
            out.unchanged = r.unchanged;
            out.valid = r.valid;
            return out;
        });
        g.drag_backend->on_resolve_library_drop([magnet](const qt::SequenceRow& seq, int kind, int duration, int start,
                                                         int row, int playhead, int distance, bool on) {
            // The kind arrives as a number and is cast without a range check, so the caller has to
            // pass the code of an existing track kind.
            const auto r = geo::resolve_library_drop(seq.row(), static_cast<morvane::ui::TrackKind>(kind), duration,
                                                     start, row, playhead, distance, magnet(on));
            qt::LibraryDropResolution out;
            out.track_id = QString::fromStdString(r.track_id);
            out.new_start = r.new_start;
            out.track_index = r.track_index;
            out.insert = r.insert;
            return out;
        });
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        g.editor_store->on_on_clip_moved(
            [record](const QString& clip, const QString& track, int start, int row, bool insert) {
                // The two strings are filled in together, then the numbers one after another. Clip
                // "c1" inserted on track "t2" at tick 30 and row 1 reads
                // "moved(c1,t2,30,1,insert)".
                record(QStringLiteral("moved(%1,%2,%3,%4,%5)")
                           .arg(clip, track)
                           .arg(start)
                           .arg(row)
                           .arg(insert ? "insert" : "overwrite"));
            });
        g.editor_store->on_on_group_moved([record](const QList<qt::ClipMove>& moves) {
            QStringList parts;
            // One entry per move, as clip:track@start and separated by spaces: clip "4" to track
            // "1" at tick 90 and clip "9" at 120 read "group(4:1@90 9:1@120)".
            for (const qt::ClipMove& move : moves)
                parts.push_back(QStringLiteral("%1:%2@%3").arg(move.clip_id, move.track_id).arg(move.start));
            record(QStringLiteral("group(%1)").arg(parts.join(QLatin1Char(' '))));
        });
        g.editor_store->on_on_clip_trimmed([record](const QString& clip, int start, int duration) {
            record(QStringLiteral("trimmed(%1,%2,%3)").arg(clip).arg(start).arg(duration));
        });
        g.editor_store->on_on_clip_dropped(
            [record](const QString& media, const QString& track, int start, int row, bool insert) {
                record(QStringLiteral("dropped(%1,%2,%3,%4,%5)")
                           .arg(media, track)
                           .arg(start)
                           .arg(row)
                           .arg(insert ? "insert" : "overwrite"));
            });
        g.editor_store->on_on_generated_dropped(
            [record](const QString& key, const QString& track, int start, int duration, int row) {
                record(QStringLiteral("generated(%1,%2,%3,%4,%5)").arg(key, track).arg(start).arg(duration).arg(row));
            });
    }

    // The drag resolutions answered with the given fields whatever the
    // gesture, so a test can show the timeline overlays for any outcome; the
    // selection floats as the geometry lays it out, and the transition pills'
    // requests are recorded. Ghosts are objects {start, duration, row, color}.
    Q_INVOKABLE void install_overlays(const QVariantMap& clip_drag, const QVariantMap& group_drag,
                                      const QVariantMap& clip_trim, const QVariantMap& library_drop) {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        // Turns a list of objects into typed ghosts and back into a variant list for the
        // resolution. A missing list gives no ghosts. The ghost's members come in the order
        // colour, duration, row, start.
        const auto ghosts = [](const QVariant& list) {
            QList<qt::GroupGhost> out;
            for (const QVariant& v : list.toList()) {
                const QVariantMap m = v.toMap();
                out.push_back({QColor(m.value(QStringLiteral("color")).toString()),
                               m.value(QStringLiteral("duration")).toInt(), m.value(QStringLiteral("row")).toInt(),
                               m.value(QStringLiteral("start")).toInt()});
            }
            return qt::to_variant_list(out);
        };
        // A key that is not in the map reads as 0, and in `flag` as false, so a test names just
        // the fields it cares about. It has to name `valid` where it wants a valid resolution,
        // because that is false by default too.
        const auto num = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toInt(); };
        const auto flag = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toBool(); };
        // The values are positional: the track, five numbers, five flags. The numbers share one
        // type and so do the flags, so a member added or moved in the structure can shift them
        // without a compiler error.
        qt::ClipDragResolution single{clip_drag.value(QStringLiteral("track_id")).toString(),
                                      num(clip_drag, "insert_at"),
                                      num(clip_drag, "length"),
                                      num(clip_drag, "new_start"),
                                      num(clip_drag, "snap_tick"),
                                      num(clip_drag, "track_index"),
                                      flag(clip_drag, "has_snap"),
                                      flag(clip_drag, "insert"),
                                      flag(clip_drag, "new_track"),
                                      flag(clip_drag, "unchanged"),
                                      flag(clip_drag, "valid")};
        // The empty braces are the list of moves: this resolution shows ghosts but carries no move
        // to send.
        qt::GroupDragResolution group{ghosts(group_drag.value(QStringLiteral("ghosts"))),
                                      {},
                                      num(group_drag, "delta"),
                                      num(group_drag, "row_delta"),
                                      num(group_drag, "snap_tick"),
                                      flag(group_drag, "has_snap"),
                                      flag(group_drag, "unchanged"),
                                      flag(group_drag, "valid")};
        qt::ClipTrimResolution trim{ghosts(clip_trim.value(QStringLiteral("ghosts"))),
                                    num(clip_trim, "length"),
                                    num(clip_trim, "new_start"),
                                    num(clip_trim, "snap_tick"),
                                    flag(clip_trim, "has_snap"),
                                    flag(clip_trim, "unchanged"),
                                    flag(clip_trim, "valid")};
        // A library drop has no `valid` flag. The first member is the track id, followed by four
        // numbers and two flags.
        qt::LibraryDropResolution drop{library_drop.value(QStringLiteral("track_id")).toString(),
                                       num(library_drop, "insert_at"),
                                       num(library_drop, "new_start"),
                                       num(library_drop, "snap_tick"),
                                       num(library_drop, "track_index"),
                                       flag(library_drop, "has_snap"),
                                       flag(library_drop, "insert")};
        // The resolution is copied into the handler, so the outcome is fixed from here on. Another
        // outcome needs another call of `install_overlays`.
        g.drag_backend->on_resolve_clip_drag([single](const qt::SequenceRow&, const QString&, const QString&, int, int,
                                                      int, int, bool) { return single; });
        g.drag_backend->on_resolve_group_drag([group](const qt::SequenceRow&, const QStringList&, const QString&,
                                                      const QString&, int, int, int, int) { return group; });
        g.drag_backend->on_resolve_clip_trim([trim](const qt::SequenceRow&, const QString&, const QString&, bool, int,
                                                    int, int, bool, bool) { return trim; });
        g.drag_backend->on_resolve_library_drop(
            [drop](const qt::SequenceRow&, int, int, int, int, int, int, bool) { return drop; });
        g.drag_backend->on_group_floaters([](const qt::SequenceRow& seq, const QStringList& selection) {
            std::vector<std::string> ids;
            for (const QString& id : selection) ids.push_back(id.toStdString());
            QList<qt::GroupGhost> out;
            // Computed from the sequence asked about, unlike the fixed answers above, so the
            // floating clips have the places and colours of the published timeline.
            for (const auto& ghost : geo::group_floaters(seq.row(), ids))
                out.push_back({QColor(ghost.color.red, ghost.color.green, ghost.color.blue, ghost.color.alpha),
                               ghost.duration, ghost.row, ghost.start});
            return out;
        });
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        g.effects_backend->on_set_transition([record](const QString& clip, int duration) {
            record(QStringLiteral("set_transition(%1,%2)").arg(clip).arg(duration));
        });
        g.effects_backend->on_remove_transition(
            [record](const QString& clip) { record(QStringLiteral("remove_transition(%1)").arg(clip)); });
    }

    // The audio inspector's questions answered by the inspector geometry, as
    // the shell answers them, and the edits it sends recorded.
    Q_INVOKABLE void install_audio_inspector() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        // Six digits, so a float such as 0.8f reads as written.
        const auto num = [](float value) { return QString::number(static_cast<double>(value), 'g', 6); };
        g.inspector_backend->on_sample_audio([](const qt::ClipRow& clip, int playhead) {
            const auto sample = geo::sample_audio(clip.row(), playhead);
            qt::AudioSample out;
            out.volume = sample.volume;
            // The row state is copied field by field into the structure the sample already
            // contains, as `transform_sample_at` does for the transform.
            out.volume_row.easing = sample.volume_row.easing;
            out.volume_row.next_tick = sample.volume_row.next_tick;
            out.volume_row.prev_tick = sample.volume_row.prev_tick;
            out.volume_row.animated = sample.volume_row.animated;
            out.volume_row.on_keyframe = sample.volume_row.on_keyframe;
            return out;
        });
        g.inspector_backend->on_can_duck_under_voice([](const qt::SequenceRow& seq, const QString& track) {
            return geo::can_duck_under_voice(seq.row(), track.toStdString());
        });
        g.inspector_backend->on_set_clip_audio([record, num](const QString& clip, float volume, float in, float out) {
            record(QStringLiteral("volume(%1,%2,%3,%4)").arg(clip, num(volume), num(in), num(out)));
        });
        g.inspector_backend->on_set_clip_fades([record, num](const QString& clip, float in, float out) {
            record(QStringLiteral("fades(%1,%2,%3)").arg(clip, num(in), num(out)));
        });
        // The transform and text sections install handlers for the same callback with the same
        // text form, so it does not matter to a test which of them was installed last.
        g.inspector_backend->on_set_param_keyframe(
            [record, num](const QString& clip, const QString& key, int tick, float value, float value_y, int easing) {
                record(QStringLiteral("keyframe(%1,%2,%3,%4,%5,%6)")
                           .arg(clip, key, QString::number(tick), num(value), num(value_y), QString::number(easing)));
            });
        g.inspector_backend->on_remove_param_keyframe([record](const QString& clip, const QString& key, int tick) {
            record(QStringLiteral("remove_keyframe(%1,%2,%3)").arg(clip, key).arg(tick));
        });
        g.inspector_backend->on_set_denoise([record](const QString& clip, bool on) {
            record(QStringLiteral("denoise(%1,%2)").arg(clip, on ? "true" : "false"));
        });
        g.inspector_backend->on_detect_beats(
            [record](const QString& clip) { record(QStringLiteral("detect_beats(%1)").arg(clip)); });
        g.inspector_backend->on_clear_beats(
            [record](const QString& clip) { record(QStringLiteral("clear_beats(%1)").arg(clip)); });
        g.inspector_backend->on_duck_under_voice(
            [record](const QString& clip) { record(QStringLiteral("duck(%1)").arg(clip)); });
    }

    // The visual inspector's selection resolved by the inspector geometry
    // over the published project, as the shell resolves it, and the shape
    // and effect edits it sends recorded.
    Q_INVOKABLE void install_visual_inspector() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        // A float widened to double shows its rounding: 0.1f is about 0.10000000149. Six
        // significant digits bring back 0.1. The same limit turns numbers of seven digits into
        // exponent form, so 1234567 would read 1.23457e+06.
        const auto num = [](float value) { return QString::number(static_cast<double>(value), 'g', 6); };
        // Replaces the table of fixed clips that `install` sets up, so after this a selection
        // resolves only if its clip is in the published project.
        g.inspector_backend->on_resolve_selection(
            [](const qt::SequenceRow& seq, const QString& track_id, const QString& clip_id) {
                const auto found = geo::resolve_selection(seq.row(), track_id.toStdString(), clip_id.toStdString());
                qt::SelectedClipInfo info;
                info.clip = qt::ClipRow(found.clip);
                // The kind goes to the interface as its number. It is copied along with the clip
                // even for a failed lookup, and `valid` tells the two cases apart.
                info.track_kind = static_cast<int>(found.track_kind);
                info.valid = found.valid;
                return info;
            });
        // The preview carries the tick and the committed shape below does not, so the two records
        // differ in length as well as in name.
        g.inspector_backend->on_preview_shape_generator([record, num](const QString& clip, float w, float h, int tick) {
            record(QStringLiteral("preview_shape(%1,%2,%3,%4)").arg(clip, num(w), num(h)).arg(tick));
        });
        g.inspector_backend->on_set_shape_generator([record, num](const QString& clip, float w, float h) {
            record(QStringLiteral("set_shape(%1,%2,%3)").arg(clip, num(w), num(h)));
        });
        g.inspector_backend->on_clear_shape_generator(
            [record](int tick) { record(QStringLiteral("clear_shape(%1)").arg(tick)); });
        g.effects_backend->on_remove_effect([record](const QString& clip, int index) {
            record(QStringLiteral("remove_effect(%1,%2)").arg(clip).arg(index));
        });
        g.effects_backend->on_set_effect_param(
            [record, num](const QString& clip, int index, const QString& param, float value) {
                record(QStringLiteral("effect_param(%1,%2,%3,%4)").arg(clip).arg(index).arg(param, num(value)));
            });
    }

    // Selects one clip as the timeline does: track and clip change together.
    Q_INVOKABLE void select_clip(const QString& track_id, const QString& clip_id) {
        // The structure takes the ids, the primary clip and then the track, while this method
        // takes the track first. One call sets all three, so no listener sees the new clip
        // together with the old track.
        qt::globals_of(*engine_).timeline_store->apply_selection(qt::SelectionUpdate{{clip_id}, clip_id, track_id});
    }

    // A visual clip row from `fields`: id ("v1"), media_id ("7"),
    // generator_kind, shape_width, shape_height, effects, objects {id,
    // name, params: [{param, label, min, max, value}]}, and keyframes as for
    // `transform_clip` (kf_volume too), over ticks 0 to 300.
    Q_INVOKABLE qt::ClipRow visual_clip(const QVariantMap& fields) const { return qt::ClipRow(visual_clip_of(fields)); }

    // Publishes a project whose tracks, objects {id, kind, clips}, hold clips
    // given as for `visual_clip`.
    Q_INVOKABLE void publish_clips(const QVariantList& tracks) {
        morvane::ui::Project project;
        project.sequence.fps_num = 30;
        project.sequence.fps_den = 1;
        for (const QVariant& value : tracks) {
            const QVariantMap t = value.toMap();
            morvane::ui::Track track;
            track.id = t.value(QStringLiteral("id")).toString().toStdString();
            // A track without a `kind` gets code 0, since a missing number reads as 0. The cast
            // does not check the range.
            track.kind = static_cast<morvane::ui::TrackKind>(t.value(QStringLiteral("kind")).toInt());
            for (const QVariant& c : t.value(QStringLiteral("clips")).toList())
                track.clips.push_back(visual_clip_of(c.toMap()));
            project.sequence.tracks.push_back(std::move(track));
        }
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

    // A clip row from `fields`: id, media_id, start, duration (ticks at
    // rate_num/rate_den fps, 30/1 unless given), volume, fade_in, fade_out,
    // denoise, beats (ticks) and volume_keys ([tick, gain] pairs).
    Q_INVOKABLE qt::ClipRow audio_clip(const QVariantMap& fields) const {
        morvane::ui::Clip clip;
        clip.id = fields.value(QStringLiteral("id"), QStringLiteral("a1")).toString().toStdString();
        clip.media_id = fields.value(QStringLiteral("media_id"), QStringLiteral("4")).toString().toStdString();
        const int rate_num = fields.value(QStringLiteral("rate_num"), 30).toInt();
        const int rate_den = fields.value(QStringLiteral("rate_den"), 1).toInt();
        // A time is written as denominator, numerator, ticks, so 30 fps is 1, 30. The start is 0
        // unless given, the duration 300, which is ten seconds at that rate.
        clip.timeline.start = {rate_den, rate_num, fields.value(QStringLiteral("start")).toInt()};
        clip.timeline.duration = {rate_den, rate_num, fields.value(QStringLiteral("duration"), 300).toInt()};
        // The start is held in two places of the clip, which have to agree. The other builders of
        // clips in this class copy it the same way.
        clip.timeline_start = clip.timeline.start;
        clip.volume = fields.value(QStringLiteral("volume"), 1.0).toFloat();
        clip.fade_in = fields.value(QStringLiteral("fade_in")).toFloat();
        clip.fade_out = fields.value(QStringLiteral("fade_out")).toFloat();
        clip.denoise = fields.value(QStringLiteral("denoise")).toBool();
        for (const QVariant& beat : fields.value(QStringLiteral("beats")).toList()) clip.beats.push_back(beat.toInt());
        for (const QVariant& key : fields.value(QStringLiteral("volume_keys")).toList()) {
            const QVariantList pair = key.toList();
            morvane::ui::ParamKeyframe keyframe;
            // `value` answers an invalid variant past the end of a list, which reads as 0. A pair
            // with the gain missing is therefore a keyframe of gain 0 and not a crash.
            keyframe.tick = pair.value(0).toInt();
            keyframe.value = pair.value(1).toFloat();
            clip.kf_volume.push_back(keyframe);
        }
        // Derived from the list, so the flag and the keyframes cannot contradict each other. The
        // dots get the same points as the curve.
        clip.has_volume_keyframes = !clip.kf_volume.empty();
        clip.volume_dots = clip.kf_volume;
        return qt::ClipRow(std::move(clip));
    }

    // The speed sections' edits recorded, their numbers as sent.
    Q_INVOKABLE void install_speed_sections() {
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        // The speed is recorded as the fraction it was sent as, numerator before denominator,
        // without reducing it: 4 over 2 stays "4,2".
        g.inspector_backend->on_set_clip_speed([record](const QString& clip, int num, int den, bool reversed) {
            record(QStringLiteral("speed(%1,%2,%3,%4)").arg(clip).arg(num).arg(den).arg(reversed ? "true" : "false"));
        });
        g.inspector_backend->on_set_clip_pitch([record](const QString& clip, bool preserve) {
            record(QStringLiteral("pitch(%1,%2)").arg(clip, preserve ? "true" : "false"));
        });
        g.inspector_backend->on_set_speed_curve([record](const QString& clip, const QString& preset) {
            record(QStringLiteral("curve(%1,%2)").arg(clip, preset));
        });
        g.inspector_backend->on_set_speed_curve_point([record](const QString& clip, int index, float value) {
            record(QStringLiteral("curve_point(%1,%2,%3)")
                       .arg(clip)
                       .arg(index)
                       .arg(QString::number(static_cast<double>(value), 'g', 6)));
        });
    }

    // An audio clip row (see audio_clip) with speed fields: speed, reversed,
    // preserve_pitch, speed_label, speed_points (the sampled curve),
    // speed_keys ([per mille, speed] pairs, or [per mille, speed, easing]
    // with the easing's code) and speed_average; a clip with speed keys has
    // a ramp.
    Q_INVOKABLE qt::ClipRow speed_clip(const QVariantMap& fields) const {
        // Starts from a copy of the audio clip, so all fields of `audio_clip` and their defaults
        // apply here too, the id "a1" among them. The copy is made in this statement, while the
        // temporary row still exists.
        morvane::ui::Clip clip = audio_clip(fields).row();
        clip.speed = fields.value(QStringLiteral("speed"), 1.0).toFloat();
        clip.reversed = fields.value(QStringLiteral("reversed")).toBool();
        clip.preserve_pitch = fields.value(QStringLiteral("preserve_pitch")).toBool();
        clip.speed_label = fields.value(QStringLiteral("speed_label")).toString().toStdString();
        for (const QVariant& point : fields.value(QStringLiteral("speed_points")).toList())
            clip.speed_curve_points.push_back(point.toFloat());
        for (const QVariant& key : fields.value(QStringLiteral("speed_keys")).toList()) {
            const QVariantList pair = key.toList();
            morvane::ui::ParamKeyframe keyframe;
            keyframe.tick = pair.value(0).toInt();
            keyframe.value = pair.value(1).toFloat();
            // The third value is optional: where it is missing the easing is code 0.
            keyframe.easing = pair.value(2).toInt();
            clip.kf_speed.push_back(keyframe);
        }
        // Follows from the keys alone. A clip given just `speed_points` has a sampled curve but
        // does not count as having a ramp.
        clip.has_speed_curve = !clip.kf_speed.empty();
        clip.speed_average = fields.value(QStringLiteral("speed_average"), 1.0).toFloat();
        return qt::ClipRow(std::move(clip));
    }

    // The transform and crop sections' questions answered by the inspector
    // geometry, as the shell answers them, and their requests recorded with
    // every value: "preview(...)", "commit(...)" (clip, the seven values,
    // tick), "cleared(tick)", "crop(clip,x,y,w,h,flip_h,flip_v)",
    // "fit(clip,fill,tick)" and the keyframe edits.
    Q_INVOKABLE void install_transform_sections() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        const auto num = [](float value) { return QString::number(static_cast<double>(value), 'g', 6); };
        g.inspector_backend->on_sample_transform(transform_sample_at);
        g.inspector_backend->on_compensate_anchor_position([](const qt::ClipRow& clip, const qt::SequenceRow& seq,
                                                              int playhead, float ax, float ay, float scale,
                                                              float rotation) {
            const auto p = geo::compensate_anchor_position(clip.row(), seq.row(), playhead, ax, ay, scale, rotation);
            return qt::CompensatedPosition{p.x, p.y};
        });
        // Writes the nine values in one fixed order, for previews and commits alike: clip,
        // position, anchor, scale, rotation, opacity, tick. A clip "v1" moved to 10, 0 at tick 12
        // with the rest at its defaults is recorded as "commit(v1,10,0,0.5,0.5,1,0,1,12)".
        const auto transform = [num](const QString& clip, float px, float py, float ax, float ay, float scale,
                                     float rotation, float opacity, int tick) {
            return QStringList{clip,          num(px),      num(py),
                               num(ax),       num(ay),      num(scale),
                               num(rotation), num(opacity), QString::number(tick)}
                .join(',');
        };
        // The preview and the text inspector install their own handlers on this callback and
        // record "live(...)" instead, so the name in the log depends on which method was called
        // last.
        g.editor_store->on_on_preview_transform_overridden([record, transform](const QString& clip, float px, float py,
                                                                               float ax, float ay, float scale,
                                                                               float rotation, float opacity,
                                                                               int tick) {
            record(QStringLiteral("preview(%1)").arg(transform(clip, px, py, ax, ay, scale, rotation, opacity, tick)));
        });
        g.editor_store->on_on_clip_transform_committed([record, transform](const QString& clip, float px, float py,
                                                                           float ax, float ay, float scale,
                                                                           float rotation, float opacity, int tick) {
            record(QStringLiteral("commit(%1)").arg(transform(clip, px, py, ax, ay, scale, rotation, opacity, tick)));
        });
        // The same text as in the other sections, so a test of the cleared override does not
        // depend on the order of the install methods.
        g.editor_store->on_on_preview_override_cleared(
            [record](int tick) { record(QStringLiteral("cleared(%1)").arg(tick)); });
        g.inspector_backend->on_set_clip_crop(
            [record, num](const QString& clip, float x, float y, float w, float h, bool flip_h, bool flip_v) {
                record(QStringLiteral("crop(%1,%2,%3,%4,%5,%6,%7)")
                           .arg(clip, num(x), num(y), num(w), num(h), flip_h ? "true" : "false",
                                flip_v ? "true" : "false"));
            });
        g.inspector_backend->on_fit_clip([record](const QString& clip, bool fill, int tick) {
            record(QStringLiteral("fit(%1,%2,%3)").arg(clip, fill ? "fill" : "fit").arg(tick));
        });
        g.inspector_backend->on_set_param_keyframe(
            [record, num](const QString& clip, const QString& key, int tick, float value, float value_y, int easing) {
                record(QStringLiteral("keyframe(%1,%2,%3,%4,%5,%6)")
                           .arg(clip, key, QString::number(tick), num(value), num(value_y), QString::number(easing)));
            });
        g.inspector_backend->on_remove_param_keyframe([record](const QString& clip, const QString& key, int tick) {
            record(QStringLiteral("remove_keyframe(%1,%2,%3)").arg(clip, key).arg(tick));
        });
    }

    // A visual clip row "v1" from `fields`: start and duration (ticks at
    // 30 fps, 10 and 50 unless given), the transform (position_x/_y, anchor_x/_y
    // 0.5, scale 1, rotation, opacity 1), the crop rectangle (crop_x/_y/_w/_h,
    // uncropped unless given), flip_h, flip_v, and keyframes per key
    // (kf_position, kf_anchor, kf_scale, kf_rotation, kf_opacity) as
    // [tick, value, value_y] lists, or [tick, value, value_y, easing] with the
    // easing's code.
    Q_INVOKABLE qt::ClipRow transform_clip(const QVariantMap& fields) const {
        morvane::ui::Clip clip;
        clip.id = fields.value(QStringLiteral("id"), QStringLiteral("v1")).toString().toStdString();
        clip.timeline.start = {1, 30, fields.value(QStringLiteral("start"), 10).toInt()};
        clip.timeline.duration = {1, 30, fields.value(QStringLiteral("duration"), 50).toInt()};
        clip.timeline_start = clip.timeline.start;
        // Reads a number or its fallback. The fallbacks below describe a clip without changes:
        // centred anchor, scale and opacity 1, and a crop rectangle from 0, 0 with size 1 x 1,
        // which is the whole picture.
        const auto value = [&fields](const char* key, double otherwise) {
            return fields.value(QLatin1String(key), otherwise).toFloat();
        };
        clip.transform_position_x = value("position_x", 0);
        clip.transform_position_y = value("position_y", 0);
        clip.transform_anchor_x = value("anchor_x", 0.5);
        clip.transform_anchor_y = value("anchor_y", 0.5);
        clip.transform_scale = value("scale", 1);
        clip.transform_rotation = value("rotation", 0);
        clip.transform_opacity = value("opacity", 1);
        clip.crop_x = value("crop_x", 0);
        clip.crop_y = value("crop_y", 0);
        clip.crop_w = value("crop_w", 1);
        clip.crop_h = value("crop_h", 1);
        clip.flip_h = fields.value(QStringLiteral("flip_h")).toBool();
        clip.flip_v = fields.value(QStringLiteral("flip_v")).toBool();
        // Needs the keys of `fields` that begin with `kf_`. A parameter without such a key gets an
        // empty list, so its value is the plain one set above.
        add_transform_keyframes(clip, fields);
        return qt::ClipRow(std::move(clip));
    }

    // The text inspector's transform samples answered by the inspector
    // geometry, as the shell answers them.
    Q_INVOKABLE void install_text_inspector() {
        namespace geo = morvane::ui::geometry;
        const qt::Globals g = qt::globals_of(*engine_);
        // The text edits, each as "name(clip,text,size)" with the style of
        // the last one kept whole for `last_text_style`.
        auto record = [this](QString call) { calls_.push_back(std::move(call)); };
        const auto num = [](float value) { return QString::number(static_cast<double>(value), 'g', 6); };
        g.inspector_backend->on_set_text_generator(
            [this, record, num](const QString&, const QString& clip, const QString& text, const qt::TextClipStyle& s) {
                // The style is kept before the call is logged, so a test that sees the entry can
                // read the style belonging to it. The next edit or preview overwrites it.
                last_text_style_ = s;
                record(QStringLiteral("set_text(%1,%2,%3)").arg(clip, text, num(s.size)));
            });
        g.inspector_backend->on_preview_text_generator(
            [this, record, num](const QString& clip, const QString& text, const qt::TextClipStyle& s, int tick) {
                last_text_style_ = s;
                record(QStringLiteral("preview_text(%1,%2,%3,%4)").arg(clip, text, num(s.size)).arg(tick));
            });
        g.inspector_backend->on_clear_text_generator(
            [record](int tick) { record(QStringLiteral("clear_text(%1)").arg(tick)); });
        // Transform edits and keyframes, and an anchor compensation that
        // answers a fixed position.
        const auto transform = [record, num](const char* name, const QString& clip, float px, float py, float ax,
                                             float ay, float s, float r, float o, int tick) {
            record(QStringLiteral("%1(%2,%3,%4,%5,%6,%7,%8,%9)")
                       .arg(QLatin1String(name), clip, num(px), num(py), num(ax), num(ay), num(s), num(r), num(o))
                       .append(QStringLiteral("@%1").arg(tick)));
        };
        g.editor_store->on_on_clip_transform_committed(
            [transform](const QString& clip, float px, float py, float ax, float ay, float s, float r, float o,
                        int tick) { transform("transform", clip, px, py, ax, ay, s, r, o, tick); });
        g.editor_store->on_on_preview_transform_overridden(
            [transform](const QString& clip, float px, float py, float ax, float ay, float s, float r, float o,
                        int tick) { transform("live", clip, px, py, ax, ay, s, r, o, tick); });
        g.editor_store->on_on_preview_override_cleared(
            [record](int tick) { record(QStringLiteral("cleared(%1)").arg(tick)); });
        g.inspector_backend->on_set_param_keyframe(
            [record, num](const QString& clip, const QString& key, int tick, float value, float value_y, int easing) {
                record(QStringLiteral("keyframe(%1,%2,%3,%4,%5,%6)")
                           .arg(clip, key, QString::number(tick), num(value), num(value_y), QString::number(easing)));
            });
        g.inspector_backend->on_remove_param_keyframe([record](const QString& clip, const QString& key, int tick) {
            record(QStringLiteral("remove_keyframe(%1,%2,%3)").arg(clip, key).arg(tick));
        });
        // Answers a constant instead of asking the geometry, so a test can recognise the
        // compensated position 0.25, 0.75 in the edit that follows. Both numbers are exact as
        // floats and print unchanged.
        g.inspector_backend->on_compensate_anchor_position([record, num](const qt::ClipRow& clip,
                                                                         const qt::SequenceRow&, int tick, float ax,
                                                                         float ay, float s, float r) {
            record(QStringLiteral("compensate(%1,%2,%3,%4,%5,%6)")
                       .arg(clip.id(), QString::number(tick), num(ax), num(ay), num(s), num(r)));
            return qt::CompensatedPosition{0.25f, 0.75f};
        });
        g.inspector_backend->on_sample_transform(transform_sample_at);
    }

    // The style of the last text edit or preview.
    Q_INVOKABLE qt::TextClipStyle last_text_style() const { return last_text_style_; }

    // A text clip row from `fields`: id, start, duration (ticks at 30 fps),
    // text, and the style fields of the same names (size, bold, italic,
    // underline, text_case, align_h, align_v, wrap, letter_spacing,
    // line_spacing, font, stroke_enabled, background_enabled, shadow_enabled,
    // stroke_width, background_opacity, background_radius, shadow_opacity,
    // shadow_blur, shadow_distance, and the colours fill, stroke_color,
    // background_color, shadow_color), scale and opacity.
    Q_INVOKABLE qt::ClipRow text_clip(const QVariantMap& fields) const {
        morvane::ui::Clip clip;
        // Takes the fallback as a variant, so one helper serves numbers, flags and strings; the
        // caller converts the result.
        const auto get = [&fields](const char* key, const QVariant& fallback) {
            return fields.value(QString::fromLatin1(key), fallback);
        };
        clip.id = get("id", QStringLiteral("t1")).toString().toStdString();
        clip.timeline.start = {1, 30, get("start", 0).toInt()};
        clip.timeline.duration = {1, 30, get("duration", 300).toInt()};
        clip.timeline_start = clip.timeline.start;
        clip.text = get("text", QStringLiteral("Hello")).toString().toStdString();
        clip.transform_scale = get("scale", 1.0).toFloat();
        clip.transform_opacity = get("opacity", 1.0).toFloat();
        morvane::ui::TextClipStyle& style = clip.text_style;
        style.size = get("size", 90.0).toFloat();
        style.bold = get("bold", false).toBool();
        style.italic = get("italic", false).toBool();
        style.underline = get("underline", false).toBool();
        style.text_case = get("text_case", 0).toInt();
        style.align_h = get("align_h", 1).toInt();
        style.align_v = get("align_v", 1).toInt();
        style.wrap = get("wrap", true).toBool();
        style.letter_spacing = get("letter_spacing", 0.0).toFloat();
        style.line_spacing = get("line_spacing", 1.2).toFloat();
        style.font = get("font", QString()).toString().toStdString();
        style.stroke_enabled = get("stroke_enabled", false).toBool();
        style.background_enabled = get("background_enabled", false).toBool();
        style.shadow_enabled = get("shadow_enabled", false).toBool();
        // Leaves the colour of the structure alone when the key is missing, so the fixture does
        // not have to know the default colours. Unlike the project's background in
        // `publish_canvas`, the alpha is passed on.
        const auto colour = [&get](const char* key, morvane::ui::Color& out) {
            const QVariant value = get(key, QVariant());
            if (!value.isValid()) return;
            const QColor c = value.value<QColor>();
            out = {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(c.alpha())};
        };
        colour("fill", style.fill);
        colour("stroke_color", style.stroke_color);
        colour("background_color", style.background_color);
        colour("shadow_color", style.shadow_color);
        // Used with the style's own current value as the fallback, so an amount that is not given
        // keeps the default of the structure and no second copy of that number is needed here.
        const auto amount = [&get](const char* key, float fallback) { return get(key, fallback).toFloat(); };
        style.stroke_width = amount("stroke_width", style.stroke_width);
        style.background_opacity = amount("background_opacity", style.background_opacity);
        style.background_radius = amount("background_radius", style.background_radius);
        style.shadow_opacity = amount("shadow_opacity", style.shadow_opacity);
        style.shadow_blur = amount("shadow_blur", style.shadow_blur);
        style.shadow_distance = amount("shadow_distance", style.shadow_distance);
        return qt::ClipRow(std::move(clip));
    }

    // Publishes a 30 fps timeline. `tracks`: objects {id, name, kind, enabled,
    // locked, muted, duck_source, clips: [{id, name, start, duration, link, volume,
    // fade_in, fade_out, fade_in_start_gain, fade_out_end_gain, keyframed, speed_label,
    // duration_label}]};
    // `markers`: objects {id, name, tick}.
    Q_INVOKABLE void publish_timeline(const QVariantList& tracks, const QVariantList& markers) {
        // Replaces the whole project, its media library included. Tracks, clips and markers keep
        // the order they are given in.
        morvane::ui::Project project;
        project.sequence.fps_num = 30;
        project.sequence.fps_den = 1;
        for (const QVariant& value : tracks) {
            const QVariantMap t = value.toMap();
            morvane::ui::Track track;
            track.id = t.value(QStringLiteral("id")).toString().toStdString();
            track.name = t.value(QStringLiteral("name")).toString().toStdString();
            track.kind = static_cast<morvane::ui::TrackKind>(t.value(QStringLiteral("kind")).toInt());
            // The one flag that is true unless given, so a track described by id and kind alone is
            // a working one. Locked, muted and `duck_source` are off by default.
            track.enabled = t.value(QStringLiteral("enabled"), true).toBool();
            track.locked = t.value(QStringLiteral("locked")).toBool();
            track.muted = t.value(QStringLiteral("muted")).toBool();
            track.duck_source = t.value(QStringLiteral("duck_source")).toBool();
            track.color = {80, 120, 200, 255};
            for (const QVariant& c : t.value(QStringLiteral("clips")).toList()) {
                const QVariantMap m = c.toMap();
                morvane::ui::Clip clip;
                clip.id = m.value(QStringLiteral("id")).toString().toStdString();
                clip.name = m.value(QStringLiteral("name")).toString().toStdString();
                clip.timeline.start = {1, 30, m.value(QStringLiteral("start")).toInt()};
                clip.timeline.duration = {1, 30, m.value(QStringLiteral("duration")).toInt()};
                clip.timeline_start = clip.timeline.start;
                clip.link_id = m.value(QStringLiteral("link")).toString().toStdString();
                clip.volume = m.value(QStringLiteral("volume"), 1.0).toFloat();
                clip.fade_in = m.value(QStringLiteral("fade_in")).toFloat();
                clip.fade_out = m.value(QStringLiteral("fade_out")).toFloat();
                clip.fade_in_start_gain = m.value(QStringLiteral("fade_in_start_gain")).toFloat();
                clip.fade_out_end_gain = m.value(QStringLiteral("fade_out_end_gain")).toFloat();
                // Set by the `keyframed` field and not derived from the keyframes that
                // `add_decorations` reads. A test that gives `kf_volume` and wants the flag has to
                // set both.
                clip.has_volume_keyframes = m.value(QStringLiteral("keyframed")).toBool();
                clip.speed_label = m.value(QStringLiteral("speed_label")).toString().toStdString();
                clip.duration_label = m.value(QStringLiteral("duration_label")).toString().toStdString();
                clip.tail_room = m.value(QStringLiteral("tail_room")).toInt();
                clip.reversed = m.value(QStringLiteral("reversed")).toBool();
                // Has to come before the clip is moved into the track, as the local clip must not
                // be used after that.
                add_decorations(clip, m);
                track.clips.push_back(std::move(clip));
            }
            // Transitions: {clip, cut, duration, label}.
            for (const QVariant& v : t.value(QStringLiteral("transitions")).toList()) {
                const QVariantMap m = v.toMap();
                // The members are the cut, the duration, the label, the clip id and the kind,
                // which is the same for all transitions made here. The object's order in the
                // comment above is a different one.
                track.transitions.push_back({m.value(QStringLiteral("cut")).toInt(),
                                             m.value(QStringLiteral("duration")).toInt(),
                                             m.value(QStringLiteral("label")).toString().toStdString(),
                                             m.value(QStringLiteral("clip")).toString().toStdString(), "dissolve"});
            }
            project.sequence.tracks.push_back(std::move(track));
        }
        for (const QVariant& value : markers) {
            const QVariantMap m = value.toMap();
            // Colour, id, name, tick. The colour is red for each marker, so it carries no
            // information for a test.
            project.sequence.markers.push_back({{255, 0, 0, 255},
                                                m.value(QStringLiteral("id")).toString().toStdString(),
                                                m.value(QStringLiteral("name")).toString().toStdString(),
                                                m.value(QStringLiteral("tick")).toInt()});
        }
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

    // Publishes a project whose library holds these media, given as objects
    // with the fields of a media row; `thumbnail`, a colour name, stands for
    // a 4 x 2 picture of that colour.
    // The strip service answers one 100 px tile per 100 px of the clip
    // while any column is visible; the pictures stay empty until
    // `deliver_tiles` fills them with a colour and bumps the revision.
    Q_INVOKABLE void install_clip_decorations() {
        const qt::Globals g = qt::globals_of(*engine_);
        // One function serves both the filmstrip and the waveform. It reads the colours through
        // `this` at each call, so tiles asked for after `deliver_tiles` come with a picture and
        // those before it without one.
        const auto tiles = [this](const QString& media_id, float, int duration, int, int, float, float zoom, int first,
                                  int last, int) {
            QList<qt::StripTileRow> rows;
            const float width = static_cast<float>(duration) * zoom;
            // Answers nothing for a clip without media, for an empty range of columns, for a range
            // that ends left of the clip, and for one that begins past its right end. Columns are
            // 256 px wide: a clip of 270 px is still visible from column 1 at 256, but no longer
            // from column 2 at 512.
            if (media_id.isEmpty() || first > last || last < 0 || static_cast<float>(first) * 256 >= width) return rows;
            // All tiles of the clip are returned once any column is visible. A duration of 90 at
            // zoom 3 is 270 px and gives tiles at 0, 100 and 200; the last one keeps its full
            // width and reaches 30 px past the end.
            for (float x = 0; x < width; x += 100) {
                morvane::ui::StripTile tile;
                tile.x = x;
                tile.width = 100;
                if (tile_colour_.isValid()) {
                    // The first colour applies to the tile at 0 alone, and just when it was given.
                    // The comparison is exact because the loop starts at 0 and `x` then grows by
                    // 100.
                    const QRgb c =
                        x == 0 && first_tile_colour_.isValid() ? first_tile_colour_.rgba() : tile_colour_.rgba();
                    tile.image.width = 4;
                    tile.image.height = 2;
                    // 4 x 2 pixels of four bytes make 32 bytes, in the order red, green, blue,
                    // alpha. The length has to match the width and height set above.
                    auto pixels = std::vector<std::uint8_t>();
                    for (int i = 0; i < 8; ++i)
                        pixels.insert(pixels.end(),
                                      {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                                       static_cast<std::uint8_t>(qBlue(c)), 255});
                    // The bytes are shared and constant, so copying a tile does not copy its
                    // picture.
                    tile.image.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
                }
                rows.push_back(qt::StripTileRow(std::move(tile)));
            }
            return rows;
        };
        g.strip_backend->on_filmstrip_tiles(tiles);
        g.strip_backend->on_waveform_tiles(tiles);
        g.keyframe_backend->on_ticks([](const qt::ClipRow& clip) {
            QList<int> ticks;
            for (std::int32_t tick : morvane::ui::geometry::merged_keyframe_ticks(clip.row())) ticks.push_back(tick);
            return ticks;
        });
        g.keyframe_backend->on_remove_at([this](const QString& clip, int tick) {
            calls_.push_back(QStringLiteral("remove_at(%1,%2)").arg(clip).arg(tick));
        });
        g.keyframe_backend->on_retime([this](const QString& clip, int from, int to) {
            calls_.push_back(QStringLiteral("retime(%1,%2,%3)").arg(clip).arg(from).arg(to));
        });
        // Takes the same callback as the audio inspector's handler and records the same kind of
        // entry, here for fades dragged on the timeline.
        g.inspector_backend->on_set_clip_fades([this](const QString& clip, float fade_in, float fade_out) {
            calls_.push_back(QStringLiteral("fades(%1,%2,%3)").arg(clip).arg(fade_in).arg(fade_out));
        });
    }
    // `first`, where given, colours the tile at the clip's source start
    // alone, so that the tiles' order shows.
    Q_INVOKABLE void deliver_tiles(const QColor& colour, const QColor& first = QColor()) {
        // Both colours are stored before the revision is bumped. The bump notifies at once, and a
        // listener that asked for tiles while the old colours were still there would not ask
        // again. Leaving out `first` clears the one from an earlier delivery.
        tile_colour_ = colour;
        first_tile_colour_ = first;
        qt::globals_of(*engine_).strip_backend->bump_revision();
    }

    Q_INVOKABLE void publish_library(const QVariantList& media) {
        morvane::ui::Project project;
        for (const QVariant& entry : media) {
            const QVariantMap m = entry.toMap();
            morvane::ui::Media row;
            row.id = m.value(QStringLiteral("id")).toString().toStdString();
            row.name = m.value(QStringLiteral("name")).toString().toStdString();
            row.duration = m.value(QStringLiteral("duration")).toInt();
            row.duration_label = m.value(QStringLiteral("duration_label")).toString().toStdString();
            row.is_audio = m.value(QStringLiteral("is_audio")).toBool();
            row.is_image = m.value(QStringLiteral("is_image")).toBool();
            row.missing = m.value(QStringLiteral("missing")).toBool();
            row.usage_count = m.value(QStringLiteral("usage_count")).toInt();
            const QColor colour(m.value(QStringLiteral("thumbnail")).toString());
            // A missing or unknown colour name gives an invalid colour, and the row keeps an empty
            // thumbnail.
            if (colour.isValid()) {
                std::vector<std::uint8_t> pixels;
                for (int i = 0; i < 8; ++i) {
                    pixels.insert(pixels.end(),
                                  {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                   static_cast<std::uint8_t>(colour.blue()), 255});
                }
                // Width, height and pixels: eight pixels of four bytes for the 4 x 2 picture. The
                // library and media entries made below share this one buffer.
                row.thumbnail = {4, 2, std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels))};
            }
            // The copy for the library comes first and the media list then takes the row itself.
            // The other way round the library would get a row already emptied by the move.
            project.library.push_back(row);
            project.media.push_back(std::move(row));
        }
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

    // Delivers a frame of one colour as the worker's sink does (straight RGBA).
    Q_INVOKABLE void publish_frame(int width, int height, const QColor& color) {
        // The image is created without defined content, so the fill is what makes the frame. A
        // width or height of 0 gives a null image.
        QImage image(width, height, QImage::Format_RGBA8888);
        image.fill(color);
        qt::globals_of(*engine_).preview_store->set_frame(image);
    }

    // Publishes a project whose media pool holds these items, each given as
    // [name, path, missing] and numbered from 1, with the missing count, as
    // the worker's projection would.
    Q_INVOKABLE void publish_media(const QVariantList& items) {
        morvane::ui::Project project;
        int missing = 0;
        for (const QVariant& item : items) {
            const QVariantList fields = item.toList();
            morvane::ui::Media media;
            // Numbered before the item is added, so the first gets "1" and the second "2". The ids
            // follow the position in the list and are assigned anew with each publish.
            media.id = std::to_string(project.media.size() + 1);
            media.name = fields.value(0).toString().toStdString();
            media.path = fields.value(1).toString().toStdString();
            media.missing = fields.value(2).toBool();
            missing += media.missing ? 1 : 0;
            project.library.push_back(media);
            project.media.push_back(std::move(media));
        }
        const qt::Globals g = qt::globals_of(*engine_);
        // The count is a property of its own and is not derived by the store, so it has to be set
        // along with the project. Between the two calls a listener sees the new project with the
        // previous count.
        g.editor_store->set_project(qt::ProjectRow(std::move(project)));
        g.editor_store->set_missing_media_count(missing);
    }

    // Publishes the effect and transition catalogues, each entry an object
    // with `id` and `label`.
    Q_INVOKABLE void publish_catalogs(const QVariantList& effects, const QVariantList& transitions) {
        // Keeps the order of the entries. An entry without an id or label gives an empty string
        // for it and is not left out.
        const auto entries = [](const QVariantList& list) {
            QList<qt::CatalogEntry> rows;
            for (const QVariant& entry : list) {
                const QVariantMap m = entry.toMap();
                rows.push_back(qt::CatalogEntry{m.value(QStringLiteral("id")).toString(),
                                                m.value(QStringLiteral("label")).toString()});
            }
            return rows;
        };
        const qt::Globals g = qt::globals_of(*engine_);
        // The rows go into the models that the backend already holds. The model objects stay the
        // same, so views bound to them need no new property value.
        g.effects_backend->effect_catalog()->publish_records(entries(effects));
        g.effects_backend->transition_catalog()->publish_records(entries(transitions));
    }

    // The empty project the program starts with.
    Q_INVOKABLE void reset_project() { qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow()); }

    // The calls recorded since the last take.
    Q_INVOKABLE QStringList take() { return std::exchange(calls_, {}); }
    // Publishes the recent-projects list, one row per path, named by its stem.
    Q_INVOKABLE void publish_recent(const QStringList& paths) {
        QList<qt::RecentProjectRow> rows;
        for (const QString& path : paths) {
            // The stem loses just the last suffix: "/a/cut.v2.mov" is named "cut.v2". Neither step
            // opens the file, so the paths need not exist.
            rows.push_back(qt::RecentProjectRow(
                morvane::ui::RecentProject{QFileInfo(path).completeBaseName().toStdString(), path.toStdString()}));
        }
        qt::globals_of(*engine_).editor_store->recent_projects()->publish_records(rows);
    }
    // Changes the number that the clock source of `install` reads; nothing is notified, so the new
    // time shows when the clock is next asked.
    Q_INVOKABLE void set_now_ms(int now) { now_ms_ = now; }
    // The length the fixed timeline reports, in ticks.
    Q_INVOKABLE void set_duration(int ticks) { duration_ticks_ = ticks; }
    // Publishes a project whose sequence counts frames at this rate.
    Q_INVOKABLE void publish_rate(int fps_num, int fps_den, bool drop_frame) {
        // The sequence has no tracks. At 30000/1001 with drop frame, for example, a test can check
        // which rate and flag the toolbar passes on to the timecode request.
        morvane::ui::Project project;
        project.sequence.fps_num = fps_num;
        project.sequence.fps_den = fps_den;
        project.sequence.drop_frame = drop_frame;
        qt::globals_of(*engine_).editor_store->set_project(qt::ProjectRow(std::move(project)));
    }

private:
    // The keyframes of `key` in `fields`, given as [tick, value, value_y] lists.
    static std::vector<morvane::ui::ParamKeyframe> keyframes_of(const QVariantMap& fields, const char* key) {
        std::vector<morvane::ui::ParamKeyframe> out;
        for (const QVariant& k : fields.value(QLatin1String(key)).toList()) {
            const QVariantList entry = k.toList();
            morvane::ui::ParamKeyframe keyframe;
            // A value missing from a short list reads as 0, so [10, 1] is tick 10 with value 1,
            // second value 0 and easing code 0. The keyframes keep the order they are given in and
            // are not sorted.
            keyframe.tick = entry.value(0).toInt();
            keyframe.value = entry.value(1).toFloat();
            keyframe.value_y = entry.value(2).toFloat();
            keyframe.easing = entry.value(3).toInt();
            out.push_back(keyframe);
        }
        return out;
    }

    // Shared by `transform_clip` and `visual_clip_of`, so both accept the same keys. Each list is
    // assigned and not appended, which means a missing key empties it. The volume is left to the
    // caller.
    static void add_transform_keyframes(morvane::ui::Clip& clip, const QVariantMap& fields) {
        clip.kf_position = keyframes_of(fields, "kf_position");
        clip.kf_anchor = keyframes_of(fields, "kf_anchor");
        clip.kf_scale = keyframes_of(fields, "kf_scale");
        clip.kf_rotation = keyframes_of(fields, "kf_rotation");
        clip.kf_opacity = keyframes_of(fields, "kf_opacity");
    }

    static morvane::ui::Clip visual_clip_of(const QVariantMap& fields) {
        morvane::ui::Clip clip;
        clip.id = fields.value(QStringLiteral("id"), QStringLiteral("v1")).toString().toStdString();
        clip.media_id = fields.value(QStringLiteral("media_id"), QStringLiteral("7")).toString().toStdString();
        clip.generator_kind = fields.value(QStringLiteral("generator_kind")).toString().toStdString();
        clip.shape_width = fields.value(QStringLiteral("shape_width")).toFloat();
        clip.shape_height = fields.value(QStringLiteral("shape_height")).toFloat();
        // The clip covers ticks 0 to 300 at 30 fps whatever the fields say. A test that needs
        // another range uses `transform_clip`, which reads a start and a duration.
        clip.timeline.start = {1, 30, 0};
        clip.timeline.duration = {1, 30, 300};
        clip.timeline_start = clip.timeline.start;
        for (const QVariant& e : fields.value(QStringLiteral("effects")).toList()) {
            const QVariantMap m = e.toMap();
            morvane::ui::EffectView effect;
            effect.id = m.value(QStringLiteral("id")).toString().toStdString();
            // An effect without a name is shown under its id.
            effect.name = m.value(QStringLiteral("name"), m.value(QStringLiteral("id"))).toString().toStdString();
            for (const QVariant& p : m.value(QStringLiteral("params")).toList()) {
                const QVariantMap pm = p.toMap();
                // The members are label, maximum, minimum, parameter key and value. The maximum
                // stands before the minimum, and both are floats, so a swap would not be noticed
                // by the compiler.
                effect.params.push_back({pm.value(QStringLiteral("label")).toString().toStdString(),
                                         pm.value(QStringLiteral("max")).toFloat(),
                                         pm.value(QStringLiteral("min")).toFloat(),
                                         pm.value(QStringLiteral("param")).toString().toStdString(),
                                         pm.value(QStringLiteral("value")).toFloat()});
            }
            clip.effects.push_back(std::move(effect));
        }
        add_transform_keyframes(clip, fields);
        clip.kf_volume = keyframes_of(fields, "kf_volume");
        // Derived from the keyframes here, unlike in `publish_timeline`, where the flag is given
        // on its own.
        clip.has_volume_keyframes = !clip.kf_volume.empty();
        return clip;
    }

    // Becomes null by itself when the engine is destroyed, so it never points at a dead object.
    QPointer<QQmlEngine> engine_;
    // The log of recorded calls. The install and publish methods do not clear it; `take` empties
    // it, so a test can call that first to drop what came before.
    QStringList calls_;
    // Overwritten by each text edit and text preview, and a default style before the first of
    // them.
    qt::TextClipStyle last_text_style_;
    // Invalid until the first delivery, which is how the tile handler knows that no picture has
    // arrived yet.
    QColor tile_colour_;
    QColor first_tile_colour_;

    // The decoration fields of a clip given as an object: media, audio,
    // generator, text, beats, volume curve and keyframes ({tick, value}).
    static void add_decorations(morvane::ui::Clip& clip, const QVariantMap& m) {
        clip.media_id = m.value(QStringLiteral("media_id")).toString().toStdString();
        clip.has_audio = m.value(QStringLiteral("has_audio")).toBool();
        clip.generator_kind = m.value(QStringLiteral("generator")).toString().toStdString();
        const QColor fill(m.value(QStringLiteral("fill")).toString());
        // Without a valid colour name the clip keeps the default fill of the structure.
        if (fill.isValid())
            clip.fill = {static_cast<std::uint8_t>(fill.red()), static_cast<std::uint8_t>(fill.green()),
                         static_cast<std::uint8_t>(fill.blue()), static_cast<std::uint8_t>(fill.alpha())};
        clip.text = m.value(QStringLiteral("text")).toString().toStdString();
        for (const QVariant& beat : m.value(QStringLiteral("beats")).toList()) clip.beats.push_back(beat.toInt());
        clip.volume_path = m.value(QStringLiteral("volume_path")).toString().toStdString();
        // Reads keyframes as objects with `tick` and `value`, while `keyframes_of` reads lists.
        // The two forms are not interchangeable: a list given here would read as tick 0 and value
        // 0. The second value and the easing keep their defaults.
        const auto keyframes = [&m](const char* key) {
            std::vector<morvane::ui::ParamKeyframe> out;
            for (const QVariant& k : m.value(QLatin1String(key)).toList()) {
                morvane::ui::ParamKeyframe keyframe;
                keyframe.tick = k.toMap().value(QStringLiteral("tick")).toInt();
                keyframe.value = k.toMap().value(QStringLiteral("value")).toFloat();
                out.push_back(keyframe);
            }
            return out;
        };
        clip.kf_volume = keyframes("kf_volume");
        // The dots are given apart from the volume keyframes, so a test can draw dots that differ
        // from the curve; the clips of `audio_clip` have the same points in both.
        clip.volume_dots = keyframes("volume_dots");
        clip.kf_position = keyframes("kf_position");
        clip.kf_opacity = keyframes("kf_opacity");
    }
    // The fake clock in milliseconds, which stands at 0 until a test moves it.
    int now_ms_ = 0;
    // The length `install` reports for any sequence, 100 ticks unless `set_duration` changes it.
    int duration_ticks_ = 100;
};

// An item as a screen reader meets it: through the accessible interface
// that Qt's accessibility bridge asks for, its actions done and its value
// set the way the bridge does them on the user's behalf.
class Assistive : public QObject {
    Q_OBJECT

public:
    explicit Assistive(QObject* parent) : QObject(parent) {}

    // {role, value, minimum, maximum, step, actions}; an empty map for an
    // item without an accessible interface.
    Q_INVOKABLE QVariantMap describe(QObject* item) const {
        // Qt creates and keeps the interface, so it is not deleted here.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item);
        if (!access) return {};
        QVariantMap out{{QStringLiteral("role"), static_cast<int>(access->role())}};
        // The value keys exist just for items with a value interface, so a test can tell an item
        // without a value from one whose value is 0.
        if (QAccessibleValueInterface* value = access->valueInterface()) {
            out.insert(QStringLiteral("value"), value->currentValue());
            out.insert(QStringLiteral("minimum"), value->minimumValue());
            out.insert(QStringLiteral("maximum"), value->maximumValue());
            out.insert(QStringLiteral("step"), value->minimumStepSize());
        }
        if (QAccessibleActionInterface* actions = access->actionInterface())
            out.insert(QStringLiteral("actions"), actions->actionNames());
        return out;
    }

    // "increase" or "decrease"; false when the item does not offer it.
    Q_INVOKABLE bool act(QObject* item, const QString& action) const {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item);
        QAccessibleActionInterface* actions = access ? access->actionInterface() : nullptr;
        if (!actions) return false;
        // Any word other than "increase" asks for the decrease action.
        const QString name = action == QLatin1String("increase") ? QAccessibleActionInterface::increaseAction()
                                                                 : QAccessibleActionInterface::decreaseAction();
        // Asking for an action that the item does not list could pass without effect, so the list
        // is checked first and the test gets false instead.
        if (!actions->actionNames().contains(name)) return false;
        actions->doAction(name);
        // Says that the action was requested. Whether the value moved, at its maximum for
        // instance, has to be read with `describe`.
        return true;
    }

    // A number or the text the user typed, as the bridge passes it on.
    Q_INVOKABLE bool set_value(QObject* item, const QVariant& value) const {
        // False means that the item has no value interface. True means that the value was handed
        // over, not that the item accepted it, so a test compares the value afterwards.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item);
        QAccessibleValueInterface* values = access ? access->valueInterface() : nullptr;
        if (!values) return false;
        values->setCurrentValue(value);
        return true;
    }
};

// Qt Quick Test creates this object and calls its slot by name through the meta-object, for each
// engine and before that engine loads its test. The slot therefore has to keep its exact name and
// stay callable from the meta-object, since a renamed one would just not be called.
class Setup : public QObject {
    Q_OBJECT

public slots:
    // The module lives in the program's resources.
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The engine is the parent of both helpers, so they live as long as the context that names
        // them, and each engine gets its own call log with no entries from another.
        engine->rootContext()->setContextProperty(QStringLiteral("call_log"), new CallLog(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("assistive"), new Assistive(engine));
        qt::install_pictures(*engine);
    }
};

// Generates the `main` function, with the first argument as the name of the test run. The file
// included below it holds the meta-object code of the classes declared here, which is needed
// because they have `Q_OBJECT` in a source file instead of a header.
QUICK_TEST_MAIN_WITH_SETUP(morvane_ui_qml, Setup)

#include "qml_test_main.moc"
