/*
 * Opens the audio side of a media file with FFmpeg and prepares its conversion to interleaved
 * float samples. open_audio_input yields the demuxer, an opened decoder and a source channel
 * layout, and make_resampler takes such a decoder and layout to build the converter. media_origin
 * works on the demuxer alone and gives the point from which timestamps can be counted.
 */
#include "audio/resample.hpp"

#include "ffmpeg.hpp"

namespace morvane::decoder::audio {

// An unspecified order carries only a channel count, so the speaker each channel belongs to is
// unknown.
bool names_channels(const AVChannelLayout& layout) {
    return layout.nb_channels > 0 && layout.order != AV_CHANNEL_ORDER_UNSPEC;
}

std::expected<AudioInput, DecodeError> open_audio_input(const std::filesystem::path& path,
                                                        const std::function<bool()>* stopped) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    auto input = ffmpeg::open_local_input(path, stopped);
    if (!input) return std::unexpected(input.error());

    AudioInput result;
    result.input = std::move(*input);
    AVFormatContext* ctx = result.input.get();
    // The two -1 arguments express no preference for a stream or a related one, leaving the choice
    // to FFmpeg's own ranking.
    result.stream_index = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (result.stream_index < 0) return std::unexpected(DecodeError::unsupported("no audio stream found"));
    const AVStream* stream = ctx->streams[result.stream_index];

    result.decoder.reset(avcodec_alloc_context3(nullptr));
    if (!result.decoder) return std::unexpected(DecodeError::failed_to_open(AVERROR(ENOMEM)));
    // Must precede avcodec_open2, since decoders read the stream's parameters and extradata while
    // opening.
    int ret = avcodec_parameters_to_context(result.decoder.get(), stream->codecpar);
    if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return std::unexpected(DecodeError::failed_to_open(AVERROR_DECODER_NOT_FOUND));
    ret = avcodec_open2(result.decoder.get(), codec, nullptr);
    if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    // Timestamps of decoded frames in the stream's time base.
    result.decoder->pkt_timebase = stream->time_base;

    // make_resampler uses this rate as its input rate, so a stream without one is refused here.
    if (result.decoder->sample_rate <= 0) {
        return std::unexpected(DecodeError::unsupported("audio stream reports zero sample rate"));
    }

    // A layout that names its channels is kept; one that only knows its
    // count (or not even that) becomes FFmpeg's default for the count.
    result.source_layout = std::make_unique<ChannelLayout>();
    AVChannelLayout* layout = result.source_layout->get();
    if (names_channels(result.decoder->ch_layout)) {
        ret = av_channel_layout_copy(layout, &result.decoder->ch_layout);
        if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    } else {
        // For example, two channels of unspecified order become plain stereo. The result is then
        // copied back into the decoder context, so that it and source_layout agree.
        av_channel_layout_default(layout, result.decoder->ch_layout.nb_channels);
        av_channel_layout_uninit(&result.decoder->ch_layout);
        ret = av_channel_layout_copy(&result.decoder->ch_layout, layout);
        if (ret < 0) return std::unexpected(DecodeError::failed_to_open(ret));
    }
    return result;
}

// Returns nullopt when neither the container nor a stream has a start time, which keeps "no
// timestamps" distinct from an origin of 0.
std::optional<std::int64_t> media_origin(AVFormatContext& input, AVRational time_base) {
    bool started = input.start_time != AV_NOPTS_VALUE;
    for (unsigned i = 0; i < input.nb_streams && !started; ++i)
        started = input.streams[i]->start_time != AV_NOPTS_VALUE;
    if (!started) return std::nullopt;
    return ffmpeg::media_origin_ticks(input, time_base);
}

// The layouts are only read by swr_alloc_set_opts2, so the const_casts modify nothing.
std::expected<SwrContextPtr, DecodeError> make_resampler(const AVCodecContext& decoder,
                                                         const AVChannelLayout& source_layout,
                                                         const AVChannelLayout& out_layout, int out_rate) {
    SwrContext* raw = nullptr;
    int ret = swr_alloc_set_opts2(&raw, const_cast<AVChannelLayout*>(&out_layout), AV_SAMPLE_FMT_FLT, out_rate,
                                  const_cast<AVChannelLayout*>(&source_layout), decoder.sample_fmt, decoder.sample_rate,
                                  0, nullptr);
    // Takes ownership before the error check, so each early return frees the context.
    SwrContextPtr swr(raw);
    if (ret < 0 || !swr) return std::unexpected(DecodeError::decode(ret < 0 ? ret : AVERROR(ENOMEM)));
    ret = swr_init(swr.get());
    if (ret < 0) return std::unexpected(DecodeError::decode(ret));
    return swr;
}

}  // namespace morvane::decoder::audio
