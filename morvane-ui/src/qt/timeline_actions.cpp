#include "morvane/ui/qt/timeline_actions.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <chrono>
#include <memory>

#include "morvane/interface/geometry/playback_step.hpp"
#include "morvane/support/log.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;
namespace log = morvane::support::log;

namespace {

constexpr std::string_view kTarget = "morvane_ui::playback";
// Steps a frame is asked for in: fine enough that a frame is asked for
// within a couple of milliseconds of its moment.
constexpr int kPacingMs = 2;
// The delays follow the latest measures, an eighth at a time, so one slow
// frame does not throw them; a measure beyond the bound (a cold decode) is
// not the steady delay. The lead moves by at most kLeadStepNs a frame.
constexpr std::int64_t kDelayBoundNs = 150'000'000;
constexpr std::int64_t kLeadStepNs = 2'000'000;
// Binary search of the moment a tick falls due, to this precision.
constexpr std::int64_t kDueResolutionUs = 200;
constexpr int kAskedKept = 64;

std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TimelineActions::TimelineActions(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine), clock_source_(geometry::program_clock_ms) {
    frame_deadline_.setSingleShot(true);
    frame_deadline_.setTimerType(Qt::PreciseTimer);
    connect(&frame_deadline_, &QTimer::timeout, this, &TimelineActions::show_playhead);
    pacing_.setTimerType(Qt::PreciseTimer);
    pacing_.setInterval(kPacingMs);
    connect(&pacing_, &QTimer::timeout, this, &TimelineActions::playback_step);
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
                if (globals_.timeline_store->playing()) return;
                show_playhead();
                playback_ended();
            });
        }
        if (globals_.preview_store != nullptr) {
            connect(globals_.preview_store, &PreviewStore::frame_changed, this, &TimelineActions::frame_arrived);
            connect(globals_.preview_store, &PreviewStore::frame_presented, this, &TimelineActions::frame_presented);
            globals_.preview_store->on_presentation_wait([self = QPointer<TimelineActions>(this)](qint64 tick) {
                return self.isNull() ? qint64{0} : self->presentation_wait_ns(tick);
            });
        }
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
    if (const auto rendered_for = globals_.preview_store->frame_rendered_for()) {
        published_ = {rendered_for->tick, steady_ns()};
    }
    if (awaiting_frame_) show_playhead();
}

namespace {

// An eighth of the way towards a measure.
void follow(std::int64_t& mean, std::int64_t measure) { mean += (measure - mean) / 8; }

}  // namespace

qint64 TimelineActions::presentation_wait_ns(qint64 tick) {
    if (globals_.timeline_store == nullptr || !globals_.timeline_store->playing()) return 0;
    TimelineStore& store = *globals_.timeline_store;
    if (store.rate_num() != 1 || store.rate_den() != 1) return 0;
    const std::int64_t now_ns = steady_ns();
    // Asked again while the frame is held: its arrival counts once.
    const auto asked = std::find_if(asked_.begin(), asked_.end(), [&](const auto& a) { return a.first == tick; });
    if (asked != asked_.end() && std::exchange(arrived_tick_, tick) != tick) {
        const std::int64_t delay_ns = now_ns - asked->second;
        if (delay_ns >= 0 && delay_ns <= kDelayBoundNs) {
            follow(deviation_ns_, std::abs(delay_ns - arrival_ns_));
            follow(arrival_ns_, delay_ns);
            // Asked early enough that nearly every frame is here before its
            // moment, which the hold then keeps to.
            const std::int64_t wanted =
                std::clamp<std::int64_t>(arrival_ns_ + 2 * deviation_ns_ + draw_ns_, 0, kDelayBoundNs);
            lead_ns_ += std::clamp<std::int64_t>(wanted - lead_ns_, -kLeadStepNs, kLeadStepNs);
        }
    }
    // The frame is handed to the window as long before its moment as the
    // window takes to draw it.
    const SequenceRow sequence = globals_.editor_store->project().sequence();
    const auto clock_at = [&](std::int64_t ahead_us) {
        return globals_.transport_backend->playback_tick(clock_origin_tick_, clock_origin_ms_, now_ms(),
                                                         sequence.fps_num(), sequence.fps_den(), store.rate_num(),
                                                         store.rate_den(), static_cast<int>(ahead_us));
    };
    std::int64_t early_us = draw_ns_ / 1000;
    if (clock_at(early_us) >= tick) return 0;
    std::int64_t late_us = early_us + kDelayBoundNs / 1000;
    if (clock_at(late_us) < tick) return 0;
    while (late_us - early_us > kDueResolutionUs) {
        const std::int64_t middle = (early_us + late_us) / 2;
        (clock_at(middle) >= tick ? late_us : early_us) = middle;
    }
    return (late_us - draw_ns_ / 1000) * 1000;
}

