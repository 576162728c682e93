#include "morvane/support/ffmpeg_log.hpp"

#include "morvane/support/log.hpp"

#include <cctype>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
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

// Whether `context` is a demuxer whose owner has asked it to stop (a decode
// cancelled, the program closing). Cut off part way through a file, a
// demuxer reports what it could not read as broken; that is the stop going
// as asked, not a fault of the file.
bool stopped_by_owner(void* context) {
    if (context == nullptr) return false;
    const AVClass* cls = *static_cast<const AVClass* const*>(context);
    if (cls == nullptr || cls->class_name == nullptr || std::string_view(cls->class_name) != "AVFormatContext") {
        return false;
    }
    const AVIOInterruptCB& interrupt = static_cast<const AVFormatContext*>(context)->interrupt_callback;
    return interrupt.callback != nullptr && interrupt.callback(interrupt.opaque) != 0;
}

// The line without the context addresses FFmpeg prints in its prefixes.
std::string without_addresses(std::string_view text) {
    constexpr std::string_view kAddress = "@ 0x";
    std::string key;
    key.reserve(text.size());
    for (std::size_t at = text.find(kAddress); at != std::string_view::npos; at = text.find(kAddress)) {
        key.append(text.substr(0, at + 1));
        text.remove_prefix(at + kAddress.size());
        while (!text.empty() && std::isxdigit(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
    }
    key.append(text);
    return key;
}

// One filter for all threads: a codec's frame threads repeat each other's lines.
struct Repeats {
    std::mutex mutex;
    RepeatFilter filter;
};

Repeats& repeats() {
    static Repeats r;
    return r;
}

void log_line(log::Level level, std::string_view line) {
    Repeats& r = repeats();
    // Held while logging, so that a summary and the line after it keep their order.
    std::lock_guard lock(r.mutex);
    for (const auto& out : r.filter.accept(level, line, RepeatFilter::Clock::now())) {
        log::event(out.level, kLogTarget, out.text);
    }
}

// FFmpeg writes a line in pieces; each thread gathers its pieces until the line ends.
void log_callback(void* context, int av_level, const char* format, va_list args) {
    if (av_level < 0) return;  // AV_LOG_QUIET
    log::Level level = level_of(av_level);
    if ((level == log::Level::Error || level == log::Level::Warn) && stopped_by_owner(context)) {
        level = log::Level::Debug;
    }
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
        if (!line.empty()) log_line(level, line);
        if (cut == std::string_view::npos) break;
        lines.remove_prefix(cut + 1);
    }
    pending.erase(0, end + 1);
}

}  // namespace

std::vector<RepeatFilter::Line> RepeatFilter::accept(log::Level level, std::string_view text, Clock::time_point now) {
    std::string key = without_addresses(text);
    if (active_ && level == level_ && key == key_ && now - run_start_ < kWindow && repeats_ < kMaxRepeats) {
        ++repeats_;
        return {};
    }
    // A different line, or a run that has gone on long enough: the count so
    // far, then the line itself, which starts a new run.
    std::vector<Line> out = summary();
    out.push_back(Line{level, std::string(text)});
    active_ = true;
    level_ = level;
    key_ = std::move(key);
    text_ = std::string(text);
    repeats_ = 0;
    run_start_ = now;
    return out;
}

std::vector<RepeatFilter::Line> RepeatFilter::summary() const {
    if (!active_ || repeats_ == 0) return {};
    return {Line{level_, fmt::format("... repeated {} times: {}", repeats_, text_)}};
}

void install() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(log_callback); });
}

}  // namespace morvane::support::ffmpeg_log
