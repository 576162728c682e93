#pragma once
// The closed set of changes that can be asked of an editing engine. The
// edit and preview worker builds these from user gestures and the editing
// agent lowers its tool calls into them; the engine consumes each one.
//
// Commands carry resolved values only: identifiers rather than names, times
// already at their rates, whole records rather than partial updates. Whoever
// builds a command fills optional user input from the project first.

#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track_kind.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::commands {

// The value of a keyframe or constant: a scalar, or a point for the position
// and the anchor point. The model's own value type, so a command's value
// reaches the model unchanged.
using ParamValue = models::ParamValue;

// ---------------------------------------------------------------- project commands

struct ProjectCommand {
    // Probe a media file and add it to the pool.
    struct Import {
        std::string path;
        friend bool operator==(const Import&, const Import&) = default;
    };
    // Remove a pool entry that no clip uses.
    struct RemoveMedia {
        models::MediaId media;
        friend bool operator==(const RemoveMedia&, const RemoveMedia&) = default;
    };
    // Write the project file and make it the project path.
    struct Save {
        std::string path;
        friend bool operator==(const Save&, const Save&) = default;
    };
    // Open a project file; every media file must exist.
    struct Open {
        std::string path;
        friend bool operator==(const Open&, const Open&) = default;
    };
    // Open a project file; missing media files are tolerated.
    struct Load {
        std::string path;
        friend bool operator==(const Load&, const Load&) = default;
    };
    // Point a pool entry at another file.
    struct Relink {
        models::MediaId media;
        std::string path;
        friend bool operator==(const Relink&, const Relink&) = default;
    };
    // Export the timeline to this output file with default options.
    struct Export {
        std::string path;
        friend bool operator==(const Export&, const Export&) = default;
    };

    // Declaration order is fixed.
    using Variant = std::variant<Import, RemoveMedia, Save, Open, Load, Relink, Export>;
    Variant value;

    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, ProjectCommand>)ProjectCommand(V&& variant)
        : value(std::forward<V>(variant)) {}

    template <class V>
    bool holds() const {
        return std::holds_alternative<V>(value);
    }
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }

    friend bool operator==(const ProjectCommand&, const ProjectCommand&) = default;
};

// ---------------------------------------------------------------- edit commands

