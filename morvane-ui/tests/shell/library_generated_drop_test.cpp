// Generated tiles dragged with the mouse from the window's library onto its
// timeline, with the shell's editing and drop handlers in front of the real
// edit and preview worker: the drag the tile announces becomes a clip of the
// right kind and length where the timeline resolved the drop.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "live_worker.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;
using test::repeated;

namespace msg = worker::msg;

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
        make_engine();
        qt::install_pictures(*engine);

        ASSERT_EQ(start_worker(globals, dir(), std::make_shared<test::ScriptedDialogs>()), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);

        // A text, a video and an audio track.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sequence().tracks.empty(); }, 20000));
        globals.app_state->set_close_pending(false);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
    }

    void TearDown() override {
        stop();
        gate->close();
    }

    // The window's library showing `category`.
    void show_library(const QString& category) {
        QQmlComponent component(engine.get());
        component.setData(QStringLiteral("import QtQml\nimport Morvane\n"
                                         "QtObject { Component.onCompleted: LibraryState.active_category = \"%1\" }")
                              .arg(category)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> switcher(component.create());
        ASSERT_NE(switcher, nullptr) << component.errorString().toStdString();
        const QString key = category == QLatin1String("text") ? QStringLiteral("text") : QStringLiteral("rect");
        ASSERT_TRUE(QTest::qWaitFor([&] { return find_tile(window->contentItem(), key) != nullptr; }, 5000));
    }

    // A point in the timeline's lane of track row `row`, `x` pixels into it.
    QPoint lane_point(int row, qreal x) {
        QQuickItem* loader = find_item(window->contentItem(), "timeline_panel");
        if (loader == nullptr) return {};
        QObject* panel = qvariant_cast<QObject*>(loader->property("item"));
        if (panel == nullptr) return {};
        QQuickItem* lane = repeated(panel, "lanes", row);
        if (lane == nullptr) return {};
        return lane->mapToScene(QPointF(x, lane->height() / 2)).toPoint();
    }

    // Presses the tile, drags it to `to` in steps and lets go.
    void drag_tile(const QString& key, QPoint to) {
        ASSERT_FALSE(to.isNull());
        QQuickItem* tile = find_tile(window->contentItem(), key);
        ASSERT_NE(tile, nullptr) << key.toStdString();
        const QPoint from = tile->mapToScene(QPointF(50, 40)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(window.get(), from + (to - from) * step / 8);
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
};

TEST_F(GeneratedDrop, TextPresetBecomesATitleOnTheTextTrack) {
    const Sequence before = sequence();
    int text_row = 0;
    while (text_row < static_cast<int>(before.tracks.size()) && before.tracks[text_row].kind != TrackKind::Text)
        ++text_row;
    ASSERT_LT(text_row, static_cast<int>(before.tracks.size()));
    show_library(QStringLiteral("text"));
    // The lane's first pixel is tick 0 at any zoom.
    drag_tile(QStringLiteral("text"), lane_point(text_row, 1));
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
    show_library(QStringLiteral("stickers"));
    const Sequence before = sequence();
    // Row 0 is no sticker track: a shape cannot go there.
    ASSERT_NE(before.tracks[0].kind, TrackKind::Sticker);
    drag_tile(QStringLiteral("ellipse"), lane_point(0, 40));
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
    show_library(QStringLiteral("stickers"));
    // Let go over the library itself.
    QQuickItem* rect_tile = find_tile(window->contentItem(), QStringLiteral("rect"));
    ASSERT_NE(rect_tile, nullptr);
    drag_tile(QStringLiteral("solid"), rect_tile->mapToScene(QPointF(60, 30)).toPoint());
    // A later drop that does land proves the worker had the chance.
    drag_tile(QStringLiteral("rect"), lane_point(0, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return generated("rect").has_value(); }, 20000));
    EXPECT_FALSE(generated("solid").has_value());
}

}  // namespace
}  // namespace morvane::ui::shell
