// A saved project closed to the launch screen and opened again from its
// recent list, many times over, in the program's window with the shell's
// handlers in front of the real edit and preview worker and the thumbnail
// and strip workers: every round trip shows the same project, listed once,
// and tears the editor and the launch screen down and up again while the
// workers' late posts still arrive.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "live_worker.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;
using test::worker_media;

namespace fs = std::filesystem;
namespace msg = worker::msg;

class ReopenEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        const fs::path video = worker_media("av.mp4");
        const fs::path sound = worker_media("tone.wav");
        ASSERT_TRUE(fs::is_regular_file(video)) << "MORVANE_FIXTURES has no worker/av.mp4";
        ASSERT_TRUE(fs::is_regular_file(sound)) << "MORVANE_FIXTURES has no worker/tone.wav";
        make_engine();
        qt::install_pictures(*engine);

        ASSERT_EQ(start_media_workers(), "");
        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);
        install_inspector_handlers(globals, *services);
        install_strip_handlers(globals, *services);
        install_geometry_handlers(globals);
        fill_catalogues(globals);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1400, 900), window));

        // A new project with a video clip over a sound clip, saved: the
        // save puts it at the top of the recent list.
        globals.editor_store->on_new_requested();
        ASSERT_TRUE(wait_for([&] { return !globals.app_state->close_pending(); }));
        worker->handle().send(msg::Import{video});
        worker->handle().send(msg::Import{sound});
        ASSERT_TRUE(wait_for([&] { return project().media.size() == 2; }));
        worker->handle().send(msg::AddClip{project().media.at(0).id, "", 0, 0, false});
        ASSERT_TRUE(wait_for([&] { return clip_count() == 1; }));
        worker->handle().send(msg::AddClip{project().media.at(1).id, "", 0, 0, false});
        ASSERT_TRUE(wait_for([&] { return clip_count() == 2; }));
        tracks = project().sequence.tracks.size();
        worker->handle().send(msg::SaveProject{dir() / "reopened.morvane"});
        ASSERT_TRUE(wait_for([&] { return globals.editor_store->has_path() && !globals.editor_store->dirty(); }));
    }

    void TearDown() override { stop(); }

    Project project() const { return globals.editor_store->project().row(); }

    // The shown screen's item, or null while its loader is inactive.
    QQuickItem* screen(const char* loader_name) const {
        QQuickItem* loader = find_item(window->contentItem(), loader_name);
        return loader == nullptr ? nullptr : qvariant_cast<QQuickItem*>(loader->property("item"));
    }
    // The first row's name on the launch screen, or null before it shows.
    QQuickItem* first_recent_name() const {
        QQuickItem* launch = screen("launch_screen");
        QQuickItem* list = launch == nullptr ? nullptr : find_item(launch, "recent_list");
        return list == nullptr ? nullptr : find_item(list, "name");
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::size_t tracks = 0;
};

TEST_F(ReopenEndToEnd, ClosingAndReopeningFromTheRecentListShowsTheSameProjectEveryTime) {
    const fs::path saved = dir() / "reopened.morvane";
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The window's close button: one sweep, then the launch screen.
        request_close(globals.app_state, worker->handle(), [] { FAIL() << "quit while a project was shown"; });
        ASSERT_TRUE(wait_for([&] { return screen("launch_screen") != nullptr; }));
        EXPECT_EQ(screen("main_editor_view"), nullptr);
        ASSERT_TRUE(wait_for([&] {
            QQuickItem* name = first_recent_name();
            return name != nullptr && name->isVisible() && name->property("text").toString() == "reopened";
        }));
        ASSERT_EQ(globals.editor_store->recent_projects()->count(), 1);

        const int epoch = globals.editor_store->session_epoch();
        QQuickItem* name = first_recent_name();
        const QPoint at = name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint();
        QTest::mouseMove(window.get(), at);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(wait_for([&] { return globals.editor_store->session_epoch() != epoch; }));
        ASSERT_TRUE(wait_for([&] { return screen("main_editor_view") != nullptr; }));
        EXPECT_EQ(screen("launch_screen"), nullptr);
        EXPECT_FALSE(globals.app_state->close_pending());
        EXPECT_EQ(globals.editor_store->project_name(), "reopened");
        EXPECT_EQ(globals.editor_store->project_path().toStdString(), saved.string());
        EXPECT_FALSE(globals.editor_store->dirty());
        EXPECT_EQ(project().sequence.tracks.size(), tracks);
        EXPECT_EQ(clip_count(), 2u);
        EXPECT_EQ(project().media.size(), 2u);
    }
}

}  // namespace
}  // namespace morvane::ui::shell
