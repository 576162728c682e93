#pragma once
// Checking the agent's edit tool calls against a project and lowering each to
// one engine command. The model reads every rejection text and is expected to
// correct itself from it, so each text names the offending field or value as
// the model sent it and, where it helps, lists the valid choices.
//
// Validation only reads the project: it changes nothing, allocates no ids and
// keeps no state between calls.

#include "morvane/ai/wire/command.hpp"
#include "morvane/ai/wire/records.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"
#include "morvane/models/track_kind.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morvane::ai::validate {

// A lower-case sentence without a final full stop, read back by the model.
using Rejection = std::string;

template <class T>
using Checked = std::expected<T, Rejection>;

// The whole contract: the command lowered for `project`, or why not.
Checked<commands::EditCommand> validate(const wire::WireCommand& command, const models::Project& project);

// ---- How values appear in rejection texts.

// The shortest decimal that reads back as the same double, without exponent:
// "2", "0.1", "inf", "-inf", "NaN".
std::string number_text(double value);
// Seconds with exactly three decimals: "1.500".
std::string seconds_text(double seconds);
// Ticks back to seconds at `rate` (ticks × den ÷ num); 0 for a rate with
// numerator 0.
double ticks_to_seconds(std::int64_t ticks, models::Rational rate);

// A double as the 32-bit float the model stores: values beyond the float
// range become infinities (which the checks then refuse) instead of an
// undefined conversion.
float narrow(double value);

// ---- References.

Checked<const models::Clip*> clip_ref(const models::Project& project, std::uint64_t id);
Checked<const models::Track*> track_ref(const models::Project& project, std::uint64_t id);
Checked<const models::MediaSource*> media_ref(const models::Project& project, std::uint64_t id);
Checked<const models::Marker*> marker_ref(const models::Project& project, std::uint64_t id);
// "none", or the ids ascending, at most 32 of them, then " (and N more)".
std::string list_ids(std::vector<std::uint64_t> ids);

// ---- Seconds to ticks.

Checked<models::RationalTime> timeline_time(models::Rational rate, std::string_view field, double seconds);
Checked<models::RationalTime> timeline_time_signed(models::Rational rate, double seconds);
Checked<std::int64_t> seconds_to_ticks(models::Rational rate, double seconds);
Checked<void> require_non_negative(std::string_view field, double seconds);
Checked<models::TimeRange> timeline_range(models::Rational rate, double start, double duration);

struct MediaPlacement {
    models::TimeRange source;    // at the media's frame rate
    models::RationalTime start;  // at the timeline rate
};
Checked<MediaPlacement> media_placement(models::Rational timeline_rate, const models::MediaSource& media,
                                        std::string_view start_field, double source_start, double source_duration,
                                        double start);

// ---- Values.

Checked<models::Rational> rational_speed(double speed);
Checked<models::RationalTime> keyframe_position(models::Rational rate, const models::Clip& clip, double at);
Checked<commands::ParamValue> param_value(wire::WireClipParam param, std::optional<double> value,
                                          std::optional<std::array<double, 2>> position);
Checked<std::uint32_t> effect_index(std::size_t effect_count, std::uint32_t index, std::uint64_t clip_id);
std::string_view effect_ids();
std::string_view transition_ids();
Checked<models::Generator> lower_generator(const wire::WireGenerator& generator, const models::Generator* current);

// ---- Lanes, audio and junctions.

std::string_view kind_name(models::TrackKind kind);
Checked<void> require_generator_lane(std::uint64_t track_id, models::TrackKind kind,
                                     const models::Generator& generator);
Checked<void> require_media_lane(models::TrackKind kind, std::uint64_t track_id);
Checked<void> reject_audio_lane(const models::Project& project, models::ClipId clip, std::string_view reason,
                                std::uint64_t clip_id);
bool has_right_neighbor(const models::Project& project, const models::Clip& clip);
Checked<void> require_transition(const models::Project& project, models::ClipId clip, std::uint64_t clip_id);
std::optional<models::ClipId> linked_audio_companion(const models::Project& project,
                                                     std::optional<models::LinkId> link);

// ---- Enumerations.

models::TrackKind lower(wire::WireTrackKind kind);
models::ClipParam lower(wire::WireClipParam param);
models::Easing lower(std::optional<wire::WireEasing> easing);
models::MarkerColor lower(wire::WireMarkerColor color);
models::CanvasAspect lower(wire::WireCanvasAspect aspect);
models::Shape lower(wire::WireShape shape);

}  // namespace morvane::ai::validate
