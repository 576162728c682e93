// A stand-in for the program that the crash-recovery test kills: the real
// edit worker, the shell's sinks, handlers and autosave timer, driven through
// the globals' callbacks the way the interface drives them. Paths come from
// HOME, as in the program.
//
//   morvane_ui_crash_child create PROJECT  saves a new project as PROJECT and exits
//   morvane_ui_crash_child edit PROJECT    opens PROJECT, adds a marker, lets the
//                                          autosave timer write a recovery slot,
//                                          prints "autosaved" and runs until killed

#include "morvane/home/autosave.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "shell_test_support.hpp"

#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace {

namespace shell = morvane::ui::shell;
namespace qt = morvane::ui::qt;
namespace fs = std::filesystem;

using morvane::ui::shell::test::wait_until;

bool has_slot(const fs::path& dir) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".morvane" && fs::exists(morvane::home::autosave::meta_path(entry.path())))
            return true;
    }
    return false;
}

int fail(const char* step) {
    std::fprintf(stderr, "crash child: %s\n", step);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) return fail("usage: create|edit PROJECT");
    const std::string mode = argv[1];
    const fs::path project = argv[2];

    auto owned = std::make_unique<shell::test::OwnedGlobals>();
    const qt::Globals globals = owned->pointers();
    morvane::engine::EngineConfig config;
    config.cache_dir = shell::default_cache_dir(morvane::home::paths::current_user_dirs());
    morvane::worker::WorkerSinks sinks{
        std::make_shared<shell::QtUiSink>(shell::PostGate::for_application(), globals,
                                          std::make_shared<morvane::tiles::ThumbnailCache>()),
        nullptr, nullptr};
    auto worker = morvane::worker::PreviewWorker::spawn(config, std::move(sinks));
    if (!worker) return fail("the worker did not start");

    auto dialogs = std::make_shared<shell::test::ScriptedDialogs>();
    auto autosave_timer = std::make_unique<QTimer>();
    auto services = std::make_optional(shell::ShellServices{
        .worker = worker->handle(),
        .dialogs = dialogs,
        .autosave = std::make_shared<shell::AutosaveApplier>(worker->handle(), autosave_timer.get())});
    shell::install_editing_handlers(globals, *services);
    qt::EditorStore& editor = owned->editor_store;
    if (!wait_until([&] { return editor.revision() > 0; })) return fail("no first projection");

    if (mode == "create") {
        editor.on_save_requested(true);
        if (dialogs->open_panels() != 1) return fail("no save panel");
        dialogs->answer(project);
        if (!wait_until([&] { return fs::exists(project) && editor.has_path(); })) return fail("not saved");
        // As the program does: the handlers, services and the autosave timer
        // hold the worker's other senders, so they go first and the worker can end.
        services.reset();
        owned.reset();
        autosave_timer.reset();
        if (!worker->shutdown()) return fail("the worker did not end");
        return 0;
    }

    const int epoch = editor.session_epoch();
    editor.on_open_recent_requested(QString::fromStdString(project.string()));
    if (!wait_until([&] { return editor.session_epoch() != epoch; })) return fail("not opened");
    owned->timeline_store.on_marker_added(42, QStringLiteral("crash"), QStringLiteral("red"));
    if (!wait_until([&] { return !editor.project().row().sequence.markers.empty(); })) return fail("no marker");

    // The shortest interval the timer takes; the sweep it sends is the one
    // the program's timer sends.
    (*services->autosave)(true, 1);
    if (!wait_until([&] { return has_slot(morvane::home::autosave::directory()); })) return fail("no autosave");
    std::printf("autosaved\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
