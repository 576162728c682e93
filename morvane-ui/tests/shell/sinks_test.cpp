// The sinks post to the interface's thread: nothing changes until the event
// loop runs, payloads arrive in call order, and once the gate closes (the
// application is about to quit) every post answers an error. Then the
// rules by which the program's end reports itself: what a repeated
// termination signal means, and the exit status.

#include <gtest/gtest.h>

#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/shell/signals.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "shell_test_support.hpp"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace morvane::ui::shell {
namespace {

class SinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::application();
        globals = owned.pointers();
    }

    test::OwnedGlobals owned;
    qt::Globals globals;
    std::shared_ptr<PostGate> gate = std::make_shared<PostGate>();
    std::shared_ptr<tiles::ThumbnailCache> thumbnails = std::make_shared<tiles::ThumbnailCache>();
};

TEST_F(SinksTest, ProjectionFromAWorkerThreadArrivesOnTheEventLoop) {
    QtUiSink sink(gate, globals, thumbnails);
    worker::ProjectionUpdate update;
    update.flags.can_undo = true;
    update.flags.dirty = true;
    update.flags.has_path = true;
    update.flags.project_name = "Holiday";
    update.flags.project_path = "/p/Holiday.morvane";
    update.flags.history_revision = 41;
    const int revision = owned.editor_store.revision();

    worker::PostResult posted;
    std::thread worker([&] { posted = sink.post_projection(update); });
    worker.join();
    ASSERT_TRUE(posted.has_value());
    EXPECT_EQ(owned.editor_store.revision(), revision);  // not before the loop runs

    QTRY_COMPARE(owned.editor_store.revision(), revision + 1);
    EXPECT_TRUE(owned.editor_store.can_undo());
    EXPECT_TRUE(owned.editor_store.dirty());
    EXPECT_EQ(owned.editor_store.project_name(), QStringLiteral("Holiday"));
    EXPECT_EQ(owned.editor_store.project_path(), QStringLiteral("/p/Holiday.morvane"));
    EXPECT_EQ(owned.editor_store.history_revision(), 41u);
}

TEST_F(SinksTest, FramesExportStatesAndSessionsInCallOrder) {
    QtUiSink sink(gate, globals, thumbnails);
    compositor::RgbaFrame frame;
    frame.width = 2;
    frame.height = 1;
    frame.data = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(sink.post_frame(frame, worker::FrameStamp{24, 7}).has_value());
    worker::ExportState state;
    state.status_text = "Exporting";
    state.frames_done = 5;
    state.frames_total = 10;
    state.running = true;
    ASSERT_TRUE(sink.post_export_state(state).has_value());
    ASSERT_TRUE(sink.post_session_error("first").has_value());
    ASSERT_TRUE(sink.post_session_error("second").has_value());
    const int epoch = owned.editor_store.session_epoch();
    ASSERT_TRUE(sink.post_session_epoch_bump().has_value());
    ASSERT_TRUE(sink.post_recent_projects({RecentProject{"a", "/p/a.morvane"}}).has_value());

    QTRY_COMPARE(owned.editor_store.session_epoch(), epoch + 1);
    const QImage image = owned.preview_store.frame();
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 255));
    EXPECT_EQ(owned.preview_store.frame_rendered_for(), (qt::PreviewStore::RenderedFor{24, 7}));
    // A frame from elsewhere is no playhead's.
    owned.preview_store.set_frame(QImage(1, 1, QImage::Format_RGBA8888));
    EXPECT_FALSE(owned.preview_store.frame_rendered_for().has_value());
    EXPECT_EQ(owned.export_backend.status_text(), QStringLiteral("Exporting"));
    EXPECT_FLOAT_EQ(owned.export_backend.progress(), 0.5f);
    EXPECT_TRUE(owned.export_backend.running());
    EXPECT_EQ(owned.editor_store.session_error(), QStringLiteral("second"));
    EXPECT_EQ(owned.editor_store.recent_projects()->count(), 1);
}

