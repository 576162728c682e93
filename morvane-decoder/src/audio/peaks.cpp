/*
 * Reduces a file's sound to a list of peak levels between 0 and 1, as needed to draw a waveform.
 * decode_coarse_peaks decodes the whole stream, mixes it to mono at the source rate and feeds a
 * PeakAccumulator, adding silence or dropping samples so that the peaks follow the media's
 * timeline. audio_peaks and audio_peaks_per_second choose the bucket size through a rule that
 * receives the sample rate, then shrink the result with reduce_peaks where needed. Memory
 * therefore grows with the number of buckets, not with the number of samples.
 */
#include "morvane/decoder/audio/peaks.hpp"

#include "audio/damage.hpp"
#include "audio/resample.hpp"
#include "stoppable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace morvane::decoder::audio {
namespace {

constexpr std::size_t kFineBucket = 1024;
constexpr int kDrainSamples = 1024;

// max/min that let the other operand win over a NaN, so a NaN sample reads
// as full scale.
float nan_max(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }
float nan_min(float a, float b) { return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b)); }

AVChannelLayout mono_layout() {
    AVChannelLayout layout{};
    av_channel_layout_from_mask(&layout, AV_CH_LAYOUT_MONO);
    return layout;
}

// Nearest whole number, halves away from zero, saturating; negative and NaN
// give 0.
std::size_t round_to_count(double v) {
    if (!(v > 0.0)) return 0;
    const double r = std::round(v);
    // This test has to come before the cast, because converting an out-of-range double to an
    // integer is undefined. The limit itself rounds up to a power of two as a double, hence >= and
    // not >.
    if (r >= static_cast<double>(std::numeric_limits<std::size_t>::max()))
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(r);
}

// Pairs the resampler with one output frame that is reused for each conversion, so prepare has to
// run before every swr_convert_frame call.
struct MonoConverter {
    SwrContextPtr swr;
    ffmpeg::FramePtr out = ffmpeg::make_frame();
    int rate = 0;

    std::expected<void, DecodeError> prepare(int capacity) {
        // Unreferencing also resets the format, rate and layout, so they are set again each time.
        // With capacity 0 no buffer is attached and swr_convert_frame allocates one of the size it
        // needs; draining passes a capacity instead.
        av_frame_unref(out.get());
        out->format = AV_SAMPLE_FMT_FLT;
        out->sample_rate = rate;
        const AVChannelLayout mono = mono_layout();
        if (int ret = av_channel_layout_copy(&out->ch_layout, &mono); ret < 0) {
            return std::unexpected(DecodeError::decode(ret));
        }
        if (capacity > 0) {
            out->nb_samples = capacity;
            if (int ret = av_frame_get_buffer(out.get(), 0); ret < 0) return std::unexpected(DecodeError::decode(ret));
        }
        return {};
    }
};

}  // namespace

PeakAccumulator::PeakAccumulator(std::size_t samples_per_bucket)
    : samples_per_bucket_(std::max<std::size_t>(samples_per_bucket, 1)) {}

// The running peak and count carry over between calls, so bucket borders do not depend on how the
// sound is split into frames. Levels above 1 count as 1.
void PeakAccumulator::push_samples(std::span<const float> samples) {
    for (float x : samples) {
        current_ = nan_max(current_, nan_min(std::fabs(x), 1.0F));
        if (++count_ == samples_per_bucket_) {
            peaks_.push_back(current_);
            current_ = 0.0F;
            count_ = 0;
        }
    }
}

// Reads the first plane as mono floats, so the frame must already have been converted.
void PeakAccumulator::push_frame(const AVFrame& frame) {
    if (frame.data[0] == nullptr || frame.nb_samples <= 0) return;
    push_samples({reinterpret_cast<const float*>(frame.data[0]), static_cast<std::size_t>(frame.nb_samples)});
}

// Callable only on an accumulator being given up, since it moves the peaks out. A partly filled
// last bucket still counts: 2500 samples in buckets of 1024 give three peaks, the last from 452
// samples.
std::vector<float> PeakAccumulator::finish() && {
    if (count_ > 0) peaks_.push_back(current_);
    count_ = 0;
    current_ = 0.0F;
    return std::move(peaks_);
}

std::vector<float> reduce_peaks(std::span<const float> peaks, std::size_t buckets) {
    const std::size_t l = peaks.size();
    std::vector<float> out(buckets, 0.0F);
    if (l == 0) return out;
    for (std::size_t i = 0; i < buckets; ++i) {
        // The start rounds down and the end rounds up, so no peak falls between two buckets. Five
        // peaks in two buckets give ranges 0 to 3 and 2 to 5, end excluded, sharing index 2; two
        // peaks in four buckets repeat each one twice. The 128-bit product keeps long inputs from
        // overflowing.
        const std::size_t start = static_cast<std::size_t>((static_cast<UInt128>(l) * i) / buckets);
        const auto wide_end = (static_cast<UInt128>(l) * (i + 1) + buckets - 1) / buckets;
        const std::size_t end = std::clamp<std::size_t>(static_cast<std::size_t>(wide_end), start + 1, l);
        float peak = 0.0F;
        for (std::size_t k = start; k < end; ++k) peak = std::max(peak, peaks[k]);
        out[i] = peak;
    }
    return out;
}

