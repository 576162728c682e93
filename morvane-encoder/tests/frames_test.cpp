/*
 * Checks the frame helpers beneath the export: copying packed planar pictures into FFmpeg frames
 * with padded rows, reusing frame buffers, and converting between sizes and formats. Frames live
 * in a caller-owned slot that writable_video_frame() allocates or reuses; fill_yuv420p_frame()
 * then writes a source frame, and convert_frame() turns it into a destination frame with a scaler
 * cached in an optional. The tests read the planes back sample by sample and step through rows by
 * linesize, because a frame's rows may be longer than the picture is wide.
 */
#include "frames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace morvane::encoder {
namespace {

// Planes packed without row padding, the layout that fill_yuv420p_frame() takes as input.
struct Planes {
    std::vector<std::uint8_t> y, u, v;
};

// Distinct bytes everywhere, so a misplaced row or column shows.
Planes numbered_planes(std::uint32_t w, std::uint32_t h) {
    Planes p;
    p.y.resize(std::size_t{w} * h);
    // Chroma sizes are rounded down, so a 51x37 picture gets 25 * 18 = 450 samples in each chroma
    // plane.
    p.u.resize(std::size_t{w / 2} * (h / 2));
    p.v.resize(p.u.size());
    // The bytes wrap from 255 to 0 and so repeat after 256 samples. The three starting values make
    // the planes differ at any given index, so a swapped plane shows.
    std::iota(p.y.begin(), p.y.end(), std::uint8_t{1});
    std::iota(p.u.begin(), p.u.end(), std::uint8_t{7});
    std::iota(p.v.begin(), p.v.end(), std::uint8_t{101});
    return p;
}

// The slot starts empty, so the call allocates a frame into it, and returning the slot hands over
// ownership. EXPECT is used because the ASSERT macros return without a value and cannot be used in
// a function that returns one.
ffmpeg::FramePtr allocated(std::uint32_t w, std::uint32_t h) {
    ffmpeg::FramePtr slot;
    const auto frame = writable_video_frame(slot, AV_PIX_FMT_YUV420P, w, h);
    EXPECT_TRUE(frame);
    return slot;
}

TEST(FillYuv420pFrameTest, CopiesRowsIntoPaddedPlanes) {
    // 50 pixels wide: the frame's rows are padded to a larger stride.
    const std::uint32_t w = 50, h = 20;
    const Planes p = numbered_planes(w, h);
    const ffmpeg::FramePtr frame = allocated(w, h);
    // Guards the premise of the test: if rows were stored without padding, copying the plane as
    // one block would pass as well.
    ASSERT_GT(frame->linesize[0], static_cast<int>(w));
    ASSERT_TRUE(fill_yuv420p_frame(*frame, w, h, p.y, p.u, p.v));
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            // The frame is indexed by its own stride and the packed plane by the width. At row 1,
            // column 0 the packed index is 50, while the frame's index is its linesize.
            ASSERT_EQ(frame->data[0][r * frame->linesize[0] + c], p.y[r * w + c]) << r << "," << c;
        }
    }
    for (std::uint32_t r = 0; r < h / 2; ++r) {
        for (std::uint32_t c = 0; c < w / 2; ++c) {
            ASSERT_EQ(frame->data[1][r * frame->linesize[1] + c], p.u[r * (w / 2) + c]);
            ASSERT_EQ(frame->data[2][r * frame->linesize[2] + c], p.v[r * (w / 2) + c]);
        }
    }
}

TEST(FillYuv420pFrameTest, OddSizeRepeatsTheLastChromaColumnAndRow) {
    const std::uint32_t w = 51, h = 37;  // 25 x 18 chroma samples packed, 26 x 19 in the frame
    const Planes p = numbered_planes(w, h);
    const ffmpeg::FramePtr frame = allocated(w, h);
    ASSERT_TRUE(fill_yuv420p_frame(*frame, w, h, p.y, p.u, p.v));
    // These are the packed chroma sizes, 25 and 18. The loops below run up to and including them,
    // because the frame has one more column and one more row.
    const std::uint32_t cw = w / 2, ch = h / 2;
    for (int plane = 1; plane <= 2; ++plane) {
        const std::vector<std::uint8_t>& packed = plane == 1 ? p.u : p.v;
        const std::uint8_t* base = frame->data[plane];
        const int stride = frame->linesize[plane];
        for (std::uint32_t r = 0; r <= ch; ++r) {
            // For the extra row 18 this gives 17, and for the extra column 25 the line below gives
            // 24. The frame's last sample must therefore equal the packed one at row 17, column
            // 24.
            const std::uint32_t source_row = std::min(r, ch - 1);
            for (std::uint32_t c = 0; c <= cw; ++c) {
                const std::uint32_t source_col = std::min(c, cw - 1);
                ASSERT_EQ(base[r * stride + c], packed[source_row * cw + source_col])
                    << "plane " << plane << " at " << r << "," << c;
            }
        }
    }
}