void TimelineActions::show_playhead() {
    awaiting_frame_ = false;
    frame_deadline_.stop();
    if (globals_.timeline_store == nullptr) return;
    if (assign(shown_playhead_, globals_.timeline_store->playhead())) emit shown_playhead_changed();
}

int TimelineActions::lead_us() const { return static_cast<int>(lead_ns_ / 1000); }

void TimelineActions::frame_presented(qint64 tick, qint64 at_ns) {
    if (globals_.timeline_store == nullptr || !globals_.timeline_store->playing()) return;
    TimelineStore& store = *globals_.timeline_store;
    // Asks before this one whose frames were replaced before the window drew
    // them.
    const bool forward = store.rate_num() >= 0;
    while (!asked_.empty() && (forward ? asked_.front().first < tick : asked_.front().first > tick)) {
        asked_.pop_front();
    }
    std::optional<std::int64_t> delay_ns;
    if (!asked_.empty() && asked_.front().first == tick) {
        delay_ns = at_ns - asked_.front().second;
        asked_.pop_front();
    }
    if (published_.first == tick) {
        const std::int64_t draw_ns = at_ns - published_.second;
        if (draw_ns >= 0 && draw_ns <= kDelayBoundNs) follow(draw_ns_, draw_ns);
    }
    if (last_presented_ == tick) return;
    // What the clock said when the frame reached the screen: a frame shown
    // after its own tick's moment was late.
    const SequenceRow sequence = globals_.editor_store->project().sequence();
    const auto ahead_us = static_cast<int>(std::clamp<std::int64_t>((at_ns - steady_ns()) / 1000, -1'000'000, 0));
    const int clock =
        globals_.transport_backend->playback_tick(clock_origin_tick_, clock_origin_ms_, now_ms(), sequence.fps_num(),
                                                  sequence.fps_den(), store.rate_num(), store.rate_den(), ahead_us);
    const bool late = store.rate_num() >= 0 ? clock > tick : clock < tick;
    ++presented_;
    if (late) ++presented_late_;
    last_presented_ = static_cast<int>(tick);
    log::debug(kTarget, "preview frame presented",
               {log::field("tick", tick), log::field("clock_tick", clock), log::field("late", late),
                log::field("lead_us", lead_us()), log::field("delay_us", delay_ns.value_or(-1000) / 1000)});
}

void TimelineActions::playback_ended() {
    pacing_.stop();
    asked_.clear();
    if (presented_ == 0) return;
    log::info(kTarget, "playback stopped",
              {log::field("presented", presented_), log::field("late", presented_late_),
               log::field("last_tick", last_presented_.value_or(0))});
    presented_ = 0;
    presented_late_ = 0;
    last_presented_.reset();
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
    // Each start from a tick begins a new run of frames.
    asked_.clear();
    last_step_ns_ = steady_ns();
    last_presented_.reset();
    log::info(kTarget, "playback started",
              {log::field("tick", store.playhead()), log::field("rate_num", store.rate_num())});
    pacing_.start();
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
    // The frame is asked for as far ahead of its moment as frames lately
    // took to reach the screen, so it is shown when its sound is heard.
    const int position =
        globals_.transport_backend->playback_tick(clock_origin_tick_, clock_origin_ms_, now_ms(), sequence.fps_num(),
                                                  sequence.fps_den(), store.rate_num(), store.rate_den(), lead_us());
    set_tick_position(position);
    const auto outcome = geometry::playback_outcome(position, store.rate_num(), store.looping(), play_bounds());
    const std::int64_t step_ns = steady_ns();
    const std::int64_t since_step_ns = step_ns - std::exchange(last_step_ns_, step_ns);
    switch (outcome.move) {
        case geometry::PlaybackMove::advance: {
            const int tick = outcome.tick;
            // At normal speed, where every frame is meant to be seen, the
            // clock moves less than a tick between two steps on time (it
            // runs at most twice as fast while catching up, and the lead
            // changes slowly): skipping ticks means this step came late, the
            // interface having been held up.
            const bool normal_speed = store.rate_num() == 1 && store.rate_den() == 1;
            if (normal_speed && tick - clock_tick_ > 1 && sequence.fps_num() > 0 && sequence.fps_den() > 0) {
                log::debug(kTarget, "playback stepped over ticks",
                           {log::field("from", clock_tick_), log::field("to", tick),
                            log::field("since_step_us", since_step_ns / 1000),
                            log::field("tick_us", std::int64_t{1'000'000} * sequence.fps_den() / sequence.fps_num())});
            }
            if (tick != clock_tick_) {
                asked_.emplace_back(tick, step_ns);
                if (asked_.size() > kAskedKept) asked_.pop_front();
            }
            store.set_playhead(tick);
            set_clock(clock_origin_ms_, clock_origin_tick_, tick);
            break;
        }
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
