// Filmstrip frames: sorted instants, clamping, walking on and the frame cap.

#include "morvane/decoder/video/strip.hpp"
#include "stoppable.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <stop_token>
#include <utility>
#include <vector>

namespace morvane::decoder {
namespace {

using test::fixture;

// (position, frame number) in delivery order.
std::vector<std::pair<std::size_t, int>> run_strip(const std::string& file, std::vector<double> instants,
                                                   std::uint32_t w = 256, std::uint32_t h = 128) {
    std::vector<std::pair<std::size_t, int>> delivered;
    auto result = video_strip(fixture(file), instants, w, h, [&](std::size_t position, RgbaFrame picture) {
        EXPECT_EQ(picture.pixels.size(), std::size_t{picture.width} * picture.height * 4);
        delivered.emplace_back(position, test::frame_number(picture).value_or(-1));
    });
    EXPECT_TRUE(result) << result.error().message();
    return delivered;
}

using Delivered = std::vector<std::pair<std::size_t, int>>;

TEST(VideoStrip, DeliversInOrderOfInstant) {
    // 5 fps: 2.0 s is frame 10, 2.5 s shows the last frame at or before it
    // (12), 8.0 s frame 40.
    EXPECT_EQ(run_strip("numbered_5fps_20s.mp4", {8.0, 2.0, 2.5}), (Delivered{{1, 10}, {2, 12}, {0, 40}}));
    // Equal instants keep their request order.
    EXPECT_EQ(run_strip("numbered_5fps_20s.mp4", {3.0, 1.0, 3.0}), (Delivered{{1, 5}, {0, 15}, {2, 15}}));
    // Many close instants walk on from one seek; far ones seek.
    EXPECT_EQ(run_strip("numbered_5fps_20s.mp4", {0.0, 0.2, 0.4, 3.3, 19.0, 10.1}),
              (Delivered{{0, 0}, {1, 1}, {2, 2}, {3, 16}, {5, 50}, {4, 95}}));
}

TEST(VideoStrip, ClampsInstantsIntoTheVideo) {
    // Beyond the end: the duration minus 50 ms, which lies after the last
    // frame, so the last frame is given. Negative: the start.
    EXPECT_EQ(run_strip("numbered_5fps_20s.mp4", {100.0, -5.0}), (Delivered{{1, 0}, {0, 99}}));
}

TEST(VideoStrip, InstantsCountFromTheFirstFrame) {
    // This file's clock starts at 10 s.
    EXPECT_EQ(run_strip("numbered_offset.mkv", {5.0, 0.0, 0.04}), (Delivered{{1, 0}, {2, 1}, {0, 125}}));
}

// On the file's own timeline: each instant shows the last frame at or
// before it across a change of rate (75 frames at 30 fps, then 24 fps), and
// nothing before a picture that starts half a second after the sound.
TEST(VideoStrip, InstantsShowTheFramesOfTheFilesTimeline) {
    EXPECT_EQ(run_strip("timing_vfr.mp4", {1.0, 2.45, 2.5, 3.0, 3.05}),
              (Delivered{{0, 30}, {1, 73}, {2, 75}, {3, 87}, {4, 88}}));
    // The picture starts at 0.5 s: an instant before it shows nothing (the
    // caller asks half a timeline frame on from a timeline's instant).
    EXPECT_EQ(run_strip("timing_late_picture.mp4", {0.2, 0.6, 0.47, 0.49, 0.5, 1.5}),
              (Delivered{{4, 0}, {1, 2}, {5, 25}}));
    // A cut whose first pictures need a keyframe it does not hold: nothing
    // before its first decodable frame, 0.52 s into the picture.
    const Delivered cut = run_strip("timing_cut.mp4", {0.1, 0.5, 0.6});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut.front().first, 2u);
}

TEST(VideoStrip, DecodesAtMost120FramesPerInstant) {
    // One keyframe: 6 s (frame 150) can only be reached from frame 0.
    EXPECT_EQ(run_strip("numbered_onekey.mp4", {6.0}), (Delivered{{0, 119}}));
    EXPECT_EQ(run_strip("numbered_gop30.mp4", {6.0}), (Delivered{{0, 150}}));
}

TEST(VideoStrip, TilesFitTheBox) {
    std::vector<RgbaFrame> pictures;
    const double instants[] = {1.0};
    auto result = video_strip(fixture("numbered_gop30.mp4"), instants, 64, 32,
                              [&](std::size_t, RgbaFrame picture) { pictures.push_back(std::move(picture)); });
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].width, 64u);
    EXPECT_EQ(pictures[0].height, 19u);
}

TEST(VideoStrip, AStopEndsTheStripBeforeTheNextInstant) {
    // Stopped from the sink after the first picture: the other instants are
    // not decoded, and the strip says it was stopped.
    std::stop_source stop;
    Delivered delivered;
    const double instants[] = {8.0, 2.0, 12.0, 16.0};
    auto result = video_strip(
        fixture("numbered_5fps_20s.mp4"), instants, 256, 128,
        [&](std::size_t position, RgbaFrame picture) {
            delivered.emplace_back(position, test::frame_number(picture).value_or(-1));
            stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DecodeError::stopped());
    EXPECT_EQ(delivered, (Delivered{{1, 10}}));

    // Stopped before it began: nothing is decoded.
    int calls = 0;
    auto stopped = video_strip(
        fixture("numbered_5fps_20s.mp4"), instants, 256, 128, [&](std::size_t, RgbaFrame) { ++calls; },
        stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), DecodeError::stopped());
    EXPECT_EQ(calls, 0);

    // A stop after the last instant was served is too late to matter: the
    // strip is complete.
    std::stop_source late;
    const double one[] = {2.0};
    auto complete = video_strip(
        fixture("numbered_5fps_20s.mp4"), one, 256, 128, [&](std::size_t, RgbaFrame) { late.request_stop(); },
        late.get_token());
    EXPECT_TRUE(complete) << complete.error().message();
}

TEST(VideoStrip, AStopEndsAnInstantsDecodePartWay) {
    // One keyframe: 6 s is reached by decoding 120 frames from the start,
    // one packet read each. Stopped at the n-th time the strip asks, it asks
    // no more and delivers nothing, however far into the instant it was.
    const double instants[] = {6.0};
    for (const int stop_at : {1, 2, 40, 100}) {
        int asked = 0;
        int delivered = 0;
        auto result = video_strip(
            fixture("numbered_onekey.mp4"), instants, 256, 128, [&](std::size_t, RgbaFrame) { ++delivered; },
            StopCheck([&] { return ++asked >= stop_at; }));
        ASSERT_FALSE(result) << stop_at;
        EXPECT_EQ(result.error(), DecodeError::stopped()) << stop_at;
        EXPECT_EQ(asked, stop_at);
        EXPECT_EQ(delivered, 0) << stop_at;
    }
}

TEST(VideoStrip, EmptyRequestsAndZeroTiles) {
    int calls = 0;
    auto sink = [&](std::size_t, RgbaFrame) { ++calls; };
    // Nothing asked: the file is not even opened.
    EXPECT_TRUE(video_strip("/nonexistent/file.mp4", {}, 64, 32, sink));
    const double instants[] = {1.0};
    auto zero = video_strip(fixture("numbered_gop30.mp4"), instants, 0, 32, sink);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().message(), "unsupported: zero strip dimensions");
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace morvane::decoder
