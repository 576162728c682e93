/*
 * Carries out one edit command on the project and returns what changed together with the action
 * that undoes it. dispatch picks a handler by the command's type, the handler calls an executor,
 * and small helpers pack its result or pass its error on. Edits that can leave transitions without
 * their clips run inside structural, which extends the inverse when transitions were pruned.
 * Project-level commands take a separate path, and some of those return no inverse.
 */
#include "morvane/engine/action/dispatch.hpp"

#include "morvane/engine/action/audio_edits.hpp"
#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/engine/action/placement.hpp"
#include "morvane/engine/action/project.hpp"
#include "morvane/engine/action/property.hpp"
#include "morvane/support/overloaded.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

namespace morvane::engine {
namespace {

using commands::EditCommand;
using commands::ProjectCommand;
using Result = std::expected<Dispatched, EngineError>;

using support::Overloaded;

// An edit's outcome from its executor's inverse.
Result edited(ActionResult inverse, EditChange change) {
    // The change was built by the caller before the outcome was known; on failure it is dropped
    // and only the error travels on.
    if (!inverse) return std::unexpected(std::move(inverse.error()));
    return Dispatched{ApplyOutcome(std::move(change)), std::move(*inverse)};
}

// Like edited, but the change is built here because the new clip's id is known only once the
// executor has succeeded.
Result created(std::expected<ClipCreated, EngineError> made) {
    if (!made) return std::unexpected(std::move(made.error()));
    return Dispatched{ApplyOutcome(EditChange::Created{made->clip}), std::move(made->inverse)};
}

// Runs a structural edit with the transition snapshot around it.
template <class Run>
Result structural(EditCtx& ctx, Run&& run) {
    // Must be taken before run(), which may already alter the transitions. It stays empty for a
    // project without transitions, and finalize_structural then hands the inverse back unwrapped.
    std::optional<models::TransitionSnapshot> snapshot;
    if (models::has_transitions(ctx.project)) snapshot = models::transitions_snapshot(ctx.project);
    Result result = run();
    // A failed edit returns before the pruning, so its error comes back with no further change to
    // the project.
    if (!result) return result;
    result->inverse = finalize_structural(ctx.project, std::move(snapshot), std::move(result->inverse));
    return result;
}

// Makes the track under a fresh id and places it at the requested index, or where add_track puts
// it when no index is given. The inverse removes it by id, so it does not depend on the track's
// position staying the same.
Result add_track(EditCtx& ctx, EditCommand::AddTrack c) {
    models::Track track(models::TrackId::next(), c.kind, std::move(c.name));
    std::expected<models::TrackId, models::ModelError> added =
        c.index ? ctx.project.timeline.insert_track(std::move(track), *c.index)
                : ctx.project.timeline.add_track(std::move(track));
    if (!added) return std::unexpected(EngineError(std::move(added.error())));
    return Dispatched{ApplyOutcome(EditChange::CreatedTrack{*added}), std::make_unique<RemoveTrackAction>(*added)};
}

// Runs the commands that concern the project as a whole. Removing and importing media give an
// inverse; saving, opening, loading and relinking return a null one, so a caller must test the
// pointer before keeping it for undo.
Result project_command(EditCtx& ctx, ProjectCommand command) {
    return std::visit(
        Overloaded{
            [&](ProjectCommand::RemoveMedia& c) -> Result {
                ActionResult inverse = apply_action(std::make_unique<RemoveMediaAction>(c.media), ctx);
                if (!inverse) return std::unexpected(std::move(inverse.error()));
                return Dispatched{ApplyOutcome::RemovedMedia{c.media}, std::move(*inverse)};
            },
            [](ProjectCommand::Export&) -> Result {
                // The variant needs a handler for this alternative too; an export that gets here
                // fails without touching the project.
                return std::unexpected(EngineError::export_failed("export is handled by Engine::apply, not dispatch"));
            },
            [&](ProjectCommand::Import& c) -> Result {
                auto imported = action::project::import::execute(ctx, c.path);
                if (!imported) return std::unexpected(std::move(imported.error()));
                return Dispatched{ApplyOutcome::Imported{imported->media}, std::move(imported->inverse)};
            },
            [&](ProjectCommand::Save& c) -> Result {
                if (auto saved = ctx.project.save_to_file(c.path); !saved) {
                    return std::unexpected(EngineError(std::move(saved.error())));
                }
                // Set only after the file was written, so a failed save leaves the session
                // pointing at its earlier path.
                ctx.project_path = std::filesystem::path(c.path);
                return Dispatched{ApplyOutcome::Saved{}, nullptr};
            },
            [&](ProjectCommand::Open& c) -> Result {
                // Open and Load share load_session and differ in the policy for missing media,
                // Refuse here and Tolerate below, and in the outcome they report.
                auto opened = action::project::load_session(ctx, c.path, action::project::MissingMedia::Refuse);
                if (!opened) return std::unexpected(std::move(opened.error()));
                return Dispatched{ApplyOutcome::Opened{}, nullptr};
            },
            [&](ProjectCommand::Load& c) -> Result {
                auto loaded = action::project::load_session(ctx, c.path, action::project::MissingMedia::Tolerate);
                if (!loaded) return std::unexpected(std::move(loaded.error()));
                return Dispatched{ApplyOutcome::Loaded{}, nullptr};
            },
            [&](ProjectCommand::Relink& c) -> Result {
                auto relinked = action::project::relink::execute(ctx, c.media, c.path);
                if (!relinked) return std::unexpected(std::move(relinked.error()));
                return Dispatched{ApplyOutcome::Relinked{c.media}, nullptr};
            },
        },
        command.value);
}

}  // namespace

// Prunes the transitions an edit has left dead and makes the inverse bring them back. Call it
// after the edit, with a snapshot from before it. For example, removing a clip that carries a
// transition gives a compound of two actions, the clip's return and the transitions' restore; if
// nothing was pruned, the edit's own inverse comes back alone.
ActionPtr finalize_structural(models::Project& project, std::optional<models::TransitionSnapshot> snapshot,
                              ActionPtr inverse) {
    if (!snapshot) return inverse;
    // This call changes the project as well as answering, so it may not be skipped or repeated as
    // if it were a plain test.
    if (!models::prune_dead_transitions(project)) return inverse;
    std::vector<ActionPtr> both;
    // The edit's inverse is listed first: the snapshot describes the transitions of the project as
    // it stood before the edit, so it belongs on the clips which that inverse puts back.
    both.push_back(std::move(inverse));
    both.push_back(std::make_unique<RestoreTransitionsAction>(std::move(*snapshot)));
    return std::make_unique<CompoundAction>(std::move(both));
}

// Takes the command by value so that handlers can move names, generators and nested commands out
// of it. On success the caller owns the inverse; on failure it gets the executor's error.
std::expected<Dispatched, EngineError> dispatch(EditCommand command, EditCtx& ctx) {
    using C = EditCommand;
    using Change = EditChange;
    // std::visit needs the same return type from every handler, so those that return both errors
    // and Dispatched values spell out Result.
    return std::visit(
        Overloaded{
            [&](C::AddTrack& c) { return add_track(ctx, std::move(c)); },
            [&](C::AddClip& c) { return created(add_clip(ctx, c.track, c.media, c.source, c.start)); },
            [&](C::AddGenerated& c) { return created(add_generated(ctx, c.track, std::move(c.generator), c.range)); },
            [&](C::SetGenerator& c) {
                // Copied first because the order in which function arguments are evaluated is
                // unspecified: the id could otherwise be read from a command that has already been
                // moved away.
                models::ClipId clip = c.clip;
                return edited(clip_property(ctx, std::move(c)), Change::Updated{clip});
            },
            [&](C::SetClipTransform& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetParamKeyframe& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::RemoveParamKeyframe& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetParamConstant& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetClipSpeed& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetSpeedCurve& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetClipPitch& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetClipCrop& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetClipAudio& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetDenoise& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::AddEffect& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::RemoveEffect& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetEffectParam& c) { return edited(clip_property(ctx, c), Change::Updated{c.clip}); },
            [&](C::AddTransition& c) { return edited(transition_edit(ctx, c), Change::Updated{c.clip}); },
            [&](C::RemoveTransition& c) { return edited(transition_edit(ctx, c), Change::Updated{c.clip}); },
            [&](C::SetTransition& c) { return edited(transition_edit(ctx, c), Change::Updated{c.clip}); },
            [&](C::SplitClip& c) { return structural(ctx, [&] { return created(split_clip(ctx, c.clip, c.at)); }); },
            [&](C::TrimClip& c) {
                // The inner lambda captures by reference, which is fine because structural calls
                // it before returning, while the command is still alive.
                return structural(ctx,
                                  [&] { return edited(trim_clip(ctx, c.clip, c.range), Change::Updated{c.clip}); });
            },
            [&](C::MoveClip& c) {
                return structural(
                    ctx, [&] { return edited(move_clip(ctx, c.clip, c.to_track, c.start), Change::Updated{c.clip}); });
            },
            [&](C::RemoveClip& c) {
                return structural(ctx, [&] {
                    return edited(apply_action(std::make_unique<RemoveClipAction>(c.clip), ctx),
                                  Change::Removed{c.clip});
                });
            },
            [&](C::RemoveTrack& c) {
                return structural(ctx, [&] {
                    return edited(apply_action(std::make_unique<RemoveTrackAction>(c.track), ctx),
                                  Change::RemovedTrack{c.track});
                });
            },
            [&](C::SetTrackEnabled& c) {
                // The four track switches share one executor. Each handler fills only its own
                // field of TrackFlags and leaves the others at their defaults.
                return edited(set_track_flags(ctx, c.track, TrackFlags{.enabled = c.enabled}),
                              Change::UpdatedTrack{c.track});
            },
            [&](C::SetTrackMuted& c) {
                return edited(set_track_flags(ctx, c.track, TrackFlags{.muted = c.muted}),
                              Change::UpdatedTrack{c.track});
            },
            [&](C::SetTrackLocked& c) {
                return edited(set_track_flags(ctx, c.track, TrackFlags{.locked = c.locked}),
                              Change::UpdatedTrack{c.track});
            },
            [&](C::SetTrackDuckSource& c) {
                return edited(set_track_flags(ctx, c.track, TrackFlags{.duck_source = c.duck_source}),
                              Change::UpdatedTrack{c.track});
            },
            [&](C::RippleDelete& c) {
                return structural(ctx, [&] { return edited(ripple_delete(ctx, c.clip), Change::Removed{c.clip}); });
            },
            [&](C::ShiftClips& c) {
                return structural(ctx, [&] {
                    return edited(shift_clips(ctx, c.track, c.from, c.delta), Change::ShiftedTrack{c.track});
                });
            },
            [&](C::RippleInsert& c) {
                // Both wrappers apply: created reads the new clip's id, and structural adds the
                // transition restore to the inverse that created has packed.
                return structural(ctx, [&] { return created(ripple_insert(ctx, c.track, c.media, c.source, c.at)); });
            },
            [&](C::LinkClips& c) -> Result {
                // Keeps clips.front() below valid. The reported change names only the first clip,
                // although the link concerns the whole list.
                if (c.clips.empty()) return std::unexpected(EngineError::no_clips_to_link());
                return edited(link_clips(ctx, c.clips), Change::Updated{c.clips.front()});
            },
            [&](C::Duck& c) -> Result {
                // duck supplies its own change, naming the first music clip. When no music clip
                // needs ducking it still succeeds, with an empty compound as the inverse. The
                // DuckParams values are positional, so their order has to follow that type.
                std::expected<Ducked, EngineError> ducked =
                    duck(ctx, c.voice, c.music, decoder::audio::DuckParams{c.threshold, c.amount, c.attack, c.release});
                if (!ducked) return std::unexpected(std::move(ducked.error()));
                return Dispatched{ApplyOutcome(std::move(ducked->change)), std::move(ducked->inverse)};
            },
            [&](C::DetectBeats& c) { return edited(detect_beats(ctx, c.clip), Change::Updated{c.clip}); },
            [&](C::ClearBeats& c) { return edited(commit_beats(ctx, c.clip, {}), Change::Updated{c.clip}); },
            [&](C::AddMarker& c) -> Result {
                // The marker's id exists only after add_marker succeeds, so the change is built
                // from its result.
                std::expected<MarkerAdded, EngineError> added = add_marker(ctx, c.at, std::move(c.name), c.color);
                if (!added) return std::unexpected(std::move(added.error()));
                return Dispatched{ApplyOutcome(Change::CreatedMarker{added->marker}), std::move(added->inverse)};
            },
            [&](C::RemoveMarker& c) {
                return edited(apply_action(std::make_unique<RemoveMarkerAction>(c.marker), ctx),
                              Change::RemovedMarker{c.marker});
            },
            [&](C::SetMarker& c) {
                // Moving the name out is harmless to the id read beside it, since only that one
                // member is moved and not the whole command, unlike in SetGenerator.
                return edited(set_marker(ctx, c.marker, c.at, std::move(c.name), c.color),
                              Change::UpdatedMarker{c.marker});
            },
            [&](C::AddClipCopy& c) { return created(add_clip_copy(ctx, c.track, c.clip, c.start)); },
            [&](C::SetCanvas& c) { return edited(set_canvas(ctx, c.aspect, c.background), Change::UpdatedCanvas{}); },
            [&](C::Project& c) { return project_command(ctx, std::move(c.command)); },
        },
        command.value);
}

}  // namespace morvane::engine
