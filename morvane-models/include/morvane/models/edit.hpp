#pragma once
// The editing operations of a project: placing clips on the timeline, editing
// the properties and animated parameters of one clip, and editing effects and
// transitions.
//
// Every operation checks everything first and changes the project only when
// all checks pass: an error leaves the project exactly as it was. Each
// returns what the engine needs to build its undo step (a new id, a removed
// clip, an earlier value, a transition snapshot); the engine copies whatever
// else it must restore before the call.
//
// Timeline positions are RationalTimes at the timeline's frame rate and
// source positions of media clips RationalTimes at the media's frame rate; a
// position at another rate is refused with RateMismatch, never converted.

#include "morvane/models/clip.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/transition.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::models {

// ---------------------------------------------------------------- placing clips

// A media clip showing `source` (at the media's rate) from `start` on the
// track; its timeline length is the source length at the timeline rate, at
// least one tick. Returns the new clip's id.
std::expected<ClipId, ModelError> add_clip(Project& project, TrackId track, MediaId media, const TimeRange& source,
                                           const RationalTime& start);

// A generated clip over `range`. The generator is dropped on failure.
std::expected<ClipId, ModelError> add_generated(Project& project, TrackId track, Generator generator,
                                                const TimeRange& range);

// A copy of `original` (a clip of this project, or one copied from it) with
// every property, a new id and no link, starting at `start` on `track` with
// the original's length. Returns the copy's id.
std::expected<ClipId, ModelError> add_clip_copy(Project& project, TrackId track, const Clip& original,
                                                const RationalTime& start);

// Moves a clip to `start` on `target` (which may be its own track), keeping
// its id, length and every property.
std::expected<void, ModelError> move_clip(Project& project, ClipId clip, TrackId target, const RationalTime& start);

// Gives a clip a new timeline range; a media clip's source range follows the
// head and the length under the clip's constant speed and reversal (a start
// trim leaves the other end of the source where it was), or, for a
// cut inside a clip with a speed curve, the section of the curve it keeps
// (the curve is cut to it). Keyframes stay on the moment of the clip they
// were set at: a start trim re-times them by the trimmed amount, and those
// trimmed away give way to a keyframe holding the value at the new start.
// An edge taken out further than its `trim_room` is SourceOutOfBounds.
std::expected<void, ModelError> trim_clip(Project& project, ClipId clip, const TimeRange& range);

// How many timeline ticks each edge of a clip can be trimmed out before it
// would play past its media's edge. The part a trim brings back plays the
// source at the clip's speed, or on a speed curve at the speed of the
// curve's edge. Trimmed out by all its room, an edge gives back the source
// up to the media's edge (a curve reaches it at a whole tick, the source
// range ending there, and where several ticks would, at the one that brings
// back the curve's keyframe a trim in hid beyond that edge). None: nothing
// bounds the edge (a picture, generated content).
struct TrimRoom {
    std::optional<std::int64_t> head_ticks;
    std::optional<std::int64_t> tail_ticks;

    friend bool operator==(const TrimRoom&, const TrimRoom&) = default;
};
std::expected<TrimRoom, ModelError> trim_room(const Project& project, const Clip& clip);

// Splits a clip at `at`: the clip keeps its id as the left part; returns the
// id of the new right part. Both parts keep every property, each with the
// keyframes and speed-curve section of its own span and a keyframe at the
// cut holding the value there; each part keeps the fades that reach into it,
// their ramps running on past its edges, and the right part has no link.
std::expected<ClipId, ModelError> split_clip(Project& project, ClipId clip, const RationalTime& at);

// Takes a clip off the timeline and returns it; none when there is no such
// clip. Nothing else moves, transitions included.
std::optional<Clip> remove_clip(Project& project, ClipId clip);

// Moves every clip of the track that starts at or after `from` by `amount`
// (signed). Returns the new start of the earliest moved clip, or none when no
// clip moved.
std::expected<std::optional<RationalTime>, ModelError> shift_clips(Project& project, TrackId track,
                                                                   const RationalTime& from,
                                                                   const RationalTime& amount);

// Removes a clip and moves the later clips of its track left by its length.
// Returns the removed clip.
std::expected<Clip, ModelError> ripple_delete(Project& project, ClipId clip);

// ---------------------------------------------------------------- clip properties

// The largest volume gain a clip may have.
inline constexpr float kMaxVolume = 10.0f;

// Writes the transform: with an instant, as keyframes on the animated
// properties at the clip-relative tick of the instant (clamped into the
// clip); without, as constants on all five.
std::expected<void, ModelError> set_transform(Project& project, ClipId clip, const ClipTransform& value,
                                              const std::optional<RationalTime>& at);

