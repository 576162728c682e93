#include "morvane/decoder/video/decoder.hpp"

#include "ffmpeg/handles.hpp"
#include "ffmpeg/init.hpp"
#include "ffmpeg/input.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"
#include "video/hwaccel.hpp"
#include "video/scale.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <limits>
#include <thread>

namespace morvane::decoder {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::decoder";
namespace log = support::log;

// An optional single "+", then at least one digit and nothing else; the
// value must fit in 64 bits.
std::optional<std::uint64_t> parse_thread_count(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::size_t available_parallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    return std::thread::hardware_concurrency();
}

bool is_hardware_format(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0;
}

}  // namespace

FrameThreading frame_threading_for(std::uint32_t width, std::uint32_t height, std::optional<std::string_view> env,
                                   std::size_t available) {
    if (env) {
        if (auto value = parse_thread_count(*env)) {
            const auto count = static_cast<std::size_t>(std::max<std::uint64_t>(*value, 1));
            return {count, count > 1};
        }
    }
    std::size_t count = available == 0 ? 4 : std::min<std::size_t>(available, 16);
    if (width != 0 && height != 0) {
        // 256 MiB shared by five frames in flight of 1.5 bytes per pixel.
        const std::uint64_t frame_bytes = ((std::uint64_t{width} * height * 3) / 2) * 5;
        const std::uint64_t cap = std::max<std::uint64_t>(268435456 / frame_bytes, 1);
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, cap));
    }
    return {count, count > 1};
}

FrameThreading frame_threading(std::uint32_t width, std::uint32_t height) {
    const char* env = std::getenv("MORVANE_DECODE_THREADS");
    std::optional<std::string_view> value;
    // A value that is not valid Unicode is ignored like any other invalid one.
    if (env != nullptr && support::is_valid_utf8(env)) value = std::string_view(env);
    return frame_threading_for(width, height, value, available_parallelism());
}

// Members are released in reverse order: the extra device reference first,
// then packets and frames, the codec context and the demuxer.
struct Decoder::State {
    ffmpeg::FormatContextPtr input;
    ffmpeg::CodecContextPtr decoder;
    int stream_index = -1;
    KeyframeIndex keyframe_index;
    ffmpeg::PacketPtr read_buffer;     // reused for every packet read
    ffmpeg::PacketPtr pending_packet;  // refused with EAGAIN, to be sent again first
    std::optional<std::int64_t> last_pts;
    bool eof_sent = false;
    ffmpeg::FramePtr scratch_frame;
    // The frame last handed out, its timestamp and the timestamp of the frame decoded
    // before it (none right after a seek): a request that would land on it again (a held
    // or slowed-down picture) is answered from it instead of seeking and decoding again.
    ffmpeg::FramePtr kept_frame;
    std::int64_t kept_pts = 0;
    std::optional<std::int64_t> kept_previous;
    ffmpeg::BufferRefPtr hw_device_ref;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool full_range = false;
    bool hardware = false;

    std::expected<void, DecodeError> seek_ticks(std::int64_t target);
    std::expected<std::optional<DecodedFrame>, DecodeError> walk_to_frame(std::int64_t target);
    std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> next_video_frame();
    std::expected<void, DecodeError> read_packet();
    std::expected<DecodedFrame, DecodeError> finish_frame(const AVFrame& frame);
};

