#pragma once
// The answers to the interface's callbacks. Start-up installs every handler
// once, before the event loop runs; each turns its arguments into one
// request of a worker (or a call of the audio handle, a panel, a thread) and
// returns at once. Results come back later through the workers' sinks.
// Handlers hold clones of sending handles and weak pointers to the globals
// only, and touch the globals on the interface's thread only.

#include "morvane/ai/describe.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/playback/playback.hpp"
#include "morvane/tiles/strip_worker.hpp"
#include "morvane/tiles/tiles.hpp"
#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/shell/dialogs.hpp"
#include "morvane/worker/agent/worker.hpp"
#include "morvane/worker/worker.hpp"

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QTimer;
class QWindow;

namespace morvane::ui::shell {

using worker::WorkerHandle;

// The model's text style from the text inspector's record.
models::TextStyle text_style_from_ui(const qt::TextClipStyle& style);

// What an agent prompt is told about the editor: the selected clips whose
// rows are clip ids, the playhead and the range in seconds.
ai::describe::EditorContext editor_context(const qt::TimelineStore& timeline, const qt::EditorStore& editor);

// Shows the item in the desktop's file manager: its folder is opened as a
// file URL, never through a shell. False (with an error line) when the
// desktop refused.
bool reveal_in_file_browser(const std::filesystem::path& path);

// (Re)starts or stops the repeating timer that asks the worker for an
// autosave sweep. Lives on the interface's thread.
class AutosaveApplier {
public:
    AutosaveApplier(WorkerHandle worker, QTimer* timer);
    void operator()(bool enabled, std::uint64_t interval_secs) const;

private:
    QPointer<QTimer> timer_;
};

// Which session replaces the open one.
struct NewSession {};
struct OpenDialogSession {};
struct OpenPathSession {
    std::filesystem::path path;
};
using SessionChange = std::variant<NewSession, OpenDialogSession, OpenPathSession>;

// Every change is sent as the end of the open session, so its unsaved work
// is kept in its recovery slot before another replaces it; a cancelled
// dialog sends nothing.
void change_session(const WorkerHandle& worker, FileDialogs& dialogs, SessionChange change);

// The two-step close: while a project is shown, ask the worker to keep its
// unsaved work and return to the launch screen (the worker says when); on
// the launch screen, quit.
void request_close(qt::AppState* app_state, const WorkerHandle& worker, const std::function<void()>& quit);

// Sends `window`'s own close requests (the window manager's close button)
// to request_close: the window never closes by itself, only the event
// loop's end closes it. The returned watcher routes them for as long as it
// lives.
std::unique_ptr<QObject> route_close_requests(QWindow& window, QPointer<qt::AppState> app_state, WorkerHandle worker,
                                              std::function<void()> quit);

// The worker found unsaved work in `kept` (at the start, or for a project
// just opened) and asks `question` about it: Restore keeps what is open and
// restores it, Discard removes it, dismissing keeps it. The worker checks
// each answer against the slot when it carries it out.
void ask_about_kept_work(const WorkerHandle& worker, FileDialogs& dialogs,
                         const home::autosave::RecoveryCandidate& kept, const std::string& question);

// What the handlers hold.
struct ShellServices {
    WorkerHandle worker;
    playback::AudioHandle audio;
    std::optional<tiles::StripHandle> strips;
    // The tile caches, touched on the interface's thread only.
    std::shared_ptr<tiles::StripTiles> tiles;
    std::shared_ptr<FileDialogs> dialogs;
    std::filesystem::path config_path;
    std::filesystem::path cache_dir;
    std::shared_ptr<AutosaveApplier> autosave;
    QPointer<QWindow> window;
    // Ends the event loop; by default QCoreApplication::quit.
    std::function<void()> quit;
};

// The assistant panel's requests to the agent worker: send, cancel,
// apply_plan, discard_plan and session_changed of AgentStore.
void install_agent_handlers(const qt::Globals& globals, const worker::agent::AgentHandle& handle);
// Editing, preview, media and session callbacks of EditorStore and the
// marker callbacks of TimelineStore.
void install_editing_handlers(const qt::Globals& globals, const ShellServices& services);
// InspectorBackend and KeyframeBackend edits, EffectsBackend, CanvasBackend.
void install_inspector_handlers(const qt::Globals& globals, const ShellServices& services);
void install_transport_handlers(const qt::Globals& globals, const ShellServices& services);
void install_export_handlers(const qt::Globals& globals, const ShellServices& services);
void install_settings_handlers(const qt::Globals& globals, const ShellServices& services);
void install_strip_handlers(const qt::Globals& globals, const ShellServices& services);
// The synchronous questions answered by the interaction geometry: snapping,
// drags, trims and group drags, selection, ruler, timecode, keyframe ticks,
// the preview's view, hit tests and gestures, and the inspector's queries.
void install_geometry_handlers(const qt::Globals& globals);
// The window buttons and WindowBackend.close.
void install_window_handlers(const qt::Globals& globals, const ShellServices& services);

// The library's effects and transitions.
void fill_catalogues(const qt::Globals& globals);

}  // namespace morvane::ui::shell
