// Resizing decoded frames and fitting pictures into boxes.

#include "morvane/decoder/video/scale.hpp"
#include "ffmpeg.hpp"
#include "video/scale.hpp"
#include "video/thumbnail.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace morvane::decoder {
namespace {

// A YUV 4:2:0 frame: luma `y`, neutral chroma.
DecodedFrame yuv_frame(std::uint32_t width, std::uint32_t height, std::uint8_t y = 100) {
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    // A marker value that a resize has to carry over; HalvesWithAlignedStrides looks for it in its
    // result.
    frame->pts = 99;
    // EXPECT is used here because the ASSERT macros return without a value, which a function
    // returning a frame cannot do.
    EXPECT_GE(av_frame_get_buffer(frame.get(), 32), 0);
    // The neutral value goes over the whole buffer first and the luma rows are written on top. In
    // the other order this fill would wipe the luma.
    std::memset(frame->buf[0]->data, 128, frame->buf[0]->size);
    for (std::uint32_t row = 0; row < height; ++row) std::memset(frame->data[0] + row * frame->linesize[0], y, width);
    auto decoded = DecodedFrame::from_ffmpeg(*frame);
    EXPECT_TRUE(decoded);
    return *decoded;
}

// A width of 161 would be refused as a resize target for being odd, so a request for the frame's
// own size has to be served without that rule.
TEST(ScaleYuv420p, SameSizeIsAnExactCopyEvenWhenOdd) {
    DecodedFrame odd = yuv_frame(161, 48);
    odd.full_range = true;
    auto copy = scale_yuv420p(odd, 161, 48);
    ASSERT_TRUE(copy) << copy.error().message();
    EXPECT_EQ(*copy, odd);
}

TEST(ScaleYuv420p, HalvesWithAlignedStrides) {
    auto scaled = scale_yuv420p(yuv_frame(1280, 720, 90), 640, 360);
    ASSERT_TRUE(scaled) << scaled.error().message();
    EXPECT_EQ(scaled->width, 640u);
    EXPECT_EQ(scaled->height, 360u);
    EXPECT_EQ(scaled->pts, 99);
    EXPECT_EQ(scaled->layout, FrameLayout::Yuv420p);
    ASSERT_EQ(scaled->planes.size(), 3u);
    // A row may be padded, so the stride only has a lower bound, while each plane must hold
    // exactly stride times rows: 360 for luma and 180 for chroma.
    EXPECT_GE(scaled->planes[0].stride, 640u);
    EXPECT_GE(scaled->planes[1].stride, 320u);
    EXPECT_GE(scaled->planes[2].stride, 320u);
    EXPECT_EQ(scaled->planes[0].data.size(), scaled->planes[0].stride * 360);
    EXPECT_EQ(scaled->planes[1].data.size(), scaled->planes[1].stride * 180);
    EXPECT_EQ(scaled->planes[2].data.size(), scaled->planes[2].stride * 180);
    // Column 639 is the last visible one of row 100. A flat picture of 90 must stay 90 there
    // within rounding, which fails if the scaler stops short of the right edge or the stride is
    // wrong.
    EXPECT_NEAR(scaled->planes[0].data[100 * scaled->planes[0].stride + 639], 90, 1);
}

TEST(ScaleYuv420p, OddWidthSourceKeepsItsLastChromaColumn) {
    DecodedFrame frame = yuv_frame(1281, 720);
    // Chroma column 640 exists only because chroma rows are rounded up.
    for (std::size_t row = 0; row < 360; ++row) frame.planes[1].data[row * frame.planes[1].stride + 640] = 250;
    // 1281 and 1282 luma columns both have 641 chroma columns, so the marked column lands at the
    // same index in the result.
    auto scaled = scale_yuv420p(frame, 1282, 720);
    ASSERT_TRUE(scaled) << scaled.error().message();
    // The rest of the chroma is 128, so a value above 200 can only come from the marked column.
    EXPECT_GT(scaled->planes[1].data[100 * scaled->planes[1].stride + 640], 200);
}

TEST(ScaleYuv420p, OddHeightSourceRepeatsItsLastChromaRow) {
    // An odd-height frame holds height / 2 chroma rows; the scaler needs one
    // more, which must not come from uninitialised memory.
    DecodedFrame frame = yuv_frame(64, 34);
    // The frame is made 34 rows high, with 17 chroma rows, then declared 33 high. As 33 / 2 is 16,
    // the loop below cuts both chroma planes to 16 rows, and the seventeenth is really gone.
    frame.height = 33;
    for (std::size_t i = 1; i < 3; ++i) {
        Plane& plane = frame.planes[i];
        plane.data.resize(plane.stride * 16);
        std::memset(plane.data.data(), 200, plane.data.size());
    }
    // Doubling the height to 66 asks for 33 chroma rows of 32 samples, so the bottom rows depend
    // on what stands in for the absent source row.
    auto scaled = scale_yuv420p(frame, 64, 66);
    ASSERT_TRUE(scaled) << scaled.error().message();
    for (std::size_t i = 1; i < 3; ++i) {
        const Plane& plane = scaled->planes[i];
        for (std::size_t row = 0; row < 33; ++row) {
            for (std::size_t col = 0; col < 32; ++col) {
                // The first wrong sample ends the test; otherwise a bad plane could report up to
                // 1056 failures.
                ASSERT_NEAR(plane.data[row * plane.stride + col], 200, 1)
                    << "plane " << i << " at " << col << "," << row;
            }
        }
    }
}

TEST(ScaleYuv420p, Refusals) {
    DecodedFrame frame = yuv_frame(1280, 720);
    const std::string even = "unsupported: scale_yuv420p target must be non-zero and even";
    // Zero and odd values are tried in the width and in the height, each beside a valid partner,
    // so one bad side is enough for a refusal.
    for (auto [w, h] : {std::pair{0u, 360u}, {641u, 360u}, {640u, 361u}, {640u, 0u}}) {
        auto scaled = scale_yuv420p(frame, w, h);
        ASSERT_FALSE(scaled);
        EXPECT_EQ(scaled.error().message(), even) << w << "x" << h;
    }
    DecodedFrame nv12 = frame;
    // Only the layout tag changes and the three planes stay, so the refusal must come from the
    // tag. Each later variant also starts from a new copy of the good frame and carries a single
    // defect.
    nv12.layout = FrameLayout::Nv12;
    EXPECT_EQ(scale_yuv420p(nv12, 640, 360).error().message(), "unsupported: scale_yuv420p requires YUV420P input");
    DecodedFrame two_planes = frame;
    two_planes.planes.pop_back();
    EXPECT_EQ(scale_yuv420p(two_planes, 640, 360).error().message(), "unsupported: YUV420P frame missing planes");
    DecodedFrame short_plane = frame;
    // Ten bytes cannot hold 360 chroma rows. The frame must be refused before scaling reads past
    // the end; the test fixes the kind of error and leaves its wording open.
    short_plane.planes[2].data.resize(10);
    auto refused = scale_yuv420p(short_plane, 640, 360);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), DecodeError::Kind::Unsupported);
}

