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

}  // namespace morvane::support
