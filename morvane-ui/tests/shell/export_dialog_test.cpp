// The export dialog in the program's window, driven by mouse clicks, with the
// shell's export handlers in front of the real edit and preview worker: the
// file it writes, the progress it reports, the Open button, a cancel, and a
// file that appears at the destination while the export runs.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "live_worker.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/support/test/files.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/worker/worker.hpp"
#include "shell_test_support.hpp"
#include "window_items.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace morvane::ui::shell {
namespace {

using test::find_item;

namespace msg = worker::msg;

// Stands in for the desktop's file browser: records the folder it is asked
// to show.
class Reveals : public QObject {
    Q_OBJECT

public:
    QList<QUrl> shown;

public slots:
    void show(const QUrl& url) { shown.push_back(url); }
};

class ExportDialogEndToEnd : public ::testing::Test, protected test::LiveWorker {
protected:
    void SetUp() override {
        test::application();
        ASSERT_TRUE(files.isValid());
        make_engine();

        // The program's proposal, as it sets it before the handlers.
        std::filesystem::create_directory(videos());
        globals.export_backend->set_output_path(
            QString::fromStdString(default_export_path(videos(), home::paths::UserDirs{})));
        ASSERT_EQ(start_worker(globals, dir(), dialogs,
                               [this](const worker::ExportState& state) {
                                   if (on_export_state) on_export_state(state);
                               }),
                  "");
        install_export_handlers(globals, *services);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &reveals, "show");

        ASSERT_NO_FATAL_FAILURE(test::show_app_window(*engine, QSize(1000, 700), window));

        // One red second on the video track of a three-track project.
        worker->handle().send(msg::OpenProject{MORVANE_UI_GALLERY_PROJECT});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !globals.editor_store->project().row().sequence.tracks.empty(); }, 20000));
        worker->handle().send(msg::AddGenerated{
            "11", models::Generator(models::Generator::SolidColor{{200, 10, 10, 255}}), 0, frames, 0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return clip_count() == 1; }, 20000));
    }

    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        stop();
    }

    QQuickItem* dialog() const {
        QQuickItem* loader = find_item(window->contentItem(), "export_dialog");
        return loader == nullptr ? nullptr : qvariant_cast<QQuickItem*>(loader->property("item"));
    }
    QQuickItem* part(const char* name) const {
        QQuickItem* root = dialog();
        return root == nullptr ? nullptr : find_item(root, name);
    }
    // A button the dialog shows in this phase, null while it has none.
    QQuickItem* button(const char* name) const {
        QQuickItem* slot = part(name);
        return slot == nullptr ? nullptr : qvariant_cast<QQuickItem*>(slot->property("item"));
    }
    void click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Opens the dialog and picks the destination through Browse.
    void open_and_choose(const std::filesystem::path& out) {
        globals.app_state->set_export_dialog_open(true);
        ASSERT_NE(dialog(), nullptr);
        click(part("browse_button"));
        ASSERT_EQ(dialogs->requests.size(), 1u);
        EXPECT_EQ(dialogs->requests.back().kind, "save");
        dialogs->answer(out);
        EXPECT_EQ(globals.export_backend->output_path().toStdString(), out.string());
        // 480p keeps lavapipe quick.
        part("resolution_box")->setProperty("currentIndex", 5);
    }

    std::filesystem::path videos() const { return dir() / "videos"; }
    std::filesystem::path shown_path() const {
        QQuickItem* text = part("path_text");
        return text == nullptr ? std::filesystem::path()
                               : std::filesystem::path(text->property("text").toString().toStdString());
    }
    // Writes `bytes` at `path` from the export's thread once it has started
    // writing frames, before any frame is done.
    void write_while_exporting(const std::filesystem::path& path, std::string bytes) {
        on_export_state = [path, bytes = std::move(bytes), written = false](const worker::ExportState& state) mutable {
            if (written || !state.running || state.frames_total == 0) return;
            std::ofstream(path, std::ios::binary) << bytes;
            written = true;
        };
    }
    // The number of video frames and the height ffprobe finds in the file.
    static std::string probed(const std::filesystem::path& file) {
        return support::test::command_output(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_type,height,nb_read_frames -of csv=p=0 '" +
            file.string() + "'");
    }

    static constexpr std::int64_t frames = 30;
    std::function<void(const worker::ExportState&)> on_export_state;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    Reveals reveals;
};

