/*
 * Finds the beats in a media clip's sound and commits them to the clip as ticks of its source. The
 * source range is read as mono at the analysis rate, the detector returns times in seconds, and
 * source_tick maps these back to the clip's own rate.
 */
#include "morvane/decoder/audio/beats.hpp"
#include "morvane/engine/action/audio_edits.hpp"
#include "morvane/engine/action/property.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace morvane::engine {
namespace {

using models::ModelError;

std::unexpected<EngineError> fail(ModelError error) { return std::unexpected(EngineError(std::move(error))); }

// start_tick + round(seconds * num / den), saturating.
std::int64_t source_tick(double seconds, std::int64_t start_tick, const models::Rational& rate) {
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    // At 30000/1001, 0.5 seconds is 14.985 ticks and rounds to 15; with a start_tick of 100 the
    // beat lands on tick 115.
    const double rounded = std::round(seconds * rate.num / rate.den);
    // The bounds are tested before the cast because converting an out-of-range double to an
    // integer is undefined. As a double, hi becomes 2^63, one past the largest tick, hence >= and
    // not >.
    const std::int64_t offset = rounded <= static_cast<double>(lo)   ? lo
                                : rounded >= static_cast<double>(hi) ? hi
                                                                     : static_cast<std::int64_t>(rounded);
    std::int64_t tick = 0;
    // The sum can only overflow in the direction of the offset, so its sign picks the bound.
    if (__builtin_add_overflow(start_tick, offset, &tick)) return offset < 0 ? lo : hi;
    return tick;
}

// The beats of the clip's source range as source ticks: empty for an
// invalid rate, an empty range or audio without a tempo.
std::expected<std::vector<std::int64_t>, EngineError> beats_of(const models::MediaSource& media,
                                                               const models::TimeRange& source) {
    std::vector<std::int64_t> ticks;
    const models::Rational& rate = source.start.rate;
    // Checked before the conversions below, which divide by rate.num.
    if (rate.num < 1 || rate.den < 1) return ticks;
    const std::int64_t start = ticks_to_samples(source.start.value, rate, kBeatAnalysisRate);
    const std::int64_t length = ticks_to_samples(source.duration.value, rate, kBeatAnalysisRate);
    if (length < 1) return ticks;
    auto mono = read_mono(media.path, kBeatAnalysisRate, start, length);
    if (!mono) return std::unexpected(std::move(mono.error()));
    for (double seconds : decoder::audio::detect_beats(*mono, kBeatAnalysisRate))
        ticks.push_back(source_tick(seconds, source.start.value, rate));
    return ticks;
}

}  // namespace

ActionResult detect_beats(EditCtx& ctx, models::ClipId clip_id) {
    const models::Clip* clip = ctx.project.clip(clip_id);
    if (clip == nullptr) return fail(ModelError::unknown_clip(clip_id));
    const models::ClipSource::Media* source = clip->content.as_media();
    if (source == nullptr) return fail(ModelError::invalid_parameter("beat detection requires a media clip"));
    const models::MediaSource* media = ctx.project.media(source->media);
    if (media == nullptr) return fail(ModelError::unknown_media(source->media));
    if (!media->has_audio) return fail(ModelError::invalid_parameter("clip media has no audio to analyze"));

    auto beats = beats_of(*media, source->source);
    if (!beats) return std::unexpected(std::move(beats.error()));
    // An empty list is committed too, which is the same call ClearBeats makes, so a clip without a
    // detectable tempo is not an error.
    return commit_beats(ctx, clip_id, std::move(*beats));
}

}  // namespace morvane::engine