// The message that unsaved edits couldn't be kept: the worker hears of the
// user's dismissal (every way out empties the message), not of a newer
// message replacing it, and a post of a message already dismissed (an
// ending the worker held meanwhile) does not bring it back.
TEST_F(SinksTest, TheUnkeptWorkMessageReportsItsDismissalOnce) {
    QtUiSink sink(gate, globals, thumbnails);
    std::vector<std::uint64_t> dismissed;
    sink.set_unkept_dismissed_handler([&](std::uint64_t notice) { dismissed.push_back(notice); });
    const auto shown = [&](const char* text) {
        QTRY_COMPARE(owned.editor_store.session_error(), QString::fromLatin1(text));
    };

    ASSERT_TRUE(sink.post_unkept_work(1, "couldn't be kept (1)").has_value());
    ASSERT_TRUE(sink.post_unkept_work(1, "couldn't be kept (1)").has_value());
    shown("couldn't be kept (1)");
    QCoreApplication::processEvents();
    owned.editor_store.set_session_error("");
    EXPECT_EQ(dismissed, std::vector<std::uint64_t>{1});
    ASSERT_TRUE(sink.post_unkept_work(1, "couldn't be kept (1)").has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(owned.editor_store.session_error(), QString());

    // Replaced by another message: not an answer to it, and it shows again
    // when the worker holds the next ending.
    ASSERT_TRUE(sink.post_unkept_work(2, "couldn't be kept (2)").has_value());
    shown("couldn't be kept (2)");
    ASSERT_TRUE(sink.post_session_error("Couldn't open x").has_value());
    shown("Couldn't open x");
    owned.editor_store.set_session_error("");
    ASSERT_TRUE(sink.post_unkept_work(2, "couldn't be kept (2)").has_value());
    shown("couldn't be kept (2)");
    EXPECT_EQ(dismissed, std::vector<std::uint64_t>{1});
    owned.editor_store.set_session_error("");
    EXPECT_EQ(dismissed, (std::vector<std::uint64_t>{1, 2}));
}

// The worker withdraws a message whose words no longer hold (the edits were
// kept or saved, or the session ended): it goes only while it still shows
// that notice, never a message that replaced it, and a withdrawal is not the
// user's dismissal.
TEST_F(SinksTest, TheUnkeptWorkMessageIsWithdrawnOnlyWhileItShows) {
    enum Kind { Show, Error, UserDismisses, Ended };
    struct Step {
        Kind kind;
        std::uint64_t notice = 0;
        const char* text = "";
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* shown;  // the message at the end
        std::vector<std::uint64_t> dismissed;
    } cases[] = {
        {"while it shows", {{Show, 1, "kept? no"}, {Ended, 1}}, "", {}},
        {"shown twice", {{Show, 1, "kept? no"}, {Show, 1, "kept? no"}, {Ended, 1}}, "", {}},
        {"replaced by another message",
         {{Show, 1, "kept? no"}, {Error, 0, "Couldn't open x"}, {Ended, 1}},
         "Couldn't open x",
         {}},
        {"replaced by a newer notice in the same words",
         {{Show, 1, "kept? no"}, {Show, 2, "kept? no"}, {Ended, 1}},
         "kept? no",
         {}},
        {"the newer notice ended", {{Show, 1, "kept? no"}, {Show, 2, "kept? no"}, {Ended, 2}}, "", {}},
        {"another notice ended", {{Show, 1, "kept? no"}, {Ended, 7}}, "kept? no", {}},
        {"dismissed, then another message",
         {{Show, 1, "kept? no"}, {UserDismisses}, {Error, 0, "Couldn't open x"}, {Ended, 1}},
         "Couldn't open x",
         {1}},
        {"withdrawn, then another message dismissed",
         {{Show, 1, "kept? no"}, {Ended, 1}, {Error, 0, "Couldn't open x"}, {UserDismisses}},
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owned.editor_store.set_session_error("");
        QtUiSink sink(gate, globals, thumbnails);
        auto dismissed = std::make_shared<std::vector<std::uint64_t>>();
        sink.set_unkept_dismissed_handler([dismissed](std::uint64_t notice) { dismissed->push_back(notice); });
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Show: ASSERT_TRUE(sink.post_unkept_work(step.notice, step.text).has_value()); break;
                case Error: ASSERT_TRUE(sink.post_session_error(step.text).has_value()); break;
                case UserDismisses: owned.editor_store.set_session_error(""); break;
                case Ended: ASSERT_TRUE(sink.post_unkept_work_ended(step.notice).has_value()); break;
            }
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(owned.editor_store.session_error(), QString::fromUtf8(c.shown));
        EXPECT_EQ(*dismissed, c.dismissed);
    }
    owned.editor_store.set_session_error("");
}

// Refused as the program closing, which the workers log at debug level
// only: a close is no error.
TEST_F(SinksTest, AClosedGateRefusesEveryPost) {
    QtUiSink ui(gate, globals, thumbnails);
    auto tiles = std::make_shared<tiles::StripTiles>();
    QtStripSink strips(gate, &owned.strip_backend, tiles);
    QtThumbnailSink thumbs(gate, &owned.editor_store, thumbnails);
    gate->close();
    const support::PostResult refused[] = {
        ui.post_session_epoch_bump(), ui.post_frame({}, {}),    ui.post_projection({}),
        ui.post_export_state({}),     strips.post_waveform({}), thumbs.post_forget(3),
    };
    for (const auto& posted : refused) {
        ASSERT_FALSE(posted.has_value());
        EXPECT_EQ(posted.error().reason, support::PostRefusal::Reason::Closing) << posted.error().text;
    }
    const int epoch = owned.editor_store.session_epoch();
    QCoreApplication::processEvents();
    EXPECT_EQ(owned.editor_store.session_epoch(), epoch);
}

TEST_F(SinksTest, TheApplicationsGateClosesOnAboutToQuit) {
    auto app_gate = PostGate::for_application();
    EXPECT_TRUE(app_gate->is_open());
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    EXPECT_FALSE(app_gate->is_open());
    const support::PostResult posted = app_gate->post([] {});
    ASSERT_FALSE(posted.has_value());
    EXPECT_EQ(posted.error().reason, support::PostRefusal::Reason::Closing);
}

TEST_F(SinksTest, StripDeliveriesRaiseTheRevision) {
    auto tiles = std::make_shared<tiles::StripTiles>();
    QtStripSink sink(gate, &owned.strip_backend, tiles);
    const int revision = owned.strip_backend.revision();
    ASSERT_TRUE(sink.post_filmstrip(tiles::FilmstripDelivery{7, {}}).has_value());
    ASSERT_TRUE(sink.post_waveform(tiles::WaveformDelivery{7, 0, {}}).has_value());
    QTRY_COMPARE(owned.strip_backend.revision(), revision + 2);
}

TEST_F(SinksTest, TheStripWorkersDecodeCountReachesTheBackend) {
    auto tiles = std::make_shared<tiles::StripTiles>();
    QtStripSink sink(gate, &owned.strip_backend, tiles);
    QSignalSpy changed(&owned.strip_backend, &qt::StripBackend::decodes_running_changed);
    ASSERT_TRUE(sink.post_decodes_running(1).has_value());
    QTRY_COMPARE(owned.strip_backend.decodes_running(), 1);
    ASSERT_TRUE(sink.post_decodes_running(0).has_value());
    QTRY_COMPARE(owned.strip_backend.decodes_running(), 0);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SinksTest, AGlobalGoneBeforeThePostRunsIsSkipped) {
    auto editor = std::make_unique<qt::EditorStore>();
    qt::Globals partial = globals;
    partial.editor_store = editor.get();
    QtUiSink sink(gate, partial, thumbnails);
    ASSERT_TRUE(sink.post_session_epoch_bump().has_value());
    editor.reset();
    QCoreApplication::processEvents();  // must not touch the destroyed store
    SUCCEED();
}

TEST_F(SinksTest, AgentTranscriptGrowsTheAssistantRowInPlace) {
    QtAgentSink sink(gate, &owned.agent_store);
    std::thread worker([&] {
        sink.set_busy(true);
        sink.push_entry(worker::agent::EntryKind::User, "make it pop");
        sink.append_assistant_text("Sure");
        sink.append_assistant_text(", done.");
        sink.push_entry(worker::agent::EntryKind::Action, "Added a track");
        sink.append_assistant_text("More");
        sink.set_planned_edits({"Added a track"});
        sink.set_has_plan(true);
        sink.set_busy(false);
    });
    worker.join();
    EXPECT_EQ(owned.agent_store.entries()->count(), 0);  // not before the loop runs

    QSignalSpy busy(&owned.agent_store, &qt::AgentStore::busy_changed);
    ASSERT_TRUE(test::wait_until([&] { return busy.count() == 2; }));
    const auto row = [&](int i) { return owned.agent_store.entries()->get(i).value<qt::AgentEntry>(); };
    ASSERT_EQ(owned.agent_store.entries()->count(), 4);
    EXPECT_EQ(row(0), (qt::AgentEntry{QStringLiteral("user"), QStringLiteral("make it pop")}));
    EXPECT_EQ(row(1), (qt::AgentEntry{QStringLiteral("assistant"), QStringLiteral("Sure, done.")}));
    EXPECT_EQ(row(2), (qt::AgentEntry{QStringLiteral("action"), QStringLiteral("Added a track")}));
    EXPECT_EQ(row(3), (qt::AgentEntry{QStringLiteral("assistant"), QStringLiteral("More")}));
    EXPECT_EQ(owned.agent_store.planned_edits(), QStringList{QStringLiteral("Added a track")});
    EXPECT_TRUE(owned.agent_store.has_plan());

    // After the loop is gone nothing more arrives.
    gate->close();
    sink.push_entry(worker::agent::EntryKind::Error, "late");
    QCoreApplication::processEvents();
    EXPECT_EQ(owned.agent_store.entries()->count(), 4);
}

// The assistant's "Undo" stays only while the applied plan is the newest
// edit: each step is a projection (the store's flag as it stands when the
// projection arrives, its history revision) and whether the flag may stay.
TEST(AppliedPlanWatchTest, TheUndoFlagStaysOnlyWhileThePlanIsTheNewestEdit) {
    struct Step {
        bool flag;
        std::uint64_t revision;
        bool keep;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // The plan's projection (7) arrives before the flag turns on; a
        // republish of the same revision (a save) keeps it.
        {"same revision", {{false, 6, true}, {false, 7, true}, {true, 7, true}, {true, 7, true}}},
        // Any later edit, undo or redo moves the revision on.
        {"later edit", {{false, 7, true}, {true, 8, false}}},
        {"undo from elsewhere", {{false, 7, true}, {true, 6, false}}},
        // Cleared and applied again: the new plan's projection counts.
        {"second plan", {{false, 7, true}, {true, 8, false}, {false, 9, true}, {true, 9, true}, {true, 10, false}}},
        {"flag off", {{false, 7, true}, {false, 8, true}}},
    };
    for (const Case& c : cases) {
        AppliedPlanWatch watch;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(watch.keep(c.steps[i].flag, c.steps[i].revision), c.steps[i].keep) << c.name << " step " << i;
        }
    }
}

