#pragma once
// Video frames for the encoder: filling a YUV420P frame from packed planes and
// converting it to the encoder's size and pixel format.

#include "ffmpeg.hpp"
#include "morvane/encoder/error.hpp"
#include "morvane/encoder/export.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

namespace morvane::encoder {

// A frame of this format and size whose buffers we may write: `slot`'s frame
// when it already has them (made writable, which copies only if the encoder
// still holds a reference), else a newly allocated one with 32-byte aligned
// rows. FFmpeg's error code on failure.
std::expected<AVFrame*, int> writable_video_frame(ffmpeg::FramePtr& slot, AVPixelFormat format, std::uint32_t width,
                                                  std::uint32_t height);

// Copies tightly packed planes into an allocated YUV420P frame of width x
// height. The planes must hold exactly width x height and twice
// (width / 2) x (height / 2) bytes, else Unsupported "yuv plane sizes mismatch
// for {w}x{h}". With an odd size the frame's last chroma column or row, which
// the packed planes do not carry, repeats its neighbour, so the encoder and the
// scaler never read uninitialised memory there.
std::expected<void, EncodeError> fill_yuv420p_frame(AVFrame& frame, std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> y, std::span<const std::uint8_t> u,
                                                    std::span<const std::uint8_t> v);

// A YUV420P frame whose planes are the picture's own, not copies, kept alive
// by a reference to `picture.keep` that the frame's buffer releases. Unsupported
// "yuv plane sizes mismatch for {w}x{h}" when the size is odd or zero or a
// plane is shorter than its rows at its stride.
std::expected<ffmpeg::FramePtr, EncodeError> yuv420p_frame_over(const Yuv420pPlanes& picture);

// A converter from YUV420P at one source size to the encoder's format and size.
struct YuvScaler {
    ffmpeg::SwsContextPtr context;
    std::uint32_t source_width = 0;
    std::uint32_t source_height = 0;
};

// Converts `source` (YUV420P) into `dest` (allocated in the target format and
// size) with Lanczos filtering. `scaler` is reused when it was made for the
// source's size and replaced otherwise. Encode on failure.
std::expected<void, EncodeError> convert_frame(std::optional<YuvScaler>& scaler, const AVFrame& source, AVFrame& dest);

}  // namespace morvane::encoder
