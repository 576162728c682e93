#pragma once
// The background export: the worker copies the project and hands it to a
// thread of its own, so editing goes on while the file is written. At most
// one job runs at a time.

#include "morvane/engine/engine.hpp"
#include "morvane/ui/worker/messages.hpp"
#include "morvane/ui/worker/sink.hpp"

#include <atomic>
#include <memory>

namespace morvane::ui::preview_worker {

// Shared with the export thread, which outlives no one: each side holds the
// flags by shared pointer.
struct ExportJobState {
    // From the moment a job is accepted until its thread published its
    // final state.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    // Set by a cancel request, cleared when a job starts.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// Starts the job unless one runs (then logs a warning and leaves it alone).
// The output goes to a temporary file renamed into place at the end; a
// cancelled or failed job leaves no output file.
void start_export(const engine::Engine& engine, const WorkerSinks& sinks, ExportJobState& job,
                  const msg::StartExport& request);

}  // namespace morvane::ui::preview_worker