std::expected<Decoder, DecodeError> Decoder::open_with(const std::filesystem::path& path, HwAccelMode mode) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    auto state = std::make_unique<State>();

    auto input = ffmpeg::open_local_input(path);
    if (!input) return std::unexpected(input.error());
    state->input = std::move(*input);
    AVFormatContext* ctx = state->input.get();

    int stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return std::unexpected(DecodeError::unsupported("no video stream found"));
    state->stream_index = stream_index;
    const AVCodecParameters* par = ctx->streams[stream_index]->codecpar;

    state->decoder.reset(avcodec_alloc_context3(nullptr));
    if (!state->decoder) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    AVCodecContext* codec_ctx = state->decoder.get();
    if (int ret = avcodec_parameters_to_context(codec_ctx, par); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }

    auto hardware = hwaccel::attach(codec_ctx, mode);
    if (!hardware) return std::unexpected(hardware.error());
    state->hardware = *hardware;
    if (!state->hardware) {
        const auto threading = frame_threading(static_cast<std::uint32_t>(std::max(par->width, 0)),
                                               static_cast<std::uint32_t>(std::max(par->height, 0)));
        codec_ctx->thread_count = static_cast<int>(std::min<std::size_t>(threading.thread_count, INT_MAX));
        codec_ctx->thread_type = threading.frame_threading ? FF_THREAD_FRAME : 0;
    }
    if (codec_ctx->hw_device_ctx != nullptr) state->hw_device_ref = hwaccel::retain_device_ref(*codec_ctx);

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return std::unexpected(DecodeError::failed_to_open(AVERROR_DECODER_NOT_FOUND));
    if (int ret = avcodec_open2(codec_ctx, codec, nullptr); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    if (codec_ctx->width <= 0 || codec_ctx->height <= 0) {
        return std::unexpected(DecodeError::unsupported("zero video dimensions"));
    }
    state->width = static_cast<std::uint32_t>(codec_ctx->width);
    state->height = static_cast<std::uint32_t>(codec_ctx->height);
    state->full_range = codec_ctx->pix_fmt == AV_PIX_FMT_YUVJ420P;

    auto index = KeyframeIndex::build(path);
    if (!index) return std::unexpected(index.error());
    state->keyframe_index = std::move(*index);

    state->scratch_frame = ffmpeg::make_frame();
    state->read_buffer = ffmpeg::make_packet();
    if (!state->scratch_frame || !state->read_buffer) {
        return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    }
    return Decoder(std::move(state));
}

Decoder::Decoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

std::uint32_t Decoder::width() const { return state_->width; }
std::uint32_t Decoder::height() const { return state_->height; }
bool Decoder::full_range() const { return state_->full_range; }
bool Decoder::hardware() const { return state_->hardware; }
int Decoder::stream_index() const { return state_->stream_index; }
const KeyframeIndex& Decoder::keyframe_index() const { return state_->keyframe_index; }
std::optional<std::int64_t> Decoder::last_pts() const { return state_->last_pts; }
const AVCodecContext* Decoder::codec_context() const { return state_->decoder.get(); }

std::expected<std::optional<DecodedFrame>, DecodeError> Decoder::frame_at_ticks(std::int64_t target) {
    State& s = *state_;
    if (s.kept_frame && target <= s.kept_pts &&
        (target == s.kept_pts || (s.kept_previous && *s.kept_previous < target))) {
        auto finished = s.finish_frame(*s.kept_frame);
        if (!finished) return std::unexpected(finished.error());
        return std::optional<DecodedFrame>(std::move(*finished));
    }
    const auto& keyframes = s.keyframe_index.keyframes;
    bool walk = false;
    if (s.last_pts && target > *s.last_pts) {
        // Walk on only when the last frame consumed and the target share a
        // keyframe interval and the target lies ahead.
        const std::size_t c = s.keyframe_index.keyframes_at_or_before(target);
        walk = c > 0 && keyframes[c - 1] <= *s.last_pts && (c == keyframes.size() || *s.last_pts < keyframes[c]);
    }
    if (!walk) {
        if (auto sought = s.seek_ticks(target); !sought) return std::unexpected(sought.error());
    }
    return s.walk_to_frame(target);
}

std::expected<void, DecodeError> Decoder::State::seek_ticks(std::int64_t target) {
    const std::size_t c = keyframe_index.keyframes_at_or_before(target);
    if (c == 0) return std::unexpected(DecodeError::unsupported("target is before the first keyframe"));
    const std::int64_t keyframe = keyframe_index.keyframes[c - 1];
    const AVRational tb{keyframe_index.time_base.num, keyframe_index.time_base.den};
    const std::int64_t micros = av_rescale_q(keyframe, tb, AV_TIME_BASE_Q);
    // Demuxers of streams with timestamp discontinuities (MPEG-TS) find a
    // timestamp by bisecting the file over packets of any kind and may land
    // past the keyframe; where the keyframe's byte position is known and the
    // format allows it, go straight there instead.
    const int format_flags = input->iformat->flags;
    const std::int64_t position =
        c - 1 < keyframe_index.positions.size() ? keyframe_index.positions[c - 1] : std::int64_t{-1};
    const bool by_position =
        (format_flags & AVFMT_TS_DISCONT) != 0 && (format_flags & AVFMT_NO_BYTE_SEEK) == 0 && position >= 0;
    const int ret =
        by_position ? avformat_seek_file(input.get(), -1, position, position, position, AVSEEK_FLAG_BYTE)
                    : avformat_seek_file(input.get(), -1, std::numeric_limits<std::int64_t>::min(), micros, micros, 0);
    if (ret < 0) {
        // The demuxer may have moved anyway; the next request seeks afresh.
        last_pts.reset();
        return std::unexpected(DecodeError::demux(ret));
    }
    avcodec_flush_buffers(decoder.get());
    eof_sent = false;
    pending_packet.reset();
    last_pts.reset();
    log::debug(kTarget, "seeked to keyframe",
               {log::field("target_micros", micros), log::field("target_ticks", target)});
    return {};
}

