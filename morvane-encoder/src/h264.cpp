/*
 * Finds an H.264 encoder that works on this machine and opens it with the export's settings.
 * Encoder names are looked up in order of preference, and the ones that exist become candidates,
 * each paired with a pixel format it accepts. Candidates are then opened one after another until
 * one succeeds, since an encoder that is built in may still refuse to open. The result carries the
 * pixel format, which tells the caller what its frames must be converted to.
 */
#include "h264.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace morvane::encoder {
namespace {

// These views cover whole string literals, so `data()` is null-terminated, as the lookup by C
// string further down needs.
constexpr std::string_view kVideoToolbox = "h264_videotoolbox";
constexpr std::string_view kX264 = "libx264";
constexpr std::string_view kOpenH264 = "libopenh264";

// Colour tags of the compositor's RGB-to-YUV conversion (its matrix, studio range),
// so that players convert back with the same coefficients. The primaries and transfer
// are the standard's own: the compositor does not convert between them.
void tag_colour(AVCodecContext& ctx, support::YuvMatrix matrix) {
    // MPEG range is studio range: 8-bit luma runs from 16 to 235. These tags only describe the
    // pixels and convert nothing, so a matrix that differs from the one really used would shift
    // the colours on playback.
    ctx.color_range = AVCOL_RANGE_MPEG;
    switch (matrix) {
        case support::YuvMatrix::Bt601:
            ctx.color_primaries = AVCOL_PRI_SMPTE170M;
            ctx.color_trc = AVCOL_TRC_SMPTE170M;
            ctx.colorspace = AVCOL_SPC_SMPTE170M;
            return;
        case support::YuvMatrix::Bt709:
            ctx.color_primaries = AVCOL_PRI_BT709;
            ctx.color_trc = AVCOL_TRC_BT709;
            ctx.colorspace = AVCOL_SPC_BT709;
            return;
        case support::YuvMatrix::Bt2020:
            ctx.color_primaries = AVCOL_PRI_BT2020;
            ctx.color_trc = AVCOL_TRC_BT2020_10;
            ctx.colorspace = AVCOL_SPC_BT2020_NCL;
            return;
    }
}

// Each attempt gets a fresh context, so nothing set for a failed candidate carries over to the
// next. All fields have to be set before avcodec_open2, which reads them to configure the encoder.
std::expected<ffmpeg::CodecContextPtr, int> open_candidate(const EncoderCandidate& candidate,
                                                           const VideoSettings& settings) {
    ffmpeg::CodecContextPtr ctx(avcodec_alloc_context3(candidate.codec));
    if (!ctx) return std::unexpected(AVERROR(ENOMEM));
    ctx->width = static_cast<int>(settings.width);
    ctx->height = static_cast<int>(settings.height);
    ctx->pix_fmt = candidate.pixel_format;
    tag_colour(*ctx, settings.matrix);
    ctx->framerate = settings.frame_rate;
    ctx->time_base = settings.time_base;
    const bool x264 = std::string_view(candidate.codec->name) == kX264;
    // libx264 is driven by constant quality through `crf` below, and the other encoders by a
    // target bit rate.
    if (!x264) ctx->bit_rate = static_cast<std::int64_t>(settings.bit_rate);
    // Must be set before opening, because the encoder then puts its parameter sets in the
    // context's extradata, where the muxer finds them, instead of in the stream.
    if (settings.global_header) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* raw_options = nullptr;
    if (x264) {
        av_dict_set(&raw_options, "crf", std::to_string(settings.crf).c_str(), 0);
        av_dict_set(&raw_options, "preset", "medium", 0);
    }
    std::unique_ptr<AVDictionary, ffmpeg::DictionaryDeleter> options_guard;
    const int err = avcodec_open2(ctx.get(), candidate.codec, &raw_options);
    // avcodec_open2 frees the dictionary passed in and leaves a new one with the options it did
    // not recognise, so the guard may take the pointer only after the call. It frees those
    // leftovers on failure as well.
    options_guard.reset(raw_options);
    if (err < 0) return std::unexpected(err);
    return ctx;
}

}  // namespace

std::optional<AVPixelFormat> candidate_pixel_format(const AVCodec& codec) {
    // A null list means the encoder does not state its formats, not that it has none.
    if (codec.pix_fmts == nullptr) return AV_PIX_FMT_YUV420P;
    bool nv12 = false;
    // The list ends with AV_PIX_FMT_NONE. NV12 is only remembered, as YUV420P may still follow:
    // {NV12, YUV420P} gives YUV420P, {NV12} gives NV12, and {YUV444P} gives none.
    for (const AVPixelFormat* f = codec.pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_YUV420P) return AV_PIX_FMT_YUV420P;
        if (*f == AV_PIX_FMT_NV12) nv12 = true;
    }
    if (nv12) return AV_PIX_FMT_NV12;
    return std::nullopt;
}

// Lookups that find nothing push a null, which the loop below skips. When hardware is preferred,
// VideoToolbox is looked up twice; its first place counts and the second is dropped as already
// listed.
std::vector<EncoderCandidate> h264_encoder_candidates(HardwarePreference preference) {
    std::vector<const AVCodec*> found;
    if (preference == HardwarePreference::Preferred) {
        found.push_back(avcodec_find_encoder_by_name(kVideoToolbox.data()));
    }
    found.push_back(avcodec_find_encoder_by_name(kX264.data()));
    found.push_back(avcodec_find_encoder_by_name(kOpenH264.data()));
    found.push_back(avcodec_find_encoder_by_name(kVideoToolbox.data()));
    found.push_back(avcodec_find_encoder(AV_CODEC_ID_H264));

    std::vector<EncoderCandidate> candidates;
    for (const AVCodec* codec : found) {
        if (codec == nullptr || codec->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_encoder(codec)) continue;
        // Compared by name, because FFmpeg's default H.264 encoder is often one of those already
        // named above.
        const bool listed = std::ranges::any_of(
            candidates, [&](const EncoderCandidate& c) { return std::string_view(c.codec->name) == codec->name; });
        if (listed) continue;
        if (const auto format = candidate_pixel_format(*codec)) candidates.push_back({codec, *format});
    }
    return candidates;
}

std::expected<OpenedEncoder, EncodeError> open_first_h264_encoder(HardwarePreference preference,
                                                                  const VideoSettings& settings) {
    return open_first_h264_encoder(h264_encoder_candidates(preference), settings);
}

std::expected<OpenedEncoder, EncodeError> open_first_h264_encoder(const std::vector<EncoderCandidate>& candidates,
                                                                  const VideoSettings& settings) {
    if (candidates.empty()) return std::unexpected(EncodeError::unsupported("no H.264 encoder available"));
    // The list is not empty here, so a failing loop overwrites this value; the caller sees the
    // error of the last candidate and not of the preferred one.
    int last_error = AVERROR_ENCODER_NOT_FOUND;
    for (const EncoderCandidate& candidate : candidates) {
        auto ctx = open_candidate(candidate, settings);
        if (ctx) return OpenedEncoder{std::move(*ctx), candidate.codec, candidate.pixel_format};
        last_error = ctx.error();
    }
    return std::unexpected(EncodeError::failed_to_open(last_error));
}

}  // namespace morvane::encoder
