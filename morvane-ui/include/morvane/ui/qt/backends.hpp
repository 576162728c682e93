#pragma once
// The global backends: the questions and requests the interface puts to the
// program, as callbacks the shell installs handlers for, plus the little
// state those panels show. Questions are answered synchronously on the GUI
// thread; requests hand their work on and return nothing. One instance of
// each lives per QML engine (QML singletons of the Morvane module).

#include <QtQmlIntegration/qqmlintegration.h>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "morvane/ui/qt/callback.hpp"
#include "morvane/ui/qt/records.hpp"
#include "morvane/ui/qt/row_model.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/theme.hpp"

namespace morvane::ui::qt {

// The canvas dialog's request.
class CanvasBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit CanvasBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void set_canvas(int aspect, const QColor& background) { set_canvas_(aspect, background); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_set_canvas(Callback<void(int, const QColor&)>::Handler handler) { set_canvas_.install(std::move(handler)); }

private:
    Callback<void(int, const QColor&)> set_canvas_;
};

// Questions asked while a clip, a selection or a library item is dragged over the timeline.
class DragBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DragBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE QVariantList group_floaters(const SequenceRow& seq, const QStringList& selection) {
        return to_variant_list(group_floaters_(seq, selection));
    }
    Q_INVOKABLE ClipDragResolution resolve_clip_drag(const SequenceRow& seq, const QString& source_track_id,
                                                     const QString& clip_id, int delta, int target_row, int playhead,
                                                     int snap_distance, bool magnet) {
        return resolve_clip_drag_(seq, source_track_id, clip_id, delta, target_row, playhead, snap_distance, magnet);
    }
    Q_INVOKABLE ClipTrimResolution resolve_clip_trim(const SequenceRow& seq, const QString& track_id,
                                                     const QString& clip_id, bool start_edge, int delta, int playhead,
                                                     int snap_distance, bool linkage, bool magnet) {
        return resolve_clip_trim_(seq, track_id, clip_id, start_edge, delta, playhead, snap_distance, linkage, magnet);
    }
    Q_INVOKABLE GroupDragResolution resolve_group_drag(const SequenceRow& seq, const QStringList& selection,
                                                       const QString& anchor_track_id, const QString& anchor_clip_id,
                                                       int delta, int target_row, int playhead, int snap_distance) {
        return resolve_group_drag_(seq, selection, anchor_track_id, anchor_clip_id, delta, target_row, playhead,
                                   snap_distance);
    }
    Q_INVOKABLE LibraryDropResolution resolve_library_drop(const SequenceRow& seq, int kind, int duration, int start,
                                                           int target_row, int playhead, int snap_distance,
                                                           bool magnet) {
        return resolve_library_drop_(seq, kind, duration, start, target_row, playhead, snap_distance, magnet);
    }
    Q_INVOKABLE SnapResult snap_clip_start(const SequenceRow& seq, const QString& track_id, const QString& clip_id,
                                           int start, int duration, int snap_distance, int playhead) {
        return snap_clip_start_(seq, track_id, clip_id, start, duration, snap_distance, playhead);
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_group_floaters(Callback<QList<GroupGhost>(const SequenceRow&, const QStringList&)>::Handler handler) {
        group_floaters_.install(std::move(handler));
    }
    void on_resolve_clip_drag(Callback<ClipDragResolution(const SequenceRow&, const QString&, const QString&, int, int,
                                                          int, int, bool)>::Handler handler) {
        resolve_clip_drag_.install(std::move(handler));
    }
    void on_resolve_clip_trim(Callback<ClipTrimResolution(const SequenceRow&, const QString&, const QString&, bool, int,
                                                          int, int, bool, bool)>::Handler handler) {
        resolve_clip_trim_.install(std::move(handler));
    }
    void on_resolve_group_drag(Callback<GroupDragResolution(const SequenceRow&, const QStringList&, const QString&,
                                                            const QString&, int, int, int, int)>::Handler handler) {
        resolve_group_drag_.install(std::move(handler));
    }
    void on_resolve_library_drop(
        Callback<LibraryDropResolution(const SequenceRow&, int, int, int, int, int, int, bool)>::Handler handler) {
        resolve_library_drop_.install(std::move(handler));
    }
    void on_snap_clip_start(
        Callback<SnapResult(const SequenceRow&, const QString&, const QString&, int, int, int, int)>::Handler handler) {
        snap_clip_start_.install(std::move(handler));
    }

private:
    Callback<QList<GroupGhost>(const SequenceRow&, const QStringList&)> group_floaters_;
    Callback<ClipDragResolution(const SequenceRow&, const QString&, const QString&, int, int, int, int, bool)>
        resolve_clip_drag_;
    Callback<ClipTrimResolution(const SequenceRow&, const QString&, const QString&, bool, int, int, int, bool, bool)>
        resolve_clip_trim_;
    Callback<GroupDragResolution(const SequenceRow&, const QStringList&, const QString&, const QString&, int, int, int,
                                 int)>
        resolve_group_drag_;
    Callback<LibraryDropResolution(const SequenceRow&, int, int, int, int, int, int, bool)> resolve_library_drop_;
    Callback<SnapResult(const SequenceRow&, const QString&, const QString&, int, int, int, int)> snap_clip_start_;
};

// The effect and transition catalogues and the requests that change a clip's effects and transitions.
class EffectsBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(morvane::ui::qt::RowListModel* effect_catalog READ effect_catalog CONSTANT)
    Q_PROPERTY(morvane::ui::qt::RowListModel* transition_catalog READ transition_catalog CONSTANT)

public:
    explicit EffectsBackend(QObject* parent = nullptr);

