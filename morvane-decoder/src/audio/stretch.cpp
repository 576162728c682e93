#include "morvane/decoder/audio/stretch.hpp"

#include "morvane/decoder/audio/denoise.hpp"
#include "morvane/decoder/audio/playback.hpp"
#include "morvane/models/clip.hpp"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::decoder::audio {
namespace {

using RubberBand::RubberBandStretcher;

// Largest block handed to Rubber Band at once; streaming stretchers are told
// so before their first process call.
constexpr std::size_t kChunk = 4096;
// Output frames a speed curve's render plays at one rate.
constexpr std::int64_t kChunkFrames = 1024;

// The R3 engine sounds clearly better than R2 on music and still renders
// stereo 48 kHz many times faster than real time. No worker threads: each
// stretcher belongs to the mixer or export thread that made it.
constexpr RubberBandStretcher::Options kStreamingOptions = RubberBandStretcher::OptionProcessRealTime |
                                                           RubberBandStretcher::OptionEngineFiner |
                                                           RubberBandStretcher::OptionThreadingNever;
constexpr RubberBandStretcher::Options kExactOptions = RubberBandStretcher::OptionProcessOffline |
                                                       RubberBandStretcher::OptionEngineFiner |
                                                       RubberBandStretcher::OptionThreadingNever;

// Time ratio (output / input duration) for a playback rate; a rate that is
// not a positive finite number plays at speed 1.
double time_ratio_for_rate(double playback_rate) {
    if (!std::isfinite(playback_rate) || !(playback_rate > 0.0)) return 1.0;
    return 1.0 / playback_rate;
}

class RubberBandAdapter final : public Stretcher {
public:
    RubberBandAdapter(std::uint32_t channels, std::uint32_t sample_rate)
        : channels_(channels),
          sample_rate_(sample_rate),
          stream_(std::make_unique<RubberBandStretcher>(sample_rate, channels, kStreamingOptions, 1.0, 1.0)),
          in_planes_(channels, std::vector<float>(kChunk)),
          out_planes_(channels, std::vector<float>(kChunk)) {
        for (auto& plane : in_planes_) in_pointers_.push_back(plane.data());
        for (auto& plane : out_planes_) out_pointers_.push_back(plane.data());
        stream_->setMaxProcessSize(kChunk);
        // Rubber Band keeps a few thousand frames of look-ahead inside its
        // analysis windows. Twice its start padding, fed ahead by seek() and
        // held back on the output side, keeps a stream from running dry at
        // playback rates between a quarter and four times normal speed.
        const std::size_t margin = 2 * std::max(stream_->getPreferredStartPad(), stream_->getStartDelay());
        input_latency_ = std::max<std::size_t>(margin, kChunk);
        output_latency_ = input_latency_;
    }

    std::uint32_t channels() const override { return channels_; }
    std::uint32_t sample_rate() const override { return sample_rate_; }

    void set_transpose_factor(float factor) override {
        pitch_ = std::isfinite(factor) && factor > 0.0F ? static_cast<double>(factor) : 1.0;
    }

    std::size_t input_latency() const override { return input_latency_; }
    std::size_t output_latency() const override { return output_latency_; }

    void seek(std::span<const float> input, double playback_rate) override {
        // A new engine rather than reset(): reset leaves some of the R3
        // engine's state behind, and a render must not depend on the one
        // before it.
        stream_ = std::make_unique<RubberBandStretcher>(sample_rate_, channels_, kStreamingOptions,
                                                        time_ratio_for_rate(playback_rate), pitch_);
        stream_->setMaxProcessSize(kChunk);
        stream_pitch_ = pitch_;
        // The padding makes the first real input frame the first output
        // frame once the start delay is dropped; the output side then runs
        // exactly output_latency() frames late.
        discard_ = stream_->getStartDelay();
        fifo_.assign(output_latency_ * channels_, 0.0F);
        fifo_read_ = 0;
        underrun_ = 0;
        started_ = true;
        feed_silence(stream_->getPreferredStartPad());
        feed(input);
        drain();
    }

    void process(std::span<const float> input, std::span<float> output) override {
        const std::size_t in_frames = input.size() / channels_;
        const std::size_t out_frames = output.size() / channels_;
        if (!started_) {
            seek({}, in_frames > 0 && out_frames > 0 ? static_cast<double>(in_frames) / static_cast<double>(out_frames)
                                                     : 1.0);
        }
        if (in_frames > 0 && out_frames > 0) {
            stream_->setTimeRatio(static_cast<double>(out_frames) / static_cast<double>(in_frames));
        }
        if (stream_pitch_ != pitch_) {
            stream_->setPitchScale(pitch_);
            stream_pitch_ = pitch_;
        }
        feed(input.first(in_frames * channels_));
        drain();
        // Running short means the caller has come to the end of its source
        // (the look-ahead given to seek() is still inside the engine): what
        // follows the source is silence, so silence pushes the rest out.
        top_up(out_frames);
        pop(output.first(out_frames * channels_));
    }

