#include "morvane/decoder/video/scale.hpp"

#include "morvane/support/ffmpeg/sliced_scale.hpp"
#include "video/scale.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace morvane::decoder {

namespace {

int swscale_matrix(support::YuvMatrix matrix) {
    switch (matrix) {
        case support::YuvMatrix::Bt601: return SWS_CS_ITU601;
        case support::YuvMatrix::Bt709: return SWS_CS_ITU709;
        case support::YuvMatrix::Bt2020: return SWS_CS_BT2020;
    }
    return SWS_CS_ITU601;
}

// Pictures whose samples are Y, Cb and Cr; RGB, palette and grey pictures are not.
bool is_yuv(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc != nullptr && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0 &&
           desc->nb_components >= 3;
}

}  // namespace

FrameColour delivered_colour(int pixel_format, AVColorSpace colorspace, AVColorRange color_range) {
    const FrameColour own = frame_colour(pixel_format, colorspace, color_range);
    switch (pixel_format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_NV12:
        case AV_PIX_FMT_RGBA: return own;
        default:
            // YUV keeps its matrix and range (swscale converts only the sampling and depth);
            // RGB, palette and grey pictures come out in swscale's own BT.601, studio range.
            return is_yuv(pixel_format) ? own : FrameColour{support::YuvMatrix::Bt601, false};
    }
}

void set_scaler_colour(SwsContext* scaler, int in_format, FrameColour in, int out_format, FrameColour out) {
    int* inv_table = nullptr;
    int* table = nullptr;
    int src_range = 0;
    int dst_range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inv_table, &src_range, &table, &dst_range, &brightness, &contrast,
                                 &saturation) < 0) {
        return;  // a conversion between RGB formats has no matrix
    }
    const int* in_table = inv_table;
    const int* out_table = table;
    if (is_yuv(in_format)) {
        in_table = sws_getCoefficients(swscale_matrix(in.matrix));
        src_range = in.full_range ? 1 : 0;
    }
    if (is_yuv(out_format)) {
        out_table = sws_getCoefficients(swscale_matrix(out.matrix));
        dst_range = out.full_range ? 1 : 0;
    }
    sws_setColorspaceDetails(scaler, in_table, src_range, out_table, dst_range, brightness, contrast, saturation);
}

std::expected<ffmpeg::SwsContextPtr, DecodeError> make_scaler(ScalerSide in, ScalerSide out, int flags) {
    // swscale asserts on formats it does not know (a frame without one).
    if (in.format == AV_PIX_FMT_NONE || !sws_isSupportedInput(in.format) || !sws_isSupportedOutput(out.format)) {
        return std::unexpected(DecodeError::decode(AVERROR_INVALIDDATA));
    }
    SwsContext* ctx = sws_getContext(in.width, in.height, in.format, out.width, out.height, out.format, flags, nullptr,
                                     nullptr, nullptr);
    if (ctx == nullptr) return std::unexpected(DecodeError::decode(AVERROR_INVALIDDATA));
    return ffmpeg::SwsContextPtr(ctx);
}

std::expected<void, DecodeError> run_scaler(SwsContext* scaler, ScalerSide in, ScalerSide out, const AVFrame& src,
                                            AVFrame& dst) {
    if (src.format != in.format || src.width != in.width || src.height != in.height) {
        return std::unexpected(DecodeError::decode(AVERROR_INPUT_CHANGED));
    }
    if (dst.buf[0] != nullptr) {
        if (dst.format != out.format || dst.width != out.width || dst.height != out.height) {
            return std::unexpected(DecodeError::decode(AVERROR_OUTPUT_CHANGED));
        }
    } else {
        dst.format = out.format;
        dst.width = out.width;
        dst.height = out.height;
        int ret = av_frame_get_buffer(&dst, 32);
        if (ret < 0) return std::unexpected(DecodeError::decode(ret));
    }
    int rows = sws_scale(scaler, src.data, src.linesize, 0, src.height, dst.data, dst.linesize);
    if (rows < 0) return std::unexpected(DecodeError::decode(rows));
    if (rows != out.height) return std::unexpected(DecodeError::decode(AVERROR_EXTERNAL));
    return {};
}

