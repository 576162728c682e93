#include "morvane/probe/probe.hpp"

#include "morvane/support/ffmpeg/decode.hpp"
#include "morvane/support/ffmpeg/handles.hpp"
#include "morvane/support/ffmpeg/init.hpp"
#include "morvane/support/ffmpeg/input.hpp"
#include "morvane/support/ffmpeg/picture_geometry.hpp"
#include "morvane/support/ffmpeg/program_stream.hpp"
#include "morvane/support/utf8.hpp"
#include "morvane/support/webp.hpp"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::probe {
namespace {

namespace ffmpeg = support::ffmpeg;

__extension__ typedef unsigned __int128 u128;

// Stills and audio-only media count in milliseconds.
constexpr models::Rational kMillisecondRate{1000, 1};
// A still has no length of its own; it enters the pool at five seconds.
constexpr std::int64_t kImageDurationTicks = 5000;
// The rate assumed for a stream that does not report an average one.
constexpr models::Rational kFallbackRate{24, 1};

std::unexpected<ProbeError> failed_to_open(int ffmpeg_error) {
    return std::unexpected(ProbeError::failed_to_open(ffmpeg_error));
}

std::string decoder_name(AVCodecID codec_id) {
    const AVCodec* decoder = avcodec_find_decoder(codec_id);
    return decoder != nullptr ? decoder->name : "unknown";
}

// A stream marked as an attached picture is cover art (an album sleeve in an
// MP3 or M4A), not video.
bool is_attached_picture(const AVStream& stream) { return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

bool has_audio_stream(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
    }
    return false;
}

// FFmpeg's choice among the video streams, or none.
AVStream* best_video_stream(AVFormatContext& input) {
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    return index >= 0 ? input.streams[index] : nullptr;
}

// Opens a decoder for the stream: the sizes reported are those of the
// pictures it will decode, and a stream nothing can decode is refused here
// rather than at the first frame.
std::expected<ffmpeg::CodecContextPtr, ProbeError> open_video_decoder(const AVStream& stream) {
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(nullptr));
    if (!context) return failed_to_open(AVERROR(ENOMEM));
    int ret = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (ret < 0) return failed_to_open(ret);
    if (context->codec_type != AVMEDIA_TYPE_VIDEO) return failed_to_open(AVERROR(EINVAL));
    const AVCodec* decoder = avcodec_find_decoder(context->codec_id);
    if (decoder == nullptr) return failed_to_open(AVERROR_DECODER_NOT_FOUND);
    ret = avcodec_open2(context.get(), decoder, nullptr);
    if (ret < 0) return failed_to_open(ret);
    return context;
}

bool has_zero_size(const AVCodecContext& decoder) { return decoder.width <= 0 || decoder.height <= 0; }

// The decoder's picture size as it is seen: turned by the display matrix (or
// a still's own orientation) and widened by the sample aspect ratio, as the
// decoder delivers its pictures.
ffmpeg::SeenSize seen_size(const AVCodecContext& decoder, AVRational sample_aspect, ffmpeg::Orientation orientation) {
    return ffmpeg::seen_size(static_cast<std::uint32_t>(decoder.width), static_cast<std::uint32_t>(decoder.height),
                             sample_aspect, orientation);
}

// A still's orientation lives in its picture (a JPEG's EXIF), so its first
// picture is decoded to read it, at the smallest size its decoder can give
// (an eighth a side for JPEG): a camera's picture is large, and only its
// metadata is wanted. Without one the stream's holds.
ffmpeg::Orientation still_orientation(AVFormatContext& input, const AVStream& stream) {
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(nullptr));
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!decoder || codec == nullptr || !packet || !frame ||
        avcodec_parameters_to_context(decoder.get(), stream.codecpar) < 0) {
        return ffmpeg::stream_orientation(stream);
    }
    decoder->lowres = codec->max_lowres;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return ffmpeg::stream_orientation(stream);
    bool eof_sent = false;
    auto got = ffmpeg::receive_frame(input, stream.index, *decoder, *packet, eof_sent, *frame);
    if (!got || !*got) return ffmpeg::stream_orientation(stream);
    const ffmpeg::Orientation own = ffmpeg::frame_orientation(*frame);
    return own.upright() ? ffmpeg::stream_orientation(stream) : own;
}

