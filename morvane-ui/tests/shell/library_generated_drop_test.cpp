// Generated tiles of the library dragged with the mouse, with the shell's
// editing and drop handlers in front of the real edit and preview worker: the
// drag the tile announces becomes a clip of the right kind and length.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "live_worker.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/ui/worker/worker.hpp"
#include "shell_test_support.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

namespace msg = preview_worker::msg;

QQuickItem* find_item(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

// The tile of `key` among the shown grid's tiles.
QQuickItem* find_tile(QQuickItem* root, const QString& key) {
    if (root->property("generator_key").toString() == key) return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = find_tile(child, key)) return found;
    }
    return nullptr;
}

class GeneratedDrop : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        test::application();
        ASSERT_TRUE(files.isValid());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        globals = qt::globals_of(*engine);
        qt::install_pictures(*engine);

        ASSERT_EQ(start_worker(globals, dir(), std::make_shared<test::ScriptedDialogs>()), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);

        // A text, a video and an audio track.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sequence().tracks.empty(); }, 20000));
    }

    void TearDown() override {
        window.reset();
        engine.reset();
        services.reset();
        if (worker) worker->shutdown();
        gate->close();
    }

    // The library showing `category` beside a drop area. The drop area
    // stands in for the timeline's lanes: when the drag ends over it, it
    // asks where the item lands on track row `row` at tick 0 and reports
    // the drop as the timeline does.
    void show_library(const QString& category, int row) {
        QQmlComponent component(engine.get());
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Morvane
            Window {
                width: 800
                height: 400
                visible: true
                Component.onCompleted: LibraryState.active_category = "%1"
                LibraryPanel {
                    width: 400
                    height: 400
                    tabs: [{ label: "Text", key: "text" }, { label: "Stickers", key: "stickers" }]
                }
                Item {
                    id: lanes
                    x: 400
                    width: 400
                    height: 400
                }
                Connections {
                    target: AppState
                    function onLibrary_drag_activeChanged() {
                        const at = lanes.mapFromItem(null, AppState.drag_pointer_x, AppState.drag_pointer_y);
                        if (AppState.library_drag_active || !lanes.contains(at))
                            return;
                        const seq = EditorStore.project.sequence;
                        const spot = DragBackend.resolve_library_drop(seq, AppState.drag_kind,
                                                                      AppState.drag_duration_ticks, 0, %2,
                                                                      0, 0, false);
                        EditorStore.on_generated_dropped(AppState.drag_item, spot.track_id, spot.new_start,
                                                         AppState.drag_duration_ticks, spot.track_index);
                    }
                }
            })")
                              .arg(category)
                              .arg(row)
                              .toUtf8(),
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Presses the tile, drags it to the drop area in steps and lets go.
    void drag_tile(const QString& key, QPoint to) {
        QQuickItem* tile = find_tile(window->contentItem(), key);
        ASSERT_NE(tile, nullptr) << key.toStdString();
        const QPoint from = tile->mapToScene(QPointF(50, 40)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(window.get(), from + (to - from) * step / 4);
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, to);
    }

    Sequence sequence() const { return globals.editor_store->project().row().sequence; }

    std::optional<Clip> generated(const std::string& kind, TrackKind* track_kind = nullptr) const {
        for (const Track& track : sequence().tracks) {
            for (const Clip& clip : track.clips) {
                if (clip.generator_kind != kind) continue;
                if (track_kind != nullptr) *track_kind = track.kind;
                return clip;
            }
        }
        return std::nullopt;
    }

    std::filesystem::path dir() const { return std::filesystem::path(files.path().toStdString()); }

    QTemporaryDir files;
    std::unique_ptr<QQmlEngine> engine;
    qt::Globals globals;
    std::unique_ptr<QQuickWindow> window;
};

TEST_F(GeneratedDrop, TextPresetBecomesATitleOnTheTextTrack) {
    const Sequence before = sequence();
    int text_row = 0;
    while (text_row < static_cast<int>(before.tracks.size()) && before.tracks[text_row].kind != TrackKind::Text)
        ++text_row;
    ASSERT_LT(text_row, static_cast<int>(before.tracks.size()));
    show_library(QStringLiteral("text"), text_row);
    drag_tile(QStringLiteral("text"), QPoint(600, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated("text").has_value(); }, 20000));

    TrackKind kind = TrackKind::Video;
    const Clip clip = *generated("text", &kind);
    // On the text track that was there.
    EXPECT_EQ(kind, TrackKind::Text);
    EXPECT_EQ(sequence().tracks[text_row].clips.size(), before.tracks[text_row].clips.size() + 1);
    EXPECT_EQ(clip.text, "Title");
    EXPECT_EQ(clip.timeline.start.value, 0);
    // Three seconds at the project's rate.
    const double ticks = 3.0 * before.fps_num / before.fps_den;
    EXPECT_EQ(clip.timeline.duration.value, static_cast<std::int64_t>(ticks + 0.5));
    EXPECT_EQ(sequence().tracks.size(), before.tracks.size());
}

TEST_F(GeneratedDrop, EllipseNeedsAStickerTrackAndGetsANewOne) {
    show_library(QStringLiteral("stickers"), 0);
    const Sequence before = sequence();
    drag_tile(QStringLiteral("ellipse"), QPoint(600, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated("ellipse").has_value(); }, 20000));

    TrackKind kind = TrackKind::Video;
    const Clip clip = *generated("ellipse", &kind);
    EXPECT_EQ(kind, TrackKind::Sticker);
    EXPECT_EQ(clip.shape_width, 200.0f);
    EXPECT_EQ(clip.shape_height, 200.0f);
    const double ticks = 5.0 * before.fps_num / before.fps_den;
    EXPECT_EQ(clip.timeline.duration.value, static_cast<std::int64_t>(ticks + 0.5));
    EXPECT_EQ(sequence().tracks.size(), before.tracks.size() + 1);
}

TEST_F(GeneratedDrop, ReleaseOutsideTheDropAreaAddsNothing) {
    show_library(QStringLiteral("stickers"), 0);
    drag_tile(QStringLiteral("solid"), QPoint(300, 300));
    // A later drop that does land proves the worker had the chance.
    drag_tile(QStringLiteral("rect"), QPoint(600, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated("rect").has_value(); }, 20000));
    EXPECT_FALSE(generated("solid").has_value());
}

}  // namespace
}  // namespace morvane::ui::shell
