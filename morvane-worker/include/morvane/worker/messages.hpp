#pragma once
// Everything another thread can ask of the edit and preview worker: one
// message type with one alternative per request. Ids travel as the text the
// interface holds; the worker parses them, so a bad id is dropped there with
// a log line instead of failing in the sender.

#include "morvane/home/autosave.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/project.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/worker/agent/sandbox_bridge.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::worker {

// One row of a group move.
struct GroupMove {
    std::string clip_id;
    std::string track_id;
    std::int64_t start_tick = 0;
};

// What a plan replay answers: success, or why nothing was changed.
using PlanResult = std::expected<void, std::string>;

namespace msg {

struct RenderFrame {
    std::int64_t tick = 0;
};
struct Import {
    std::filesystem::path path;
};
// `row` counts from the end of the track order: where a track made for the
// clip goes.
struct AddClip {
    std::string media_id;
    std::string track_id;
    std::int64_t start_tick = 0;
    std::int64_t row = 0;
    bool ripple = false;
};
struct AddGenerated {
    std::string track_id;
    models::Generator generator;
    std::int64_t start_tick = 0;
    std::int64_t duration_ticks = 0;
    std::int64_t row = 0;
};
// Note `row` before `start_tick`, unlike AddClip.
struct MoveClip {
    std::string clip_id;
    std::string track_id;
    std::int64_t row = 0;
    std::int64_t start_tick = 0;
    bool insert = false;
};
struct MoveGroup {
    std::vector<GroupMove> moves;
};
struct TrimClip {
    std::string clip_id;
    std::int64_t start_tick = 0;
    std::int64_t duration_ticks = 0;
};
struct RemoveClips {
    std::vector<std::string> clip_ids;
};
struct SetGenerator {
    std::string clip_id;
    models::Generator generator;
};
struct SetShapeSize {
    std::string clip_id;
    float width = 0.0f;
    float height = 0.0f;
};
struct ShapeSizeOverride {
    std::string clip_id;
    std::int64_t tick = 0;
    float width = 0.0f;
    float height = 0.0f;
};
struct SetClipSpeed {
    std::string clip_id;
    std::int32_t num = 1;
    std::int32_t den = 1;
    bool reversed = false;
};
struct SetClipPitch {
    std::string clip_id;
    bool preserve = true;
};
struct SetDenoise {
    std::string clip_id;
    bool denoise = false;
};
// No curve clears it.
struct SetSpeedCurve {
    std::string clip_id;
    std::optional<models::ScalarParam> curve;
};
struct SetSpeedCurvePoint {
    std::string clip_id;
    std::uint32_t index = 0;
    float value = 0.0f;
};
// No volume: the control that sets only the fades.
struct SetClipAudio {
    std::string clip_id;
    std::optional<float> volume;
    float fade_in_s = 0.0f;
    float fade_out_s = 0.0f;
};
struct DuckUnderVoice {
    std::string clip_id;
};
struct DetectBeats {
    std::string clip_id;
};
struct ClearBeats {
    std::string clip_id;
};
// Frame fractions.
struct SetClipCrop {
    std::string clip_id;
    float x = 0.0f;
    float y = 0.0f;
    float w = 1.0f;
    float h = 1.0f;
    bool flip_h = false;
    bool flip_v = false;
};
struct AddEffect {
    std::string clip_id;
    std::string effect_id;
};
struct RemoveEffect {
    std::string clip_id;
    std::uint32_t index = 0;
};
struct SetEffectParam {
    std::string clip_id;
    std::string param;
    std::uint32_t index = 0;
    float value = 0.0f;
};
struct AddTransition {
    std::string clip_id;
    std::string transition_id;
};
struct RemoveTransition {
    std::string clip_id;
};
struct SetTransition {
    std::string clip_id;
    std::int64_t duration = 0;
};
// `background` is 0xRRGGBB.
struct SetCanvas {
    std::int32_t aspect = 0;
    std::uint32_t background = 0;
};
struct FitClip {
    std::string clip_id;
    std::int64_t tick = 0;
    bool fill = false;
};
struct TransformOverride {
    std::string clip_id;
    std::int64_t tick = 0;
    models::ClipTransform transform;
};
struct ClearTransformOverride {
    std::int64_t tick = 0;
};
struct GeneratorOverride {
    std::string clip_id;
    models::Generator generator;
    std::int64_t tick = 0;
};
struct ClearGeneratorOverride {
    std::int64_t tick = 0;
};
struct SetTransform {
    std::string clip_id;
    std::int64_t tick = 0;
    models::ClipTransform transform;
};
struct SetParamKeyframe {
    std::string clip_id;
    std::int64_t tick = 0;
    models::ParamValue value;
    models::Easing easing;
    models::ClipParam param;
};
struct RemoveParamKeyframe {
    std::string clip_id;
    std::int64_t tick = 0;
    models::ClipParam param;
};
struct RetimeKeyframes {
    std::string clip_id;
    std::int64_t from_tick = 0;
    std::int64_t to_tick = 0;
};
struct RemoveKeyframesAt {
    std::string clip_id;
    std::int64_t tick = 0;
};
struct SplitClip {
    std::string clip_id;
    std::int64_t at_tick = 0;
};
struct AddMarker {
    std::string name;
    std::string colour;
    std::int64_t tick = 0;
};
struct RemoveMarker {
    std::string marker_id;
};
struct Undo {};
struct Redo {};
struct CopyClips {
    std::vector<std::string> clip_ids;
};
struct Paste {
    std::int64_t tick = 0;
};
struct DuplicateClips {
    std::vector<std::string> clip_ids;
};
struct UnlinkClips {
    std::vector<std::string> clip_ids;
};
struct SetMainTrackMagnet {
    bool enabled = true;
};
struct SetLinkage {
    bool enabled = true;
};
// `flag`: 0 enabled, 1 muted, 2 locked, 3 duck source.
struct SetTrackFlag {
    std::string track_id;
    bool value = false;
    std::uint8_t flag = 0;
};
// What a finished export does to a file that lies at its path by then.
enum class ExistingExport : std::uint8_t {
    // Replaces it: the user chose the path in the file panel, which asked.
    Replace,
    // Keeps it, however late it appeared: the path is one of the program's
    // proposals (untitled.mp4, untitled 2.mp4 ...), and the export takes the
    // next free one of them instead.
    TakeNextFreeName,
};
struct StartExport {
    std::string output_path;
    std::optional<std::uint32_t> height;
    std::optional<std::uint32_t> fps;
    std::uint8_t crf = 23;
    ExistingExport existing = ExistingExport::Replace;
};
struct CancelExport {};
// No path: the current one.
struct SaveProject {
    std::optional<std::filesystem::path> path;
};
struct OpenProject {
    std::filesystem::path path;
};
struct RelinkMedia {
    std::string media_id;
    std::filesystem::path path;
};
struct RelinkFolder {
    std::filesystem::path folder;
};
struct RemoveMedia {
    std::string media_id;
    bool remove_clips = false;
};
struct NewProject {};
struct AutosaveSweep {};
// The answer Restore to a recovery question about `slot`: carried out only
// while the slot's description still names `owner`, the writer the
// question showed.
struct RestoreAutosave {
    std::filesystem::path slot;
    std::optional<std::filesystem::path> source;
    std::optional<home::autosave::SlotOwner> owner;
};
struct SnapshotProject {
    support::Sender<models::Project> reply;
};
struct AgentApplyPlan {
    support::Sender<PlanResult> reply;
    std::vector<agent::AgentPlanStep> plan;
};
// Back to the launch screen; the worker tells the interface once the
// session's unsaved work is kept.
struct CloseEditor {};
// The program ends (a termination signal): whether or not the session's
// work could be kept, nothing follows.
struct Terminate {};
// Ends the open session: its unsaved work is kept in its slot (described
// as kept by a close), then `next` replaces it. When the copy cannot be
// written the session stays and the user is told why; once the user has
// dismissed that message, an ending while nothing was edited since goes
// ahead without the copy.
struct EndSession {
    std::variant<CloseEditor, NewProject, OpenProject, RestoreAutosave, Terminate> next;
};
// The start's question: the newest slot an ended run left, if any.
struct OfferRecovery {};
// The answer Discard to a recovery question about `asked`.
struct DiscardAutosave {
    home::autosave::RecoveryCandidate asked;
};
// The user dismissed the message that the session's unsaved edits could not
// be kept (`UiSink::post_unkept_work`).
struct UnkeptNoticeDismissed {
    std::uint64_t notice = 0;
};

}  // namespace msg

