#pragma once
// The background export: the worker copies the project and hands it to a
// thread of its own, so editing goes on while the file is written. At most
// one job runs at a time.

#include "morvane/engine/engine.hpp"
#include "morvane/worker/messages.hpp"
#include "morvane/worker/sink.hpp"

#include <atomic>
#include <memory>
#include <thread>

namespace morvane::worker {

// The worker's export slot. The flags are shared with the export thread by
// shared pointer; the thread itself belongs to the slot, which joins it
// before the next job starts and, cancelling it first, when the slot goes
// with the worker. So no export outlives the worker that started it: the
// program's shutdown waits for it instead of running its static destructors
// under a thread still writing the file.
struct ExportJobState {
    // From the moment a job is accepted until its thread published its
    // final state.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    // Set by a cancel request, cleared when a job starts.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;

    ExportJobState() = default;
    ExportJobState(const ExportJobState&) = delete;
    ExportJobState& operator=(const ExportJobState&) = delete;
    ~ExportJobState();
};

// Starts the job unless one runs (then logs a warning and leaves it alone).
// The output goes to a temporary file moved into place at the end, over a
// file already there or beside it as `request.existing` says; a cancelled
// or failed job leaves no output file.
void start_export(const engine::Engine& engine, const WorkerSinks& sinks, ExportJobState& job,
                  const msg::StartExport& request);

// Cancels the running job, if any, and waits for its thread to end; the job
// removes its temporary file and reports itself cancelled as on a cancel
// request.
void stop_export(ExportJobState& job);

}  // namespace morvane::worker
