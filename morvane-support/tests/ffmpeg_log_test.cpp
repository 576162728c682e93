/*
 * Drives FFmpeg's av_log with the support library's log callback installed and checks the
 * resulting stderr text, then feeds the repeat filter directly with made-up times. The av_log
 * tests pass through stderr_of, which sets the process-wide log filter, captures stderr around the
 * call and hands back the text, and lines_with then counts matches in it. Because the callback and
 * the log filter are shared by the whole process, each of these tests calls install() first and
 * stderr_of puts the filter back to "info". The table test of RepeatFilter needs neither, since it
 * builds its own filter objects.
 */
#include "morvane/support/ffmpeg_log.hpp"

#include "morvane/support/log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

namespace log = morvane::support::log;
using morvane::support::ffmpeg_log::RepeatFilter;

// What the process writes to stderr while `body` runs with the log filter set to `filter`.
template <class Body>
std::string stderr_of(const char* filter, Body body) {
    log::set_filter(log::Filter(filter));
    testing::internal::CaptureStderr();
    body();
    // GoogleTest allows one stderr capture at a time, so this must end the capture before the next
    // stderr_of call starts another.
    std::string text = testing::internal::GetCapturedStderr();
    log::set_filter(log::Filter("info"));
    return text;
}

// Counts occurrences of `needle`, not lines, so a needle should hold something that appears once
// per line, such as its closing newline. The search resumes one character after each match, so
// overlapping matches count too: "aa" is found twice in "aaa".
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
            // The first call has no newline and must produce no event yet. The second finishes
            // that line and adds a whole one, so two calls give two events that do not match the
            // calls one to one.
            av_log(nullptr, c.av_level, "first half, ");
            av_log(nullptr, c.av_level, "second half %d\nanother line\n", 42);
        });
        // The needle runs from the level through to the newline, so a split message, a leftover
        // line end or a wrong level all bring the count to 0.
        EXPECT_EQ(lines_with(text, std::string(c.level) + " morvane_support::ffmpeg: first half, second half 42\n"), 1)
            << text;
        EXPECT_EQ(lines_with(text, "morvane_support::ffmpeg: another line\n"), 1) << text;
    }
    // Informational output is detail: nothing at the default level.
    EXPECT_EQ(stderr_of("info", [] { av_log(nullptr, AV_LOG_INFO, "settings of an encoder\n"); }), "");
}

