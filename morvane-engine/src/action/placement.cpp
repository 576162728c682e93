/*
 * Makes clip edits on the project and pairs a successful one with the action that takes it back.
 * The model functions do the changing; the code here reads what the inverse needs before the
 * change overwrites it. Nothing is recorded in the history, so that is left to the caller. Moves,
 * splits, ripple deletes and shifts are also what the matching actions call when applied, so a
 * first edit and its undo or redo take the same path.
 */
#include "morvane/engine/action/placement.hpp"

#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/support/log.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace morvane::engine {
namespace {

namespace log = support::log;

std::unexpected<EngineError> fail(models::ModelError error) { return std::unexpected(EngineError(std::move(error))); }

}  // namespace

std::expected<ClipCreated, EngineError> add_clip(EditCtx& ctx, models::TrackId track, models::MediaId media,
                                                 const models::TimeRange& source, const models::RationalTime& start) {
    std::expected<models::ClipId, models::ModelError> added =
        models::add_clip(ctx.project, track, media, source, start);
    if (!added) return fail(std::move(added.error()));
    // The id is enough for the inverse, because RemoveClipAction looks up the track when it is
    // applied.
    return ClipCreated{*added, std::make_unique<RemoveClipAction>(*added)};
}

std::expected<ClipCreated, EngineError> add_generated(EditCtx& ctx, models::TrackId track, models::Generator generator,
                                                      const models::TimeRange& range) {
    std::expected<models::ClipId, models::ModelError> added =
        models::add_generated(ctx.project, track, std::move(generator), range);
    if (!added) return fail(std::move(added.error()));
    return ClipCreated{*added, std::make_unique<RemoveClipAction>(*added)};
}

std::expected<ClipCreated, EngineError> add_clip_copy(EditCtx& ctx, models::TrackId track, const models::Clip& clip,
                                                      const models::RationalTime& start) {
    std::expected<models::ClipId, models::ModelError> added = models::add_clip_copy(ctx.project, track, clip, start);
    if (!added) return fail(std::move(added.error()));
    return ClipCreated{*added, std::make_unique<RemoveClipAction>(*added)};
}

ActionResult move_clip(EditCtx& ctx, models::ClipId clip_id, models::TrackId target,
                       const models::RationalTime& start) {
    std::optional<models::TrackId> former_track = ctx.project.timeline.track_of(clip_id);
    if (!former_track) return fail(models::ModelError::unknown_clip(clip_id));
    const models::Clip* clip = ctx.project.clip(clip_id);
    if (clip == nullptr) return fail(models::ModelError::unknown_clip(clip_id));
    // Copied by value: `clip` points at the live clip, which may show the new start once the move
    // is done.
    const models::RationalTime former_start = clip->timeline.start;
    std::expected<void, models::ModelError> moved = models::move_clip(ctx.project, clip_id, target, start);
    if (!moved) return fail(std::move(moved.error()));
    // The inverse is a move back to the old place: a clip taken from 50 on one track to 80 on
    // another gets an action for 50 on the first.
    return std::make_unique<MoveClipAction>(former_start, clip_id, *former_track);
}

ActionResult trim_clip(EditCtx& ctx, models::ClipId clip_id, const models::TimeRange& range) {
    const models::Clip* clip = ctx.project.clip(clip_id);
    if (clip == nullptr) return fail(models::ModelError::unknown_clip(clip_id));
    // The whole clip is kept rather than its old range, so undoing brings back every field,
    // whichever ones the trim touched.
    models::Clip snapshot = *clip;
    std::expected<void, models::ModelError> trimmed = models::trim_clip(ctx.project, clip_id, range);
    if (!trimmed) return fail(std::move(trimmed.error()));
    return std::make_unique<RestoreClipAction>(std::move(snapshot));
}