std::expected<CoarsePeaks, DecodeError> decode_coarse_peaks(const std::filesystem::path& path,
                                                            const BucketSizeRule& rule, std::stop_token stop) {
    return decode_coarse_peaks(path, rule, stop_check(std::move(stop)));
}

std::expected<CoarsePeaks, DecodeError> decode_coarse_peaks(const std::filesystem::path& path,
                                                            const BucketSizeRule& rule, const StopCheck& asked) {
    // A long file's index alone can take a while to read: the opening and
    // every read ask the stop too.
    const StopCheck stopped = latched(asked);
    // The input receives a pointer to the check, which is declared first and so outlives it.
    auto opened = open_audio_input(path, &stopped);
    if (!opened) return std::unexpected(opened.error());
    AudioInput& in = *opened;
    AVCodecContext* decoder = in.decoder.get();
    const auto rate = static_cast<std::uint32_t>(decoder->sample_rate);

    // FFmpeg's standard mono downmix at the source rate: no rate change.
    MonoConverter conv;
    conv.rate = decoder->sample_rate;
    const AVChannelLayout mono = mono_layout();
    auto swr = make_resampler(*decoder, *in.source_layout->get(), mono, decoder->sample_rate);
    if (!swr) return std::unexpected(swr.error());
    conv.swr = std::move(*swr);

    // The minimum is applied here as well as in the accumulator, because this value is returned
    // and audio_peaks_per_second divides by it.
    const std::size_t per_bucket = std::max<std::size_t>(rule(rate), 1);
    PeakAccumulator acc(per_bucket);
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!packet || !frame || !conv.out) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));

    // The peaks lie on the timeline the audio reader plays: from the media's
    // origin (silence where the sound starts late, nothing of what lies
    // before it), else from the first sample; silence over the frames damage
    // lost.
    const AVStream& stream = *in.input->streams[in.stream_index];
    const AVRational time_base = stream.time_base;
    const bool timed = time_base.num >= 1 && time_base.den >= 1;
    const std::optional<std::int64_t> origin = timed ? media_origin(*in.input, time_base) : std::nullopt;
    // Where the peaks count from: the media's origin, else the first frame.
    std::int64_t origin_ticks = origin.value_or(0);
    bool has_origin = origin.has_value();
    const bool checks_gaps = timed && stream.codecpar->codec_id != AV_CODEC_ID_MP3;
    DamageTolerance damage;
    // Source samples placed on the timeline so far, silence included; it is also where the next
    // frame is expected to start.
    std::int64_t delivered = 0;
    // Pushes at most 65536 zeros at a time, so a long silence does not need a buffer of its own
    // length.
    const auto push_silence = [&acc](std::int64_t samples) {
        const std::vector<float> zeros(static_cast<std::size_t>(std::min<std::int64_t>(samples, 1 << 16)), 0.0F);
        for (std::int64_t left = samples; left > 0; left -= static_cast<std::int64_t>(zeros.size())) {
            acc.push_samples(std::span<const float>(zeros).first(
                static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())))));
        }
    };

    bool eof_sent = false;
    while (true) {
        // An hour of sound is a hundred thousand frames or more: asked per
        // frame, a stop ends the pass at once.
        if (stopped && stopped()) return std::unexpected(DecodeError::stopped());
        auto got = ffmpeg::receive_frame(*in.input, in.stream_index, *decoder, *packet, eof_sent, *frame);
        if (!got && stopped && stopped()) return std::unexpected(DecodeError::stopped());  // a read it ended
        if (!got) {
            // An error the damage tolerance accepts only skips ahead to the next frame; one it
            // refuses ends the whole pass.
            if (auto absorbed = damage.absorb(got.error(), *decoder, eof_sent); !absorbed) {
                return std::unexpected(absorbed.error());
            }
            continue;
        }
        if (!*got) break;
        // Samples of this frame before the origin, while nothing was delivered.
        std::int64_t before_origin = 0;
        if (const std::optional<std::int64_t> stamp = ffmpeg::frame_timestamp(*frame); stamp && timed) {
            // Without a media origin the first stamped frame becomes zero, so neither silence nor
            // trimming applies to it.
            if (!has_origin) origin_ticks = *stamp;
            has_origin = true;
            const std::int64_t at = av_rescale_q(*stamp - origin_ticks, time_base, AVRational{1, decoder->sample_rate});
            // A frame of 1024 samples starting at -1500 is dropped whole and leaves delivered at
            // 0, so the next one, at -476, is still trimmed, by 476 samples.
            if (delivered == 0 && at < 0) before_origin = std::min<std::int64_t>(-at, frame->nb_samples);
            // Before anything is delivered, the whole distance from the origin is owed as silence.
            // Later only gaps reported by the damage tolerance are filled, and none in MP3.
            const std::int64_t owed = delivered == 0 ? std::max<std::int64_t>(at, 0)
                                      : checks_gaps  ? damage.silence_before(at, delivered, decoder->sample_rate, 0)
                                                     : 0;
            push_silence(owed);
            delivered += owed;
        }
        damage.frame_received();
        delivered += frame->nb_samples - before_origin;
        // The resampler was set up with the source layout, so a frame that does not name its
        // channels is given that same layout; swr_convert_frame rejects input whose layout differs
        // from its setup.
        if (!names_channels(frame->ch_layout)) {
            av_channel_layout_uninit(&frame->ch_layout);
            av_channel_layout_copy(&frame->ch_layout, in.source_layout->get());
        }
        if (auto prepared = conv.prepare(0); !prepared) return std::unexpected(prepared.error());
        const int ret = swr_convert_frame(conv.swr.get(), conv.out.get(), frame.get());
        // Released before the result is checked, so the frame is freed on failure too. Its sample
        // count has already been added to delivered.
        av_frame_unref(frame.get());
        if (ret < 0) return std::unexpected(DecodeError::decode(ret));
        if (before_origin > 0 && conv.out->data[0] != nullptr && conv.out->nb_samples > 0) {
            // The conversion keeps the rate: its samples are the frame's.
            const auto count = static_cast<std::int64_t>(conv.out->nb_samples);
            // Limits the cut to what the conversion returned, which keeps the pointer and the
            // remaining length within the buffer.
            const std::int64_t dropped = std::min(before_origin, count);
            acc.push_samples(std::span<const float>(reinterpret_cast<const float*>(conv.out->data[0]) + dropped,
                                                    static_cast<std::size_t>(count - dropped)));
            continue;
        }
        acc.push_frame(*conv.out);
    }

    // What the resampler still holds; a failing drain just ends it.
    while (true) {
        if (!conv.prepare(kDrainSamples)) break;
        // A null input asks the resampler for its buffered samples; the loop ends once it returns
        // none.
        if (swr_convert_frame(conv.swr.get(), conv.out.get(), nullptr) < 0) break;
        if (conv.out->nb_samples <= 0) break;
        acc.push_frame(*conv.out);
    }

    return CoarsePeaks{std::move(acc).finish(), rate, per_bucket};
}