// A YUV 4:2:0 frame whose every sample differs from its neighbours, with
// `pad` spare bytes at the end of each row.
DecodedFrame pattern_frame(std::uint32_t width, std::uint32_t height, std::size_t pad) {
    DecodedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pts = 7;
    for (std::size_t i = 0; i < 3; ++i) {
        // Chroma columns round up and chroma rows round down, the layout the odd-size tests above
        // rely on: a width of 1281 gives 641 columns.
        const std::size_t columns = i == 0 ? width : (width + 1) / 2;
        const std::size_t rows = i == 0 ? height : height / 2;
        Plane plane{std::vector<std::uint8_t>((columns + pad) * rows), columns + pad};
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < columns; ++c) {
                // The sum wraps at 256 through the cast. Plane 0 at column 3, row 2 holds 21 + 26
                // + 6 % 5 = 48. The factor 7 + i differs per plane, so mixed-up planes do not
                // compare equal.
                plane.data[r * plane.stride + c] = static_cast<std::uint8_t>(c * (7 + i) + r * 13 + (c * r) % 5);
            }
        }
        frame.planes.push_back(std::move(plane));
    }
    return frame;
}

// The frame resized by a scaler made for this one call, its visible bytes
// plane by plane.
std::vector<std::vector<std::uint8_t>> fresh_scale(const DecodedFrame& frame, int width, int height) {
    ffmpeg::FramePtr src = ffmpeg::make_frame();
    src->format = AV_PIX_FMT_YUV420P;
    src->width = static_cast<int>(frame.width);
    src->height = static_cast<int>(frame.height);
    EXPECT_GE(av_frame_get_buffer(src.get(), 32), 0);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t rows = i == 0 ? frame.height : frame.height / 2;
        const std::size_t columns = i == 0 ? frame.width : (frame.width + 1) / 2;
        for (std::size_t r = 0; r < rows; ++r) {
            // Rows are copied one at a time because the frame's stride and FFmpeg's linesize may
            // differ; only the visible columns are taken.
            std::memcpy(src->data[i] + r * static_cast<std::size_t>(src->linesize[i]),
                        frame.planes[i].data.data() + r * frame.planes[i].stride, columns);
        }
    }
    const ScalerSide in{AV_PIX_FMT_YUV420P, src->width, src->height};
    const ScalerSide out{AV_PIX_FMT_YUV420P, width, height};
    // The results are compared for exact equality, so the filter here has to agree with the one
    // scale_yuv420p uses. Changing it on one side breaks RepeatedResizesMatchAFreshScaler.
    auto scaler = make_scaler(in, out, SWS_AREA);
    EXPECT_TRUE(scaler);
    ffmpeg::FramePtr dst = ffmpeg::make_frame();
    // The target frame goes in without a size or buffer, and run_scaler has to set both up before
    // the planes are read below.
    EXPECT_TRUE(run_scaler(scaler->get(), in, out, *src, *dst));
    std::vector<std::vector<std::uint8_t>> planes(3);
    for (std::size_t i = 0; i < 3; ++i) {
        const int rows = i == 0 ? height : height / 2;
        // Halving without rounding up relies on even target sizes, which scale_yuv420p demands for
        // a real resize.
        const int columns = i == 0 ? width : width / 2;
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = dst->data[i] + static_cast<std::ptrdiff_t>(r) * dst->linesize[i];
            planes[i].insert(planes[i].end(), row, row + columns);
        }
    }
    return planes;
}