    RowListModel* effect_catalog() const { return effect_catalog_; }
    RowListModel* transition_catalog() const { return transition_catalog_; }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void add_effect(const QString& clip_id, const QString& effect_id) { add_effect_(clip_id, effect_id); }
    Q_INVOKABLE void add_transition(const QString& clip_id, const QString& transition_id) {
        add_transition_(clip_id, transition_id);
    }
    Q_INVOKABLE void remove_effect(const QString& clip_id, int index) { remove_effect_(clip_id, index); }
    Q_INVOKABLE void remove_transition(const QString& clip_id) { remove_transition_(clip_id); }
    Q_INVOKABLE void set_effect_param(const QString& clip_id, int index, const QString& param, float value) {
        set_effect_param_(clip_id, index, param, value);
    }
    Q_INVOKABLE void set_transition(const QString& clip_id, int duration) { set_transition_(clip_id, duration); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_add_effect(Callback<void(const QString&, const QString&)>::Handler handler) {
        add_effect_.install(std::move(handler));
    }
    void on_add_transition(Callback<void(const QString&, const QString&)>::Handler handler) {
        add_transition_.install(std::move(handler));
    }
    void on_remove_effect(Callback<void(const QString&, int)>::Handler handler) {
        remove_effect_.install(std::move(handler));
    }
    void on_remove_transition(Callback<void(const QString&)>::Handler handler) {
        remove_transition_.install(std::move(handler));
    }
    void on_set_effect_param(Callback<void(const QString&, int, const QString&, float)>::Handler handler) {
        set_effect_param_.install(std::move(handler));
    }
    void on_set_transition(Callback<void(const QString&, int)>::Handler handler) {
        set_transition_.install(std::move(handler));
    }

private:
    RowListModel* effect_catalog_;
    RowListModel* transition_catalog_;
    Callback<void(const QString&, const QString&)> add_effect_;
    Callback<void(const QString&, const QString&)> add_transition_;
    Callback<void(const QString&, int)> remove_effect_;
    Callback<void(const QString&)> remove_transition_;
    Callback<void(const QString&, int, const QString&, float)> set_effect_param_;
    Callback<void(const QString&, int)> set_transition_;
};

// The export job's state and the export dialog's requests.
class ExportBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool finished READ finished WRITE set_finished NOTIFY finished_changed)
    Q_PROPERTY(bool failed READ failed WRITE set_failed NOTIFY failed_changed)
    Q_PROPERTY(int frames_done READ frames_done WRITE set_frames_done NOTIFY frames_done_changed)
    Q_PROPERTY(int frames_total READ frames_total WRITE set_frames_total NOTIFY frames_total_changed)
    Q_PROPERTY(QString output_path READ output_path WRITE set_output_path NOTIFY output_path_changed)
    Q_PROPERTY(float progress READ progress WRITE set_progress NOTIFY progress_changed)
    Q_PROPERTY(bool running READ running WRITE set_running NOTIFY running_changed)
    Q_PROPERTY(QString status_text READ status_text WRITE set_status_text NOTIFY status_text_changed)

public:
    explicit ExportBackend(QObject* parent = nullptr);

    // Clears the state of the last job before the dialog starts another.
    Q_INVOKABLE void reset_job_state();

    bool finished() const { return finished_; }
    void set_finished(bool value) {
        if (assign(finished_, value)) emit finished_changed();
    }
    bool failed() const { return failed_; }
    void set_failed(bool value) {
        if (assign(failed_, value)) emit failed_changed();
    }
    int frames_done() const { return frames_done_; }
    void set_frames_done(int value) {
        if (assign(frames_done_, value)) emit frames_done_changed();
    }
    int frames_total() const { return frames_total_; }
    void set_frames_total(int value) {
        if (assign(frames_total_, value)) emit frames_total_changed();
    }
    QString output_path() const { return output_path_; }
    void set_output_path(const QString& value) {
        if (assign(output_path_, value)) emit output_path_changed();
    }
    float progress() const { return progress_; }
    void set_progress(float value) {
        if (assign(progress_, value)) emit progress_changed();
    }
    bool running() const { return running_; }
    void set_running(bool value) {
        if (assign(running_, value)) emit running_changed();
    }
    QString status_text() const { return status_text_; }
    void set_status_text(const QString& value) {
        if (assign(status_text_, value)) emit status_text_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void browse_output_clicked() { browse_output_clicked_(); }
    Q_INVOKABLE void cancel() { cancel_(); }
    Q_INVOKABLE void reveal_output_clicked() { reveal_output_clicked_(); }
    Q_INVOKABLE void start(const QString& path, int height, int fps, int quality) {
        start_(path, height, fps, quality);
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_browse_output_clicked(Callback<void()>::Handler handler) {
        browse_output_clicked_.install(std::move(handler));
    }
    void on_cancel(Callback<void()>::Handler handler) { cancel_.install(std::move(handler)); }
    void on_reveal_output_clicked(Callback<void()>::Handler handler) {
        reveal_output_clicked_.install(std::move(handler));
    }
    void on_start(Callback<void(const QString&, int, int, int)>::Handler handler) {
        start_.install(std::move(handler));
    }

signals:
    void finished_changed();
    void failed_changed();
    void frames_done_changed();
    void frames_total_changed();
    void output_path_changed();
    void progress_changed();
    void running_changed();
    void status_text_changed();

private:
    bool finished_ = false;
    bool failed_ = false;
    int frames_done_ = 0;
    int frames_total_ = 0;
    QString output_path_;
    float progress_ = 0.0f;
    bool running_ = false;
    QString status_text_;
    Callback<void()> browse_output_clicked_;
    Callback<void()> cancel_;
    Callback<void()> reveal_output_clicked_;
    Callback<void(const QString&, int, int, int)> start_;
};

// The inspectors' questions and requests, and the installed font families.
class InspectorBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList font_families READ font_families WRITE set_font_families NOTIFY font_families_changed)

