#pragma once
// The open state behind VideoExport, and the creation step shared by the
// public entry and the tests that choose the encoder candidates themselves.

#include "audio.hpp"
#include "frames.hpp"
#include "h264.hpp"
#include "morvane/encoder/export.hpp"
#include "mux.hpp"

#include <optional>
#include <string>

namespace morvane::encoder {

struct VideoExport::Impl {
    std::optional<AudioTrack> audio;
    OpenedOutput output;
    ffmpeg::CodecContextPtr encoder;
    std::string encoder_name;
    int video_stream = -1;
    AVRational encoder_time_base{0, 1};
    AVRational stream_time_base{0, 1};
    std::optional<YuvScaler> yuv_scaler;
    // Reused from frame to frame while the encoder holds no reference to them.
    ffmpeg::FramePtr input_frame;
    ffmpeg::FramePtr converted_frame;
    std::uint64_t frames = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    bool finished = false;
};

// VideoExport::create with the H.264 encoder taken from `candidates` instead of
// the fixed list.
std::expected<VideoExport, EncodeError> create_video_export(const std::filesystem::path& output_path,
                                                            const ExportConfig& config,
                                                            const std::vector<EncoderCandidate>& candidates);

}  // namespace morvane::encoder
