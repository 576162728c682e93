// Crash recovery end to end under a fresh home directory: a process with the
// real worker opens a saved project, edits it, lets the autosave timer write
// a recovery slot and is killed with SIGKILL; the next start offers the slot,
// and restoring it brings the edit back as a new session.

#include <gtest/gtest.h>

#include "morvane/home/autosave.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/models/project.hpp"
#include "morvane/support/test/temp_dir.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "shell_test_support.hpp"

#include <QProcess>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace morvane::ui::shell {
namespace {

namespace fs = std::filesystem;

using test::wait_until;

// Runs the stand-in program under `home`; its output goes to the test's.
std::unique_ptr<QProcess> start_child(const fs::path& home, const char* mode, const fs::path& project) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) env.remove(QString::fromUtf8(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(MORVANE_CRASH_CHILD),
                 {QString::fromUtf8(mode), QString::fromStdString(project.string())});
    return child;
}

TEST(CrashRecovery, AKilledSessionsEditComesBackAsANewSession) {
    test::application();
    support::test::TempDir home("morvane-crash-home");
    const fs::path project = home.path() / "work.morvane";

    auto create = start_child(home.path(), "create", project);
    ASSERT_TRUE(create->waitForFinished(90000));
    ASSERT_EQ(create->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(create->exitCode(), 0);
    ASSERT_TRUE(fs::exists(project));

    auto edit = start_child(home.path(), "edit", project);
    ASSERT_TRUE(wait_until([&] {
        edit->waitForReadyRead(10);
        return edit->readAllStandardOutput().contains("autosaved") || edit->state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(edit->state(), QProcess::Running) << "the editing process ended before its autosave";
    ASSERT_EQ(::kill(static_cast<pid_t>(edit->processId()), SIGKILL), 0);
    ASSERT_TRUE(edit->waitForFinished(10000));
    EXPECT_EQ(edit->exitStatus(), QProcess::CrashExit);

    // The restart: this process becomes the program under the same home.
    ASSERT_EQ(::setenv("HOME", home.path().c_str(), 1), 0);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) ::unsetenv(name);
    const fs::path autosave_dir = home::autosave::directory();
    ASSERT_TRUE(autosave_dir.string().starts_with(home.path().string())) << autosave_dir;
    const auto candidate = home::autosave::find_recovery_candidate(autosave_dir);
    ASSERT_TRUE(candidate.has_value());
    EXPECT_EQ(candidate->source, project);

    test::OwnedGlobals owned;
    const qt::Globals globals = owned.pointers();
    engine::EngineConfig config;
    config.cache_dir = default_cache_dir(home::paths::current_user_dirs());
    auto ui_sink =
        std::make_shared<QtUiSink>(PostGate::for_application(), globals, std::make_shared<tiles::ThumbnailCache>());
    worker::WorkerSinks sinks{ui_sink, nullptr, nullptr};
    auto worker = worker::PreviewWorker::spawn(config, std::move(sinks));
    ASSERT_TRUE(worker.has_value()) << worker.error();
    test::ScriptedDialogs dialogs;
    ui_sink->set_kept_work_handler([&dialogs, handle = worker->handle()](const home::autosave::RecoveryCandidate& kept,
                                                                         const std::string& question) {
        ask_about_kept_work(handle, dialogs, kept, question);
    });
    qt::EditorStore& editor = owned.editor_store;
    ASSERT_TRUE(wait_until([&] { return editor.revision() > 0; }));
    EXPECT_TRUE(editor.project().row().sequence.markers.empty());
    const int epoch = editor.session_epoch();

    worker->handle().send(worker::msg::OfferRecovery{});
    ASSERT_TRUE(wait_until([&] { return !dialogs.requests.empty(); }));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests.front().kind, "ask");
    // Killed: the start says so.
    EXPECT_EQ(dialogs.requests.front().file_name,
              "Restore unsaved work?\nMorvane didn't shut down cleanly, and unsaved work for \u201Cwork\u201D was "
              "recovered. Restore it?");
    dialogs.press(std::string(home::autosave::recovery_restore_button));

    ASSERT_TRUE(wait_until([&] { return editor.session_epoch() > epoch; }));
    ASSERT_TRUE(wait_until([&] { return !editor.project().row().sequence.markers.empty(); }));
    const auto& markers = editor.project().row().sequence.markers;
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers.front().tick, 42);
    EXPECT_EQ(markers.front().name, "crash");
    // The restored work is the killed session's project, still unsaved.
    EXPECT_EQ(editor.project_path().toStdString(), project.string());
    // The file on disk never saw the edit.
    EXPECT_EQ(models::Project::load_from_file(project)->timeline.markers.size(), 0u);
    worker->shutdown();
}

}  // namespace
}  // namespace morvane::ui::shell
