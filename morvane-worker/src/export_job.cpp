/*
 * Runs one project export at a time on its own thread and reports its state to the UI.
 * start_export claims the shared running flag, turns the request into export options and hands the
 * thread a copy of the project, so later edits don't reach a job under way. The thread publishes
 * throttled progress, then one final state, and clears the flag last. Cancelling is a second
 * shared flag that the progress callback polls. stop_export sets that flag and waits for the
 * thread, and the job state's destructor does the same.
 */
#include "morvane/worker/export_job.hpp"

#include "engine_access.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/post.hpp"
#include "morvane/support/thread_name.hpp"
#include "morvane/worker/edit.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace morvane::worker {
namespace {

namespace log = support::log;

// Least time between two progress posts. With reports at 0, 40, 90 and 120 ms, those at 0 and 120
// are posted; the very last frame's report goes out whatever the gap.
constexpr std::chrono::milliseconds kProgressInterval{100};

// A refused post is logged and dropped, so a UI that no longer accepts posts doesn't stop the
// export.
void publish_export_state(UiSink& ui, ExportState state) {
    if (auto posted = ui.post_export_state(std::move(state)); !posted) {
        support::log_refused_post(kLogTarget, "publish export state to UI", posted.error());
    }
}

// Used for a cancelled job as well as a failed one: both set the failed flag, and the status text
// alone tells them apart.
ExportState failed_state(std::string status) {
    return ExportState{.status_text = std::move(status), .running = false, .finished = false, .failed = true};
}

// The finished text's note on clips whose files could not be read whole:
// each named once by its file, and what the export shows there.
std::string unreadable_note(const std::vector<engine::export_loop::UnreadableClip>& clips) {
    // An empty note lets the caller append the result unconditionally.
    if (clips.empty()) return {};
    std::vector<std::string> names;
    for (const auto& clip : clips) {
        std::string name = clip.path.filename().string();
        // Names are compared without their directory, and the count in the text is of distinct
        // names: clips on a.mp4, a.mp4 and b.mp4 give "2 clips" and "a.mp4, b.mp4".
        if (std::ranges::find(names, name) == names.end()) names.push_back(std::move(name));
    }
    return fmt::format("\nParts of {} could not be read (the file is damaged or cut short): {}. {}",
                       names.size() == 1 ? "one clip" : fmt::format("{} clips", names.size()), fmt::join(names, ", "),
                       kDamageShown);
}

// Everything the job needs, owned or shared, so the thread holds no reference to the engine, the
// request or the job state. The two flags are shared with ExportJobState.
struct ExportThread {
    std::string path;
    models::Project project;
    engine::PixelPath pixel_path = engine::PixelPath::Gpu;
    engine::export_loop::ExportOptions options;
    std::shared_ptr<UiSink> ui;
    std::shared_ptr<std::atomic<bool>> running;
    std::shared_ptr<std::atomic<bool>> cancel;

