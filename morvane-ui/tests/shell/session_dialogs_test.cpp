// The relink and confirm-delete dialogs in the program's window, clicked with
// the mouse, with the shell's handlers in front of the real edit and preview
// worker: a project whose footage moved opens with the relink dialog, a
// folder relink brings the picture back and closes it, and a confirmed
// removal takes the media and its clip away as one undo step.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>

#include "live_worker.hpp"
#include "morvane/support/test/files.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

namespace fs = std::filesystem;
namespace msg = worker::msg;

// The middle of the frame is clearly red.
bool red_in_the_middle(const QImage& frame) {
    if (frame.isNull()) return false;
    const QColor c = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

class SessionDialogsEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        ASSERT_EQ(start_worker(globals, dir(), dialogs), "");
        install_editing_handlers(globals, *services);

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1000, 700), window));

        // One second of red footage as the only clip of a saved project.
        fs::create_directories(dir() / "footage");
        const std::string made = support::test::command_output(
            "ffmpeg -v error -f lavfi -i color=c=red:s=320x240:r=30:d=1 -c:v libx264 -pix_fmt yuv420p '" +
            (dir() / "footage" / "red.mp4").string() + "' && echo made");
        ASSERT_EQ(made, "made\n");
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(wait_for([&] { return globals.editor_store->project().row().sequence.tracks.size() == 3; }));
        worker->handle().send(msg::Import{dir() / "footage" / "red.mp4"});
        ASSERT_TRUE(wait_for([&] { return globals.editor_store->project().row().media.size() == 1; }));
        media_id = globals.editor_store->project().row().media.front().id;
        worker->handle().send(msg::AddClip{media_id, "11", 0, 0, false});
        ASSERT_TRUE(wait_for([&] { return clip_count() == 1; }));
        worker->handle().send(msg::SaveProject{dir() / "moved.morvane"});
        ASSERT_TRUE(wait_for([&] { return globals.editor_store->has_path(); }));
        ASSERT_FALSE(globals.app_state->relink_dialog_open());
    }

    void TearDown() override { stop(); }

    QQuickItem* dialog(const char* loader_name) const {
        QQuickItem* loader = find_item(window->contentItem(), loader_name);
        return loader == nullptr ? nullptr : qvariant_cast<QQuickItem*>(loader->property("item"));
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::string media_id;
};

TEST_F(SessionDialogsEndToEnd, OpeningAProjectWhoseFootageMovedAndRelinkingTheFolderBringsThePictureBack) {
    worker->handle().send(msg::RenderFrame{0});
    ASSERT_TRUE(wait_for([&] { return red_in_the_middle(globals.preview_store->frame()); }));
    // The render's later posts land before the frame is cleared, so a busy
    // machine cannot bring the old picture back after the reopening.
    QTest::qWait(300);
    fs::rename(dir() / "footage", dir() / "elsewhere");
    const int epoch = globals.editor_store->session_epoch();
    globals.preview_store->set_frame(QImage());
    worker->handle().send(msg::OpenProject{dir() / "moved.morvane"});
    ASSERT_TRUE(wait_for([&] { return globals.editor_store->session_epoch() != epoch; }));

    EXPECT_EQ(globals.editor_store->missing_media_count(), 1);
    EXPECT_TRUE(globals.app_state->relink_dialog_open());
    ASSERT_NE(dialog("relink_dialog"), nullptr);
    // Whatever the worker shows for missing footage, it is not the picture.
    QTest::qWait(200);
    EXPECT_FALSE(red_in_the_middle(globals.preview_store->frame()));

    // A folder without the file: the message shows above the relink dialog.
    fs::create_directories(dir() / "empty");
    click(find_item(dialog("relink_dialog"), "locate_folder_button"));
    ASSERT_EQ(dialogs->open_panels(), 1u);
    EXPECT_EQ(dialogs->requests.back().kind, "folder");
    dialogs->answer(dir() / "empty");
    ASSERT_TRUE(wait_for([&] { return !globals.editor_store->session_error().isEmpty(); }));
    EXPECT_EQ(globals.editor_store->session_error().toStdString(),
              "No missing media files were found in " + (dir() / "empty").string() +
                  ". Pick individual files or choose a folder that contains them.");
    ASSERT_NE(dialog("message_dialog"), nullptr);
    click(find_item(dialog("message_dialog"), "ok_button"));
    EXPECT_TRUE(globals.editor_store->session_error().isEmpty());
    EXPECT_TRUE(globals.app_state->relink_dialog_open());

    click(find_item(dialog("relink_dialog"), "locate_folder_button"));
    dialogs->answer(dir() / "elsewhere");
    ASSERT_TRUE(wait_for([&] { return red_in_the_middle(globals.preview_store->frame()); }));
    ASSERT_TRUE(wait_for([&] { return !globals.app_state->relink_dialog_open(); }));
    EXPECT_EQ(globals.editor_store->missing_media_count(), 0);
    EXPECT_EQ(dialog("relink_dialog"), nullptr);
    const auto media = globals.editor_store->project().row().media;
    ASSERT_EQ(media.size(), 1u);
    EXPECT_FALSE(media.front().missing);
    EXPECT_EQ(media.front().path, (dir() / "elsewhere" / "red.mp4").string());
}

