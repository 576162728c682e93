/*
 * Opens a file's video stream, pulls decoded frames from it and turns one into a small RGBA
 * picture. A thumbnail goes through open_video, an optional seek, decode_first_frame and
 * scale_to_rgba, and the first error ends the chain. OpenedVideo carries the state between these
 * steps: the demuxer, the decoder, one reused packet and the end-of-input flag. A caller that
 * seeks after decoding has begun must flush the decoder and clear eof_sent before it calls receive
 * again.
 */
#include "morvane/decoder/video/thumbnail.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/log.hpp"
#include "video/scale.hpp"
#include "video/thumbnail.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace morvane::decoder {
namespace {

constexpr const char* kTarget = "morvane_decoder::video::thumbnail";
namespace log = support::log;

}  // namespace

// Asks the decoder for a frame first and reads input only when it answers EAGAIN. One packet can
// yield no frame or several, so the outer loop goes back to the decoder after every packet sent.
std::expected<bool, DecodeError> OpenedVideo::receive(AVFrame& frame) {
    for (;;) {
        int ret = avcodec_receive_frame(decoder.get(), &frame);
        if (ret == 0) return true;
        if (ret == AVERROR_EOF) return false;
        if (ret != AVERROR(EAGAIN)) return std::unexpected(DecodeError::decode(ret));
        if (eof_sent) return false;
        for (;;) {
            // A long decode is mostly packets read and decoded: asked here,
            // a stop ends it within one picture's work.
            if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
            ret = av_read_frame(input.get(), packet.get());
            if (ret == AVERROR_EOF) {
                eof_sent = true;
                // A null packet starts draining: frames the decoder still holds back for
                // reordering come out of the following receive calls, and only then AVERROR_EOF.
                if (int sent = avcodec_send_packet(decoder.get(), nullptr); sent < 0) {
                    return std::unexpected(DecodeError::decode(sent));
                }
                break;
            }
            if (ret < 0) {
                // A read the stop ended.
                if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
                return std::unexpected(DecodeError::demux(ret));
            }
            // Packets of other streams, such as sound, are dropped; each must be unreferenced
            // before the packet is reused for the next read.
            if (packet->stream_index != stream_index) {
                av_packet_unref(packet.get());
                continue;
            }
            int sent = avcodec_send_packet(decoder.get(), packet.get());
            // Released before the result is checked, so the error return leaves no packet data
            // referenced.
            av_packet_unref(packet.get());
            if (sent < 0) return std::unexpected(DecodeError::decode(sent));
            break;
        }
    }
}

// `stopped` goes only to the opening of the input here. The `stopped` member of the result stays
// empty, so a caller that wants receive to ask as well sets it afterwards.
std::expected<OpenedVideo, DecodeError> open_video(const std::filesystem::path& path, const char* no_stream_text,
                                                   const std::function<bool()>* stopped) {
    OpenedVideo video;
    auto input = ffmpeg::open_local_input(path, stopped);
    if (!input) return std::unexpected(input.error());
    video.input = std::move(*input);
    AVFormatContext* ctx = video.input.get();

    // No decoder is requested from this call, so the chosen stream may be one FFmpeg cannot
    // decode; the lookup below catches that.
    video.stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video.stream_index < 0) return std::unexpected(DecodeError::unsupported(no_stream_text));
    const AVCodecParameters* par = ctx->streams[video.stream_index]->codecpar;

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return std::unexpected(DecodeError::failed_to_open(AVERROR_DECODER_NOT_FOUND));
    video.decoder.reset(avcodec_alloc_context3(codec));
    if (!video.decoder) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    // The stream's parameters, including codec extradata, must be in the context before
    // avcodec_open2 reads them.
    if (int ret = avcodec_parameters_to_context(video.decoder.get(), par); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    if (int ret = avcodec_open2(video.decoder.get(), codec, nullptr); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    video.packet = ffmpeg::make_packet();
    if (!video.packet) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    return video;
}

// First means first from the current read position, so after a seek it is a frame from there, not
// the file's opening one.
std::expected<ffmpeg::FramePtr, DecodeError> decode_first_frame(OpenedVideo& video) {
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!frame) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    auto got = video.receive(*frame);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::unexpected(DecodeError::unsupported("no decodable video frames"));
    return frame;
}

