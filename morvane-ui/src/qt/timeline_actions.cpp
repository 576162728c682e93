#include "morvane/ui/qt/timeline_actions.hpp"

#include <QQmlEngine>
#include <algorithm>
#include <cstdint>
#include <string>

#include "morvane/ui/geometry/playback_step.hpp"
#include "morvane/ui/geometry/sampling.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

TimelineActions::TimelineActions(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine), clock_source_(geometry::program_clock_ms) {}

TimelineActions* TimelineActions::create(QQmlEngine* engine, QJSEngine*) { return new TimelineActions(engine); }

bool TimelineActions::ready() {
    if (engine_.isNull()) return false;
    if (!resolved_) {
        resolved_ = true;
        globals_ = globals_of(*engine_);
    }
    return globals_.timeline_store != nullptr;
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
    return globals_.timeline_lib->sequence_duration(globals_.editor_store->project().sequence()).ticks;
}

bool TimelineActions::range_active() {
    if (!ready()) return false;
    const TimelineStore& store = *globals_.timeline_store;
    return store.range_in() >= 0 && store.range_out() > store.range_in();
}

int TimelineActions::play_start_bound() {
    if (!ready()) return 0;
    return range_active() ? globals_.timeline_store->range_in() : 0;
}

int TimelineActions::play_end_bound() {
    if (!ready()) return 0;
    const int end = sequence_end_tick();
    return range_active() ? std::min(globals_.timeline_store->range_out(), end) : end;
}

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
    const int start = play_start_bound();
    if (store.playhead() < start || store.playhead() >= play_end_bound()) store.set_playhead(start);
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

void TimelineActions::shuttle_forward() {
    if (!ready() || sequence_end_tick() <= 0) return;
    TimelineStore& store = *globals_.timeline_store;
    store.set_rate_num(store.playing() && store.rate_num() > 0 ? std::min(store.rate_num() * 2, 8) : 1);
    store.set_rate_den(1);
    if (store.playhead() >= play_end_bound()) store.set_playhead(play_start_bound());
    start_clock();
}

void TimelineActions::shuttle_reverse() {
    if (!ready() || sequence_end_tick() <= 0) return;
    TimelineStore& store = *globals_.timeline_store;
    store.set_rate_num(store.playing() && store.rate_num() < 0 ? std::max(store.rate_num() * 2, -8) : -1);
    store.set_rate_den(1);
    if (store.playhead() <= play_start_bound()) store.set_playhead(play_end_bound());
    start_clock();
}

void TimelineActions::step_playhead(int delta) {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    const int moved = std::min(geometry::saturating_add(store.playhead(), delta), sequence_end_tick());
    store.set_playhead(std::max(moved, 0));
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
    const auto outcome = geometry::playback_outcome(position, store.rate_num(), store.looping(),
                                                    {.start = play_start_bound(), .end = play_end_bound()});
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
    store.set_range_in(store.playhead());
    if (store.range_out() != -1 && store.range_in() >= store.range_out()) store.set_range_out(-1);
}

void TimelineActions::set_range_out() {
    if (!ready()) return;
    TimelineStore& store = *globals_.timeline_store;
    if (store.playhead() <= 0) return;
    store.set_range_out(store.playhead());
    if (store.range_in() >= store.range_out()) store.set_range_in(-1);
}

void TimelineActions::clear_range() {
    if (!ready()) return;
    globals_.timeline_store->set_range_in(-1);
    globals_.timeline_store->set_range_out(-1);
}

void TimelineActions::toggle_loop() {
    if (ready()) globals_.timeline_store->set_looping(!globals_.timeline_store->looping());
}

bool TimelineActions::has_selection() { return ready() && !globals_.timeline_store->selection_ids().isEmpty(); }

void TimelineActions::split_at_playhead() {
    if (!ready()) return;
    const TimelineStore& store = *globals_.timeline_store;
    const std::string primary = store.primary_clip_id().toStdString();
    if (primary.empty()) return;
    const ProjectRow project = globals_.editor_store->project();
    for (const auto& track : project.row().sequence.tracks) {
        for (const auto& clip : track.clips) {
            if (clip.id != primary) continue;
            const std::int32_t start = clip.timeline.start.value;
            const std::int32_t end = geometry::saturating_add(start, clip.timeline.duration.value);
            if (start < store.playhead() && store.playhead() < end) {
                globals_.editor_store->on_clip_split(store.primary_clip_id(), store.playhead());
            }
            return;
        }
    }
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

void TimelineActions::delete_selected() {
    if (has_selection()) globals_.editor_store->on_clips_deleted(globals_.timeline_store->selection_ids());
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
    const SelectionUpdate update = globals_.selection_backend->prune(globals_.editor_store->project().sequence(),
                                                                     store.selection_ids(), store.primary_clip_id());
    if (update.ids != store.selection_ids() || update.primary != store.primary_clip_id()) {
        store.apply_selection(update);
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

}  // namespace morvane::ui::qt