TEST(FillYuv420pFrameTest, PlanesOfTheWrongLengthAreRefused) {
    const std::uint32_t w = 1280, h = 720;
    const ffmpeg::FramePtr frame = allocated(w, h);
    const Planes good = numbered_planes(w, h);
    for (int plane = 0; plane < 3; ++plane) {
        // The length must match to the byte: for 1280x720, luma takes 921600 and each chroma plane
        // 230400. One byte too many is refused just like one too few.
        for (const int delta : {-1, 1}) {
            Planes p = good;
            std::vector<std::uint8_t>& changed = plane == 0 ? p.y : plane == 1 ? p.u : p.v;
            // The cast turns -1 into the largest size value, and the unsigned sum wraps around to
            // one less than the old size.
            changed.resize(changed.size() + static_cast<std::size_t>(delta));
            const auto filled = fill_yuv420p_frame(*frame, w, h, p.y, p.u, p.v);
            ASSERT_FALSE(filled);
            EXPECT_EQ(filled.error().message(), "unsupported: yuv plane sizes mismatch for 1280x720");
        }
    }
}

TEST(WritableVideoFrameTest, ReusesTheFrameOfTheSameShape) {
    ffmpeg::FramePtr slot;
    const auto first = writable_video_frame(slot, AV_PIX_FMT_YUV420P, 64, 48);
    ASSERT_TRUE(first);
    const std::uint8_t* data = (*first)->data[0];
    const auto again = writable_video_frame(slot, AV_PIX_FMT_YUV420P, 64, 48);
    ASSERT_TRUE(again);
    // The same frame object and the same pixel buffer come back, so encoding a long film need not
    // allocate a buffer per picture.
    EXPECT_EQ(*again, *first);
    EXPECT_EQ((*again)->data[0], data);

    // A reference still held elsewhere (as an encoder may) gets its own copy.
    ffmpeg::FramePtr held = ffmpeg::make_frame();
    // Adds a second reference to the slot's pixel buffer, after which the buffer no longer counts
    // as writable.
    ASSERT_EQ(av_frame_ref(held.get(), slot.get()), 0);
    const auto shared = writable_video_frame(slot, AV_PIX_FMT_YUV420P, 64, 48);
    ASSERT_TRUE(shared);
    // The new data must lie elsewhere, or writing the next picture would change the one still
    // held.
    EXPECT_NE((*shared)->data[0], held->data[0]);

    // The pixel format is part of the shape, so the same dimensions in NV12 still require a
    // different frame.
    const auto other = writable_video_frame(slot, AV_PIX_FMT_NV12, 64, 48);
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)->format, AV_PIX_FMT_NV12);
}

TEST(ConvertFrameTest, ScalerIsReusedPerSourceSize) {
    std::optional<YuvScaler> scaler;
    ffmpeg::FramePtr dest_slot;
    const auto dest = writable_video_frame(dest_slot, AV_PIX_FMT_NV12, 64, 48);
    ASSERT_TRUE(dest);

    const Planes small = numbered_planes(32, 24);
    const ffmpeg::FramePtr source = allocated(32, 24);
    ASSERT_TRUE(fill_yuv420p_frame(*source, 32, 24, small.y, small.u, small.v));
    ASSERT_TRUE(convert_frame(scaler, *source, **dest));
    ASSERT_TRUE(scaler);
    // The raw address serves only as an identity to compare after the second conversion.
    const SwsContext* first = scaler->context.get();
    ASSERT_TRUE(convert_frame(scaler, *source, **dest));
    EXPECT_EQ(scaler->context.get(), first) << "same source size: the scaler is kept";

    const Planes full = numbered_planes(64, 48);
    const ffmpeg::FramePtr other = allocated(64, 48);
    ASSERT_TRUE(fill_yuv420p_frame(*other, 64, 48, full.y, full.u, full.v));
    // Now the source size changes from 32x24 to 64x48 while the destination stays the same. The
    // recorded size is checked and not the address, since a new context could be placed where a
    // freed one was.
    ASSERT_TRUE(convert_frame(scaler, *other, **dest));
    EXPECT_EQ(scaler->source_width, 64u);
    EXPECT_EQ(scaler->source_height, 48u);
}