// A demuxer cut off by its owner's stop complains of a broken file; with the
// stop asked for, that is detail, otherwise an error as before. Other
// contexts are not asked.
TEST(FfmpegLog, AStoppedDemuxersComplaintsAreDetail) {
    morvane::support::ffmpeg_log::install();
    // Stands in for an owner's stop flag: `opaque` points to an int, and a nonzero value means
    // stop. It captures nothing, which is what lets `+ask` below turn it into the plain function
    // pointer FFmpeg takes.
    const auto ask = [](void* opaque) { return *static_cast<int*>(opaque); };
    struct Case {
        const char* name;
        bool with_callback;
        int stopped;
        int av_level;
        const char* expected;  // the level it is logged at
    };
    const Case cases[] = {
        {"stopped, an error", true, 1, AV_LOG_ERROR, "debug"},
        {"stopped, a warning", true, 1, AV_LOG_WARNING, "debug"},
        {"going on, an error", true, 0, AV_LOG_ERROR, "error"},
        {"going on, a warning", true, 0, AV_LOG_WARNING, "warning"},
        {"no callback, an error", false, 0, AV_LOG_ERROR, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AVFormatContext* context = avformat_alloc_context();
        ASSERT_NE(context, nullptr);
        // The context keeps a pointer to this local, so it has to outlive the av_log call. It is
        // declared inside the loop body and the context is freed before the body ends.
        int stopped = c.stopped;
        if (c.with_callback) context->interrupt_callback = AVIOInterruptCB{+ask, &stopped};
        // Each case's own words: the same line again soon is counted as a repeat.
        const std::string text = stderr_of(
            "debug", [&] { av_log(context, c.av_level, "stream 0, missing mandatory atoms (%s)\n", c.name); });
        avformat_free_context(context);
        // For a stopped demuxer the expected level is "debug", which is why the filter above is
        // "debug" and not "info": at "info" the lowered line would vanish and could not be
        // counted.
        EXPECT_EQ(lines_with(text, std::string(c.expected) + " morvane_support::ffmpeg: "), 1) << text;
        EXPECT_EQ(lines_with(text, "missing mandatory atoms (" + std::string(c.name) + ")\n"), 1) << text;
    }
    // A line without a context: as before.
    const std::string text = stderr_of("debug", [] { av_log(nullptr, AV_LOG_ERROR, "no context\n"); });
    EXPECT_EQ(lines_with(text, "error morvane_support::ffmpeg: no context\n"), 1) << text;
}

// Each case is a list of steps sent to a fresh filter and the exact lines it must give back. In
// the flood case 50 + 10 = 60 lines arrive inside the window; the first is logged and 59 are
// counted. The first line at kWindowMs releases that count and is logged itself, and the 4 after
// it are held without a summary.
TEST(FfmpegLogRepeats, RepeatsAreCountedAndSummarised) {
    using E = log::Level;
    using std::chrono::milliseconds;
    constexpr auto kWindowMs = std::chrono::duration_cast<milliseconds>(RepeatFilter::kWindow).count();
    // The case that sends 2 * kMax + 3 lines depends on this limit: one line is logged, kMax are
    // counted, and the next one brings the summary and is logged again. Two such rounds give 3
    // logged lines and 2 * kMax counted ones.
    constexpr auto kMax = static_cast<int>(RepeatFilter::kMaxRepeats);
    struct Step {
        E level;
        const char* text;
        long long at_ms;
        int times = 1;  // sent this many times at the same moment
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<RepeatFilter::Line> expected;
    };
    // The address in brackets is ignored when lines are compared, yet the summary repeats the text
    // of the first line of the run, address included.
    const std::string mmco = "[h264 @ 0x55d0c1a2b3c0] mmco: unref short failure";
    const Case cases[] = {
        {"different lines are all logged",
         {{E::Error, "a", 0}, {E::Error, "b", 1}, {E::Error, "a", 2}, {E::Warn, "b", 3}},
         {{E::Error, "a"}, {E::Error, "b"}, {E::Error, "a"}, {E::Warn, "b"}}},
        {"a run is logged once, its count when another line comes",
         {{E::Error, mmco.c_str(), 0, 100}, {E::Error, "[h264 @ 0x55d0c1a2b3c0] no frame!", 5}},
         {{E::Error, mmco},
          {E::Error, "... repeated 99 times: " + mmco},
          {E::Error, "[h264 @ 0x55d0c1a2b3c0] no frame!"}}},
        {"frame threads differ only in their addresses",
         {{E::Error, mmco.c_str(), 0},
          {E::Error, "[h264 @ 0x55d0c1a2f000] mmco: unref short failure", 1},
          {E::Error, "[h264 @ 0x7f] mmco: unref short failure", 2},
          {E::Error, "[h264 @ 0x7f] mmco: unref long failure", 3}},
         {{E::Error, mmco},
          {E::Error, "... repeated 2 times: " + mmco},
          {E::Error, "[h264 @ 0x7f] mmco: unref long failure"}}},
        {"the same text at another level is another line",
         {{E::Warn, "x", 0}, {E::Error, "x", 1}, {E::Error, "x", 2}, {E::Warn, "x", 3}},
         {{E::Warn, "x"}, {E::Error, "x"}, {E::Error, "... repeated 1 times: x"}, {E::Warn, "x"}}},
        {"a lone repeat after the window is logged again",
         {{E::Warn, "late", 0}, {E::Warn, "late", kWindowMs}},
         {{E::Warn, "late"}, {E::Warn, "late"}}},
        {"a long run is summarised once per window",
         {{E::Error, "flood", 0, 50}, {E::Error, "flood", kWindowMs - 1, 10}, {E::Error, "flood", kWindowMs, 5}},
         {{E::Error, "flood"}, {E::Error, "... repeated 59 times: flood"}, {E::Error, "flood"}}},
        {"and once per number of repeats",
         {{E::Error, "flood", 0, 2 * kMax + 3}},
         {{E::Error, "flood"},
          {E::Error, "... repeated " + std::to_string(kMax) + " times: flood"},
          {E::Error, "flood"},
          {E::Error, "... repeated " + std::to_string(kMax) + " times: flood"},
          {E::Error, "flood"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter per case, since it remembers the last line and its count between calls and
        // would otherwise carry a run over into the next case.
        RepeatFilter filter;
        std::vector<RepeatFilter::Line> logged;
        for (const Step& step : c.steps) {
            // Times are offsets from the clock's epoch, not readings of it, so a window can pass
            // without the test waiting and the boundary at kWindowMs - 1 and kWindowMs is exact.
            const auto at = RepeatFilter::Clock::time_point{} + milliseconds(step.at_ms);
            for (int i = 0; i < step.times; ++i) {
                // One call can return no line (a counted repeat), one line, or two (the summary of
                // the old run followed by the new line), so the results are flattened in order.
                for (auto& line : filter.accept(step.level, step.text, at)) logged.push_back(std::move(line));
            }
        }
        // Fatal on purpose: the loop below indexes both vectors by the same `i`.
        ASSERT_EQ(logged.size(), c.expected.size());
        for (std::size_t i = 0; i < logged.size(); ++i) {
            EXPECT_EQ(logged[i].level, c.expected[i].level) << i;
            EXPECT_EQ(logged[i].text, c.expected[i].text) << i;
        }
    }
}

// Through FFmpeg: a flood becomes one line and its count, and the error after
// it is still there.
TEST(FfmpegLogRepeats, FloodFromFfmpegIsCollapsed) {
    morvane::support::ffmpeg_log::install();
    const std::string text = stderr_of("info", [] {
        for (int i = 0; i < 100; ++i) av_log(nullptr, AV_LOG_ERROR, "mmco: unref short failure\n");
        // A different line is what ends the run and brings out the pending count of 99; nothing
        // else in this body would.
        av_log(nullptr, AV_LOG_ERROR, "a real error\n");
    });
    EXPECT_EQ(lines_with(text, "error morvane_support::ffmpeg: mmco: unref short failure\n"), 1) << text;
    EXPECT_EQ(lines_with(text, "error morvane_support::ffmpeg: ... repeated 99 times: mmco: unref short failure\n"), 1)
        << text;
    EXPECT_EQ(lines_with(text, "error morvane_support::ffmpeg: a real error\n"), 1) << text;
    // Three newlines in total: the first of the flood, its summary and the real error. This rules
    // out extra lines that the needles above would not match.
    EXPECT_EQ(lines_with(text, "\n"), 3) << text;
}

}  // namespace
