#pragma once
// SIGTERM and SIGINT as a request to close: a desktop logout (SIGTERM, then
// SIGKILL a little later) or Ctrl+C in a terminal ends the program through
// its own shutdown, with the open project's unsaved state swept into its
// autosave slot first, so the next start offers it back.

#include "morvane/ui/shell/handlers.hpp"

#include <QObject>

#include <expected>
#include <string>

namespace morvane::ui::shell {

// From now on SIGTERM and SIGINT send one autosave sweep to `services.worker`
// and quit the event loop (`services.quit`), on the interface's thread,
// without asking anything; the shutdown after the event loop then waits its
// bounded time for the sweep. The handler only writes the signal's number
// into a pipe, which a notifier owned by `owner` reads. A signal the process
// was started with ignored (a background job of a script) stays ignored.
// After the first signal, and once `owner` is gone, both signals take their
// default action again, so a second one ends the process at once. One owner
// at a time; call on the interface's thread.
std::expected<void, std::string> close_on_signals(QObject& owner, const ShellServices& services);

}  // namespace morvane::ui::shell
