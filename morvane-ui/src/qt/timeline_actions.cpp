#include "morvane/ui/qt/timeline_actions.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

#include "morvane/interface/geometry/playback_step.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

TimelineActions::TimelineActions(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine), clock_source_(geometry::program_clock_ms) {
    frame_deadline_.setSingleShot(true);
    frame_deadline_.setTimerType(Qt::PreciseTimer);
    connect(&frame_deadline_, &QTimer::timeout, this, &TimelineActions::show_playhead);
}

TimelineActions* TimelineActions::create(QQmlEngine* engine, QJSEngine*) { return new TimelineActions(engine); }

bool TimelineActions::ready() {
    if (engine_.isNull()) return false;
    if (!resolved_) {
        resolved_ = true;
        globals_ = globals_of(*engine_);
        if (globals_.timeline_store != nullptr) {
            shown_playhead_ = globals_.timeline_store->playhead();
            connect(globals_.timeline_store, &TimelineStore::playhead_changed, this, &TimelineActions::playhead_moved);
            connect(globals_.timeline_store, &TimelineStore::playing_changed, this, [this] {
                if (!globals_.timeline_store->playing()) show_playhead();
            });
        }
        if (globals_.preview_store != nullptr)
            connect(globals_.preview_store, &PreviewStore::frame_changed, this, &TimelineActions::frame_arrived);
    }
    return globals_.timeline_store != nullptr;
}

int TimelineActions::shown_playhead() {
    ready();
    return shown_playhead_;
}

void TimelineActions::playhead_moved() {
    TimelineStore& store = *globals_.timeline_store;
    if (!store.playing() || globals_.preview_store == nullptr) {
        show_playhead();
        return;
    }
    awaiting_frame_ = true;
    // Counted from the first position still waiting, so a steady stream of
    // positions without frames still moves the playhead.
    if (frame_deadline_.isActive()) return;
    const SequenceRow sequence = globals_.editor_store->project().sequence();
    frame_deadline_.start(geometry::shown_playhead_wait_ms(sequence.fps_num(), sequence.fps_den()));
}

void TimelineActions::frame_arrived() {
    if (awaiting_frame_) show_playhead();
}

void TimelineActions::show_playhead() {
    awaiting_frame_ = false;
    frame_deadline_.stop();
    if (globals_.timeline_store == nullptr) return;
    if (assign(shown_playhead_, globals_.timeline_store->playhead())) emit shown_playhead_changed();
}

void TimelineActions::set_clock_source(std::function<int()> source) {
    clock_source_ = source ? std::move(source) : std::function<int()>(geometry::program_clock_ms);
}

int TimelineActions::now_ms() const { return clock_source_(); }

void TimelineActions::set_clock(int origin_ms, int origin_tick, int tick) {
    if (origin_ms == clock_origin_ms_ && origin_tick == clock_origin_tick_ && tick == clock_tick_) return;
    clock_origin_ms_ = origin_ms;
    clock_origin_tick_ = origin_tick;
    clock_tick_ = tick;
    emit clock_changed();
}

void TimelineActions::set_tick_position(int position) {
    if (assign(tick_position_, position)) emit clock_changed();
}

int TimelineActions::sequence_end_tick() {
    if (!ready()) return 0;
    return geometry::sequence_end(
        globals_.timeline_lib->sequence_duration(globals_.editor_store->project().sequence()).ticks);
}

geometry::RangePoints TimelineActions::range_points() const {
    return {.in = globals_.timeline_store->range_in(), .out = globals_.timeline_store->range_out()};
}

geometry::PlayBounds TimelineActions::play_bounds() {
    return geometry::play_bounds(range_points(), sequence_end_tick());
}

bool TimelineActions::range_active() { return ready() && geometry::range_active(range_points()); }

int TimelineActions::play_start_bound() { return ready() ? play_bounds().start : 0; }

int TimelineActions::play_end_bound() { return ready() ? play_bounds().end : 0; }

void TimelineActions::toggle_play() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    if (store.playing()) {
        pause();
        return;
    }
    if (sequence_end_tick() <= 0) return;
    store.set_rate_num(1);
    store.set_rate_den(1);
    store.set_playhead(geometry::play_from(store.playhead(), play_bounds()));
    start_clock();
}