// floor(numerator ÷ denominator), capped at the largest tick count.
std::int64_t whole_frames(u128 numerator, u128 denominator) {
    const u128 frames = numerator / denominator;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    return frames > static_cast<u128>(kMax) ? kMax : static_cast<std::int64_t>(frames);
}

// floor(duration_us × num ÷ (den × 10^6)), capped at the largest tick count;
// 0 for a duration below 1 µs (FFmpeg reports "unknown" as a large negative).
std::int64_t duration_in_frames(std::int64_t duration_us, models::Rational rate) {
    if (duration_us < 1) return 0;
    return whole_frames(static_cast<u128>(duration_us) * static_cast<u128>(rate.num),
                        static_cast<u128>(rate.den) * 1'000'000u);
}

// The frames of a program stream's video. The container's span covers the
// timestamps the demuxer read, and pictures without one can lie beyond it at
// either end; the decoder delivers those too, at the times their neighbours
// imply. So the span runs from the earlier of the container's start and the
// first frame to the later of the container's end and the last frame's, in
// the stream's time base, which counts whole frames exactly. None when either
// end is unknown.
std::optional<std::int64_t> program_stream_frames(AVFormatContext& input, int stream_index, models::Rational rate) {
    const AVRational time_base = input.streams[stream_index]->time_base;
    if (time_base.num <= 0 || time_base.den <= 0) return std::nullopt;
    std::optional<std::int64_t> start = ffmpeg::program_stream_start_ticks(input, stream_index);
    std::optional<std::int64_t> end = ffmpeg::program_stream_end_ticks(input, stream_index);
    if (input.start_time != AV_NOPTS_VALUE && input.duration > 0) {
        const std::int64_t container_start = av_rescale_q(input.start_time, AV_TIME_BASE_Q, time_base);
        const std::int64_t container_end = av_rescale_q(input.start_time + input.duration, AV_TIME_BASE_Q, time_base);
        start = std::min(start.value_or(container_start), container_start);
        end = std::max(end.value_or(container_end), container_end);
    }
    if (!start || !end) return std::nullopt;
    if (*end <= *start) return 0;
    return whole_frames(
        static_cast<u128>(*end - *start) * static_cast<u128>(time_base.num) * static_cast<u128>(rate.num),
        static_cast<u128>(time_base.den) * static_cast<u128>(rate.den));
}

// How far before the container's end the streams' last packets are looked
// for. A seek lands on the keyframe at or before it, so a file whose
// container claims more than it holds still gives its real last packets.
constexpr std::int64_t kTailUs = 3'000'000;

// Where the audio and video streams' timestamps end, and the end and first
// timestamp of one video stream, as the packets read say.
struct StreamSpan {
    std::optional<std::int64_t> end_us;  // over all audio and video streams
    std::optional<std::int64_t> video_end_ticks;
};

bool is_media_stream(const AVStream& stream) {
    const AVMediaType type = stream.codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !is_attached_picture(stream);
}

