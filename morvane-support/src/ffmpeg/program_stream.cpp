#include "morvane/support/ffmpeg/program_stream.hpp"

#include "morvane/support/ffmpeg/decode.hpp"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <string_view>

namespace morvane::support::ffmpeg {
namespace {

// Frames decoded at most from the start to find the first one with a
// timestamp.
constexpr int kMaxStartFrames = 64;
// The end is decoded from this many bytes before it, twice as many each time
// that holds no keyframe followed by a frame with a timestamp, at most
// kMaxTailDoublings times.
constexpr std::int64_t kTailBytes = 256 * 1024;
constexpr int kMaxTailDoublings = 6;

// Decodes the video stream from the byte position `from` on, with the
// demuxer filling in no timestamps, and hands each frame to `visit` until it
// returns false or the stream ends. False when seeking, opening the decoder
// or decoding fails.
template <class Visit>
bool decode_from(AVFormatContext& input, int stream_index, std::int64_t from, Visit&& visit) {
    input.flags |= AVFMT_FLAG_NOFILLIN;
    // Also drops the packets read before, whose timestamps may be filled in.
    if (avformat_seek_file(&input, -1, from, from, from, AVSEEK_FLAG_BYTE) < 0) return false;
    const AVStream& stream = *input.streams[stream_index];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (codec == nullptr || !decoder || avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) {
        return false;
    }
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    if (!packet || !frame) return false;
    SeekResync resync = from > 0 ? SeekResync::after_seek() : SeekResync();
    bool eof_sent = false;
    for (;;) {
        auto got = receive_frame(input, stream_index, *decoder, *packet, eof_sent, *frame,
                                 [&](AVPacket& sent) { resync.apply(sent); });
        if (!got) return false;
        if (!*got) return true;
        const bool more = visit(*frame);
        av_frame_unref(frame.get());
        if (!more) return true;
    }
}

}  // namespace

bool is_program_stream(const AVFormatContext& input) {
    return input.iformat != nullptr && std::string_view(input.iformat->name) == "mpeg";
}

std::int64_t frame_duration_ticks(AVFormatContext& input, AVStream& stream) {
    const AVRational rate = av_guess_frame_rate(&input, &stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0 || stream.time_base.num <= 0 || stream.time_base.den <= 0) return 0;
    return std::max<std::int64_t>(av_rescale_q(1, av_inv_q(rate), stream.time_base), 0);
}

// The first frame's own timestamp or, when its picture carries none, the
// time the first frame with one implies: one frame's duration earlier for
// each frame before it. (The demuxer's start is the first timestamp it read,
// which then belongs to a later picture.)
std::optional<std::int64_t> program_stream_start_ticks(AVFormatContext& input, int stream_index) {
    const std::int64_t frame_ticks = frame_duration_ticks(input, *input.streams[stream_index]);
    if (frame_ticks <= 0) return std::nullopt;
    std::optional<std::int64_t> start;
    std::int64_t before = 0;
    const bool decoded = decode_from(input, stream_index, 0, [&](const AVFrame& frame) {
        if (const auto timestamp = frame_timestamp(frame)) {
            start = *timestamp - frame_ticks * before;
            return false;
        }
        return ++before < kMaxStartFrames;
    });
    return decoded ? start : std::nullopt;
}

// The last frame with a timestamp, one frame's duration later for each frame
// after it, and one more for the last frame itself. (The demuxer's end is the
// last timestamp it read and its packet's duration.) A landing inside the
// file gives broken or no pictures until a keyframe: only the frames from
// the first keyframe on count.
std::optional<std::int64_t> program_stream_end_ticks(AVFormatContext& input, int stream_index) {
    const std::int64_t frame_ticks = frame_duration_ticks(input, *input.streams[stream_index]);
    if (frame_ticks <= 0 || input.pb == nullptr) return std::nullopt;
    const std::int64_t size = avio_size(input.pb);
    if (size <= 0) return std::nullopt;
    std::int64_t tail = kTailBytes;
    for (int doubling = 0; doubling <= kMaxTailDoublings; ++doubling, tail *= 2) {
        const std::int64_t from = std::max<std::int64_t>(size - tail, 0);
        bool keyframe_seen = from == 0;
        std::optional<std::int64_t> last;
        std::int64_t after = 0;
        const bool decoded = decode_from(input, stream_index, from, [&](const AVFrame& frame) {
            keyframe_seen = keyframe_seen || frame.pict_type == AV_PICTURE_TYPE_I;
            if (!keyframe_seen) return true;
            if (const auto timestamp = frame_timestamp(frame)) {
                last = *timestamp;
                after = 0;
            } else {
                ++after;
            }
            return true;
        });
        if (!decoded) return std::nullopt;
        if (last) return *last + frame_ticks * (after + 1);
        if (from == 0) return std::nullopt;
    }
    return std::nullopt;
}

SeekResync SeekResync::after_seek() {
    SeekResync resync;
    resync.state_ = State::SeekPacket;
    return resync;
}

void SeekResync::apply(AVPacket& packet) {
    if (state_ == State::NextTimestamp && packet.pos >= 0 && packet.pts != AV_NOPTS_VALUE) state_ = State::Done;
    if (state_ == State::Done) return;
    packet.pts = AV_NOPTS_VALUE;
    packet.dts = AV_NOPTS_VALUE;
    state_ = State::NextTimestamp;
}

}  // namespace morvane::support::ffmpeg
