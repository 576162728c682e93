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

std::expected<bool, DecodeError> OpenedVideo::receive(AVFrame& frame) {
    for (;;) {
        int ret = avcodec_receive_frame(decoder.get(), &frame);
        if (ret == 0) return true;
        if (ret == AVERROR_EOF) return false;
        if (ret == AVERROR(ENOMEM)) return std::unexpected(DecodeError::decode(ret));
        // A picture that does not decode (a damaged file) is passed over, as
        // FFmpeg passes it over.
        if (ret != AVERROR(EAGAIN)) continue;
        if (eof_sent) return false;
        for (;;) {
            // A long decode is mostly packets read and decoded: asked here,
            // a stop ends it within one picture's work.
            if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
            ret = av_read_frame(input.get(), packet.get());
            if (ret == AVERROR_EOF) {
                eof_sent = true;
                if (int sent = avcodec_send_packet(decoder.get(), nullptr); sent < 0) {
                    return std::unexpected(DecodeError::decode(sent));
                }
                break;
            }
            if (ret < 0) {
                // A read the stop ended.
                if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
                if (ret == AVERROR(ENOMEM)) return std::unexpected(DecodeError::demux(ret));
                // A file cut short or broken past repair ends where it can
                // no longer be read.
                eof_sent = true;
                if (int sent = avcodec_send_packet(decoder.get(), nullptr); sent < 0) {
                    return std::unexpected(DecodeError::decode(sent));
                }
                break;
            }
            if (packet->stream_index != stream_index) {
                av_packet_unref(packet.get());
                continue;
            }
            int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is left out; the next one is read.
            if (sent == AVERROR(ENOMEM)) return std::unexpected(DecodeError::decode(sent));
            if (sent < 0) continue;
            break;
        }
    }
}

std::expected<OpenedVideo, DecodeError> open_video(const std::filesystem::path& path, const char* no_stream_text,
                                                   const std::function<bool()>* stopped) {
    OpenedVideo video;
    auto input = ffmpeg::open_local_input(path, stopped);
    if (!input) return std::unexpected(input.error());
    video.input = std::move(*input);
    AVFormatContext* ctx = video.input.get();

    video.stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video.stream_index < 0) return std::unexpected(DecodeError::unsupported(no_stream_text));
    const AVCodecParameters* par = ctx->streams[video.stream_index]->codecpar;

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (codec == nullptr) return std::unexpected(DecodeError::failed_to_open(AVERROR_DECODER_NOT_FOUND));
    video.decoder.reset(avcodec_alloc_context3(codec));
    if (!video.decoder) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    if (int ret = avcodec_parameters_to_context(video.decoder.get(), par); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    if (int ret = avcodec_open2(video.decoder.get(), codec, nullptr); ret < 0) {
        return std::unexpected(DecodeError::failed_to_open(ret));
    }
    video.shape = PictureShape::of_stream(*ctx, *ctx->streams[video.stream_index]);
    video.packet = ffmpeg::make_packet();
    if (!video.packet) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    return video;
}

std::expected<ffmpeg::FramePtr, DecodeError> decode_first_frame(OpenedVideo& video) {
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!frame) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
    auto got = video.receive(*frame);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::unexpected(DecodeError::unsupported("no decodable video frames"));
    return frame;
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
    const StopCheck stopped = latched(asked);
    auto video = open_video(path, "no video stream found", &stopped);
    if (!video) return std::unexpected(video.error());
    if (stopped) video->stopped = [&stopped] { return stopped(); };
    AVFormatContext* ctx = video->input.get();

    const std::int64_t duration_us = ctx->duration > 0 ? ctx->duration : 0;
    const std::int64_t offset_us = std::min<std::int64_t>(duration_us / 10, 3000000);
    // Positions count from the first frame; some containers (MPEG-TS) start
    // their clock well above zero.
    const std::int64_t start_us = ffmpeg::container_start_us(*ctx);
    bool sought = false;
    if (duration_us > 9) {
        // Positions count from the media's origin; some containers (MPEG-TS)
        // start their clock well above zero.
        const std::int64_t target_us = ffmpeg::media_origin_ticks(*ctx, AV_TIME_BASE_Q) + offset_us;
        if (avformat_seek_file(ctx, -1, std::numeric_limits<std::int64_t>::min(), target_us, target_us, 0) < 0) {
            log::debug(kTarget, "thumbnail seek failed; decoding from start",
                       {log::field("path", path.string()), log::field("target_us", target_us)});
        } else {
            sought = true;
        }
    }
    auto frame = decode_first_frame(*video);
    if (!frame && sought && frame.error().kind() == DecodeError::Kind::Unsupported) {
        // A demuxer that seeks by timestamp over packets of any kind (MPEG-TS)
        // can land past a long GOP's only keyframe, and nothing after it
        // decodes: the first picture of the file stands in.
        log::debug(kTarget, "no picture after the thumbnail seek; decoding from start",
                   {log::field("path", path.string())});
        if (avformat_seek_file(ctx, -1, std::numeric_limits<std::int64_t>::min(), start_us, start_us, 0) >= 0) {
            avcodec_flush_buffers(video->decoder.get());
            video->eof_sent = false;
            frame = decode_first_frame(*video);
        }
    }
    if (!frame) return std::unexpected(frame.error());
    return scale_to_rgba(**frame, video->shape, max_width, max_height);
}

}  // namespace morvane::decoder