// The termination signals' rule, which the signal handler applies for the
// whole shutdown: the same signal again within a second of the first is the
// same request (a supervisor that signals the process and then its group),
// anything else ends the program at once.
TEST(SignalsTest, ARepeatSoonAfterIsTheSameRequestAndAnythingElseIsNow) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    const microseconds first_at = std::chrono::seconds(5000);
    const struct {
        const char* name;
        int number;
        microseconds after;
        RepeatedSignal meaning;
    } cases[] = {
        {"the same signal at once", SIGTERM, microseconds(0), RepeatedSignal::SameRequest},
        {"the same signal 50 ms later", SIGTERM, milliseconds(50), RepeatedSignal::SameRequest},
        {"the same signal just under a second later", SIGTERM, milliseconds(1000) - microseconds(1),
         RepeatedSignal::SameRequest},
        {"the same signal a second later", SIGTERM, milliseconds(1000), RepeatedSignal::Now},
        {"the same signal seconds later", SIGTERM, milliseconds(3000), RepeatedSignal::Now},
        {"the other signal at once", SIGINT, microseconds(0), RepeatedSignal::Now},
        {"the other signal 50 ms later", SIGINT, milliseconds(50), RepeatedSignal::Now},
        // Read on another thread just before the first's handler read it.
        {"the same signal a moment before", SIGTERM, -milliseconds(1), RepeatedSignal::SameRequest},
        {"the other signal a moment before", SIGINT, -milliseconds(1), RepeatedSignal::Now},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repeated_signal(SIGTERM, first_at, c.number, first_at + c.after), c.meaning) << c.name;
        // The same with the signals' roles swapped.
        const int other = c.number == SIGTERM ? SIGINT : SIGTERM;
        EXPECT_EQ(repeated_signal(SIGINT, first_at, other, first_at + c.after), c.meaning) << c.name << " (SIGINT)";
    }
}

