#pragma once
// The real edit and preview worker behind the shell's sinks, with the
// services the shell's handlers take: what the end-to-end tests in a window
// start before they load their screen.

#include "morvane/support/channel.hpp"
#include "morvane/ui/audio/playback.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/ui/worker/worker.hpp"

#include <QQmlEngine>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace morvane::ui::shell::test {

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

    std::string start_worker(const qt::Globals& globals, const std::filesystem::path& dir,
                             std::shared_ptr<FileDialogs> file_dialogs) {
        engine::EngineConfig config;
        config.cache_dir = dir / "cache";
        preview_worker::WorkerSinks sinks{
            std::make_shared<QtUiSink>(gate, globals, std::make_shared<media::ThumbnailCache>()), nullptr, nullptr};
        auto spawned = preview_worker::PreviewWorker::spawn(
            config, std::move(sinks), preview_worker::WorkerPaths{dir / "autosave", dir / "recent.json"});
        if (!spawned) return spawned.error();
        worker.emplace(std::move(*spawned));
        services = std::make_unique<ShellServices>(ShellServices{
            .worker = worker->handle(),
            .audio = audio::AudioHandle(audio_channel.first, std::make_shared<audio::PlaybackShared>(), 0),
            .dialogs = std::move(file_dialogs)});
        return {};
    }

    std::shared_ptr<PostGate> gate = std::make_shared<PostGate>();
    std::optional<preview_worker::PreviewWorker> worker;
    std::pair<support::Sender<audio::AudioMsg>, support::Receiver<audio::AudioMsg>> audio_channel =
        support::make_channel<audio::AudioMsg>(std::nullopt);
    std::unique_ptr<ShellServices> services;
    // Declared last, so it goes before the worker it shows.
    std::unique_ptr<QQmlEngine> engine;
    qt::Globals globals;
};

}  // namespace morvane::ui::shell::test