// Reads packets from where the demuxer stands to the end of the file (or to
// where it can no longer be read: a file cut short), keeping the latest end
// of a packet (its timestamp plus its duration).
void read_span(AVFormatContext& input, int video_index, StreamSpan& span) {
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    if (!packet) return;
    const bool ogg = std::string_view(input.iformat->name) == "ogg";
    while (av_read_frame(&input, packet.get()) >= 0) {
        const AVStream& stream = *input.streams[packet->stream_index];
        const std::int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stamp != AV_NOPTS_VALUE && is_media_stream(stream)) {
            std::int64_t duration = std::max<std::int64_t>(packet->duration, 0);
            // A picture whose packet gives no duration lasts a frame.
            const AVRational rate = stream.avg_frame_rate;
            if (duration == 0 && packet->stream_index == video_index && rate.num > 0 && rate.den > 0) {
                duration = av_rescale_q(1, av_inv_q(rate), stream.time_base);
            }
            // A sound's last packet may ask its decoder to drop the
            // encoder's padding (Opus in WebM), which is not heard; the Ogg
            // demuxer has shortened that packet's duration by it already.
            const int sample_rate = stream.codecpar->sample_rate;
            std::size_t size = 0;
            const std::uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip != nullptr && size >= 8 && sample_rate > 0 && stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                !ogg) {
                duration = std::max<std::int64_t>(
                    duration - av_rescale_q(AV_RL32(skip + 4), AVRational{1, sample_rate}, stream.time_base), 0);
            }
            const std::int64_t end = stamp + duration;
            // A coarse clock rounds each timestamp and duration to its tick
            // (Matroska's millisecond): the end counts to within one. A
            // finer one (a sound's samples) counts exactly.
            const bool coarse = std::int64_t{stream.time_base.num} * 1000 >= stream.time_base.den;
            const std::int64_t end_us =
                av_rescale_q_rnd(coarse ? end + 1 : end, stream.time_base, AV_TIME_BASE_Q, AV_ROUND_DOWN);
            if (!span.end_us || *span.end_us < end_us) span.end_us = end_us;
            if (packet->stream_index == video_index && (!span.video_end_ticks || *span.video_end_ticks < end)) {
                span.video_end_ticks = end;
            }
        }
        av_packet_unref(packet.get());
    }
}

// The container's duration is only a guess from its bit rate (a raw ADTS or
// other elementary stream): no seek by time lands where it says.
bool duration_is_guessed(const AVFormatContext& input) {
    return input.duration <= 0 || input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

// The span the streams' timestamps cover at the file's end. The container's
// duration is a header's claim: a Matroska file whose timestamps start at
// 10 s claims its last timestamp as its length, a file cut short claims what
// it held before, a stream-copy cut of an Ogg or FLAC file keeps the uncut
// file's figure, and one written live (a browser's recorder) claims none.
// Read from a little before the claimed end, or, where the claim is missing
// or a guess or nothing can be read there, from the start: one pass over
// the packets, without decoding.
StreamSpan stream_span(AVFormatContext& input, int video_index) {
    StreamSpan span;
    const std::int64_t start_us = ffmpeg::container_start_us(input);
    if (!duration_is_guessed(input)) {
        const std::int64_t from_us = std::max(start_us + input.duration - kTailUs, start_us);
        if (avformat_seek_file(&input, -1, std::numeric_limits<std::int64_t>::min(), from_us, from_us, 0) >= 0) {
            read_span(input, video_index, span);
        }
    }
    if (!span.end_us && avformat_seek_file(&input, -1, std::numeric_limits<std::int64_t>::min(), start_us, start_us,
                                           AVSEEK_FLAG_BACKWARD) >= 0) {
        read_span(input, video_index, span);
    }
    return span;
}

// The stream's real average rate: its frames over the span from its first
// frame to its last one's end, where the container counts the frames and
// that span was read. FFmpeg's average divides by a duration that can leave
// part of the last frame out (a file joined from pieces at other rates); where
// the two agree to a thousandth FFmpeg's exact fraction is kept.
models::Rational average_rate(const AVStream& stream, const StreamSpan& span, AVRational average) {
    const bool has_average = average.num > 0 && average.den > 0;
    const models::Rational fallback = has_average ? models::Rational{average.num, average.den} : kFallbackRate;
    if (stream.nb_frames <= 0 || !span.video_end_ticks || stream.start_time == AV_NOPTS_VALUE) return fallback;
    const std::int64_t span_ticks = *span.video_end_ticks - stream.start_time;
    if (span_ticks <= 0 || stream.time_base.num <= 0 || stream.time_base.den <= 0) return fallback;
    // The count is the container's: it holds only where the frames read
    // reach the end the container gives the stream, within a frame (a file
    // cut short counts frames it no longer has).
    if (stream.duration <= 0 || !has_average) return fallback;
    const std::int64_t frame_ticks = av_rescale_q(1, av_inv_q(average), stream.time_base);
    if (std::abs(stream.duration - span_ticks) > frame_ticks) return fallback;
    int num = 0;
    int den = 0;
    av_reduce(&num, &den, stream.nb_frames * stream.time_base.den, span_ticks * stream.time_base.num, 1'000'000);
    if (num <= 0 || den <= 0) return fallback;
    {
        const double ours = static_cast<double>(num) / den;
        const double theirs = av_q2d(average);
        if (std::abs(ours - theirs) <= theirs * 1e-3) return fallback;
    }
    return models::Rational{num, den};
}

// The length in milliseconds of an MP3's sound as its decoder delivers it,
// from one pass over its packets (no decoding): every frame's samples less
// those the demuxer asks the decoder to drop, the encoder's delay at the start
// and its padding at the end, as the LAME header gives them. The container's
// duration counts both, and without that header is estimated from the bit
// rate, which a variable-rate file does not keep. None when a packet has no
// duration or the file cannot be read to its end.
std::optional<std::int64_t> mp3_sound_ms(AVFormatContext& input) {
    const int index = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return std::nullopt;
    const AVStream& stream = *input.streams[index];
    const int rate = stream.codecpar->sample_rate;
    if (stream.codecpar->codec_id != AV_CODEC_ID_MP3 || rate <= 0) return std::nullopt;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet) return std::nullopt;
    std::int64_t samples = 0;
    while (true) {
        const int ret = av_read_frame(&input, packet.get());
        if (ret == AVERROR_EOF) break;
        if (ret < 0) return std::nullopt;
        if (packet->stream_index == index) {
            if (packet->duration <= 0) return std::nullopt;
            std::int64_t frame = av_rescale_q(packet->duration, stream.time_base, AVRational{1, rate});
            std::size_t size = 0;
            const std::uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip != nullptr && size >= 8) frame -= std::int64_t{AV_RL32(skip)} + AV_RL32(skip + 4);
            samples += std::max<std::int64_t>(frame, 0);
        }
        av_packet_unref(packet.get());
    }
    return samples * 1000 / rate;
}

