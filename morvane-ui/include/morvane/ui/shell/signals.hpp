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

// How the program's end went, as the shutdown after the event loop sees it:
// what the worker had confirmed when the shutdown stopped waiting for it,
// whether it had ended by then or not.
struct ShutdownOutcome {
    int loop_status = 0;  // what the event loop returned
    // It served every message the interface sent it.
    bool served_everything = false;
    // It served the program's end with the session's unsaved edits kept (or
    // none to keep).
    bool kept_work_at_end = false;
    // It served the program's end without edits it couldn't keep.
    bool left_unkept_work = false;
};

// The program's exit status: not 0 when unsaved edits may be lost, so
// whoever ended the program learns it. The editor's copy of the project
// cannot tell: an edit sent just before the end (a value a signal commits)
// never reaches it. What the worker confirmed can: a message it never
// served may be such an edit, unless the end it served had kept the work.
constexpr int exit_status(const ShutdownOutcome& outcome) noexcept {
    if (outcome.loop_status != 0) return outcome.loop_status;
    if (outcome.left_unkept_work) return 1;
    return outcome.kept_work_at_end || outcome.served_everything ? 0 : 1;
}

}  // namespace morvane::ui::shell