public:
    explicit InspectorBackend(QObject* parent = nullptr);

    QStringList font_families() const { return font_families_; }
    void set_font_families(const QStringList& value) {
        if (assign(font_families_, value)) emit font_families_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE bool can_duck_under_voice(const SequenceRow& seq, const QString& track_id) {
        return can_duck_under_voice_(seq, track_id);
    }
    Q_INVOKABLE void clear_beats(const QString& clip_id) { clear_beats_(clip_id); }
    Q_INVOKABLE void clear_shape_generator(int tick) { clear_shape_generator_(tick); }
    Q_INVOKABLE void clear_text_generator(int tick) { clear_text_generator_(tick); }
    Q_INVOKABLE CompensatedPosition compensate_anchor_position(const ClipRow& clip, const SequenceRow& seq,
                                                               int playhead, float anchor_x, float anchor_y,
                                                               float scale, float rotation) {
        return compensate_anchor_position_(clip, seq, playhead, anchor_x, anchor_y, scale, rotation);
    }
    Q_INVOKABLE void detect_beats(const QString& clip_id) { detect_beats_(clip_id); }
    Q_INVOKABLE void duck_under_voice(const QString& clip_id) { duck_under_voice_(clip_id); }
    Q_INVOKABLE QStringList filter_fonts(const QString& search, const QStringList& families) {
        return filter_fonts_(search, families);
    }
    Q_INVOKABLE void fit_clip(const QString& clip_id, bool fill, int tick) { fit_clip_(clip_id, fill, tick); }
    Q_INVOKABLE void preview_shape_generator(const QString& clip_id, float width, float height, int tick) {
        preview_shape_generator_(clip_id, width, height, tick);
    }
    Q_INVOKABLE void preview_text_generator(const QString& clip_id, const QString& content, const TextClipStyle& style,
                                            int tick) {
        preview_text_generator_(clip_id, content, style, tick);
    }
    Q_INVOKABLE void remove_param_keyframe(const QString& clip_id, const QString& param_key, int tick) {
        remove_param_keyframe_(clip_id, param_key, tick);
    }
    Q_INVOKABLE SelectedClipInfo resolve_selection(const SequenceRow& seq, const QString& track_id,
                                                   const QString& clip_id) {
        return resolve_selection_(seq, track_id, clip_id);
    }
    Q_INVOKABLE AudioSample sample_audio(const ClipRow& clip, int playhead) { return sample_audio_(clip, playhead); }
    Q_INVOKABLE TransformSample sample_transform(const ClipRow& clip, int playhead) {
        return sample_transform_(clip, playhead);
    }
    Q_INVOKABLE void set_clip_audio(const QString& clip_id, float volume, float fade_in, float fade_out) {
        set_clip_audio_(clip_id, volume, fade_in, fade_out);
    }
    Q_INVOKABLE void set_clip_crop(const QString& clip_id, float x, float y, float width, float height, bool flip_h,
                                   bool flip_v) {
        set_clip_crop_(clip_id, x, y, width, height, flip_h, flip_v);
    }
    Q_INVOKABLE void set_clip_fades(const QString& clip_id, float fade_in, float fade_out) {
        set_clip_fades_(clip_id, fade_in, fade_out);
    }
    Q_INVOKABLE void set_clip_pitch(const QString& clip_id, bool preserve) { set_clip_pitch_(clip_id, preserve); }
    Q_INVOKABLE void set_clip_speed(const QString& clip_id, int num, int den, bool reversed) {
        set_clip_speed_(clip_id, num, den, reversed);
    }
    Q_INVOKABLE void set_denoise(const QString& clip_id, bool on) { set_denoise_(clip_id, on); }
    Q_INVOKABLE void set_param_keyframe(const QString& clip_id, const QString& param_key, int tick, float value,
                                        float value_y, int easing) {
        set_param_keyframe_(clip_id, param_key, tick, value, value_y, easing);
    }
    Q_INVOKABLE void set_shape_generator(const QString& clip_id, float width, float height) {
        set_shape_generator_(clip_id, width, height);
    }
    Q_INVOKABLE void set_speed_curve(const QString& clip_id, const QString& preset) {
        set_speed_curve_(clip_id, preset);
    }
    Q_INVOKABLE void set_speed_curve_point(const QString& clip_id, int index, float value) {
        set_speed_curve_point_(clip_id, index, value);
    }
    Q_INVOKABLE void set_text_generator(const QString& unread, const QString& clip_id, const QString& content,
                                        const TextClipStyle& style) {
        set_text_generator_(unread, clip_id, content, style);
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_can_duck_under_voice(Callback<bool(const SequenceRow&, const QString&)>::Handler handler) {
        can_duck_under_voice_.install(std::move(handler));
    }
    void on_clear_beats(Callback<void(const QString&)>::Handler handler) { clear_beats_.install(std::move(handler)); }
    void on_clear_shape_generator(Callback<void(int)>::Handler handler) {
        clear_shape_generator_.install(std::move(handler));
    }
    void on_clear_text_generator(Callback<void(int)>::Handler handler) {
        clear_text_generator_.install(std::move(handler));
    }
    void on_compensate_anchor_position(Callback<CompensatedPosition(const ClipRow&, const SequenceRow&, int, float,
                                                                    float, float, float)>::Handler handler) {
        compensate_anchor_position_.install(std::move(handler));
    }
    void on_detect_beats(Callback<void(const QString&)>::Handler handler) { detect_beats_.install(std::move(handler)); }
    void on_duck_under_voice(Callback<void(const QString&)>::Handler handler) {
        duck_under_voice_.install(std::move(handler));
    }
    void on_filter_fonts(Callback<QStringList(const QString&, const QStringList&)>::Handler handler) {
        filter_fonts_.install(std::move(handler));
    }
    void on_fit_clip(Callback<void(const QString&, bool, int)>::Handler handler) {
        fit_clip_.install(std::move(handler));
    }
    void on_preview_shape_generator(Callback<void(const QString&, float, float, int)>::Handler handler) {
        preview_shape_generator_.install(std::move(handler));
    }
    void on_preview_text_generator(
        Callback<void(const QString&, const QString&, const TextClipStyle&, int)>::Handler handler) {
        preview_text_generator_.install(std::move(handler));
    }
    void on_remove_param_keyframe(Callback<void(const QString&, const QString&, int)>::Handler handler) {
        remove_param_keyframe_.install(std::move(handler));
    }
    void on_resolve_selection(
        Callback<SelectedClipInfo(const SequenceRow&, const QString&, const QString&)>::Handler handler) {
        resolve_selection_.install(std::move(handler));
    }
    void on_sample_audio(Callback<AudioSample(const ClipRow&, int)>::Handler handler) {
        sample_audio_.install(std::move(handler));
    }
    void on_sample_transform(Callback<TransformSample(const ClipRow&, int)>::Handler handler) {
        sample_transform_.install(std::move(handler));
    }
    void on_set_clip_audio(Callback<void(const QString&, float, float, float)>::Handler handler) {
        set_clip_audio_.install(std::move(handler));
    }
    void on_set_clip_crop(Callback<void(const QString&, float, float, float, float, bool, bool)>::Handler handler) {
        set_clip_crop_.install(std::move(handler));
    }
    void on_set_clip_fades(Callback<void(const QString&, float, float)>::Handler handler) {
        set_clip_fades_.install(std::move(handler));
    }
    void on_set_clip_pitch(Callback<void(const QString&, bool)>::Handler handler) {
        set_clip_pitch_.install(std::move(handler));
    }
    void on_set_clip_speed(Callback<void(const QString&, int, int, bool)>::Handler handler) {
        set_clip_speed_.install(std::move(handler));
    }
    void on_set_denoise(Callback<void(const QString&, bool)>::Handler handler) {
        set_denoise_.install(std::move(handler));
    }
    void on_set_param_keyframe(
        Callback<void(const QString&, const QString&, int, float, float, int)>::Handler handler) {
        set_param_keyframe_.install(std::move(handler));
    }
    void on_set_shape_generator(Callback<void(const QString&, float, float)>::Handler handler) {
        set_shape_generator_.install(std::move(handler));
    }
    void on_set_speed_curve(Callback<void(const QString&, const QString&)>::Handler handler) {
        set_speed_curve_.install(std::move(handler));
    }
    void on_set_speed_curve_point(Callback<void(const QString&, int, float)>::Handler handler) {
        set_speed_curve_point_.install(std::move(handler));
    }
    void on_set_text_generator(
        Callback<void(const QString&, const QString&, const QString&, const TextClipStyle&)>::Handler handler) {
        set_text_generator_.install(std::move(handler));
    }

signals:
    void font_families_changed();

private:
    QStringList font_families_;
    Callback<bool(const SequenceRow&, const QString&)> can_duck_under_voice_;
    Callback<void(const QString&)> clear_beats_;
    Callback<void(int)> clear_shape_generator_;
    Callback<void(int)> clear_text_generator_;
    Callback<CompensatedPosition(const ClipRow&, const SequenceRow&, int, float, float, float, float)>
        compensate_anchor_position_;
    Callback<void(const QString&)> detect_beats_;
    Callback<void(const QString&)> duck_under_voice_;
    Callback<QStringList(const QString&, const QStringList&)> filter_fonts_;
    Callback<void(const QString&, bool, int)> fit_clip_;
    Callback<void(const QString&, float, float, int)> preview_shape_generator_;
    Callback<void(const QString&, const QString&, const TextClipStyle&, int)> preview_text_generator_;
    Callback<void(const QString&, const QString&, int)> remove_param_keyframe_;
    Callback<SelectedClipInfo(const SequenceRow&, const QString&, const QString&)> resolve_selection_;
    Callback<AudioSample(const ClipRow&, int)> sample_audio_;
    Callback<TransformSample(const ClipRow&, int)> sample_transform_;
    Callback<void(const QString&, float, float, float)> set_clip_audio_;
    Callback<void(const QString&, float, float, float, float, bool, bool)> set_clip_crop_;
    Callback<void(const QString&, float, float)> set_clip_fades_;
    Callback<void(const QString&, bool)> set_clip_pitch_;
    Callback<void(const QString&, int, int, bool)> set_clip_speed_;
    Callback<void(const QString&, bool)> set_denoise_;
    Callback<void(const QString&, const QString&, int, float, float, int)> set_param_keyframe_;
    Callback<void(const QString&, float, float)> set_shape_generator_;
    Callback<void(const QString&, const QString&)> set_speed_curve_;
    Callback<void(const QString&, int, float)> set_speed_curve_point_;
    Callback<void(const QString&, const QString&, const QString&, const TextClipStyle&)> set_text_generator_;
};

// Keyframe requests and the keyframe ticks of a clip.
class KeyframeBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyframeBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void remove_at(const QString& clip_id, int tick) { remove_at_(clip_id, tick); }
    Q_INVOKABLE void retime(const QString& clip_id, int from_tick, int to_tick) {
        retime_(clip_id, from_tick, to_tick);
    }
    Q_INVOKABLE QList<int> ticks(const ClipRow& clip) { return ticks_(clip); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_remove_at(Callback<void(const QString&, int)>::Handler handler) { remove_at_.install(std::move(handler)); }
    void on_retime(Callback<void(const QString&, int, int)>::Handler handler) { retime_.install(std::move(handler)); }
    void on_ticks(Callback<QList<int>(const ClipRow&)>::Handler handler) { ticks_.install(std::move(handler)); }

private:
    Callback<void(const QString&, int)> remove_at_;
    Callback<void(const QString&, int, int)> retime_;
    Callback<QList<int>(const ClipRow&)> ticks_;
};

// Questions of the preview viewport: its view, hit testing and the gestures on the canvas.
class PreviewBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PreviewBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE PreviewView clamp_view(float canvas_width, float canvas_height, float viewport_width,
                                       float viewport_height, float zoom, float pan_x, float pan_y) {
        return clamp_view_(canvas_width, canvas_height, viewport_width, viewport_height, zoom, pan_x, pan_y);
    }
    Q_INVOKABLE PreviewHit hit_test(const SequenceRow& seq, int playhead, float pointer_x, float pointer_y,
                                    float viewport_width, float viewport_height, float zoom, float pan_x, float pan_y) {
        return hit_test_(seq, playhead, pointer_x, pointer_y, viewport_width, viewport_height, zoom, pan_x, pan_y);
    }
    Q_INVOKABLE PreviewDragResolution nudge(const SequenceRow& seq, const QString& clip_id, int playhead, float delta_x,
                                            float delta_y) {
        return nudge_(seq, clip_id, playhead, delta_x, delta_y);
    }
    Q_INVOKABLE PreviewView pan_view(float canvas_width, float canvas_height, float viewport_width,
                                     float viewport_height, float zoom, float pan_x, float pan_y, float delta_x,
                                     float delta_y) {
        return pan_view_(canvas_width, canvas_height, viewport_width, viewport_height, zoom, pan_x, pan_y, delta_x,
                         delta_y);
    }
    Q_INVOKABLE PreviewDragResolution resolve_anchor(const SequenceRow& seq, const QString& clip_id, int playhead,
                                                     float start_x, float start_y, float current_x, float current_y,
                                                     float viewport_width, float viewport_height, float zoom,
                                                     float pan_x, float pan_y) {
        return resolve_anchor_(seq, clip_id, playhead, start_x, start_y, current_x, current_y, viewport_width,
                               viewport_height, zoom, pan_x, pan_y);
    }
    Q_INVOKABLE PreviewDragResolution resolve_drag(const SequenceRow& seq, const QString& clip_id, int playhead,
                                                   float start_x, float start_y, float current_x, float current_y,
                                                   float viewport_width, float viewport_height, float zoom, float pan_x,
                                                   float pan_y, float snap_distance) {
        return resolve_drag_(seq, clip_id, playhead, start_x, start_y, current_x, current_y, viewport_width,
                             viewport_height, zoom, pan_x, pan_y, snap_distance);
    }
    Q_INVOKABLE PreviewDragResolution resolve_rotate(const SequenceRow& seq, const QString& clip_id, int playhead,
                                                     float start_x, float start_y, float current_x, float current_y,
                                                     float viewport_width, float viewport_height, float zoom,
                                                     float pan_x, float pan_y, float snap_angle) {
        return resolve_rotate_(seq, clip_id, playhead, start_x, start_y, current_x, current_y, viewport_width,
                               viewport_height, zoom, pan_x, pan_y, snap_angle);
    }
    Q_INVOKABLE PreviewDragResolution resolve_scale(const SequenceRow& seq, const QString& clip_id, int playhead,
                                                    float start_x, float start_y, float current_x, float current_y,
                                                    float viewport_width, float viewport_height, float zoom,
                                                    float pan_x, float pan_y) {
        return resolve_scale_(seq, clip_id, playhead, start_x, start_y, current_x, current_y, viewport_width,
                              viewport_height, zoom, pan_x, pan_y);
    }
    Q_INVOKABLE bool selected_contains(const SequenceRow& seq, const QString& clip_id, int playhead, float pointer_x,
                                       float pointer_y, float viewport_width, float viewport_height, float zoom,
                                       float pan_x, float pan_y) {
        return selected_contains_(seq, clip_id, playhead, pointer_x, pointer_y, viewport_width, viewport_height, zoom,
                                  pan_x, pan_y);
    }
    Q_INVOKABLE PreviewSelectionBox selection_box(const SequenceRow& seq, const QString& clip_id, int playhead,
                                                  float viewport_width, float viewport_height, float zoom, float pan_x,
                                                  float pan_y, bool in_gesture, const PreviewDragResolution& gesture) {
        return selection_box_(seq, clip_id, playhead, viewport_width, viewport_height, zoom, pan_x, pan_y, in_gesture,
                              gesture);
    }
    Q_INVOKABLE PreviewView zoom_to(float canvas_width, float canvas_height, float viewport_width,
                                    float viewport_height, float zoom, float pan_x, float pan_y, float focus_x,
                                    float focus_y, float new_zoom) {
        return zoom_to_(canvas_width, canvas_height, viewport_width, viewport_height, zoom, pan_x, pan_y, focus_x,
                        focus_y, new_zoom);
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_clamp_view(Callback<PreviewView(float, float, float, float, float, float, float)>::Handler handler) {
        clamp_view_.install(std::move(handler));
    }
    void on_hit_test(Callback<PreviewHit(const SequenceRow&, int, float, float, float, float, float, float,
                                         float)>::Handler handler) {
        hit_test_.install(std::move(handler));
    }
    void on_nudge(
        Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float)>::Handler handler) {
        nudge_.install(std::move(handler));
    }
    void on_pan_view(
        Callback<PreviewView(float, float, float, float, float, float, float, float, float)>::Handler handler) {
        pan_view_.install(std::move(handler));
    }
    void on_resolve_anchor(Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float,
                                                          float, float, float, float, float, float)>::Handler handler) {
        resolve_anchor_.install(std::move(handler));
    }
    void on_resolve_drag(
        Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float,
                                       float, float, float, float, float)>::Handler handler) {
        resolve_drag_.install(std::move(handler));
    }
    void on_resolve_rotate(
        Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float,
                                       float, float, float, float, float)>::Handler handler) {
        resolve_rotate_.install(std::move(handler));
    }
    void on_resolve_scale(Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float,
                                                         float, float, float, float, float, float)>::Handler handler) {
        resolve_scale_.install(std::move(handler));
    }
    void on_selected_contains(Callback<bool(const SequenceRow&, const QString&, int, float, float, float, float, float,
                                            float, float)>::Handler handler) {
        selected_contains_.install(std::move(handler));
    }
    void on_selection_box(
        Callback<PreviewSelectionBox(const SequenceRow&, const QString&, int, float, float, float, float, float, bool,
                                     const PreviewDragResolution&)>::Handler handler) {
        selection_box_.install(std::move(handler));
    }
    void on_zoom_to(
        Callback<PreviewView(float, float, float, float, float, float, float, float, float, float)>::Handler handler) {
        zoom_to_.install(std::move(handler));
    }