    void operator()() {
        support::set_current_thread_name("morvane-export");
        log::info(kLogTarget, "export job started", {log::field("path", path)});

        bool published = false;
        std::chrono::steady_clock::time_point last_publish;
        const engine::export_loop::ExportProgress progress = [&](std::uint64_t done, std::uint64_t total) {
            // Checked ahead of the throttle, so a cancel is seen at the next report even when that
            // report would not be posted. Returning false is what ends the export.
            if (cancel->load()) return false;
            const auto now = std::chrono::steady_clock::now();
            if (done != total && published && now - last_publish < kProgressInterval) return true;
            last_publish = now;
            published = true;
            publish_export_state(*ui, ExportState{.frames_done = done, .frames_total = total, .running = true});
            return true;
        };

        std::vector<engine::export_loop::UnreadableClip> unreadable;
        // Both callbacks capture locals of this call by reference; that holds because the export
        // runs to its end within this same function.
        options.unreadable = [&](std::vector<engine::export_loop::UnreadableClip> clips) {
            unreadable = std::move(clips);
        };
        auto result = engine::export_loop::export_project_with(project, path, pixel_path, options, progress);
        ExportState final_state;
        if (result) {
            // The path the export reports, not the requested one: with TakeNextFreeName the two
            // can differ.
            const std::string landed = result->path.string();
            log::info(kLogTarget, "export job finished",
                      {log::field("frames", result->frames), log::field("width", result->width),
                       log::field("height", result->height), log::field("path", landed),
                       log::field("unreadable_clips", unreadable.size())});
            std::string text =
                fmt::format("Saved {}\u00D7{}, {} frames to {}", result->width, result->height, result->frames, landed);
            text += unreadable_note(unreadable);
            final_state = ExportState{
                .status_text = std::move(text),
                .output_path = landed,
                .frames_done = result->frames,
                .frames_total = result->frames,
                .finished = true,
            };
        } else if (result.error().kind() == engine::EngineError::Kind::ExportCancelled) {
            // The muxer writes into a temporary file renamed over the target
            // only at the end, so a cancelled job has nothing of its own at
            // `path`; whatever is there belongs to the user.
            log::info(kLogTarget, "export job cancelled", {log::field("path", path)});
            final_state = failed_state("Export cancelled");
        } else {
            const std::string text = result.error().message();
            log::error(kLogTarget, fmt::format("export job failed: {}", text), {log::field("path", path)});
            final_state = failed_state(fmt::format("Export failed: {}", text));
        }
        // Posted before the running flag is cleared. The other way round, a new job could start in
        // between and have its first state overwritten by this job's final one.
        publish_export_state(*ui, std::move(final_state));
        running->store(false);
    }
};

}  // namespace

// Destroying a std::thread that is still joinable terminates the process, so the job is stopped
// and joined first.
ExportJobState::~ExportJobState() { stop_export(*this); }

void stop_export(ExportJobState& job) {
    if (!job.thread.joinable()) return;
    if (job.running->load()) log::info(kLogTarget, "stopping the running export");
    // The thread notices the flag at its next progress report, so the join below can block until
    // then. A job that has already ended is simply joined.
    job.cancel->store(true);
    job.thread.join();
}

void start_export(const engine::Engine& engine, const WorkerSinks& sinks, ExportJobState& job,
                  const msg::StartExport& request) {
    // Testing and claiming in one atomic step leaves no gap for a second start.
    if (job.running->exchange(true)) {
        log::warn(kLogTarget, "export refused: a job is already running");
        return;
    }
    // Reset only after the claim succeeds, so a refused request can't undo a cancel meant for the
    // running job.
    job.cancel->store(false);

    engine::export_loop::ExportOptions options;
    options.height = request.height;
    if (request.fps) {
        // The rate's numerator is signed 32-bit, so larger requests are capped: 4294967295 becomes
        // 2147483647, while 30 becomes 30/1. Without a requested rate the option keeps its
        // default.
        const auto fps = std::min<std::uint32_t>(*request.fps, std::numeric_limits<std::int32_t>::max());
        options.frame_rate = models::Rational{static_cast<std::int32_t>(fps), 1};
    }
    options.crf = request.crf;
    if (request.existing == msg::ExistingExport::TakeNextFreeName) {
        options.landing = encoder::Landing::keeping(
            [](const std::filesystem::path& taken) { return home::paths::next_free_export_path(taken); });
    }

    // The previous job has ended (it cleared `running` as its last step):
    // its thread is only waiting to be joined.
    if (job.thread.joinable()) job.thread.join();
    // Posted before the thread exists, so it can't arrive after that thread's own progress.
    publish_export_state(*sinks.ui, ExportState{.running = true});

    try {
        // Assigning over a joinable std::thread would terminate the process, which is why the old
        // one is joined above.
        job.thread = std::thread(ExportThread{request.output_path, project_of(engine), pixel_path_of(engine), options,
                                              sinks.ui, job.running, job.cancel});
    } catch (const std::system_error& e) {
        log::error(kLogTarget, fmt::format("failed to spawn export thread: {}", e.what()));
        // No thread exists to clear the flag, and left set it would refuse later exports.
        job.running->store(false);
        publish_export_state(*sinks.ui, failed_state(fmt::format("Export failed to start: {}", e.what())));
    }
}

}  // namespace morvane::worker