// A file that cannot be opened (a recording cut off before the index at its
// end) is not imported, and the window says so, naming it and why.
TEST_F(SessionDialogsEndToEnd, ImportingAFileThatCannotBeOpenedSaysSoInTheWindow) {
    const fs::path cut = dir() / "footage" / "cut.mp4";
    const std::string made = support::test::command_output(
        "head -c $(( $(stat -c %s '" + (dir() / "footage" / "red.mp4").string() + "') * 7 / 10 )) '" +
        (dir() / "footage" / "red.mp4").string() + "' >'" + cut.string() + "' && echo made");
    ASSERT_EQ(made, "made\n");
    worker->handle().send(msg::Import{cut});
    ASSERT_TRUE(wait_for([&] { return !globals.editor_store->session_error().isEmpty(); }));
    // FFmpeg's reason depends on where the cut falls in the index.
    const std::string shown = globals.editor_store->session_error().toStdString();
    const std::string prefix = "Couldn't import " + cut.string() + ": failed to open media (";
    EXPECT_EQ(shown.substr(0, prefix.size()), prefix) << shown;
    EXPECT_TRUE(shown.ends_with(")")) << shown;
    EXPECT_GT(shown.size(), prefix.size() + 1) << shown;
    ASSERT_NE(dialog("message_dialog"), nullptr);
    click(find_item(dialog("message_dialog"), "ok_button"));
    EXPECT_TRUE(globals.editor_store->session_error().isEmpty());
    EXPECT_EQ(globals.editor_store->project().row().media.size(), 1u);
}

TEST_F(SessionDialogsEndToEnd, DeleteAnywayRemovesTheMediaWithItsClipAndOneUndoBringsBothBack) {
    globals.app_state->set_confirm_delete_id(QString::fromStdString(media_id));
    globals.app_state->set_confirm_delete_name(QStringLiteral("red.mp4"));
    globals.app_state->set_confirm_delete_count(1);
    globals.app_state->set_confirm_delete_open(true);
    ASSERT_NE(dialog("confirm_delete_dialog"), nullptr);
    click(find_item(dialog("confirm_delete_dialog"), "delete_button"));
    EXPECT_FALSE(globals.app_state->confirm_delete_open());
    ASSERT_TRUE(wait_for([&] { return globals.editor_store->project().row().media.empty(); }));
    EXPECT_EQ(clip_count(), 0u);

    globals.editor_store->on_undo();
    ASSERT_TRUE(wait_for([&] { return globals.editor_store->project().row().media.size() == 1; }));
    EXPECT_EQ(clip_count(), 1u);
    EXPECT_EQ(globals.editor_store->project().row().media.front().id, media_id);
}

}  // namespace
}  // namespace morvane::ui::shell
