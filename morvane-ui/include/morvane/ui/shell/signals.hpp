#pragma once
// SIGTERM and SIGINT as a request to close: a desktop logout (SIGTERM, then
// SIGKILL a little later) or Ctrl+C in a terminal ends the program through
// its own shutdown, with the open project's unsaved state swept into its
// autosave slot first, so the next start offers it back.

#include "morvane/ui/qt/stores.hpp"
#include "morvane/ui/shell/handlers.hpp"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <expected>
#include <string>

namespace morvane::ui::shell {

// From now on SIGTERM and SIGINT commit the value still being typed in a
// field (through `app_state`), send the session's ending to
// `services.worker` and quit the event loop (`services.quit`), on the
// interface's thread, without asking anything; the shutdown after the event
// loop then waits its bounded time for the worker to keep the edits. The
// handler only writes the signal's number into a pipe, which a notifier
// owned by `owner` reads. A signal the process was started with ignored (a
// background job of a script) stays ignored.
// Once a signal has come, the same signal again within
// `kSameCloseRequestWithin` of it is the same request (a supervisor signals
// the process and then its group), for the whole shutdown, also after
// `owner` is gone; a later one, or the other signal, ends the process at
// once by the default action. When no signal has come by the time `owner`
// is gone, both take their default action again. One owner at a time; call
// on the interface's thread.
std::expected<void, std::string> close_on_signals(QObject& owner, const ShellServices& services,
                                                  QPointer<qt::AppState> app_state);

// What a termination signal means once one has started the close.
enum class RepeatedSignal {
    SameRequest,  // ignored: the close under way answers it
    Now,          // ends the process at once
};
inline constexpr std::chrono::milliseconds kSameCloseRequestWithin{1000};

// `number` at `at`, after the signal `first` came at `first_at` (times on one
// monotonic clock). Two handlers running at once on two threads may read
// the clock in either order, so the distance counts, not its sign. Safe to
// call from a signal handler.
constexpr RepeatedSignal repeated_signal(int first, std::chrono::microseconds first_at, int number,
                                         std::chrono::microseconds at) noexcept {
    const std::chrono::microseconds apart = at >= first_at ? at - first_at : first_at - at;
    const bool soon = apart < kSameCloseRequestWithin;
    return number == first && soon ? RepeatedSignal::SameRequest : RepeatedSignal::Now;
}

// How the program's end went, as the shutdown after the event loop sees it.
struct ShutdownOutcome {
    int loop_status = 0;            // what the event loop returned
    bool worker_ended = false;      // the worker finished within its wait
    bool left_unkept_work = false;  // it ended the program with edits it couldn't keep
    // The editor showed a project with unsaved edits as the window went.
    bool had_unsaved_edits = false;
};

// The program's exit status: not 0 when unsaved edits may be lost, either
// because the worker said so or because it had not finished keeping them,
// so whoever ended the program learns it.
constexpr int exit_status(const ShutdownOutcome& outcome) noexcept {
    if (outcome.loop_status != 0) return outcome.loop_status;
    if (outcome.worker_ended) return outcome.left_unkept_work ? 1 : 0;
    return outcome.had_unsaved_edits ? 1 : 0;
}

}  // namespace morvane::ui::shell
