// Timecode text, and the sequence's length with its 32-bit saturation.

#include "morvane/interface/geometry/timecode.hpp"
#include "geometry_rows.hpp"
#include "morvane/interface/geometry/sampling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace morvane::ui::geometry {
namespace {

using test::media_clip;
using test::sequence_of;
using test::track_of;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Timecode, PrintsHoursMinutesSecondsFrames) {
    struct Case {
        std::int64_t ticks;
        std::int32_t num;
        std::int32_t den;
        bool drop;
        std::string text;
    };
    const Case cases[] = {
        {0, 30, 1, false, "00:00:00:00"},
        {1800, 30, 1, false, "00:01:00:00"},
        {29, 30, 1, false, "00:00:00:29"},
        {108000 + 1830 + 3, 30, 1, false, "01:01:01:03"},
        {100, 24, 1, false, "00:00:04:04"},
        {30, 30000, 1001, false, "00:00:01:00"},  // 29.97 counts 30 frames
        // Frames stay in [0, fps); the other fields may go negative.
        {-1, 30, 1, false, "00:00:-1:29"},
        {-31, 30, 1, false, "00:00:-2:29"},
        // Drop frame at 29.97: two numbers skipped each minute but every tenth.
        {0, 30000, 1001, true, "00:00:00;00"},
        {1799, 30000, 1001, true, "00:00:59;29"},
        {1800, 30000, 1001, true, "00:01:00;02"},
        {17982, 30000, 1001, true, "00:10:00;00"},
        {17982 + 1800, 30000, 1001, true, "00:11:00;02"},
        // At 59.94 four numbers are skipped.
        {3600, 60000, 1001, true, "00:01:00;04"},
        // Rate parts below 1: nothing to count.
        {100, 0, 1, false, "00:00:00:00"},
        {100, 30, 0, true, "00:00:00;00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_timecode(c.ticks, c.num, c.den, c.drop), c.text)
            << c.ticks << " at " << c.num << "/" << c.den << (c.drop ? " drop" : "");
    }
    // The extremes of the 64-bit range neither overflow nor trap.
    EXPECT_FALSE(format_timecode(std::numeric_limits<std::int64_t>::max(), 30000, 1001, true).empty());
    EXPECT_FALSE(format_timecode(std::numeric_limits<std::int64_t>::min(), 30000, 1001, true).empty());
    EXPECT_FALSE(format_timecode(std::numeric_limits<std::int64_t>::min(), 1, 1, false).empty());
}

Clip clip_at(std::int32_t start, std::int32_t duration, RationalTime start_rate, RationalTime duration_rate) {
    Clip clip = media_clip("1", 0, 0);
    clip.timeline.start = RationalTime{.den = start_rate.den, .num = start_rate.num, .value = start};
    clip.timeline.duration = RationalTime{.den = duration_rate.den, .num = duration_rate.num, .value = duration};
    return clip;
}

TEST(SequenceDuration, EndOfTheLastClipAtTheSequenceRate) {
    const RationalTime r30{.den = 1, .num = 30};
    const RationalTime r24{.den = 1, .num = 24};
    const RationalTime ntsc{.den = 1001, .num = 30000};
    const RationalTime huge{.den = kMax, .num = kMax};
    const RationalTime huge2{.den = kMax - 1, .num = kMax - 1};
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::int32_t ticks;
        std::int32_t rate = 30;  // the sequence's, over 1 (or over itself when large)
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0},
        {"same rate: the largest start + duration",
         {clip_at(0, 100, r30, r30), clip_at(50, 200, r30, r30), clip_at(120, 10, r30, r30)},
         250},
        // 2/24 s = 2.5 ticks at 30: rounded up.
        {"another rate rounds up", {clip_at(1, 1, r24, r24)}, 3},
        {"exact conversion is not rounded", {clip_at(24, 48, r24, r24)}, 90},
        // 1001/30000 s per tick: 30 ticks are 1.001 s, 30.03 ticks at 30.
        {"NTSC ticks at 30", {clip_at(0, 30, ntsc, ntsc)}, 31},
        // 30 s at rate parts near 2^31 - 1 in every part: exact, with no
        // 128-bit intermediate overflowing.
        {"large rate parts", {clip_at(10, 20, huge, huge2)}, 900},
        {"large rate parts everywhere", {clip_at(10, 20, huge, huge2)}, 30, kMax - 2},
        {"zero rate part skipped",
         {clip_at(0, 40, r30, r30), clip_at(0, 900, RationalTime{.den = 0, .num = 30}, r30)},
         40},
        {"end saturates at the 32-bit limit", {clip_at(kMax - 5, 100, r30, r30)}, kMax},
        {"converted end saturates too", {clip_at(kMax, kMax, r24, r24)}, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequence sequence = sequence_of({track_of("1", TrackKind::Video, c.clips)});
        sequence.fps_num = c.rate;
        sequence.fps_den = c.rate > 1000 ? c.rate : 1;
        const SequenceDuration d = sequence_duration(sequence);
        EXPECT_EQ(d.ticks, c.ticks);
        EXPECT_EQ(d.rate_num, sequence.fps_num);
        EXPECT_EQ(d.rate_den, sequence.fps_den);
    }
}

// Starts and durations near the 32-bit limit: ends saturate instead of
// wrapping, so a clip reaching past the limit still covers every tick from
// its start on and the sequence ends at the limit.
TEST(TickSaturation, SumsNearTheLimitSaturate) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int32_t> near_end(kMax - 5000, kMax);
    std::uniform_int_distribution<std::int32_t> length(1, 10000);
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t start = near_end(random);
        const std::int32_t duration = length(random);
        const std::int64_t exact_end = std::int64_t{start} + duration;
        const Clip clip = test::media_clip("1", start, duration);

        EXPECT_EQ(clip_end(clip), std::min<std::int64_t>(exact_end, kMax)) << start << " + " << duration;
        EXPECT_TRUE(clip_covers(clip, start) || start == kMax);
        const std::int32_t inside = static_cast<std::int32_t>(std::min<std::int64_t>(exact_end - 1, kMax - 1));
        if (inside >= start) {
            EXPECT_TRUE(clip_covers(clip, inside)) << start << " + " << duration;
        }
        EXPECT_FALSE(clip_covers(clip, start - 1));

        const Sequence sequence = sequence_of({track_of("1", TrackKind::Video, {clip})});
        EXPECT_EQ(sequence_duration(sequence).ticks, std::min<std::int64_t>(exact_end, kMax));

        EXPECT_EQ(saturating_add(start, duration), std::min<std::int64_t>(exact_end, kMax));
        EXPECT_EQ(saturating_sub(-start, duration),
                  std::max<std::int64_t>(-exact_end, std::numeric_limits<std::int32_t>::min()));
    }
}

}  // namespace
}  // namespace morvane::ui::geometry
