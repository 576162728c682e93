#include "morvane/decoder/video/decoder.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/ffmpeg/sliced_scale.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"
#include "video/geometry.hpp"
#include "video/hwaccel.hpp"
#include "video/scale.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::decoder {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::decoder";
namespace log = support::log;

// Frames held until their times are known: after a seek, until a frame with
// a timestamp gives them theirs; in a program stream also those from a
// keyframe whose timestamp waits for the next one to confirm it. With no
// time known older ones are let go: a request for one of them finds the
// first frame placed past it and starts from an earlier keyframe.
constexpr std::size_t kMaxUntimedFrames = 16;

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

bool is_hardware_format(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL) != 0;
}

// A 4:2:0 picture of another size than `size` that the scaler can read
// where it lies (see scale_frame_yuv420p).
bool resizable_in_place(const AVFrame& frame, FrameSize size) {
    if (frame.format != AV_PIX_FMT_YUV420P && frame.format != AV_PIX_FMT_YUVJ420P) return false;
    if (size.width == 0 || size.height == 0 || size.width % 2 != 0 || size.height % 2 != 0) return false;
    if (frame.width <= 0 || frame.height <= 0 || frame.height % 2 != 0) return false;
    if (static_cast<std::uint32_t>(frame.width) == size.width &&
        static_cast<std::uint32_t>(frame.height) == size.height)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (frame.data[i] == nullptr || frame.linesize[i] <= 0 || frame.linesize[i] % 16 != 0 ||
            reinterpret_cast<std::uintptr_t>(frame.data[i]) % 16 != 0) {
            return false;
        }
    }
    return true;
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
    return frame_threading_for(width, height, value, ffmpeg::available_parallelism());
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
    // The frame last handed out, its timestamp, the lowest target it answers
    // (its own timestamp) and the timestamp of the frame after it where that
    // came out of the decoder (the largest there is after the stream's last
    // frame): a request that would land on it again (a held or slowed-down
    // picture, a target between two frames) is answered from it instead of
    // seeking and decoding again.
    ffmpeg::FramePtr kept_frame;
    std::int64_t kept_pts = 0;
    // The first frame the stream decodes to, once a request before it found
    // it: nothing shows before it.
    std::optional<std::int64_t> first_frame;
    std::int64_t kept_from = 0;
    std::optional<std::int64_t> kept_until;
    // Packets and pictures the file does not let us read since the decoder
    // opened (a damaged or cut-short file): they are passed over, as FFmpeg
    // does, and the frame before them holds.
    std::size_t unreadable = 0;
    ffmpeg::BufferRefPtr hw_device_ref;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool full_range = false;
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;
    bool hardware = false;
    // How the stream's pictures are seen; a picture it does not keep as
    // decoded is reshaped on its way out.
    PictureShape shape;
    bool stored_seen = true;
    // One frame's duration in stream ticks (0 when the stream gives no rate).
    // A frame without a timestamp (a picture whose packet carried none) takes
    // the time its neighbours imply: one frame after the frame before it, or,
    // when none came before it since the seek, one frame before the frame
    // after it, counted back from the first frame that has a timestamp. Those
    // wait in `untimed` until it arrives; then they and it wait in `placed`,
    // in display order, to be looked at by this request or the next. In a
    // program stream a keyframe's timestamp may be another picture's, and
    // only the count of frames tells: `picture_timing` decides which
    // timestamps are taken and when the frames waiting in `untimed` get their
    // times. From the start of a program stream the first frame's time is
    // known without waiting: the index's start (`start_anchor`, until a frame
    // is placed).
    std::int64_t frame_ticks = 0;
    std::deque<ffmpeg::FramePtr> untimed;
    std::deque<ffmpeg::FramePtr> placed;
    std::optional<std::int64_t> start_anchor;
    std::optional<ffmpeg::PictureTiming> picture_timing;
    // A program stream's packets hold several small pictures, and a seek lands
    // at a packet's start, often inside a picture begun in the packet before.
    // The demuxer then gives that packet's timestamp to the piece of picture,
    // so the timestamps after the seek belong to other pictures until the next
    // packet that starts a picture and carries a timestamp. Until then they
    // are dropped (`resync`), and the frames of those packets take the times
    // the first frame with a timestamp implies. The demuxer is asked not to
    // fill in the timestamps that pictures lack: it would count on from
    // whatever it read last, which after a seek is the piece's timestamp, and
    // give the pictures after it times that belong to others.
    bool program_stream = false;
    ffmpeg::SeekResync resync;
    // While a request decodes its way to a target, pictures well before the
    // target that no other picture refers to are never shown, so the codec
    // may skip them: a seek then decodes only the reference chain up to the
    // target. Only H.264 is asked to: a picture it marks unreferenced is
    // never used by another (HEVC's marking holds only within a temporal
    // layer). The frame shown is the last one at or before the target, which
    // may lie a little before it, so only pictures more than `skip_margin`
    // before it are skipped; should one of them still have been the frame
    // to show (a stream whose frames lie far apart), the request is decoded
    // again without skipping. `walk_target` is the target of the request
    // being served; `below_sent` and `below_shown` count the pictures skipped
    // or not sent to the codec and received back, and `skipped_last` is the
    // largest timestamp sent with leave to skip.
    bool skips_unreferenced = false;
    bool skipping = true;
    std::int64_t skip_margin = 0;
    std::optional<std::int64_t> walk_target;
    std::size_t below_sent = 0;
    std::size_t below_shown = 0;
    std::optional<std::int64_t> skipped_last;

    // What decoding forward found: the last frame at or before the target
    // (nothing when the target lies before the first frame the stream
    // decodes to, or the stream ended with no frame), or, when a
    // seek may go back further, that the seek landed badly: its first
    // timestamped frame lay past the target, or the stream ended without
    // one; or that a picture skipped was the one to show.
    struct Walk {
        std::optional<DecodedFrame> frame;
        bool start_earlier = false;
        bool decode_unskipped = false;
    };
    enum class BadLanding { Deliver, StartEarlier };

    std::expected<std::optional<DecodedFrame>, DecodeError> seek_to_frame(std::int64_t target);
    std::expected<void, DecodeError> seek_to_keyframe(std::size_t keyframe, std::int64_t target);
    // The byte position a seek to `keyframe` goes to; none to seek by its timestamp.
    std::optional<std::int64_t> seek_position(std::size_t keyframe) const;
    std::optional<std::size_t> earlier_start(std::size_t keyframe) const;
    std::expected<Walk, DecodeError> walk_to_frame(std::int64_t target, BadLanding bad_landing);
    // Hands out `frame` (the kept frame when null) as the answer for targets
    // from `from` up to `until`.
    std::expected<Walk, DecodeError> deliver(ffmpeg::FramePtr frame, std::int64_t pts, std::int64_t from,
                                             std::optional<std::int64_t> until);
    // The next frame in display order with its timestamp (its own or the one
    // its neighbours imply) as its best-effort timestamp; nothing at the end.
    std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> next_timed_frame();
    // The frames waiting in `untimed` with `times`, one each, moved to `placed`.
    void place_untimed(const std::vector<std::int64_t>& times);
    std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> next_video_frame();
    std::expected<void, DecodeError> read_packet();
    // The outcome of sending a packet: a failure other than running out of
    // memory leaves the packet out.
    std::expected<void, DecodeError> passed_over(int sent);
    int send_packet(const AVPacket* packet);
    std::expected<DecodedFrame, DecodeError> finish_frame(const AVFrame& frame);
    // The size the frame being asked for is delivered at, if any.
    std::optional<FrameSize> delivery_size;
};

