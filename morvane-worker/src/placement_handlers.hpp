#pragma once
// The handlers that put clips on the timeline and change where they sit
// (add, fit, move, trim, split), and those that take them off or copy them
// (remove, duplicate, paste, unlink, pack), with the placement rules they
// share.

#include "loop.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"
#include "morvane/worker/edit.hpp"
#include "morvane/worker/messages.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace morvane::worker {

// Serves the message when it is one of these handlers'; false otherwise.
bool serve_placement_handler(WorkerContext& ctx, WorkerMsg& message);

namespace placement {

// A tick count at the timeline's rate, read afresh (the rate can change).
inline models::RationalTime ticks(const engine::Engine& engine, std::int64_t value) {
    return models::RationalTime{value, project_of(engine).timeline.frame_rate};
}

inline const models::Timeline& timeline_of(const engine::Engine& engine) { return project_of(engine).timeline; }

// Ticks from the interface can lie anywhere in 64 bits; positions computed
// from them stop at the ends instead of wrapping.
inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The first Video track in the track order; none without one. Looked up
// afresh each time: track edits change it.
std::optional<models::TrackId> main_track(const models::Timeline& timeline);

// The earliest start at or after max(start, 0) where `duration_ticks` fit on
// the track between its clips, `ignored` left out of the walk.
std::int64_t free_slot(const models::Track& track, std::int64_t start_tick, std::int64_t duration_ticks,
                       std::optional<models::ClipId> ignored = std::nullopt);

// Every clip sharing the clip's link, in timeline order (tracks in order,
// clips by start); the id alone when it has no link or does not exist.
std::vector<models::ClipId> link_group_ids(const engine::Engine& engine, models::ClipId clip);

}  // namespace placement

void remove_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                              const std::vector<std::string>& clip_ids, bool magnet);
void duplicate_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                                 const std::vector<std::string>& clip_ids, bool magnet);
void paste_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const std::vector<ClipboardClip>& clips,
                       std::int64_t tick, bool magnet);
void unlink_clips_and_publish(engine::Engine& engine, const WorkerSinks& sinks,
                              const std::vector<std::string>& clip_ids);
void pack_main_track_and_publish(engine::Engine& engine, const WorkerSinks& sinks);

}  // namespace morvane::worker
