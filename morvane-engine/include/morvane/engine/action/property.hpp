#pragma once
// Executors that change one property of a clip, a track, a marker or the
// canvas. The model checks and performs the change; the executor answers
// the action that puts the former state back: a snapshot of the whole clip
// for any clip property, a snapshot of every transition list for
// transitions, the former values for track flags, markers and the canvas.

#include "morvane/commands/command.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/timeline.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine {

// The clip property family. UnknownClip when the clip is missing; any other
// refusal is the model's. The inverse is a RestoreClipAction of the clip as
// it was.
using commands::EditCommand;
ActionResult clip_property(EditCtx& ctx, EditCommand::SetGenerator command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipTransform& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetParamKeyframe& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::RemoveParamKeyframe& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetParamConstant& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipSpeed& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetSpeedCurve& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipPitch& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipCrop& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetClipAudio& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetDenoise& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::AddEffect& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::RemoveEffect& command);
ActionResult clip_property(EditCtx& ctx, const EditCommand::SetEffectParam& command);

// Stores a clip's beats (source ticks; the model keeps those inside the
// source range, sorted, without repeats); an empty list clears them. The
// inverse restores the whole clip.
ActionResult commit_beats(EditCtx& ctx, models::ClipId clip, std::vector<std::int64_t> beats);

// The transition at the junction after the command's clip. The inverse is a
// RestoreTransitionsAction of every track's list as it was.
ActionResult transition_edit(EditCtx& ctx, const EditCommand::AddTransition& command);
ActionResult transition_edit(EditCtx& ctx, const EditCommand::RemoveTransition& command);
ActionResult transition_edit(EditCtx& ctx, const EditCommand::SetTransition& command);

// The four flags of a track; an unset one stays as it is.
struct TrackFlags {
    std::optional<bool> enabled;
    std::optional<bool> muted;
    std::optional<bool> locked;
    std::optional<bool> duck_source;
};

// UnknownTrack when the track is missing. The inverse restores all four
// flags to their former values.
ActionResult set_track_flags(EditCtx& ctx, models::TrackId track, const TrackFlags& flags);

// Markers without a colour of their own take these in turn.
inline constexpr std::array<models::MarkerColor, 8> kMarkerColorCycle = {
    models::MarkerColor::Teal, models::MarkerColor::Blue,   models::MarkerColor::Purple, models::MarkerColor::Pink,
    models::MarkerColor::Red,  models::MarkerColor::Orange, models::MarkerColor::Yellow, models::MarkerColor::Green,
};

struct MarkerAdded {
    models::MarkerId marker;
    ActionPtr inverse;
};

// A new marker under a fresh id. Without a colour it takes the entry of
// kMarkerColorCycle at the current number of markers modulo 8, so colours
// cycle as markers are added.
std::expected<MarkerAdded, EngineError> add_marker(EditCtx& ctx, const models::RationalTime& at, std::string name,
                                                   std::optional<models::MarkerColor> color);

// Rewrites a marker's tick, name and colour; UnknownMarker when missing.
ActionResult set_marker(EditCtx& ctx, models::MarkerId marker, const models::RationalTime& at, std::string name,
                        models::MarkerColor color);

// Writes the canvas settings unchecked; a change to the same values is still
// a step of its own.
ActionResult set_canvas(EditCtx& ctx, models::CanvasAspect aspect, std::array<std::uint8_t, 3> background);

}  // namespace morvane::engine
