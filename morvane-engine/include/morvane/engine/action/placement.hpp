#pragma once
// Executors that place, move, cut, remove and group clips. The model's
// editing operations do the checking; these add the lookups and snapshots
// the inverses need, the ripple insert's gap and its rollback, and link ids.

#include "morvane/engine/action/action.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"

#include <expected>
#include <optional>
#include <vector>

namespace morvane::engine {

// A new clip and the action that removes it again (for a split, merges the
// parts again).
struct ClipCreated {
    models::ClipId clip;
    ActionPtr inverse;
};

// A media clip of `source` from `start`; the inverse removes it.
std::expected<ClipCreated, EngineError> add_clip(EditCtx& ctx, models::TrackId track, models::MediaId media,
                                                 const models::TimeRange& source, const models::RationalTime& start);

// A generated clip over `range`; the inverse removes it.
std::expected<ClipCreated, EngineError> add_generated(EditCtx& ctx, models::TrackId track, models::Generator generator,
                                                      const models::TimeRange& range);

// A copy of `clip` with every property, a new id and no link at `start`;
// the inverse removes it.
std::expected<ClipCreated, EngineError> add_clip_copy(EditCtx& ctx, models::TrackId track, const models::Clip& clip,
                                                      const models::RationalTime& start);

// Moves a clip to `target` at `start`; the inverse moves it back to the
// track and start it had.
ActionResult move_clip(EditCtx& ctx, models::ClipId clip, models::TrackId target, const models::RationalTime& start);

// A new timeline range; the inverse restores a snapshot of the whole clip.
ActionResult trim_clip(EditCtx& ctx, models::ClipId clip, const models::TimeRange& range);

// Splits at `at`; the clip keeps its id as the left part and the answer
// names the right part. With `right_id` (a redone split) the right part gets
// that id back instead of a fresh one, as long as no clip has it.
std::expected<ClipCreated, EngineError> split_clip(EditCtx& ctx, models::ClipId clip, const models::RationalTime& at,
                                                   std::optional<models::ClipId> right_id = std::nullopt);

// Removes a clip and closes its gap; the inverse opens the gap again and
// puts the clip back.
ActionResult ripple_delete(EditCtx& ctx, models::ClipId clip);

// Moves every clip of the track starting at or after `from` by `delta`; the
// inverse moves exactly those clips back. Shifting where no clip starts is a
// change of nothing with an inverse that changes nothing.
ActionResult shift_clips(EditCtx& ctx, models::TrackId track, const models::RationalTime& from,
                         const models::RationalTime& delta);

// The length in timeline ticks of the gap a ripple insert of `source`
// opens: the source length at `timeline_rate`, rounded half away from zero,
// at least 1.
std::int64_t ripple_gap_ticks(const models::RationalTime& source_duration, const models::Rational& timeline_rate);

// Opens a gap at `at` on the track and places a media clip of `source` in
// it. When the clip is refused the gap is closed again and the refusal
// returned. The inverse removes the clip, then closes the gap.
std::expected<ClipCreated, EngineError> ripple_insert(EditCtx& ctx, models::TrackId track, models::MediaId media,
                                                      const models::TimeRange& source, const models::RationalTime& at);

// Gives every listed clip one fresh link id. Linking a single clip thereby
// takes it out of the group it was in. Refuses an empty list with the
// invalid-time-range error and, changing nothing, a list that names a
// missing clip. The inverse puts the former links back.
ActionResult link_clips(EditCtx& ctx, const std::vector<models::ClipId>& clips);

}  // namespace morvane::engine
