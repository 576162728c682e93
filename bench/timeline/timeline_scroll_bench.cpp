// Frame time of the timeline column while it scrolls and zooms: an empty
// timeline beside 500 clips on four tracks, at 1600 x 400 in a real window
// drawn by the renderer the program picks (run it under xvfb-run). Each
// frame moves the view one step; the time between swapped frames is what
// the user would feel. It also checks
// that a scroll or zoom keeps the same clip delegates (none is rebuilt).
//
// Run: timeline_scroll_bench [CASE] (only the cases whose name contains CASE)

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "morvane/interface/geometry/ruler.hpp"
#include "morvane/interface/geometry/timecode.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/scene_graph_backend.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace qt = morvane::ui::qt;
namespace geo = morvane::ui::geometry;

namespace {

constexpr int kFrames = 300;

// The column in a window, with one step function per motion: a scroll that
// sweeps across the content and back, and a zoom that breathes between two
// levels about the middle of the view.
constexpr char kScene[] = R"(
import QtQuick
import Morvane

Window {
    width: 1600
    height: 400
    visible: true

    property alias panel: panel

    function step(kind, i) {
        if (kind === 0) {
            const span = -panel.min_scroll_x;
            const t = (i % 120) / 120;
            TimelineViewState.scroll_x = -span * (t < 0.5 ? 2 * t : 2 - 2 * t);
        } else {
            const z = 3 * Math.pow(2, Math.sin(i / 20));
            TimelineActions.set_zoom_anchored(z, 2000);
        }
    }

    // The clip item of the last clip on the first track, if any.
    function probe() {
        const lane = panel.lanes.itemAt(0);
        return lane && lane.clips.count > 0 ? lane.clips.itemAt(lane.clips.count - 1) : null;
    }

    TimelinePanel {
        id: panel

        width: 1600
        height: 400
    }
}
)";

morvane::ui::Project project_with(int clips_per_track) {
    morvane::ui::Project project;
    project.sequence.fps_num = 30;
    project.sequence.fps_den = 1;
    for (int t = 0; t < 4; ++t) {
        morvane::ui::Track track;
        track.id = std::to_string(t + 1);
        track.name = "Track " + track.id;
        track.enabled = true;
        track.color = {80, static_cast<std::uint8_t>(90 + 30 * t), 200, 255};
        for (int c = 0; c < clips_per_track; ++c) {
            morvane::ui::Clip clip;
            clip.id = track.id + "-" + std::to_string(c);
            clip.name = "Clip " + clip.id;
            clip.timeline.start = {1, 30, c * 40 + t * 7};
            clip.timeline.duration = {1, 30, 30};
            clip.timeline_start = clip.timeline.start;
            clip.volume = 1.0f;  // at unity gain, as a clip is imported
            track.clips.push_back(std::move(clip));
        }
        project.sequence.tracks.push_back(std::move(track));
    }
    return project;
}

struct Stats {
    double mean_ms = 0, p50_ms = 0, p95_ms = 0, max_ms = 0;
    bool same_delegates = true;
};

// Runs kFrames steps of one motion and times the gaps between swapped frames.
Stats run(QGuiApplication& app, QQuickWindow& window, int kind) {
    std::vector<double> gaps;
    QElapsedTimer clock;
    int frame = 0;
    QVariant before;
    QMetaObject::invokeMethod(&window, "probe", Q_RETURN_ARG(QVariant, before));
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (frame > 0) gaps.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        ++frame;
        if (frame > kFrames) {
            app.exit(0);
            return;
        }
        QMetaObject::invokeMethod(&window, "step", Q_ARG(QVariant, kind), Q_ARG(QVariant, frame));
        window.update();
    });
    window.update();
    app.exec();
    QObject::disconnect(connection);
    QVariant after;
    QMetaObject::invokeMethod(&window, "probe", Q_RETURN_ARG(QVariant, after));

    Stats s;
    s.same_delegates = before.value<QObject*>() == after.value<QObject*>();
    if (gaps.empty()) return s;
    std::sort(gaps.begin(), gaps.end());
    s.mean_ms = std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
    s.p50_ms = gaps[gaps.size() / 2];
    s.p95_ms = gaps[gaps.size() * 95 / 100];
    s.max_ms = gaps.back();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The renderer the program would choose on this machine.
    const qt::SceneGraphChoice renderer = qt::choose_scene_graph_backend();
    std::printf("window renderer: %s\n", renderer.from_environment ? "chosen by the environment"
                                         : renderer.software       ? "software"
                                                                   : "OpenGL");
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/TimelineScroll.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (window == nullptr) {
        std::fprintf(stderr, "timeline_scroll_bench: %s\n", qPrintable(component.errorString()));
        return 1;
    }

    // The questions the column asks, answered as the shell answers them.
    const qt::Globals g = qt::globals_of(engine);
    g.timeline_lib->on_sequence_duration([](const qt::SequenceRow& seq) {
        const auto d = geo::sequence_duration(seq.row());
        return qt::SequenceDuration{d.rate_den, d.rate_num, d.ticks};
    });
    g.ruler_backend->on_ticks([](float origin_x, float width, float zoom, int rate_num, int rate_den) {
        QList<qt::RulerTick> marks;
        for (const auto& mark : geo::ticks_model(origin_x, width, zoom, rate_num, rate_den))
            marks.push_back({QString::fromStdString(mark.label), mark.x, mark.major});
        return marks;
    });

    struct Case {
        const char* name;
        int clips_per_track;
        int kind;
    };
    const Case cases[] = {{"scroll, no clips", 0, 0},
                          {"scroll, 500 clips", 125, 0},
                          {"zoom, no clips", 0, 1},
                          {"zoom, 500 clips", 125, 1}};
    std::printf("%-20s %9s %9s %9s %9s  %s\n", "case (1600x400)", "mean ms", "p50 ms", "p95 ms", "max ms",
                "delegates kept");
    // An argument runs only the cases whose name contains it (for profiling one).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only)) continue;
        g.timeline_store->set_zoom(3.0f);
        g.editor_store->set_project(qt::ProjectRow(project_with(c.clips_per_track)));
        const Stats s = run(app, *window, c.kind);
        std::printf("%-20s %9.2f %9.2f %9.2f %9.2f  %s\n", c.name, s.mean_ms, s.p50_ms, s.p95_ms, s.max_ms,
                    c.clips_per_track == 0 ? "-" : (s.same_delegates ? "yes" : "NO"));
    }
    return 0;
}
