/*
 * Runs the editing engine on a thread of its own and lets the rest of the program reach it through
 * a message queue. Spawning waits until the engine exists and has reported its session, so a
 * returned worker is ready for requests. Handles then queue messages; those that need an answer
 * carry a reply channel on which the caller blocks. Shutdown closes the queue and waits for the
 * thread within a limit, while a record shared by both sides tells how far the thread came, even
 * after it was left behind.
 */
#include "morvane/worker/worker.hpp"

#include "engine_access.hpp"
#include "loop.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/home/recent.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/thread_name.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

namespace morvane::worker {
namespace {

namespace log = support::log;

std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    // Blank text ends here, so the last search below is sure to find a character.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

// What the worker thread confirms on its way, its end (`done`) as its very
// last act, so that shutdown can wait for it with a time limit and still
// read what was confirmed when the limit ran out.
struct PreviewWorker::Finished {
    // Guards the fields below, which the worker thread writes and the owner of the worker reads.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool served_everything = false;
    // Empty until the session's end has been served, then whether its work was kept; the three
    // states stay distinct for the queries at the end of this file.
    std::optional<bool> kept_at_end;

    void end_served(bool kept) {
        std::lock_guard lock(mutex);
        kept_at_end = kept;
    }
    void everything_served() {
        std::lock_guard lock(mutex);
        served_everything = true;
    }
    void signal() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        // Notified after the lock is released, so the woken thread does not have to wait for the
        // mutex again.
        changed.notify_all();
    }
    bool everything_was_served() {
        std::lock_guard lock(mutex);
        return served_everything;
    }
    std::optional<bool> kept() {
        std::lock_guard lock(mutex);
        return kept_at_end;
    }
    bool wait_for(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        // The predicate is checked before sleeping, so a thread that ended before this call is
        // noticed at once and a spurious wake-up does not count as the end.
        return changed.wait_for(lock, limit, [&] { return done; });
    }
};

void WorkerHandle::send(WorkerMsg message) const { (void)sender_.send(std::move(message)); }

void WorkerHandle::set_speed_curve(std::string clip_id, std::string_view preset) const {
    const std::string_view name = trim(preset);
    // Blank, "normal" and "none" clear the curve by sending an empty one. An unknown name sends
    // nothing, so a misspelt preset leaves the clip's curve as it was.
    if (name.empty() || name == "normal" || name == "none") {
        send(msg::SetSpeedCurve{std::move(clip_id), std::nullopt});
        return;
    }
    auto curve = models::speed_preset(name);
    if (!curve) {
        log::warn(kLogTarget, "set-speed-curve ignored: unknown preset", {log::field("preset", name)});
        return;
    }
    send(msg::SetSpeedCurve{std::move(clip_id), std::move(*curve)});
}

void WorkerHandle::set_speed_curve_point(std::string clip_id, std::int32_t index, float value) const {
    // Checked before the cast to unsigned, where -1 would become 4294967295.
    if (index < 0) {
        log::warn(kLogTarget, "set-speed-curve-point ignored: negative index", {log::field("index", index)});
        return;
    }
    send(msg::SetSpeedCurvePoint{std::move(clip_id), static_cast<std::uint32_t>(index), value});
}

// Blocks until the worker reaches the request in its queue, so it must not be called on the
// worker's own thread. Empty when the message cannot be sent or no reply comes.
std::optional<models::Project> WorkerHandle::snapshot_project() const {
    auto [reply, answer] = support::reply<models::Project>();
    if (!sender_.send(msg::SnapshotProject{std::move(reply)})) return std::nullopt;
    return answer.recv();
}

std::optional<PlanResult> WorkerHandle::agent_apply_plan(std::vector<agent::AgentPlanStep> plan) const {
    auto [reply, answer] = support::reply<PlanResult>();
    if (!sender_.send(msg::AgentApplyPlan{std::move(reply), std::move(plan)})) return std::nullopt;
    return answer.recv();
}

WorkerPaths WorkerPaths::for_current_user() {
    return WorkerPaths{home::autosave::directory(), home::recent::default_path()};
}

PreviewWorker::PreviewWorker(std::optional<support::Sender<WorkerMsg>> sender, std::thread thread,
                             PreviewSession session, std::shared_ptr<Finished> finished)
    : sender_(std::move(sender)), thread_(std::move(thread)), session_(session), finished_(std::move(finished)) {}

PreviewWorker::PreviewWorker(PreviewWorker&&) noexcept = default;

PreviewWorker& PreviewWorker::operator=(PreviewWorker&& other) noexcept {
    if (this != &other) {
        // The old thread must be joined or detached first: assigning over a joinable std::thread
        // terminates the program.
        shutdown();
        sender_ = std::move(other.sender_);
        thread_ = std::move(other.thread_);
        session_ = other.session_;
        finished_ = std::move(other.finished_);
    }
    return *this;
}

PreviewWorker::~PreviewWorker() { shutdown(); }

// Needs a worker that has not been shut down, since shutdown empties the sender read here.
WorkerHandle PreviewWorker::handle() const { return WorkerHandle(*sender_); }

bool PreviewWorker::shutdown(std::chrono::milliseconds limit) {
    // Closed rather than only released: a copy of a handle that outlives the
    // interface (in a timer's functor or a queued call that never runs) must
    // not keep the worker waiting for more.
    if (sender_) sender_->close();
    sender_.reset();
    // Makes repeated calls harmless: after a join, a detach or a move there is no thread left, and
    // the destructor's own call returns here.
    if (!thread_.joinable()) return true;
    if (finished_ && finished_->wait_for(limit)) {
        thread_.join();
        return true;
    }
    log::warn(kLogTarget, "preview worker still busy at shutdown; leaving it to end with the process",
              {log::field("waited_ms", limit.count())});
    // A joinable std::thread must not be destroyed. The detached thread shares ownership of its
    // Finished record, so it can still signal after this object is gone.
    thread_.detach();
    return false;
}

std::expected<PreviewWorker, std::string> PreviewWorker::spawn(engine::EngineConfig config, WorkerSinks sinks,
                                                               WorkerPaths paths) {
    auto [ready_tx, ready_rx] = support::reply<PreviewSession>();
    auto [message_tx, message_rx] = support::unbounded<WorkerMsg>();
    auto finished = std::make_shared<Finished>();

    // Mutable because the body moves its captures onward; the reply sender sits in an optional so
    // that it can be destroyed before the thread ends.
    auto body = [config = std::move(config), sinks = std::move(sinks), paths = std::move(paths),
                 messages = std::move(message_rx), ready = std::optional(std::move(ready_tx)), finished]() mutable {
        support::set_current_thread_name("morvane-preview");
        const auto run = [&]() -> std::expected<void, std::string> {
            // Created on the worker thread itself; a failure ends the run before any session is
            // reported, and the spawner learns of it from the dropped reply sender.
            auto created = engine::Engine::create(std::move(config));
            if (!created) return std::unexpected(created.error().message());

            const models::Timeline& timeline = project_of(*created).timeline;
            const PreviewSession session{timeline.duration().value, timeline.frame_rate};
            log::debug(kLogTarget, "preview worker ready (empty project)",
                       {log::field("duration_ticks", session.duration_ticks),
                        log::field("tl_rate", fmt::format("{}/{}", session.tl_rate.num, session.tl_rate.den))});
            if (!ready->send(session)) return std::unexpected(std::string("sending on a disconnected channel"));
            ready.reset();

            WorkerContext ctx(std::move(*created), std::move(sinks), std::move(paths));
            // Holding a reference is enough, because the enclosing functor owns a share of the
            // record for as long as the loop runs.
            ctx.end_served = [&finished = *finished](bool kept) { finished.end_served(kept); };
            // Published before the first message is served, so the interface has the empty project
            // to show without asking.
            publish_projection(ctx.engine, ctx.sinks);
            serve(ctx, messages);
            // The channel is closed or every sender is gone: the program is
            // shutting down, and nothing sent is left unserved. An export
            // still running is cancelled and waited for, so the worker ends
            // only once no thread of its own is left.
            finished->everything_served();
            stop_export(ctx.export_job);
            return {};
        };
        if (auto ran = run(); !ran) log::error(kLogTarget, fmt::format("preview worker exited: {}", ran.error()));
        // Unblocks a spawner still waiting when start-up failed.
        ready.reset();
        finished->signal();
    };

    std::thread thread;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }

