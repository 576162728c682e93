// The times a program stream's pictures take, in display order, from the
// timestamps their packets carried: missing ones, a keyframe's that belongs to
// another picture, jumps of the stream's clock, and pulled-down film.
#include "morvane/support/ffmpeg/program_stream.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace morvane::support::ffmpeg {
namespace {

struct Picture {
    std::optional<std::int64_t> own;
    bool keyframe = false;
};

constexpr Picture kUntimed{};
Picture timed(std::int64_t ticks) { return {ticks, false}; }
Picture key(std::int64_t ticks) { return {ticks, true}; }

// Feeds the pictures in order as the decoder does: each one with the time of
// the last picture placed (none at first, as after a seek), and what still
// waits settled at the end.
std::vector<std::int64_t> times_of(std::int64_t frame_ticks, const std::vector<Picture>& pictures) {
    PictureTiming timing(frame_ticks);
    std::vector<std::int64_t> times;
    std::optional<std::int64_t> previous;
    auto take = [&](const std::vector<std::int64_t>& placed) {
        times.insert(times.end(), placed.begin(), placed.end());
        if (!placed.empty()) previous = placed.back();
    };
    for (const Picture& picture : pictures) take(timing.add(picture.own, picture.keyframe, previous));
    take(timing.settle(previous));
    EXPECT_EQ(timing.waiting(), 0U);
    return times;
}

TEST(PictureTiming, EachPictureTakesItsPlaceInTheCount) {
    struct Case {
        const char* label;
        std::int64_t frame_ticks;
        std::vector<Picture> pictures;
        std::vector<std::int64_t> times;
    };
    const Case cases[] = {
        {"every picture timed", 10, {key(0), timed(10), timed(20), timed(30)}, {0, 10, 20, 30}},
        {"untimed after a timed one", 10, {key(0), kUntimed, kUntimed, timed(30)}, {0, 10, 20, 30}},
        {"untimed before the first timestamp", 10, {kUntimed, kUntimed, timed(120), kUntimed}, {100, 110, 120, 130}},
        // The keyframe carries the time of the B-picture shown two frames
        // before it, which carries none.
        {"keyframe two frames early",
         10,
         {timed(100), kUntimed, timed(120), key(110), kUntimed, kUntimed, timed(160)},
         {100, 110, 120, 130, 140, 150, 160}},
        // Without B-pictures, that of the P-picture shown after it.
        {"keyframe one frame late",
         10,
         {timed(100), kUntimed, key(130), kUntimed, timed(140)},
         {100, 110, 120, 130, 140}},
        {"keyframe's wrong time the last one", 10, {timed(100), kUntimed, key(130)}, {100, 110, 120}},
        {"jump of the clock at a keyframe", 10, {timed(100), key(500), kUntimed, timed(520)}, {100, 500, 510, 520}},
        {"jump of the clock at another picture", 10, {timed(100), kUntimed, timed(500)}, {100, 110, 500}},
        {"first keyframe after a seek early", 10, {key(80), kUntimed, kUntimed, timed(130)}, {100, 110, 120, 130}},
        {"first keyframe after a seek right", 10, {key(100), kUntimed, timed(120)}, {100, 110, 120}},
        {"untimed, then a wrong keyframe, then a right one",
         10,
         {kUntimed, key(140), kUntimed, key(130), kUntimed},
         {100, 110, 120, 130, 140}},
        {"only keyframes", 10, {key(100), key(110), key(120), kUntimed}, {100, 110, 120, 130}},
        {"nothing but one keyframe's time", 10, {key(100), kUntimed, kUntimed}, {100, 110, 120}},
        // 23.976 film shown at 29.97 by repeated fields: pictures last 4504.5
        // and 3003 ticks by turns, one frame 3754 on average.
        {"pulled-down film",
         3754,
         {timed(0), timed(4505), key(7508), kUntimed, key(15015)},
         {0, 4505, 7508, 11262, 15015}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(times_of(c.frame_ticks, c.pictures), c.times);
    }
}

TEST(PictureTiming, PicturesWithNothingToCountFromWaitUntilLetGo) {
    PictureTiming timing(10);
    EXPECT_TRUE(timing.add(std::nullopt, false, std::nullopt).empty());
    EXPECT_TRUE(timing.add(std::nullopt, false, std::nullopt).empty());
    EXPECT_TRUE(timing.settle(std::nullopt).empty());
    EXPECT_EQ(timing.waiting(), 2U);
    timing.drop_oldest();
    EXPECT_EQ(timing.add(70, false, std::nullopt), (std::vector<std::int64_t>{60, 70}));

    // A seek forgets what waited.
    EXPECT_TRUE(timing.add(std::nullopt, false, std::nullopt).empty());
    timing.reset();
    EXPECT_EQ(timing.add(200, false, std::nullopt), (std::vector<std::int64_t>{200}));
}

}  // namespace
}  // namespace morvane::support::ffmpeg