std::expected<RgbaFrame, DecodeError> scale_to_rgba(const AVFrame& frame, std::uint32_t max_width,
                                                    std::uint32_t max_height) {
    // Also keeps the divisions below from dividing by zero.
    if (frame.width <= 0 || frame.height <= 0) {
        return std::unexpected(DecodeError::unsupported("zero video dimensions"));
    }
    const double width = frame.width;
    const double height = frame.height;
    // The tighter side decides and 1.0 forbids enlarging: 1920x1080 into 320x320 gives min(0.167,
    // 0.296, 1), so 320x180. The floor of 1 keeps thin pictures alive: 4000x2 into 100x100 would
    // round its height of 0.05 to 0.
    const double s = std::min({max_width / width, max_height / height, 1.0});
    // std::round rounds halves away from zero.
    const auto out_width = static_cast<int>(std::max(std::round(s * width), 1.0));
    const auto out_height = static_cast<int>(std::max(std::round(s * height), 1.0));

    const ScalerSide in{static_cast<AVPixelFormat>(frame.format), frame.width, frame.height};
    const ScalerSide out{AV_PIX_FMT_RGBA, out_width, out_height};
    auto scaler = make_scaler(in, out, SWS_AREA);
    if (!scaler) return std::unexpected(scaler.error());
    // The default colour for the output has no effect, since RGBA is not YUV.
    set_scaler_colour(scaler->get(), frame.format, frame_colour(frame), AV_PIX_FMT_RGBA, FrameColour{});
    ffmpeg::FramePtr rgba = ffmpeg::make_frame();
    if (!rgba) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    if (auto ran = run_scaler(scaler->get(), in, out, frame, *rgba); !ran) return std::unexpected(ran.error());

    RgbaFrame result;
    result.width = static_cast<std::uint32_t>(out_width);
    result.height = static_cast<std::uint32_t>(out_height);
    const std::size_t row_bytes = static_cast<std::size_t>(out_width) * 4;
    result.pixels.resize(row_bytes * static_cast<std::size_t>(out_height));
    // Copied row by row because the scaler's rows may be padded for alignment, while the result is
    // packed at exactly width * 4 bytes.
    for (int row = 0; row < out_height; ++row) {
        std::memcpy(result.pixels.data() + static_cast<std::size_t>(row) * row_bytes,
                    rgba->data[0] + static_cast<std::ptrdiff_t>(row) * rgba->linesize[0], row_bytes);
    }
    return result;
}

std::expected<RgbaFrame, DecodeError> video_thumbnail(const std::filesystem::path& path, std::uint32_t max_width,
                                                      std::uint32_t max_height, std::stop_token stop) {
    return video_thumbnail(path, max_width, max_height, stop_check(std::move(stop)));
}

std::expected<RgbaFrame, DecodeError> video_thumbnail(const std::filesystem::path& path, std::uint32_t max_width,
                                                      std::uint32_t max_height, const StopCheck& asked) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    if (max_width == 0 || max_height == 0) {
        return std::unexpected(DecodeError::unsupported("zero thumbnail dimensions"));
    }
    // Declared before `video`, which refers to it, so it is destroyed after it.
    const StopCheck stopped = latched(asked);
    auto video = open_video(path, "no video stream found", &stopped);
    if (!video) return std::unexpected(video.error());
    if (stopped) video->stopped = [&stopped] { return stopped(); };
    AVFormatContext* ctx = video->input.get();

    const std::int64_t duration_us = ctx->duration > 0 ? ctx->duration : 0;
    // A tenth of the way in, at most 3 s: a 20 s file aims at 2 s, a 60 s file at 3 s. An unknown
    // duration counts as 0, and below 10 us the tenth rounds to 0, so there is no seek.
    const std::int64_t offset_us = std::min<std::int64_t>(duration_us / 10, 3000000);
    if (duration_us > 9) {
        // Positions count from the first frame; some containers (MPEG-TS)
        // start their clock well above zero.
        const std::int64_t target_us = ffmpeg::container_start_us(*ctx) + offset_us;
        // The target is also the upper bound, so the seek aims at or before it. Nothing has been
        // decoded yet, so no flush is needed, and a failed seek is only logged.
        if (avformat_seek_file(ctx, -1, std::numeric_limits<std::int64_t>::min(), target_us, target_us, 0) < 0) {
            log::debug(kTarget, "thumbnail seek failed; decoding from start",
                       {log::field("path", path.string()), log::field("target_us", target_us)});
        }
    }
    // Takes the first frame after the seek without decoding on to the target, so the picture may
    // be from earlier than the offset.
    auto frame = decode_first_frame(*video);
    if (!frame) return std::unexpected(frame.error());
    return scale_to_rgba(**frame, max_width, max_height);
}

}  // namespace morvane::decoder