TEST_F(ExportDialogEndToEnd, ExportWritesAPlayableFileReachesFullProgressAndOpenRevealsIt) {
    const auto out = dir() / "clip.mp4";
    open_and_choose(out);
    click(button("export_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.export_backend->finished(); }, 60000))
        << globals.export_backend->status_text().toStdString();

    EXPECT_FLOAT_EQ(globals.export_backend->progress(), 1.0f);
    EXPECT_EQ(globals.export_backend->frames_done(), frames);
    EXPECT_TRUE(globals.export_backend->status_text().contains(
        QStringLiteral("\u00D7480, 30 frames to %1").arg(QString::fromStdString(out.string()))))
        << globals.export_backend->status_text().toStdString();
    EXPECT_EQ(probed(out), "video,480,30\n");

    ASSERT_NE(button("open_button"), nullptr);
    EXPECT_EQ(button("close_button")->property("text").toString(), QStringLiteral("Done"));
    EXPECT_EQ(button("export_button"), nullptr);
    click(button("open_button"));
    ASSERT_EQ(reveals.shown.size(), 1);
    EXPECT_EQ(reveals.shown.front().toLocalFile().toStdString(), dir().string());

    click(button("close_button"));
    EXPECT_FALSE(globals.app_state->export_dialog_open());
    EXPECT_FALSE(globals.export_backend->finished());
    EXPECT_EQ(globals.export_backend->output_path().toStdString(), out.string());
}

// The program's proposal is only a proposal: a copy made at it while the
// export runs stays byte for byte, and the export takes the next free name,
// which the finished dialog shows and the next opening counts from.
TEST_F(ExportDialogEndToEnd, AFileAppearingAtTheProposedPathStaysAndTheExportTakesTheNextName) {
    globals.app_state->set_export_dialog_open(true);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(shown_path(), videos() / "untitled.mp4");
    part("resolution_box")->setProperty("currentIndex", 5);
    write_while_exporting(videos() / "untitled.mp4", "a copy made meanwhile");
    click(button("export_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.export_backend->finished(); }, 60000))
        << globals.export_backend->status_text().toStdString();

    EXPECT_EQ(support::test::read_bytes(videos() / "untitled.mp4"), "a copy made meanwhile");
    EXPECT_EQ(probed(videos() / "untitled 2.mp4"), "video,480,30\n");
    EXPECT_EQ(shown_path(), videos() / "untitled 2.mp4");
    EXPECT_TRUE(globals.export_backend->status_text().endsWith(
        QStringLiteral("30 frames to %1").arg(QString::fromStdString((videos() / "untitled 2.mp4").string()))))
        << globals.export_backend->status_text().toStdString();
    click(button("open_button"));
    ASSERT_EQ(reveals.shown.size(), 1);
    EXPECT_EQ(reveals.shown.front().toLocalFile().toStdString(), videos().string());

    click(button("close_button"));
    globals.app_state->set_export_dialog_open(true);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(shown_path(), videos() / "untitled 3.mp4");
}

// A destination picked in the file panel, which asked about replacing, is
// replaced by the finished export, also by a file that appeared meanwhile.
TEST_F(ExportDialogEndToEnd, AChosenPathIsReplaced) {
    const auto out = videos() / "untitled.mp4";
    std::ofstream(out, std::ios::binary) << "an earlier export";
    open_and_choose(out);
    write_while_exporting(out, "a copy made meanwhile");
    click(button("export_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.export_backend->finished(); }, 60000))
        << globals.export_backend->status_text().toStdString();
    EXPECT_EQ(probed(out), "video,480,30\n");
    EXPECT_EQ(shown_path(), out);
    EXPECT_FALSE(std::filesystem::exists(videos() / "untitled 2.mp4"));
}

TEST_F(ExportDialogEndToEnd, CancelExportLeavesNoFile) {
    // A longer timeline, so the cancel lands while frames are written.
    worker->handle().send(
        msg::AddGenerated{"11", models::Generator(models::Generator::SolidColor{{10, 200, 10, 255}}), frames, 3000, 0});
    const auto out = dir() / "cancelled.mp4";
    open_and_choose(out);
    click(button("export_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("cancel_export_button") != nullptr; }, 20000));
    EXPECT_NE(part("progress_row")->property("item").value<QQuickItem*>(), nullptr);
    click(button("cancel_export_button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return globals.export_backend->failed(); }, 60000));
    EXPECT_EQ(globals.export_backend->status_text(), QStringLiteral("Export cancelled"));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(button("open_button"), nullptr);
    EXPECT_EQ(button("close_button")->property("text").toString(), QStringLiteral("Close"));
}

}  // namespace
}  // namespace morvane::ui::shell

#include "export_dialog_test.moc"
