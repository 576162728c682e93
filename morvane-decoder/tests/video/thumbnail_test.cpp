// Video thumbnails: a frame a little way in, fitted into a box.

#include "morvane/decoder/video/thumbnail.hpp"
#include "stoppable.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace morvane::decoder {
namespace {

using test::fixture;

TEST(VideoThumbnail, TakesTheKeyframeBeforeATenthAtMostThreeSecondsIn) {
    struct Case {
        const char* file;
        int frame;
    };
    const Case cases[] = {
        {"numbered_5fps_20s.mp4", 10},  // 2 s at 5 fps
        {"numbered_5fps_60s.mp4", 15},  // capped at 3 s
        {"numbered_gop30.mp4", 0},      // 0.8 s lies before the second keyframe
        // The clock starts at 10 s and the container claims 18 s: 1.8 s in.
        {"numbered_offset.mkv", 30},
        {"numbered_intra.mp4", 20},  // every frame a keyframe: 0.8 s
    };
    for (const auto& c : cases) {
        auto thumbnail = video_thumbnail(fixture(c.file), 256, 256);
        ASSERT_TRUE(thumbnail) << c.file << ": " << thumbnail.error().message();
        EXPECT_EQ(thumbnail->width, 160u) << c.file;  // never enlarged
        EXPECT_EQ(thumbnail->height, 48u) << c.file;
        EXPECT_EQ(test::frame_number(*thumbnail), c.frame) << c.file;
    }
}

TEST(VideoThumbnail, ShrinksToTheBox) {
    auto thumbnail = video_thumbnail(fixture("numbered_gop30.mp4"), 80, 80);
    ASSERT_TRUE(thumbnail) << thumbnail.error().message();
    EXPECT_EQ(thumbnail->width, 80u);
    EXPECT_EQ(thumbnail->height, 24u);
    EXPECT_EQ(thumbnail->pixels.size(), 80u * 24u * 4u);
}

TEST(VideoThumbnail, AStopEndsTheDecodePartWay) {
    // Reordered pictures: the decoder holds several packets before it gives
    // its first frame. However many packets a stop lets the decode read, it
    // then asks no more and gives no picture.
    int packets = 0;
    auto whole = video_thumbnail(fixture("numbered_gop30.mp4"), 256, 256, StopCheck([&] {
                                     ++packets;
                                     return false;
                                 }));
    ASSERT_TRUE(whole) << whole.error().message();
    ASSERT_GE(packets, 3);
    for (int stop_at = 1; stop_at <= packets; ++stop_at) {
        int asked = 0;
        auto stopped =
            video_thumbnail(fixture("numbered_gop30.mp4"), 256, 256, StopCheck([&] { return ++asked >= stop_at; }));
        ASSERT_FALSE(stopped) << stop_at;
        EXPECT_EQ(stopped.error(), DecodeError::stopped()) << stop_at;
        EXPECT_EQ(asked, stop_at);
    }

    // The owner's token, asked before it began.
    std::stop_source stop;
    stop.request_stop();
    auto refused = video_thumbnail(fixture("numbered_gop30.mp4"), 256, 256, stop.get_token());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), DecodeError::stopped());
}

TEST(VideoThumbnail, ZeroBoxIsRefusedBeforeOpening) {
    for (auto [w, h] : {std::pair{0u, 64u}, {64u, 0u}}) {
        auto thumbnail = video_thumbnail("/nonexistent/file.mp4", w, h);
        ASSERT_FALSE(thumbnail);
        EXPECT_EQ(thumbnail.error().message(), "unsupported: zero thumbnail dimensions");
    }
}

}  // namespace
}  // namespace morvane::decoder