struct EditCommand {
    // An empty track at `index` in the track order, or on top.
    struct AddTrack {
        models::TrackKind kind = models::TrackKind::Video;
        std::string name;
        std::optional<std::size_t> index;
        friend bool operator==(const AddTrack&, const AddTrack&) = default;
    };
    // A media clip showing `source` (at the media's rate) from `start`.
    struct AddClip {
        models::TrackId track;
        models::MediaId media;
        models::TimeRange source;
        models::RationalTime start;
        friend bool operator==(const AddClip&, const AddClip&) = default;
    };
    // A generated clip (text, solid colour, shape ...) over `range`.
    struct AddGenerated {
        models::TrackId track;
        models::Generator generator;
        models::TimeRange range;
        friend bool operator==(const AddGenerated&, const AddGenerated&) = default;
    };
    // New content for a generated clip; its timing stays.
    struct SetGenerator {
        models::ClipId clip;
        models::Generator generator;
        friend bool operator==(const SetGenerator&, const SetGenerator&) = default;
    };
    // Without `at` the seven values become constants; with it they are
    // written as keyframes at that instant.
    struct SetClipTransform {
        models::ClipId clip;
        models::ClipTransform transform;
        std::optional<models::RationalTime> at;
        friend bool operator==(const SetClipTransform&, const SetClipTransform&) = default;
    };
    // Set or replace one keyframe.
    struct SetParamKeyframe {
        models::ClipId clip;
        models::ClipParam param;
        models::RationalTime at;
        ParamValue value;
        models::Easing easing;
        friend bool operator==(const SetParamKeyframe&, const SetParamKeyframe&) = default;
    };
    // Remove the keyframe at `at`.
    struct RemoveParamKeyframe {
        models::ClipId clip;
        models::ClipParam param;
        models::RationalTime at;
        friend bool operator==(const RemoveParamKeyframe&, const RemoveParamKeyframe&) = default;
    };
    // Make a parameter constant.
    struct SetParamConstant {
        models::ClipId clip;
        models::ClipParam param;
        ParamValue value;
        friend bool operator==(const SetParamConstant&, const SetParamConstant&) = default;
    };
    // Constant speed and direction.
    struct SetClipSpeed {
        models::ClipId clip;
        models::Rational speed{1, 1};
        bool reversed = false;
        friend bool operator==(const SetClipSpeed&, const SetClipSpeed&) = default;
    };
    // A speed curve; absent removes it.
    struct SetSpeedCurve {
        models::ClipId clip;
        std::optional<models::ScalarParam> curve;
        friend bool operator==(const SetSpeedCurve&, const SetSpeedCurve&) = default;
    };
    struct SetClipPitch {
        models::ClipId clip;
        bool preserve_pitch = true;
        friend bool operator==(const SetClipPitch&, const SetClipPitch&) = default;
    };
    struct SetClipCrop {
        models::ClipId clip;
        models::CropRect crop;
        bool flip_h = false;
        bool flip_v = false;
        friend bool operator==(const SetClipCrop&, const SetClipCrop&) = default;
    };
    // Volume (absent keeps the current curve) and both fade lengths.
    struct SetClipAudio {
        models::ClipId clip;
        std::optional<float> volume;
        models::RationalTime fade_in;
        models::RationalTime fade_out;
        friend bool operator==(const SetClipAudio&, const SetClipAudio&) = default;
    };
    struct SetDenoise {
        models::ClipId clip;
        bool denoise = false;
        friend bool operator==(const SetDenoise&, const SetDenoise&) = default;
    };
    // Append the effect with this registry id.
    struct AddEffect {
        models::ClipId clip;
        std::string effect;
        friend bool operator==(const AddEffect&, const AddEffect&) = default;
    };
    struct RemoveEffect {
        models::ClipId clip;
        std::uint32_t index = 0;
        friend bool operator==(const RemoveEffect&, const RemoveEffect&) = default;
    };
    // Parameter number `param` (its position in the registry entry) of the
    // effect at `index` on the clip becomes the constant `value`.
    struct SetEffectParam {
        models::ClipId clip;
        std::uint32_t index = 0;
        std::uint32_t param = 0;
        float value = 0.0f;
        friend bool operator==(const SetEffectParam&, const SetEffectParam&) = default;
    };
    // The transition with this registry id at the junction after the clip.
    struct AddTransition {
        models::ClipId clip;
        std::string transition;
        friend bool operator==(const AddTransition&, const AddTransition&) = default;
    };
    struct RemoveTransition {
        models::ClipId clip;
        friend bool operator==(const RemoveTransition&, const RemoveTransition&) = default;
    };
    // New length, in timeline ticks, of the transition after the clip.
    struct SetTransition {
        models::ClipId clip;
        std::int64_t duration = 0;
        friend bool operator==(const SetTransition&, const SetTransition&) = default;
    };
    // A copy of a clip with every property, a new id and no link, starting
    // at `start` (a duplicate, a paste).
    struct AddClipCopy {
        models::TrackId track;
        models::Clip clip;
        models::RationalTime start;
        friend bool operator==(const AddClipCopy&, const AddClipCopy&) = default;
    };
    struct SplitClip {
        models::ClipId clip;
        models::RationalTime at;
        friend bool operator==(const SplitClip&, const SplitClip&) = default;
    };
    // A new timeline range: a head or tail cut.
    struct TrimClip {
        models::ClipId clip;
        models::TimeRange range;
        friend bool operator==(const TrimClip&, const TrimClip&) = default;
    };
    struct MoveClip {
        models::ClipId clip;
        models::TrackId to_track;
        models::RationalTime start;
        friend bool operator==(const MoveClip&, const MoveClip&) = default;
    };
    // Remove, leaving a gap.
    struct RemoveClip {
        models::ClipId clip;
        friend bool operator==(const RemoveClip&, const RemoveClip&) = default;
    };
    // Remove a track with its clips.
    struct RemoveTrack {
        models::TrackId track;
        friend bool operator==(const RemoveTrack&, const RemoveTrack&) = default;
    };
    struct SetTrackEnabled {
        models::TrackId track;
        bool enabled = true;
        friend bool operator==(const SetTrackEnabled&, const SetTrackEnabled&) = default;
    };
    struct SetTrackMuted {
        models::TrackId track;
        bool muted = false;
        friend bool operator==(const SetTrackMuted&, const SetTrackMuted&) = default;
    };
    struct SetTrackLocked {
        models::TrackId track;
        bool locked = false;
        friend bool operator==(const SetTrackLocked&, const SetTrackLocked&) = default;
    };
    // The track's clips count as the voice that ducking listens to.
    struct SetTrackDuckSource {
        models::TrackId track;
        bool duck_source = false;
        friend bool operator==(const SetTrackDuckSource&, const SetTrackDuckSource&) = default;
    };
    // Remove and close the gap.
    struct RippleDelete {
        models::ClipId clip;
        friend bool operator==(const RippleDelete&, const RippleDelete&) = default;
    };
    // Move every clip of the track that starts at or after `from` by the
    // signed `delta`.
    struct ShiftClips {
        models::TrackId track;
        models::RationalTime from;
        models::RationalTime delta;
        friend bool operator==(const ShiftClips&, const ShiftClips&) = default;
    };
    // Open a gap at `at` and place a media clip in it.
    struct RippleInsert {
        models::TrackId track;
        models::MediaId media;
        models::TimeRange source;
        models::RationalTime at;
        friend bool operator==(const RippleInsert&, const RippleInsert&) = default;
    };
    // Give all listed clips one new link id.
    struct LinkClips {
        std::vector<models::ClipId> clips;
        friend bool operator==(const LinkClips&, const LinkClips&) = default;
    };
    // Volume keyframes on the music clips, from the voice clips' speech
    // energy.
    struct Duck {
        std::vector<models::ClipId> voice;
        std::vector<models::ClipId> music;
        float threshold = 0.0f;
        float amount = 0.0f;
        float attack = 0.0f;
        float release = 0.0f;
        friend bool operator==(const Duck&, const Duck&) = default;
    };
    // Analyse the clip's audio and store its beats.
    struct DetectBeats {
        models::ClipId clip;
        friend bool operator==(const DetectBeats&, const DetectBeats&) = default;
    };
    // Store an empty beat list.
    struct ClearBeats {
        models::ClipId clip;
        friend bool operator==(const ClearBeats&, const ClearBeats&) = default;
    };
    // Without a colour the engine picks the next one of the marker colours.
    struct AddMarker {
        models::RationalTime at;
        std::string name;
        std::optional<models::MarkerColor> color;
        friend bool operator==(const AddMarker&, const AddMarker&) = default;
    };
    struct RemoveMarker {
        models::MarkerId marker;
        friend bool operator==(const RemoveMarker&, const RemoveMarker&) = default;
    };
    // Rewrites all three of a marker's tick, name and colour.
    struct SetMarker {
        models::MarkerId marker;
        models::RationalTime at;
        std::string name;
        models::MarkerColor color = models::MarkerColor::Teal;
        friend bool operator==(const SetMarker&, const SetMarker&) = default;
    };
    // Canvas aspect and background colour (red, green, blue).
    struct SetCanvas {
        models::CanvasAspect aspect = models::CanvasAspect::Auto;
        std::array<std::uint8_t, 3> background{0, 0, 0};
        friend bool operator==(const SetCanvas&, const SetCanvas&) = default;
    };
    // A project-level command.
    struct Project {
        ProjectCommand command;
        friend bool operator==(const Project&, const Project&) = default;
    };