private:
    Callback<PreviewView(float, float, float, float, float, float, float)> clamp_view_;
    Callback<PreviewHit(const SequenceRow&, int, float, float, float, float, float, float, float)> hit_test_;
    Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float)> nudge_;
    Callback<PreviewView(float, float, float, float, float, float, float, float, float)> pan_view_;
    Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float, float,
                                   float, float, float)>
        resolve_anchor_;
    Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float, float,
                                   float, float, float, float)>
        resolve_drag_;
    Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float, float,
                                   float, float, float, float)>
        resolve_rotate_;
    Callback<PreviewDragResolution(const SequenceRow&, const QString&, int, float, float, float, float, float, float,
                                   float, float, float)>
        resolve_scale_;
    Callback<bool(const SequenceRow&, const QString&, int, float, float, float, float, float, float, float)>
        selected_contains_;
    Callback<PreviewSelectionBox(const SequenceRow&, const QString&, int, float, float, float, float, float, bool,
                                 const PreviewDragResolution&)>
        selection_box_;
    Callback<PreviewView(float, float, float, float, float, float, float, float, float, float)> zoom_to_;
};

// The timeline ruler's marks.
class RulerBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RulerBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE QVariantList ticks(float origin_x, float width, float px_per_tick, int rate_num, int rate_den) {
        return to_variant_list(ticks_(origin_x, width, px_per_tick, rate_num, rate_den));
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_ticks(Callback<QList<RulerTick>(float, float, float, int, int)>::Handler handler) {
        ticks_.install(std::move(handler));
    }

private:
    Callback<QList<RulerTick>(float, float, float, int, int)> ticks_;
};