std::expected<ffmpeg::FramePtr, DecodeError> convert_to_yuv420p(const AVFrame& frame) {
    const ScalerSide in{static_cast<AVPixelFormat>(frame.format), frame.width, frame.height};
    const ScalerSide out{AV_PIX_FMT_YUV420P, frame.width, frame.height};
    auto scaler = make_scaler(in, out, SWS_BILINEAR);
    if (!scaler) return std::unexpected(scaler.error());
    const FrameColour written = delivered_colour(frame.format, frame.colorspace, frame.color_range);
    set_scaler_colour(scaler->get(), frame.format, frame_colour(frame), AV_PIX_FMT_YUV420P, written);
    ffmpeg::FramePtr converted = ffmpeg::make_frame();
    if (!converted) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    if (auto ran = run_scaler(scaler->get(), in, out, frame, *converted); !ran) return std::unexpected(ran.error());
    converted->pts = frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
    converted->color_range = written.full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    switch (written.matrix) {
        case support::YuvMatrix::Bt601: converted->colorspace = AVCOL_SPC_SMPTE170M; break;
        case support::YuvMatrix::Bt709: converted->colorspace = AVCOL_SPC_BT709; break;
        case support::YuvMatrix::Bt2020: converted->colorspace = AVCOL_SPC_BT2020_NCL; break;
    }
    return converted;
}

namespace {

// The scaler of the last resize this thread made. Preview playback resizes
// every frame of a source to the same size, and building the scaler's
// filters each time cost as much as a good part of the resize itself.
struct KeptScaler {
    ScalerSide in;
    ScalerSide out;
    ffmpeg::SwsContextPtr context;
};

}  // namespace

std::expected<SwsContext*, DecodeError> scaler_for(ScalerSide in, ScalerSide out) {
    thread_local KeptScaler kept;
    const auto same = [](ScalerSide a, ScalerSide b) {
        return a.format == b.format && a.width == b.width && a.height == b.height;
    };
    if (!kept.context || !same(kept.in, in) || !same(kept.out, out)) {
        kept.context.reset();
        // Whole frames of video are split over threads.
        ffmpeg::SwsContextPtr made =
            ffmpeg::make_sliced_scaler({in.format, in.width, in.height}, {out.format, out.width, out.height}, SWS_AREA,
                                       ffmpeg::slice_threads_for(out.height));
        if (!made) return std::unexpected(DecodeError::decode(AVERROR_INVALIDDATA));
        kept = KeptScaler{in, out, std::move(made)};
    }
    return kept.context.get();
}

namespace {

// Planes the scaler can read in place: rows and starts on 16-byte
// boundaries, as in a frame of its own, and every chroma row there.
bool readable_in_place(const DecodedFrame& frame) {
    if (frame.height % 2 != 0) return false;
    for (const Plane& plane : frame.planes) {
        if (plane.stride % 16 != 0 || reinterpret_cast<std::uintptr_t>(plane.data.data()) % 16 != 0) return false;
    }
    return true;
}

}  // namespace

std::expected<DecodedFrame, DecodeError> scale_frame_yuv420p(const AVFrame& picture, std::uint32_t width,
                                                             std::uint32_t height, std::int64_t pts, bool full_range) {
    // Full-range 4:2:0 is resized as plain 4:2:0: the samples are scaled, not
    // converted.
    ffmpeg::FramePtr src = ffmpeg::make_frame();
    if (!src) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    src->format = AV_PIX_FMT_YUV420P;
    src->width = picture.width;
    src->height = picture.height;
    for (std::size_t i = 0; i < 3; ++i) {
        src->data[i] = picture.data[i];
        src->linesize[i] = picture.linesize[i];
    }
    const ScalerSide in{AV_PIX_FMT_YUV420P, src->width, src->height};
    const ScalerSide out{AV_PIX_FMT_YUV420P, static_cast<int>(width), static_cast<int>(height)};
    auto scaler = scaler_for(in, out);
    if (!scaler) return std::unexpected(scaler.error());
    ffmpeg::FramePtr dst = ffmpeg::make_frame();
    if (!dst) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    dst->format = out.format;
    dst->width = out.width;
    dst->height = out.height;
    if (int ret = av_frame_get_buffer(dst.get(), 32); ret < 0) return std::unexpected(DecodeError::decode(ret));
    if (int ret = ffmpeg::scale_sliced(*scaler, *src, *dst); ret < 0) return std::unexpected(DecodeError::decode(ret));

    // The samples are only resized: they keep the picture's colour.
    const FrameColour colour = frame_colour(picture);
    DecodedFrame result;
    result.planes.reserve(3);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t rows = i == 0 ? height : height / 2;
        const auto stride = static_cast<std::size_t>(dst->linesize[i]);
        Plane plane;
        plane.stride = stride;
        plane.data.assign(dst->data[i], dst->data[i] + stride * rows);
        result.planes.push_back(std::move(plane));
    }
    result.pts = pts;
    result.width = width;
    result.height = height;
    result.full_range = full_range || colour.full_range;
    result.matrix = colour.matrix;
    result.layout = FrameLayout::Yuv420p;
    return result;
}

