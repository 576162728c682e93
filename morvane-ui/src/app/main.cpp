// The program's entry: starts the workers, wires the interface's callbacks to
// them, runs the event loop and releases everything in a fixed order.
// `--screenshot OUT.png` renders the window once, writes it and exits, which
// is how the interface is checked as the user sees it. `--screen` shows one of
// the test screens with the shared widgets in place of the editor's window; a
// screen with a `screenshot_ready` property is written once that property is
// true, so opening animations are over.
//
//   morvane [--project FILE.morvane] [--theme INDEX] [--size WIDTHxHEIGHT] [--screen NAME]
//           [--screenshot OUT.png] [--script FILE]

#include <QtQml/qqmlextensionplugin.h>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "morvane/engine/composite.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/home/recent.hpp"
#include "morvane/interface/rows/projection.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/playback/system.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/support/log.hpp"
#include "morvane/tiles/strip_worker.hpp"
#include "morvane/tiles/thumbnails.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/qt/rows.hpp"
#include "morvane/ui/qt/scene_graph_backend.hpp"
#include "morvane/ui/shell/dialogs.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "morvane/ui/shell/signals.hpp"
#include "morvane/ui/shell/sinks.hpp"
#include "morvane/ui/shell/typed_values.hpp"
#include "morvane/worker/edit.hpp"
#include "morvane/worker/media_adapter.hpp"
#include "morvane/worker/worker.hpp"
#include "playback_probe.hpp"
#include "script_runner.hpp"

Q_IMPORT_QML_PLUGIN(MorvanePlugin)