// Questions that compute a new clip selection.
class SelectionBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SelectionBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE bool contains(const QStringList& selection, const QString& clip_id) {
        return contains_(selection, clip_id);
    }
    Q_INVOKABLE bool has_link(const SequenceRow& seq, const QStringList& selection) {
        return has_link_(seq, selection);
    }
    Q_INVOKABLE SelectionUpdate prune(const SequenceRow& seq, const QStringList& selection,
                                      const QString& primary_clip_id) {
        return prune_(seq, selection, primary_clip_id);
    }
    Q_INVOKABLE SelectionUpdate resolve_marquee(const SequenceRow& seq, int from_tick, int to_tick, float top_row,
                                                float bottom_row, bool linkage) {
        return resolve_marquee_(seq, from_tick, to_tick, top_row, bottom_row, linkage);
    }
    Q_INVOKABLE SelectionUpdate select_clip(const SequenceRow& seq, const QString& track_id, const QString& clip_id,
                                            bool linkage) {
        return select_clip_(seq, track_id, clip_id, linkage);
    }
    Q_INVOKABLE SelectionUpdate toggle_clip(const SequenceRow& seq, const QStringList& selection,
                                            const QString& track_id, const QString& clip_id, bool linkage) {
        return toggle_clip_(seq, selection, track_id, clip_id, linkage);
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_contains(Callback<bool(const QStringList&, const QString&)>::Handler handler) {
        contains_.install(std::move(handler));
    }
    void on_has_link(Callback<bool(const SequenceRow&, const QStringList&)>::Handler handler) {
        has_link_.install(std::move(handler));
    }
    void on_prune(Callback<SelectionUpdate(const SequenceRow&, const QStringList&, const QString&)>::Handler handler) {
        prune_.install(std::move(handler));
    }
    void on_resolve_marquee(
        Callback<SelectionUpdate(const SequenceRow&, int, int, float, float, bool)>::Handler handler) {
        resolve_marquee_.install(std::move(handler));
    }
    void on_select_clip(
        Callback<SelectionUpdate(const SequenceRow&, const QString&, const QString&, bool)>::Handler handler) {
        select_clip_.install(std::move(handler));
    }
    void on_toggle_clip(Callback<SelectionUpdate(const SequenceRow&, const QStringList&, const QString&, const QString&,
                                                 bool)>::Handler handler) {
        toggle_clip_.install(std::move(handler));
    }

private:
    Callback<bool(const QStringList&, const QString&)> contains_;
    Callback<bool(const SequenceRow&, const QStringList&)> has_link_;
    Callback<SelectionUpdate(const SequenceRow&, const QStringList&, const QString&)> prune_;
    Callback<SelectionUpdate(const SequenceRow&, int, int, float, float, bool)> resolve_marquee_;
    Callback<SelectionUpdate(const SequenceRow&, const QString&, const QString&, bool)> select_clip_;
    Callback<SelectionUpdate(const SequenceRow&, const QStringList&, const QString&, const QString&, bool)>
        toggle_clip_;
};

