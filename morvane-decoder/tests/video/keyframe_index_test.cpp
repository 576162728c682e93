// Keyframe indexes and the conversion of source positions to stream ticks.

#include "morvane/decoder/video/keyframe_indexer.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace morvane::decoder {
namespace {

using test::fixture;

TEST(RateTicksToStreamTicks, ExactRoundedUpAndClamped) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t ticks;
        models::Rational rate;
        models::Rational time_base;
        std::int64_t start;
        std::int64_t expected;
    };
    const Case cases[] = {
        {48, {24, 1}, {1, 12800}, 0, 25600},
        {-1, {24, 1}, {1, 12800}, 0, -533},  // -533.33 rounded up
        {1, {24, 1}, {1, 12800}, 0, 534},    // 533.33 rounded up: a frame stored at 533 or 534 is reached
        {1001, {30000, 1001}, {1, 90000}, 0, 3006003},
        {5, {0, 1}, {1, 12800}, 0, 0},
        {5, {24, 0}, {1, 12800}, 0, 0},
        {5, {24, 1}, {0, 1}, 0, 0},
        {5, {-24, 1}, {1, 12800}, 0, 0},
        {5, {24, 1}, {1, -12800}, 0, 0},
        {max, {1, 1}, {1, 12800}, 0, max},
        {min, {1, 1}, {1, 12800}, 0, min},
        // Positions count from the media's origin.
        {0, {25, 1}, {1, 90000}, 133200, 133200},
        {3, {25, 1}, {1, 90000}, 133200, 144000},
        {max, {1, 1}, {1, 1}, 10, max},
        {5, {0, 1}, {1, 90000}, 133200, 0},
    };
    for (const auto& c : cases) {
        KeyframeIndex index;
        index.keyframes = {0};
        index.time_base = c.time_base;
        // The origin is added to the converted position: frame 3 at 25/1 is 10800 ticks of 1/90000
        // s, and 133200 more makes 144000.
        index.origin_ticks = c.start;
        EXPECT_EQ(index.rate_ticks_to_stream_ticks(c.ticks, c.rate), c.expected)
            << c.ticks << " at " << c.rate.num << "/" << c.rate.den << " in " << c.time_base.num << "/"
            << c.time_base.den << " from " << c.start;
    }
}

TEST(KeyframeIndexBuild, ListsKeyframesWithTheStreamClock) {
    struct Case {
        const char* file;
        models::Rational time_base;
        std::int64_t start;
        std::int64_t step;  // ticks between keyframes
        std::size_t count;
    };
    // A frame lasts 512 ticks of 1/12800 s or 3600 ticks of 1/90000 s, so keyframes 30 frames
    // apart lie 15360 or 108000 ticks apart. With a single keyframe the step is multiplied by 0
    // alone, so its value does not matter.
    const Case cases[] = {
        {"numbered_gop30.mp4", {1, 12800}, 0, 30 * 512, 7},
        {"numbered_gop30.ts", {1, 90000}, 133200, 30 * 3600, 7},
        {"numbered_intra.mp4", {1, 12800}, 0, 512, 200},
        {"numbered_onekey.mp4", {1, 12800}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto index = KeyframeIndex::build(fixture(c.file));
        ASSERT_TRUE(index) << index.error().message();
        EXPECT_EQ(index->time_base, c.time_base);
        EXPECT_EQ(index->start_ticks, c.start);
        // The loop below indexes up to c.count, so a list of another length has to end the test
        // here.
        ASSERT_EQ(index->keyframes.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(index->keyframes[i], c.start + static_cast<std::int64_t>(i) * c.step);
        }
        // The result is a count of keyframes and not an index: one tick before the first keyframe
        // it is 0, and on that tick it is already 1, so the bound is inclusive.
        EXPECT_EQ(index->keyframes_at_or_before(c.start - 1), 0u);
        EXPECT_EQ(index->keyframes_at_or_before(c.start), 1u);
    }
}

// Program streams give a byte position only to the first picture starting in
// each of their packets, so most keyframes of a small picture have none of
// their own; each still gets the position decoding reaches it from.
TEST(KeyframeIndexBuild, ProgramStreamKeyframesKeepBytePositions) {
    for (const char* file : {"numbered_gop15.mpg", "numbered_gop15_2997.mpg"}) {
        SCOPED_TRACE(file);
        auto index = KeyframeIndex::build(fixture(file));
        ASSERT_TRUE(index) << index.error().message();
        ASSERT_EQ(index->keyframes.size(), 14u);
        // Positions run parallel to keyframes, one for each. With 14 of them known to exist,
        // front() and back() below have an element to read.
        ASSERT_EQ(index->positions.size(), index->keyframes.size());
        EXPECT_GE(index->positions.front(), 0);
        // Equal neighbours count as sorted, so keyframes reached from the same position may repeat
        // it. Together with the checks on the first and last entry, the order keeps all positions
        // inside the file.
        EXPECT_TRUE(std::is_sorted(index->positions.begin(), index->positions.end()));
        EXPECT_LT(index->positions.back(), static_cast<std::int64_t>(std::filesystem::file_size(fixture(file))));
    }
}

TEST(KeyframeIndexBuild, BelongsToTheFileItWasBuiltFrom) {
    auto index = KeyframeIndex::build(fixture("numbered_gop30.mp4"));
    ASSERT_TRUE(index) << index.error().message();
    EXPECT_TRUE(index->path.is_absolute());
    EXPECT_TRUE(index->belongs_to(fixture("numbered_gop30.mp4")));
    // The same file reached by way of "." must still match, so the path's spelling alone cannot
    // decide.
    EXPECT_TRUE(index->belongs_to(fixture(".") / "numbered_gop30.mp4"));
    EXPECT_FALSE(index->belongs_to(fixture("faststart.mp4")));
    // A default-made index was built from no file, so it must not claim this one.
    EXPECT_FALSE(KeyframeIndex{}.belongs_to(fixture("numbered_gop30.mp4")));
}

}  // namespace
}  // namespace morvane::decoder