std::expected<std::vector<float>, DecodeError> audio_peaks(const std::filesystem::path& path, std::uint32_t buckets,
                                                           std::stop_token stop) {
    if (buckets == 0) return std::unexpected(DecodeError::unsupported("zero waveform buckets"));
    // The fixed bucket size ignores the rate, since only the final count matters here. A sound
    // with fewer fine buckets than requested gets repeated peaks from reduce_peaks.
    auto coarse = decode_coarse_peaks(
        path, [](std::uint32_t) { return kFineBucket; }, std::move(stop));
    if (!coarse) return std::unexpected(coarse.error());
    if (coarse->peaks.empty()) return std::unexpected(DecodeError::unsupported("audio stream has no samples"));
    return reduce_peaks(coarse->peaks, buckets);
}

std::expected<PeaksPerSecond, DecodeError> audio_peaks_per_second(const std::filesystem::path& path,
                                                                  std::uint32_t max_count, double per_second,
                                                                  std::stop_token stop) {
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(per_second > 0.0) || max_count == 0) {
        return std::unexpected(DecodeError::unsupported("invalid waveform resolution"));
    }
    auto coarse = decode_coarse_peaks(
        path, [per_second](std::uint32_t rate) { return round_to_count(static_cast<double>(rate) / per_second); },
        std::move(stop));
    if (!coarse) return std::unexpected(coarse.error());
    if (coarse->peaks.empty()) return std::unexpected(DecodeError::unsupported("audio stream has no samples"));

    // Bucket sizes are whole samples, so the true rate can differ from the one asked for: 48000 Hz
    // at 7 per second gives buckets of 6857 samples, about 7.0001 per second.
    const double effective = static_cast<double>(coarse->source_rate) / static_cast<double>(coarse->samples_per_bucket);
    const std::size_t l = coarse->peaks.size();
    if (l <= max_count) return PeaksPerSecond{std::move(coarse->peaks), effective};
    return PeaksPerSecond{reduce_peaks(coarse->peaks, max_count),
                          effective * static_cast<double>(max_count) / static_cast<double>(l)};
}

}  // namespace morvane::decoder::audio
