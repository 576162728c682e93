// Run: publish_bench [edits]   (under a display: xvfb-run -a -s '-screen 0 1920x1080x24')
//
// What one edit of a 500-clip project costs the user before they see it:
// the worker's publish (the playback mixer's snapshot, the generated clips'
// sizes, the missing-media check and the project's copy, posted through the
// program's own interface sink), the interface thread rebuilding the rows
// and the editor store from it, and the next frame of a window showing the
// timeline panel at 1600 x 400 (a real GL window: run it under xvfb-run).
// The engine is the real one on its own thread, and each round is one clip
// move followed by the publish, as the worker's handlers do; the next edit
// waits for the frame, so the times are latencies, not throughput.

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include "morvane/engine/engine.hpp"
#include "morvane/playback/snapshot.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/edit.hpp"
#include "support/generated_project.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace fs = std::filesystem;
namespace qt = morvane::ui::qt;
namespace shell = morvane::ui::shell;
namespace worker = morvane::worker;
namespace models = morvane::models;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kScene[] = R"(
import QtQuick
import Morvane

Window {
    width: 1600
    height: 400
    visible: true

    TimelinePanel {
        width: 1600
        height: 400
    }
}
)";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Summary {
    double mean = 0, p50 = 0, p95 = 0, max = 0;
};

Summary summary(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    s.p50 = values[values.size() / 2];
    s.p95 = values[values.size() * 95 / 100];
    s.max = values.back();
    return s;
}

// The playback mixer's side of a publish: the snapshot is built on the
// worker's thread as the program's sink builds it; the mixer is not running.
class SnapshotSink final : public worker::AudioSink {
public:
    void publish_snapshot(const models::Project& project) override {
        last_ = morvane::playback::AudioSnapshot::from_project(project);
    }

private:
    std::optional<morvane::playback::AudioSnapshot> last_;
};

// One round's times: the worker's publish starts (its edit is already
// applied), returns, the interface thread has applied it, the frame is shown.
struct Round {
    Clock::time_point start, published, applied, shown;
};

}  // namespace

int main(int argc, char** argv) {
    const int edits = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 40;
    QGuiApplication app(argc, argv);
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&qml);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/Publish.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (window == nullptr) {
        std::fprintf(stderr, "publish_bench: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    const qt::Globals g = qt::globals_of(qml);
    // The timeline's questions answered as the program answers them.
    morvane::ui::shell::install_geometry_handlers(g);
    g.timeline_store->set_zoom(3.0f);

    // The media files exist, so the missing-media check finds them as it
    // would in a real project.
    const fs::path dir = fs::temp_directory_path() / ("morvane_publish_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "media");
    for (int m = 0; m < morvane::bench::kMedia; ++m)
        std::ofstream(dir / "media" / ("take_" + std::to_string(m) + ".mp4")) << "x";

    const auto gate = shell::PostGate::for_application();
    const worker::WorkerSinks sinks{std::make_shared<shell::QtUiSink>(gate, g, nullptr),
                                    std::make_shared<SnapshotSink>(), nullptr};

    std::vector<Round> rounds(static_cast<std::size_t>(edits) + 1);
    std::mutex mutex;
    std::condition_variable next;
    int allowed = 0;  // rounds the worker may start
    bool failed = false;
    std::size_t current = 0;

    // Every round: the worker edits and publishes, then posts a marker that
    // runs after the projection's closure; the marker asks for a frame, and
    // the frame lets the worker go on. Round 0 only warms up.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (rounds[current].applied == Clock::time_point{} || rounds[current].shown != Clock::time_point{}) return;
        rounds[current].shown = Clock::now();
        if (current + 1 == rounds.size()) {
            app.exit(0);
            return;
        }
        std::lock_guard lock(mutex);
        ++current;
        ++allowed;
        next.notify_one();
    });

    std::thread edit_thread([&] {
        morvane::engine::EngineConfig config;
        config.cache_dir = dir / "cache";
        auto engine = morvane::engine::Engine::create(config);
        if (!engine) {
            std::fprintf(stderr, "publish_bench: no engine: %s\n", engine.error().message().c_str());
            std::lock_guard lock(mutex);
            failed = true;
            (void)gate->post([&] { app.exit(1); });
            return;
        }
        engine->reset_project(morvane::bench::generated_project(dir / "media"));
        // The edit: the first title moves one tick right and back again,
        // into the gap before the next one, so every round changes the
        // project the same way.
        const models::Track* titles = nullptr;
        for (const models::Track* t : engine->project().timeline.tracks_ordered())
            if (t->kind == models::TrackKind::Text) titles = t;
        const models::ClipId clip = titles->clips.begin()->first;
        const models::TrackId track_id = titles->id;
        const models::RationalTime home = titles->clips.begin()->second.timeline.start;

        for (std::size_t i = 0; i < rounds.size(); ++i) {
            {
                std::unique_lock lock(mutex);
                next.wait(lock, [&] { return allowed >= static_cast<int>(i) || failed; });
            }
            const models::RationalTime to{home.value + static_cast<std::int64_t>(i % 2), home.rate};
            (void)engine->apply(morvane::commands::EditCommand::MoveClip{clip, track_id, to});
            Round& round = rounds[i];
            round.start = Clock::now();
            worker::publish_projection(*engine, sinks);
            round.published = Clock::now();
            (void)gate->post([&round, window] {
                round.applied = Clock::now();
                window->update();
            });
        }
    });

    const int result = QGuiApplication::exec();
    edit_thread.join();
    fs::remove_all(dir);
    if (result != 0) return result;

    std::vector<double> publish, apply, total;
    for (std::size_t i = 1; i < rounds.size(); ++i) {
        publish.push_back(ms(rounds[i].published - rounds[i].start));
        apply.push_back(ms(rounds[i].applied - rounds[i].published));
        total.push_back(ms(rounds[i].shown - rounds[i].start));
    }
    std::printf("500 clips, %d edits, timeline panel 1600x400\n", edits);
    std::printf("%-32s %9s %9s %9s %9s\n", "", "mean ms", "p50 ms", "p95 ms", "max ms");
    const auto line = [](const char* name, const Summary& s) {
        std::printf("%-32s %9.2f %9.2f %9.2f %9.2f\n", name, s.mean, s.p50, s.p95, s.max);
    };
    line("worker publish", summary(publish));
    line("rows and stores on the UI thread", summary(apply));
    line("publish to frame shown", summary(total));
    return 0;
}
