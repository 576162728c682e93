#pragma once
// The workers' outlets on the interface's side. Every call, from any thread,
// posts its payload to the event loop of the interface's thread, where the
// matching store or cache takes it. Once the application is about to quit
// the gate closes: later posts are refused as the program closing, so
// workers drop them quietly instead of touching a window that is going away.

#include "morvane/playback/playback.hpp"
#include "morvane/tiles/sink.hpp"
#include "morvane/tiles/thumbnails.hpp"
#include "morvane/tiles/tiles.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/worker/agent/worker.hpp"
#include "morvane/worker/sink.hpp"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace morvane::ui::shell {

// Whether the interface's event loop still takes posts. Shared by every
// sink of one application.
class PostGate {
public:
    // An open gate that closes when the application emits aboutToQuit.
    // Call on the interface's thread after the application exists.
    static std::shared_ptr<PostGate> for_application();
    // An open gate that only `close` closes; for tests.
    PostGate() = default;

    bool is_open() const { return open_.load(std::memory_order_acquire); }
    void close() { open_.store(false, std::memory_order_release); }

    // Runs `task` on the application's thread, after the events already
    // queued; refused as closing once the gate is closed or the application
    // is gone, as failed when the loop does not take it.
    support::PostResult post(std::function<void()> task) const;

private:
    std::atomic<bool> open_{true};
};

// Shows a projection: the rows and the session's flags on the editor store,
// then a new revision. On the interface's thread.
void apply_projection(qt::EditorStore& editor, const worker::ProjectionUpdate& update,
                      const projection::ThumbnailLookup& thumbnail_for);

// The assistant's "Undo" takes back only the applied plan, so it may stay
// only while the plan is the newest edit. The plan's own projection is the
// last one seen before the store's undo flag turned on; a later projection
// of another history revision means an edit, undo or redo followed it.
class AppliedPlanWatch {
public:
    // Called with each projection on the interface thread: whether the flag,
    // as it is now, may stay on.
    bool keep(bool can_undo_applied, std::uint64_t history_revision);

private:
    std::uint64_t last_revision_ = 0;
    std::optional<std::uint64_t> plan_revision_;
};

// The edit and preview worker's outlet: projections, frames, export states,
// session errors and epochs, the recent list and the end of saves.
class QtUiSink final : public worker::UiSink {
public:
    QtUiSink(std::shared_ptr<const PostGate> gate, const qt::Globals& globals,
             std::shared_ptr<tiles::ThumbnailCache> thumbnails);

    worker::PostResult post_projection(worker::ProjectionUpdate update) override;
    worker::PostResult post_frame(compositor::RgbaFrame frame, worker::FrameStamp stamp) override;
    worker::PostResult post_export_state(worker::ExportState state) override;
    worker::PostResult post_session_error(std::string text) override;
    worker::PostResult post_session_epoch_bump() override;
    worker::PostResult post_recent_projects(std::vector<RecentProject> rows) override;
    worker::PostResult post_save_finished(bool ok) override;
    worker::PostResult post_transform_revision_bump() override;
    worker::PostResult post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) override;
    // Shows the launch screen.
    worker::PostResult post_session_closed() override;
    // Shows the message; once the user dismisses it (OK, Escape or Return
    // empty it), the dismissal handler is called with `notice`. A newer
    // message that replaces it is no answer to it.
    worker::PostResult post_unkept_work(std::uint64_t notice, std::string text) override;
    // Empties the message while it still shows `notice`; a message that
    // replaced it stays, and the dismissal handler is not called.
    worker::PostResult post_unkept_work_ended(std::uint64_t notice) override;

    // Who asks the user about kept work; set on the interface's thread, which
    // is where it is called. Without one the work stays unasked.
    using KeptWorkHandler = std::function<void(const home::autosave::RecoveryCandidate&, const std::string& question)>;
    void set_kept_work_handler(KeptWorkHandler handler);
    // Who tells the worker that the user dismissed an unkept-work message;
    // set and called on the interface's thread.
    using UnkeptDismissedHandler = std::function<void(std::uint64_t notice)>;
    void set_unkept_dismissed_handler(UnkeptDismissedHandler handler);

