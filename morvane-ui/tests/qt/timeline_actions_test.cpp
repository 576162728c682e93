// The playback step against a fake clock, with the real globals of an engine:
// it advances from the clock's anchor, stops on the bound it reaches, loops
// in both directions when there is room, and only re-anchors when something
// else moved the playhead.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlEngine>

#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"

// The globals are types of the module, registered when its plugin loads.
Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::qt {
namespace {

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "morvane_ui_qt_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    return *static_cast<QGuiApplication*>(app ? app : QCoreApplication::instance());
}

class PlaybackStep : public testing::Test {
protected:
    void SetUp() override {
        application();
        engine_ = std::make_unique<QQmlEngine>();
        g_ = globals_of(*engine_);
        ASSERT_NE(g_.timeline_actions, nullptr);
        actions_ = g_.timeline_actions;
        store_ = g_.timeline_store;
        actions_->set_clock_source([this] { return now_ms_; });
        g_.timeline_lib->on_sequence_duration([this](const SequenceRow&) { return SequenceDuration{1, 30, end_}; });
        // One tick per 10 ms at speed 1, like a transport at 100 ticks a second.
        g_.transport_backend->on_playback_tick(
            [this](int start_tick, int start_ms, int now, int, int, int rate_num, int rate_den) {
                ++position_questions_;
                return start_tick + (now - start_ms) / 10 * rate_num / rate_den;
            });
        // The shell's stop pauses and clears `playing` a little later; here at once.
        g_.transport_backend->on_request_stop([this] {
            ++stops_;
            store_->set_playing(false);
        });
        g_.transport_backend->on_transport_play([this](int tick, int, int) { plays_.push_back(tick); });
    }

    void advance(int ms) {
        now_ms_ += ms;
        actions_->playback_step();
    }

    std::unique_ptr<QQmlEngine> engine_;
    Globals g_;
    TimelineActions* actions_ = nullptr;
    TimelineStore* store_ = nullptr;
    int now_ms_ = 1000;
    int end_ = 100;
    int position_questions_ = 0;
    int stops_ = 0;
    std::vector<int> plays_;
};

TEST_F(PlaybackStep, ForwardStopsExactlyOnTheEnd) {
    store_->set_playhead(90);
    actions_->toggle_play();
    ASSERT_TRUE(store_->playing());
    EXPECT_EQ(actions_->clock_origin_ms(), 1000);
    EXPECT_EQ(actions_->clock_origin_tick(), 90);
    EXPECT_EQ(plays_, std::vector<int>{90});

    advance(50);
    EXPECT_EQ(store_->playhead(), 95);
    EXPECT_EQ(actions_->clock_tick(), 95);
    EXPECT_EQ(actions_->tick_position(), 95);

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
    advance(400);  // position -10
    EXPECT_EQ(store_->playhead(), 0);
    EXPECT_EQ(stops_, 1);

    store_->set_looping(true);
    store_->set_playhead(5);
    actions_->shuttle_reverse();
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
    advance(40);
    EXPECT_EQ(store_->playhead(), 70);
    EXPECT_EQ(position_questions_, questions) << "a re-anchoring step asks no position";
    EXPECT_EQ(actions_->clock_origin_tick(), 70);
    EXPECT_EQ(actions_->clock_origin_ms(), 1140);
    advance(50);
    EXPECT_EQ(store_->playhead(), 75);
}

TEST_F(PlaybackStep, WithoutAPositionHandlerThePositionIsZero) {
    g_.transport_backend->on_playback_tick(nullptr);
    store_->set_playhead(40);
    actions_->toggle_play();
    advance(10);
    EXPECT_EQ(actions_->tick_position(), 0);
    EXPECT_EQ(store_->playhead(), 0);
}

TEST_F(PlaybackStep, TheDefaultClockIsTheProgramsMonotonicClock) {
    actions_->set_clock_source(nullptr);
    const int first = actions_->now_ms();
    EXPECT_GE(first, 0);
    EXPECT_LE(first, actions_->now_ms());
}

}  // namespace
}  // namespace morvane::ui::qt
