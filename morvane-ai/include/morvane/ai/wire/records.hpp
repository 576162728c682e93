#pragma once
// The argument records of the agent's edit tools: one record per tool, the
// typed form of a tool call's arguments. Ids are the plain numbers the project
// summary shows the model; times and durations are seconds. An optional field
// is empty when the model left it out or sent null; what that means (keep the
// current value, use a default, clear) is decided when the command is checked
// against the project.
//
// How each record is read from JSON, described as a JSON Schema and rewritten
// by id remapping all follows from one description per record (src/wire), so
// the three can never disagree.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::ai::wire {

// ---- Enumerations. Each is written in JSON as its value string. ----

// Track lanes the agent may create or target.
enum class WireTrackKind { Video, Audio, Text, Sticker };

// Animatable clip properties the keyframe tools address.
enum class WireClipParam { Position, Scale, Rotation, Opacity, Volume };

// The marker flag palette.
enum class WireMarkerColor { Teal, Blue, Purple, Pink, Red, Orange, Yellow, Green };

// Interpolation from a keyframe toward the next.
enum class WireEasing { Linear, EaseIn, EaseOut, EaseInOut };

// Geometry of a generated shape.
enum class WireShape { Rectangle, Ellipse };

// Canvas aspect presets.
enum class WireCanvasAspect { Auto, Ratio16x9, Ratio9x16, Ratio1x1, Ratio4x5, Ratio21x9 };

// The JSON string of an aspect value ("auto", "16:9", ...).
std::string_view name(WireCanvasAspect value);

// The variant identifier ("Position", "Sticker", "Teal"), for logs and
// debugging output.
std::string_view debug_name(WireTrackKind value);
std::string_view debug_name(WireClipParam value);
std::string_view debug_name(WireMarkerColor value);

// Content of a generated clip, told apart in JSON by the tag "type" ("text",
// "solid", "shape") that sits beside the variant's own fields.
struct WireGenerator {
    struct Text {
        std::string content;
        bool operator==(const Text&) const = default;
    };
    struct Solid {
        std::array<std::uint8_t, 4> rgba{};
        bool operator==(const Solid&) const = default;
    };
    struct Shape {
        WireShape shape = WireShape::Rectangle;
        std::array<std::uint8_t, 4> rgba{};
        // Reference pixels of a 1080-pixel-tall canvas.
        std::optional<float> width;
        std::optional<float> height;
        bool operator==(const Shape&) const = default;
    };

    std::variant<Text, Solid, Shape> value;

    bool operator==(const WireGenerator&) const = default;
};

// ---- The 38 argument records, in tool order. ----

struct AddTrack {
    WireTrackKind kind = WireTrackKind::Video;
    std::string name;
    std::optional<std::uint32_t> index;
    bool operator==(const AddTrack&) const = default;
};

struct AddClip {
    std::uint64_t track = 0;
    std::uint64_t media = 0;
    double source_start = 0;
    double source_duration = 0;
    double start = 0;
    bool operator==(const AddClip&) const = default;
};

struct AddGenerated {
    std::uint64_t track = 0;
    WireGenerator generator;
    double start = 0;
    double duration = 0;
    bool operator==(const AddGenerated&) const = default;
};

struct SetGenerator {
    std::uint64_t clip = 0;
    WireGenerator generator;
    bool operator==(const SetGenerator&) const = default;
};

struct SetClipTransform {
    std::uint64_t clip = 0;
    std::optional<double> position_x;
    std::optional<double> position_y;
    std::optional<double> anchor_x;
    std::optional<double> anchor_y;
    std::optional<double> scale;
    std::optional<double> rotation;
    std::optional<double> opacity;
    bool operator==(const SetClipTransform&) const = default;
};

struct SetClipCrop {
    std::uint64_t clip = 0;
    std::optional<double> left;
    std::optional<double> top;
    std::optional<double> right;
    std::optional<double> bottom;
    std::optional<bool> flip_h;
    std::optional<bool> flip_v;
    bool operator==(const SetClipCrop&) const = default;
};

struct AddEffect {
    std::uint64_t clip = 0;
    std::string effect;
    bool operator==(const AddEffect&) const = default;
};

struct RemoveEffect {
    std::uint64_t clip = 0;
    std::uint32_t index = 0;
    bool operator==(const RemoveEffect&) const = default;
};

struct SetEffectParam {
    std::uint64_t clip = 0;
    std::uint32_t index = 0;
    std::string param;
    double value = 0;
    bool operator==(const SetEffectParam&) const = default;
};

struct AddTransition {
    std::uint64_t clip = 0;
    std::string transition;
    bool operator==(const AddTransition&) const = default;
};

struct RemoveTransition {
    std::uint64_t clip = 0;
    bool operator==(const RemoveTransition&) const = default;
};