    void flush(std::span<float> output) override {
        const std::size_t wanted = output.size() / channels_;
        if (!started_) {
            std::fill(output.begin(), output.end(), 0.0F);
            return;
        }
        // Silence after the last input pushes the held-back tail out.
        top_up(wanted);
        pop(output.first(wanted * channels_));
    }

    bool exact(std::span<const float> input, std::span<float> output) override {
        std::fill(output.begin(), output.end(), 0.0F);
        const std::size_t in_frames = input.size() / channels_;
        const std::size_t out_frames = output.size() / channels_;
        if (in_frames == 0 || out_frames == 0) return false;

        RubberBandStretcher offline(sample_rate_, channels_, kExactOptions,
                                    static_cast<double>(out_frames) / static_cast<double>(in_frames), pitch_);
        offline.setExpectedInputDuration(in_frames);
        for (std::size_t off = 0; off < in_frames; off += kChunk) {
            const std::size_t n = std::min(kChunk, in_frames - off);
            deinterleave(input.subspan(off * channels_, n * channels_), n);
            offline.study(in_pointers_.data(), n, off + n == in_frames);
        }
        std::size_t written = 0;
        const auto collect = [&] {
            for (int available = offline.available(); available > 0; available = offline.available()) {
                const auto n = std::min<std::size_t>(static_cast<std::size_t>(available), kChunk);
                const std::size_t got = offline.retrieve(out_pointers_.data(), n);
                if (got == 0) break;
                const std::size_t keep = std::min(got, out_frames - std::min(written, out_frames));
                if (keep > 0) interleave_into(output.subspan(written * channels_, keep * channels_), keep);
                written += got;
            }
        };
        for (std::size_t off = 0; off < in_frames; off += kChunk) {
            const std::size_t n = std::min(kChunk, in_frames - off);
            deinterleave(input.subspan(off * channels_, n * channels_), n);
            offline.process(in_pointers_.data(), n, off + n == in_frames);
            collect();
        }
        collect();
        return written >= out_frames;
    }

    std::size_t underrun_frames() const override { return underrun_; }

private:
    void deinterleave(std::span<const float> input, std::size_t frames) {
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t c = 0; c < channels_; ++c) in_planes_[c][f] = input[f * channels_ + c];
        }
    }

    void interleave_into(std::span<float> output, std::size_t frames) const {
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t c = 0; c < channels_; ++c) output[f * channels_ + c] = out_planes_[c][f];
        }
    }

    void feed(std::span<const float> input) {
        const std::size_t frames = input.size() / channels_;
        for (std::size_t off = 0; off < frames; off += kChunk) {
            const std::size_t n = std::min(kChunk, frames - off);
            deinterleave(input.subspan(off * channels_, n * channels_), n);
            stream_->process(in_pointers_.data(), n, false);
            drain();
        }
    }

    void feed_silence(std::size_t frames) {
        for (auto& plane : in_planes_) std::fill(plane.begin(), plane.end(), 0.0F);
        while (frames > 0) {
            const std::size_t n = std::min(kChunk, frames);
            stream_->process(in_pointers_.data(), n, false);
            drain();
            frames -= n;
        }
    }

    // Feeds silence until `frames` output frames are queued. The bound only
    // guards against an engine that never answers.
    void top_up(std::size_t frames) {
        const std::size_t limit = 4 * (input_latency_ + output_latency_) + 16 * frames + kChunk;
        std::size_t fed = 0;
        while (available_frames() < frames && fed < limit) {
            const std::size_t step = std::clamp<std::size_t>(stream_->getSamplesRequired(), 256, kChunk);
            feed_silence(step);
            fed += step;
        }
    }

    // Moves everything the engine has ready into the output queue, minus the
    // start delay still to be dropped.
    void drain() {
        for (int available = stream_->available(); available > 0; available = stream_->available()) {
            const auto n = std::min<std::size_t>(static_cast<std::size_t>(available), kChunk);
            const std::size_t got = stream_->retrieve(out_pointers_.data(), n);
            if (got == 0) break;
            std::size_t first = std::min(discard_, got);
            discard_ -= first;
            for (std::size_t f = first; f < got; ++f) {
                for (std::size_t c = 0; c < channels_; ++c) fifo_.push_back(out_planes_[c][f]);
            }
        }
    }

    std::size_t available_frames() const { return (fifo_.size() - fifo_read_) / channels_; }

    void pop(std::span<float> output) {
        const std::size_t wanted = output.size() / channels_;
        const std::size_t n = std::min(wanted, available_frames());
        std::copy_n(fifo_.begin() + static_cast<std::ptrdiff_t>(fifo_read_), n * channels_, output.begin());
        std::fill(output.begin() + static_cast<std::ptrdiff_t>(n * channels_), output.end(), 0.0F);
        underrun_ += wanted - n;
        fifo_read_ += n * channels_;
        // Keep the queue from growing without bound over a long stream.
        if (fifo_read_ >= kChunk * channels_ && fifo_read_ * 2 >= fifo_.size()) {
            fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(fifo_read_));
            fifo_read_ = 0;
        }
    }

    std::uint32_t channels_;
    std::uint32_t sample_rate_;
    std::unique_ptr<RubberBandStretcher> stream_;
    std::vector<std::vector<float>> in_planes_;
    std::vector<std::vector<float>> out_planes_;
    std::vector<float*> in_pointers_;
    std::vector<float*> out_pointers_;
    std::size_t input_latency_ = 0;
    std::size_t output_latency_ = 0;
    double pitch_ = 1.0;
    double stream_pitch_ = 1.0;
    bool started_ = false;
    std::size_t discard_ = 0;
    std::vector<float> fifo_;
    std::size_t fifo_read_ = 0;
    std::size_t underrun_ = 0;
};