std::expected<std::optional<DecodedFrame>, DecodeError> Decoder::State::walk_to_frame(std::int64_t target) {
    for (;;) {
        auto next = next_video_frame();
        if (!next) {
            last_pts.reset();
            return std::unexpected(next.error());
        }
        if (!*next) {
            // Drained: nothing lies ahead until the next seek, so no request
            // may walk on from here.
            last_pts.reset();
            return std::nullopt;
        }
        const AVFrame& frame = ***next;
        const auto timestamp = ffmpeg::frame_timestamp(frame);
        if (!timestamp) continue;
        const std::optional<std::int64_t> previous = last_pts;
        last_pts = *timestamp;
        if (*timestamp < target) continue;
        auto finished = finish_frame(frame);
        if (!finished) {
            last_pts.reset();
            return std::unexpected(finished.error());
        }
        kept_frame = std::move(**next);
        kept_pts = *timestamp;
        kept_previous = previous;
        return std::optional<DecodedFrame>(std::move(*finished));
    }
}

std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> Decoder::State::next_video_frame() {
    for (;;) {
        ffmpeg::FramePtr frame = ffmpeg::make_frame();
        if (!frame) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
        int ret = avcodec_receive_frame(decoder.get(), frame.get());
        if (ret == 0) return std::optional<ffmpeg::FramePtr>(std::move(frame));
        if (ret == AVERROR_EOF) return std::optional<ffmpeg::FramePtr>();
        if (ret != AVERROR(EAGAIN)) return std::unexpected(DecodeError::decode(ret));
        if (eof_sent) return std::optional<ffmpeg::FramePtr>();
        if (auto read = read_packet(); !read) return std::unexpected(read.error());
    }
}

std::expected<void, DecodeError> Decoder::State::read_packet() {
    if (pending_packet) {
        int ret = avcodec_send_packet(decoder.get(), pending_packet.get());
        if (ret == AVERROR(EAGAIN)) return {};
        pending_packet.reset();
        if (ret < 0) return std::unexpected(DecodeError::decode(ret));
        return {};
    }
    AVPacket* packet = read_buffer.get();
    for (;;) {
        int ret = av_read_frame(input.get(), packet);
        if (ret == AVERROR_EOF) {
            eof_sent = true;
            if (int sent = avcodec_send_packet(decoder.get(), nullptr); sent < 0) {
                return std::unexpected(DecodeError::decode(sent));
            }
            return {};
        }
        if (ret < 0) return std::unexpected(DecodeError::demux(ret));
        if (packet->stream_index == stream_index) break;
        av_packet_unref(packet);
    }
    int ret = avcodec_send_packet(decoder.get(), packet);
    if (ret == AVERROR(EAGAIN)) {
        pending_packet = ffmpeg::make_packet();
        if (!pending_packet) {
            av_packet_unref(packet);
            return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
        }
        av_packet_move_ref(pending_packet.get(), packet);
        return {};
    }
    av_packet_unref(packet);
    if (ret < 0) return std::unexpected(DecodeError::decode(ret));
    return {};
}

std::expected<DecodedFrame, DecodeError> Decoder::State::finish_frame(const AVFrame& frame) {
    const AVFrame* source = &frame;
    if (is_hardware_format(frame.format)) {
        av_frame_unref(scratch_frame.get());
        if (int ret = av_hwframe_transfer_data(scratch_frame.get(), &frame, 0); ret < 0) {
            return std::unexpected(DecodeError::decode(ret));
        }
        scratch_frame->pts = frame.pts;
        scratch_frame->pkt_dts = frame.pkt_dts;
        scratch_frame->best_effort_timestamp = frame.best_effort_timestamp;
        source = scratch_frame.get();
    }
    switch (source->format) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_NV12:
        case AV_PIX_FMT_RGBA: return DecodedFrame::from_ffmpeg(*source);
        default: {
            auto converted = convert_to_yuv420p(*source);
            if (!converted) return std::unexpected(converted.error());
            return DecodedFrame::from_ffmpeg(**converted);
        }
    }
}

}  // namespace morvane::decoder