std::expected<ClipCreated, EngineError> split_clip(EditCtx& ctx, models::ClipId clip_id, const models::RationalTime& at,
                                                   std::optional<models::ClipId> right_id) {
    const models::Clip* clip = ctx.project.clip(clip_id);
    if (clip == nullptr) return fail(models::ModelError::unknown_clip(clip_id));
    // Taken before the split shortens the clip. The left part keeps clip_id, and MergeSplitAction
    // later writes this copy over it.
    models::Clip whole = *clip;
    std::expected<models::ClipId, models::ModelError> split = models::split_clip(ctx.project, clip_id, at);
    if (!split) return fail(std::move(split.error()));
    models::ClipId right = *split;

    // A redone split: give the right part the id it had the first time,
    // so the steps recorded after the first split still find it. The part
    // was just added, so taking it off and putting it back cannot overlap.
    if (right_id && *right_id != right && ctx.project.clip(*right_id) == nullptr) {
        // Both dereferences here rely on the split having just placed `right` on a track. The
        // track has to be read before the part is taken off.
        models::TrackId track = *ctx.project.timeline.track_of(right);
        models::Clip part = *models::remove_clip(ctx.project, right);
        part.id = *right_id;
        // `part` is passed without a move because the fallback below still needs it.
        std::expected<models::ClipId, models::ModelError> readded = ctx.project.timeline.add_clip(track, part);
        if (readded) {
            right = *readded;
        } else {
            // Cannot happen with the id checked free above; keep the part
            // under the id the split gave it rather than lose it.
            part.id = right;
            (void)ctx.project.timeline.add_clip(track, std::move(part));
        }
    }
    // Built last, since `right` may have changed above and the inverse must name the id the part
    // ended up with.
    return ClipCreated{right, std::make_unique<MergeSplitAction>(std::move(whole), clip_id, right, at)};
}

ActionResult ripple_delete(EditCtx& ctx, models::ClipId clip_id) {
    // Read before the delete, because the removed clip no longer has a track to look up. Its own
    // start and duration are what RestoreRippleAction uses to reopen the gap.
    std::optional<models::TrackId> track = ctx.project.timeline.track_of(clip_id);
    if (!track) return fail(models::ModelError::unknown_clip(clip_id));
    std::expected<models::Clip, models::ModelError> removed = models::ripple_delete(ctx.project, clip_id);
    if (!removed) return fail(std::move(removed.error()));
    return std::make_unique<RestoreRippleAction>(std::move(*removed), *track);
}

ActionResult shift_clips(EditCtx& ctx, models::TrackId track, const models::RationalTime& from,
                         const models::RationalTime& delta) {
    // The inverse negates the delta; the one value without a negation is
    // refused before anything moves.
    if (delta.value == std::numeric_limits<std::int64_t>::min()) return fail(models::ModelError::time_overflow());
    std::expected<std::optional<models::RationalTime>, models::ModelError> shifted =
        models::shift_clips(ctx.project, track, from, delta);
    if (!shifted) return fail(std::move(shifted.error()));
    // The clips stand elsewhere after the shift, so the inverse starts from the time the model
    // answered with, or from `from` when it gave none. A delta of 30 is undone by one of -30.
    return std::make_unique<ShiftClipsAction>(shifted->value_or(from), models::RationalTime{-delta.value, delta.rate},
                                              track);
}