private:
    std::shared_ptr<const PostGate> gate_;
    std::shared_ptr<KeptWorkHandler> kept_work_ = std::make_shared<KeptWorkHandler>();
    std::shared_ptr<UnkeptDismissedHandler> unkept_dismissed_ = std::make_shared<UnkeptDismissedHandler>();
    // The newest unkept-work message the user dismissed; the interface's
    // thread only.
    std::shared_ptr<std::uint64_t> dismissed_notice_ = std::make_shared<std::uint64_t>(0);
    QPointer<qt::EditorStore> editor_;
    QPointer<qt::PreviewStore> preview_;
    QPointer<qt::ExportBackend> export_;
    QPointer<qt::AgentStore> agent_;
    QPointer<qt::AppState> app_state_;
    // Touched on the interface's thread only.
    std::shared_ptr<tiles::ThumbnailCache> thumbnails_;
    std::shared_ptr<AppliedPlanWatch> plan_watch_ = std::make_shared<AppliedPlanWatch>();
};

// The strip worker's outlet: tiles into the cache, then a new revision so
// that clip views ask for their tiles again.
class QtStripSink final : public tiles::StripSink {
public:
    QtStripSink(std::shared_ptr<const PostGate> gate, qt::StripBackend* strip_backend,
                std::shared_ptr<tiles::StripTiles> tiles);

    tiles::PostResult post_filmstrip(tiles::FilmstripDelivery delivery) override;
    tiles::PostResult post_waveform(tiles::WaveformDelivery delivery) override;
    tiles::PostResult post_decodes_running(std::uint32_t count) override;

private:
    std::shared_ptr<const PostGate> gate_;
    QPointer<qt::StripBackend> strip_backend_;
    std::shared_ptr<tiles::StripTiles> tiles_;
};

// The thumbnail worker's outlet: thumbnails into the cache and onto the
// library rows of the shown project.
class QtThumbnailSink final : public tiles::ThumbnailSink {
public:
    QtThumbnailSink(std::shared_ptr<const PostGate> gate, qt::EditorStore* editor_store,
                    std::shared_ptr<tiles::ThumbnailCache> thumbnails);

    tiles::PostResult post_thumbnail(tiles::ThumbnailDelivery delivery) override;
    tiles::PostResult post_forget(std::uint64_t media_id) override;

private:
    std::shared_ptr<const PostGate> gate_;
    QPointer<qt::EditorStore> editor_;
    std::shared_ptr<tiles::ThumbnailCache> thumbnails_;
};

// The playback mixer's outlet: the audio view of every published edit.
class AudioHandleSink final : public worker::AudioSink {
public:
    explicit AudioHandleSink(playback::AudioHandle audio) : audio_(std::move(audio)) {}
    void publish_snapshot(const models::Project& project) override;

private:
    playback::AudioHandle audio_;
};

// The agent worker's outlet: the transcript and the agent's state on the
// agent store, in call order; dropped once the store or the loop is gone.
class QtAgentSink final : public worker::agent::AgentSink {
public:
    QtAgentSink(std::shared_ptr<const PostGate> gate, qt::AgentStore* store);

    void set_config_path(std::string path) override;
    void set_configured(bool configured) override;
    void set_busy(bool busy) override;
    void set_has_plan(bool has_plan) override;
    void set_planned_edits(std::vector<std::string> cards) override;
    void set_can_undo_applied(bool can_undo) override;
    void push_entry(worker::agent::EntryKind kind, std::string text) override;
    void append_assistant_text(std::string piece) override;

private:
    void with_store(std::function<void(qt::AgentStore&)> task);

    std::shared_ptr<const PostGate> gate_;
    QPointer<qt::AgentStore> store_;
};

// Transcript edits on the store's list of AgentEntry rows; a list holding
// anything else is left alone.
void push_agent_entry(qt::AgentStore& store, const QString& kind, const QString& text);
void append_agent_text(qt::AgentStore& store, const QString& piece);

}  // namespace morvane::ui::shell