std::optional<support::YuvMatrix> stream_yuv_matrix(const std::filesystem::path& path) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::nullopt;
    auto input = ffmpeg::open_local_input(path);
    if (!input) return std::nullopt;
    AVFormatContext* ctx = input->get();
    const int stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_index < 0) return std::nullopt;
    const AVCodecParameters* par = ctx->streams[stream_index]->codecpar;
    return delivered_colour(par->format, par->color_space, par->color_range).matrix;
}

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
    const FrameColour colour = delivered_colour(codec_ctx->pix_fmt, codec_ctx->colorspace, codec_ctx->color_range);
    state->full_range = colour.full_range;
    state->matrix = colour.matrix;
    state->shape = PictureShape::of_stream(*ctx, *ctx->streams[stream_index]);
    state->stored_seen = state->shape.only_resizes();

    auto index = KeyframeIndex::build(path);
    if (!index) return std::unexpected(index.error());
    state->keyframe_index = std::move(*index);
    state->frame_ticks = ffmpeg::frame_duration_ticks(*ctx, *ctx->streams[stream_index]);
    state->program_stream = ffmpeg::is_program_stream(*ctx);
    // Read at every packet, so it holds from the first seek on (every request
    // of a fresh decoder seeks, and a seek drops what was read while opening).
    if (state->program_stream) ctx->flags |= AVFMT_FLAG_NOFILLIN;
    if (state->program_stream && state->frame_ticks > 0) state->picture_timing.emplace(state->frame_ticks);
    state->skips_unreferenced = par->codec_id == AV_CODEC_ID_H264;
    state->skip_margin = 2 * state->frame_ticks;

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
FrameSize Decoder::seen_size() const {
    const ffmpeg::SeenSize seen = state_->shape.seen(static_cast<int>(state_->width), static_cast<int>(state_->height));
    return FrameSize{seen.width, seen.height};
}
void Decoder::show_as_stored() { state_->shape = PictureShape{}; }
bool Decoder::seen_as_stored() const { return state_->stored_seen; }
bool Decoder::full_range() const { return state_->full_range; }
support::YuvMatrix Decoder::matrix() const { return state_->matrix; }
bool Decoder::hardware() const { return state_->hardware; }
int Decoder::stream_index() const { return state_->stream_index; }
const KeyframeIndex& Decoder::keyframe_index() const { return state_->keyframe_index; }
std::optional<std::int64_t> Decoder::last_pts() const { return state_->last_pts; }
std::optional<std::int64_t> Decoder::first_frame_ticks() const { return state_->first_frame; }
std::size_t Decoder::unreadable_count() const { return state_->unreadable; }
const AVCodecContext* Decoder::codec_context() const { return state_->decoder.get(); }

