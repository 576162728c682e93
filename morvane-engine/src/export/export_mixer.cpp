/*
 * Turns a project's timeline into the export's mixed stereo sound at kExportSampleRate. A first
 * pass reduces the audible clips to spans whose positions are all sample frames, so mixing needs
 * no tick arithmetic. Each mixing call then clears the caller's buffer, adds the spans that
 * overlap the requested range and clamps the sum. Plain spans stream from a reader kept open
 * between calls, while retimed or denoised ones are rendered whole on first use and held in
 * memory. Calls are expected to move forward in time, because a span marked exhausted is skipped
 * from then on.
 */
#include "morvane/engine/export_mixer.hpp"

#include "morvane/decoder/audio/denoise.hpp"
#include "morvane/decoder/audio/stretch.hpp"
#include "morvane/decoder/video/picture_start.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"
#include "morvane/support/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace morvane::engine::export_audio {
namespace {

namespace log = support::log;

constexpr std::string_view kTarget = "morvane_engine::export::mixer";

// The __extension__ keyword keeps pedantic builds from warning about this non-ISO type.
__extension__ typedef __int128 i128;

// Saturates at the 64-bit limits, where a bare cast would wrap a huge position round to the other
// sign.
std::int64_t clamp_i64(i128 v) {
    constexpr i128 lo = std::numeric_limits<std::int64_t>::min();
    constexpr i128 hi = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::clamp(v, lo, hi));
}

// A 128-bit tick count (a sum of two 64-bit ticks) at `rate` in samples.
std::int64_t wide_ticks_to_samples(i128 ticks, models::Rational rate) {
    // An unusable rate puts every position at sample 0 and keeps the division below from dividing
    // by zero.
    if (rate.num < 1 || rate.den < 1) return 0;
    // |ticks| < 2^65 and 48000 * den < 2^47, so the product stays far inside
    // 128 bits.
    return clamp_i64(ticks * (static_cast<i128>(kExportSampleRate) * rate.den) / rate.num);
}

// The comparison is exact, and a keyframed parameter is not constant even if all its keys hold the
// value.
bool is_constant(const models::ScalarParam& param, float value) {
    const float* c = param.constant_value();
    return c != nullptr && *c == value;
}

// The volume curve on the axis of sample frames from the clip start.
models::ScalarParam volume_in_samples(const models::ScalarParam& volume, models::Rational rate) {
    const auto* keyframes = volume.keyframes();
    if (keyframes == nullptr) return volume;
    // Works on a copy, since the project's own curve must stay in ticks.
    models::ScalarParam::KeyframeList converted = *keyframes;
    for (auto& k : converted) {
        k.t = ticks_to_samples(k.t, rate);
        // The range inside a keyframe lies on the same axis as its time, so both ends must be
        // converted with it.
        if (k.of) {
            k.of->from = ticks_to_samples(k.of->from, rate);
            k.of->to = ticks_to_samples(k.of->to, rate);
        }
    }
    return models::ScalarParam::keyframed(std::move(converted));
}

// Lets the mixing loops skip the gain evaluation for each frame.
bool unity_gain(const ExportAudioMixer::Span& span) {
    return is_constant(span.volume, 1.0f) && span.fade_in == 0 && span.fade_out == 0;
}

// The offset counts from the span's start and the length is the whole span's, so the gain at a
// frame does not depend on how the export is cut into calls.
float gain_at(const ExportAudioMixer::Span& span, std::int64_t offset) {
    return models::audio_gain_at(offset, span.end - span.start, span.volume, {span.fade_in, span.fade_in_before},
                                 {span.fade_out, span.fade_out_after});
}

// A negative count becomes 0 here, as the cast alone would make it an enormous size.
std::size_t frames_of(std::int64_t n) { return static_cast<std::size_t>(std::max<std::int64_t>(n, 0)); }

}  // namespace

// The division truncates toward zero. At 30/1, tick 10 is sample 16000; at 30000/1001, tick 1 is
// 1601.6 and gives 1601.
std::int64_t ticks_to_samples(std::int64_t ticks, models::Rational rate) {
    return wide_ticks_to_samples(static_cast<i128>(ticks), rate);
}

EngineError audio_err(std::string_view operation, const std::filesystem::path& path,
                      const decoder::DecodeError& error) {
    return EngineError::export_failed(std::string(operation) + " " + path.string() + ": " + error.message());
}

