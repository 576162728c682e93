#pragma once
// What the worker hands to the rest of the program. The interface is reached
// only through `UiSink`, whose implementation posts each payload to the
// interface's event loop; posting fails once that loop is gone, and the
// worker then logs it (`support::log_refused_post`) and carries on. The
// playback mixer and the media workers are reached through their own small
// interfaces.

#include "morvane/compositor/layer.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/interface/rows/projection.hpp"
#include "morvane/interface/rows/records.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"
#include "morvane/support/post.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace morvane::worker {

// Taken, or refused: the program closes, or the event loop failed.
using PostResult = support::PostResult;

// The session's state beside the project, as the editor shows it.
struct SessionFlags {
    bool can_undo = false;
    bool can_redo = false;
    bool dirty = false;
    bool has_path = false;
    std::string project_name;            // the file stem, lossy UTF-8; empty without a path
    std::string project_path;            // lossy UTF-8; empty without a path
    std::uint64_t history_revision = 0;  // moves on with every edit, undo and redo

    bool operator==(const SessionFlags&) const = default;
};

// Everything one projection carries across to the interface thread, which
// builds the rows from it (`rows_of`).
struct ProjectionUpdate {
    models::Project project;
    ui::projection::GeneratorSizes generator_sizes;
    ui::projection::MissingMedia missing_media;
    ui::projection::CanvasSize canvas;
    SessionFlags flags;
};

// The rows of the projected project.
ui::Project rows_of(const ProjectionUpdate& update, const ui::projection::ThumbnailLookup& thumbnail_for = {});

// The store's revision after one more projection; it stops at the largest
// 32-bit value instead of wrapping.
std::int32_t next_revision(std::int32_t revision);

// One published state of an export job.
struct ExportState {
    std::string status_text;
    // Where the finished file is: the path asked for, or the one taken
    // instead of it. Empty until the job has finished.
    std::string output_path;
    std::uint64_t frames_done = 0;
    std::uint64_t frames_total = 0;
    bool running = false;
    bool finished = false;
    bool failed = false;

    bool operator==(const ExportState&) const = default;
};

// The export dialog's numbers: frame counts capped to the 32-bit range, the
// progress exact from the full counts.
struct ExportProgressView {
    std::int32_t frames_done = 0;
    std::int32_t frames_total = 0;
    float progress = 0.0f;  // 0 .. 1; 0 when the total is 0
};
ExportProgressView progress_view(const ExportState& state);

// What a preview frame was rendered for: the playhead's tick and the
// project as of that history revision.
struct FrameStamp {
    std::int64_t tick = 0;
    std::uint64_t history_revision = 0;

    bool operator==(const FrameStamp&) const = default;
};

// The interface's side. Every call hands a payload over and returns at once;
// payloads reach the interface in call order. Implementations must accept
// calls from any thread: the export job posts from its own.
class UiSink {
public:
    virtual ~UiSink() = default;

    virtual PostResult post_projection(ProjectionUpdate update) = 0;
    virtual PostResult post_frame(compositor::RgbaFrame frame, FrameStamp stamp) = 0;
    virtual PostResult post_export_state(ExportState state) = 0;
    // A sentence the message dialog shows.
    virtual PostResult post_session_error(std::string text) = 0;
    // A new session started.
    virtual PostResult post_session_epoch_bump() = 0;
    virtual PostResult post_recent_projects(std::vector<ui::RecentProject> rows) = 0;
    virtual PostResult post_save_finished(bool ok) = 0;
    // A transform edit changed keyframes, so the inspector reads its
    // keyframe marks again.
    virtual PostResult post_transform_revision_bump() = 0;
    // Unsaved work of another session in a slot, left by an ended run (the
    // start's offer) or for a project just opened: the interface asks
    // `question` about it (restore, discard, or keep by dismissing).
    virtual PostResult post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) = 0;
    // The editor closed: the session's unsaved work is kept.
    virtual PostResult post_session_closed() = 0;
    // The session's unsaved edits could not be kept as it was to end, so it
    // stays open: the interface shows `text` and, once the user has
    // dismissed it, sends `msg::UnkeptNoticeDismissed{notice}`.
    virtual PostResult post_unkept_work(std::uint64_t notice, std::string text) = 0;
    // What the message `notice` said no longer holds: a keep or a save
    // succeeded, or the session ended. The interface withdraws it while it
    // still shows; a message that replaced it stays. A sink that shows no
    // such message has nothing to withdraw.
    virtual PostResult post_unkept_work_ended(std::uint64_t notice) {
        (void)notice;
        return {};
    }
};

// The playback mixer's side: after every edit it receives the project it has
// to play, before the interface sees the edit. An implementation builds its
// playback snapshot on the calling thread and passes it on without waiting.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void publish_snapshot(const models::Project& project) = 0;
};

// What a thumbnail stands for.
enum class ThumbKind : std::uint8_t { Video = 0, Audio = 1, Image = 2 };

// The thumbnail and strip workers' side. Requests never block; when a worker
// is gone the request is lost silently.
class MediaWorkers {
public:
    virtual ~MediaWorkers() = default;
    virtual void request_thumbnail(const std::filesystem::path& path, models::MediaId media, ThumbKind kind) = 0;
    virtual void register_strips(models::MediaId media, const std::filesystem::path& path) = 0;
    virtual void forget_thumbnail(models::MediaId media) = 0;
};

// The worker's outlets. The interface sink is required; the other two may be
// empty, and what would go to them is then dropped.
struct WorkerSinks {
    std::shared_ptr<UiSink> ui;
    std::shared_ptr<AudioSink> audio;
    std::shared_ptr<MediaWorkers> media;
};

}  // namespace morvane::worker
