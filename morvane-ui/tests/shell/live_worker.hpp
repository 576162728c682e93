#pragma once
// The real edit and preview worker behind the shell's sinks, with the
// services the shell's handlers take: what the end-to-end tests in a window
// start before they load their screen.

#include "morvane/playback/playback.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/tiles/strip_worker.hpp"
#include "morvane/tiles/thumbnails.hpp"
#include "morvane/tiles/tiles.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/media_adapter.hpp"
#include "morvane/worker/worker.hpp"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace morvane::ui::shell::test {

// Called with each export state on the export's own thread before the
// interface's sink posts it: a test acts there at a known point of the job.
using ExportTap = std::function<void(const worker::ExportState&)>;

// The interface's sink with an export tap in front of it.
class TappedUiSink final : public worker::UiSink {
public:
    TappedUiSink(std::shared_ptr<worker::UiSink> inner, ExportTap tap)
        : inner_(std::move(inner)), tap_(std::move(tap)) {}

    worker::PostResult post_export_state(worker::ExportState state) override {
        tap_(state);
        return inner_->post_export_state(std::move(state));
    }
    worker::PostResult post_projection(worker::ProjectionUpdate update) override {
        return inner_->post_projection(std::move(update));
    }
    worker::PostResult post_frame(compositor::RgbaFrame frame, worker::FrameStamp stamp) override {
        return inner_->post_frame(std::move(frame), stamp);
    }
    worker::PostResult post_session_error(std::string text) override {
        return inner_->post_session_error(std::move(text));
    }
    worker::PostResult post_session_epoch_bump() override { return inner_->post_session_epoch_bump(); }
    worker::PostResult post_recent_projects(std::vector<RecentProject> rows) override {
        return inner_->post_recent_projects(std::move(rows));
    }
    worker::PostResult post_save_finished(bool ok) override { return inner_->post_save_finished(ok); }
    worker::PostResult post_transform_revision_bump() override { return inner_->post_transform_revision_bump(); }
    worker::PostResult post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) override {
        return inner_->post_kept_work(std::move(kept), std::move(question));
    }
    worker::PostResult post_session_closed() override { return inner_->post_session_closed(); }
    worker::PostResult post_unkept_work(std::uint64_t notice, std::string text) override {
        return inner_->post_unkept_work(notice, std::move(text));
    }
    worker::PostResult post_unkept_work_ended(std::uint64_t notice) override {
        return inner_->post_unkept_work_ended(notice);
    }

private:
    std::shared_ptr<worker::UiSink> inner_;
    ExportTap tap_;
};

class LiveWorker {
protected:
    // Starts the worker with its cache, autosave and recent list in `dir`
    // and makes the services; empty on success, else why it did not start.
    // Makes the window's QML engine, whose globals the worker's sinks fill.
    void make_engine() {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        globals = qt::globals_of(*engine);
    }

    // The thumbnail and strip workers the program runs beside the edit
    // worker, posting into the engine's globals; started before the worker,
    // it asks them for the pictures of every media it loads, as the
    // program's does. Empty on success, else why one did not start.
    std::string start_media_workers() {
        auto thumbnailer =
            tiles::ThumbnailWorker::spawn(std::make_shared<QtThumbnailSink>(gate, globals.editor_store, thumbnails));
        if (!thumbnailer) return thumbnailer.error();
        auto strips = tiles::StripWorker::spawn(std::make_shared<QtStripSink>(gate, globals.strip_backend, tiles));
        if (!strips) return strips.error();
        thumbnail_worker.emplace(std::move(*thumbnailer));
        strip_worker.emplace(std::move(*strips));
        return {};
    }

    // With `export_tap`, the tap sees every export state first.
    std::string start_worker(const qt::Globals& globals, const std::filesystem::path& dir,
                             std::shared_ptr<FileDialogs> file_dialogs, ExportTap export_tap = {}) {
        engine::EngineConfig config;
        config.cache_dir = dir / "cache";
        std::shared_ptr<worker::MediaWorkers> media_workers;
        if (thumbnail_worker && strip_worker) {
            media_workers =
                std::make_shared<worker::MediaWorkerHandles>(strip_worker->handle(), thumbnail_worker->handle());
        }
        std::shared_ptr<worker::UiSink> ui = std::make_shared<QtUiSink>(gate, globals, thumbnails);
        if (export_tap) ui = std::make_shared<TappedUiSink>(std::move(ui), std::move(export_tap));
        worker::WorkerSinks sinks{std::move(ui), nullptr, std::move(media_workers)};
        auto spawned = worker::PreviewWorker::spawn(config, std::move(sinks),
                                                    worker::WorkerPaths{dir / "autosave", dir / "recent.json"});
        if (!spawned) return spawned.error();
        worker.emplace(std::move(*spawned));
        services = std::make_unique<ShellServices>(ShellServices{
            .worker = worker->handle(),
            .audio = playback::AudioHandle(audio_channel.first, std::make_shared<playback::PlaybackShared>(), 0),
            .strips = strip_worker ? std::make_optional(strip_worker->handle()) : std::nullopt,
            .tiles = tiles,
            .dialogs = std::move(file_dialogs)});
        return {};
    }

    // Closes the window and its engine, then stops the worker behind them.
    void stop() {
        window.reset();
        engine.reset();
        services.reset();
        if (worker) worker->shutdown();
    }

    // The test's own directory (the worker's cache, autosave and recent list).
    std::filesystem::path dir() const { return std::filesystem::path(files.path().toStdString()); }

    static bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    // Clips on all tracks of the project the worker last published.
    std::size_t clip_count() const {
        std::size_t count = 0;
        for (const auto& track : globals.editor_store->project().row().sequence.tracks) count += track.clips.size();
        return count;
    }

    QTemporaryDir files;
    std::shared_ptr<PostGate> gate = std::make_shared<PostGate>();
    std::shared_ptr<tiles::ThumbnailCache> thumbnails = std::make_shared<tiles::ThumbnailCache>();
    std::shared_ptr<tiles::StripTiles> tiles = std::make_shared<tiles::StripTiles>();
    std::optional<tiles::ThumbnailWorker> thumbnail_worker;
    std::optional<tiles::StripWorker> strip_worker;
    std::optional<worker::PreviewWorker> worker;
    std::pair<support::Sender<playback::AudioMsg>, support::Receiver<playback::AudioMsg>> audio_channel =
        support::make_channel<playback::AudioMsg>(std::nullopt);
    std::unique_ptr<ShellServices> services;
    // Declared last, so they go before the worker they show.
    std::unique_ptr<QQmlEngine> engine;
    qt::Globals globals;
    std::unique_ptr<QQuickWindow> window;
};

}  // namespace morvane::ui::shell::test