// Gathers the planes in the form fresh_scale returns, leaving out row padding so that different
// strides do not matter. Chroma widths are plain halves, so it suits frames of even width such as
// the scaled results.
std::vector<std::vector<std::uint8_t>> visible(const DecodedFrame& frame) {
    std::vector<std::vector<std::uint8_t>> planes(3);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t rows = i == 0 ? frame.height : frame.height / 2;
        const std::size_t columns = i == 0 ? frame.width : frame.width / 2;
        for (std::size_t r = 0; r < rows; ++r) {
            const auto row = frame.planes[i].data.begin() + static_cast<std::ptrdiff_t>(r * frame.planes[i].stride);
            planes[i].insert(planes[i].end(), row, row + static_cast<std::ptrdiff_t>(columns));
        }
    }
    return planes;
}

// Resizes in a row share one scaler per size, read aligned planes in place
// and split large frames over threads; none of that may change a single
// sample against a scaler made afresh on one thread from a copy, whatever
// sizes come in between.
TEST(ScaleYuv420p, RepeatedResizesMatchAFreshScaler) {
    struct Case {
        std::uint32_t width, height;
        std::size_t pad;  // 0 and 16: read in place; 3: copied first
        std::uint32_t out_w, out_h;
    };
    // The order of the cases matters: 1920x1080 to 1280x720 comes four times, first twice in a row
    // and then after other sizes, so a scaler wrongly kept from another size would show.
    const Case cases[] = {
        {1920, 1080, 0, 1280, 720},
        {1920, 1080, 0, 1280, 720},
        {1280, 720, 16, 640, 360},
        {1920, 1080, 3, 1280, 720},
        {1920, 1080, 0, 640, 360},
        {1281, 720, 0, 1282, 720},
        {1920, 1080, 16, 1280, 720},
        // Sizes resized in slices on several threads: down, up and to a
        // height that does not split evenly.
        {3840, 2160, 0, 1920, 1080},
        {3840, 2160, 3, 1920, 1080},
        {1280, 720, 0, 1920, 1080},
        {1920, 1080, 0, 1278, 718},
    };
    for (const Case& c : cases) {
        const DecodedFrame frame = pattern_frame(c.width, c.height, c.pad);
        auto scaled = scale_yuv420p(frame, c.out_w, c.out_h);
        ASSERT_TRUE(scaled) << scaled.error().message();
        ASSERT_EQ(scaled->width, c.out_w);
        ASSERT_EQ(scaled->height, c.out_h);
        EXPECT_EQ(scaled->pts, 7);
        // The planes are compared as one bool, so a failure prints the sizes and padding below
        // instead of plane bytes.
        EXPECT_TRUE(visible(*scaled) == fresh_scale(frame, static_cast<int>(c.out_w), static_cast<int>(c.out_h)))
            << c.width << "x" << c.height << " pad " << c.pad << " to " << c.out_w << "x" << c.out_h;
    }
}

