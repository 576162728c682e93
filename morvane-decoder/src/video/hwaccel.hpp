#pragma once
// Hardware decoding as a platform layer: VideoToolbox on macOS, VAAPI
// elsewhere. The back end's name appears in log fields and in
// DecodeError::HwAccelUnavailable.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/decoder.hpp"

#include <expected>

namespace morvane::decoder::hwaccel {

// "videotoolbox" on macOS, "vaapi" elsewhere.
const char* backend_name();
AVHWDeviceType backend_device_type();
// The hardware surface format the back end decodes into.
AVPixelFormat backend_pixel_format();

// Prepares `ctx` (not yet opened) for `mode`. Returns true when hardware
// decoding is attached: then the context's hw_device_ctx, get_format and
// extra_hw_frames are set.
std::expected<bool, DecodeError> attach(AVCodecContext* ctx, HwAccelMode mode);

// The codec context's get_format callback: the back end's surface format when
// offered, else the first offered format.
AVPixelFormat select_hw_pixel_format(AVCodecContext* ctx, const AVPixelFormat* offered);

// One more reference to the context's hardware device, kept by the decoder;
// null (with a warning) when FFmpeg cannot give one.
ffmpeg::BufferRefPtr retain_device_ref(const AVCodecContext& ctx);

}  // namespace morvane::decoder::hwaccel