std::expected<std::optional<DecodedFrame>, DecodeError> Decoder::frame_at_ticks(std::int64_t target, FrameSize size) {
    state_->delivery_size = size;
    struct EndDelivery {
        std::optional<FrameSize>& size;
        ~EndDelivery() { size.reset(); }
    } end_delivery{state_->delivery_size};
    return frame_at_ticks(target);
}

std::expected<std::optional<DecodedFrame>, DecodeError> Decoder::frame_at_ticks(std::int64_t target) {
    State& s = *state_;
    if (s.first_frame && target < *s.first_frame) return std::optional<DecodedFrame>();
    if (s.kept_frame && target >= s.kept_from && (target <= s.kept_pts || (s.kept_until && target < *s.kept_until))) {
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
    if (!walk) return s.seek_to_frame(target);
    auto walked = s.walk_to_frame(target, State::BadLanding::Deliver);
    if (!walked) return std::unexpected(walked.error());
    if (walked->decode_unskipped) return s.seek_to_frame(target);
    return std::move(walked->frame);
}

std::expected<std::optional<DecodedFrame>, DecodeError> Decoder::State::seek_to_frame(std::int64_t target) {
    // Before the first keyframe (a cut that starts on pictures that need an
    // earlier one) the seek starts from the first.
    const std::size_t c = keyframe_index.keyframes_at_or_before(target);
    std::size_t keyframe = c == 0 ? 0 : c - 1;
    struct EndUnskipped {
        bool& skipping;
        ~EndUnskipped() { skipping = true; }
    } end_unskipped{skipping};
    for (;;) {
        if (auto sought = seek_to_keyframe(keyframe, target); !sought) return std::unexpected(sought.error());
        // A keyframe listed without a timestamp of its own is listed at its
        // decoding time, before its picture, and a seek may land past the
        // keyframe asked for or where no frame has a timestamp (see `resync`):
        // then an earlier start is needed, as long as there is one.
        const std::optional<std::size_t> earlier = earlier_start(keyframe);
        auto walked = walk_to_frame(target, earlier ? BadLanding::StartEarlier : BadLanding::Deliver);
        if (!walked) return std::unexpected(walked.error());
        if (walked->decode_unskipped) {
            log::debug(kTarget, "a skipped picture was the one to show; decoding it",
                       {log::field("target_ticks", target)});
            skipping = false;
            continue;
        }
        if (!walked->start_earlier) return std::move(walked->frame);
        log::debug(kTarget, "the seek landed past the target; going back a keyframe",
                   {log::field("target_ticks", target), log::field("landed_ticks", last_pts.value_or(-1))});
        keyframe = *earlier;
    }
}

std::optional<std::int64_t> Decoder::State::seek_position(std::size_t keyframe) const {
    // Demuxers of streams with timestamp discontinuities (MPEG-TS, program
    // streams) find a timestamp by bisecting the file over packets of any
    // kind and may land past the keyframe; where the keyframe's byte position
    // is known and the format allows it, go straight there instead.
    const int format_flags = input->iformat->flags;
    if ((format_flags & AVFMT_TS_DISCONT) == 0 || (format_flags & AVFMT_NO_BYTE_SEEK) != 0) return std::nullopt;
    // The first keyframe of a program stream is sought from the file's start,
    // where the demuxer hands out the timestamps it gave when the index was built.
    if (program_stream && keyframe == 0) return 0;
    if (keyframe >= keyframe_index.positions.size() || keyframe_index.positions[keyframe] < 0) return std::nullopt;
    return keyframe_index.positions[keyframe];
}

// The keyframe before `keyframe` to start from instead, skipping those a seek
// by byte position would land on just the same.
std::optional<std::size_t> Decoder::State::earlier_start(std::size_t keyframe) const {
    const std::optional<std::int64_t> position = seek_position(keyframe);
    for (std::size_t k = keyframe; k > 0; --k) {
        if (!position || seek_position(k - 1) != position) return k - 1;
    }
    return std::nullopt;
}

std::expected<void, DecodeError> Decoder::State::seek_to_keyframe(std::size_t keyframe, std::int64_t target) {
    const AVRational tb{keyframe_index.time_base.num, keyframe_index.time_base.den};
    const std::int64_t micros = av_rescale_q(keyframe_index.keyframes[keyframe], tb, AV_TIME_BASE_Q);
    const std::optional<std::int64_t> position = seek_position(keyframe);
    const int ret =
        position ? avformat_seek_file(input.get(), -1, *position, *position, *position, AVSEEK_FLAG_BYTE)
                 : avformat_seek_file(input.get(), -1, std::numeric_limits<std::int64_t>::min(), micros, micros, 0);
    untimed.clear();
    placed.clear();
    start_anchor.reset();
    if (picture_timing) picture_timing->reset();
    if (ret < 0) {
        // The demuxer may have moved anyway; the next request seeks afresh.
        last_pts.reset();
        return std::unexpected(DecodeError::demux(ret));
    }
    avcodec_flush_buffers(decoder.get());
    eof_sent = false;
    pending_packet.reset();
    last_pts.reset();
    const bool from_start = program_stream && position == std::optional<std::int64_t>(0);
    resync = program_stream && !from_start ? ffmpeg::SeekResync::after_seek() : ffmpeg::SeekResync();
    if (from_start) start_anchor = keyframe_index.start_ticks;
    log::debug(kTarget, "seeked to keyframe",
               {log::field("target_micros", micros), log::field("target_ticks", target)});
    return {};
}

std::expected<Decoder::State::Walk, DecodeError> Decoder::State::walk_to_frame(std::int64_t target,
                                                                               BadLanding bad_landing) {
    walk_target = target;
    below_sent = 0;
    below_shown = 0;
    skipped_last.reset();
    // Packets sent after this request are decoded whole until the next one.
    struct EndWalk {
        std::optional<std::int64_t>& target;
        ~EndWalk() { target.reset(); }
    } end_walk{walk_target};
    // The last frame at or before the target so far: walking on, the frame
    // handed out last (it is the last consumed), else one this walk decoded.
    ffmpeg::FramePtr held;
    std::optional<std::int64_t> held_ts;
    if (last_pts && kept_frame && *last_pts == kept_pts) held_ts = kept_pts;
    for (;;) {
        auto next = next_timed_frame();
        if (!next) {
            last_pts.reset();
            return std::unexpected(next.error());
        }
        if (!*next) {
            // Drained: nothing lies ahead until the next seek, so no request
            // may walk on from here. The stream's last frame holds from its
            // time on.
            if (held_ts) {
                auto walk = deliver(std::move(held), *held_ts, *held_ts, std::numeric_limits<std::int64_t>::max());
                last_pts.reset();
                return walk;
            }
            const bool landed_badly = !last_pts && bad_landing == BadLanding::StartEarlier;
            last_pts.reset();
            return Walk{.frame = std::nullopt, .start_earlier = landed_badly};
        }
        ffmpeg::FramePtr frame = std::move(**next);
        const std::int64_t timestamp = frame->best_effort_timestamp;
        if (timestamp <= target) {
            if (timestamp < target - skip_margin) ++below_shown;
            held = std::move(frame);
            held_ts = timestamp;
            last_pts = timestamp;
            // Timestamps rise in display order: none after this one is at or
            // before the target.
            if (timestamp == target) return deliver(std::move(held), timestamp, timestamp, std::nullopt);
            continue;
        }
        if (held_ts) {
            if (skipped_last && *held_ts < *skipped_last) {
                last_pts.reset();
                return Walk{.frame = std::nullopt, .start_earlier = false, .decode_unskipped = true};
            }
            // The frame past the target is the next one to look at.
            placed.push_front(std::move(frame));
            last_pts = *held_ts;
            return deliver(std::move(held), *held_ts, *held_ts, timestamp);
        }
        if (bad_landing == BadLanding::StartEarlier) return Walk{.frame = std::nullopt, .start_earlier = true};
        // The target lies before the first frame the stream decodes to: no
        // picture shows there, as FFmpeg shows none before it. The frame
        // stays the next one to look at.
        first_frame = timestamp;
        placed.push_front(std::move(frame));
        last_pts.reset();
        return Walk{.frame = std::nullopt, .start_earlier = false};
    }
}

std::expected<Decoder::State::Walk, DecodeError> Decoder::State::deliver(ffmpeg::FramePtr frame, std::int64_t pts,
                                                                         std::int64_t from,
                                                                         std::optional<std::int64_t> until) {
    if (frame) {
        auto finished = finish_frame(*frame);
        if (!finished) {
            last_pts.reset();
            return std::unexpected(finished.error());
        }
        kept_frame = std::move(frame);
        kept_pts = pts;
        kept_from = from;
        kept_until = until;
        if (below_sent > below_shown) {
            log::debug(kTarget, "skipped pictures the target does not need",
                       {log::field("target_ticks", walk_target.value_or(pts)),
                        log::field("skipped", below_sent - below_shown)});
        }
        return Walk{.frame = std::move(*finished), .start_earlier = false};
    }
    // Walking on found the frame handed out last still the answer.
    auto finished = finish_frame(*kept_frame);
    if (!finished) {
        last_pts.reset();
        return std::unexpected(finished.error());
    }
    kept_from = std::min(kept_from, from);
    if (until) kept_until = until;
    return Walk{.frame = std::move(*finished), .start_earlier = false};
}

std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> Decoder::State::next_timed_frame() {
    for (;;) {
        if (!placed.empty()) {
            ffmpeg::FramePtr frame = std::move(placed.front());
            placed.pop_front();
            return std::optional<ffmpeg::FramePtr>(std::move(frame));
        }
        auto next = next_video_frame();
        if (!next) return std::unexpected(next.error());
        // Before the first frame is placed the index's start stands for the
        // time of the frame before it.
        const std::optional<std::int64_t> previous = last_pts ? last_pts
                                                     : start_anchor
                                                         ? std::optional<std::int64_t>(*start_anchor - frame_ticks)
                                                         : std::nullopt;
        if (!*next) {
            if (picture_timing) {
                place_untimed(picture_timing->settle(previous));
                picture_timing->reset();
            }
            // Frames that no timestamp followed have no place.
            untimed.clear();
            if (!placed.empty()) continue;
            return std::optional<ffmpeg::FramePtr>();
        }
        ffmpeg::FramePtr frame = std::move(**next);
        if (picture_timing) {
            std::vector<std::int64_t> times = picture_timing->add(*frame, previous);
            untimed.push_back(std::move(frame));
            if (times.empty() && untimed.size() > kMaxUntimedFrames) {
                // Too many wait: they take the times known so far, or, with
                // none known, the oldest is let go.
                times = picture_timing->settle(previous);
                if (times.empty()) {
                    untimed.pop_front();
                    picture_timing->drop_oldest();
                }
            }
            place_untimed(times);
            continue;
        }
        std::optional<std::int64_t> timestamp = ffmpeg::frame_timestamp(*frame);
        const std::optional<std::int64_t> anchor = std::exchange(start_anchor, std::nullopt);
        if (!timestamp && anchor) {
            timestamp = anchor;
        } else if (!timestamp) {
            if (frame_ticks <= 0) continue;
            if (!last_pts) {
                untimed.push_back(std::move(frame));
                if (untimed.size() > kMaxUntimedFrames) untimed.pop_front();
                continue;
            }
            timestamp = *last_pts + frame_ticks;
        }
        frame->best_effort_timestamp = *timestamp;
        if (untimed.empty()) return std::optional<ffmpeg::FramePtr>(std::move(frame));
        std::int64_t earlier = *timestamp - frame_ticks * static_cast<std::int64_t>(untimed.size());
        for (ffmpeg::FramePtr& waiting : untimed) {
            waiting->best_effort_timestamp = earlier;
            earlier += frame_ticks;
            placed.push_back(std::move(waiting));
        }
        untimed.clear();
        placed.push_back(std::move(frame));
    }
}

void Decoder::State::place_untimed(const std::vector<std::int64_t>& times) {
    if (times.empty()) return;
    std::size_t i = 0;
    for (ffmpeg::FramePtr& waiting : untimed) {
        waiting->best_effort_timestamp = times.at(i++);
        placed.push_back(std::move(waiting));
    }
    untimed.clear();
    start_anchor.reset();
}

std::expected<std::optional<ffmpeg::FramePtr>, DecodeError> Decoder::State::next_video_frame() {
    for (;;) {
        ffmpeg::FramePtr frame = ffmpeg::make_frame();
        if (!frame) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
        int ret = avcodec_receive_frame(decoder.get(), frame.get());
        if (ret == 0) {
            // A picture decoded with errors is shown as FFmpeg shows it, and
            // counts as a stretch the file did not let us read whole.
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) ++unreadable;
            return std::optional<ffmpeg::FramePtr>(std::move(frame));
        }
        if (ret == AVERROR_EOF) return std::optional<ffmpeg::FramePtr>();
        if (ret == AVERROR(ENOMEM)) return std::unexpected(DecodeError::decode(ret));
        if (ret != AVERROR(EAGAIN)) {
            // A picture the codec could not decode: the one before it holds.
            ++unreadable;
            log::debug(kTarget, "passed over a picture that does not decode", {log::field("error", ret)});
            continue;
        }
        if (eof_sent) return std::optional<ffmpeg::FramePtr>();
        if (auto read = read_packet(); !read) return std::unexpected(read.error());
    }
}