// An animated WebP, which FFmpeg cannot decode, is its first picture: a still
// of its canvas's size.
MediaProbe animated_webp_still(const support::webp::Animation& animation) {
    return MediaProbe{
        .codec = "webp",
        .frame_rate = kMillisecondRate,
        .duration_ticks = kImageDurationTicks,
        .width = animation.width,
        .height = animation.height,
        .has_audio = false,
        .is_image = true,
    };
}

std::expected<MediaProbe, ProbeError> probe_image(AVFormatContext& input) {
    AVStream* stream = best_video_stream(input);
    if (stream == nullptr) return std::unexpected(ProbeError::unsupported("image file has no decodable picture"));
    auto decoder = open_video_decoder(*stream);
    if (!decoder) return std::unexpected(decoder.error());
    if (has_zero_size(**decoder)) return std::unexpected(ProbeError::unsupported("zero image dimensions"));
    const ffmpeg::SeenSize seen =
        seen_size(**decoder, ffmpeg::sample_aspect(input, *stream), still_orientation(input, *stream));
    return MediaProbe{
        .codec = decoder_name((*decoder)->codec_id),
        .frame_rate = kMillisecondRate,
        .duration_ticks = kImageDurationTicks,
        .width = seen.width,
        .height = seen.height,
        .has_audio = false,
        .is_image = true,
    };
}

