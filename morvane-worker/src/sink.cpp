/*
 * Converts the worker's project and export state into values the interface can show, keeping
 * counters inside the 32-bit signed range.
 */
#include "morvane/worker/sink.hpp"

#include <algorithm>
#include <limits>

namespace morvane::worker {

ui::Project rows_of(const ProjectionUpdate& update, const ui::projection::ThumbnailLookup& thumbnail_for) {
    return ui::projection::project_to_ui(update.project, update.generator_sizes, update.missing_media, update.canvas,
                                         thumbnail_for);
}

// Stays at the maximum instead of overflowing, so 2147483647 gives 2147483647 again.
std::int32_t next_revision(std::int32_t revision) {
    return revision == std::numeric_limits<std::int32_t>::max() ? revision : revision + 1;
}

ExportProgressView progress_view(const ExportState& state) {
    constexpr std::uint64_t cap = std::numeric_limits<std::int32_t>::max();
    ExportProgressView view;
    // Capped while still 64 bits wide, so the cast cannot turn a huge count negative.
    view.frames_done = static_cast<std::int32_t>(std::min(state.frames_done, cap));
    view.frames_total = static_cast<std::int32_t>(std::min(state.frames_total, cap));
    // A total of zero skips the division and leaves the view's initial progress. Otherwise 30 of
    // 120 frames gives 0.25, and a count past the total is held at 1.0.
    if (state.frames_total != 0) {
        view.progress = std::min(
            static_cast<float>(static_cast<double>(state.frames_done) / static_cast<double>(state.frames_total)), 1.0f);
    }
    return view;
}

}  // namespace morvane::worker