TEST(ScaleToRgba, FitsIntoTheBoxWithoutEnlarging) {
    struct Case {
        int width, height;
        std::uint32_t box_w, box_h;
        std::uint32_t out_w, out_h;
    };
    // The tighter side sets the scale: 1080x1920 in 256x128 is limited by height and becomes
    // 72x128, and 160x48 in 64x32 gives 19.2 rows, kept as 19. A side never drops below 1, as with
    // 10000x1 or an empty box, and a picture smaller than its box keeps its size.
    const Case cases[] = {
        {1920, 1080, 256, 256, 256, 144}, {1080, 1920, 256, 128, 72, 128}, {100, 50, 256, 256, 100, 50},
        {10000, 1, 256, 128, 256, 1},     {100, 50, 0, 0, 1, 1},           {160, 48, 64, 32, 64, 19},
    };
    for (const auto& c : cases) {
        ffmpeg::FramePtr frame = ffmpeg::make_frame();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = c.width;
        frame->height = c.height;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 32), 0);
        // White: luma 235, neutral chroma.
        std::memset(frame->buf[0]->data, 128, frame->buf[0]->size);
        for (int row = 0; row < c.height; ++row) std::memset(frame->data[0] + row * frame->linesize[0], 235, c.width);
        auto rgba = scale_to_rgba(*frame, c.box_w, c.box_h);
        ASSERT_TRUE(rgba) << rgba.error().message();
        EXPECT_EQ(rgba->width, c.out_w) << c.width << "x" << c.height;
        EXPECT_EQ(rgba->height, c.out_h) << c.width << "x" << c.height;
        // Four bytes per pixel and nothing more, so rows are packed without padding and the last
        // pixel starts four bytes from the end.
        ASSERT_EQ(rgba->pixels.size(), std::size_t{c.out_w} * c.out_h * 4);
        // Luma 235 is white in limited range and must be expanded to about 255; passing it through
        // unchanged would fail. Reading the last pixel also shows that the picture was filled to
        // its end.
        EXPECT_GE(rgba->pixels[rgba->pixels.size() - 4], 250);  // last pixel's R
        EXPECT_EQ(rgba->pixels.back(), 255);                    // opaque
    }
    // A newly made frame has width and height 0, which must come back as an error even though the
    // box is valid.
    ffmpeg::FramePtr empty = ffmpeg::make_frame();
    EXPECT_EQ(scale_to_rgba(*empty, 64, 64).error().message(), "unsupported: zero video dimensions");
}

}  // namespace
}  // namespace morvane::decoder