namespace {

namespace qt = morvane::ui::qt;
namespace shell = morvane::ui::shell;
namespace log = morvane::support::log;
namespace settings = morvane::settings;
using morvane::worker::WorkerHandle;

constexpr std::string_view kTarget = "morvane_ui::app";

// The editor's window, and the test screens `--screen` can show instead.
const QString kAppWindowScreen = QStringLiteral("window");
const QMap<QString, QString> kScreens{
    {kAppWindowScreen, QStringLiteral("qrc:/Morvane/AppWindow.qml")},
    {QStringLiteral("gallery"), QStringLiteral("qrc:/Morvane/gallery/Gallery.qml")},
    {QStringLiteral("dropdowns"), QStringLiteral("qrc:/Morvane/gallery/DropdownGallery.qml")},
    {QStringLiteral("editor"), QStringLiteral("qrc:/Morvane/gallery/EditorScreen.qml")},
    {QStringLiteral("editor_no_agent"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenNoAgent.qml")},
    {QStringLiteral("editor_clips"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenClips.qml")},
    {QStringLiteral("overlays_drag"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenOverlays.qml")},
    {QStringLiteral("overlays_trim"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenOverlays.qml")},
    {QStringLiteral("overlays_marquee"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenOverlays.qml")},
    {QStringLiteral("overlays_group_invalid"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenOverlays.qml")},
    {QStringLiteral("editor_decorations"), QStringLiteral("qrc:/Morvane/gallery/EditorScreenDecorations.qml")},
    {QStringLiteral("export_ready"), QStringLiteral("qrc:/Morvane/gallery/DialogScreen.qml")},
    {QStringLiteral("export_running"), QStringLiteral("qrc:/Morvane/gallery/DialogScreen.qml")},
    {QStringLiteral("export_done"), QStringLiteral("qrc:/Morvane/gallery/DialogScreen.qml")},
    {QStringLiteral("export_failed"), QStringLiteral("qrc:/Morvane/gallery/DialogScreen.qml")},
    {QStringLiteral("canvas"), QStringLiteral("qrc:/Morvane/gallery/DialogScreen.qml")},
    {QStringLiteral("toolbar"), QStringLiteral("qrc:/Morvane/gallery/ToolbarGallery.qml")},
    {QStringLiteral("inspector_widgets"), QStringLiteral("qrc:/Morvane/gallery/InspectorWidgetsGallery.qml")},
    {QStringLiteral("fullscreen"), QStringLiteral("qrc:/Morvane/gallery/FullscreenScreen.qml")},
    {QStringLiteral("relink"), QStringLiteral("qrc:/Morvane/gallery/SessionDialogScreen.qml")},
    {QStringLiteral("confirm_delete"), QStringLiteral("qrc:/Morvane/gallery/SessionDialogScreen.qml")},
    {QStringLiteral("message"), QStringLiteral("qrc:/Morvane/gallery/SessionDialogScreen.qml")},
    {QStringLiteral("inspector_project"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_missing"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_text"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_text_palette"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_text_effects"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_visual"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_shape"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("inspector_keyframed"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
    {QStringLiteral("transform_sections"), QStringLiteral("qrc:/Morvane/gallery/TransformSectionsScreen.qml")},
    {QStringLiteral("settings_ai"), QStringLiteral("qrc:/Morvane/gallery/SettingsScreen.qml")},
    {QStringLiteral("settings_appearance"), QStringLiteral("qrc:/Morvane/gallery/SettingsScreen.qml")},
    {QStringLiteral("settings_general"), QStringLiteral("qrc:/Morvane/gallery/SettingsScreen.qml")},
    {QStringLiteral("settings_cache"), QStringLiteral("qrc:/Morvane/gallery/SettingsScreen.qml")},
    {QStringLiteral("library_grids"), QStringLiteral("qrc:/Morvane/gallery/LibraryGridsScreen.qml")},
    {QStringLiteral("library_grids_selected"), QStringLiteral("qrc:/Morvane/gallery/LibraryGridsScreen.qml")},
    {QStringLiteral("agent"), QStringLiteral("qrc:/Morvane/gallery/AgentScreen.qml")},
    {QStringLiteral("inspector_audio"), QStringLiteral("qrc:/Morvane/gallery/InspectorColumnScreen.qml")},
};

void fail(const QString& message) { std::fprintf(stderr, "morvane: %s\n", qPrintable(message)); }

// Loads a project file and publishes its rows, as a new session would; the
// screenshot mode shows fixtures this way, without the worker.
bool open_project(const QString& path, qt::EditorStore& store) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(path));
        return false;
    }
    const QByteArray text = file.readAll();
    auto project = morvane::models::load_project_text(std::string_view(text.constData(), text.size()));
    if (!project) {
        fail(QStringLiteral("cannot load %1: %2").arg(path, QString::fromStdString(project.error().message())));
        return false;
    }
    // Published as the worker publishes a session: the canvas the project
    // renders at, the media whose files are gone and the file's name and path.
    const auto [canvas_width, canvas_height] = morvane::engine::composite::composite_canvas_size(*project);
    const auto [auto_width, auto_height] = morvane::engine::composite::auto_canvas_size(*project);
    const QFileInfo info(path);
    auto missing = morvane::worker::missing_media_of(*project);
    morvane::worker::ProjectionUpdate update{
        .project = std::move(*project),
        .missing_media = std::move(missing),
        .canvas = morvane::ui::projection::CanvasSize{canvas_width, canvas_height, auto_width, auto_height},
        .flags = {.has_path = true,
                  .project_name = info.completeBaseName().toStdString(),
                  .project_path = info.absoluteFilePath().toStdString()}};
    shell::apply_projection(store, update, {});
    store.bump_session_epoch();
    return true;
}

// The picture the screenshots show as the preview frame, in the worker's
// pixel layout: colour bars over a grey ramp at the canvas size, so the
// letterboxing and the frame's own aspect are visible without rendering.
QImage screenshot_frame(int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888);
    QPainter painter(&image);
    const QList<QColor> bars{QColor(192, 192, 192), QColor(192, 192, 0), QColor(0, 192, 192), QColor(0, 192, 0),
                             QColor(192, 0, 192),   QColor(192, 0, 0),   QColor(0, 0, 192)};
    const int bars_height = image.height() * 2 / 3;
    for (int i = 0; i < bars.size(); ++i) {
        const int left = image.width() * i / static_cast<int>(bars.size());
        const int right = image.width() * (i + 1) / static_cast<int>(bars.size());
        painter.fillRect(left, 0, right - left, bars_height, bars[i]);
    }
    QLinearGradient ramp(0, 0, image.width(), 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(0, bars_height, image.width(), image.height() - bars_height, ramp);
    return image;
}

// Keeps the window's frame on the screen once the window manager has framed
// it: the opening size was kept within the available area, but the title
// bar the window manager adds only exists once the window shows, and would
// push the window's bottom below the screen. Acts on the first showing of a
// window in its normal state, and again each time it comes back to it
// (leaving maximised or full screen restores the size it had).
class FrameFit : public QObject {
public:
    explicit FrameFit(QWindow& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
        QObject::connect(&window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowNoState) pending_ = true;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && pending_ && event->type() == QEvent::Expose && window_.isExposed() &&
            window_.windowState() == Qt::WindowNoState && window_.screen() != nullptr) {
            pending_ = false;
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        const QMargins frame = window_.frameMargins();
        const QRect area = window_.screen()->availableGeometry();
        const QRect client = window_.geometry();
        const auto fitted = shell::framed_window_fit({client.x(), client.y(), client.width(), client.height()},
                                                     {frame.left(), frame.top(), frame.right(), frame.bottom()},
                                                     {area.x(), area.y(), area.width(), area.height()},
                                                     {window_.minimumWidth(), window_.minimumHeight()});
        if (!fitted) return;
        log::info(kTarget, "window fitted with its frame",
                  {log::field("width", fitted->width), log::field("height", fitted->height),
                   log::field("frame_top", frame.top())});
        window_.setGeometry(fitted->x, fitted->y, fitted->width, fitted->height);
    }

    QWindow& window_;
    bool pending_ = true;
};

// The root window: the editor's own Window, or a test screen in a view; the
// root object is the window itself or the screen's item.
struct Root {
    std::unique_ptr<QQuickWindow> window;
    QObject* object = nullptr;
};

Root load_root(QQmlEngine& engine, const QString& screen) {
    if (screen == kAppWindowScreen) {
        QQmlComponent component(&engine, QUrl(kScreens.value(screen)));
        QObject* root = component.create();
        auto* window = qobject_cast<QQuickWindow*>(root);
        if (window == nullptr) {
            fail(component.errorString());
            delete root;
            return {};
        }
        return {std::unique_ptr<QQuickWindow>(window), window};
    }
    auto view = std::make_unique<QQuickView>(&engine, nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(kScreens.value(screen)));
    if (view->status() != QQuickView::Ready) {
        for (const auto& error : view->errors()) fail(error.toString());
        return {};
    }
    QObject* item = view->rootObject();
    // A screen that serves several names learns which one it shows.
    if (item->property("screen_name").isValid()) item->setProperty("screen_name", screen);
    return {std::move(view), item};
}

void write_settings_values(const qt::Globals& globals, const settings::Settings& loaded,
                           const std::filesystem::path& config_path, const std::filesystem::path& cache_dir) {
    qt::SettingsBackend* backend = globals.settings_backend;
    backend->set_config_path(QString::fromStdString(config_path.string()));
    backend->set_ai_base_url(QString::fromStdString(loaded.ai.base_url));
    backend->set_ai_model(QString::fromStdString(loaded.ai.model));
    backend->set_ai_api_key(QString::fromStdString(loaded.ai.api_key.value_or("")));
    backend->set_ai_api_key_env(QString::fromStdString(loaded.ai.api_key_env.value_or("")));
    backend->set_autosave_enabled(loaded.autosave_enabled);
    // The low 32 bits, as the dialog's integer field holds them; the timer
    // uses the full value.
    backend->set_autosave_interval_secs(static_cast<int>(static_cast<std::uint32_t>(loaded.autosave_interval_secs)));
    backend->set_cache_budget_gb(static_cast<float>(static_cast<double>(loaded.cache_budget_mb) / 1024.0));
    backend->set_cache_dir(QString::fromStdString(cache_dir.string()));
    globals.app_store->set_theme_index(static_cast<int>(loaded.theme));
    globals.agent_store->set_configured(loaded.ai.is_configured());
}

int run(QApplication& app, const QCommandLineParser& parser, int theme_override, QSize size, const QString& screen,
        bool screenshot) {
    // Before the first window: without a hardware OpenGL driver the window is
    // drawn by Qt Quick's software renderer.
    const qt::SceneGraphChoice renderer = qt::choose_scene_graph_backend();
    if (renderer.from_environment) {
        log::info(kTarget, "window renderer chosen by the environment");
    } else {
        log::info(kTarget, renderer.software ? "window drawn by the software renderer" : "window drawn with OpenGL",
                  {log::field("opengl", renderer.opengl_renderer.isEmpty() ? std::string("none")
                                                                           : renderer.opengl_renderer.toStdString())});
    }

    // Window and globals.
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    const qt::Globals globals = qt::globals_of(*engine);
    qt::install_pictures(*engine);
    // The window keeps the window system's frame and buttons: edge resizing,
    // maximising and snapping are the window manager's. Without a native menu
    // bar the window carries the application menu itself.
    globals.app_state->set_native_window_buttons(true);
    globals.app_state->set_frameless(false);
    const auto gate = shell::PostGate::for_application();

    // Media workers.
    auto thumbnails = std::make_shared<morvane::tiles::ThumbnailCache>();
    auto tiles = std::make_shared<morvane::tiles::StripTiles>();
    auto thumbnail_worker = morvane::tiles::ThumbnailWorker::spawn(
        std::make_shared<shell::QtThumbnailSink>(gate, globals.editor_store, thumbnails));
    if (!thumbnail_worker) {
        fail(QString::fromStdString(thumbnail_worker.error()));
        return 1;
    }
    auto strip_worker =
        morvane::tiles::StripWorker::spawn(std::make_shared<shell::QtStripSink>(gate, globals.strip_backend, tiles));
    if (!strip_worker) {
        fail(QString::fromStdString(strip_worker.error()));
        return 1;
    }
    log::debug(kTarget, "media workers spawned");

    // Audio: without a device the playback clock follows wall time.
    auto audio_system = std::make_optional(morvane::playback::AudioSystem::start());
    log::debug(kTarget, "audio system started", {log::field("stream", audio_system->has_stream())});

    // Settings: anything unreadable leaves the defaults; Settings and the
    // assistant's panel say why.
    const std::filesystem::path config_path = settings::default_config_path();
    auto loaded_settings = std::make_optional(settings::load(config_path).value_or(settings::Settings{}));
    const morvane::home::paths::UserDirs dirs = morvane::home::paths::current_user_dirs();
    const std::filesystem::path cache_dir = loaded_settings->cache_dir.value_or(shell::default_cache_dir(dirs));
    log::debug(kTarget, "settings loaded",
               {log::field("autosave_enabled", loaded_settings->autosave_enabled),
                log::field("autosave_interval_secs", loaded_settings->autosave_interval_secs),
                log::field("theme", static_cast<int>(loaded_settings->theme))});

    // While this run lives its recovery slots are its own: another window
    // of the program neither offers nor removes them. The lock goes with the
    // process however it ends.
    if (auto locked = morvane::home::autosave::hold_run_lock(morvane::home::autosave::directory()); !locked) {
        log::warn(kTarget, fmt::format("recovery slots unguarded: {}", locked.error().message()));
    }

    // The edit and preview worker; its ready reply is start-up's only wait.
    morvane::engine::EngineConfig engine_config;
    engine_config.cache_dir = cache_dir;
    engine_config.cache_budget_bytes = shell::engine_budget_bytes(loaded_settings->cache_budget_mb);
    auto ui_sink = std::make_shared<shell::QtUiSink>(gate, globals, thumbnails);
    morvane::worker::WorkerSinks sinks{
        ui_sink, std::make_shared<shell::AudioHandleSink>(audio_system->handle()),
        std::make_shared<morvane::worker::MediaWorkerHandles>(strip_worker->handle(), thumbnail_worker->handle())};
    auto spawned = morvane::worker::PreviewWorker::spawn(engine_config, std::move(sinks));
    if (!spawned) {
        fail(QString::fromStdString(spawned.error()));
        return 1;
    }
    auto worker = std::make_optional(std::move(*spawned));
    log::debug(
        kTarget, "preview worker spawned (empty session)",
        {log::field("duration_ticks", worker->session().duration_ticks),
         log::field("tl_rate", fmt::format("{}/{}", worker->session().tl_rate.num, worker->session().tl_rate.den))});

    // The agent worker; its sandbox engine is built on the first prompt.
    globals.agent_store->entries()->publish({});
    auto agent = morvane::worker::agent::AgentWorker::spawn(
        worker->handle(), std::make_shared<shell::QtAgentSink>(gate, globals.agent_store),
        morvane::worker::agent::AgentWorkerConfig::for_current_user());
    if (!agent) {
        fail(QString::fromStdString(agent.error()));
        return 1;
    }
    auto agent_worker = std::make_optional(std::move(*agent));
    log::debug(kTarget, "agent worker spawned");

    std::unique_ptr<morvane::ui::app::ScriptRunner> script;
    if (parser.isSet(QStringLiteral("script"))) {
        auto loaded = morvane::ui::app::ScriptRunner::load(parser.value(QStringLiteral("script")));
        if (!loaded) {
            fail(loaded.error());
            return 2;
        }
        script = std::move(*loaded);
    }

    Root root = load_root(*engine, screen);
    if (!root.window) return 1;
    std::unique_ptr<QQuickWindow> window = std::move(root.window);
    // The program's icon is its windows' icon: the frame and the task
    // switcher show it.
    const QImage icon(QStringLiteral(":/Morvane/launch/app_icon.png"));
    if (icon.isNull()) {
        log::warn(kTarget, "skipping dock icon: embedded PNG failed to decode");
    } else {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }

    // The file panels and questions: the desktop's own, whose failures the
    // user is told of, or a script's answers.
    std::shared_ptr<shell::FileDialogs> dialogs;
    if (script && !script->desktop_panels()) {
        dialogs = script->dialogs();
    } else {
        const QPointer<qt::EditorStore> editor = globals.editor_store;
        dialogs = shell::telling_failures(shell::desktop_file_dialogs(*engine, *window),
                                          [editor](const std::string& message) {
                                              if (!editor.isNull())
                                                  editor->set_session_error(QString::fromStdString(message));
                                          });
    }

    // Handlers.
    auto autosave_timer = std::make_unique<QTimer>();
    auto services = std::make_unique<shell::ShellServices>(shell::ShellServices{
        .worker = worker->handle(),
        .audio = audio_system->handle(),
        .strips = strip_worker->handle(),
        .tiles = tiles,
        .dialogs = dialogs,
        .config_path = config_path,
        .cache_dir = cache_dir,
        .autosave = std::make_shared<shell::AutosaveApplier>(worker->handle(), autosave_timer.get()),
        .window = window.get(),
        .quit = [] { QCoreApplication::quit(); },
    });
    shell::install_window_handlers(globals, *services);
    shell::install_agent_handlers(globals, agent_worker->handle());
    shell::install_editing_handlers(globals, *services);
    ui_sink->set_kept_work_handler(
        [worker = services->worker, dialogs = std::weak_ptr<shell::FileDialogs>(services->dialogs)](
            const morvane::home::autosave::RecoveryCandidate& kept, const std::string& question) {
            if (auto held = dialogs.lock()) shell::ask_about_kept_work(worker, *held, kept, question);
        });
    ui_sink->set_unkept_dismissed_handler([worker = services->worker](std::uint64_t notice) {
        worker.send(morvane::worker::msg::UnkeptNoticeDismissed{notice});
    });
    // SIGTERM and SIGINT close the program as its own close does, while the window lives.
    if (auto routed = shell::close_on_signals(*window, *services, globals.app_state); !routed)
        fail(QString::fromStdString(routed.error()));
    log::debug(kTarget, "editing handlers installed");

    globals.editor_store->recent_projects()->publish_records([] {
        QList<qt::RecentProjectRow> rows;
        for (auto& row :
             morvane::home::recent::rows(morvane::home::recent::read(morvane::home::recent::default_path()))) {
            rows.push_back(qt::RecentProjectRow(std::move(row)));
        }
        return rows;
    }());

    std::unique_ptr<QObject> close_interceptor;
    if (!screenshot) {
        close_interceptor =
            shell::route_close_requests(*window, globals.app_state, services->worker, [] { QCoreApplication::quit(); });
        // A click elsewhere first commits what a field holds.
        shell::commit_typed_value_on_presses(*window, globals.app_state);
        // Undo and redo reach the editor from a box that holds nothing typed.
        shell::pass_history_keys_from_fields(*window, globals);
    }

    (*services->autosave)(loaded_settings->autosave_enabled, loaded_settings->autosave_interval_secs);
    log::debug(kTarget, "autosave timer applied",
               {log::field("running", autosave_timer->isActive()),
                log::field("interval_ms", autosave_timer->isActive() ? autosave_timer->interval() : 0)});
    if (!screenshot) {
        QTimer::singleShot(300, window.get(),
                           [worker = services->worker] { worker.send(morvane::worker::msg::OfferRecovery{}); });
    }

    globals.export_backend->set_output_path(QString::fromStdString(shell::default_export_path(
        []() -> std::optional<std::filesystem::path> {
            const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
            if (videos.isEmpty() || !QFileInfo(videos).isDir()) return std::nullopt;
            return std::filesystem::path(videos.toStdString());
        }(),
        dirs)));
    shell::install_export_handlers(globals, *services);

    write_settings_values(globals, *loaded_settings, config_path, cache_dir);
    if (theme_override >= 0) globals.app_store->set_theme_index(theme_override);
    shell::install_settings_handlers(globals, *services);
    shell::install_transport_handlers(globals, *services);
    shell::install_strip_handlers(globals, *services);
    shell::install_inspector_handlers(globals, *services);
    shell::install_geometry_handlers(globals);
    shell::fill_catalogues(globals);
    log::debug(kTarget, "handlers installed");

    // The font list takes a while on systems with many fonts. The shutdown
    // waits for it, as long as for the worker: the thread reads the
    // application's font database and posts to the application, so it must
    // not outlive either, and its work is bounded however slow the machine.
    std::promise<void> fonts_listed;
    std::future<void> font_list = fonts_listed.get_future();
    std::thread font_thread([inspector = QPointer<qt::InspectorBackend>(globals.inspector_backend),
                             listed = std::move(fonts_listed)]() mutable {
        const QStringList families = QFontDatabase::families();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [inspector, families] {
                if (!inspector.isNull()) inspector->set_font_families(families);
            },
            Qt::QueuedConnection);
        listed.set_value();
    });

    // The default size is kept within the screen's available area; a size
    // asked for on the command line is taken as it is.
    QSize opened = size;
    if (!parser.isSet(QStringLiteral("size")) && window->screen() != nullptr) {
        const QSize area = window->screen()->availableGeometry().size();
        const shell::WindowSize fitted =
            shell::opening_window_size({size.width(), size.height()}, {area.width(), area.height()});
        opened = QSize(fitted.width, fitted.height);
    }
    log::info(kTarget, "window opens", {log::field("width", opened.width()), log::field("height", opened.height())});
    window->resize(opened);
    if (!parser.isSet(QStringLiteral("size")) && !screenshot) new FrameFit(*window);
    // The editor's window binds its own colour to the theme.
    if (screen != kAppWindowScreen) window->setColor(globals.app_store->theme().window_background);
    const bool with_project = parser.isSet(QStringLiteral("project"));
    const QString project_path = parser.value(QStringLiteral("project"));
    if (screenshot) {
        const QString out = parser.value(QStringLiteral("screenshot"));
        QQuickWindow* shown = window.get();
        QPointer<QObject> shown_root(root.object);
        // The window once it shows what it should, the screen says it has
        // settled and no frame has followed for a moment (a Canvas paints a
        // frame or two after it appears); grabbing renders it once more into
        // an image. Something that keeps drawing is grabbed a second after
        // the first ready frame.
        const auto arm = [&app, shown, shown_root, out] {
            auto taken = std::make_shared<bool>(false);
            auto quiet = std::make_shared<QTimer>();
            quiet->setSingleShot(true);
            quiet->setInterval(200);
            const auto grab = [shown, out, taken] {
                if (*taken) return;
                *taken = true;
                const QImage image = shown->grabWindow();
                if (image.isNull() || !image.save(out, "PNG")) {
                    fail(QStringLiteral("cannot write %1").arg(out));
                    QCoreApplication::exit(1);
                    return;
                }
                QCoreApplication::exit(0);
            };
            QObject::connect(quiet.get(), &QTimer::timeout, shown, grab);
            QObject::connect(shown, &QQuickWindow::frameSwapped, &app, [shown, shown_root, taken, quiet, grab] {
                const QVariant ready = shown_root.isNull() ? QVariant() : shown_root->property("screenshot_ready");
                if (*taken || (ready.isValid() && !ready.toBool())) return;
                if (!quiet->isActive()) QTimer::singleShot(1000, shown, grab);
                quiet->start();
            });
            QTimer::singleShot(10000, &app, [out] {
                fail(QStringLiteral("the screen never became ready for %1").arg(out));
                QCoreApplication::exit(1);
            });
            shown->update();
        };
        if (with_project) {
            // A fixture is shown as loaded, without the worker probing its
            // media, so screenshots do not depend on the machine; it goes in
            // after the worker's first (empty) projection, which would
            // otherwise replace it.
            QObject::connect(
                globals.editor_store, &qt::EditorStore::revision_changed, &app,
                [arm, project_path, editor = QPointer<qt::EditorStore>(globals.editor_store),
                 preview = QPointer<qt::PreviewStore>(globals.preview_store)] {
                    if (editor.isNull() || !open_project(project_path, *editor)) {
                        QCoreApplication::exit(1);
                        return;
                    }
                    const qt::SequenceRow sequence = editor->project().sequence();
                    preview->set_frame(screenshot_frame(static_cast<int>(sequence.canvas_width()),
                                                        static_cast<int>(sequence.canvas_height())));
                    arm();
                },
                Qt::SingleShotConnection);
        } else {
            arm();
        }
    } else if (with_project) {
        services->worker.send(morvane::worker::msg::OpenProject{project_path.toStdString()});
    }
    window->show();
    if (script) script->start(window.get(), engine.get());
    if (parser.isSet(QStringLiteral("playback-probe")) && !screenshot) {
        morvane::ui::app::start_playback_probe(globals, window.get(),
                                               parser.value(QStringLiteral("playback-probe")).toInt());
    }
    log::debug(kTarget, "event loop running");
    const int result = QApplication::exec();

    // Shutdown. The media workers decode only for the interface, whose event
    // loop has ended: they stop at once, leaving what is queued, and are
    // waited for, since a thread still decoding, logging or posting while
    // static destruction runs would crash the exit.
    const bool strips_ended = strip_worker->shutdown(std::chrono::seconds(5));
    const bool thumbnails_ended = thumbnail_worker->shutdown(std::chrono::seconds(5));
    // The window and its engine go next, so that what their handlers sent (a
    // final sweep or save) is queued before the other workers' channels
    // close; each worker is given a bounded time to serve it and end,
    // whatever copies of its handle a timer or a queued call still holds.
    window->removeEventFilter(close_interceptor.get());
    window.reset();
    engine.reset();
    close_interceptor.reset();
    services.reset();
    autosave_timer.reset();
    // An idle agent ends as soon as its channel closes; a prompt still
    // running is not waited for.
    const bool agent_ended = agent_worker->shutdown(std::chrono::seconds(1));
    agent_worker.reset();
    const bool worker_ended = worker->shutdown();
    // Ended by a signal with edits that could not be kept (logged as such),
    // or not known to be kept: whoever ended the program learns it from the
    // status.
    const int status = shell::exit_status({.loop_status = result,
                                           .served_everything = worker->served_everything(),
                                           .kept_work_at_end = worker->kept_work_at_end(),
                                           .left_unkept_work = worker->left_unkept_work()});
    worker.reset();
    loaded_settings.reset();
    audio_system.reset();
    const bool fonts_ended = font_list.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (fonts_ended) {
        font_thread.join();
    } else {
        font_thread.detach();
    }
    if (!agent_ended || !worker_ended || !strips_ended || !thumbnails_ended || !fonts_ended) {
        // Work still running (a save or export that did not stop in time, a
        // prompt, a media worker, the font list) ends with the process: leave
        // without static destructors, which those threads may still use.
        log::info(kTarget, "shut down with work still running",
                  {log::field("agent_ended", agent_ended), log::field("worker_ended", worker_ended),
                   log::field("strips_ended", strips_ended), log::field("thumbnails_ended", thumbnails_ended),
                   log::field("fonts_ended", fonts_ended)});
        std::fflush(nullptr);
        std::quick_exit(status);
    }
    // Every slot this run keeps is described by now; nothing of it is live.
    morvane::home::autosave::release_run_locks();
    log::debug(kTarget, "shut down");
    return status;
}

// Whether the command line only asks for the help or the version text,
// which need no display: a window-system connection would abort without one.
bool asks_only_for_text(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v" ||
            argument == "--version")
            return true;
    }
    return false;
}

void set_application_identity() {
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> text_only;
    std::unique_ptr<QApplication> application;
    if (asks_only_for_text(argc, argv)) {
        text_only = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        application = std::make_unique<QApplication>(argc, argv);
    }
    set_application_identity();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot_option(QStringLiteral("screenshot"),
                                               QStringLiteral("Write the window to this PNG file and exit."),
                                               QStringLiteral("file"));
    const QCommandLineOption project_option(QStringLiteral("project"), QStringLiteral("Open this project file."),
                                            QStringLiteral("file"));
    const QCommandLineOption theme_option(
        QStringLiteral("theme"), QStringLiteral("Palette: 0 Graphite, 1 Ember, 2 Dark blue."), QStringLiteral("index"));
    const QCommandLineOption size_option(QStringLiteral("size"), QStringLiteral("Window size, WIDTHxHEIGHT."),
                                         QStringLiteral("size"), QStringLiteral("1280x800"));
    const QCommandLineOption screen_option(QStringLiteral("screen"),
                                           QStringLiteral("Screen to show: window, gallery, dropdowns, export_ready, "
                                                          "export_running, export_done, export_failed, canvas or "
                                                          "fullscreen."),
                                           QStringLiteral("name"), kAppWindowScreen);
    const QCommandLineOption playback_probe_option(
        QStringLiteral("playback-probe"),
        QStringLiteral("Play the opened project for this many seconds, print the frames delivered, and exit."),
        QStringLiteral("seconds"));
    const QCommandLineOption script_option(
        QStringLiteral("script"), QStringLiteral("Play this file's steps against the window, as a user would."),
        QStringLiteral("file"));
    parser.addOptions({screenshot_option, project_option, theme_option, size_option, screen_option,
                       playback_probe_option, script_option});
    // Prints the help or the version and exits when asked for either.
    parser.process(QCoreApplication::arguments());
    if (text_only) {
        // A mistyped option beside --help is reported as without it.
        fail(QStringLiteral("unexpected arguments"));
        return 2;
    }

    int theme_index = -1;
    if (parser.isSet(theme_option)) {
        bool theme_ok = false;
        theme_index = parser.value(theme_option).toInt(&theme_ok);
        if (!theme_ok || theme_index < 0) {
            fail(QStringLiteral("bad --theme"));
            return 2;
        }
    }
    const auto size_match =
        QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(parser.value(size_option));
    if (!size_match.hasMatch()) {
        fail(QStringLiteral("bad --size"));
        return 2;
    }
    const QString screen = parser.value(screen_option);
    if (!kScreens.contains(screen)) {
        fail(QStringLiteral("bad --screen"));
        return 2;
    }
    const QSize size(size_match.captured(1).toInt(), size_match.captured(2).toInt());
    return run(*application, parser, theme_index, size, screen, parser.isSet(screenshot_option));
}