// The settings dialog's fields and requests.
class SettingsBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString ai_api_key READ ai_api_key WRITE set_ai_api_key NOTIFY ai_api_key_changed)
    Q_PROPERTY(QString ai_api_key_env READ ai_api_key_env WRITE set_ai_api_key_env NOTIFY ai_api_key_env_changed)
    Q_PROPERTY(QString ai_base_url READ ai_base_url WRITE set_ai_base_url NOTIFY ai_base_url_changed)
    Q_PROPERTY(QString ai_model READ ai_model WRITE set_ai_model NOTIFY ai_model_changed)
    Q_PROPERTY(bool ai_test_ok READ ai_test_ok WRITE set_ai_test_ok NOTIFY ai_test_ok_changed)
    Q_PROPERTY(QString ai_test_status READ ai_test_status WRITE set_ai_test_status NOTIFY ai_test_status_changed)
    Q_PROPERTY(bool ai_testing READ ai_testing WRITE set_ai_testing NOTIFY ai_testing_changed)
    Q_PROPERTY(bool autosave_enabled READ autosave_enabled WRITE set_autosave_enabled NOTIFY autosave_enabled_changed)
    Q_PROPERTY(int autosave_interval_secs READ autosave_interval_secs WRITE set_autosave_interval_secs NOTIFY
                   autosave_interval_secs_changed)
    Q_PROPERTY(float cache_budget_gb READ cache_budget_gb WRITE set_cache_budget_gb NOTIFY cache_budget_gb_changed)
    Q_PROPERTY(QString cache_dir READ cache_dir WRITE set_cache_dir NOTIFY cache_dir_changed)
    Q_PROPERTY(QString cache_size_text READ cache_size_text WRITE set_cache_size_text NOTIFY cache_size_text_changed)
    Q_PROPERTY(QString config_error READ config_error WRITE set_config_error NOTIFY config_error_changed)
    Q_PROPERTY(QString config_path READ config_path WRITE set_config_path NOTIFY config_path_changed)

