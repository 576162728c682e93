/*
 * Applies edits to a clip's properties, transitions, track flags, markers and the canvas directly
 * to the project in the context, and answers each success with an action built to undo it. Clip
 * edits share one helper that copies the whole clip first, and transition edits share one that
 * copies the transition lists. The remaining functions save what they overwrite themselves, except
 * adding a marker, whose inverse needs only the new id. The old state is always captured before
 * the project changes, and a failed lookup or model call comes back as an EngineError without an
 * inverse.
 */
#include "morvane/engine/action/property.hpp"

#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/models/edit.hpp"

#include <memory>
#include <utility>

namespace morvane::engine {
namespace {

// Returns a bare unexpected rather than an ActionResult, so the same helper also serves
// add_marker, whose success type differs.
std::unexpected<EngineError> fail(models::ModelError error) { return std::unexpected(EngineError(std::move(error))); }

// Snapshots the clip, runs the model's change and answers the snapshot as
// the inverse.
template <class Change>
ActionResult with_clip_snapshot(EditCtx& ctx, models::ClipId clip_id, Change&& change) {
    const models::Clip* clip = ctx.project.clip(clip_id);
    // An unknown id is refused here, before the change runs, so the model call is made only for a
    // clip that exists.
    if (clip == nullptr) return fail(models::ModelError::unknown_clip(clip_id));
    // This has to be a copy taken before change() runs: the pointer refers to the project's own
    // clip, which the change is about to alter.
    models::Clip snapshot = *clip;
    auto changed = change();
    // On failure the snapshot is dropped and nothing is put back, so the helper relies on a
    // failing model call to leave the clip as it was.
    if (!changed) return fail(std::move(changed.error()));
    // Holding the whole clip keeps the inverse independent of which property changed, so a new
    // clip edit needs no undo action of its own.
    return std::make_unique<RestoreClipAction>(std::move(snapshot));
}

// Snapshots every transition list, runs the model's change and answers the
// snapshot as the inverse.
template <class Change>
ActionResult with_transitions_snapshot(EditCtx& ctx, Change&& change) {
    // The snapshot covers the project rather than one clip, and no clip is looked up here; an
    // unknown id is left for the model call to report.
    models::TransitionSnapshot snapshot = models::transitions_snapshot(ctx.project);
    std::expected<void, models::ModelError> changed = change();
    if (!changed) return fail(std::move(changed.error()));
    return std::make_unique<RestoreTransitionsAction>(std::move(snapshot));
}

}  // namespace

// Takes the command by value so that the generator can be moved into the model. The move sits
// inside the lambda, which runs at most once and only after the clip was found and copied.
ActionResult clip_property(EditCtx& ctx, EditCommand::SetGenerator c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_generator(ctx.project, c.clip, std::move(c.generator)); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipTransform& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_transform(ctx.project, c.clip, c.transform, c.at); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetParamKeyframe& c) {
    return with_clip_snapshot(
        ctx, c.clip, [&] { return models::set_param_keyframe(ctx.project, c.clip, c.param, c.at, c.value, c.easing); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::RemoveParamKeyframe& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::remove_param_keyframe(ctx.project, c.clip, c.param, c.at); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetParamConstant& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_param_constant(ctx.project, c.clip, c.param, c.value); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipSpeed& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_clip_speed(ctx.project, c.clip, c.speed, c.reversed); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetSpeedCurve& c) {
    return with_clip_snapshot(ctx, c.clip, [&] { return models::set_clip_speed_curve(ctx.project, c.clip, c.curve); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipPitch& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_clip_pitch(ctx.project, c.clip, c.preserve_pitch); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipCrop& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_clip_crop(ctx.project, c.clip, c.crop, c.flip_h, c.flip_v); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipAudio& c) {
    return with_clip_snapshot(
        ctx, c.clip, [&] { return models::set_clip_audio(ctx.project, c.clip, c.volume, c.fade_in, c.fade_out); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetDenoise& c) {
    return with_clip_snapshot(ctx, c.clip, [&] { return models::set_clip_denoise(ctx.project, c.clip, c.denoise); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::AddEffect& c) {
    return with_clip_snapshot(ctx, c.clip, [&] { return models::add_effect(ctx.project, c.clip, c.effect); });
}

// The copied clip includes its effect chain, so the removed effect's position and parameters need
// not be recorded separately.
ActionResult clip_property(EditCtx& ctx, const EditCommand::RemoveEffect& c) {
    return with_clip_snapshot(ctx, c.clip, [&] { return models::remove_effect(ctx.project, c.clip, c.index); });
}

ActionResult clip_property(EditCtx& ctx, const EditCommand::SetEffectParam& c) {
    return with_clip_snapshot(ctx, c.clip,
                              [&] { return models::set_effect_param(ctx.project, c.clip, c.index, c.param, c.value); });
}

// The beats arrive by value and are moved into the model, which is sound because the helper calls
// the lambda no more than once.
ActionResult commit_beats(EditCtx& ctx, models::ClipId clip, std::vector<std::int64_t> beats) {
    return with_clip_snapshot(ctx, clip, [&] { return models::set_clip_beats(ctx.project, clip, std::move(beats)); });
}

ActionResult transition_edit(EditCtx& ctx, const EditCommand::AddTransition& c) {
    return with_transitions_snapshot(ctx, [&] { return models::add_transition(ctx.project, c.clip, c.transition); });
}

ActionResult transition_edit(EditCtx& ctx, const EditCommand::RemoveTransition& c) {
    return with_transitions_snapshot(ctx, [&] { return models::remove_transition(ctx.project, c.clip); });
}

ActionResult transition_edit(EditCtx& ctx, const EditCommand::SetTransition& c) {
    return with_transitions_snapshot(ctx,
                                     [&] { return models::set_transition_duration(ctx.project, c.clip, c.duration); });
}

ActionResult set_track_flags(EditCtx& ctx, models::TrackId track_id, const TrackFlags& flags) {
    models::Track* track = ctx.project.timeline.track_mut(track_id);
    if (track == nullptr) return fail(models::ModelError::unknown_track(track_id));
    // All four flags are saved before the first write, including those the command leaves alone,
    // so the inverse describes the track's complete former state.
    auto inverse = std::make_unique<SetTrackFlagsAction>(track_id);
    inverse->enabled = track->enabled;
    inverse->muted = track->muted;
    inverse->locked = track->locked;
    inverse->duck_source = track->duck_source;
    // Each test asks whether a value is present, not whether it is true: a present false is
    // written, while an absent flag keeps the track's value. A command holding only muted = false
    // therefore unmutes and touches nothing else.
    if (flags.enabled) track->enabled = *flags.enabled;
    if (flags.muted) track->muted = *flags.muted;
    if (flags.locked) track->locked = *flags.locked;
    if (flags.duck_source) track->duck_source = *flags.duck_source;
    return inverse;
}

std::expected<MarkerAdded, EngineError> add_marker(EditCtx& ctx, const models::RationalTime& at, std::string name,
                                                   std::optional<models::MarkerColor> color) {
    models::Timeline& timeline = ctx.project.timeline;
    // Without a given colour, the current marker count picks one from the cycle: with three
    // markers it is entry 3, wrapping at the end. Removing a marker lowers the count, so the next
    // one can repeat a colour in use. The argument of value_or is evaluated even when a colour is
    // given, so the cycle must never be empty.
    models::MarkerColor chosen = color.value_or(kMarkerColorCycle[timeline.markers.size() % kMarkerColorCycle.size()]);
    models::Marker marker{models::MarkerId::next(), at, std::move(name), chosen};
    std::expected<models::MarkerId, models::ModelError> added = timeline.add_marker(std::move(marker));
    if (!added) return fail(std::move(added.error()));
    return MarkerAdded{*added, std::make_unique<RemoveMarkerAction>(*added)};
}

ActionResult set_marker(EditCtx& ctx, models::MarkerId marker_id, const models::RationalTime& at, std::string name,
                        models::MarkerColor color) {
    models::Timeline& timeline = ctx.project.timeline;
    const models::Marker* current = timeline.marker(marker_id);
    if (current == nullptr) return fail(models::ModelError::unknown_marker(marker_id));
    // Copied before set_marker runs, since the pointer leads to the timeline's own marker and
    // would show the new values afterwards.
    models::Marker former = *current;
    std::expected<void, models::ModelError> set = timeline.set_marker(marker_id, at, std::move(name), color);
    if (!set) return fail(std::move(set.error()));
    return std::make_unique<ReplaceMarkerAction>(std::move(former));
}

ActionResult set_canvas(EditCtx& ctx, models::CanvasAspect aspect, std::array<std::uint8_t, 3> background) {
    // There is nothing to look up, so this edit cannot fail. Aspect and background are replaced
    // together, and composite_canvas_size reads the new aspect from the project the next time it
    // is called.
    models::CanvasSettings former = ctx.project.timeline.canvas;
    ctx.project.timeline.canvas = models::CanvasSettings{aspect, background};
    return std::make_unique<RestoreCanvasAction>(former);
}

}  // namespace morvane::engine