// Spans are stored in track order and returned as nullopt when no clip survives the checks, so a
// mixer that exists has at least one span.
std::optional<ExportAudioMixer> ExportAudioMixer::for_project(const models::Project& project) {
    const models::Timeline& timeline = project.timeline;
    const models::Rational rate = timeline.frame_rate;
    ExportAudioMixer mixer;
    for (const models::TrackId track_id : timeline.order) {
        const models::Track* track = timeline.track(track_id);
        // Only muting silences a track; a hidden (disabled) track still sounds.
        if (track == nullptr || track->muted) continue;
        for (const models::Clip* clip : track->clips_ordered()) {
            // A keyframed volume counts as audible whatever its keys hold. The test for it must
            // come first, because the constant is dereferenced without a null check.
            const bool audible_volume = clip->volume.is_keyframed() || *clip->volume.constant_value() > 0.0f;
            if (!audible_volume || !timeline.carries_own_audio(clip->id)) continue;
            const models::ClipSource::Media* media_ref = clip->content.as_media();
            if (media_ref == nullptr) continue;
            const models::MediaSource* media = project.media(media_ref->media);
            if (media == nullptr || !media->has_audio) continue;

            Span span;
            span.path = media->path;
            span.start = ticks_to_samples(clip->timeline.start.value, rate);
            // The end is converted from the summed ticks so that adjoining clips meet on one
            // sample. At 30000/1001, a clip at tick 1 lasting 1 tick ends at 3203, exactly where a
            // clip at tick 2 starts; adding two truncated values would give 3202 and leave a gap.
            span.end = wide_ticks_to_samples(
                static_cast<i128>(clip->timeline.start.value) + clip->timeline.duration.value, rate);
            // Source positions have their own rate, which may differ from the timeline's.
            const models::Rational source_rate = media_ref->source.start.rate;
            span.source_start = ticks_to_samples(media_ref->source.start.value, source_rate);
            // An item of the earlier reading counts its positions from the
            // picture's first frame, its sound too; the reader counts from
            // the media's origin, that much before it.
            const i128 lead =
                media->reading == models::MediaReading::StoredPicture
                    ? (static_cast<i128>(decoder::picture_lead_us(media->path)) * kExportSampleRate + 500000) / 1000000
                    : 0;
            // The lead was rounded to the nearest frame: 21333 microseconds is 1023.984 frames and
            // gives 1024.
            span.source_start = clamp_i64(span.source_start + lead);
            span.source_len = ticks_to_samples(media_ref->source.duration.value, source_rate);
            const bool curve = !is_constant(clip->speed_curve, 1.0f);
            // Comparing num with den treats 2/2 as normal speed. Reversal counts as a stretch
            // because the direct path only reads forward.
            span.stretch = clip->speed.num != clip->speed.den || clip->reversed || curve;
            span.denoise = clip->denoise;
            // A part inside its whole clip plays the whole's sound cut at its
            // edges: the whole's render, or the whole's source from the very
            // instant the whole plays at the part's start.
            if (const auto& w = clip->window;
                w && w->offset >= 0 && static_cast<i128>(w->offset) + clip->timeline.duration.value <= w->duration) {
                const models::Rational whole_rate = w->source.start.rate;
                span.render_from = ticks_to_samples(w->offset, rate);
                // A rendered part takes on the whole's source range and length, so that parts of
                // one whole ask for an identical render and can share it. Only render_from then
                // tells them apart.
                if (span.stretch || span.denoise) {
                    span.source_start = clamp_i64(ticks_to_samples(w->source.start.value, whole_rate) + lead);
                    span.source_len = ticks_to_samples(w->source.duration.value, whole_rate);
                    span.render_len = ticks_to_samples(w->duration, rate);
                } else {
                    span.source_start =
                        clamp_i64(static_cast<i128>(ticks_to_samples(w->source.start.value, whole_rate)) +
                                  span.render_from + lead);
                    // The offset has just been added to the source position, so it must not be
                    // applied again. With a whole starting at source frame 96000 and a part 16000
                    // frames in, source_start is 112000 and render_from is 0.
                    span.render_from = 0;
                }
            }
            span.fade_in = ticks_to_samples(clip->fade_in, rate);
            span.fade_out = ticks_to_samples(clip->fade_out, rate);
            span.fade_in_before = ticks_to_samples(clip->fade_in_before, rate);
            span.fade_out_after = ticks_to_samples(clip->fade_out_after, rate);
            span.reversed = clip->reversed;
            span.pitch = clip->audio_pitch_factor();
            // The whole's render plays the whole's curve; a render of the
            // clip's own source plays the clip's own stretch of it.
            if (curve) span.speed_curve = span.render_len > 0 ? clip->speed_curve : clip->own_speed_curve();
            span.volume = volume_in_samples(clip->volume, rate);
            mixer.spans_.push_back(std::move(span));
        }
    }
    if (mixer.spans_.empty()) return std::nullopt;
    return mixer;
}

