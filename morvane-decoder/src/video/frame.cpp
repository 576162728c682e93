/*
 * Copies a decoded AVFrame into a DecodedFrame that holds its own planes, and maps FFmpeg's colour
 * tags to a range flag and a YUV matrix. from_ffmpeg takes three pixel formats, checks timestamp
 * and height, then compares each plane with the size FFmpeg computes for it before copying.
 * Samples are neither converted nor scaled, and rows keep their stride, padding included. Each
 * refusal comes back as an unsupported error, with no partly filled frame.
 */
#include "morvane/decoder/video/frame.hpp"

#include "ffmpeg.hpp"
#include "video/scale.hpp"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace morvane::decoder {
namespace {

// "YUV422P" for AV_PIX_FMT_YUV422P; "NONE" for no format.
std::string pixel_format_name(int format) {
    // av_get_pix_fmt_name gives null for a value it does not know, so such a format reads NONE
    // too.
    const char* name = format == AV_PIX_FMT_NONE ? nullptr : av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    std::string text = name != nullptr ? name : "NONE";
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// The YUVJ formats are full range by definition, so they win over color_range. For other formats
// an unspecified range counts as limited.
FrameColour frame_colour(int pixel_format, AVColorSpace colorspace, AVColorRange color_range) {
    FrameColour colour;
    switch (pixel_format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: colour.full_range = true; break;
        default: colour.full_range = color_range == AVCOL_RANGE_JPEG;
    }
    // Untagged pictures fall to Bt601 whatever their size.
    switch (colorspace) {
        case AVCOL_SPC_BT709: colour.matrix = support::YuvMatrix::Bt709; break;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: colour.matrix = support::YuvMatrix::Bt2020; break;
        default: colour.matrix = support::YuvMatrix::Bt601;
    }
    return colour;
}

std::expected<DecodedFrame, DecodeError> DecodedFrame::from_ffmpeg(const AVFrame& frame) {
    FrameLayout layout;
    std::size_t plane_count;
    switch (frame.format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
            layout = FrameLayout::Yuv420p;
            plane_count = 3;
            break;
        case AV_PIX_FMT_NV12:
            layout = FrameLayout::Nv12;
            plane_count = 2;
            break;
        case AV_PIX_FMT_RGBA:
            layout = FrameLayout::Rgba;
            plane_count = 1;
            break;
        default:
            return std::unexpected(DecodeError::unsupported(
                fmt::format("pixel format {} not supported after decode", pixel_format_name(frame.format))));
    }

    auto pts = ffmpeg::frame_timestamp(frame);
    if (!pts) return std::unexpected(DecodeError::unsupported("decoded frame has no PTS"));

    if (frame.height <= 0) return std::unexpected(DecodeError::unsupported("frame height is zero"));
    // Chroma rows are counted below as height / 2: a height of 5 would give 2 and drop the third
    // chroma row.
    if (frame.height % 2 != 0 && layout == FrameLayout::Yuv420p) {
        return std::unexpected(DecodeError::unsupported("YUV420P requires even height"));
    }
    if (frame.height % 2 != 0 && layout == FrameLayout::Nv12) {
        return std::unexpected(DecodeError::unsupported("NV12 requires even height"));
    }

    // What FFmpeg's buffer holds for each plane: line size x the plane's rows
    // as the format defines them.
    std::size_t available[4] = {};
    {
        ptrdiff_t linesizes[4] = {};
        for (int i = 0; i < 4; ++i) linesizes[i] = frame.linesize[i];
        std::size_t sizes[4] = {};
        // If this fails, available stays zero and the size check below refuses the planes.
        if (av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(frame.format), frame.height, linesizes) >= 0) {
            std::copy(std::begin(sizes), std::end(sizes), std::begin(available));
        }
    }

    DecodedFrame out;
    out.planes.reserve(plane_count);
    const auto height = static_cast<std::size_t>(frame.height);
    for (std::size_t i = 0; i < plane_count; ++i) {
        // A 4:2:0 picture with 480 rows and line sizes 640, 320, 320 copies 307200, 76800 and
        // 76800 bytes.
        const std::size_t rows = (i == 0) ? height : height / 2;
        // FFmpeg uses negative line sizes for bottom-up pictures; cast to size_t, one would become
        // a huge stride.
        if (frame.linesize[i] < 0) return std::unexpected(DecodeError::unsupported("plane size overflow"));
        const auto stride = static_cast<std::size_t>(frame.linesize[i]);
        // Dividing first keeps the product below from wrapping round to a small size that would
        // pass the check.
        if (rows != 0 && stride > std::numeric_limits<std::size_t>::max() / rows) {
            return std::unexpected(DecodeError::unsupported("plane size overflow"));
        }
        const std::size_t size = stride * rows;
        if (frame.data[i] == nullptr || available[i] < size) {
            return std::unexpected(DecodeError::unsupported(
                fmt::format("plane {}: buffer too small (have {} need {})", i, available[i], size)));
        }
        Plane plane;
        plane.stride = stride;
        plane.data.assign(frame.data[i], frame.data[i] + size);
        out.planes.push_back(std::move(plane));
    }
    out.pts = *pts;
    out.width = static_cast<std::uint32_t>(frame.width);
    out.height = static_cast<std::uint32_t>(frame.height);
    const FrameColour colour = frame_colour(frame);
    out.full_range = colour.full_range;
    out.matrix = colour.matrix;
    out.layout = layout;
    return out;
}

}  // namespace morvane::decoder
