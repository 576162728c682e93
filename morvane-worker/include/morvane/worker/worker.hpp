#pragma once
// The edit and preview worker: one thread, "morvane-preview", that alone owns
// the live engine and serves every request of the interface and the agent
// one at a time, coalescing bursts of preview requests and drag updates.

#include "morvane/engine/engine.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/worker/messages.hpp"
#include "morvane/worker/sink.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace morvane::worker {

// The cloneable sending side. Sending never blocks; once the worker has
// ended or its owner has begun the shutdown, a message is dropped without
// notice.
class WorkerHandle {
public:
    explicit WorkerHandle(support::Sender<WorkerMsg> sender) : sender_(std::move(sender)) {}

    void send(WorkerMsg message) const;

    // A known preset name sends its curve; "", "normal" and "none" (after
    // trimming white space) clear the curve; an unknown name sends nothing.
    void set_speed_curve(std::string clip_id, std::string_view preset) const;
    // A negative index sends nothing.
    void set_speed_curve_point(std::string clip_id, std::int32_t index, float value) const;

    // Block until the worker answered; none when the worker is gone.
    std::optional<models::Project> snapshot_project() const;
    std::optional<PlanResult> agent_apply_plan(std::vector<agent::AgentPlanStep> plan) const;

private:
    // Mutable so that const handles can send: the channel itself is the
    // shared, thread-safe part.
    mutable support::Sender<WorkerMsg> sender_;
};

// Where the worker keeps its files.
struct WorkerPaths {
    std::filesystem::path autosave_dir;
    std::filesystem::path recent_file;

    // The application's directories of the running user.
    static WorkerPaths for_current_user();
};

// What the worker reports once it is ready.
struct PreviewSession {
    std::int64_t duration_ticks = 0;
    models::Rational tl_rate;
};

// How long shutdown waits for a save or autosave in progress, and for a
// running export to stop.
inline constexpr std::chrono::milliseconds kShutdownWait{5000};

class PreviewWorker {
public:
    // Starts the thread and waits for its ready reply. When the engine
    // cannot be created the worker logs the engine's error and ends; spawn
    // then answers "receiving on an empty and disconnected channel".
    static std::expected<PreviewWorker, std::string> spawn(engine::EngineConfig config, WorkerSinks sinks,
                                                           WorkerPaths paths = WorkerPaths::for_current_user());

    PreviewWorker(PreviewWorker&&) noexcept;
    PreviewWorker& operator=(PreviewWorker&&) noexcept;
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;
    // Shuts down with the default wait.
    ~PreviewWorker();

    // Valid until shutdown.
    WorkerHandle handle() const;
    const PreviewSession& session() const { return session_; }

    // Closes the worker's channel, then waits up to `limit` for the worker
    // to serve what was queued (a final autosave sweep, a save), stop a
    // running export and end. Handles still alive elsewhere do not hold it
    // up: what they send from now on is dropped. A worker still busy after
    // `limit` is left to end with the process. Returns whether the worker
    // ended (or had no thread); a worker left running must not outlive
    // `main`'s orderly exit, since static destruction would pull the ground
    // from under it.
    bool shutdown(std::chrono::milliseconds limit = kShutdownWait);

    // What the worker had confirmed; read after shutdown, it holds also
    // when the wait ran out. It served every message it was sent (what may
    // be left is stopping an export):
    bool served_everything() const;
    // It served the program's end (msg::Terminate) with the session's
    // unsaved edits kept, or with none to keep:
    bool kept_work_at_end() const;
    // It served the program's end without unsaved edits that could not be
    // kept:
    bool left_unkept_work() const;

private:
    struct Finished;
    PreviewWorker(std::optional<support::Sender<WorkerMsg>> sender, std::thread thread, PreviewSession session,
                  std::shared_ptr<Finished> finished);

    std::optional<support::Sender<WorkerMsg>> sender_;
    std::thread thread_;
    PreviewSession session_;
    std::shared_ptr<Finished> finished_;
};

// The agent's side of a replay: whether the plan went in, and the sentence
// the agent shows either way.
struct LiveApplyReport {
    bool applied = false;
    std::string text;

    bool operator==(const LiveApplyReport&) const = default;
};
LiveApplyReport apply_plan_live(const WorkerHandle& worker, std::vector<agent::AgentPlanStep> plan);

}  // namespace morvane::worker
