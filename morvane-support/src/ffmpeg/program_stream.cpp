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

// The first frame's time as the frames after it place it. (The demuxer's
// start is the first timestamp it read, which may belong to a later picture.)
std::optional<std::int64_t> program_stream_start_ticks(AVFormatContext& input, int stream_index) {
    const std::int64_t frame_ticks = frame_duration_ticks(input, *input.streams[stream_index]);
    if (frame_ticks <= 0) return std::nullopt;
    PictureTiming timing(frame_ticks);
    std::optional<std::int64_t> start;
    int frames = 0;
    const bool decoded = decode_from(input, stream_index, 0, [&](const AVFrame& frame) {
        if (const auto times = timing.add(frame, std::nullopt); !times.empty()) {
            start = times.front();
            return false;
        }
        return ++frames < kMaxStartFrames;
    });
    if (!decoded) return std::nullopt;
    if (!start) {
        if (const auto times = timing.settle(std::nullopt); !times.empty()) start = times.front();
    }
    return start;
}

// The last frame's time as the frames before it place it, and one frame's
// duration more for the last frame itself. (The demuxer's end is the last
// timestamp it read and its packet's duration.) A landing inside the file
// gives broken or no pictures until a keyframe: only the frames from the
// first keyframe on count.
std::optional<std::int64_t> program_stream_end_ticks(AVFormatContext& input, int stream_index) {
    const std::int64_t frame_ticks = frame_duration_ticks(input, *input.streams[stream_index]);
    if (frame_ticks <= 0 || input.pb == nullptr) return std::nullopt;
    const std::int64_t size = avio_size(input.pb);
    if (size <= 0) return std::nullopt;
    std::int64_t tail = kTailBytes;
    for (int doubling = 0; doubling <= kMaxTailDoublings; ++doubling, tail *= 2) {
        const std::int64_t from = std::max<std::int64_t>(size - tail, 0);
        bool keyframe_seen = from == 0;
        PictureTiming timing(frame_ticks);
        std::optional<std::int64_t> last;
        const bool decoded = decode_from(input, stream_index, from, [&](const AVFrame& frame) {
            keyframe_seen = keyframe_seen || frame.pict_type == AV_PICTURE_TYPE_I;
            if (!keyframe_seen) return true;
            if (const auto times = timing.add(frame, last); !times.empty()) last = times.back();
            return true;
        });
        if (!decoded) return std::nullopt;
        if (const auto times = timing.settle(last); !times.empty()) last = times.back();
        if (last) return *last + frame_ticks;
        if (from == 0) return std::nullopt;
    }
    return std::nullopt;
}

PictureTiming::PictureTiming(std::int64_t frame_ticks) : frame_ticks_(frame_ticks) {}

std::vector<std::int64_t> PictureTiming::add(std::optional<std::int64_t> own, bool keyframe,
                                             std::optional<std::int64_t> previous) {
    if (!own) {
        if (previous && waiting_ == 0) return {*previous + frame_ticks_};
        ++waiting_;
        return {};
    }
    if (waiting_ == 0 && (!keyframe || (previous && agrees(*own, *previous, 1)))) return {*own};
    std::vector<std::int64_t> times;
    if (doubted_ && agrees(*own, doubted_->ticks, waiting_ - doubted_->index)) {
        times = counted_around(previous, *doubted_);
    } else if (previous && (!keyframe || agrees(*own, *previous, waiting_ + 1))) {
        // The keyframe's timestamp that waited was another picture's.
        times = counted_from(*previous);
    } else if (!keyframe) {
        times = counted_back(*own);
    } else {
        // A keyframe's timestamp that waited before and that this one
        // contradicts is not taken.
        doubted_ = Doubted{waiting_, *own};
        ++waiting_;
        return times;
    }
    times.push_back(*own);
    reset();
    return times;
}

std::vector<std::int64_t> PictureTiming::add(const AVFrame& picture, std::optional<std::int64_t> previous) {
    const auto own = picture.pts == AV_NOPTS_VALUE ? std::nullopt : std::optional<std::int64_t>(picture.pts);
    return add(own, picture.pict_type == AV_PICTURE_TYPE_I, previous);
}

std::vector<std::int64_t> PictureTiming::settle(std::optional<std::int64_t> previous) {
    std::vector<std::int64_t> times;
    if (waiting_ == 0) return times;
    if (previous) {
        times = counted_from(*previous);
    } else if (doubted_) {
        times = counted_around(std::nullopt, *doubted_);
    } else {
        return times;
    }
    reset();
    return times;
}

void PictureTiming::drop_oldest() {
    if (waiting_ == 0) return;
    --waiting_;
    if (!doubted_) return;
    if (doubted_->index == 0) {
        doubted_.reset();
    } else {
        --doubted_->index;
    }
}

void PictureTiming::reset() {
    waiting_ = 0;
    doubted_.reset();
}

bool PictureTiming::agrees(std::int64_t ticks, std::int64_t from, std::size_t frames) const {
    __extension__ using i128 = __int128;
    const i128 off = static_cast<i128>(ticks) - from - static_cast<i128>(frames) * frame_ticks_;
    return 2 * (off < 0 ? -off : off) < frame_ticks_;
}

std::vector<std::int64_t> PictureTiming::counted_from(std::int64_t previous) const {
    std::vector<std::int64_t> times;
    times.reserve(waiting_ + 1);
    for (std::size_t i = 1; i <= waiting_; ++i) times.push_back(previous + static_cast<std::int64_t>(i) * frame_ticks_);
    return times;
}

std::vector<std::int64_t> PictureTiming::counted_back(std::int64_t next) const {
    std::vector<std::int64_t> times;
    times.reserve(waiting_ + 1);
    for (std::size_t i = 0; i < waiting_; ++i) {
        times.push_back(next - static_cast<std::int64_t>(waiting_ - i) * frame_ticks_);
    }
    return times;
}

std::vector<std::int64_t> PictureTiming::counted_around(std::optional<std::int64_t> previous, Doubted anchor) const {
    std::vector<std::int64_t> times;
    times.reserve(waiting_ + 1);
    for (std::size_t i = 0; i < waiting_; ++i) {
        const auto from_anchor = static_cast<std::int64_t>(i) - static_cast<std::int64_t>(anchor.index);
        if (from_anchor < 0 && previous) {
            times.push_back(*previous + static_cast<std::int64_t>(i + 1) * frame_ticks_);
        } else {
            times.push_back(anchor.ticks + from_anchor * frame_ticks_);
        }
    }
    return times;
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
