// Clips on the timeline of the program's window, moved with the mouse, with
// the shell's handlers in front of the real edit and preview worker: the
// drag's one edit reaches the worker and the moved clip comes back in the
// projection where the pointer left it.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>

#include "live_worker.hpp"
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

class TimelineClipsEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_geometry_handlers(globals);

        // Titles (text), Main (video) and Music (audio), then three sticker
        // tracks made by solid colour drops, one after the other, each with a
        // clip at tick 200; the topmost gets a second clip at tick 0.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(QTest::qWaitFor([&] { return track_count() == 3; }, 20000));
        for (std::size_t made = 1; made <= 3; ++made) {
            worker->handle().send(msg::AddGenerated{"", red(), 200, 30, 0});
            ASSERT_TRUE(QTest::qWaitFor([&] { return track_count() == 3 + made; }, 20000));
        }
        top_sticker = sticker_rows().front();
        ASSERT_EQ(sticker_rows(), (std::vector<std::size_t>{top_sticker, top_sticker + 1, top_sticker + 2}));
        worker->handle().send(msg::AddGenerated{tracks()[top_sticker].id, red(), 0, 30, 0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clips_on(top_sticker) == 2; }, 20000));
        globals.app_state->set_close_pending(false);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 1100), window));
    }

    void TearDown() override { stop(); }

    const std::vector<Track>& tracks() const { return globals.editor_store->project().row().sequence.tracks; }
    std::size_t track_count() const { return tracks().size(); }
    std::vector<std::size_t> sticker_rows() const {
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < tracks().size(); ++row)
            if (tracks()[row].kind == TrackKind::Sticker) rows.push_back(row);
        return rows;
    }
    static models::Generator red() { return models::Generator(models::Generator::SolidColor{{200, 10, 10, 255}}); }
    std::size_t clips_on(std::size_t row) const { return row < tracks().size() ? tracks()[row].clips.size() : 0; }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::size_t top_sticker = 0;
};

TEST_F(TimelineClipsEndToEnd, DraggingAClipTwoRowsDownAnd50PxRightMovesItThere) {
    QQuickItem* loader = find_item(window->contentItem(), "timeline_panel");
    ASSERT_NE(loader, nullptr);
    QObject* panel = qvariant_cast<QObject*>(loader->property("item"));
    ASSERT_NE(panel, nullptr);
    QQuickItem* lane = repeated(panel, "lanes", static_cast<int>(top_sticker));
    ASSERT_NE(lane, nullptr);
    QQuickItem* clip = repeated(lane, "clips", 0);
    ASSERT_NE(clip, nullptr);
    const Clip dragged = tracks()[top_sticker].clips[0];
    ASSERT_EQ(dragged.timeline.start.value, 0);
    ASSERT_EQ(clip->property("clip_row").value<qt::ClipRow>().id().toStdString(), dragged.id);
    const std::string target_track = tracks()[top_sticker + 2].id;
    ASSERT_FLOAT_EQ(globals.timeline_store->zoom(), 3.0f);

    // Press in the clip's middle, away from its trim handles, and keep the
    // whole path clear of the lanes' auto-scroll bands.
    const QPoint from = clip->mapToScene(QPointF(clip->width() / 2, clip->height() / 2)).toPoint();
    const QPoint to = from + QPoint(50, 136);
    QQuickItem* lanes_box = qvariant_cast<QQuickItem*>(panel->property("lanes_box"));
    ASSERT_NE(lanes_box, nullptr);
    const QRectF band =
        lanes_box->mapRectToScene(QRectF(0, 0, lanes_box->width(), lanes_box->height())).adjusted(32, 32, -32, -32);
    ASSERT_TRUE(band.contains(from) && band.contains(to)) << "window too small for the drag";

    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(window.get(), from + (to - from) * step / 10);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);

    // Two rows down is the third sticker track; 50 px is 17 ticks at 3 px
    // per tick. Were the start and the row swapped, it would land at tick
    // 2 or more rows away.
    const auto landed = [&]() -> const Clip* {
        for (const Track& track : tracks()) {
            if (track.id != target_track) continue;
            for (const Clip& c : track.clips)
                if (c.id == dragged.id) return &c;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return landed() != nullptr; }, 20000));
    EXPECT_EQ(landed()->timeline.start.value, 17);
    EXPECT_EQ(landed()->timeline.duration.value, 30);
    EXPECT_EQ(globals.timeline_store->selection_ids(), QStringList{QString::fromStdString(dragged.id)});
}

}  // namespace
}  // namespace morvane::ui::shell