    // Returns once the session arrives or the reply sender is destroyed, which the thread body
    // does on each way out of a failed start.
    auto session = ready_rx.recv();
    if (!session) {
        // The thread has at most its last few steps left here, and it must be joined before the
        // local std::thread is destroyed.
        thread.join();
        return std::unexpected(std::string("receiving on an empty and disconnected channel"));
    }
    return PreviewWorker(std::move(message_tx), std::move(thread), *session, std::move(finished));
}

bool PreviewWorker::served_everything() const { return finished_ && finished_->everything_was_served(); }

// Compared with a filled optional, so an end not yet confirmed makes both this and
// left_unkept_work false; one is not the negation of the other.
bool PreviewWorker::kept_work_at_end() const { return finished_ && finished_->kept() == std::optional(true); }

bool PreviewWorker::left_unkept_work() const { return finished_ && finished_->kept() == std::optional(false); }

LiveApplyReport apply_plan_live(const WorkerHandle& worker, std::vector<agent::AgentPlanStep> plan) {
    // Read before the plan is moved away, as the success text needs the count.
    const std::size_t count = plan.size();
    auto result = worker.agent_apply_plan(std::move(plan));
    // Two layers can fail: an empty optional means no answer came, while an answer holding an
    // error means the plan was refused.
    if (!result) return {false, "The editor engine is not responding."};
    if (!*result) {
        log::error("morvane_ui::agent", "agent plan replay failed", {log::field("error", result->error())});
        return {false, fmt::format("Could not apply the plan: {}. Nothing was changed.", result->error())};
    }
    // A plan of one step reads "Applied 1 edit as one undo step.", one of three "Applied 3 edits
    // as one undo step."
    return {true, fmt::format("Applied {} edit{} as one undo step.", count, count == 1 ? "" : "s")};
}

}  // namespace morvane::worker
