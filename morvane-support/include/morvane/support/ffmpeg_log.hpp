#pragma once
// FFmpeg's messages (its own and those of the codecs it wraps, libx264's
// settings and statistics among them) routed to our log instead of stderr.
// The hook is process-wide, so every component that opens FFmpeg installs it
// before its first call.
//
// Decoders repeat some complaints for every frame of a file they decode
// correctly (H.264's "mmco: unref short failure" in open-GOP streams), so a
// line that repeats the previous one is logged once and its repeats are
// counted: the count is logged when a different line comes, and at the latest
// once per window of time or number of repeats while the run goes on. A
// different line is always logged at once.

#include "morvane/support/log.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::support::ffmpeg_log {

// Installs the bridge; only the first call does anything.
void install();

// The bridge's bookkeeping of repeated lines, apart from FFmpeg and the clock;
// exposed for tests.
class RepeatFilter {
public:
    using Clock = std::chrono::steady_clock;

    struct Line {
        log::Level level;
        std::string text;

        friend bool operator==(const Line&, const Line&) = default;
    };

    // A run of repeats is summarised when it has lasted this long or counted
    // this many repeats; counting then starts again.
    static constexpr Clock::duration kWindow = std::chrono::seconds(10);
    static constexpr std::size_t kMaxRepeats = 1000;

    // The lines to log, in order, for `text` arriving at `level` at `now`:
    // nothing for a repeat of the previous line, otherwise the summary of the
    // previous line's repeats (if any) and the line itself. Lines that differ
    // only in the addresses FFmpeg prints ("[h264 @ 0x5581...]", one per
    // decoding thread) are repeats of each other.
    std::vector<Line> accept(log::Level level, std::string_view text, Clock::time_point now);

private:
    std::vector<Line> summary() const;

    bool active_ = false;
    log::Level level_ = log::Level::Info;
    std::string key_;   // the previous line without addresses
    std::string text_;  // the previous line as logged
    std::size_t repeats_ = 0;
    Clock::time_point run_start_{};
};

}  // namespace morvane::support::ffmpeg_log
