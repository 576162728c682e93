#pragma once
// Software scaler helpers shared by the decoder, thumbnails, strips and stills.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/frame.hpp"

#include <cstdint>

#include <expected>

namespace morvane::decoder {

// What a scaler was created for, on one side.
struct ScalerSide {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
};

// Creates a scaler; null becomes Decode carrying FFmpeg's invalid-data error.
std::expected<ffmpeg::SwsContextPtr, DecodeError> make_scaler(ScalerSide in, ScalerSide out, int flags);

// Runs a scaler over all rows of `src` into `dst`. `src` must match `in`
// (else Decode with FFmpeg's input-changed error); a `dst` that already has a
// buffer must match `out` (output-changed error); an empty `dst` first gets
// `out`'s format and size and a 32-byte aligned buffer.
std::expected<void, DecodeError> run_scaler(SwsContext* scaler, ScalerSide in, ScalerSide out, const AVFrame& src,
                                            AVFrame& dst);

// A sliced SWS_AREA scaler from `in` to `out`, kept per thread for the next
// call with the same sides (preview playback resizes every frame of a source
// alike); valid until this thread asks for other sides.
std::expected<SwsContext*, DecodeError> scaler_for(ScalerSide in, ScalerSide out);

// Resizes a 4:2:0 picture (YUV420P or YUVJ420P, even height, planes on
// 16-byte boundaries) to width x height (both even and non-zero) with the
// scaler scale_yuv420p uses, reading the planes where they lie. The result
// carries `pts` and `full_range`.
std::expected<DecodedFrame, DecodeError> scale_frame_yuv420p(const AVFrame& picture, std::uint32_t width,
                                                             std::uint32_t height, std::int64_t pts, bool full_range);

// Brings a decoded software frame of any pixel format to YUV420P at the same
// size. The new frame's pts is the source's pts, or its best-effort
// timestamp when pts is absent.
std::expected<ffmpeg::FramePtr, DecodeError> convert_to_yuv420p(const AVFrame& frame);

}  // namespace morvane::decoder