std::expected<void, DecodeError> Decoder::State::read_packet() {
    if (pending_packet) {
        int ret = send_packet(pending_packet.get());
        if (ret == AVERROR(EAGAIN)) return {};
        pending_packet.reset();
        return passed_over(ret);
    }
    AVPacket* packet = read_buffer.get();
    for (;;) {
        int ret = av_read_frame(input.get(), packet);
        if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(ENOMEM)) {
            // A file cut short or broken past repair ends where it can no
            // longer be read, as it does for FFmpeg.
            ++unreadable;
            log::debug(kTarget, "the file ends early: it cannot be read on", {log::field("error", ret)});
            ret = AVERROR_EOF;
        }
        if (ret == AVERROR_EOF) {
            eof_sent = true;
            // The codec takes the flush whatever it answers: with frame
            // threads a picture's decode error comes back at the next send,
            // here the flush's, and that picture is passed over like any
            // other while the pictures still in flight drain.
            return passed_over(avcodec_send_packet(decoder.get(), nullptr));
        }
        if (ret < 0) return std::unexpected(DecodeError::demux(ret));
        if (packet->stream_index == stream_index) break;
        av_packet_unref(packet);
    }
    resync.apply(*packet);
    int ret = send_packet(packet);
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
    return passed_over(ret);
}