// Fills out with interleaved stereo frames starting at timeline frame from. For from 48000 and
// 3200 floats, to is 49600; a span starting at 49000 is mixed over 49000 to 49600, beginning at
// out[2000]. The first failing span ends the call, leaving a partial, unclamped mix in the buffer.
std::expected<void, EngineError> ExportAudioMixer::mix_into(std::int64_t from, std::span<float> out) {
    // The spans add to the buffer, and EncodeStage passes the same one each time, so the previous
    // call's sound has to be cleared.
    std::fill(out.begin(), out.end(), 0.0f);
    const auto n = static_cast<std::int64_t>(out.size() / 2);
    const std::int64_t to = clamp_i64(static_cast<i128>(from) + n);
    for (Span& span : spans_) {
        // Ranges are half-open, so a span ending exactly at from contributes nothing.
        if (span.start >= to || span.end <= from || span.exhausted) continue;
        const std::int64_t a = std::max(from, span.start);
        const std::int64_t b = std::min(to, span.end);
        auto mixed =
            (span.stretch || span.denoise) ? mix_rendered(span, from, a, b, out) : mix_direct(span, from, a, b, out);
        if (!mixed) return mixed;
    }
    // Clamping waits until every span is in, so opposite peaks can cancel: 0.9 + 0.8 - 0.9 gives
    // 0.8, whereas clamping after each addition would give 0.1.
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
    return {};
}

namespace {

// Two spans that play the same render.
bool same_render(const ExportAudioMixer::Span& a, const ExportAudioMixer::Span& b) {
    // Requires render_len, so only parts of a whole share. Volume, fades and render_from are left
    // out of the comparison because they are applied while mixing, after the render.
    return a.render_len > 0 && a.render_len == b.render_len && a.path == b.path && a.source_start == b.source_start &&
           a.source_len == b.source_len && a.speed_curve == b.speed_curve && a.stretch == b.stretch &&
           a.reversed == b.reversed && a.denoise == b.denoise && a.pitch == b.pitch;
}

}  // namespace

// Renders on the first call that reaches the span and only copies with gain afterwards. A failed
// render is returned as an error and stops the export, unlike a failed seek or decode in
// mix_direct.
std::expected<void, EngineError> ExportAudioMixer::mix_rendered(Span& span, std::int64_t from, std::int64_t a,
                                                                std::int64_t b, std::span<float> out) {
    if (!span.rendered) {
        for (const Span& other : spans_)
            if (&other != &span && other.rendered && same_render(other, span)) span.rendered = other.rendered;
    }
    if (!span.rendered) {
        // For a part of a whole this is the whole's length, not the part's.
        const std::int64_t out_len = span.render_len > 0 ? span.render_len : span.end - span.start;
        std::expected<std::vector<float>, decoder::DecodeError> made;
        const char* operation = "render varispeed audio";
        if (span.stretch && !span.speed_curve) {
            made = decoder::audio::render_stretched(span.path, kExportSampleRate, span.source_start, span.source_len,
                                                    out_len, span.reversed, span.pitch);
        } else if (span.stretch) {
            // speed_curve can be dereferenced because the branch above has already taken the
            // stretched spans that have none.
            made = render_varispeed(span.path, span.source_start, span.source_len, out_len, span.reversed, span.pitch,
                                    *span.speed_curve);
        } else {
            operation = "render denoised audio";
            // Without retiming, source and output advance together, so out_len serves as both
            // lengths and source_len is not used.
            made = decoder::audio::render_denoised(span.path, kExportSampleRate, span.source_start, out_len, out_len,
                                                   span.reversed);
        }
        if (!made) return std::unexpected(audio_err(operation, span.path, made.error()));
        if (span.stretch && span.denoise) {
            // Source frames per output frame, averaged over the render: 96000 source frames played
            // in 48000 give 2.0.
            const double speed_ratio = static_cast<double>(span.source_len) / static_cast<double>(out_len);
            auto denoised = decoder::audio::denoise_retimed(*made, span.path, kExportSampleRate, span.source_start,
                                                            span.source_len, span.reversed, speed_ratio, span.pitch);
            if (!denoised) return std::unexpected(audio_err("render denoised audio", span.path, denoised.error()));
        }
        span.rendered = std::make_shared<const std::vector<float>>(std::move(*made));
    }

    const std::vector<float>& rendered = *span.rendered;
    const auto rendered_frames = static_cast<std::int64_t>(rendered.size() / 2);
    // A render that runs out before the span does leaves silence. With start 1000, render_from
    // 16000 and 48000 rendered frames, mixing stops at frame 33000.
    const std::int64_t stop =
        std::min(b, clamp_i64(static_cast<i128>(span.start) + rendered_frames - span.render_from));
    const bool unity = unity_gain(span);
    for (std::int64_t p = a; p < stop; ++p) {
        const std::int64_t offset = p - span.start;
        const float g = unity ? 1.0f : gain_at(span, offset);
        const auto o = static_cast<std::size_t>(2 * (p - from));
        const auto r = static_cast<std::size_t>(2 * (span.render_from + offset));
        out[o] += g * rendered[r];
        out[o + 1] += g * rendered[r + 1];
    }
    return {};
}

