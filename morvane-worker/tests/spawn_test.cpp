// Starting the worker thread, its handle and the agent's entries.

#include "fixture.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/worker/worker.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace morvane::worker::testing {
namespace {

// A handle whose worker is gone.
WorkerHandle dead_handle() {
    auto [tx, rx] = support::unbounded<WorkerMsg>();
    { auto gone = std::move(rx); }
    return WorkerHandle(std::move(tx));
}

TEST(WorkerHandle, AnswersNoneAtOnceWhenTheWorkerIsGone) {
    const WorkerHandle handle = dead_handle();
    EXPECT_FALSE(handle.snapshot_project().has_value());
    EXPECT_FALSE(handle.agent_apply_plan({}).has_value());
    EXPECT_EQ(apply_plan_live(handle, {}), (LiveApplyReport{false, "The editor engine is not responding."}));
}

TEST(WorkerHandle, SpeedCurveSendersFilterTheirInput) {
    auto [tx, rx] = support::unbounded<WorkerMsg>();
    const WorkerHandle handle(std::move(tx));

    handle.set_speed_curve("1", "  normal ");
    handle.set_speed_curve("1", "none");
    handle.set_speed_curve("1", "");
    handle.set_speed_curve("1", "Normal");  // not a clearing word, and no preset
    handle.set_speed_curve_point("1", -1, 0.5f);
    handle.set_speed_curve_point("1", 0, 0.5f);

    std::vector<WorkerMsg> sent;
    while (auto next = rx.try_recv()) sent.push_back(std::move(*next));
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(sent[i].get_if<msg::SetSpeedCurve>(), nullptr);
        EXPECT_FALSE(sent[i].get_if<msg::SetSpeedCurve>()->curve.has_value());
    }
    ASSERT_NE(sent[3].get_if<msg::SetSpeedCurvePoint>(), nullptr);
    EXPECT_EQ(sent[3].get_if<msg::SetSpeedCurvePoint>()->index, 0u);
}

TEST(PreviewWorker, ASpawnWhoseEngineFailsReturnsAnError) {
    support::test::TempDir dir("morvane-worker-spawn");
    std::ofstream(dir.path() / "file") << "x";
    engine::EngineConfig config;
    config.cache_dir = dir.path() / "file" / "cache";  // under a regular file
    auto spawned = PreviewWorker::spawn(config, WorkerSinks{std::make_shared<RecordingSink>(), nullptr, nullptr},
                                        WorkerPaths{dir.path() / "autosave", dir.path() / "recent.json"});
    ASSERT_FALSE(spawned.has_value());
    EXPECT_EQ(spawned.error(), "receiving on an empty and disconnected channel");
}

TEST(PreviewWorker, ServesRequestsFromOtherThreadsAndShutsDown) {
    support::test::TempDir dir("morvane-worker-spawn");
    engine::EngineConfig config;
    config.cache_dir = dir.path() / "cache";
    auto sink = std::make_shared<RecordingSink>();
    auto spawned = PreviewWorker::spawn(config, WorkerSinks{sink, nullptr, nullptr},
                                        WorkerPaths{dir.path() / "autosave", dir.path() / "recent.json"});
    ASSERT_TRUE(spawned.has_value()) << spawned.error();
    EXPECT_EQ(spawned->session().duration_ticks, 0);
    EXPECT_EQ(spawned->session().tl_rate, (models::Rational{24, 1}));
    {
        const WorkerHandle handle = spawned->handle();
        const std::vector<agent::AgentPlanStep> plan{
            {ai::agent::BridgeOutcome{ai::agent::BridgeOutcome::CreatedTrack{4242}},
             wire_command("add_track", {{"kind", "video"}, {"name", "B"}})}};
        EXPECT_EQ(apply_plan_live(handle, plan), (LiveApplyReport{true, "Applied 1 edit as one undo step."}));
        // The first projection follows the ready reply and goes out before
        // the worker serves anything: it shows the project without the track.
        const auto projections = sink->projections();
        ASSERT_GE(projections.size(), 2u);
        EXPECT_TRUE(projections.front().project.timeline.tracks.empty());
        EXPECT_EQ(projections[1].project.timeline.tracks.size(), 1u);
        const auto snapshot = handle.snapshot_project();
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->timeline.tracks.size(), 1u);
        handle.send(msg::AutosaveSweep{});
    }
    spawned->shutdown(std::chrono::seconds(30));
    // The queued sweep was served before the worker ended.
    EXPECT_TRUE(std::filesystem::exists(home::autosave::slot_for(dir.path() / "autosave", std::nullopt)));
}