std::expected<MediaProbe, ProbeError> probe_media(AVFormatContext& input) {
    const bool has_audio = has_audio_stream(input);
    AVStream* stream = best_video_stream(input);
    if (stream == nullptr || is_attached_picture(*stream)) {
        if (!has_audio) return std::unexpected(ProbeError::unsupported("no video or audio stream found"));
        std::optional<std::int64_t> sound_ms = mp3_sound_ms(input);
        if (!sound_ms) {
            // The sound lasts from its first sample to its last packet's end.
            const StreamSpan span = stream_span(input, -1);
            if (span.end_us) {
                sound_ms =
                    std::max<std::int64_t>(*span.end_us - ffmpeg::media_origin_ticks(input, AV_TIME_BASE_Q), 0) / 1000;
            }
        }
        return MediaProbe{
            .codec = "none",
            .frame_rate = kMillisecondRate,
            .duration_ticks = sound_ms             ? *sound_ms
                              : input.duration > 0 ? input.duration / 1000
                                                   : 0,
            .width = 0,
            .height = 0,
            .has_audio = true,
            .is_image = false,
        };
    }
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        return std::unexpected(ProbeError::unsupported("best stream is not video"));
    }
    auto decoder = open_video_decoder(*stream);
    if (!decoder) return std::unexpected(decoder.error());
    if (has_zero_size(**decoder)) return std::unexpected(ProbeError::unsupported("zero video dimensions"));

    std::optional<std::int64_t> frames;
    models::Rational rate = kFallbackRate;
    if (ffmpeg::is_program_stream(input)) {
        const AVRational average = stream->avg_frame_rate;
        if (average.num > 0 && average.den > 0) rate = models::Rational{average.num, average.den};
        frames = program_stream_frames(input, stream->index, rate);
    } else {
        // The media lasts from the file's first timestamp over all its
        // streams to the end of the last one.
        // A container that has no timestamps of its own (an elementary
        // stream, a still or a still sequence) keeps its own account.
        const bool timed = input.duration > 0 || ((input.iformat->flags & (AVFMT_NOTIMESTAMPS | AVFMT_NOFILE)) == 0 &&
                                                  !std::string_view(input.iformat->name).ends_with("_pipe"));
        const StreamSpan span = timed ? stream_span(input, stream->index) : StreamSpan{};
        rate = average_rate(*stream, span, stream->avg_frame_rate);
        if (span.end_us) {
            frames = duration_in_frames(*span.end_us - ffmpeg::media_origin_ticks(input, AV_TIME_BASE_Q), rate);
        }
    }
    const ffmpeg::SeenSize seen =
        seen_size(**decoder, ffmpeg::sample_aspect(input, *stream), ffmpeg::stream_orientation(*stream));
    return MediaProbe{
        .codec = decoder_name((*decoder)->codec_id),
        .frame_rate = rate,
        .duration_ticks = frames ? *frames : duration_in_frames(input.duration, rate),
        .width = seen.width,
        .height = seen.height,
        .has_audio = has_audio,
        .is_image = false,
    };
}

}  // namespace

bool is_image_path(const std::filesystem::path& path) {
    const std::string extension = path.extension().native();
    // extension() keeps the leading dot; a bare "." is no extension.
    if (extension.size() < 2 || !support::is_valid_utf8(extension)) return false;
    const std::string_view name = std::string_view(extension).substr(1);
    constexpr std::array<std::string_view, 4> kImageExtensions = {"jpg", "jpeg", "png", "webp"};
    for (std::string_view candidate : kImageExtensions) {
        if (name.size() != candidate.size()) continue;
        bool equal = true;
        for (std::size_t i = 0; i < name.size() && equal; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            equal = c == candidate[i];
        }
        if (equal) return true;
    }
    return false;
}

std::expected<MediaProbe, ProbeError> probe(const std::filesystem::path& path) {
    if (auto ready = ffmpeg::ensure_initialised(); !ready) return failed_to_open(ready.error());
    if (!support::is_valid_utf8(path.native())) return std::unexpected(ProbeError::invalid_path());
    if (is_image_path(path)) {
        if (const auto animation = support::webp::animation(path)) return animated_webp_still(*animation);
    }
    auto input = ffmpeg::open_local_input(path);
    if (!input) return failed_to_open(input.error());
    return is_image_path(path) ? probe_image(**input) : probe_media(**input);
}

}  // namespace morvane::probe
