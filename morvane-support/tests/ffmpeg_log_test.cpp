#include "morvane/support/ffmpeg_log.hpp"

#include "morvane/support/log.hpp"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace log = morvane::support::log;

// What the process writes to stderr while `body` runs with the log filter set to `filter`.
template <class Body>
std::string stderr_of(const char* filter, Body body) {
    log::set_filter(log::Filter(filter));
    testing::internal::CaptureStderr();
    body();
    std::string text = testing::internal::GetCapturedStderr();
    log::set_filter(log::Filter("info"));
    return text;
}

int lines_with(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST(FfmpegLog, MessagesBecomeEventsAtOurLevels) {
    morvane::support::ffmpeg_log::install();
    morvane::support::ffmpeg_log::install();  // a second call changes nothing
    struct Case {
        int av_level;
        const char* level;
    };
    const Case cases[] = {
        {AV_LOG_ERROR, "error"},
        {AV_LOG_WARNING, "warning"},
        {AV_LOG_INFO, "debug"},
        {AV_LOG_VERBOSE, "trace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Written in pieces, as FFmpeg does: one event per finished line, and
        // the line's end is not part of it.
        const std::string text = stderr_of("trace", [&] {
            av_log(nullptr, c.av_level, "first half, ");
            av_log(nullptr, c.av_level, "second half %d\nanother line\n", 42);
        });
        EXPECT_EQ(lines_with(text, std::string(c.level) + " morvane_support::ffmpeg: first half, second half 42\n"), 1)
            << text;
        EXPECT_EQ(lines_with(text, "morvane_support::ffmpeg: another line\n"), 1) << text;
    }
    // Informational output is detail: nothing at the default level.
    EXPECT_EQ(stderr_of("info", [] { av_log(nullptr, AV_LOG_INFO, "settings of an encoder\n"); }), "");
}

}  // namespace