public:
    explicit SettingsBackend(QObject* parent = nullptr);

    QString ai_api_key() const { return ai_api_key_; }
    void set_ai_api_key(const QString& value) {
        if (assign(ai_api_key_, value)) emit ai_api_key_changed();
    }
    QString ai_api_key_env() const { return ai_api_key_env_; }
    void set_ai_api_key_env(const QString& value) {
        if (assign(ai_api_key_env_, value)) emit ai_api_key_env_changed();
    }
    QString ai_base_url() const { return ai_base_url_; }
    void set_ai_base_url(const QString& value) {
        if (assign(ai_base_url_, value)) emit ai_base_url_changed();
    }
    QString ai_model() const { return ai_model_; }
    void set_ai_model(const QString& value) {
        if (assign(ai_model_, value)) emit ai_model_changed();
    }
    bool ai_test_ok() const { return ai_test_ok_; }
    void set_ai_test_ok(bool value) {
        if (assign(ai_test_ok_, value)) emit ai_test_ok_changed();
    }
    QString ai_test_status() const { return ai_test_status_; }
    void set_ai_test_status(const QString& value) {
        if (assign(ai_test_status_, value)) emit ai_test_status_changed();
    }
    bool ai_testing() const { return ai_testing_; }
    void set_ai_testing(bool value) {
        if (assign(ai_testing_, value)) emit ai_testing_changed();
    }
    bool autosave_enabled() const { return autosave_enabled_; }
    void set_autosave_enabled(bool value) {
        if (assign(autosave_enabled_, value)) emit autosave_enabled_changed();
    }
    int autosave_interval_secs() const { return autosave_interval_secs_; }
    void set_autosave_interval_secs(int value) {
        if (assign(autosave_interval_secs_, value)) emit autosave_interval_secs_changed();
    }
    float cache_budget_gb() const { return cache_budget_gb_; }
    void set_cache_budget_gb(float value) {
        if (assign(cache_budget_gb_, value)) emit cache_budget_gb_changed();
    }
    QString cache_dir() const { return cache_dir_; }
    void set_cache_dir(const QString& value) {
        if (assign(cache_dir_, value)) emit cache_dir_changed();
    }
    QString cache_size_text() const { return cache_size_text_; }
    void set_cache_size_text(const QString& value) {
        if (assign(cache_size_text_, value)) emit cache_size_text_changed();
    }
    // Why the settings file could not be read when it was last read, with
    // the parser's line and column; empty while it reads. The settings
    // dialog and the assistant's provider hint show it.
    QString config_error() const { return config_error_; }
    void set_config_error(const QString& value) {
        if (assign(config_error_, value)) emit config_error_changed();
    }
    QString config_path() const { return config_path_; }
    void set_config_path(const QString& value) {
        if (assign(config_path_, value)) emit config_path_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void refresh_cache_size() { refresh_cache_size_(); }
    Q_INVOKABLE void reveal_cache() { reveal_cache_(); }
    Q_INVOKABLE void reveal_config() { reveal_config_(); }
    Q_INVOKABLE void save() { save_(); }
    Q_INVOKABLE void test_connection() { test_connection_(); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_refresh_cache_size(Callback<void()>::Handler handler) { refresh_cache_size_.install(std::move(handler)); }
    void on_reveal_cache(Callback<void()>::Handler handler) { reveal_cache_.install(std::move(handler)); }
    void on_reveal_config(Callback<void()>::Handler handler) { reveal_config_.install(std::move(handler)); }
    void on_save(Callback<void()>::Handler handler) { save_.install(std::move(handler)); }
    void on_test_connection(Callback<void()>::Handler handler) { test_connection_.install(std::move(handler)); }

signals:
    void ai_api_key_changed();
    void ai_api_key_env_changed();
    void ai_base_url_changed();
    void ai_model_changed();
    void ai_test_ok_changed();
    void ai_test_status_changed();
    void ai_testing_changed();
    void autosave_enabled_changed();
    void autosave_interval_secs_changed();
    void cache_budget_gb_changed();
    void cache_dir_changed();
    void cache_size_text_changed();
    void config_error_changed();
    void config_path_changed();

private:
    QString ai_api_key_;
    QString ai_api_key_env_;
    QString ai_base_url_;
    QString ai_model_;
    bool ai_test_ok_ = false;
    QString ai_test_status_;
    bool ai_testing_ = false;
    bool autosave_enabled_ = true;
    int autosave_interval_secs_ = 30;
    float cache_budget_gb_ = 50.0f;
    QString cache_dir_;
    QString cache_size_text_ = QStringLiteral("\u2014");
    QString config_error_;
    QString config_path_;
    Callback<void()> refresh_cache_size_;
    Callback<void()> reveal_cache_;
    Callback<void()> reveal_config_;
    Callback<void()> save_;
    Callback<void()> test_connection_;
};

// Filmstrip and waveform tiles of the clip views.
class StripBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision WRITE set_revision NOTIFY revision_changed)
    // Tiles the clip views asked for that have not arrived: 0 once every
    // shown clip has its pictures (or, before any query, none asked yet).
    Q_PROPERTY(int tiles_in_flight READ tiles_in_flight NOTIFY tiles_in_flight_changed)
    // Decodes the strip worker has begun and not ended (a filmstrip, a
    // waveform's peak pass): above 0 while the worker decodes.
    Q_PROPERTY(int decodes_running READ decodes_running NOTIFY decodes_running_changed)

