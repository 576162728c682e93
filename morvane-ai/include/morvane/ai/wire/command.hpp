#pragma once
// The typed form of one edit the model asked for: one variant per edit tool,
// in catalogue order, each carrying that tool's argument record. A command
// outlives its application: the action log and a plan's steps keep it, and a
// plan is replayed on the live project from them.

#include "morvane/ai/wire/decode.hpp"
#include "morvane/ai/wire/records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace morvane::ai::wire {

// Sandbox id of an item the plan created -> live id of the same item.
using IdMap = std::unordered_map<std::uint64_t, std::uint64_t>;

// Why a tool call did not become a command. The text goes back to the model
// as the call's result.
struct ToolCallError {
    // The name is no edit tool ("describe_project" included).
    struct UnknownTool {
        std::string name;
        bool operator==(const UnknownTool&) const = default;
    };
    // The arguments do not read as the tool's record.
    struct InvalidArguments {
        std::string tool;
        DecodeError error;
        bool operator==(const InvalidArguments&) const = default;
    };

    std::variant<UnknownTool, InvalidArguments> value;

    std::string message() const;

    bool operator==(const ToolCallError&) const = default;
};

struct WireCommand {
    std::variant<AddTrack, AddClip, AddGenerated, SetGenerator, SetClipTransform, SetClipCrop, AddEffect, RemoveEffect,
                 SetEffectParam, AddTransition, RemoveTransition, SetTransition, SetParamKeyframe, RemoveParamKeyframe,
                 SetParamConstant, SetClipSpeed, SetSpeedCurve, SetClipPitch, SetClipAudio, SetDenoise, Duck,
                 DetectBeats, SplitClip, TrimClip, MoveClip, RemoveClip, RemoveTrack, SetTrackEnabled, SetTrackMuted,
                 SetTrackLocked, RippleDelete, ShiftClips, RippleInsert, LinkClips, AddMarker, RemoveMarker, SetMarker,
                 SetCanvas>
        value;

    // The command for a call of edit tool `name` (compared byte for byte)
    // with `arguments`, which it consumes. Pure.
    static std::expected<WireCommand, ToolCallError> from_tool_call(std::string_view name, nlohmann::json arguments);

    // Replaces every clip, track and marker id that the map of its kind holds
    // by the mapped id; media ids and everything else stay. Each id is looked
    // up once, so chains in a map are not followed.
    void remap_ids(const IdMap& clips, const IdMap& tracks, const IdMap& markers);

    bool operator==(const WireCommand&) const = default;
};

}  // namespace morvane::ai::wire