// Source frames a lead-in of `output_frames` plays at `ratio` source frames
// per output frame.
std::int64_t source_frames_for(std::int64_t output_frames, double ratio) {
    return static_cast<std::int64_t>(std::ceil(std::min(static_cast<double>(output_frames) * ratio, 1e12)));
}

// How much of the `available` source frames before a render its lead-in
// plays, and for how many output frames, at `ratio`: whole output frames,
// never more source than there is.
struct LeadIn {
    std::int64_t source_frames = 0;
    std::int64_t output_frames = 0;
};

LeadIn fit_lead_in(std::int64_t available, double ratio) {
    if (available <= 0 || !std::isfinite(ratio) || !(ratio > 0.0)) return {};
    auto out = static_cast<std::int64_t>(std::floor(static_cast<double>(available) / ratio));
    auto used = std::min<std::int64_t>(std::llround(static_cast<double>(out) * ratio), available);
    if (out <= 0 || used <= 0) return {};
    return {used, out};
}

}  // namespace

std::int64_t stretch_lead_in_frames(std::uint32_t rate) { return kStretchLeadInMs * rate / 1000; }

std::unique_ptr<Stretcher> make_default_stretcher(std::uint32_t channels, std::uint32_t sample_rate) {
    return std::make_unique<RubberBandAdapter>(std::max<std::uint32_t>(channels, 1),
                                               std::max<std::uint32_t>(sample_rate, 1));
}

namespace {

// Frames [from, from + count) of a clip's source in the order it plays:
// file frames from `start` on, or back from start + source_frames - 1 when
// reversed. A negative `from` reaches into what plays before the clip.
std::expected<std::vector<float>, DecodeError> read_in_play_order(const std::filesystem::path& path, std::uint32_t rate,
                                                                  std::int64_t start, std::int64_t source_frames,
                                                                  bool reversed, std::int64_t from,
                                                                  std::int64_t count) {
    const std::int64_t file_start = reversed ? start + source_frames - (from + count) : start + from;
    return read_source_window(path, rate, file_start, count, reversed);
}

// How many source frames, at most `wanted`, play before a render of the
// range [start, start + source_frames) in play order and so can be its
// lead-in: forward, the frames before `start`; reversed, the file's sound
// after the range, which only a read tells.
std::expected<std::int64_t, DecodeError> lead_in_available(const std::filesystem::path& path, std::uint32_t rate,
                                                           std::int64_t start, std::int64_t source_frames,
                                                           bool reversed, std::int64_t wanted) {
    if (!reversed) return std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(wanted, 0));
    auto after = read_lead_in(path, rate, start, source_frames, true, wanted);
    if (!after) return std::unexpected(after.error());
    return static_cast<std::int64_t>(after->size() / 2);
}

}  // namespace