public:
    explicit StripBackend(QObject* parent = nullptr);

    // Raised when new tiles arrived; wraps.
    void bump_revision();

    int revision() const { return revision_; }
    void set_revision(int value) {
        if (assign(revision_, value)) emit revision_changed();
    }

    int tiles_in_flight() const { return tiles_in_flight_; }
    void set_tiles_in_flight(int value) {
        if (assign(tiles_in_flight_, value)) emit tiles_in_flight_changed();
    }

    int decodes_running() const { return decodes_running_; }
    void set_decodes_running(int value) {
        if (assign(decodes_running_, value)) emit decodes_running_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE QVariantList filmstrip_tiles(const QString& media_id, float source_start_s, int duration_ticks,
                                             int rate_num, int rate_den, float speed, float px_per_tick,
                                             int first_chunk, int last_chunk, int revision) {
        return to_variant_list(filmstrip_tiles_(media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                                                px_per_tick, first_chunk, last_chunk, revision));
    }
    Q_INVOKABLE QVariantList waveform_tiles(const QString& media_id, float source_start_s, int duration_ticks,
                                            int rate_num, int rate_den, float speed, float px_per_tick, int first_chunk,
                                            int last_chunk, int revision) {
        return to_variant_list(waveform_tiles_(media_id, source_start_s, duration_ticks, rate_num, rate_den, speed,
                                               px_per_tick, first_chunk, last_chunk, revision));
    }

    // Installers, one per callback, named on_ + the callback's name.
    void on_filmstrip_tiles(Callback<QList<StripTileRow>(const QString&, float, int, int, int, float, float, int, int,
                                                         int)>::Handler handler) {
        filmstrip_tiles_.install(std::move(handler));
    }
    void on_waveform_tiles(Callback<QList<StripTileRow>(const QString&, float, int, int, int, float, float, int, int,
                                                        int)>::Handler handler) {
        waveform_tiles_.install(std::move(handler));
    }

signals:
    void revision_changed();
    void tiles_in_flight_changed();
    void decodes_running_changed();

private:
    int revision_ = 0;
    int tiles_in_flight_ = 0;
    int decodes_running_ = 0;
    Callback<QList<StripTileRow>(const QString&, float, int, int, int, float, float, int, int, int)> filmstrip_tiles_;
    Callback<QList<StripTileRow>(const QString&, float, int, int, int, float, float, int, int, int)> waveform_tiles_;
};

// Timecode text and sequence length.
class TimelineLib : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TimelineLib(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE QString format_timecode(int ticks, int rate_num, int rate_den, bool drop_frame) {
        return format_timecode_(ticks, rate_num, rate_den, drop_frame);
    }
    Q_INVOKABLE SequenceDuration sequence_duration(const SequenceRow& seq) { return sequence_duration_(seq); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_format_timecode(Callback<QString(int, int, int, bool)>::Handler handler) {
        format_timecode_.install(std::move(handler));
    }
    void on_sequence_duration(Callback<SequenceDuration(const SequenceRow&)>::Handler handler) {
        sequence_duration_.install(std::move(handler));
    }

private:
    Callback<QString(int, int, int, bool)> format_timecode_;
    Callback<SequenceDuration(const SequenceRow&)> sequence_duration_;
};

// Playback position and transport requests.
class TransportBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TransportBackend(QObject* parent = nullptr);

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    // The clock read `ahead_us` microseconds from now (before it when
    // negative).
    Q_INVOKABLE int playback_tick(int clock_start_tick, int clock_start_ms, int now_ms, int fps_num, int fps_den,
                                  int rate_num, int rate_den, int ahead_us = 0) {
        return playback_tick_(clock_start_tick, clock_start_ms, now_ms, fps_num, fps_den, rate_num, rate_den, ahead_us);
    }
    Q_INVOKABLE void request_stop() { request_stop_(); }
    Q_INVOKABLE void transport_pause() { transport_pause_(); }
    Q_INVOKABLE void transport_play(int tick, int rate_num, int rate_den) { transport_play_(tick, rate_num, rate_den); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_playback_tick(Callback<int(int, int, int, int, int, int, int, int)>::Handler handler) {
        playback_tick_.install(std::move(handler));
    }
    void on_request_stop(Callback<void()>::Handler handler) { request_stop_.install(std::move(handler)); }
    void on_transport_pause(Callback<void()>::Handler handler) { transport_pause_.install(std::move(handler)); }
    void on_transport_play(Callback<void(int, int, int)>::Handler handler) {
        transport_play_.install(std::move(handler));
    }

private:
    Callback<int(int, int, int, int, int, int, int, int)> playback_tick_;
    Callback<void()> request_stop_;
    Callback<void()> transport_pause_;
    Callback<void(int, int, int)> transport_play_;
};

// The window's state and the title bar's window requests.
class WindowBackend : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ maximized WRITE store_maximized NOTIFY maximized_changed)

public:
    explicit WindowBackend(QObject* parent = nullptr);

    bool maximized() const { return maximized_; }
    void store_maximized(bool value) {
        if (assign(maximized_, value)) emit maximized_changed();
    }

    // Callbacks: each forwards to the handler its installer put in and
    // answers the zero value of its result while there is none.
    Q_INVOKABLE void begin_move() { begin_move_(); }
    Q_INVOKABLE void close() { close_(); }
    Q_INVOKABLE void minimize() { minimize_(); }
    Q_INVOKABLE void set_maximized(bool maximized) { set_maximized_(maximized); }
    Q_INVOKABLE void toggle_maximize() { toggle_maximize_(); }

    // Installers, one per callback, named on_ + the callback's name.
    void on_begin_move(Callback<void()>::Handler handler) { begin_move_.install(std::move(handler)); }
    void on_close(Callback<void()>::Handler handler) { close_.install(std::move(handler)); }
    void on_minimize(Callback<void()>::Handler handler) { minimize_.install(std::move(handler)); }
    void on_set_maximized(Callback<void(bool)>::Handler handler) { set_maximized_.install(std::move(handler)); }
    void on_toggle_maximize(Callback<void()>::Handler handler) { toggle_maximize_.install(std::move(handler)); }

signals:
    void maximized_changed();

private:
    bool maximized_ = false;
    Callback<void()> begin_move_;
    Callback<void()> close_;
    Callback<void()> minimize_;
    Callback<void(bool)> set_maximized_;
    Callback<void()> toggle_maximize_;
};

}  // namespace morvane::ui::qt
