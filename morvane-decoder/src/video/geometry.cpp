/*
 * Turns decoded pictures into the form in which they are seen, with square pixels and any turn or
 * mirroring applied. PictureShape carries orientation and sample aspect, from which
 * reshape_yuv420p and scale_to_rgba work out the output size. Both let swscale work on the picture
 * as stored, towards the output size turned back, and then have place_plane turn the samples into
 * their final place. reshape_yuv420p skips swscale when a 4:2:0 picture already has the right
 * size, and fills odd sides up to even ones.
 */
#include "video/geometry.hpp"

#include "morvane/support/ffmpeg/sliced_scale.hpp"
#include "video/scale.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace morvane::decoder {
namespace {

// Adds the lowest bit: 1079 becomes 1080, and 1080 stays.
int even_up(std::uint32_t side) { return static_cast<int>(side + (side & 1U)); }

bool is_420(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

// The format of the same samples without the full-range (JPEG) mark, which
// swscale would convert to studio range on the way.
AVPixelFormat without_range_mark(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
        default: return static_cast<AVPixelFormat>(format);
    }
}

}  // namespace

PictureShape PictureShape::of_stream(AVFormatContext& input, AVStream& stream) {
    return PictureShape{.orientation = ffmpeg::stream_orientation(stream),
                        .sample_aspect = ffmpeg::sample_aspect(input, stream)};
}

// The picture's own orientation replaces the stream's and is not added to it. An upright one
// changes nothing, so the stream's still applies.
PictureShape PictureShape::of_still(AVFormatContext& input, AVStream& stream, const AVFrame& picture) {
    PictureShape shape = of_stream(input, stream);
    if (const ffmpeg::Orientation own = ffmpeg::frame_orientation(picture); !own.upright()) shape.orientation = own;
    return shape;
}

// Odd sides rule a picture out because reshape_yuv420p would grow them, 641 to 642 for instance.
bool PictureShape::keeps(int width, int height) const { return only_resizes() && width % 2 == 0 && height % 2 == 0; }

// Negative sides are raised to 0 before the cast, which would turn -1 into 4294967295.
ffmpeg::SeenSize PictureShape::seen(int width, int height) const {
    return ffmpeg::seen_size(static_cast<std::uint32_t>(std::max(width, 0)),
                             static_cast<std::uint32_t>(std::max(height, 0)), sample_aspect, orientation);
}

