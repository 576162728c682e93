/*
 * Decides which log events pass and writes them to stderr through one spdlog logger. A Filter,
 * parsed from text, holds a default level and levels for single targets. The filter and the logger
 * live in one shared State behind a mutex; both are made on first use, the filter from the
 * environment unless set_filter came earlier. An event is checked against the filter, then
 * formatted as a single line with its fields and handed to the logger.
 */
#include "morvane/support/log.hpp"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

namespace morvane::support::log {
namespace {

std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::optional<Level> parse_level(std::string_view text) {
    std::string lower;
    for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "trace") return Level::Trace;
    if (lower == "debug") return Level::Debug;
    if (lower == "info") return Level::Info;
    if (lower == "warn" || lower == "warning") return Level::Warn;
    if (lower == "error" || lower == "err") return Level::Error;
    if (lower == "off") return Level::Off;
    return std::nullopt;
}

// A target matches a directive when it equals it or continues it with "::".
bool target_matches(std::string_view target, std::string_view prefix) {
    // With the prefix "net", the targets "net" and "net::tcp" match, while "network" does not,
    // because "work" does not begin with "::".
    if (!target.starts_with(prefix)) return false;
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::Trace: return spdlog::level::trace;
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
        case Level::Off: return spdlog::level::off;
    }
    return spdlog::level::off;
}

// The mutex guards both members; an empty filter or a null logger means not yet made.
struct State {
    std::mutex mutex;
    std::optional<Filter> filter;
    std::shared_ptr<spdlog::logger> logger;
};

State& state() {
    static State s;
    return s;
}

// The caller must hold s.mutex, since the first call writes the filter and the returned reference
// points into the shared state.
const Filter& current_filter_locked(State& s) {
    if (!s.filter) {
        const char* env = std::getenv("SPDLOG_LEVEL");
        s.filter = Filter(env ? env : "");
    }
    return *s.filter;
}

// An empty value is quoted so that it shows as key="" and not as a bare "key=".
bool needs_quotes(std::string_view value) {
    if (value.empty()) return true;
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return c == ' ' || c == '"' || c == '=' || c == '\n' || c == '\t'; });
}

}  // namespace

// Reads a comma-separated list. "info, net=debug" sets the default to info and net to debug. Empty
// items, unknown levels and items with no target are skipped, so a bad directive leaves the others
// in force.
Filter::Filter(std::string_view directives) {
    while (!directives.empty()) {
        auto comma = directives.find(',');
        std::string item = trim(directives.substr(0, comma));
        directives = comma == std::string_view::npos ? std::string_view{} : directives.substr(comma + 1);
        if (item.empty()) continue;
        auto eq = item.find('=');
        if (eq == std::string::npos) {
            if (auto level = parse_level(item)) default_level_ = *level;
            continue;
        }
        std::string target = trim(std::string_view(item).substr(0, eq));
        auto level = parse_level(trim(std::string_view(item).substr(eq + 1)));
        if (target.empty() || !level) continue;
        targets_.emplace_back(std::move(target), *level);
    }
}

// The longest matching prefix wins whatever the order: with "net=warn,net::tcp=trace", the target
// "net::tcp::read" gets trace and "net::udp" gets warn. Because of >=, the later of two directives
// for the same target wins.
Level Filter::level_for(std::string_view target) const {
    Level level = default_level_;
    std::size_t best = 0;
    for (const auto& [prefix, directive_level] : targets_) {
        if (prefix.size() >= best && target_matches(target, prefix)) {
            best = prefix.size();
            level = directive_level;
        }
    }
    return level;
}

bool Filter::enabled(Level level, std::string_view target) const {
    Level threshold = level_for(target);
    // Off is tested on both sides, so an Off threshold blocks everything and an event cannot
    // itself be logged at Off. The comparison needs Level to rise with severity.
    return threshold != Level::Off && level != Level::Off && level >= threshold;
}

void set_filter(Filter filter) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.filter = std::move(filter);
}

bool enabled(Level level, std::string_view target) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return current_filter_locked(s).enabled(level, target);
}

// Field key "peer" with value "a b" on target "net" and message "up" gives: net: up peer="a b".
std::string format_event(std::string_view target, std::string_view message, const std::vector<Field>& fields) {
    std::string line = fmt::format("{}: {}", target, message);
    for (const auto& f : fields) {
        if (needs_quotes(f.value)) {
            std::string escaped;
            for (char c : f.value) {
                if (c == '"' || c == '\\') escaped.push_back('\\');
                // A line break becomes a backslash and an n, so that a field value cannot split
                // the event over two lines.
                if (c == '\n') {
                    escaped += "\\n";
                    continue;
                }
                escaped.push_back(c);
            }
            line += fmt::format(" {}=\"{}\"", f.key, escaped);
        } else {
            line += fmt::format(" {}={}", f.key, f.value);
        }
    }
    return line;
}

void event(Level level, std::string_view target, std::string_view message, std::vector<Field> fields) {
    std::shared_ptr<spdlog::logger> logger;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        if (!current_filter_locked(s).enabled(level, target)) return;
        if (!s.logger) {
            s.logger = std::make_shared<spdlog::logger>("morvane", std::make_shared<spdlog::sinks::stderr_sink_mt>());
            s.logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %v", spdlog::pattern_time_type::utc);
            // spdlog loggers start at info; opening this one to trace leaves the filter as the
            // sole judge of levels.
            s.logger->set_level(spdlog::level::trace);
            s.logger->flush_on(spdlog::level::warn);
        }
        // Sharing ownership lets the formatting and writing below run without the mutex; the sink
        // has its own lock.
        logger = s.logger;
    }
    // Passing the text as an argument to "{}" keeps braces inside it from being read as format
    // placeholders.
    logger->log(to_spdlog(level), "{}", format_event(target, message, fields));
}

}  // namespace morvane::support::log