    // Declaration order is fixed: the index of each alternative is its
    // number in the command set.
    using Variant =
        std::variant<AddTrack, AddClip, AddGenerated, SetGenerator, SetClipTransform, SetParamKeyframe,
                     RemoveParamKeyframe, SetParamConstant, SetClipSpeed, SetSpeedCurve, SetClipPitch, SetClipCrop,
                     SetClipAudio, SetDenoise, AddEffect, RemoveEffect, SetEffectParam, AddTransition, RemoveTransition,
                     SetTransition, SplitClip, TrimClip, MoveClip, RemoveClip, RemoveTrack, SetTrackEnabled,
                     SetTrackMuted, SetTrackLocked, SetTrackDuckSource, RippleDelete, ShiftClips, RippleInsert,
                     LinkClips, Duck, DetectBeats, ClearBeats, AddMarker, RemoveMarker, SetMarker, SetCanvas,
                     AddClipCopy, Project>;
    Variant value;

    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, EditCommand>)EditCommand(V&& variant)
        : value(std::forward<V>(variant)) {}
    // A project command given directly.
    EditCommand(ProjectCommand command) : value(Project{std::move(command)}) {}

    template <class V>
    bool holds() const {
        return std::holds_alternative<V>(value);
    }
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }

    friend bool operator==(const EditCommand&, const EditCommand&) = default;
};

static_assert(std::variant_size_v<ProjectCommand::Variant> == 7);
static_assert(std::variant_size_v<EditCommand::Variant> == 42);
static_assert(std::is_same_v<std::variant_alternative_t<41, EditCommand::Variant>, EditCommand::Project>);

// The worker's own duck gesture.
inline constexpr float kDuckThreshold = 0.025f;
inline constexpr float kDuckAmount = 0.66f;
inline constexpr float kDuckAttack = 0.08f;
inline constexpr float kDuckRelease = 0.32f;

}  // namespace morvane::commands
