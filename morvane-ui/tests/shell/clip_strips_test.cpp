// Clips on the timeline with the real strip worker and the shell's strip
// sink and tile service behind them: the tiles are gaps at first and the
// filmstrip frames and waveform pictures the worker made from generated
// media appear in the clips already on screen.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "morvane/tiles/strip_worker.hpp"
#include "morvane/tiles/tiles.hpp"
#include "morvane/ui/qt/clip_decorations.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "shell_test_support.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

std::filesystem::path fixture(const std::string& name) {
    const char* root = std::getenv("MORVANE_FIXTURES");
    return std::filesystem::path(root ? root : "fixtures") / "tiles" / name;
}

// Every strip tile shown under `root`.
void collect_tiles(QQuickItem* root, std::vector<qt::StripTileItem*>& found) {
    if (auto* tile = qobject_cast<qt::StripTileItem*>(root)) found.push_back(tile);
    for (QQuickItem* child : root->childItems()) collect_tiles(child, found);
}

Clip media_clip(const std::string& id, const std::string& media, std::int32_t duration) {
    Clip clip;
    clip.id = id;
    clip.name = id;
    clip.media_id = media;
    clip.timeline.start = {1, 30, 0};
    clip.timeline.duration = {1, 30, duration};
    clip.timeline_start = clip.timeline.start;
    clip.volume = 1.0f;
    return clip;
}

TEST(ClipStrips, WorkerTilesAppearInTheShownClips) {
    // Pixels are read back from the window, which every renderer can do.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    test::application();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    const qt::Globals globals = qt::globals_of(engine);
    globals.timeline_store->set_zoom(2);

    // The ramp's first second is black; the tracks are a light red, so a
    // dark body can only come from a delivered frame.
    Project project;
    project.sequence.fps_num = 30;
    project.sequence.fps_den = 1;
    Track video;
    video.id = "1";
    video.kind = TrackKind::Video;
    video.enabled = true;
    video.color = {230, 120, 120, 255};
    video.clips.push_back(media_clip("ramp", "7", 120));
    Track audio;
    audio.id = "2";
    audio.kind = TrackKind::Audio;
    audio.enabled = true;
    audio.color = {230, 120, 120, 255};
    audio.clips.push_back(media_clip("tone", "8", 60));
    project.sequence.tracks = {video, audio};
    globals.editor_store->set_project(qt::ProjectRow(std::move(project)));

    auto gate = std::make_shared<PostGate>();
    auto tiles = std::make_shared<tiles::StripTiles>();
    auto worker = tiles::StripWorker::spawn(std::make_shared<QtStripSink>(gate, globals.strip_backend, tiles));
    ASSERT_TRUE(worker.has_value()) << (worker ? "" : worker.error());
    worker->handle().register_media(7, fixture("ramp.mp4"));
    worker->handle().register_media(8, fixture("half.wav"));
    // Only the strip handlers are installed; the edit worker's end is idle.
    test::Recorder recorder;
    const ShellServices services{.worker = recorder.handle(), .strips = worker->handle(), .tiles = tiles};
    install_strip_handlers(globals, services);

    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Morvane
        Window {
            width: 900
            height: 300
            visible: true
            TimelinePanel {
                anchors.fill: parent
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);

    // Asked for, not delivered yet: every tile is a gap.
    std::vector<qt::StripTileItem*> shown;
    collect_tiles(window->contentItem(), shown);
    ASSERT_FALSE(shown.empty());
    for (const qt::StripTileItem* tile : shown) EXPECT_TRUE(tile->image().isNull());

    ASSERT_TRUE(test::wait_until([&] { return window->isExposed(); }));
    ASSERT_TRUE(test::wait_until([&] {
        shown.clear();
        collect_tiles(window->contentItem(), shown);
        if (shown.empty()) return false;
        for (const qt::StripTileItem* tile : shown) {
            if (tile->image().isNull()) return false;
        }
        return true;
    }));
    bool filmstrip = false;
    bool waveform = false;
    for (const qt::StripTileItem* tile : shown) {
        (tile->cover() ? filmstrip : waveform) = true;
        EXPECT_GT(tile->width(), 0);
    }
    EXPECT_TRUE(filmstrip);
    EXPECT_TRUE(waveform);

    // The filmstrip starts with the ramp's black first second.
    const qt::StripTileItem* film = nullptr;
    for (const qt::StripTileItem* tile : shown) {
        if (tile->cover()) film = tile;
    }
    ASSERT_NE(film, nullptr);
    const QPoint at = film->parentItem()->mapToScene(QPointF(10, 30)).toPoint();
    QImage picture;
    ASSERT_TRUE(test::wait_until([&] {
        picture = window->grabWindow();
        const QColor colour = picture.pixelColor(at * picture.devicePixelRatio());
        return colour.red() < 40 && colour.green() < 40 && colour.blue() < 40;
    })) << picture.pixelColor(at).name().toStdString()
        << " at " << at.x() << "," << at.y();
    gate->close();
}

}  // namespace
}  // namespace morvane::ui::shell