// Converts a source length to whole timeline ticks, between 1 and the 64-bit maximum. The result
// is value times timeline rate divided by source rate: 50 ticks at 25/1 on a 30/1 timeline give
// 1500 / 25 = 60.
std::int64_t ripple_gap_ticks(const models::RationalTime& source_duration, const models::Rational& timeline_rate) {
    const models::Rational& source_rate = source_duration.rate;
    __extension__ typedef __int128 i128;
    // Stays 0 when the rates differ and one of them is not positive, which avoids dividing by
    // zero; the lower bound at the end then makes it one tick.
    i128 length = 0;
    if (source_rate == timeline_rate) {
        length = source_duration.value;
    } else if (source_rate.num > 0 && source_rate.den > 0 && timeline_rate.num > 0 && timeline_rate.den > 0) {
        // The product of a 64-bit value and two rate terms can pass 64 bits, so it is formed in
        // 128.
        const i128 numerator = static_cast<i128>(source_duration.value) * timeline_rate.num * source_rate.den;
        const i128 denominator = static_cast<i128>(timeline_rate.den) * source_rate.num;
        const i128 magnitude = numerator < 0 ? -numerator : numerator;
        // Adding half the denominator rounds to the nearest tick, with halves going up: 10 ticks
        // at 24/1 on a 30/1 timeline are 12.5, and (300 + 12) / 24 gives 13. Working on the
        // magnitude treats both signs alike, as integer division cuts towards zero.
        const i128 rounded = (magnitude + denominator / 2) / denominator;
        length = numerator < 0 ? -rounded : rounded;
    }
    // A length beyond 64 bits saturates rather than wrapping into a small
    // gap; the shift then refuses it.
    length = std::min<i128>(length, std::numeric_limits<std::int64_t>::max());
    // Zero and negative lengths become one tick, so a ripple insert always asks for a forward
    // shift and the cast stays in range.
    return static_cast<std::int64_t>(std::max<i128>(length, 1));
}

std::expected<ClipCreated, EngineError> ripple_insert(EditCtx& ctx, models::TrackId track, models::MediaId media,
                                                      const models::TimeRange& source, const models::RationalTime& at) {
    const models::Rational timeline_rate = ctx.project.timeline.frame_rate;
    const std::int64_t gap = ripple_gap_ticks(source.duration, timeline_rate);
    // Later clips move away first, so that the new clip finds room at `at`.
    std::expected<std::optional<models::RationalTime>, models::ModelError> shifted =
        models::shift_clips(ctx.project, track, at, models::RationalTime{gap, timeline_rate});
    if (!shifted) return fail(std::move(shifted.error()));
    // Prepared before the clip is added, because it serves both as the rollback and as part of the
    // undo. Negating the gap cannot overflow, as it is at least 1.
    auto close_gap =
        std::make_unique<ShiftClipsAction>(shifted->value_or(at), models::RationalTime{-gap, timeline_rate}, track);

    std::expected<models::ClipId, models::ModelError> added = models::add_clip(ctx.project, track, media, source, at);
    if (!added) {
        // The shift has already happened, so it is reversed on the spot. The caller gets the error
        // from adding the clip, whether or not the reversal works.
        if (!apply_action(std::move(close_gap), ctx))
            log::error("morvane_engine::action::edit::ripple_insert", "ripple-insert rollback failed; hole left open",
                       {log::field("track", track)});
        return fail(std::move(added.error()));
    }
    // CompoundAction applies its members from the back, so the clip is removed first and the gap
    // closed after. In the other order later clips would be pushed back while the new clip still
    // filled the space.
    std::vector<ActionPtr> undo;
    undo.push_back(std::move(close_gap));
    undo.push_back(std::make_unique<RemoveClipAction>(*added));
    return ClipCreated{*added, std::make_unique<CompoundAction>(std::move(undo))};
}

ActionResult link_clips(EditCtx& ctx, const std::vector<models::ClipId>& clips) {
    // An empty list is refused before a link id is drawn.
    if (clips.empty()) return std::unexpected(EngineError::no_clips_to_link());
    models::LinkId link = models::LinkId::next();
    std::vector<std::pair<models::ClipId, std::optional<models::LinkId>>> pairs;
    pairs.reserve(clips.size());
    for (models::ClipId clip : clips) pairs.emplace_back(clip, link);
    // Ids are not checked here: SetClipLinksAction refuses an unknown one before it changes a
    // link. Its answer, holding the former links, is the inverse handed to the caller.
    return apply_action(std::make_unique<SetClipLinksAction>(std::move(pairs)), ctx);
}

}  // namespace morvane::engine