struct WorkerMsg {
    // Declaration order is fixed: the re-render rule and the dispatch key on
    // the index.
    using Variant =
        std::variant<msg::RenderFrame, msg::Import, msg::AddClip, msg::AddGenerated, msg::MoveClip, msg::MoveGroup,
                     msg::TrimClip, msg::RemoveClips, msg::SetGenerator, msg::SetShapeSize, msg::ShapeSizeOverride,
                     msg::SetClipSpeed, msg::SetClipPitch, msg::SetDenoise, msg::SetSpeedCurve, msg::SetSpeedCurvePoint,
                     msg::SetClipAudio, msg::DuckUnderVoice, msg::DetectBeats, msg::ClearBeats, msg::SetClipCrop,
                     msg::AddEffect, msg::RemoveEffect, msg::SetEffectParam, msg::AddTransition, msg::RemoveTransition,
                     msg::SetTransition, msg::SetCanvas, msg::FitClip, msg::TransformOverride,
                     msg::ClearTransformOverride, msg::GeneratorOverride, msg::ClearGeneratorOverride,
                     msg::SetTransform, msg::SetParamKeyframe, msg::RemoveParamKeyframe, msg::RetimeKeyframes,
                     msg::RemoveKeyframesAt, msg::SplitClip, msg::AddMarker, msg::RemoveMarker, msg::Undo, msg::Redo,
                     msg::CopyClips, msg::Paste, msg::DuplicateClips, msg::UnlinkClips, msg::SetMainTrackMagnet,
                     msg::SetLinkage, msg::SetTrackFlag, msg::StartExport, msg::CancelExport, msg::SaveProject,
                     msg::OpenProject, msg::RelinkMedia, msg::RelinkFolder, msg::RemoveMedia, msg::NewProject,
                     msg::AutosaveSweep, msg::RestoreAutosave, msg::SnapshotProject, msg::AgentApplyPlan,
                     msg::EndSession, msg::OfferRecovery, msg::DiscardAutosave, msg::UnkeptNoticeDismissed>;
    Variant value;

    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, WorkerMsg>)WorkerMsg(V&& variant)
        : value(std::forward<V>(variant)) {}

    std::size_t index() const { return value.index(); }
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }
};

inline constexpr std::size_t kWorkerMsgVariants = std::variant_size_v<WorkerMsg::Variant>;

// "RenderFrame", "Import", ...: the variant's name for logs.
std::string_view variant_name(const WorkerMsg& message);

// Whether the worker renders the preview again, at the tick it rendered
// last, after serving the message outside a drain.
bool rerenders_after(const WorkerMsg& message);

}  // namespace morvane::worker