std::expected<std::vector<float>, DecodeError> render_stretched(const std::filesystem::path& path, std::uint32_t rate,
                                                                std::int64_t start, std::int64_t source_frames,
                                                                std::int64_t output_frames, bool reversed,
                                                                float pitch) {
    if (source_frames <= 0 || output_frames <= 0) {
        return std::vector<float>(2 * static_cast<std::size_t>(std::max<std::int64_t>(output_frames, 0)), 0.0F);
    }
    // Speed 1 at the same pitch (a clip that is only reversed) is the window
    // itself; the stretcher would only blur it.
    const bool transpose = std::fabs(pitch - 1.0F) > std::numeric_limits<float>::epsilon();
    if (source_frames == output_frames && !transpose) {
        return read_source_window(path, rate, start, source_frames, reversed);
    }

    const double ratio = static_cast<double>(source_frames) / static_cast<double>(output_frames);
    auto available = lead_in_available(path, rate, start, source_frames, reversed,
                                       source_frames_for(stretch_lead_in_frames(rate), ratio));
    if (!available) return std::unexpected(available.error());
    const LeadIn lead = fit_lead_in(*available, ratio);
    // The lead-in and the window in one read, so that they join as in the
    // file, and in one render; what the lead-in plays is dropped.
    auto input = read_in_play_order(path, rate, start, source_frames, reversed, -lead.source_frames,
                                    lead.source_frames + source_frames);
    if (!input) return std::unexpected(input.error());

    auto stretcher = make_default_stretcher(2, rate);
    if (transpose) stretcher->set_transpose_factor(pitch);
    std::vector<float> output(2 * static_cast<std::size_t>(lead.output_frames + output_frames), 0.0F);
    // A short tail from the engine is already silence; nothing to act on.
    (void)stretcher->exact(*input, output);
    output.erase(output.begin(), output.begin() + 2 * lead.output_frames);
    return output;
}

