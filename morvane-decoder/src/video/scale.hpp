#pragma once
// Software scaler helpers shared by the decoder, thumbnails, strips and stills.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/frame.hpp"

#include <cstdint>

#include <expected>

namespace morvane::decoder {

// How the YUV samples of frames are to be read as RGB.
struct FrameColour {
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;
    bool full_range = false;

    friend bool operator==(const FrameColour&, const FrameColour&) = default;
};

// The colour of YUV samples in `pixel_format` tagged `colorspace` and `color_range`: the
// JPEG formats and the full-range tag are full range; BT.709 and BT.2020 (either form)
// are theirs; anything else, untagged included, is BT.601, as swscale reads it.
FrameColour frame_colour(int pixel_format, AVColorSpace colorspace, AVColorRange color_range);
inline FrameColour frame_colour(const AVFrame& frame) {
    return frame_colour(frame.format, frame.colorspace, frame.color_range);
}

// The colour of the frames the decoder delivers from pictures in `pixel_format`: their
// own, or for a format first brought to YUV420P (convert_to_yuv420p) what that writes.
FrameColour delivered_colour(int pixel_format, AVColorSpace colorspace, AVColorRange color_range);

// Makes the scaler read YUV input of `in_format` in `in`'s matrix and range and write YUV
// output of `out_format` in `out`'s. A side that is not YUV (RGB, palette, grey) keeps
// what swscale chose for it.
void set_scaler_colour(SwsContext* scaler, int in_format, FrameColour in, int out_format, FrameColour out);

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
// carries `pts` and the picture's colour (full range also when `full_range`).
std::expected<DecodedFrame, DecodeError> scale_frame_yuv420p(const AVFrame& picture, std::uint32_t width,
                                                             std::uint32_t height, std::int64_t pts, bool full_range);

// Brings a decoded software frame of any pixel format to YUV420P at the same
// size, in studio range, tagged with the matrix it is in (a YUV source's own,
// BT.601 for any other). The new frame's pts is the source's pts, or its
// best-effort timestamp when pts is absent.
std::expected<ffmpeg::FramePtr, DecodeError> convert_to_yuv420p(const AVFrame& frame);

}  // namespace morvane::decoder