std::expected<void, ModelError> set_clip_crop(Project& project, ClipId clip, const CropRect& crop, bool flip_h,
                                              bool flip_v);

// Replaces a generated clip's content; timing and every other field stay.
std::expected<void, ModelError> set_generator(Project& project, ClipId clip, Generator generator);

// An optional constant volume (dropping volume keyframes) and both fades, at
// the timeline rate, each as the interface shows it (FadeRamp::shown): the
// clip's own value keeps the fade as it is, any other sets a fade of that
// length at the clip's edge, no longer than the clip.
std::expected<void, ModelError> set_clip_audio(Project& project, ClipId clip, std::optional<float> volume,
                                               const RationalTime& fade_in, const RationalTime& fade_out);

// Stores the beats inside the clip's source range, sorted and without
// repeats. Returns the list it replaces.
std::expected<std::vector<std::int64_t>, ModelError> set_clip_beats(Project& project, ClipId clip,
                                                                    std::vector<std::int64_t> beats);

std::expected<void, ModelError> set_clip_pitch(Project& project, ClipId clip, bool preserve);

// A new constant speed and reversal; the clip keeps its start and its length
// follows the new playback rate.
std::expected<void, ModelError> set_clip_speed(Project& project, ClipId clip, Rational speed, bool reversed);

// Returns the previous flag.
std::expected<bool, ModelError> set_clip_denoise(Project& project, ClipId clip, bool on);

// A new speed curve on the per-mille axis, or none for no curve (the
// constant 1); the clip keeps its start and its length follows.
std::expected<void, ModelError> set_clip_speed_curve(Project& project, ClipId clip,
                                                     const std::optional<ScalarParam>& curve);

// The clip-relative tick of a timeline instant inside the clip.
std::expected<std::int64_t, ModelError> keyframe_tick(const Project& project, ClipId clip, const RationalTime& at);

// Makes one animatable property a constant.
std::expected<void, ModelError> set_param_constant(Project& project, ClipId clip, ClipParam param,
                                                   const ParamValue& value);

// Sets a keyframe of one animatable property at the clip-relative tick of a
// timeline instant.
std::expected<void, ModelError> set_param_keyframe(Project& project, ClipId clip, ClipParam param,
                                                   const RationalTime& at, const ParamValue& value, Easing easing);

std::expected<void, ModelError> remove_param_keyframe(Project& project, ClipId clip, ClipParam param,
                                                      const RationalTime& at);

// ---------------------------------------------------------------- effects and transitions

// A new transition lasts this many timeline ticks; none lasts less than
// kMinTransitionTicks.
inline constexpr std::int64_t kNewTransitionTicks = 24;
inline constexpr std::int64_t kMinTransitionTicks = 1;

// The transition lists of the tracks, one pair per track in the timeline's
// order, empty lists included.
using TransitionSnapshot = std::vector<std::pair<TrackId, std::vector<Transition>>>;

// The effect at `position` of a clip's effect chain, for change.
std::expected<EffectInstance*, ModelError> effect_mut(std::vector<EffectInstance>& effects, std::uint32_t position);

// Appends an effect with registry defaults to the clip's chain; returns its
// position.
std::expected<std::uint32_t, ModelError> add_effect(Project& project, ClipId clip, std::string_view effect_id);

std::expected<void, ModelError> remove_effect(Project& project, ClipId clip, std::uint32_t position);

// Makes parameter `param` (its position in the registry entry) of the effect
// at `position` a constant.
std::expected<void, ModelError> set_effect_param(Project& project, ClipId clip, std::uint32_t position,
                                                 std::uint32_t param, float value);

// A transition of `transition_id` at the junction after `clip` (the left
// clip), replacing one already there; it lasts kNewTransitionTicks.
std::expected<void, ModelError> add_transition(Project& project, ClipId clip, std::string_view transition_id);

std::expected<void, ModelError> remove_transition(Project& project, ClipId clip);

// Sets the duration of the transition after `clip`, at least
// kMinTransitionTicks.
std::expected<void, ModelError> set_transition_duration(Project& project, ClipId clip, std::int64_t duration_ticks);

TransitionSnapshot transitions_snapshot(const Project& project);

// Replaces the transition list of each track named in the snapshot that still
// exists; other tracks keep theirs.
void restore_transitions(Project& project, TransitionSnapshot snapshot);

// Drops the transitions whose clips no longer touch; true when any went.
bool prune_dead_transitions(Project& project);

bool has_transitions(const Project& project);

}  // namespace morvane::models
