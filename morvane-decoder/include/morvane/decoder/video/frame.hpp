#pragma once
// Decoded pictures as they leave the component: planes copied out of FFmpeg,
// row padding included.

#include "morvane/decoder/error.hpp"
#include "morvane/support/yuv_matrix.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

struct AVFrame;

namespace morvane::decoder {

// Variants in their fixed order.
enum class FrameLayout {
    Yuv420p,  // 8-bit planar 4:2:0: Y, U, V
    Nv12,     // Y, then interleaved UV
    Rgba,     // one plane of R, G, B, A bytes
};

struct Plane {
    // Exactly stride x rows bytes. Rows: `height` for Y and RGBA planes,
    // `height` / 2 for U, V and the NV12 UV plane.
    std::vector<std::uint8_t> data;
    // Bytes from one row to the next; at least the row's pixel bytes.
    // Consumers step rows by this, never by the pixel width.
    std::size_t stride = 0;

    friend bool operator==(const Plane&, const Plane&) = default;
};

struct DecodedFrame {
    std::vector<Plane> planes;  // 3 for Yuv420p, 2 for Nv12, 1 for Rgba
    std::int64_t pts = 0;       // presentation timestamp in the stream's time base
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool full_range = false;  // the samples span 0-255 (JPEG range), not studio range
    // The matrix the YUV samples are coded in: the stream's tag, BT.601 when untagged (as
    // FFmpeg reads such files, whatever their size).
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;
    FrameLayout layout = FrameLayout::Yuv420p;

    // Copies a software frame in YUV420P, YUVJ420P, NV12 or RGBA, with the colour its
    // tags (or its JPEG format) say.
    static std::expected<DecodedFrame, DecodeError> from_ffmpeg(const AVFrame& frame);

    friend bool operator==(const DecodedFrame&, const DecodedFrame&) = default;
};

}  // namespace morvane::decoder
