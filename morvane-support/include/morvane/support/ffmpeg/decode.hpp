#pragma once
// Pulling decoded frames from one stream of a demuxer: the decoder is fed the
// stream's packets only when it asks for input, and the end of the input is
// signalled once, so that it gives up the frames it still holds.

#include "morvane/support/ffmpeg/handles.hpp"

#include <cerrno>
#include <expected>

namespace morvane::support::ffmpeg {

// Where pulling a frame failed, with FFmpeg's code: reading a packet, or the
// decoder (sending it a packet or the end of input, receiving a frame).
struct PullError {
    enum class Step { Read, Decode };
    Step step;
    int code;

    friend bool operator==(const PullError&, const PullError&) = default;
};

// Receives the decoder's next frame into `frame`: true with a frame; false
// once the decoder is drained, or when it asks for input after the end of
// input was signalled. Packets of other streams are dropped; each packet of
// `stream_index` passes through `before_send(AVPacket&)` on its way to the
// decoder. `eof_sent` records that the end of input has been signalled (clear
// it after seeking and flushing the decoder); `packet` is scratch space.
template <class BeforeSend>
std::expected<bool, PullError> receive_frame(AVFormatContext& input, int stream_index, AVCodecContext& decoder,
                                             AVPacket& packet, bool& eof_sent, AVFrame& frame,
                                             BeforeSend&& before_send) {
    for (;;) {
        int ret = avcodec_receive_frame(&decoder, &frame);
        if (ret == 0) return true;
        if (ret == AVERROR_EOF) return false;
        if (ret != AVERROR(EAGAIN)) return std::unexpected(PullError{PullError::Step::Decode, ret});
        if (eof_sent) return false;
        for (;;) {
            ret = av_read_frame(&input, &packet);
            if (ret == AVERROR_EOF) {
                eof_sent = true;
                ret = avcodec_send_packet(&decoder, nullptr);
                if (ret < 0) return std::unexpected(PullError{PullError::Step::Decode, ret});
                break;
            }
            if (ret < 0) return std::unexpected(PullError{PullError::Step::Read, ret});
            if (packet.stream_index != stream_index) {
                av_packet_unref(&packet);
                continue;
            }
            before_send(packet);
            ret = avcodec_send_packet(&decoder, &packet);
            av_packet_unref(&packet);
            if (ret < 0) return std::unexpected(PullError{PullError::Step::Decode, ret});
            break;
        }
    }
}

// The same, sending the stream's packets as they are read.
inline std::expected<bool, PullError> receive_frame(AVFormatContext& input, int stream_index, AVCodecContext& decoder,
                                                    AVPacket& packet, bool& eof_sent, AVFrame& frame) {
    return receive_frame(input, stream_index, decoder, packet, eof_sent, frame, [](AVPacket&) {});
}

}  // namespace morvane::support::ffmpeg
