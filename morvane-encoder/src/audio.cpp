/*
 * Turns interleaved stereo floats into AAC frames for the muxer. Samples wait in pending_ until a
 * whole codec frame is there, are split into a left and a right plane, stamped with the running
 * sample count and sent to the encoder, which is drained after each send. The calls must come in
 * the order create, header_written once the container header is out, push as often as needed,
 * finish. The output context is borrowed on each call and not kept here.
 */
#include "audio.hpp"

#include "mux.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>

namespace morvane::encoder {

std::expected<AudioTrack, EncodeError> AudioTrack::create(AVFormatContext& output, std::uint32_t sample_rate,
                                                          bool global_header) {
    // Zero is refused here because the rate becomes the denominator of the codec time base below.
    if (sample_rate == 0) return std::unexpected(EncodeError::unsupported("zero audio sample rate"));
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (codec == nullptr) return std::unexpected(EncodeError::unsupported("no AAC encoder available"));

    AudioTrack track;
    track.encoder_.reset(avcodec_alloc_context3(codec));
    if (!track.encoder_) return std::unexpected(EncodeError::failed_to_open(AVERROR(ENOMEM)));
    AVCodecContext& ctx = *track.encoder_;
    ctx.sample_rate = static_cast<int>(sample_rate);
    ctx.sample_fmt = AV_SAMPLE_FMT_FLTP;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (const int err = av_channel_layout_copy(&ctx.ch_layout, &stereo); err < 0) {
        return std::unexpected(EncodeError::failed_to_open(err));
    }
    // One tick is one sample, so a pts is the count of samples per channel sent before it. At
    // 48000 Hz with 1024-sample frames the second frame has pts 1024, about 21.3 ms.
    ctx.time_base = AVRational{1, static_cast<int>(sample_rate)};
    ctx.bit_rate = 192000;
    // Has to be set before avcodec_open2, which is where the encoder decides where its setup data
    // goes.
    if (global_header) ctx.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int err = avcodec_open2(&ctx, codec, nullptr); err < 0) {
        return std::unexpected(EncodeError::failed_to_open(err));
    }

    AVStream* stream = avformat_new_stream(&output, nullptr);
    if (stream == nullptr) return std::unexpected(EncodeError::failed_to_open(AVERROR(ENOMEM)));
    if (const int err = avcodec_parameters_from_context(stream->codecpar, &ctx); err < 0) {
        return std::unexpected(EncodeError::failed_to_open(err));
    }
    // A hint only: the muxer may pick another time base while writing the header.
    stream->time_base = ctx.time_base;
    track.stream_index_ = stream->index;
    track.encoder_time_base_ = ctx.time_base;
    // An encoder that takes frames of any length reports 0 here; 1024 then keeps the chunk size in
    // push above zero, without which its loop would not end.
    track.frame_size_ = ctx.frame_size > 0 ? static_cast<std::uint32_t>(ctx.frame_size) : 1024;
    return track;
}

void AudioTrack::header_written(const AVFormatContext& output) {
    stream_time_base_ = output.streams[stream_index_]->time_base;
}

std::expected<void, EncodeError> AudioTrack::push(AVFormatContext& output, std::span<const float> samples) {
    // Checked before anything is queued, so pending_ holds whole left/right pairs; one stray
    // sample would swap the channels of all that follow.
    if (samples.size() % 2 != 0) {
        return std::unexpected(EncodeError::unsupported("audio buffer is not whole interleaved stereo frames"));
    }
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    // Counted in floats, two per stereo frame. With a frame size of 1024 a chunk is 2048 floats:
    // 500 pending plus 5000 pushed gives two chunks (4096) and leaves 1404 floats, or 702 stereo
    // frames.
    const std::size_t chunk = 2 * static_cast<std::size_t>(frame_size_);
    if (pending_.size() < chunk) return {};

    std::size_t taken = 0;
    std::expected<void, EncodeError> result;
    while (pending_.size() - taken >= chunk) {
        result = encode_samples(output, std::span<const float>(pending_).subspan(taken, chunk));
        taken += chunk;
        if (!result) {
            // The export is unusable now; nothing more of this call is kept.
            pending_.clear();
            return result;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    return {};
}

std::expected<void, EncodeError> AudioTrack::encode_samples(AVFormatContext& output, std::span<const float> samples) {
    const std::size_t n = samples.size() / 2;
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!frame) return std::unexpected(EncodeError::encode(AVERROR(ENOMEM)));
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = encoder_->sample_rate;
    frame->nb_samples = static_cast<int>(n);
    if (const int err = av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    // Sizes the planes from the format, sample count and layout, so those must be set first.
    if (const int err = av_frame_get_buffer(frame.get(), 0); err < 0) return std::unexpected(EncodeError::encode(err));
    auto* left = reinterpret_cast<float*>(frame->data[0]);
    auto* right = reinterpret_cast<float*>(frame->data[1]);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = samples[2 * i];
        right[i] = samples[2 * i + 1];
    }
    frame->pts = static_cast<std::int64_t>(samples_sent_);
    samples_sent_ += n;
    if (const int err = avcodec_send_frame(encoder_.get(), frame.get()); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    return drain(output);
}

std::expected<void, EncodeError> AudioTrack::finish(AVFormatContext& output) {
    if (!pending_.empty()) {
        // What is left is shorter than one chunk, since push encodes every whole one.
        std::vector<float> tail = std::move(pending_);
        pending_.clear();
        if (auto r = encode_samples(output, tail); !r) return r;
    }
    // A null frame starts the flush: the encoder takes no more input and gives up the packets it
    // held back.
    if (const int err = avcodec_send_frame(encoder_.get(), nullptr); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    return drain(output);
}

std::expected<void, EncodeError> AudioTrack::drain(AVFormatContext& output) {
    return drain_encoder(*encoder_, output, stream_index_, encoder_time_base_, stream_time_base_);
}

}  // namespace morvane::encoder
