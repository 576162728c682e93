/*
 * Applies reversible edits to the project held in EditCtx: a successful action answers with a new
 * action that undoes it, a failed one with an error. Applying consumes the action, so stored
 * clips, tracks and media move into the project, and what the edit takes out moves into the
 * inverse. Some types come in pairs that produce each other, such as insert and remove, while
 * others, such as RestoreClipAction, invert to their own type. Moves, splits, ripple deletes and
 * shifts are handed to free functions that build the inverse themselves.
 */
#include "morvane/engine/action/edit_actions.hpp"

#include "morvane/engine/action/placement.hpp"
#include "morvane/engine/action/property.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

namespace morvane::engine {
namespace {

std::unexpected<EngineError> fail(models::ModelError error) { return std::unexpected(EngineError(std::move(error))); }

}  // namespace

ActionResult RestoreClipAction::apply(EditCtx& ctx) && {
    // The snapshot names its own target through clip.id. The swap below writes in place: the clip
    // stays on its present track and no placement check runs here, so the snapshot has to fit the
    // timeline as it stands.
    models::Clip* current = ctx.project.timeline.clip_mut(clip.id);
    if (current == nullptr) return fail(models::ModelError::unknown_clip(clip.id));
    // After the swap `clip` holds what was there, which is the inverse.
    std::swap(*current, clip);
    return std::make_unique<RestoreClipAction>(std::move(clip));
}

ActionResult InsertClipAction::apply(EditCtx& ctx) && {
    std::expected<models::ClipId, models::ModelError> added = ctx.project.timeline.add_clip(track, std::move(clip));
    if (!added) return fail(std::move(added.error()));
    // The id comes from add_clip's answer, because `clip` has been moved from by now.
    return std::make_unique<RemoveClipAction>(*added);
}

ActionResult RemoveClipAction::apply(EditCtx& ctx) && {
    // The track is looked up before the removal, since a removed clip is on no track and the
    // inverse has to know where to put it back.
    std::optional<models::TrackId> track = ctx.project.timeline.track_of(clip);
    if (!track) return fail(models::ModelError::unknown_clip(clip));
    std::optional<models::Clip> removed = models::remove_clip(ctx.project, clip);
    if (!removed) return fail(models::ModelError::unknown_clip(clip));
    return std::make_unique<InsertClipAction>(std::move(*removed), *track);
}

ActionResult MoveClipAction::apply(EditCtx& ctx) && { return move_clip(ctx, clip, track, start); }

ActionResult SplitClipAction::apply(EditCtx& ctx) && {
    // Passing `right` along lets a redone split give the right part its earlier id again;
    // split_clip decides whether that id can be used.
    std::expected<ClipCreated, EngineError> split = split_clip(ctx, clip, at, right);
    if (!split) return std::unexpected(std::move(split.error()));
    return std::move(split->inverse);
}

ActionResult MergeSplitAction::apply(EditCtx& ctx) && {
    // The right part goes first, so the whole clip never overlaps it when written back. With a
    // clip 0-100 split at 40, the part 40-100 is removed, then the left part 0-40 is overwritten
    // with 0-100.
    if (!models::remove_clip(ctx.project, right)) return fail(models::ModelError::unknown_clip(right));
    models::Clip* left = ctx.project.timeline.clip_mut(clip);
    if (left == nullptr) return fail(models::ModelError::unknown_clip(clip));
    *left = std::move(whole);
    // The redo gets the cut time and the right part's id, so later steps that name that part can
    // find it again.
    return std::make_unique<SplitClipAction>(at, clip, right);
}

ActionResult SetClipLinksAction::apply(EditCtx& ctx) && {
    // All or nothing: a missing clip is found before any link changes.
    for (const auto& [clip_id, link] : links)
        if (ctx.project.clip(clip_id) == nullptr) return fail(models::ModelError::unknown_clip(clip_id));
    // The former links are read before any is written, so a clip listed
    // twice is still given back the link it had before this action.
    std::vector<std::pair<models::ClipId, std::optional<models::LinkId>>> former;
    former.reserve(links.size());
    for (const auto& [clip_id, link] : links) former.emplace_back(clip_id, ctx.project.clip(clip_id)->link);
    // The pointers are used unchecked because the first loop found each id and nothing since has
    // removed a clip. If a clip is listed twice, the later link wins.
    for (const auto& [clip_id, link] : links) ctx.project.timeline.clip_mut(clip_id)->link = link;
    return std::make_unique<SetClipLinksAction>(std::move(former));
}

ActionResult RippleDeleteAction::apply(EditCtx& ctx) && { return ripple_delete(ctx, clip); }

ActionResult RestoreRippleAction::apply(EditCtx& ctx) && {
    models::Track* on_track = ctx.project.timeline.track_mut(track);
    if (on_track == nullptr) return fail(models::ModelError::unknown_track(track));
    // Starts are compared by tick value alone, which is only meaningful if the clips on this track
    // count in the same rate as the removed one.
    const std::int64_t gap_start = clip.timeline.start.value;
    // The gap is reopened before the clip goes back in. For a removed clip at 40 lasting 20, clips
    // now at 40 and 90 move to 60 and 110, while one at 10 stays.
    for (models::Clip& later : on_track->clips_mut()) {
        if (later.timeline.start.value < gap_start) continue;
        std::expected<models::RationalTime, models::ModelError> moved =
            models::time_add(later.timeline.start, clip.timeline.duration);
        if (!moved) return fail(std::move(moved.error()));
        later.timeline.start = *moved;
    }
    // Copied out now because the next statement moves `clip` away, and the inverse needs only the
    // id.
    models::ClipId id = clip.id;
    std::expected<models::ClipId, models::ModelError> added = ctx.project.timeline.add_clip(track, std::move(clip));
    if (!added) return fail(std::move(added.error()));
    return std::make_unique<RippleDeleteAction>(id);
}

ActionResult ShiftClipsAction::apply(EditCtx& ctx) && { return shift_clips(ctx, track, from, delta); }

ActionResult InsertTrackAction::apply(EditCtx& ctx) && {
    // The id is saved before the track is moved into the timeline.
    models::TrackId id = track.id;
    std::expected<models::TrackId, models::ModelError> restored =
        ctx.project.timeline.restore_track(std::move(track), index);
    if (!restored) return fail(std::move(restored.error()));
    return std::make_unique<RemoveTrackAction>(id);
}

ActionResult RemoveTrackAction::apply(EditCtx& ctx) && {
    const std::vector<models::TrackId>& order = ctx.project.timeline.order;
    // `order` refers to the live list, so the position has to be worked out before remove_track
    // changes it. Removing B from A, B, C records index 1, and the inverse puts B back between A
    // and C.
    auto at = std::find(order.begin(), order.end(), track);
    if (at == order.end()) return fail(models::ModelError::unknown_track(track));
    std::size_t index = static_cast<std::size_t>(std::distance(order.begin(), at));
    std::optional<models::Track> removed = ctx.project.timeline.remove_track(track);
    if (!removed) return fail(models::ModelError::unknown_track(track));
    return std::make_unique<InsertTrackAction>(std::move(*removed), index);
}

ActionResult SetTrackFlagsAction::apply(EditCtx& ctx) && {
    return set_track_flags(ctx, track, TrackFlags{enabled, muted, locked, duck_source});
}

ActionResult RestoreTransitionsAction::apply(EditCtx& ctx) && {
    // The present transitions are captured first; once the stored snapshot is restored, they could
    // no longer be read for the inverse.
    models::TransitionSnapshot current = models::transitions_snapshot(ctx.project);
    models::restore_transitions(ctx.project, std::move(snapshot));
    return std::make_unique<RestoreTransitionsAction>(std::move(current));
}

ActionResult InsertMediaAction::apply(EditCtx& ctx) && {
    models::MediaId id = ctx.project.add_media(std::move(media));
    return std::make_unique<RemoveMediaAction>(id);
}

ActionResult RemoveMediaAction::apply(EditCtx& ctx) && {
    std::expected<models::MediaSource, models::ModelError> removed = ctx.project.remove_media(media);
    if (!removed) return fail(std::move(removed.error()));
    // The inverse owns the removed source itself, so undoing puts the entry back without importing
    // the file again.
    return std::make_unique<InsertMediaAction>(std::move(*removed));
}

ActionResult RestoreCanvasAction::apply(EditCtx& ctx) && {
    // After the swap `canvas` holds the former canvas, and that is what the new action carries.
    // Nothing is looked up, so this action has no error to report.
    std::swap(ctx.project.timeline.canvas, canvas);
    return std::make_unique<RestoreCanvasAction>(canvas);
}

ActionResult RemoveMarkerAction::apply(EditCtx& ctx) && {
    std::optional<models::Marker> removed = ctx.project.timeline.remove_marker(marker);
    if (!removed) return fail(models::ModelError::unknown_marker(marker));
    return std::make_unique<RestoreMarkerAction>(std::move(*removed));
}

ActionResult RestoreMarkerAction::apply(EditCtx& ctx) && {
    std::expected<models::MarkerId, models::ModelError> added = ctx.project.timeline.add_marker(std::move(marker));
    if (!added) return fail(std::move(added.error()));
    return std::make_unique<RemoveMarkerAction>(*added);
}

ActionResult ReplaceMarkerAction::apply(EditCtx& ctx) && {
    const models::Marker* current = ctx.project.timeline.marker(marker.id);
    if (current == nullptr) return fail(models::ModelError::unknown_marker(marker.id));
    // A full copy is needed: `current` points into the timeline, and set_marker is about to
    // overwrite what it shows.
    models::Marker former = *current;
    std::expected<void, models::ModelError> set =
        ctx.project.timeline.set_marker(marker.id, marker.tick, std::move(marker.name), marker.color);
    if (!set) return fail(std::move(set.error()));
    return std::make_unique<ReplaceMarkerAction>(std::move(former));
}

}  // namespace morvane::engine