void TimelineActions::pause() {
    if (!ready()) return;
    globals_.timeline_store->set_playing(false);
    globals_.transport_backend->transport_pause();
}

void TimelineActions::start_clock() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    set_clock(now_ms(), store.playhead(), store.playhead());
    store.set_playing(true);
    globals_.transport_backend->transport_play(store.playhead(), store.rate_num(), store.rate_den());
}

void TimelineActions::shuttle_forward() { shuttle(geometry::ShuttleDirection::forward); }

void TimelineActions::shuttle_reverse() { shuttle(geometry::ShuttleDirection::reverse); }

void TimelineActions::shuttle(geometry::ShuttleDirection direction) {
    if (!ready() || sequence_end_tick() <= 0) return;
    TimelineStore& store = *globals_.timeline_store;
    const geometry::ShuttleStart start =
        geometry::shuttle(direction, store.playing(), store.rate_num(), store.playhead(), play_bounds());
    store.set_rate_num(start.rate_num);
    store.set_rate_den(1);
    store.set_playhead(start.playhead);
    start_clock();
}

void TimelineActions::step_playhead(int delta) {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    store.set_playhead(geometry::stepped_playhead(store.playhead(), delta, sequence_end_tick()));
}

void TimelineActions::seek_start() {
    if (ready()) globals_.timeline_store->set_playhead(0);
}

void TimelineActions::seek_end() {
    if (ready()) globals_.timeline_store->set_playhead(sequence_end_tick());
}

void TimelineActions::playback_step() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    if (!store.playing()) return;
    // Something else moved the playhead (a click, a seek): playback goes on
    // from there, so only the anchor moves this time.
    if (store.playhead() != clock_tick_) {
        start_clock();
        return;
    }
    const SequenceRow sequence = globals_.editor_store->project().sequence();
    const int position =
        globals_.transport_backend->playback_tick(clock_origin_tick_, clock_origin_ms_, now_ms(), sequence.fps_num(),
                                                  sequence.fps_den(), store.rate_num(), store.rate_den());
    set_tick_position(position);
    const auto outcome = geometry::playback_outcome(position, store.rate_num(), store.looping(), play_bounds());
    switch (outcome.move) {
        case geometry::PlaybackMove::advance:
            store.set_playhead(outcome.tick);
            set_clock(clock_origin_ms_, clock_origin_tick_, outcome.tick);
            break;
        case geometry::PlaybackMove::loop:
            store.set_playhead(outcome.tick);
            start_clock();
            break;
        case geometry::PlaybackMove::stop:
            store.set_playhead(outcome.tick);
            set_clock(clock_origin_ms_, clock_origin_tick_, outcome.tick);
            globals_.transport_backend->request_stop();
            break;
    }
}

void TimelineActions::set_range_in() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    const geometry::RangePoints range = geometry::with_range_in(range_points(), store.playhead());
    store.set_range_in(range.in);
    store.set_range_out(range.out);
}

void TimelineActions::set_range_out() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    const geometry::RangePoints range = geometry::with_range_out(range_points(), store.playhead());
    store.set_range_out(range.out);
    store.set_range_in(range.in);
}

void TimelineActions::clear_range() {
    if (!ready()) return;
    globals_.timeline_store->set_range_in(-1);
    globals_.timeline_store->set_range_out(-1);
}

void TimelineActions::toggle_loop() {
    if (ready()) globals_.timeline_store->set_looping(!globals_.timeline_store->looping());
}

// The primary clip alone makes a selection: a list of ids without one
// (left by an edit before pruning) is not acted on.
bool TimelineActions::has_selection() { return ready() && !globals_.timeline_store->primary_clip_id().isEmpty(); }

SelectedClipInfo TimelineActions::selected_clip() {
    if (!ready()) return {};
    const TimelineStore& store = *globals_.timeline_store;
    return globals_.inspector_backend->resolve_selection(globals_.editor_store->project().sequence(),
                                                         store.primary_track_id(), store.primary_clip_id());
}

bool TimelineActions::can_split() {
    if (!ready()) return false;
    const SelectedClipInfo info = selected_clip();
    const auto& timeline = info.clip.row().timeline;
    return info.valid && geometry::playhead_splits(timeline.start.value, timeline.duration.value,
                                                   globals_.timeline_store->playhead());
}