std::expected<DecodedFrame, DecodeError> scale_yuv420p(const DecodedFrame& frame, std::uint32_t width,
                                                       std::uint32_t height) {
    if (frame.layout != FrameLayout::Yuv420p) {
        return std::unexpected(DecodeError::unsupported("scale_yuv420p requires YUV420P input"));
    }
    if (frame.width == width && frame.height == height) return frame;
    if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0) {
        return std::unexpected(DecodeError::unsupported("scale_yuv420p target must be non-zero and even"));
    }
    if (frame.planes.size() < 3) return std::unexpected(DecodeError::unsupported("YUV420P frame missing planes"));

    const std::size_t chroma_width = (frame.width + 1) / 2;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t rows = i == 0 ? frame.height : frame.height / 2;
        const std::size_t row_bytes = i == 0 ? frame.width : chroma_width;
        const Plane& plane = frame.planes[i];
        // A plane too short for its rows (a frame not made by this component)
        // must not be read past its end.
        const std::size_t needed = rows == 0 ? 0 : plane.stride * (rows - 1) + row_bytes;
        if (plane.stride < row_bytes || plane.data.size() < needed) {
            return std::unexpected(DecodeError::unsupported(
                fmt::format("plane {}: buffer too small (have {} need {})", i, plane.data.size(), needed)));
        }
    }

    // The frame's own planes are read where they lie when the scaler can;
    // otherwise they are copied into a frame laid out for it first.
    ffmpeg::FramePtr src = ffmpeg::make_frame();
    if (!src) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    src->format = AV_PIX_FMT_YUV420P;
    src->width = static_cast<int>(frame.width);
    src->height = static_cast<int>(frame.height);
    if (readable_in_place(frame)) {
        for (std::size_t i = 0; i < 3; ++i) {
            // The scaler only reads through these pointers.
            src->data[i] = const_cast<std::uint8_t*>(frame.planes[i].data.data());
            src->linesize[i] = static_cast<int>(frame.planes[i].stride);
        }
    } else {
        if (int ret = av_frame_get_buffer(src.get(), 32); ret < 0) return std::unexpected(DecodeError::decode(ret));
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t rows = i == 0 ? frame.height : frame.height / 2;
            const std::size_t row_bytes = i == 0 ? frame.width : chroma_width;
            const Plane& plane = frame.planes[i];
            for (std::size_t row = 0; row < rows; ++row) {
                std::memcpy(src->data[i] + row * static_cast<std::size_t>(src->linesize[i]),
                            plane.data.data() + row * plane.stride, row_bytes);
            }
            // A frame of odd height keeps height / 2 chroma rows, but the
            // scaler reads one more: it gets the last row again rather than
            // whatever the fresh buffer held.
            if (i != 0 && frame.height % 2 != 0 && rows > 0) {
                const auto linesize = static_cast<std::size_t>(src->linesize[i]);
                std::memcpy(src->data[i] + rows * linesize, src->data[i] + (rows - 1) * linesize, row_bytes);
            }
        }
    }

    auto scaled = scale_frame_yuv420p(*src, width, height, frame.pts, frame.full_range);
    if (scaled) scaled->matrix = frame.matrix;
    return scaled;
}

}  // namespace morvane::decoder
