#pragma once
#include <string>
#include <string_view>

namespace morvane::support {

// The name the operating system can hold: Linux keeps at most 15 bytes, so
// longer names are cut on a UTF-8 character boundary. Logs keep the full name.
std::string os_thread_name(std::string_view full_name);

// Names the calling thread; returns the (possibly shortened) name given to
// the operating system, or an empty string when naming failed.
std::string set_current_thread_name(std::string_view full_name);

// How much lower than its starter a background thread runs (a nice value).
inline constexpr int kBackgroundNiceStep = 10;

// Lowers the calling thread's scheduling priority by kBackgroundNiceStep
// (at most to the lowest there is), so that bulk work nobody waits for (the
// filmstrip tiles of every clip) takes only the processor time that playback
// and the interface leave over. Threads it starts afterwards inherit the
// priority.
// Returns false where the system does not allow it; the thread then runs as
// before.
bool lower_current_thread_priority();

}  // namespace morvane::support
