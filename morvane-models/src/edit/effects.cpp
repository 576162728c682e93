// Editing the effect chain of a clip and the transitions between clips, and
// the transition bookkeeping around edits that move clips apart.

#include "morvane/models/edit.hpp"

#include "edit/lookup.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace morvane::models {

using namespace edit_detail;

namespace {

std::unexpected<ModelError> no_transition() {
    return invalid_parameter("clip has no transition at its right junction");
}

}  // namespace

// ---------------------------------------------------------------- effects

std::expected<EffectInstance*, ModelError> effect_mut(std::vector<EffectInstance>& effects, std::uint32_t position) {
    // The position is unsigned, so an upper bound is the whole check: with two effects 0 and 1
    // pass and 2 fails, and an empty chain refuses every position.
    if (position >= effects.size()) return invalid_parameter(fmt::format("effect index {} out of range", position));
    // The pointer reaches into the vector's own storage, so use it before anything is added to or
    // erased from the chain.
    return &effects[position];
}

// Every check runs before the push, so a refused effect leaves the project unchanged.
std::expected<std::uint32_t, ModelError> add_effect(Project& project, ClipId clip_id, std::string_view effect_id) {
    EffectInstance instance{std::string(effect_id)};
    if (auto ok = instance.validate(); !ok) return std::unexpected(std::move(ok.error()));
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    // The guard needs the track as well as the clip, hence the lookup that returns both. That
    // lookup can also report an unknown track, which the two effect edits below turn into an
    // unknown clip.
    if (auto ok = audio_track_guard(*found->track); !ok) return std::unexpected(std::move(ok.error()));
    std::vector<EffectInstance>& effects = found->clip->effects;
    // The size before the push is the new effect's index: a chain of two returns 2.
    const auto position = static_cast<std::uint32_t>(effects.size());
    effects.push_back(std::move(instance));
    return position;
}

std::expected<void, ModelError> remove_effect(Project& project, ClipId clip_id, std::uint32_t position) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    std::vector<EffectInstance>& effects = found->clip->effects;
    // Called only for its range check; erasing at or past the end would be undefined behaviour.
    if (auto effect = effect_mut(effects, position); !effect) return std::unexpected(std::move(effect.error()));
    // Effects after the erased one move down by one, so positions a caller kept for them are
    // stale.
    effects.erase(effects.begin() + position);
    return {};
}

std::expected<void, ModelError> set_effect_param(Project& project, ClipId clip_id, std::uint32_t position,
                                                 std::uint32_t param, float value) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    auto effect = effect_mut(found->clip->effects, position);
    if (!effect) return std::unexpected(std::move(effect.error()));
    return (*effect)->set_param_constant(param, value);
}

// ---------------------------------------------------------------- transitions

std::expected<void, ModelError> add_transition(Project& project, ClipId clip_id, std::string_view transition_id) {
    if (!transition_spec(transition_id))
        return invalid_parameter(fmt::format("unknown transition '{}'", transition_id));
    const std::optional<TrackId> track_id = project.timeline.track_of(clip_id);
    if (!track_id) return std::unexpected(ModelError::unknown_clip(clip_id));

    Track* track = project.timeline.track_mut(*track_id);
    // A missing track leaves this null and ends in the "no abutting clip" error below.
    const Clip* left = track ? track->clip(clip_id) : nullptr;
    std::optional<ClipId> right;
    if (left) {
        // Tick values only: a junction is where one clip's end meets the
        // next clip's start.
        const std::int64_t end = end_ticks(left->timeline);
        for (const auto& [key, clip] : track->clips) {
            // The id test matters for a clip of zero length, whose end equals its own start. The
            // match is exact: a clip ending at 150 has no junction with one starting at 151.
            if (clip.id != clip_id && clip.timeline.start.value == end) {
                right = clip.id;
                break;
            }
        }
    }
    if (!right) return invalid_parameter("clip has no abutting clip to its right");

    Transition transition{clip_id, *right, std::string(transition_id), kNewTransitionTicks};
    // A right neighbour was found, so the track is not null here. Overwriting replaces the whole
    // entry, which also puts a changed duration back to the default for new transitions.
    if (Transition* existing = track->transition_at_mut(clip_id))
        *existing = std::move(transition);
    else
        track->transitions.push_back(std::move(transition));
    return {};
}

std::expected<void, ModelError> remove_transition(Project& project, ClipId clip_id) {
    const std::optional<TrackId> track_id = project.timeline.track_of(clip_id);
    if (!track_id) return std::unexpected(ModelError::unknown_clip(clip_id));
    Track* track = project.timeline.track_mut(*track_id);
    if (!track) return no_transition();
    // Only the clip on the left of a junction matches; naming the right one gives the "no
    // transition" error.
    auto it = std::find_if(track->transitions.begin(), track->transitions.end(),
                           [&](const Transition& t) { return t.left == clip_id; });
    if (it == track->transitions.end()) return no_transition();
    track->transitions.erase(it);
    return {};
}

std::expected<void, ModelError> set_transition_duration(Project& project, ClipId clip_id, std::int64_t duration_ticks) {
    const std::optional<TrackId> track_id = project.timeline.track_of(clip_id);
    if (!track_id) return std::unexpected(ModelError::unknown_clip(clip_id));
    Track* track = project.timeline.track_mut(*track_id);
    Transition* transition = track ? track->transition_at_mut(clip_id) : nullptr;
    if (!transition) return no_transition();
    // Zero and negative durations rise to the minimum. No upper limit is applied here, not even
    // the length of the clips.
    transition->duration = std::max(duration_ticks, kMinTransitionTicks);
    return {};
}

// ---------------------------------------------------------------- bookkeeping

TransitionSnapshot transitions_snapshot(const Project& project) {
    TransitionSnapshot snapshot;
    // Tracks without transitions are recorded too, so restoring also clears ones added since.
    for (TrackId id : project.timeline.order)
        if (const Track* track = project.timeline.track(id)) snapshot.emplace_back(id, track->transitions);
    return snapshot;
}

// Taken by value so the lists can be moved out. Tracks gone since the snapshot are skipped, and
// tracks it does not list keep their transitions.
void restore_transitions(Project& project, TransitionSnapshot snapshot) {
    for (auto& [id, transitions] : snapshot)
        if (Track* track = project.timeline.track_mut(id)) track->transitions = std::move(transitions);
}

bool prune_dead_transitions(Project& project) {
    std::vector<TrackId> listed;
    for (TrackId id : project.timeline.order)
        if (project.timeline.track(id)) listed.push_back(id);
    bool pruned = false;
    // Each listed track is pruned, with no early exit once one reports a change. The unchecked
    // dereference relies on the list holding only ids that were just found.
    for (TrackId id : listed)
        if (project.timeline.track_mut(id)->prune_dead_transitions()) pruned = true;
    return pruned;
}

// Counts whatever is stored, so a dead transition not yet pruned also gives true.
bool has_transitions(const Project& project) {
    for (TrackId id : project.timeline.order)
        if (const Track* track = project.timeline.track(id); track && !track->transitions.empty()) return true;
    return false;
}

}  // namespace morvane::models