// width and height are the stored sides of the source plane, in pixels. Destination space past the
// turned picture repeats its last column and last row. Both source sides must be at least 1,
// because that repeating reads the last sample, and dst_width must be no less than the shown
// width, because rows are written at that width before they are padded. The two buffers must not
// overlap.
void place_plane(const std::uint8_t* src, std::ptrdiff_t src_stride, int width, int height, std::uint8_t* dst,
                 std::ptrdiff_t dst_stride, int dst_width, int dst_height, ffmpeg::Orientation orientation,
                 int pixel_bytes) {
    const int shown_width = orientation.swaps_sides() ? height : width;
    const int shown_height = orientation.swaps_sides() ? width : height;
    const std::ptrdiff_t bytes = pixel_bytes;
    // Where shown column rx, row ry (before the mirror) is stored, and the
    // step in the source from one shown column to the next.
    std::ptrdiff_t column_step = 0;
    auto stored_at = [&](int rx, int ry) -> std::ptrdiff_t {
        int px = rx;
        int py = ry;
        switch (orientation.quarter_turns) {
            // A picture stored 3x2 is shown 2x3. Shown (0, 0) reads stored (2, 0), the top right
            // corner, and shown (1, 0) reads (2, 1) just below it, so this is a counterclockwise
            // turn.
            case 1:
                px = width - 1 - ry;
                py = rx;
                break;
            case 2:
                px = width - 1 - rx;
                py = height - 1 - ry;
                break;
            case 3:
                px = ry;
                py = height - 1 - rx;
                break;
            default: break;
        }
        return py * src_stride + px * bytes;
    };
    // These steps must agree with stored_at: each is the change in its result when rx grows by
    // one.
    switch (orientation.quarter_turns) {
        case 1: column_step = src_stride; break;
        case 2: column_step = -bytes; break;
        case 3: column_step = -src_stride; break;
        default: column_step = bytes; break;
    }
    // The mirror acts on the picture after its turn: each row starts at its last shown column and
    // walks backwards.
    if (orientation.mirrored) column_step = -column_step;

    const int first_column = orientation.mirrored ? shown_width - 1 : 0;
    // A quarter turn reads the source down its columns: shown rows are
    // written a band at a time, so that the samples the band reads from each
    // source row lie side by side.
    constexpr int kBand = 16;
    const bool by_columns = pixel_bytes == 1 && (column_step == src_stride || column_step == -src_stride);
    for (int band = 0; band < dst_height; band += kBand) {
        const int band_end = std::min(band + kBand, dst_height);
        if (by_columns) {
            // Shown rows next to each other read samples next to each other
            // in a source row; rows past the turned picture repeat its last.
            const int direct_end = std::min(band_end, shown_height);
            // Zero or negative when the band starts below the turned picture. With 17 shown rows
            // and 18 to write, the second band has one row to read and one to repeat.
            const int rows = direct_end - band;
            if (rows > 0) {
                const std::uint8_t* first = src + stored_at(first_column, band);
                const std::ptrdiff_t down =
                    rows > 1 ? stored_at(first_column, band + 1) - stored_at(first_column, band) : 0;
                // down is one sample to the left or right in a source row: -1 for one quarter
                // turn, 1 for three.
                std::uint8_t* row = dst + band * dst_stride;
                for (int x = 0; x < shown_width; ++x) {
                    const std::uint8_t* in = first + x * column_step;
                    std::uint8_t* out = row + x;
                    for (int i = 0; i < rows; ++i) out[i * dst_stride] = in[i * down];
                }
            }
            // The row being repeated was written by this band or an earlier one, so it is read
            // from the destination. The start is held at band because direct_end can lie above it.
            for (int y = std::max(direct_end, band); y < band_end; ++y) {
                std::memcpy(dst + y * dst_stride, dst + (shown_height - 1) * dst_stride,
                            static_cast<std::size_t>(shown_width));
            }
        }
        // For planes read by columns the samples are already in place, and this pass just pads the
        // rows on the right.
        for (int y = band; y < band_end; ++y) {
            std::uint8_t* out = dst + y * dst_stride;
            if (!by_columns) {
                const std::uint8_t* in = src + stored_at(first_column, std::min(y, shown_height - 1));
                // Also true for a half turn with a mirror, where the two sign changes cancel out:
                // the rows then come in reverse order but each is copied whole.
                if (column_step == bytes) {
                    std::memcpy(out, in, static_cast<std::size_t>(shown_width) * static_cast<std::size_t>(pixel_bytes));
                } else if (pixel_bytes == 1) {
                    for (int x = 0; x < shown_width; ++x) out[x] = in[x * column_step];
                } else {
                    for (int x = 0; x < shown_width; ++x) {
                        std::memcpy(out + x * bytes, in + x * column_step, static_cast<std::size_t>(pixel_bytes));
                    }
                }
            }
            // Runs after the row is filled, since it copies the row's last shown pixel.
            for (int x = shown_width; x < dst_width; ++x) {
                std::memcpy(out + x * bytes, out + (shown_width - 1) * bytes, static_cast<std::size_t>(pixel_bytes));
            }
        }
    }
}

