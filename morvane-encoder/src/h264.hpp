#pragma once
// Choosing and opening the H.264 encoder: a fixed list of candidates by name,
// the first one that opens wins.

#include "ffmpeg.hpp"
#include "morvane/encoder/error.hpp"
#include "morvane/support/yuv_matrix.hpp"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace morvane::encoder {

enum class HardwarePreference { Preferred, NotPreferred };

// An encoder and the pixel format we feed it.
struct EncoderCandidate {
    const AVCodec* codec = nullptr;
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
};

struct VideoSettings {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    AVRational frame_rate{0, 1};
    AVRational time_base{0, 1};
    std::uint8_t crf = 18;
    std::uint64_t bit_rate = 0;
    bool global_header = false;
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;  // of the pictures, studio range
};

struct OpenedEncoder {
    ffmpeg::CodecContextPtr context;
    const AVCodec* codec = nullptr;
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
};

// The input format we would use with this encoder: YUV420P when it lists no
// formats or lists YUV420P, else NV12 when it lists NV12; none otherwise.
std::optional<AVPixelFormat> candidate_pixel_format(const AVCodec& codec);

// "h264_videotoolbox" (only when preferred), "libx264", "libopenh264",
// "h264_videotoolbox", then FFmpeg's default H.264 encoder: those built into
// this FFmpeg, that are video encoders with a usable input format, each once.
std::vector<EncoderCandidate> h264_encoder_candidates(HardwarePreference preference);

// Opens the first candidate of `h264_encoder_candidates(preference)` that
// opens with these settings. Unsupported "no H.264 encoder available" when
// there is no candidate; FailedToOpen with the last failure when none opens.
std::expected<OpenedEncoder, EncodeError> open_first_h264_encoder(HardwarePreference preference,
                                                                  const VideoSettings& settings);

// The same over an explicit candidate list.
std::expected<OpenedEncoder, EncodeError> open_first_h264_encoder(const std::vector<EncoderCandidate>& candidates,
                                                                  const VideoSettings& settings);

}  // namespace morvane::encoder