std::expected<void, EngineError> ExportAudioMixer::mix_direct(Span& span, std::int64_t from, std::int64_t a,
                                                              std::int64_t b, std::span<float> out) {
    // The file is opened only when the mix first reaches the span. Failing to open it is an error
    // for the export, while later read failures only silence the clip.
    if (!span.reader) {
        auto opened = decoder::audio::AudioReader::open(span.path, kExportSampleRate);
        if (!opened) return std::unexpected(audio_err("open audio source", span.path, opened.error()));
        span.reader.emplace(std::move(*opened));
    }
    decoder::audio::AudioReader& reader = *span.reader;
    // Timeline and source frames map one to one here: a 49000, start 48000 and source_start 96000
    // give 97000.
    const std::int64_t want = a - span.start + span.source_start;
    // The reader reads a damaged file as far as it can; what it still fails
    // on is sound that cannot be read, and stays silent, as in playback.
    const auto unreadable = [&span](std::string_view operation, const decoder::DecodeError& error) {
        log::warn(kTarget, fmt::format("{}: {}; the rest of the clip's sound is silent", operation, error.message()),
                  {log::field("path", span.path.string())});
        // Besides silencing the rest, this keeps the warning from repeating on each later call.
        // Success is returned so that the other spans still play.
        span.exhausted = true;
        return std::expected<void, EngineError>{};
    };
    if (auto sought = reader.seek_to_frame(want); !sought) return unreadable("seek audio source", sought.error());

    // Frames before the point where the source has sound stay silent.
    std::int64_t lead = 0;
    // The reader may land later than asked. If want is 0, the position 1024 and the range 1600
    // frames, 1024 frames stay silent and 576 are read.
    if (const auto position = reader.position()) lead = std::clamp<std::int64_t>(*position - want, 0, b - a);
    const std::int64_t k = b - a - lead;
    // The whole range lies before the source's sound, so the span is not exhausted and the next
    // call tries again.
    if (k == 0) return {};
    // The scratch buffer is shared by all spans and is sized to exactly the frames wanted, so a
    // short read can be recognised.
    scratch_.resize(2 * frames_of(k));
    auto got = reader.read(scratch_);
    if (!got) return unreadable("decode audio source", got.error());
    const auto r = static_cast<std::int64_t>(*got);
    // A short read means the source has ended; the r frames that did arrive are still mixed below.
    if (r < k) span.exhausted = true;

    const std::int64_t first = a + lead;
    const auto o = static_cast<std::size_t>(2 * (first - from));
    if (unity_gain(span)) {
        for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(r); ++i) out[o + i] += scratch_[i];
        return {};
    }
    for (std::int64_t j = 0; j < r; ++j) {
        // The silent lead counts towards the offset, so fades and volume keep their place on the
        // timeline.
        const float g = gain_at(span, first + j - span.start);
        const auto s = static_cast<std::size_t>(2 * j);
        out[o + s] += g * scratch_[s];
        out[o + s + 1] += g * scratch_[s + 1];
    }
    return {};
}

std::expected<std::vector<float>, decoder::DecodeError> render_varispeed(
    const std::filesystem::path& path, std::int64_t source_start, std::int64_t source_frames,
    std::int64_t output_frames, bool reversed, float pitch, const models::ScalarParam& speed_curve) {
    return decoder::audio::render_curve_stretched(path, kExportSampleRate, source_start, source_frames, output_frames,
                                                  reversed, pitch, speed_curve);
}

}  // namespace morvane::engine::export_audio
