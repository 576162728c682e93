#include "morvane/support/ffmpeg_log.hpp"

#include "morvane/support/log.hpp"

#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

namespace morvane::support::ffmpeg_log {
namespace {

namespace log = support::log;

constexpr std::string_view kLogTarget = "morvane_support::ffmpeg";

// FFmpeg's own levels on ours. Its informational output (libx264's settings and
// statistics on every export, stream banners) is detail for debugging, not news.
log::Level level_of(int av_level) {
    if (av_level <= AV_LOG_ERROR) return log::Level::Error;
    if (av_level <= AV_LOG_WARNING) return log::Level::Warn;
    if (av_level <= AV_LOG_INFO) return log::Level::Debug;
    return log::Level::Trace;
}

// FFmpeg writes a line in pieces; each thread gathers its pieces until the line ends.
void log_callback(void* context, int av_level, const char* format, va_list args) {
    if (av_level < 0) return;  // AV_LOG_QUIET
    const log::Level level = level_of(av_level);
    if (!log::enabled(level, kLogTarget)) return;
    thread_local std::string pending;
    thread_local int print_prefix = 1;
    char piece[1024];
    va_list copy;
    va_copy(copy, args);
    const int written = av_log_format_line2(context, av_level, format, copy, piece, sizeof piece, &print_prefix);
    va_end(copy);
    if (written < 0) return;
    pending.append(piece);
    const std::size_t end = pending.find_last_of('\n');
    if (end == std::string::npos) return;
    std::string_view lines(pending.data(), end);
    while (!lines.empty()) {
        const std::size_t cut = lines.find('\n');
        const std::string_view line = lines.substr(0, cut);
        if (!line.empty()) log::event(level, kLogTarget, line);
        if (cut == std::string_view::npos) break;
        lines.remove_prefix(cut + 1);
    }
    pending.erase(0, end + 1);
}

}  // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(log_callback); });
}

}  // namespace morvane::support::ffmpeg_log