// A copy of the handle that outlives the interface (held by a timer that
// never fired, a queued call that never ran) does not keep the worker
// serving: the shutdown still ends it once what was queued is served, in
// order, and the ended thread holds the interface's sink no more.
TEST(PreviewWorker, ShutdownEndsTheWorkerWhileACopyOfItsHandleLives) {
    support::test::TempDir dir("morvane-worker-spawn");
    engine::EngineConfig config;
    config.cache_dir = dir.path() / "cache";
    auto sink = std::make_shared<RecordingSink>();
    auto spawned = PreviewWorker::spawn(config, WorkerSinks{sink, nullptr, nullptr},
                                        WorkerPaths{dir.path() / "autosave", dir.path() / "recent.json"});
    ASSERT_TRUE(spawned.has_value()) << spawned.error();
    const WorkerHandle kept = spawned->handle();
    kept.send(msg::AddGenerated{"", models::Generator(models::Generator::SolidColor{{10, 200, 10, 255}}), 0, 48, 0});
    kept.send(msg::AutosaveSweep{});

    EXPECT_TRUE(spawned->shutdown(std::chrono::seconds(30)));
    // The sweep ran after the edit queued before it.
    const auto slot = models::Project::load_from_file(home::autosave::slot_for(dir.path() / "autosave", std::nullopt));
    ASSERT_TRUE(slot.has_value());
    std::size_t clips = 0;
    for (const auto& [id, track] : slot->timeline.tracks) clips += track.clips.size();
    EXPECT_EQ(clips, 1u);
    EXPECT_EQ(sink.use_count(), 1);
}

// The program quitting during an export: the worker's shutdown cancels the
// job and returns only after its thread has ended, so the process never
// runs its static destructors under a thread still writing the file.
TEST(PreviewWorker, ShutdownStopsARunningExportAndWaitsForIt) {
    support::test::TempDir dir("morvane-worker-spawn");
    const auto out_dir = dir.path() / "out";
    std::filesystem::create_directories(out_dir);
    engine::EngineConfig config;
    config.cache_dir = dir.path() / "cache";
    auto sink = std::make_shared<RecordingSink>();
    auto spawned = PreviewWorker::spawn(config, WorkerSinks{sink, nullptr, nullptr},
                                        WorkerPaths{dir.path() / "autosave", dir.path() / "recent.json"});
    ASSERT_TRUE(spawned.has_value()) << spawned.error();
    {
        const WorkerHandle handle = spawned->handle();
        // Ten minutes of a solid colour: far longer than the test runs.
        handle.send(msg::AddGenerated{"", models::Generator(models::Generator::SolidColor{{200, 10, 10, 255}}), 0,
                                      24 * 600, 0});
        handle.send(msg::StartExport{(out_dir / "long.mp4").string(), 360, std::nullopt, 30});
    }
    // Frames are being written.
    ASSERT_TRUE(sink->wait_exports([](const std::vector<ExportState>& states) {
        return !states.empty() && states.back().running && states.back().frames_done > 0;
    }));

    EXPECT_TRUE(spawned->shutdown(std::chrono::seconds(30)));
    // The job had ended by then: its last report is the cancellation, and it
    // left neither the file nor a temporary one behind.
    const auto states = sink->exports();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), (ExportState{.status_text = "Export cancelled", .failed = true}));
    EXPECT_TRUE(std::filesystem::is_empty(out_dir));
}

// The exit status rests on what the worker confirmed when the shutdown
// stopped waiting, which may be before the worker ended: the program's end
// is confirmed, kept or not, as soon as it is served, and everything sent
// only once the channel has closed and was drained.
TEST(PreviewWorker, ConfirmsTheProgramsEndAsItIsServed) {
    const struct {
        const char* name;
        bool folder_broken;  // the autosave folder is a file: no copy can be written
        bool signal_end;     // the interface sent the program's end
    } cases[] = {
        {"an edit kept by the end", false, true},
        {"an edit the end couldn't keep", true, true},
        {"an edit without the program's end", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        support::test::TempDir dir("morvane-worker-spawn");
        if (c.folder_broken) std::ofstream(dir.path() / "autosave") << "not a folder";
        engine::EngineConfig config;
        config.cache_dir = dir.path() / "cache";
        auto spawned = PreviewWorker::spawn(config, WorkerSinks{std::make_shared<RecordingSink>(), nullptr, nullptr},
                                            WorkerPaths{dir.path() / "autosave", dir.path() / "recent.json"});
        ASSERT_TRUE(spawned.has_value()) << spawned.error();
        const WorkerHandle handle = spawned->handle();
        handle.send(
            msg::AddGenerated{"", models::Generator(models::Generator::SolidColor{{10, 200, 10, 255}}), 0, 48, 0});
        if (c.signal_end) {
            handle.send(msg::EndSession{msg::Terminate{}});
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!spawned->kept_work_at_end() && !spawned->left_unkept_work() &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_EQ(spawned->kept_work_at_end(), !c.folder_broken);
            EXPECT_EQ(spawned->left_unkept_work(), c.folder_broken);
        } else {
            // Served, as its answer shows, yet the channel is still open.
            ASSERT_TRUE(handle.snapshot_project().has_value());
        }
        // The worker still runs: more may come.
        EXPECT_FALSE(spawned->served_everything());

        EXPECT_TRUE(spawned->shutdown(std::chrono::seconds(30)));
        EXPECT_TRUE(spawned->served_everything());
        EXPECT_EQ(spawned->kept_work_at_end(), c.signal_end && !c.folder_broken);
        EXPECT_EQ(spawned->left_unkept_work(), c.signal_end && c.folder_broken);
    }
}

}  // namespace
}  // namespace morvane::worker::testing
