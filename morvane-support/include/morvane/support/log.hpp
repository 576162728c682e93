#pragma once
// Structured logging: every event has a level, a target (the module path,
// for example "morvane_decoder::video::hwaccel"), a message and named fields.
// Events are written as one text line each:
//   <time> <LEVEL> <target>: <message> key=value key=value
// The level filter comes from SPDLOG_LEVEL as comma-separated directives,
// "info,morvane_decoder=debug,morvane_cache::diskcache=trace": a bare level is
// the default, target=level applies to that module path and everything below
// it, and the longest matching target wins. Without directives the level is
// info.

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::support::log {

enum class Level { Trace, Debug, Info, Warn, Error, Off };

struct Field {
    std::string key;
    std::string value;
};

// A named field; the value is formatted with fmt.
template <class T>
Field field(std::string_view key, const T& value) {
    return Field{std::string(key), fmt::format("{}", value)};
}

// Parses a directive list; exposed for tests. Returns false on a malformed
// directive (which is then ignored).
class Filter {
public:
    Filter() = default;
    explicit Filter(std::string_view directives);
    bool enabled(Level level, std::string_view target) const;
    Level level_for(std::string_view target) const;

private:
    Level default_level_ = Level::Info;
    std::vector<std::pair<std::string, Level>> targets_;
};

// Replaces the process-wide filter (by default read from SPDLOG_LEVEL on
// first use).
void set_filter(Filter filter);
bool enabled(Level level, std::string_view target);

// Formats an event line without the time and level prefix; exposed for tests.
std::string format_event(std::string_view target, std::string_view message, const std::vector<Field>& fields);

void event(Level level, std::string_view target, std::string_view message, std::vector<Field> fields = {});

inline void trace(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
    event(Level::Trace, target, message, std::move(fields));
}
inline void debug(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
    event(Level::Debug, target, message, std::move(fields));
}
inline void info(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
    event(Level::Info, target, message, std::move(fields));
}
inline void warn(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
    event(Level::Warn, target, message, std::move(fields));
}
inline void error(std::string_view target, std::string_view message, std::vector<Field> fields = {}) {
    event(Level::Error, target, message, std::move(fields));
}

}  // namespace morvane::support::log