// Returns a new 4:2:0 frame with even sides, square pixels and the source's range. The asked size
// is a wish: one that cannot be used is dropped, not reported as an error.
std::expected<ffmpeg::FramePtr, DecodeError> reshape_yuv420p(const AVFrame& frame, const PictureShape& shape,
                                                             std::optional<FrameSize> size) {
    if (frame.width <= 0 || frame.height <= 0)
        return std::unexpected(DecodeError::unsupported("zero video dimensions"));
    // 4:2:0 chroma is half as wide and half as high, so an asked 1279x720 falls back to the size
    // as seen.
    if (size && (size->width == 0 || size->height == 0 || size->width % 2 != 0 || size->height % 2 != 0)) size.reset();
    const ffmpeg::Orientation orientation = shape.orientation;
    const ffmpeg::SeenSize seen = shape.seen(frame.width, frame.height);
    // Asked for the size as seen with its odd sides grown: that is the
    // picture placed as it is, not resized by a pixel.
    if (size && int(size->width) == even_up(seen.width) && int(size->height) == even_up(seen.height)) size.reset();
    // For a picture seen as 639x360, no size and an asked 640x360 both give 640x360: 639 real
    // columns and one repeated.
    const int out_width = size ? static_cast<int>(size->width) : even_up(seen.width);
    const int out_height = size ? static_cast<int>(size->height) : even_up(seen.height);
    // The picture before its turn: the asked size turned back, or the stored
    // picture with its pixels made square, its odd sides kept for the
    // placing to repeat.
    int turned_width = 0;
    int turned_height = 0;
    if (size) {
        // An asked 720x1280 on a picture that swaps its sides is scaled as 1280x720, and
        // place_plane then turns it.
        turned_width = orientation.swaps_sides() ? out_height : out_width;
        turned_height = orientation.swaps_sides() ? out_width : out_height;
    } else {
        const ffmpeg::SeenSize square = ffmpeg::aspect_size(
            static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height), shape.sample_aspect);
        turned_width = static_cast<int>(square.width);
        turned_height = static_cast<int>(square.height);
    }

    // The picture keeps its range: swscale only resamples, resizes and
    // reduces the depth of its samples (a full-range picture is given to it
    // without its range mark, so it converts nothing), and the result is
    // marked full range where the picture was.
    const bool full_range = delivered_colour(frame.format, frame.colorspace, frame.color_range).full_range;
    // Points at the caller's frame or at resized, which is declared out here so that it lives
    // until the planes are placed.
    const AVFrame* picture = &frame;
    ffmpeg::FramePtr resized;
    // A 4:2:0 picture already at this size goes straight to placing, so its samples are not
    // resampled.
    if (!is_420(frame.format) || frame.width != turned_width || frame.height != turned_height) {
        ffmpeg::FramePtr view = ffmpeg::make_frame();
        resized = ffmpeg::make_frame();
        if (!view || !resized) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
        const AVPixelFormat in_format = without_range_mark(frame.format);
        if (!sws_isSupportedInput(in_format)) return std::unexpected(DecodeError::decode(AVERROR_INVALIDDATA));
        view->format = in_format;
        view->width = frame.width;
        view->height = frame.height;
        // The view borrows the frame's planes without taking buffer references. It must not
        // outlive the frame, and freeing it leaves the samples alone.
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            view->data[i] = frame.data[i];
            view->linesize[i] = frame.linesize[i];
        }
        const ScalerSide in{in_format, frame.width, frame.height};
        const ScalerSide out{AV_PIX_FMT_YUV420P, turned_width, turned_height};
        auto scaler = scaler_for(in, out);
        if (!scaler) return std::unexpected(scaler.error());
        // av_frame_get_buffer sizes the planes from format, width and height, so these come first.
        resized->format = AV_PIX_FMT_YUV420P;
        resized->width = turned_width;
        resized->height = turned_height;
        if (int ret = av_frame_get_buffer(resized.get(), 32); ret < 0) return std::unexpected(DecodeError::decode(ret));
        if (int ret = ffmpeg::scale_sliced(*scaler, *view, *resized); ret < 0) {
            return std::unexpected(DecodeError::decode(ret));
        }
        picture = resized.get();
    }

    ffmpeg::FramePtr shaped = ffmpeg::make_frame();
    if (!shaped) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    // Carries over the timestamp and other properties. It also copies the old sample aspect and
    // range, so it has to run before those are set below.
    if (int ret = av_frame_copy_props(shaped.get(), &frame); ret < 0) return std::unexpected(DecodeError::decode(ret));
    shaped->format = full_range ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    shaped->width = out_width;
    shaped->height = out_height;
    shaped->sample_aspect_ratio = AVRational{1, 1};
    shaped->color_range = full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (int ret = av_frame_get_buffer(shaped.get(), 32); ret < 0) return std::unexpected(DecodeError::decode(ret));
    for (int i = 0; i < 3; ++i) {
        // Chroma of an odd side covers the half pixel too: (n + 1) / 2.
        const int width = i == 0 ? picture->width : (picture->width + 1) / 2;
        const int height = i == 0 ? picture->height : (picture->height + 1) / 2;
        // A picture 5 wide goes out 6 wide: luma repeats one column, while its 3 chroma columns
        // already fill 6 / 2.
        place_plane(picture->data[i], picture->linesize[i], width, height, shaped->data[i], shaped->linesize[i],
                    i == 0 ? out_width : out_width / 2, i == 0 ? out_height : out_height / 2, orientation, 1);
    }
    return shaped;
}

