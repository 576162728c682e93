#pragma once
// The AAC stream of an export: interleaved stereo float samples buffered into
// whole codec frames and encoded as they complete.

#include "ffmpeg.hpp"
#include "morvane/encoder/error.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace morvane::encoder {

class AudioTrack {
public:
    // Adds and opens the AAC stream: "aac", else FFmpeg's default AAC encoder,
    // planar float, stereo, 192 kbit/s. Unsupported "zero audio sample rate" or
    // "no AAC encoder available"; FailedToOpen when the encoder or the stream
    // cannot be set up.
    static std::expected<AudioTrack, EncodeError> create(AVFormatContext& output, std::uint32_t sample_rate,
                                                         bool global_header);

    // Reads the stream's time base; valid only after the header is written.
    void header_written(const AVFormatContext& output);

    // Queues the samples and encodes every whole codec frame; fewer than one
    // frame's worth stays pending. Unsupported "audio buffer is not whole
    // interleaved stereo frames" for an odd count.
    std::expected<void, EncodeError> push(AVFormatContext& output, std::span<const float> samples);

    // Encodes the pending samples as a last, shorter frame, then flushes the
    // encoder.
    std::expected<void, EncodeError> finish(AVFormatContext& output);

    // Encodes interleaved stereo samples as one frame.
    std::expected<void, EncodeError> encode_samples(AVFormatContext& output, std::span<const float> samples);

    std::uint32_t frame_size() const { return frame_size_; }
    std::uint64_t pending_frames() const { return pending_.size() / 2; }
    std::uint64_t samples_sent() const { return samples_sent_; }

private:
    AudioTrack() = default;

    std::expected<void, EncodeError> drain(AVFormatContext& output);

    std::vector<float> pending_;
    ffmpeg::CodecContextPtr encoder_;
    int stream_index_ = -1;
    AVRational encoder_time_base_{0, 1};
    AVRational stream_time_base_{0, 1};
    std::uint32_t frame_size_ = 1024;
    std::uint64_t samples_sent_ = 0;
};

}  // namespace morvane::encoder
