// The visual clip inspector in the program's window, with the shell's
// handlers in front of the real edit and preview worker: a blur picked in
// the library's Effects grid lands on the selected video clip and shows as a
// row in the inspector; a radius typed into that row comes back from the
// worker in the republished clip, and "Remove" takes the effect off again.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "live_worker.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

// Drives the real window with simulated mouse and key events and judges the outcome from the
// project held in the editor store, not only from what the window shows. The fixture first builds
// up a project, a media file and one clip on a video track by messages to the worker, then shows
// the window and selects that clip. The test then adds, tunes and removes one effect. Each edit is
// answered asynchronously, so a step polls for its result before the next one relies on it.
Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;
using test::worker_media;

namespace msg = worker::msg;

// The engine, window, store globals and worker used below come from LiveWorker; this class adds
// only the clip under test and helpers to reach items.
class VisualInspectorEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        const std::filesystem::path video = worker_media("av.mp4");
        ASSERT_TRUE(std::filesystem::is_regular_file(video)) << "MORVANE_FIXTURES has no worker/av.mp4";
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);
        install_inspector_handlers(globals, *services);
        fill_catalogues(globals);

        // Each message needs the result of the one before: the import needs an open project, and
        // AddClip needs the media and track ids read back from the store. Sending them without the
        // waits would leave those ids unavailable.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tracks().empty(); }, 20000));
        worker->handle().send(msg::Import{video});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !project().media.empty(); }, 20000));
        // An empty video_track means none found yet, so the first video track wins and later ones
        // are passed over.
        for (const Track& track : tracks())
            if (track.kind == TrackKind::Video && video_track.empty()) video_track = track.id;
        ASSERT_FALSE(video_track.empty());
        worker->handle().send(msg::AddClip{project().media.front().id, video_track, 0, 0, false});
        ASSERT_TRUE(QTest::qWaitFor([&] { return video_clip() != nullptr; }, 20000));
        clip_id = video_clip()->id;
        // Starting from no effects is what lets the test take a count of one as proof that its own
        // click added the blur.
        ASSERT_TRUE(video_clip()->effects.empty());
        globals.app_state->set_close_pending(false);

        // A fatal failure inside a helper only returns from that helper; the wrapper makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
        const QString clip = QString::fromStdString(clip_id);
        globals.timeline_store->apply_selection(qt::SelectionUpdate{{clip}, clip, QString::fromStdString(video_track)});
    }

    // GoogleTest runs this even after a fatal failure in SetUp, so stop() can be reached with the
    // setup half done.
    void TearDown() override { stop(); }

    const Project& project() const { return globals.editor_store->project().row(); }
    const std::vector<Track>& tracks() const { return project().sequence.tracks; }
    // Looks the clip up anew on each call, null while the track is missing or has no clips. Call
    // it again after a wait instead of keeping the pointer, since edits arrive as a republished
    // project.
    const Clip* video_clip() const {
        for (const Track& track : tracks())
            if (track.id == video_track && !track.clips.empty()) return &track.clips.front();
        return nullptr;
    }
    QQuickItem* root() const { return window->contentItem(); }

    void click(QQuickItem* item) {
        // A new item can exist before layout has given it a size, and its centre would then be
        // wrong.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item->isVisible() && item->width() > 0; }, 5000));
        // An item of 40 by 20 at scene position (100, 200) is clicked at (120, 210).
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }

    // Scrolls the scroll area holding `item` until the item shows whole
    // inside it, as a user scrolls down to a section.
    void scroll_into_view(QQuickItem* item) {
        QQuickItem* area = item->parentItem();
        while (area != nullptr && !area->inherits("QQuickFlickable")) area = area->parentItem();
        ASSERT_NE(area, nullptr);
        auto* content = qvariant_cast<QQuickItem*>(area->property("contentItem"));
        ASSERT_NE(content, nullptr);
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        // The floor of zero covers content shorter than the area, and keeps the upper bound of the
        // clamp from falling below the lower one.
        const qreal most = std::max(area->property("contentHeight").toReal() - area->height(), 0.0);
        // Leaves 16 pixels above the item where the range allows. With content 1500 high in an
        // area of 900, most is 600: a top of 300 scrolls to 284, a top of 700 stops at 600.
        area->setProperty("contentY", std::clamp(top - 16, 0.0, most));
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        // The area's rectangle is taken once because it stays put, while the item's is mapped on
        // every poll because it moves with the content.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return shown.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))); }, 5000))
            << item->objectName().toStdString();
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::string video_track, clip_id;
};

TEST_F(VisualInspectorEndToEnd, BlurFromTheEffectsGridIsTunedAndRemovedInItsRow) {
    QQuickItem* hint = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (hint = find_item(root(), "effects_hint")) != nullptr; }, 20000));
    EXPECT_TRUE(hint->isVisible());

    // The library's Effects category, then its first tile: Gaussian Blur.
    QQuickItem* effects_tab =
        find_item(root(), [](QQuickItem* item) { return item->property("key").toString() == "effects"; });
    ASSERT_NE(effects_tab, nullptr);
    click(effects_tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find_item(root(), "effects_grid") != nullptr; }, 5000));
    QQuickItem* tile = nullptr;
    // The grid is searched again on each poll, so tiles created after the grid itself are still
    // found.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (tile = find_item(find_item(root(), "effects_grid"), "touch_area")) != nullptr; }, 5000));
    click(tile);

    ASSERT_TRUE(QTest::qWaitFor([&] { return video_clip()->effects.size() == 1; }, 20000));
    ASSERT_EQ(video_clip()->effects.front().id, "gaussian_blur");
    QQuickItem* name = nullptr;
    // The store changes before the row need exist, so the window gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = find_item(root(), "effect_name")) != nullptr; }, 5000));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Gaussian Blur"));
    EXPECT_FALSE(find_item(root(), "effects_hint")->isVisible());

    // A typed radius is one edit of the effect's parameter.
    QQuickItem* section = find_item(root(), "effects_section");
    // Later lookups start from this section, so fields of the same name elsewhere in the inspector
    // cannot match.
    ASSERT_NE(section, nullptr);
    QQuickItem* box = find_item(section, "value_box");
    ASSERT_NE(box, nullptr);
    // Transform and crop come first: the effects lie below the fold.
    scroll_into_view(box);
    click(box);
    QQuickItem* input = find_item(section, "value_input");
    // Key events go to the window's focused item, so typing before the field has focus would lose
    // the digits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasActiveFocus(); }, 5000));
    // Selecting the old text makes the typed digits replace it; otherwise 2 and 0 would be added
    // to the number already there.
    QMetaObject::invokeMethod(input, "selectAll");
    QTest::keyClick(window.get(), '2');
    QTest::keyClick(window.get(), '0');
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Read anew on every poll, and checked for empty before front(). Comparing floats
            // exactly works here because 20 has an exact float value.
            const auto& params = video_clip()->effects.front().params;
            return !params.empty() && params.front().value == 20.0f;
        },
        20000));
    EXPECT_EQ(video_clip()->effects.front().params.front().param, "radius");
    EXPECT_EQ(find_item(section, "value_input")->property("text").toString(), QStringLiteral("20"));

    click(find_item(section, "remove_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return video_clip()->effects.empty(); }, 20000));
    // The hint is hidden and shown again, not destroyed, which is why it can be looked up and
    // asked for its visibility in both states.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find_item(root(), "effects_hint")->isVisible(); }, 5000));
}

}  // namespace
}  // namespace morvane::ui::shell