std::expected<void, DecodeError> Decoder::State::passed_over(int sent) {
    if (sent >= 0) return {};
    if (sent == AVERROR(ENOMEM)) return std::unexpected(DecodeError::decode(sent));
    // A packet the codec refuses (damaged data) is left out, as FFmpeg
    // leaves it out; the frame before it holds.
    ++unreadable;
    log::debug(kTarget, "passed over a packet that does not decode", {log::field("error", sent)});
    return {};
}

int Decoder::State::send_packet(const AVPacket* packet) {
    // The codec reads the discard level when the packet arrives (each frame
    // thread takes a copy), so it applies to this packet alone. Keyframes
    // and packets without a timestamp are always decoded.
    const bool below =
        walk_target && skipping && packet->pts != AV_NOPTS_VALUE && packet->pts < *walk_target - skip_margin;
    const bool skippable = skips_unreferenced && below && (packet->flags & AV_PKT_FLAG_KEY) == 0;
    decoder->skip_frame = skippable ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    const int ret = avcodec_send_packet(decoder.get(), packet);
    if (ret == 0 && skippable) {
        ++below_sent;
        if (!skipped_last || *skipped_last < packet->pts) skipped_last = packet->pts;
    }
    return ret;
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
        scratch_frame->color_range = frame.color_range;
        scratch_frame->colorspace = frame.colorspace;
        source = scratch_frame.get();
    }
    if (!shape.keeps(source->width, source->height)) {
        auto reshaped = reshape_yuv420p(*source, shape, delivery_size);
        if (!reshaped) return std::unexpected(reshaped.error());
        return DecodedFrame::from_ffmpeg(**reshaped);
    }
    if (delivery_size && resizable_in_place(*source, *delivery_size)) {
        auto pts = ffmpeg::frame_timestamp(*source);
        if (!pts) return std::unexpected(DecodeError::unsupported("decoded frame has no PTS"));
        return scale_frame_yuv420p(*source, delivery_size->width, delivery_size->height, *pts,
                                   source->format == AV_PIX_FMT_YUVJ420P);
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
