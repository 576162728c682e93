// The playback step against a fake clock, with the real globals of an engine:
// it advances from the clock's anchor, stops on the bound it reaches, loops
// in both directions when there is room, and only re-anchors when something
// else moved the playhead. Then the other timeline commands as the toolbar
// and the shortcuts reach them: where play starts, shuttling, the range,
// which edits a selection gates, pruning and the anchored zoom.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "morvane/interface/geometry/inspector.hpp"
#include "morvane/interface/geometry/selection.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"
#include "timeline_rows.hpp"

// The globals are types of the module, registered when its plugin loads.
Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::qt {
namespace {

// Makes the application on the first call, or takes the one that already exists, and returns the
// same object from then on. The arguments are static because QGuiApplication keeps referring to
// argc and argv for as long as it lives. The application is not deleted here.
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "morvane_ui_qt_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    return *static_cast<QGuiApplication*>(app ? app : QCoreApplication::instance());
}

// Time here is a plain number. advance() raises now_ms_ and runs one playback step; the step reads
// the clock through the source set below, asks the position handler for a tick, and writes the
// playhead or requests a stop. Nothing depends on how fast the test runs, and the handlers read
// the members at each call, so a test can change end_ or now_ms_ between steps.
class PlaybackStep : public testing::Test {
protected:
    void SetUp() override {
        // The application has to exist before the engine and the globals that come with it.
        application();
        engine_ = std::make_unique<QQmlEngine>();
        g_ = globals_of(*engine_);
        // Fatal, because the lines below and the test bodies use these pointers unchecked; a fatal
        // failure in SetUp skips the test body.
        ASSERT_NE(g_.timeline_actions, nullptr);
        actions_ = g_.timeline_actions;
        store_ = g_.timeline_store;
        actions_->set_clock_source([this] { return now_ms_; });
        g_.timeline_lib->on_sequence_duration([this](const SequenceRow&) { return SequenceDuration{1, 30, end_}; });
        // One tick per 10 ms at speed 1, like a transport at 100 ticks a second.
        g_.transport_backend->on_playback_tick(
            [this](int start_tick, int start_ms, int now, int, int, int rate_num, int rate_den, int) {
                // Counted so that a test can show that a step did not ask for a position.
                ++position_questions_;
                // Integer arithmetic from left to right: whole steps of 10 ms are counted first,
                // then scaled by the rate. 8 ms give 0 ticks, and 200 ms at rate -1 from tick 50
                // give 50 - 20 = 30. The result is not held to the bounds, so stopping or looping
                // is left to the step.
                return start_tick + (now - start_ms) / 10 * rate_num / rate_den;
            });
        // The shell's stop pauses and clears `playing` a little later; here at once.
        g_.transport_backend->on_request_stop([this] {
            ++stops_;
            store_->set_playing(false);
        });
        g_.transport_backend->on_transport_play([this](int tick, int, int) { plays_.push_back(tick); });
    }

    // The clock moves before the step, so the step sees the whole interval at once. A large value
    // stands for a late frame that may land well past a bound.
    void advance(int ms) {
        now_ms_ += ms;
        actions_->playback_step();
    }

    std::unique_ptr<QQmlEngine> engine_;
    Globals g_;
    TimelineActions* actions_ = nullptr;
    TimelineStore* store_ = nullptr;
    // Starts above 0, so a clock origin that was never set cannot be taken for one set at the
    // first start.
    int now_ms_ = 1000;
    int end_ = 100;
    int position_questions_ = 0;
    int stops_ = 0;
    std::vector<int> plays_;
};

// During playback a frame that comes before its moment is held until the
// presentation wait says it is due; one due at once is shown at once and
// drops those held before it, which could only be shown late.
TEST(PreviewStoreHold, FramesWaitForTheirMomentAndOvertakenOnesAreDropped) {
    // This test has no fixture, so it makes the application itself; held frames need its event
    // loop.
    application();
    PreviewStore store;
    std::map<qint64, qint64> wait_ns;
    // A tick without an entry is due at once. Checking contains() first keeps operator[] from
    // adding entries, and the capture by reference lets the test change a wait while a frame is
    // held.
    store.on_presentation_wait([&](qint64 tick) { return wait_ns.contains(tick) ? wait_ns[tick] : 0; });
    QSignalSpy shown(&store, &PreviewStore::frame_changed);
    const auto frame = [](int shade) {
        QImage image(2, 2, QImage::Format_RGBA8888);
        image.fill(QColor(shade, 0, 0));
        return image;
    };
    // The waits are in nanoseconds, so this is 30 ms.
    wait_ns[1] = 30'000'000;
    store.set_frame(frame(1), PreviewStore::RenderedFor{1, 0});
    EXPECT_EQ(shown.count(), 0) << "a frame before its moment was shown at once";
    EXPECT_FALSE(store.frame_rendered_for());
    wait_ns[1] = 0;  // due when the store looks again
    // Runs the event loop until the signal comes. The 10 seconds are only the limit for a slow
    // machine.
    ASSERT_TRUE(shown.wait(10'000));
    EXPECT_EQ(store.frame_rendered_for()->tick, 1);

    wait_ns[2] = wait_ns[3] = 200'000'000;
    store.set_frame(frame(2), PreviewStore::RenderedFor{2, 0});
    store.set_frame(frame(3), PreviewStore::RenderedFor{3, 0});
    EXPECT_EQ(shown.count(), 1);
    // Tick 4 has no entry and is due at once, while 2 and 3 still have 200 ms to wait. One signal,
    // not three, shows that the two were dropped instead of being shown in a burst.
    store.set_frame(frame(4), PreviewStore::RenderedFor{4, 0});
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(store.frame_rendered_for()->tick, 4);
    // With no waits left, frames 2 and 3 would be due if the store still held them and asked
    // again, so a third signal would give them away.
    wait_ns.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 2) << "a dropped frame was shown after a later one";
    // Without a presentation wait every frame shows at once.
    store.on_presentation_wait(nullptr);
    store.set_frame(frame(5), PreviewStore::RenderedFor{5, 0});
    EXPECT_EQ(store.frame_rendered_for()->tick, 5);
}

TEST_F(PlaybackStep, ForwardStopsExactlyOnTheEnd) {
    store_->set_playhead(90);
    actions_->toggle_play();
    ASSERT_TRUE(store_->playing());
    EXPECT_EQ(actions_->clock_origin_ms(), 1000);
    EXPECT_EQ(actions_->clock_origin_tick(), 90);
    EXPECT_EQ(plays_, std::vector<int>{90});

    // 50 ms are 5 ticks from the origin: 90 + 5 = 95.
    advance(50);
    EXPECT_EQ(store_->playhead(), 95);
    EXPECT_EQ(actions_->clock_tick(), 95);
    EXPECT_EQ(actions_->tick_position(), 95);

    // 170 ms since the start give 90 + 17 = 107. tick_position() keeps that raw answer, while the
    // playhead and clock_tick() are held to the end bound of 100.
    advance(120);  // position 107, past the end
    EXPECT_EQ(actions_->tick_position(), 107);
    EXPECT_EQ(store_->playhead(), 100);
    EXPECT_EQ(actions_->clock_tick(), 100);
    EXPECT_EQ(stops_, 1);
    EXPECT_FALSE(store_->playing());

    advance(100);  // stopped: nothing moves
    EXPECT_EQ(store_->playhead(), 100);
    EXPECT_EQ(stops_, 1);
}

TEST_F(PlaybackStep, ForwardLoopsFromTheOutPointToTheInPoint) {
    store_->set_range_in(20);
    store_->set_range_out(60);
    store_->set_looping(true);
    store_->set_playhead(50);
    actions_->toggle_play();
    // 50 + 10 = 60 reaches the out point, and reaching it is enough to loop. The clock is anchored
    // again at tick 20 and 1100 ms, so 30 ms later the playhead is at 23; with the old origin it
    // would be over the out point again.
    advance(100);  // 60: the out point
    EXPECT_EQ(store_->playhead(), 20);
    EXPECT_EQ(actions_->clock_origin_tick(), 20);
    EXPECT_EQ(actions_->clock_origin_ms(), 1100);
    EXPECT_TRUE(store_->playing());
    EXPECT_EQ(stops_, 0);
    advance(30);
    EXPECT_EQ(store_->playhead(), 23);
}

TEST_F(PlaybackStep, LoopWithoutRoomStopsInstead) {
    store_->set_looping(true);
    end_ = 0;
    actions_->toggle_play();  // nothing to play
    EXPECT_FALSE(store_->playing());
    // Starts the clock without the check toggle_play() makes, so the step itself meets bounds that
    // are both 0. A loop would have nowhere to go, and even with looping on the step has to ask
    // for a stop.
    actions_->start_clock();
    advance(20);
    EXPECT_EQ(store_->playhead(), 0);
    EXPECT_EQ(stops_, 1);
}

TEST_F(PlaybackStep, BackwardStopsOnTheStartOrLoopsToTheEnd) {
    store_->set_playhead(50);
    actions_->shuttle_reverse();
    ASSERT_EQ(store_->rate_num(), -1);
    advance(200);
    EXPECT_EQ(store_->playhead(), 30);
    // 600 ms since the start give 50 - 60 = -10, which is held to the start bound of 0.
    advance(400);  // position -10
    EXPECT_EQ(store_->playhead(), 0);
    EXPECT_EQ(stops_, 1);

    store_->set_looping(true);
    store_->set_playhead(5);
    actions_->shuttle_reverse();
    // The 5 ticks past the start are dropped, not carried over: the loop lands on 100 and not on
    // 95, and the next 100 ms count from there down to 90.
    advance(100);  // position -5
    EXPECT_EQ(store_->playhead(), 100);
    EXPECT_EQ(actions_->clock_origin_tick(), 100);
    EXPECT_TRUE(store_->playing());
    advance(100);
    EXPECT_EQ(store_->playhead(), 90);
}

TEST_F(PlaybackStep, AHandMovedPlayheadOnlyReanchors) {
    actions_->toggle_play();
    advance(100);
    ASSERT_EQ(store_->playhead(), 10);
    const int questions = position_questions_;
    store_->set_playhead(70);
    // The step finds the playhead on 70 where it had left it on 10. It only anchors the clock
    // there, at 1140 ms, and the 40 ms that passed are not added; the next 50 ms give 75.
    advance(40);
    EXPECT_EQ(store_->playhead(), 70);
    EXPECT_EQ(position_questions_, questions) << "a re-anchoring step asks no position";
    EXPECT_EQ(actions_->clock_origin_tick(), 70);
    EXPECT_EQ(actions_->clock_origin_ms(), 1140);
    advance(50);
    EXPECT_EQ(store_->playhead(), 75);
}

TEST_F(PlaybackStep, WithoutAPositionHandlerThePositionIsZero) {
    // Removes the handler that SetUp set. The position then counts as 0, so a playing playhead
    // goes from 40 to 0 instead of staying where it was.
    g_.transport_backend->on_playback_tick(nullptr);
    store_->set_playhead(40);
    actions_->toggle_play();
    advance(10);
    EXPECT_EQ(actions_->tick_position(), 0);
    EXPECT_EQ(store_->playhead(), 0);
}

TEST_F(PlaybackStep, TheDefaultClockIsTheProgramsMonotonicClock) {
    actions_->set_clock_source(nullptr);
    // Two readings may fall in the same millisecond, so the second only has to be no smaller than
    // the first.
    const int first = actions_->now_ms();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, actions_->now_ms());
}

// What the window shows of the playhead. At rest every move shows at once;
// while playing, a position waits for the next preview frame, which shows
// the newest position with it, or for the deadline when no frame comes.
class ShownPlayhead : public PlaybackStep {
protected:
    // The picture's content does not matter to these tests; setting any frame is what lets a
    // waiting position show.
    void deliver_frame() {
        QImage frame(4, 4, QImage::Format_RGBA8888);
        frame.fill(Qt::gray);
        g_.preview_store->set_frame(frame);
    }

    // Runs the event loop until the shown playhead is `tick` or `limit_ms`
    // pass; answers the milliseconds it took, or -1.
    int wait_until_shown(int tick, int limit_ms) {
        QElapsedTimer waited;
        waited.start();
        // The deadline runs on real time, unlike the fake clock, so the loop has to process events
        // for it to fire. The short sleep keeps the loop from spinning.
        while (actions_->shown_playhead() != tick && waited.elapsed() < limit_ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qSleep(1);
        }
        // Checked once more, so a position that appears just as the limit runs out still counts.
        // The -1 also fails a caller that expects a minimum wait.
        return actions_->shown_playhead() == tick ? static_cast<int>(waited.elapsed()) : -1;
    }
};

TEST_F(ShownPlayhead, AtRestAndWhenPausedEveryMoveShowsAtOnce) {
    ASSERT_EQ(actions_->shown_playhead(), 0);  // read first, as the window's bindings do
    QSignalSpy shown(actions_, &TimelineActions::shown_playhead_changed);
    for (const int tick : {30, 31, 5}) {  // a seek, a step, a scrub
        store_->set_playhead(tick);
        EXPECT_EQ(actions_->shown_playhead(), tick);
    }
    EXPECT_EQ(shown.count(), 3);
    actions_->toggle_play();
    // 5 + 4 = 9 is in the store but not shown, since no frame has come. The pause below has to
    // show it without one, or the window would rest on 5 while the playhead is at 9.
    advance(40);  // 9, waiting for its frame
    ASSERT_EQ(actions_->shown_playhead(), 5);
    actions_->pause();
    EXPECT_EQ(actions_->shown_playhead(), 9) << "pausing shows where playback stopped";
    deliver_frame();
    store_->set_playhead(50);
    EXPECT_EQ(actions_->shown_playhead(), 50);
}

TEST_F(ShownPlayhead, WhilePlayingAPositionShowsWithTheNextFrame) {
    store_->set_playhead(20);
    actions_->toggle_play();
    QSignalSpy shown(actions_, &TimelineActions::shown_playhead_changed);
    // The two steps reach 20 + 5 = 25 and then 28, both without a frame. One frame then shows 28
    // directly, with one signal, and 25 is never shown.
    advance(50);  // 25
    advance(30);  // 28: the worker coalesces the two requests
    ASSERT_EQ(store_->playhead(), 28);
    EXPECT_EQ(actions_->shown_playhead(), 20) << "no frame yet";
    deliver_frame();
    EXPECT_EQ(actions_->shown_playhead(), 28) << "the frame shows the newest position";
    EXPECT_EQ(shown.count(), 1);
    deliver_frame();  // a frame after an edit, nothing waiting
    EXPECT_EQ(shown.count(), 1);
    // A hand-moved playhead during playback waits for its frame too.
    store_->set_playhead(70);
    EXPECT_EQ(actions_->shown_playhead(), 28);
    deliver_frame();
    EXPECT_EQ(actions_->shown_playhead(), 70);
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(ShownPlayhead, WithoutFramesThePlayheadStillMovesAfterTheWait) {
    // 25 fps: three frames are 120 ms.
    morvane::ui::Project project;
    // Three frames at 25 / 1 a second take 3 / 25 s = 120 ms, the wait the bounds below are set
    // around.
    project.sequence.fps_num = 25;
    project.sequence.fps_den = 1;
    g_.editor_store->set_project(ProjectRow(std::move(project)));
    actions_->toggle_play();
    // The first position without a frame starts the wait; the timer below measures from here in
    // real time.
    advance(30);  // 3
    QElapsedTimer since_first;
    since_first.start();
    // New positions keep coming every 20 ms; they do not push the wait on.
    for (QTest::qWait(20); actions_->shown_playhead() == 0 && since_first.elapsed() < 1000; QTest::qWait(20)) {
        // Each 20 ms of real waiting also moves the fake clock by 20 ms, so new positions arrive
        // as in real playback. If each of them started the wait again, the loop would run to its
        // limit of 1000 ms.
        advance(20);
    }
    const qint64 waited = since_first.elapsed();
    EXPECT_EQ(actions_->shown_playhead(), store_->playhead()) << "the newest position, after " << waited << " ms";
    // The lower bound is a little under 120 ms to allow for timer tolerance, and the upper one
    // leaves room for a busy machine.
    EXPECT_GE(waited, 115);
    EXPECT_LT(waited, 600);
    // The next position waits again, from its own start.
    advance(20);
    const int next = store_->playhead();
    EXPECT_NE(actions_->shown_playhead(), next);
    // Not showing at once is only half of it: the position has to wait nearly the full time again,
    // which fails if the earlier wait's timing is carried over. A timeout answers -1 and fails
    // here too.
    EXPECT_GE(wait_until_shown(next, 1000), 110);
}

// The commands with a timeline of four clips and every request they send
// written down in order.
//   v1: a [0, 40)  b [50, 80)       v2: c [10, 30)  d [60, 80)
class TimelineCommands : public PlaybackStep {
protected:
    void SetUp() override {
        // Goes first, because it makes the engine and fills g_ and store_, which everything below
        // uses.
        PlaybackStep::SetUp();
        // Takes the place of the handler set by the base class, so it has to go on filling plays_
        // as well as writing the call down.
        g_.transport_backend->on_transport_play([this](int tick, int rate_num, int rate_den) {
            plays_.push_back(tick);
            calls_.push_back("play(" + std::to_string(tick) + "," + std::to_string(rate_num) + "/" +
                             std::to_string(rate_den) + ")");
        });
        g_.transport_backend->on_transport_pause([this] { calls_.push_back("pause"); });
        EditorStore& editor = *g_.editor_store;
        editor.on_on_clips_copied([this](const QStringList& ids) { calls_.push_back("copy(" + joined(ids) + ")"); });
        editor.on_on_clips_duplicated(
            [this](const QStringList& ids) { calls_.push_back("duplicate(" + joined(ids) + ")"); });
        editor.on_on_clips_deleted([this](const QStringList& ids) { calls_.push_back("delete(" + joined(ids) + ")"); });
        editor.on_on_clip_split([this](const QString& id, int tick) {
            calls_.push_back("split(" + id.toStdString() + "," + std::to_string(tick) + ")");
        });
        editor.on_on_paste_at([this](int tick) { calls_.push_back("paste(" + std::to_string(tick) + ")"); });
        editor.on_on_undo([this] { calls_.push_back("undo"); });
        editor.on_on_redo([this] { calls_.push_back("redo"); });
        store_->on_on_marker_added([this](int tick, const QString& label, const QString& colour) {
            calls_.push_back("marker(" + std::to_string(tick) + ",'" + label.toStdString() + "','" +
                             colour.toStdString() + "')");
        });
        // The shell answers these from the same geometry.
        g_.inspector_backend->on_resolve_selection(
            [](const SequenceRow& seq, const QString& track_id, const QString& clip_id) {
                // Uses the geometry functions on the plain sequence and converts the answer into
                // the Qt types, so the commands get real answers about the clips instead of
                // prepared ones.
                const morvane::ui::SelectedClipInfo info =
                    geometry::resolve_selection(seq.row(), track_id.toStdString(), clip_id.toStdString());
                SelectedClipInfo out;
                out.clip = ClipRow(info.clip);
                out.track_kind = static_cast<int>(info.track_kind);
                out.valid = info.valid;
                return out;
            });
        g_.selection_backend->on_prune([this](const SequenceRow& seq, const QStringList& ids, const QString& primary) {
            // Lets a test show that an empty selection is not asked about at all.
            ++prunes_;
            const morvane::ui::SelectionUpdate update =
                geometry::prune_selection(seq.row(), to_std(ids), primary.toStdString());
            SelectionUpdate out;
            for (const std::string& id : update.ids) out.ids.push_back(QString::fromStdString(id));
            out.primary = QString::fromStdString(update.primary);
            out.primary_track = QString::fromStdString(update.primary_track);
            return out;
        });
        g_.selection_backend->on_has_link([](const SequenceRow& seq, const QStringList& ids) {
            return geometry::selection_has_link(seq.row(), to_std(ids));
        });
        // The numbers are start and length, so b runs from 50 to 50 + 30 = 80. The clips b and c
        // carry the same link "L", while a and d have none, which the selection_has_link() checks
        // depend on.
        set_clips({{"v1", TrackKind::Video, {{"a", 0, 40}, {"b", 50, 30, "L"}}},
                   {"v2", TrackKind::Video, {{"c", 10, 20, "L"}, {"d", 60, 20}}}});
    }

    void set_clips(const std::vector<test::LaneSpec>& lanes) {
        morvane::ui::Project project;
        project.sequence = test::make_sequence(lanes);
        g_.editor_store->set_project(ProjectRow(std::move(project)));
    }

    // Writes the three values as given, without checking that they agree. Tests use this for
    // selections that contradict themselves, such as ids without a primary clip or a primary track
    // that does not hold the clip.
    void select(const QStringList& ids, const QString& primary, const QString& primary_track) {
        store_->set_selection_ids(ids);
        store_->set_primary_clip_id(primary);
        store_->set_primary_track_id(primary_track);
    }

    // Empties the record as it returns it, so each check sees only the calls made since the last
    // one.
    std::vector<std::string> take_calls() { return std::exchange(calls_, {}); }

    static std::vector<std::string> to_std(const QStringList& ids) {
        std::vector<std::string> out;
        for (const QString& id : ids) out.push_back(id.toStdString());
        return out;
    }

    static std::string joined(const QStringList& ids) { return ids.join(',').toStdString(); }

    std::vector<std::string> calls_;
    int prunes_ = 0;
};

using Calls = std::vector<std::string>;

TEST_F(TimelineCommands, TogglePlayStartsInsideTheBoundsOrFromTheStartBound) {
    struct Case {
        const char* name;
        int range_in;
        int range_out;
        int playhead;
        int expected;
    };
    // The start bound counts as inside and the end bound as outside: with a range from 20 to 60, a
    // playhead on 60 starts over at 20. The value -1 means that a point is not set. With 60 and 20
    // the points do not form a range, so the whole timeline counts and 80 stays.
    const Case cases[] = {
        {"at the end without a range", -1, -1, 100, 0},   {"inside the timeline", -1, -1, 40, 40},
        {"before the in point", 20, 60, 10, 20},          {"on the out point", 20, 60, 60, 20},
        {"after the out point", 20, 60, 80, 20},          {"inside the range", 20, 60, 30, 30},
        {"an inverted range is ignored", 60, 20, 80, 80},
    };
    for (const Case& c : cases) {
        // Stopped first, since toggle_play() would otherwise pause the playback left over from the
        // case before.
        store_->set_playing(false);
        store_->set_range_in(c.range_in);
        store_->set_range_out(c.range_out);
        store_->set_playhead(c.playhead);
        // A normal start has to go back to speed 1/1, or playback would run backwards at four
        // times the speed.
        store_->set_rate_num(-4);  // left over from a reverse shuttle
        take_calls();
        actions_->toggle_play();
        EXPECT_TRUE(store_->playing()) << c.name;
        EXPECT_EQ(store_->playhead(), c.expected) << c.name;
        EXPECT_EQ(actions_->clock_origin_tick(), c.expected) << c.name;
        EXPECT_EQ(actions_->clock_tick(), c.expected) << c.name;
        EXPECT_EQ(take_calls(), Calls{"play(" + std::to_string(c.expected) + ",1/1)"}) << c.name;
    }
    actions_->toggle_play();
    EXPECT_FALSE(store_->playing());
    EXPECT_EQ(take_calls(), Calls{"pause"});
    EXPECT_EQ(store_->rate_num(), 1) << "the speed stays until the next start";
}

TEST_F(TimelineCommands, EveryShuttlePressRestartsTheClockWithoutAJump) {
    store_->set_playhead(10);
    // Pressing the same way doubles the speed up to 8, where it stays. Pressing the other way does
    // not slow down in steps but starts at speed 1 in that direction: 8 becomes -1, and -2 becomes
    // 1.
    const std::vector<std::pair<bool, int>> presses = {{true, 1}, {true, 2},   {true, 4},   {true, 8},
                                                       {true, 8}, {false, -1}, {false, -2}, {true, 1}};
    int expected_playhead = 10;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        presses[i].first ? actions_->shuttle_forward() : actions_->shuttle_reverse();
        EXPECT_EQ(store_->rate_num(), presses[i].second) << "press " << i;
        EXPECT_EQ(store_->rate_den(), 1) << "press " << i;
        // If the origin stayed at the first press, the new speed would also apply to the time
        // before it, and the playhead would jump.
        EXPECT_EQ(actions_->clock_origin_tick(), expected_playhead) << "press " << i;
        EXPECT_EQ(actions_->clock_origin_ms(), now_ms_) << "press " << i;
        // One tick per 10 ms at speed 1: the new speed counts from the press.
        advance(10);
        expected_playhead += presses[i].second;
        EXPECT_EQ(store_->playhead(), expected_playhead) << "press " << i;
    }
    const Calls calls = take_calls();
    // Every press sends a play request, including the one that leaves the speed at 8.
    ASSERT_EQ(calls.size(), presses.size());
    EXPECT_EQ(calls.front(), "play(10,1/1)");
    // The fourth press comes after 10 + 1 + 2 + 4 = 17.
    EXPECT_EQ(calls[3], "play(17,8/1)");

    // At the bound ahead, a shuttle starts from the other one.
    store_->set_playing(false);
    // The bound ahead depends on the direction: forward from 100 starts at 0, and then reverse
    // from 0 starts at 100.
    store_->set_playhead(100);
    actions_->shuttle_forward();
    EXPECT_EQ(store_->playhead(), 0);
    store_->set_playing(false);
    actions_->shuttle_reverse();
    EXPECT_EQ(store_->playhead(), 100);

    // Nothing to play: neither shuttle starts.
    store_->set_playing(false);
    // Both bounds are now 0, so neither direction has another bound to start from.
    end_ = 0;
    take_calls();
    actions_->shuttle_forward();
    actions_->shuttle_reverse();
    EXPECT_FALSE(store_->playing());
    EXPECT_EQ(take_calls(), Calls{});
}

TEST_F(TimelineCommands, TheStopAtTheEndLandsOneEventLoopTurnLater) {
    // As the shell does it: the flag drops after the event that asked.
    g_.transport_backend->on_request_stop([this] {
        ++stops_;
        // A timer of 0 ms fires when the event loop runs next, not inside the step. With store_ as
        // its context, it is dropped if the store is destroyed first.
        QTimer::singleShot(0, store_, [this] { store_->set_playing(false); });
    });
    store_->set_playhead(90);
    actions_->toggle_play();
    // 90 + 15 = 105, past the end bound of 100.
    advance(150);  // position 105
    EXPECT_EQ(store_->playhead(), 100) << "exactly on the end bound";
    EXPECT_EQ(stops_, 1);
    EXPECT_TRUE(store_->playing()) << "the step itself never clears the flag";
    // The number of turns is limited, so a flag that never drops fails the check below instead of
    // hanging the test.
    for (int turn = 0; turn < 10 && store_->playing(); ++turn) QCoreApplication::processEvents();
    EXPECT_FALSE(store_->playing());
    EXPECT_EQ(store_->playhead(), 100);
}

TEST_F(TimelineCommands, StepAndSeekKeepPlayingAndTheClockFollows) {
    actions_->toggle_play();
    advance(100);
    ASSERT_EQ(store_->playhead(), 10);
    // 10 - 25 = -15 is held to the start of the timeline; further down, 0 + 500 is held to its end
    // in the same way.
    actions_->step_playhead(-25);
    EXPECT_EQ(store_->playhead(), 0);
    // This step only takes over the moved playhead, so the next 50 ms count from 0 and give 5.
    advance(8);  // re-anchors at 0
    EXPECT_EQ(actions_->clock_origin_tick(), 0);
    advance(50);
    EXPECT_EQ(store_->playhead(), 5);
    actions_->seek_end();
    EXPECT_EQ(store_->playhead(), 100);
    EXPECT_TRUE(store_->playing());
    actions_->seek_start();
    EXPECT_EQ(store_->playhead(), 0);
    actions_->step_playhead(500);
    EXPECT_EQ(store_->playhead(), 100);

    // A negative length is an empty timeline.
    end_ = -30;
    // The end is raised to 0, so seek_end() cannot put the playhead before the start.
    EXPECT_EQ(actions_->sequence_end_tick(), 0);
    actions_->seek_end();
    EXPECT_EQ(store_->playhead(), 0);
}

TEST_F(TimelineCommands, RangeCommandsWriteBothPointsAndTheBounds) {
    struct Case {
        const char* name;
        int in;
        int out;
        int playhead;
        bool set_in;
        int in_after;
        int out_after;
        bool active;
    };
    // The newest point wins: an in point set on or after the out point clears the out point, and
    // an out point set on or before the in point clears the in point. An out point at 0 could not
    // come after any in point, so it is refused and both points stay as they were. The in point
    // may be 0, because "not set" is -1.
    const Case cases[] = {
        {"in after the out point", -1, 100, 150, true, 150, -1, false},
        {"in on the out point", -1, 100, 100, true, 100, -1, false},
        {"in at tick 0", -1, 60, 0, true, 0, 60, true},
        {"out on the in point", 50, -1, 50, false, -1, 50, false},
        {"out before the in point", 50, -1, 40, false, -1, 40, false},
        {"out after the in point", 50, -1, 60, false, 50, 60, true},
        {"out at tick 0 is refused", 50, 80, 0, false, 50, 80, true},
    };
    for (const Case& c : cases) {
        store_->set_range_in(c.in);
        store_->set_range_out(c.out);
        store_->set_playhead(c.playhead);
        // Both commands take their point from the playhead, which is why each case places it
        // first.
        c.set_in ? actions_->set_range_in() : actions_->set_range_out();
        EXPECT_EQ(store_->range_in(), c.in_after) << c.name;
        EXPECT_EQ(store_->range_out(), c.out_after) << c.name;
        EXPECT_EQ(actions_->range_active(), c.active) << c.name;
        // A single point is not a range: until both are set, the bounds are those of the whole
        // timeline, 0 and 100.
        EXPECT_EQ(actions_->play_start_bound(), c.active ? c.in_after : 0) << c.name;
        EXPECT_EQ(actions_->play_end_bound(), c.active ? c.out_after : 100) << c.name;
    }
    actions_->clear_range();
    EXPECT_EQ(store_->range_in(), -1);
    EXPECT_EQ(store_->range_out(), -1);
    EXPECT_FALSE(actions_->range_active());
    const bool looping = store_->looping();
    actions_->toggle_loop();
    EXPECT_NE(store_->looping(), looping);
    actions_->toggle_loop();
    EXPECT_EQ(store_->looping(), looping);
}

TEST_F(TimelineCommands, ASelectionGatesItsEditsWhileThePlayheadOnesAlwaysSend) {
    struct Case {
        const char* name;
        std::function<void(TimelineActions&)> command;
        Calls without_selection;
        Calls with_selection;
    };
    // Tick 15 lies inside both a and c, yet only the primary clip a is split, while copy,
    // duplicate and delete send all selected ids in their order. Paste, undo, redo and the marker
    // send the same request with or without a selection; the marker's label and colour are sent
    // empty.
    const Case cases[] = {
        {"copy", &TimelineActions::copy_selected, {}, {"copy(a,c)"}},
        {"duplicate", &TimelineActions::duplicate_selected, {}, {"duplicate(a,c)"}},
        {"delete", &TimelineActions::delete_selected, {}, {"delete(a,c)"}},
        {"split", &TimelineActions::split_at_playhead, {}, {"split(a,15)"}},
        {"paste", &TimelineActions::paste_at_playhead, {"paste(15)"}, {"paste(15)"}},
        {"undo", &TimelineActions::undo, {"undo"}, {"undo"}},
        {"redo", &TimelineActions::redo, {"redo"}, {"redo"}},
        {"marker", &TimelineActions::add_marker_at_playhead, {"marker(15,'','')"}, {"marker(15,'','')"}},
    };
    store_->set_playhead(15);
    for (const Case& c : cases) {
        // Ids left without a primary clip are no selection.
        select({"a", "c"}, "", "");
        EXPECT_FALSE(actions_->has_selection());
        c.command(*actions_);
        EXPECT_EQ(take_calls(), c.without_selection) << c.name << " without a selection";

        // Set again for each case, because the delete command empties the selection.
        select({"a", "c"}, "a", "v1");
        EXPECT_TRUE(actions_->has_selection());
        c.command(*actions_);
        EXPECT_EQ(take_calls(), c.with_selection) << c.name << " with a selection";
    }
}

TEST_F(TimelineCommands, SplitNeedsThePlayheadStrictlyInsideThePrimaryClip) {
    struct Case {
        const char* name;
        QString primary_track;
        int playhead;
        Calls expected;
    };
    // The clip b covers 50 up to but not including 80. A cut at 50 or at 80 would leave one side
    // empty, so 51 and 79 are the outermost ticks that split. In the last case tick 60 is well
    // inside b, but v2 does not hold b, so there is no clip to split.
    const Case cases[] = {
        {"first tick", "v1", 50, {}},
        {"one tick inside", "v1", 51, {"split(b,51)"}},
        {"last tick", "v1", 79, {"split(b,79)"}},
        {"the end", "v1", 80, {}},
        {"the primary track does not hold it", "v2", 60, {}},
    };
    for (const Case& c : cases) {
        // Other selected clips are never split.
        select({"b", "c", "d"}, "b", c.primary_track);
        store_->set_playhead(c.playhead);
        // can_split() has to agree with what the command then does, or a button would offer a
        // split that sends nothing.
        EXPECT_EQ(actions_->can_split(), !c.expected.empty()) << c.name;
        actions_->split_at_playhead();
        EXPECT_EQ(take_calls(), c.expected) << c.name;
    }
    // The clip is looked up on the primary track only, so naming the wrong track finds nothing
    // even though b exists on v1.
    select({"b"}, "b", "v2");
    EXPECT_FALSE(actions_->selected_clip().valid);
    select({"b", "c"}, "b", "v1");
    EXPECT_TRUE(actions_->selected_clip().valid);
    EXPECT_EQ(actions_->selected_clip().clip.id(), "b");
    select({"b"}, "", "");
    EXPECT_FALSE(actions_->selected_clip().valid);
    EXPECT_TRUE(actions_->selection_has_link()) << "ids are asked about even without a primary clip";
    select({"a", "d"}, "a", "v1");
    EXPECT_FALSE(actions_->selection_has_link());
}

TEST_F(TimelineCommands, DeleteEmptiesTheSelectionAtOnce) {
    select({"a", "c"}, "c", "v2");
    // The handler here only writes the request down and removes no clip, so it is the command that
    // empties the selection. The request still has to carry both ids, which means they are read
    // before they are cleared.
    actions_->delete_selected();
    EXPECT_EQ(take_calls(), Calls{"delete(a,c)"});
    EXPECT_TRUE(store_->selection_ids().isEmpty());
    EXPECT_TRUE(store_->primary_clip_id().isEmpty());
    EXPECT_TRUE(store_->primary_track_id().isEmpty());
}

TEST_F(TimelineCommands, PruneKeepsOrPromotesThePrimaryAndAppliesOnlyAChange) {
    struct Case {
        const char* name;
        QStringList ids;
        QString primary;
        QString primary_track;
        QStringList ids_after;
        QString primary_after;
        QString track_after;
        bool applied;
    };
    // The new primary follows the timeline, not the order of the ids. From d, c, b it is b, the
    // one kept clip on v1; from d and c it is c, which starts at 10 while d starts at 60. The kept
    // ids stay in the order they had.
    const Case cases[] = {
        {"the primary is gone: the earliest kept clip of the first track with one",
         {"gone", "d", "c", "b"},
         "gone",
         "v1",
         {"d", "c", "b"},
         "b",
         "v1",
         true},
        {"the first track keeps none", {"gone", "d", "c"}, "gone", "v1", {"d", "c"}, "c", "v2", true},
        {"everything is gone", {"x", "y"}, "x", "v1", {}, "", "", true},
        {"nothing is gone", {"a", "c"}, "c", "v2", {"a", "c"}, "c", "v2", false},
        {"a stale primary track is corrected", {"a"}, "a", "v2", {"a"}, "a", "v1", true},
        {"ids without a primary clip get one", {"gone", "d"}, "", "", {"d"}, "d", "v2", true},
    };
    for (const Case& c : cases) {
        select(c.ids, c.primary, c.primary_track);
        // Made after select(), so they count only what pruning writes.
        QSignalSpy ids_spy(store_, &TimelineStore::selection_ids_changed);
        QSignalSpy primary_spy(store_, &TimelineStore::primary_clip_id_changed);
        QSignalSpy track_spy(store_, &TimelineStore::primary_track_id_changed);
        actions_->prune_selection();
        EXPECT_EQ(store_->selection_ids(), c.ids_after) << c.name;
        EXPECT_EQ(store_->primary_clip_id(), c.primary_after) << c.name;
        EXPECT_EQ(store_->primary_track_id(), c.track_after) << c.name;
        EXPECT_EQ(actions_->pruned_selection().primary, c.primary_after) << c.name;
        // Any one of the three signals counts as applied: the stale track case changes nothing but
        // the primary track. When nothing is gone, no signal may come, so bindings on the
        // selection are not woken for nothing.
        EXPECT_EQ(ids_spy.count() + primary_spy.count() + track_spy.count() > 0, c.applied) << c.name;
    }
    select({}, "", "");
    const int prunes = prunes_;
    actions_->prune_selection();
    EXPECT_EQ(prunes_, prunes) << "nothing selected: nothing to ask";
}

TEST_F(TimelineCommands, SetZoomKeepsThePlayheadInViewOrTheMiddleStill) {
    // TimelineViewState is an object of the QML module, reached here by a small component whose
    // property holds it. The component has to use the fixture's engine, so that the test sees the
    // same object as the commands.
    QQmlComponent finder(engine_.get());
    finder.setData("import QtQml\nimport Morvane\nQtObject { property QtObject view: TimelineViewState }\n", QUrl());
    const std::unique_ptr<QObject> holder(finder.create());
    // Also fails when the inline QML does not compile, and then prints the engine's reason.
    ASSERT_NE(holder, nullptr) << finder.errorString().toStdString();
    QObject* view = holder->property("view").value<QObject*>();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        float zoom;
        double scroll_x;
        double viewport_width;
        int playhead;
        float requested;
        float zoom_after;
        double scroll_after;
    };
    // A tick is drawn at x = tick * zoom + scroll_x. At zoom 3, tick 100 is at 300; at zoom 6 it
    // would be at 600, so the scroll becomes -300. An x equal to the viewport width still counts
    // as visible. Off screen the middle is kept: x 500 is tick 1100 / 3, at 2200 after the zoom,
    // hence 500 - 2200 = -1700. Zoom is held between 0.05 and 40, and the scroll never goes above
    // 0: 200 - 50 * 3 = 50 becomes 0.
    const Case cases[] = {
        {"the playhead at x 300 stays", 3.0f, 0.0, 1000.0, 100, 6.0f, 6.0f, -300.0},
        {"the playhead on the right edge stays", 3.0f, 0.0, 300.0, 100, 6.0f, 6.0f, -300.0},
        {"off screen the middle stays", 3.0f, -600.0, 1000.0, 10, 6.0f, 6.0f, -1700.0},
        {"too far in", 3.0f, 0.0, 1000.0, 100, 100.0f, 40.0f, -3700.0},
        {"zero", 3.0f, 0.0, 1000.0, 100, 0.0f, 0.05f, 0.0},
        {"zooming out near the start stops at 0", 6.0f, -100.0, 1000.0, 50, 3.0f, 3.0f, 0.0},
    };
    for (const Case& c : cases) {
        store_->set_zoom(c.zoom);
        view->setProperty("scroll_x", c.scroll_x);
        view->setProperty("viewport_width", c.viewport_width);
        store_->set_playhead(c.playhead);
        actions_->set_zoom(c.requested);
        EXPECT_FLOAT_EQ(store_->zoom(), c.zoom_after) << c.name;
        EXPECT_FLOAT_EQ(view->property("scroll_x").toFloat(), static_cast<float>(c.scroll_after)) << c.name;
        EXPECT_FLOAT_EQ(actions_->scroll_target(), static_cast<float>(c.scroll_after)) << c.name;
    }

    // Around the pointer: tick 400 stays at x 200, wherever the playhead is.
    store_->set_zoom(3.0f);
    view->setProperty("scroll_x", -1000.0);
    // The second argument is a tick: 400 * 3 - 1000 = 200 before, and 400 * 1.5 - 400 = 200 after.
    actions_->set_zoom_anchored(1.5f, 400.0f);
    EXPECT_FLOAT_EQ(store_->zoom(), 1.5f);
    EXPECT_FLOAT_EQ(view->property("scroll_x").toFloat(), -400.0f);
}

}  // namespace
}  // namespace morvane::ui::qt