TEST(ConvertFrameTest, SameSizeToNv12KeepsEverySample) {
    const std::uint32_t w = 64, h = 48;
    const Planes p = numbered_planes(w, h);
    const ffmpeg::FramePtr source = allocated(w, h);
    ASSERT_TRUE(fill_yuv420p_frame(*source, w, h, p.y, p.u, p.v));
    std::optional<YuvScaler> scaler;
    ffmpeg::FramePtr dest_slot;
    const auto dest = writable_video_frame(dest_slot, AV_PIX_FMT_NV12, w, h);
    ASSERT_TRUE(dest);
    // Source and destination have the same size, so nothing is resampled and the samples only
    // change places. That is why exact equality can be asked for.
    ASSERT_TRUE(convert_frame(scaler, *source, **dest));
    const AVFrame& nv12 = **dest;
    for (std::uint32_t r = 0; r < h; ++r) {
        for (std::uint32_t c = 0; c < w; ++c) {
            ASSERT_EQ(nv12.data[0][r * nv12.linesize[0] + c], p.y[r * w + c]);
        }
    }
    for (std::uint32_t r = 0; r < h / 2; ++r) {
        for (std::uint32_t c = 0; c < w / 2; ++c) {
            // NV12 stores U and V alternately in one plane, U first. Chroma column 3 is found at
            // bytes 6 and 7 of its row.
            ASSERT_EQ(nv12.data[1][r * nv12.linesize[1] + 2 * c], p.u[r * (w / 2) + c]);
            ASSERT_EQ(nv12.data[1][r * nv12.linesize[1] + 2 * c + 1], p.v[r * (w / 2) + c]);
        }
    }
}

// Large frames are resized in slices on several threads; every sample must
// be what one pass of a plain scaler gives.
TEST(ConvertFrameTest, FramesResizedInSlicesMatchOnePass) {
    // Covers shrinking and enlarging, both output formats, and a size of 1278x718 whose chroma
    // planes have the odd dimensions 639x359.
    const struct {
        std::uint32_t w, h, out_w, out_h;
        AVPixelFormat format;
    } cases[] = {
        {3840, 2160, 1920, 1080, AV_PIX_FMT_YUV420P},
        {1920, 1080, 1280, 720, AV_PIX_FMT_NV12},
        {1280, 720, 1920, 1080, AV_PIX_FMT_YUV420P},
        {1920, 1080, 1278, 718, AV_PIX_FMT_YUV420P},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.out_w) + "x" +
                     std::to_string(c.out_h));
        const Planes p = numbered_planes(c.w, c.h);
        const ffmpeg::FramePtr source = allocated(c.w, c.h);
        ASSERT_TRUE(fill_yuv420p_frame(*source, c.w, c.h, p.y, p.u, p.v));
        std::optional<YuvScaler> scaler;
        ffmpeg::FramePtr sliced_slot;
        const auto sliced = writable_video_frame(sliced_slot, c.format, c.out_w, c.out_h);
        ASSERT_TRUE(sliced);
        ASSERT_TRUE(convert_frame(scaler, *source, **sliced));

        ffmpeg::FramePtr plain_slot;
        const auto plain = writable_video_frame(plain_slot, c.format, c.out_w, c.out_h);
        ASSERT_TRUE(plain);
        // The reference scaler takes the whole picture in one call. It has to use the same filter
        // as convert_frame(), so a change of filter there must be repeated here, or the samples
        // will differ.
        const ffmpeg::SwsContextPtr one(sws_getContext(static_cast<int>(c.w), static_cast<int>(c.h), AV_PIX_FMT_YUV420P,
                                                       static_cast<int>(c.out_w), static_cast<int>(c.out_h), c.format,
                                                       SWS_LANCZOS, nullptr, nullptr, nullptr));
        ASSERT_TRUE(one);
        // sws_scale() returns the number of rows written, so this confirms that the reference
        // picture is complete.
        ASSERT_EQ(
            sws_scale(one.get(), source->data, source->linesize, 0, source->height, (*plain)->data, (*plain)->linesize),
            static_cast<int>(c.out_h));

        const int planes = c.format == AV_PIX_FMT_NV12 ? 2 : 3;
        for (int i = 0; i < planes; ++i) {
            const std::uint32_t rows = i == 0 ? c.out_h : c.out_h / 2;
            // The NV12 chroma row holds half as many pairs of two bytes, which is the full width
            // again: 640 pairs are 1280 bytes. In YUV420P each chroma row has half the width.
            const std::uint32_t bytes = i == 0 || c.format == AV_PIX_FMT_NV12 ? c.out_w : c.out_w / 2;
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* a = (*sliced)->data[i] + static_cast<std::ptrdiff_t>(r) * (*sliced)->linesize[i];
                const std::uint8_t* b = (*plain)->data[i] + static_cast<std::ptrdiff_t>(r) * (*plain)->linesize[i];
                // Compares only the picture bytes of a row. The padding behind them is not part of
                // the image and may differ between the two frames.
                ASSERT_TRUE(std::equal(a, a + bytes, b)) << "plane " << i << " row " << r;
            }
        }
    }
}

}  // namespace
}  // namespace morvane::encoder
