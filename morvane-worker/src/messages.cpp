/*
 * Answers two questions about a worker message from its position in the variant: what it is called
 * in logs, and whether the frame is rendered again after it. Both tables rest on the order of the
 * alternatives, so adding or moving one means changing the names and the case numbers together.
 */
#include "morvane/worker/messages.hpp"

#include <array>

namespace morvane::worker {
namespace {

// The size is fixed by kWorkerMsgVariants: one name too many does not compile, but one too few
// leaves an empty name at the end without an error.
constexpr std::array<std::string_view, kWorkerMsgVariants> kNames = {
    "RenderFrame",
    "Import",
    "AddClip",
    "AddGenerated",
    "MoveClip",
    "MoveGroup",
    "TrimClip",
    "RemoveClips",
    "SetGenerator",
    "SetShapeSize",
    "ShapeSizeOverride",
    "SetClipSpeed",
    "SetClipPitch",
    "SetDenoise",
    "SetSpeedCurve",
    "SetSpeedCurvePoint",
    "SetClipAudio",
    "DuckUnderVoice",
    "DetectBeats",
    "ClearBeats",
    "SetClipCrop",
    "AddEffect",
    "RemoveEffect",
    "SetEffectParam",
    "AddTransition",
    "RemoveTransition",
    "SetTransition",
    "SetCanvas",
    "FitClip",
    "TransformOverride",
    "ClearTransformOverride",
    "GeneratorOverride",
    "ClearGeneratorOverride",
    "SetTransform",
    "SetParamKeyframe",
    "RemoveParamKeyframe",
    "RetimeKeyframes",
    "RemoveKeyframesAt",
    "SplitClip",
    "AddMarker",
    "RemoveMarker",
    "Undo",
    "Redo",
    "CopyClips",
    "Paste",
    "DuplicateClips",
    "UnlinkClips",
    "SetMainTrackMagnet",
    "SetLinkage",
    "SetTrackFlag",
    "StartExport",
    "CancelExport",
    "SaveProject",
    "OpenProject",
    "RelinkMedia",
    "RelinkFolder",
    "RemoveMedia",
    "NewProject",
    "AutosaveSweep",
    "RestoreAutosave",
    "SnapshotProject",
    "AgentApplyPlan",
    "EndSession",
    "OfferRecovery",
    "DiscardAutosave",
    "UnkeptNoticeDismissed",
};

// By index; RemoveMedia (56) depends on its payload.
constexpr bool rerendered(std::size_t index) {
    // The numbers are positions in kNames, counted from 0: 47 is SetMainTrackMagnet and is listed,
    // 48 is SetLinkage and falls to the default. An alternative inserted in the middle shifts each
    // number after it.
    switch (index) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 11:
        case 12:
        case 14:
        case 15:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 41:
        case 42:
        case 44:
        case 45:
        case 47:
        case 49:
        case 53:
        case 54:
        case 55:
        case 57:
        case 59:
        // The agent's plan, also one rolled back: its steps moved the
        // revision on, and the frame is then stamped with the revision the
        // last projection carries.
        case 61: return true;
        default: return false;
    }
}

}  // namespace

std::string_view variant_name(const WorkerMsg& message) { return kNames[message.index()]; }

bool rerenders_after(const WorkerMsg& message) {
    // Has to come before the lookup by index: 56 is not among the cases, so a removal that also
    // takes clips away would otherwise report false.
    if (const auto* remove = message.get_if<msg::RemoveMedia>()) return remove->remove_clips;
    return rerendered(message.index());
}

}  // namespace morvane::worker
