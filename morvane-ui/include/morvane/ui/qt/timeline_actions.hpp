#pragma once
// The timeline commands that the shortcuts, the toolbar and the panels share,
// and the playback clock that the window's 8 ms timer and a finer timer of
// its own advance while playing. Interface
// only: the commands act on the other globals of the same engine and reach
// the program through their callbacks.

#include <QtQmlIntegration/qqmlintegration.h>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "morvane/interface/geometry/timeline_commands.hpp"
#include "morvane/ui/qt/callback.hpp"
#include "morvane/ui/qt/globals.hpp"

class QJSEngine;
class QQmlEngine;

namespace morvane::ui::qt {

class TimelineActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The clock's anchor (program clock in ms and playhead tick), the tick it
    // wrote last, and the position the latest step computed.
    Q_PROPERTY(int clock_origin_ms READ clock_origin_ms NOTIFY clock_changed)
    Q_PROPERTY(int clock_origin_tick READ clock_origin_tick NOTIFY clock_changed)
    Q_PROPERTY(int clock_tick READ clock_tick NOTIFY clock_changed)
    Q_PROPERTY(int tick_position READ tick_position NOTIFY clock_changed)
    // The playhead as the window shows it (the playhead lines and the
    // timecodes). At rest, while scrubbing and when paused it is the
    // playhead. While playing, a new position waits for the preview frame
    // asked for it, so the playhead, the timecodes and the picture change in
    // the same window frame and the window draws once per frame instead of
    // twice; when no frame comes within three frames, it moves anyway.
    Q_PROPERTY(int shown_playhead READ shown_playhead NOTIFY shown_playhead_changed)
    // The last pruning's result, compared with the selection before it is
    // applied, and the scroll offset the last zoom computed.
    Q_PROPERTY(morvane::ui::qt::SelectionUpdate pruned_selection READ pruned_selection NOTIFY pruned_selection_changed)
    Q_PROPERTY(float scroll_target READ scroll_target NOTIFY scroll_target_changed)

public:
    explicit TimelineActions(QQmlEngine* engine, QObject* parent = nullptr);
    static TimelineActions* create(QQmlEngine* engine, QJSEngine*);

    int clock_origin_ms() const { return clock_origin_ms_; }
    int clock_origin_tick() const { return clock_origin_tick_; }
    int clock_tick() const { return clock_tick_; }
    int tick_position() const { return tick_position_; }
    SelectionUpdate pruned_selection() const { return pruned_selection_; }
    float scroll_target() const { return scroll_target_; }
    int shown_playhead();

    // Milliseconds the playback clock reads. The program clock by default;
    // tests put a fake one in.
    void set_clock_source(std::function<int()> source);
    Q_INVOKABLE int now_ms() const;

    // Playback and seeking.
    Q_INVOKABLE int sequence_end_tick();
    Q_INVOKABLE int play_start_bound();
    Q_INVOKABLE int play_end_bound();
    Q_INVOKABLE bool range_active();
    Q_INVOKABLE void toggle_play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void start_clock();
    Q_INVOKABLE void shuttle_forward();
    Q_INVOKABLE void shuttle_reverse();
    Q_INVOKABLE void step_playhead(int delta);
    Q_INVOKABLE void seek_start();
    Q_INVOKABLE void seek_end();
    // One step of playback, run by the window's timer while playing.
    Q_INVOKABLE void playback_step();

    // Range and loop.
    Q_INVOKABLE void set_range_in();
    Q_INVOKABLE void set_range_out();
    Q_INVOKABLE void clear_range();
    Q_INVOKABLE void toggle_loop();

    // Selection and edits.
    Q_INVOKABLE bool has_selection();
    Q_INVOKABLE morvane::ui::qt::SelectedClipInfo selected_clip();
    Q_INVOKABLE bool can_split();
    Q_INVOKABLE bool selection_has_link();
    Q_INVOKABLE void split_at_playhead();
    Q_INVOKABLE void copy_selected();
    Q_INVOKABLE void paste_at_playhead();
    Q_INVOKABLE void duplicate_selected();
    Q_INVOKABLE void delete_selected();
    Q_INVOKABLE void clear_selection();
    Q_INVOKABLE void prune_selection();
    Q_INVOKABLE void add_marker_at_playhead();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

    // Zoom, keeping the playhead (or the view's middle) or a given tick
    // still on screen.
    Q_INVOKABLE void set_zoom(float zoom);
    Q_INVOKABLE void set_zoom_anchored(float zoom, float anchor);

signals:
    void clock_changed();
    void pruned_selection_changed();
    void scroll_target_changed();
    void shown_playhead_changed();

private:
    // The globals of this engine, looked up on first use (they are created
    // lazily, some after this one). False once the engine is gone.
    bool ready();
    void set_clock(int origin_ms, int origin_tick, int tick);
    void set_tick_position(int position);
    // The playhead moved, playback started or stopped, a frame arrived.
    void playhead_moved();
    void frame_arrived();
    void show_playhead();
    // The window put the frame of `tick` on screen at `at_ns`.
    void frame_presented(qint64 tick, qint64 at_ns);
    void playback_ended();
    // How far ahead of its moment a frame is asked for: about the longest
    // the worker and the window took lately to put an asked frame on screen.
    int lead_us() const;
    // How long the store is to hold the frame of `tick` that has just come
    // before handing it to the window, which then draws it at its moment.
    qint64 presentation_wait_ns(qint64 tick);
    void shuttle(geometry::ShuttleDirection direction);
    geometry::RangePoints range_points() const;
    geometry::PlayBounds play_bounds();
    // The timeline panel's view state, a singleton written in QML; null
    // when the module cannot create it.
    QObject* view_state();

    QPointer<QQmlEngine> engine_;
    Globals globals_;
    bool resolved_ = false;
    std::function<int()> clock_source_;
    int clock_origin_ms_ = 0;
    int clock_origin_tick_ = 0;
    int clock_tick_ = 0;
    int tick_position_ = 0;
    SelectionUpdate pruned_selection_;
    float scroll_target_ = 0.0f;
    QPointer<QObject> view_state_;
    int shown_playhead_ = 0;
    // A position waits for its frame, at most until the timer runs out.
    bool awaiting_frame_ = false;
    QTimer frame_deadline_;
    // Steps playback every few milliseconds, so a frame is asked for close to
    // the moment it falls due.
    QTimer pacing_;
    // Frames asked for during playback, oldest first: tick and steady time.
    std::deque<std::pair<int, std::int64_t>> asked_;
    std::int64_t lead_ns_ = 0;
    // From asking to the frame's arrival (and its usual deviation), and from
    // handing a frame to the window to its swap.
    std::int64_t arrival_ns_ = 0;
    std::int64_t deviation_ns_ = 0;
    std::int64_t draw_ns_ = 0;
    qint64 arrived_tick_ = -1;
    // The frame last handed to the window, and when.
    std::pair<qint64, std::int64_t> published_{-1, 0};
    std::int64_t last_step_ns_ = 0;
    // The frames of the current playback the window showed, how many of them
    // only after their moment had passed, and the last one shown.
    int presented_ = 0;
    int presented_late_ = 0;
    std::optional<int> last_presented_;
};

}  // namespace morvane::ui::qt