// Fits the picture as seen into the given box, keeping its proportions up to rounding. Odd output
// sides are fine here, as RGBA has no reduced chroma.
std::expected<RgbaFrame, DecodeError> scale_to_rgba(const AVFrame& frame, const PictureShape& shape,
                                                    std::uint32_t max_width, std::uint32_t max_height) {
    if (frame.width <= 0 || frame.height <= 0) {
        return std::unexpected(DecodeError::unsupported("zero video dimensions"));
    }
    const ffmpeg::SeenSize seen = shape.seen(frame.width, frame.height);
    const double width = seen.width;
    const double height = seen.height;
    // The 1.0 stops small pictures from being enlarged. Seen as 1920x1080 with a 320x320 box, the
    // scale is 1/6 and the result 320x180.
    const double s = std::min({max_width / width, max_height / height, 1.0});
    // std::round rounds halves away from zero.
    const auto out_width = static_cast<int>(std::max(std::round(s * width), 1.0));
    // A 4000x2 picture in a 100x100 box would round to a height of 0; it is held at 1.
    const auto out_height = static_cast<int>(std::max(std::round(s * height), 1.0));
    const bool swaps = shape.orientation.swaps_sides();
    const int turned_width = swaps ? out_height : out_width;
    const int turned_height = swaps ? out_width : out_height;

    const ScalerSide in{static_cast<AVPixelFormat>(frame.format), frame.width, frame.height};
    const ScalerSide out{AV_PIX_FMT_RGBA, turned_width, turned_height};
    auto scaler = make_scaler(in, out, SWS_AREA);
    if (!scaler) return std::unexpected(scaler.error());
    // Must come before the scaler runs. Unlike in reshape_yuv420p, the source keeps its range
    // mark, because the conversion to RGB has to account for it.
    set_scaler_colour(scaler->get(), frame.format, frame_colour(frame), AV_PIX_FMT_RGBA, FrameColour{});
    ffmpeg::FramePtr rgba = ffmpeg::make_frame();
    if (!rgba) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    if (auto ran = run_scaler(scaler->get(), in, out, frame, *rgba); !ran) return std::unexpected(ran.error());

    RgbaFrame result;
    result.width = static_cast<std::uint32_t>(out_width);
    result.height = static_cast<std::uint32_t>(out_height);
    // Result rows are packed without padding, while swscale's rows may have some: 320x180 gives
    // rows of 1280 bytes and 230400 bytes in all.
    const std::size_t row_bytes = static_cast<std::size_t>(out_width) * 4;
    result.pixels.resize(row_bytes * static_cast<std::size_t>(out_height));
    // The turned sides are the output sides swapped back, so nothing is repeated here.
    place_plane(rgba->data[0], rgba->linesize[0], turned_width, turned_height, result.pixels.data(),
                static_cast<std::ptrdiff_t>(row_bytes), out_width, out_height, shape.orientation, 4);
    return result;
}

}  // namespace morvane::decoder