std::expected<std::vector<float>, DecodeError> render_curve_stretched(
    const std::filesystem::path& path, std::uint32_t rate, std::int64_t start, std::int64_t source_frames,
    std::int64_t output_frames, bool reversed, float pitch, const models::ScalarParam& curve, FrameWindow window) {
    const std::int64_t n = std::max<std::int64_t>(output_frames, 0);
    const std::int64_t a = std::clamp<std::int64_t>(window.from, 0, n);
    const std::int64_t b = std::clamp<std::int64_t>(window.to, a, n);
    const auto wanted = static_cast<std::size_t>(b - a);
    if (source_frames <= 0 || wanted == 0) return std::vector<float>(2 * wanted, 0.0F);

    auto stretcher = make_default_stretcher(2, rate);
    if (std::fabs(pitch - 1.0F) > std::numeric_limits<float>::epsilon()) stretcher->set_transpose_factor(pitch);
    const auto in_lat = static_cast<std::int64_t>(stretcher->input_latency());
    const auto out_lat = static_cast<std::int64_t>(stretcher->output_latency());
    const std::int64_t l = source_frames;

    // Too short to stream through the latency: one exact render of the whole.
    if (n < 2 * out_lat) {
        auto source = read_in_play_order(path, rate, start, l, reversed, 0, l);
        if (!source) return std::unexpected(source.error());
        std::vector<float> whole(2 * static_cast<std::size_t>(n), 0.0F);
        (void)stretcher->exact(*source, whole);
        return std::vector<float>(whole.begin() + 2 * a, whole.begin() + 2 * b);
    }

    // Source frame (in play order) reached once output frame `o` has played.
    const auto source_at = [&](std::int64_t o) {
        const double x = static_cast<double>(o) / static_cast<double>(n);
        const double f = std::clamp(models::speed_curve_source_fraction(curve, x), 0.0, 1.0);
        return std::min(static_cast<std::int64_t>(std::round(f * static_cast<double>(l))), l);
    };

    // A piece after the clip's start begins one latency early, so that its
    // first frames come out of a stream already in step; a piece before the
    // clip's end runs one latency on, so that the latency is filled with what
    // really follows instead of the silence a flush pushes in.
    const std::int64_t s = a == 0 ? 0 : std::max<std::int64_t>(a - out_lat, 0);
    const std::int64_t e = b == n ? n : std::min(b + out_lat, n);
    const std::int64_t in_s = source_at(s);
    const std::int64_t in_e = source_at(e);
    const std::int64_t read_end = std::min(l, in_e + in_lat);

    // A stream from the clip's start first plays the lead-in, at the speed
    // the curve starts with, as the source before the clip would have played
    // had the clip gone on before its start.
    LeadIn lead;
    if (s == 0) {
        const std::int64_t first_step = std::min(kChunkFrames, n);
        const double start_ratio = std::clamp(models::speed_curve_source_fraction(
                                                  curve, static_cast<double>(first_step) / static_cast<double>(n)),
                                              0.0, 1.0) *
                                   static_cast<double>(l) / static_cast<double>(first_step);
        auto available = lead_in_available(path, rate, start, l, reversed,
                                           source_frames_for(stretch_lead_in_frames(rate), start_ratio));
        if (!available) return std::unexpected(available.error());
        lead = fit_lead_in(*available, start_ratio);
    }
    // The lead-in and the piece's source in one read, so that they join as
    // in the file.
    auto read = read_in_play_order(path, rate, start, l, reversed, in_s - lead.source_frames,
                                   read_end - in_s + lead.source_frames);
    if (!read) return std::unexpected(read.error());
    const std::vector<float>& source = *read;
    const auto src_frames = static_cast<std::int64_t>(source.size() / 2);

    // Positions in `source` (lead-in, then the clip from in_s) once output
    // frame `o` of the clip has played; the lead-in plays before frame 0.
    const auto source_pos = [&](std::int64_t o) {
        if (o >= 0) return lead.source_frames + source_at(o) - in_s;
        const std::int64_t into = lead.output_frames + o;
        return into * lead.source_frames / lead.output_frames;
    };
    const std::int64_t first_out = s - lead.output_frames;
    const std::int64_t pos_end = source_pos(e);

    // The stream starts with the first input-latency frames handed to the
    // seek, so processing goes on from there: frame k of `shifted` is frame
    // k + input latency of `source`.
    const std::int64_t shifted_frames = std::max<std::int64_t>(pos_end, 0);
    std::vector<float> shifted(2 * static_cast<std::size_t>(shifted_frames), 0.0F);
    if (in_lat < src_frames) {
        const std::int64_t copy = std::min(src_frames - in_lat, shifted_frames);
        std::copy_n(source.begin() + 2 * in_lat, 2 * copy, shifted.begin());
    }
    const std::int64_t seed = std::min(src_frames, in_lat);
    // The seek's rate sets the latency the output is compensated by; it
    // stays the clip's mean speed with a lead-in too: seeking at the curve's
    // starting speed instead moved a part's sound measurably farther from
    // the whole clip's.
    stretcher->seek(std::span<const float>(source).first(2 * static_cast<std::size_t>(seed)),
                    static_cast<double>(l) / static_cast<double>(n));

    std::vector<float> out(2 * static_cast<std::size_t>(e - first_out), 0.0F);
    std::int64_t pos = 0;
    std::int64_t out_pos = first_out;
    while (out_pos < e) {
        // Chunks keep to the whole clip's grid of 1024 frames, wherever the
        // piece starts; the lead-in ends on that grid.
        const std::int64_t chunk_end = out_pos < 0 ? std::min<std::int64_t>(out_pos + kChunkFrames, 0)
                                                   : std::min((out_pos / kChunkFrames + 1) * kChunkFrames, e);
        const std::int64_t pos_next = std::max(std::min(source_pos(chunk_end), pos_end), pos);
        stretcher->process(std::span<const float>(shifted).subspan(2 * static_cast<std::size_t>(pos),
                                                                   2 * static_cast<std::size_t>(pos_next - pos)),
                           std::span<float>(out).subspan(2 * static_cast<std::size_t>(out_pos - first_out),
                                                         2 * static_cast<std::size_t>(chunk_end - out_pos)));
        pos = pos_next;
        out_pos = chunk_end;
    }

    compensate_output_latency(out, static_cast<std::size_t>(out_lat));
    if (e == n) {
        stretcher->flush(std::span<float>(out).subspan(2 * static_cast<std::size_t>(e - first_out - out_lat)));
    }
    if (first_out == a && e == b) return out;
    return std::vector<float>(out.begin() + 2 * (a - first_out), out.begin() + 2 * (b - first_out));
}

void compensate_output_latency(std::span<float> buffer, std::size_t latency_frames) {
    const std::size_t frames = buffer.size() / 2;
    const std::size_t l = latency_frames;
    if (l == 0 || frames <= l) return;
    const std::size_t folds = std::min(l, frames - l);
    for (std::size_t k = 0; k < folds; ++k) {
        for (std::size_t c = 0; c < 2; ++c) buffer[2 * (l + k) + c] -= buffer[2 * (l - 1 - k) + c];
    }
    for (std::size_t j = 0; j < frames - l; ++j) {
        buffer[2 * j] = buffer[2 * (j + l)];
        buffer[2 * j + 1] = buffer[2 * (j + l) + 1];
    }
}

}  // namespace morvane::decoder::audio