struct SetTransition {
    std::uint64_t clip = 0;
    double seconds = 0;
    bool operator==(const SetTransition&) const = default;
};

struct SetParamKeyframe {
    std::uint64_t clip = 0;
    WireClipParam param = WireClipParam::Position;
    double at = 0;
    std::optional<double> value;
    std::optional<std::array<double, 2>> position;
    std::optional<WireEasing> easing;
    bool operator==(const SetParamKeyframe&) const = default;
};

struct RemoveParamKeyframe {
    std::uint64_t clip = 0;
    WireClipParam param = WireClipParam::Position;
    double at = 0;
    bool operator==(const RemoveParamKeyframe&) const = default;
};

struct SetParamConstant {
    std::uint64_t clip = 0;
    WireClipParam param = WireClipParam::Position;
    std::optional<double> value;
    std::optional<std::array<double, 2>> position;
    bool operator==(const SetParamConstant&) const = default;
};

struct SetClipSpeed {
    std::uint64_t clip = 0;
    std::optional<double> speed;
    std::optional<bool> reversed;
    bool operator==(const SetClipSpeed&) const = default;
};

struct SetSpeedCurve {
    std::uint64_t clip = 0;
    std::optional<std::string> preset;
    bool operator==(const SetSpeedCurve&) const = default;
};

struct SetClipPitch {
    std::uint64_t clip = 0;
    bool preserve_pitch = true;
    bool operator==(const SetClipPitch&) const = default;
};

struct SetClipAudio {
    std::uint64_t clip = 0;
    std::optional<double> volume;
    std::optional<double> fade_in;
    std::optional<double> fade_out;
    bool operator==(const SetClipAudio&) const = default;
};

struct SetDenoise {
    std::uint64_t clip = 0;
    bool denoise = false;
    bool operator==(const SetDenoise&) const = default;
};

struct Duck {
    std::vector<std::uint64_t> voice;
    std::vector<std::uint64_t> music;
    std::optional<double> amount;
    std::optional<double> attack;
    std::optional<double> release;
    bool operator==(const Duck&) const = default;
};

struct DetectBeats {
    std::uint64_t clip = 0;
    bool operator==(const DetectBeats&) const = default;
};

struct SplitClip {
    std::uint64_t clip = 0;
    double at = 0;
    bool operator==(const SplitClip&) const = default;
};

struct TrimClip {
    std::uint64_t clip = 0;
    double start = 0;
    double duration = 0;
    bool operator==(const TrimClip&) const = default;
};

struct MoveClip {
    std::uint64_t clip = 0;
    std::uint64_t to_track = 0;
    double start = 0;
    bool operator==(const MoveClip&) const = default;
};

struct RemoveClip {
    std::uint64_t clip = 0;
    bool operator==(const RemoveClip&) const = default;
};

struct RemoveTrack {
    std::uint64_t track = 0;
    bool operator==(const RemoveTrack&) const = default;
};

struct SetTrackEnabled {
    std::uint64_t track = 0;
    bool enabled = true;
    bool operator==(const SetTrackEnabled&) const = default;
};

struct SetTrackMuted {
    std::uint64_t track = 0;
    bool muted = false;
    bool operator==(const SetTrackMuted&) const = default;
};

struct SetTrackLocked {
    std::uint64_t track = 0;
    bool locked = false;
    bool operator==(const SetTrackLocked&) const = default;
};

struct RippleDelete {
    std::uint64_t clip = 0;
    bool operator==(const RippleDelete&) const = default;
};

struct ShiftClips {
    std::uint64_t track = 0;
    double from = 0;
    double delta = 0;
    bool operator==(const ShiftClips&) const = default;
};

struct RippleInsert {
    std::uint64_t track = 0;
    std::uint64_t media = 0;
    double source_start = 0;
    double source_duration = 0;
    double at = 0;
    bool operator==(const RippleInsert&) const = default;
};

struct LinkClips {
    std::vector<std::uint64_t> clips;
    bool operator==(const LinkClips&) const = default;
};

struct AddMarker {
    double at = 0;
    std::optional<std::string> name;
    std::optional<WireMarkerColor> color;
    bool operator==(const AddMarker&) const = default;
};

struct RemoveMarker {
    std::uint64_t marker = 0;
    bool operator==(const RemoveMarker&) const = default;
};

struct SetMarker {
    std::uint64_t marker = 0;
    std::optional<double> at;
    std::optional<std::string> name;
    std::optional<WireMarkerColor> color;
    bool operator==(const SetMarker&) const = default;
};

struct SetCanvas {
    std::optional<WireCanvasAspect> aspect;
    std::optional<std::array<std::uint8_t, 3>> background;
    bool operator==(const SetCanvas&) const = default;
};

}  // namespace morvane::ai::wire
