// Copying FFmpeg frames out: layouts, strides, timestamps and refusals.

#include "morvane/decoder/video/frame.hpp"
#include "ffmpeg.hpp"
#include "video/scale.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cstring>

namespace morvane::decoder {
namespace {

// Builds small FFmpeg frames by hand and checks what DecodedFrame::from_ffmpeg copies out of them:
// layout, strides, bytes and timestamp, or the exact message of a refusal. The frames come from
// one helper, which allocates planes just for a positive size, since av_frame_get_buffer fails on
// an empty one and some refusal cases need such a frame. The last test runs convert_to_yuv420p
// first and feeds its result to the same copy, so a 4:2:2 picture that is refused directly gets
// through once converted.
ffmpeg::FramePtr make_frame(AVPixelFormat format, int width, int height, std::int64_t pts = 0) {
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->pts = pts;
    if (width > 0 && height > 0) {
        EXPECT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    }
    return frame;
}

TEST(DecodedFrameCopy, LayoutsPlanesAndStrides) {
    struct Case {
        AVPixelFormat format;
        int width, height;
        FrameLayout layout;
        std::size_t planes;
        // YUVJ420P stores its planes exactly as YUV420P does, so the layout is the same for both
        // and this flag alone tells them apart.
        bool full_range;
    };
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, 1918, 1080, FrameLayout::Yuv420p, 3, false},
        {AV_PIX_FMT_YUVJ420P, 64, 48, FrameLayout::Yuv420p, 3, true},
        {AV_PIX_FMT_YUV420P, 1281, 720, FrameLayout::Yuv420p, 3, false},
        {AV_PIX_FMT_NV12, 100, 50, FrameLayout::Nv12, 2, false},
        {AV_PIX_FMT_RGBA, 3, 7, FrameLayout::Rgba, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(av_get_pix_fmt_name(c.format));
        auto frame = make_frame(c.format, c.width, c.height, 1234);
        // Mark the last byte of every plane (row padding included).
        for (std::size_t i = 0; i < c.planes; ++i) {
            // Halving is exact here because the 4:2:0 cases have even heights: NV12 at 100x50 has
            // 25 chroma rows. The RGBA case is 7 rows high but has plane 0 alone.
            const int rows = i == 0 ? c.height : c.height / 2;
            // The value differs per plane and is never zero, so the check of data.back() below
            // catches a copy that stops short of the padding or mixes up planes.
            frame->data[i][static_cast<std::size_t>(frame->linesize[i]) * rows - 1] = static_cast<std::uint8_t>(i + 1);
        }
        auto decoded = DecodedFrame::from_ffmpeg(*frame);
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(decoded->layout, c.layout);
        EXPECT_EQ(decoded->full_range, c.full_range);
        EXPECT_EQ(decoded->pts, 1234);
        EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(c.height));
        ASSERT_EQ(decoded->planes.size(), c.planes);
        for (std::size_t i = 0; i < c.planes; ++i) {
            const auto& plane = decoded->planes[i];
            const std::size_t rows = i == 0 ? c.height : c.height / 2;
            EXPECT_EQ(plane.stride, static_cast<std::size_t>(frame->linesize[i]));
            EXPECT_EQ(plane.data.size(), plane.stride * rows);
            EXPECT_EQ(plane.data.back(), i + 1);
        }
    }
    // Row padding is kept: 1918 pixels in rows of 1920 bytes.
    auto padded = DecodedFrame::from_ffmpeg(*make_frame(AV_PIX_FMT_YUV420P, 1918, 1080));
    ASSERT_TRUE(padded);
    // The buffer is allocated with an alignment of 32, and 1920 is the next multiple of 32 after
    // 1918.
    EXPECT_EQ(padded->planes[0].stride, 1920u);
    EXPECT_EQ(padded->planes[0].data.size(), 1920u * 1080u);
    // Odd widths keep whole chroma rows.
    auto odd = DecodedFrame::from_ffmpeg(*make_frame(AV_PIX_FMT_YUV420P, 1281, 720));
    ASSERT_TRUE(odd);
    EXPECT_GE(odd->planes[1].stride, 641u);
}