bool TimelineActions::selection_has_link() {
    if (!ready()) return false;
    return globals_.selection_backend->has_link(globals_.editor_store->project().sequence(),
                                                globals_.timeline_store->selection_ids());
}

void TimelineActions::split_at_playhead() {
    if (!can_split()) return;
    const TimelineStore& store = *globals_.timeline_store;
    globals_.editor_store->on_clip_split(store.primary_clip_id(), store.playhead());
}

void TimelineActions::copy_selected() {
    if (has_selection()) globals_.editor_store->on_clips_copied(globals_.timeline_store->selection_ids());
}

void TimelineActions::paste_at_playhead() {
    if (ready()) globals_.editor_store->on_paste_at(globals_.timeline_store->playhead());
}

void TimelineActions::duplicate_selected() {
    if (has_selection()) globals_.editor_store->on_clips_duplicated(globals_.timeline_store->selection_ids());
}

// The selection empties at once, before the worker has removed anything,
// so no command acts on clips that are on their way out.
void TimelineActions::delete_selected() {
    if (!has_selection()) return;
    globals_.editor_store->on_clips_deleted(globals_.timeline_store->selection_ids());
    clear_selection();
}

void TimelineActions::clear_selection() {
    if (!ready()) return;
    globals_.timeline_store->set_primary_track_id(QString());
    globals_.timeline_store->set_primary_clip_id(QString());
    globals_.timeline_store->set_selection_ids({});
}

void TimelineActions::prune_selection() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    if (store.selection_ids().isEmpty() && store.primary_clip_id().isEmpty()) return;
    SelectionUpdate pruned = globals_.selection_backend->prune(globals_.editor_store->project().sequence(),
                                                               store.selection_ids(), store.primary_clip_id());
    if (assign(pruned_selection_, std::move(pruned))) emit pruned_selection_changed();
    // Applied only on a change, so an edit that removed nothing selected
    // leaves the selection's bindings alone.
    if (pruned_selection_.ids != store.selection_ids() || pruned_selection_.primary != store.primary_clip_id() ||
        pruned_selection_.primary_track != store.primary_track_id()) {
        store.apply_selection(pruned_selection_);
    }
}

void TimelineActions::add_marker_at_playhead() {
    if (ready()) globals_.timeline_store->on_marker_added(globals_.timeline_store->playhead(), QString(), QString());
}

void TimelineActions::undo() {
    if (ready()) globals_.editor_store->on_undo();
}

void TimelineActions::redo() {
    if (ready()) globals_.editor_store->on_redo();
}

// A singleton written in QML has no type id to look up from here; a
// throwaway object of the module hands over the engine's one instance.
QObject* TimelineActions::view_state() {
    if (view_state_.isNull() && !engine_.isNull()) {
        QQmlComponent finder(engine_.data());
        finder.setData(QByteArrayLiteral("import QtQml\nimport Morvane\n"
                                         "QtObject { readonly property QtObject view: TimelineViewState }\n"),
                       QUrl());
        const std::unique_ptr<QObject> holder(finder.create());
        if (holder) view_state_ = holder->property("view").value<QObject*>();
    }
    return view_state_.data();
}

void TimelineActions::set_zoom(float zoom) {
    if (!ready()) return;
    QObject* view = view_state();
    if (view == nullptr) return;
    const float anchor =
        geometry::zoom_anchor_tick(globals_.timeline_store->playhead(), globals_.timeline_store->zoom(),
                                   view->property("scroll_x").toFloat(), view->property("viewport_width").toFloat());
    set_zoom_anchored(zoom, anchor);
}

void TimelineActions::set_zoom_anchored(float zoom, float anchor) {
    if (!ready()) return;
    QObject* view = view_state();
    if (view == nullptr) return;
    TimelineStore& store = *globals_.timeline_store;
    const geometry::TimelineZoom next =
        geometry::zoom_anchored({.zoom = store.zoom(), .scroll_x = view->property("scroll_x").toFloat()}, zoom, anchor);
    if (assign(scroll_target_, next.scroll_x)) emit scroll_target_changed();
    store.set_zoom(next.zoom);
    view->setProperty("scroll_x", static_cast<double>(scroll_target_));
}

}  // namespace morvane::ui::qt
