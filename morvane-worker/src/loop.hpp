#pragma once
// The worker thread's state and its serving loop.

#include "engine_access.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/worker/autosave_sweep.hpp"
#include "morvane/worker/edit.hpp"
#include "morvane/worker/export_job.hpp"
#include "morvane/worker/messages.hpp"
#include "morvane/worker/sink.hpp"
#include "morvane/worker/worker.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morvane::worker {

struct WorkerContext {
    engine::Engine engine;
    WorkerSinks sinks;
    WorkerPaths paths;
    ExportJobState export_job;
    std::optional<std::vector<ClipboardClip>> clipboard;
    bool magnet = true;
    bool linkage = true;
    AutosaveState autosave;
    // The tick most recently rendered by a frame or override drain.
    std::int64_t last_tick = 0;
    // Told as the program's end (msg::Terminate) is served: whether the
    // session's unsaved edits were kept (or there were none). The shutdown
    // reads it also when it stops waiting before the worker has ended.
    std::function<void(bool kept)> end_served;
    // Warms the caches for a tick the playhead will likely reach next;
    // failures do not matter.
    std::function<void(engine::Engine&, std::int64_t tick)> prefetch = [](engine::Engine& engine, std::int64_t tick) {
        (void)engine.prefetch(models::RationalTime{tick, project_of(engine).timeline.frame_rate});
    };

    WorkerContext(engine::Engine live_engine, WorkerSinks worker_sinks, WorkerPaths worker_paths)
        : engine(std::move(live_engine)), sinks(std::move(worker_sinks)), paths(std::move(worker_paths)) {}
};

// Serves messages until every sender is gone and the queue is drained.
void serve(WorkerContext& ctx, support::Receiver<WorkerMsg>& messages);

// Serves one message that is not coalesced.
void dispatch(WorkerContext& ctx, WorkerMsg message);

// Hands a request to its handler group (placement and clipboard, session,
// clip property and keyframe handlers); one that no group serves is logged
// as not handled and otherwise ignored.
void serve_pending_handler(WorkerContext& ctx, WorkerMsg message);

}  // namespace morvane::worker