TEST(DecodedFrameCopy, TimestampPrefersBestEffort) {
    auto frame = make_frame(AV_PIX_FMT_YUV420P, 16, 16, 10);
    frame->best_effort_timestamp = 20;
    EXPECT_EQ(DecodedFrame::from_ffmpeg(*frame)->pts, 20);
    // Without a best-effort value the copy falls back to pts, the 10 set above.
    frame->best_effort_timestamp = AV_NOPTS_VALUE;
    EXPECT_EQ(DecodedFrame::from_ffmpeg(*frame)->pts, 10);
}

TEST(DecodedFrameCopy, Refusals) {
    struct Case {
        const char* what;
        ffmpeg::FramePtr frame;
        std::string message;
    };
    std::vector<Case> cases;
    cases.push_back({"4:2:2", make_frame(AV_PIX_FMT_YUV422P, 16, 16),
                     "unsupported: pixel format YUV422P not supported after decode"});
    // This frame has neither format nor size, and the expected message names the format, so the
    // format must be checked before the height.
    cases.push_back(
        {"no format", make_frame(AV_PIX_FMT_NONE, 0, 0), "unsupported: pixel format NONE not supported after decode"});
    cases.push_back(
        {"no pts", make_frame(AV_PIX_FMT_YUV420P, 16, 16, AV_NOPTS_VALUE), "unsupported: decoded frame has no PTS"});
    cases.push_back({"zero height", make_frame(AV_PIX_FMT_YUV420P, 0, 0), "unsupported: frame height is zero"});
    // Even height is asked of the 4:2:0 layouts only; the 3x7 RGBA frame above is accepted.
    cases.push_back(
        {"odd height", make_frame(AV_PIX_FMT_YUV420P, 1920, 1081), "unsupported: YUV420P requires even height"});
    cases.push_back({"odd NV12", make_frame(AV_PIX_FMT_NV12, 16, 7), "unsupported: NV12 requires even height"});
    auto flipped = make_frame(AV_PIX_FMT_RGBA, 4, 4);
    // Makes a bottom-up picture: data[0] points at the last of the four rows and the stride runs
    // backwards. The pointer has to move before the sign changes, or it would land ahead of the
    // buffer.
    flipped->data[0] += flipped->linesize[0] * 3;
    flipped->linesize[0] = -flipped->linesize[0];
    cases.push_back({"negative line size", std::move(flipped), "unsupported: plane size overflow"});
    for (const auto& c : cases) {
        auto decoded = DecodedFrame::from_ffmpeg(*c.frame);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error().message(), c.message) << c.what;
    }
}

TEST(ConvertToYuv420p, KeepsPictureAndTimestamp) {
    // With no pts of its own, the frame can only get the 77 expected below from
    // best_effort_timestamp.
    auto frame = make_frame(AV_PIX_FMT_YUV422P, 33, 20, AV_NOPTS_VALUE);
    frame->best_effort_timestamp = 77;
    for (int y = 0; y < 20; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 200, 33);
    for (int p = 1; p < 3; ++p) {
        // 4:2:2 halves the width alone: (33 + 1) / 2 = 17 samples in each of the full 20 rows.
        for (int y = 0; y < 20; ++y) std::memset(frame->data[p] + y * frame->linesize[p], 128, 17);
    }
    auto converted = convert_to_yuv420p(*frame);
    ASSERT_TRUE(converted) << converted.error().message();
    EXPECT_EQ((*converted)->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ((*converted)->width, 33);
    EXPECT_EQ((*converted)->pts, 77);
    auto decoded = DecodedFrame::from_ffmpeg(**converted);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pts, 77);
    // Column 32 is the last of the odd width, where a conversion that rounded 33 down would leave
    // no picture.
    EXPECT_NEAR(decoded->planes[0].data[5 * decoded->planes[0].stride + 32], 200, 2);

    // A frame without a format cannot be converted.
    auto none = make_frame(AV_PIX_FMT_NONE, 0, 0);
    auto refused = convert_to_yuv420p(*none);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), DecodeError::Kind::Decode);
}

}  // namespace
}  // namespace morvane::decoder