// The exit status tells whoever ended the program whether unsaved edits may
// be lost: when the worker said it could not keep them, and when its
// shutdown wait ran out before it had served what it was sent (an edit a
// signal committed just before the end, which the editor's copy of the
// project never showed, among it) and before it had kept the work.
TEST(SignalsTest, TheExitStatusIsNotZeroWhileUnsavedEditsMayBeLost) {
    const struct {
        const char* name;
        ShutdownOutcome outcome;
        int status;
    } cases[] = {
        {"finished, a signal's end kept the edits", {.served_everything = true, .kept_work_at_end = true}, 0},
        // The worker finished, or only an export was still stopping.
        {"everything served, without a signal's end (a script's or a closed window's)", {.served_everything = true}, 0},
        {"finished, a signal's end couldn't keep the edits", {.served_everything = true, .left_unkept_work = true}, 1},
        {"the wait ran out with an edit sent just before the end unserved", {}, 1},
        {"the wait ran out after the end kept the edits, a later request unserved", {.kept_work_at_end = true}, 0},
        {"the wait ran out after the end, which couldn't keep the edits", {.left_unkept_work = true}, 1},
        {"the event loop's own failure", {.loop_status = 3, .served_everything = true}, 3},
        {"the event loop's failure beside lost edits", {.loop_status = 3, .left_unkept_work = true}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(exit_status(c.outcome), c.status) << c.name;
}

}  // namespace
}  // namespace morvane::ui::shell
