#include "morvane/engine/action/audio_edits.hpp"
#include "morvane/engine/action/edit_actions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace morvane::engine {
namespace {

using models::Clip;
using models::ClipId;
using models::ModelError;

// Gains above this leave a music clip as it is.
constexpr float kNoDuckGain = 0.999F;
// How far the keyframes may stray from the computed gain curve.
constexpr float kCurveTolerance = 0.02F;
constexpr float kMaxVolume = 10.0F;
constexpr double kSlotsPerSecond = 100.0;
// The longest stretch of timeline one ducking analyses: 48 hours of slots
// (about 70 MB of envelope and gains).
constexpr std::int64_t kMaxSlots = 48 * 3600 * 100;

std::unexpected<EngineError> fail(ModelError error) { return std::unexpected(EngineError(std::move(error))); }

std::int64_t round_to_int64(double value) {
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<std::int64_t>::min()))
        return std::numeric_limits<std::int64_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(rounded);
}

// Timeline ticks and 10 ms analysis slots, both ways. The rate has both
// parts at least 1.
std::int64_t slot_of_tick(double tick, const models::Rational& rate) {
    return round_to_int64(tick * rate.den / rate.num * kSlotsPerSecond);
}

std::int64_t tick_of_slot(std::int64_t slot, const models::Rational& rate) {
    return round_to_int64(static_cast<double>(slot) / kSlotsPerSecond * rate.num / rate.den);
}

double end_tick(const Clip& clip) {
    return static_cast<double>(clip.timeline.start.value) + static_cast<double>(clip.timeline.duration.value);
}

std::expected<const Clip*, EngineError> find(const models::Project& project, ClipId id) {
    const Clip* clip = project.clip(id);
    if (clip == nullptr) return fail(ModelError::unknown_clip(id));
    return clip;
}

// The speech-band energy of a voice clip's source range, or nothing when
// the clip has no sound to analyse.
std::expected<std::vector<float>, EngineError> voice_energy(const models::Project& project, const Clip& clip) {
    const models::ClipSource::Media* source = clip.content.as_media();
    if (source == nullptr) return std::vector<float>{};
    const models::MediaSource* media = project.media(source->media);
    if (media == nullptr || !media->has_audio) return std::vector<float>{};
    const models::Rational& rate = source->source.start.rate;
    if (rate.num < 1 || rate.den < 1) return std::vector<float>{};
    const std::int64_t start = ticks_to_samples(source->source.start.value, rate, kDuckAnalysisRate);
    const std::int64_t length = ticks_to_samples(source->source.duration.value, rate, kDuckAnalysisRate);
    if (length < 1) return std::vector<float>{};
    auto mono = read_mono(media->path, kDuckAnalysisRate, start, length);
    if (!mono) return std::unexpected(std::move(mono.error()));
    return decoder::audio::speech_band_energy(*mono, kDuckAnalysisRate);
}

// Stretches a clip's energy linearly over the slots the clip covers on the
// timeline; overlapping voice clips combine by their maximum.
void spread_energy(std::vector<float>& envelope, std::span<const float> energy, std::int64_t start_slot,
                   std::int64_t end_slot) {
    const auto total = static_cast<std::int64_t>(envelope.size());
    const std::int64_t first = std::max<std::int64_t>(start_slot, 0);
    const std::int64_t span = end_slot - first;
    if (span < 1) return;
    if (span == 1) {
        if (start_slot < total) {
            float& slot = envelope[static_cast<std::size_t>(first)];
            slot = std::max(slot, energy.front());
        }
        return;
    }
    const std::size_t count = energy.size();
    const float last_index = static_cast<float>(count - 1);
    for (std::int64_t i = 0; i < span && first + i < total; ++i) {
        const float pos = std::min(static_cast<float>(i) / static_cast<float>(span - 1) * last_index, last_index);
        const auto j = static_cast<std::size_t>(std::floor(pos));
        const float value = j + 1 >= count ? energy[count - 1]
                                           : energy[j] + (pos - static_cast<float>(j)) * (energy[j + 1] - energy[j]);
        float& slot = envelope[static_cast<std::size_t>(first + i)];
        slot = std::max(slot, value);
    }
}

// The new volume of a music clip whose gains over its slots are `gains`
// (the first at slot `first`), or nothing when it needs no ducking.
std::optional<models::ScalarParam> ducked_volume(const Clip& clip, std::span<const float> gains, std::int64_t first,
                                                 const models::Rational& rate) {
    if (*std::min_element(gains.begin(), gains.end()) > kNoDuckGain) return std::nullopt;
    models::ScalarParam::KeyframeList keyframes;
    for (const decoder::audio::CurvePoint& point : decoder::audio::reduce_curve(gains, kCurveTolerance)) {
        const std::int64_t tick = std::max<std::int64_t>(
            tick_of_slot(first + static_cast<std::int64_t>(point.index), rate) - clip.timeline.start.value, 0);
        const float value =
            std::clamp(point.value * clip.volume.sample_at(static_cast<double>(tick)), 0.0F, kMaxVolume);
        if (!keyframes.empty() && keyframes.back().t == tick) {
            keyframes.back().v = value;
        } else {
            keyframes.push_back({tick, value, models::Easing::linear()});
        }
    }
    if (keyframes.empty()) return std::nullopt;
    if (keyframes.size() == 1) return models::ScalarParam::constant(keyframes.front().v);
    return models::ScalarParam::keyframed(std::move(keyframes));
}

}  // namespace

std::expected<Ducked, EngineError> duck(EditCtx& ctx, std::span<const ClipId> voice, std::span<const ClipId> music,
                                        const decoder::audio::DuckParams& params) {
    if (music.empty()) return fail(ModelError::invalid_parameter("ducking needs at least one music clip"));
    if (voice.empty()) return fail(ModelError::invalid_parameter("ducking needs at least one voice clip"));
    // A NaN depth would make every gain NaN and put keyframes into the
    // project that no project file can hold.
    if (std::isnan(params.amount)) return fail(ModelError::invalid_parameter("ducking amount is not a number"));

    const models::Project& project = ctx.project;
    const models::Rational rate = project.timeline.frame_rate;
    std::vector<std::pair<ClipId, models::ScalarParam>> updates;
    const auto finish = [&]() -> std::expected<Ducked, EngineError> {
        std::vector<ActionPtr> restores;
        for (auto& [id, volume] : updates) {
            Clip* clip = ctx.project.timeline.clip_mut(id);
            restores.push_back(std::make_unique<RestoreClipAction>(*clip));
            clip->volume = std::move(volume);
        }
        return Ducked{std::make_unique<CompoundAction>(std::move(restores)), EditChange::Updated{music.front()}};
    };

    // Every listed clip must exist, whatever else happens.
    std::int64_t total = 0;
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    for (std::span<const ClipId> list : {voice, music}) {
        for (ClipId id : list) {
            auto clip = find(project, id);
            if (!clip) return std::unexpected(std::move(clip.error()));
            if (rate.num >= 1 && rate.den >= 1) {
                total = std::max(total, slot_of_tick(end_tick(**clip), rate));
                earliest = std::min(earliest, slot_of_tick(static_cast<double>((*clip)->timeline.start.value), rate));
            }
        }
    }
    if (rate.num < 1 || rate.den < 1 || total < 1) return finish();

    // The analysis starts at the earliest listed clip: before it the envelope
    // is silent and the gain stays at 1, so starting there changes nothing.
    // Not so when even silence counts as speech (a threshold below zero):
    // the gain then falls from the timeline's start.
    const std::int64_t base = params.threshold < 0.0F ? 0 : std::clamp<std::int64_t>(earliest, 0, total);
    if (total - base > kMaxSlots) {
        return fail(ModelError::invalid_parameter("ducking covers more than 48 hours of the timeline"));
    }
    std::vector<float> envelope(static_cast<std::size_t>(total - base), 0.0F);
    for (ClipId id : voice) {
        const Clip& clip = **find(project, id);
        auto energy = voice_energy(project, clip);
        if (!energy) return std::unexpected(std::move(energy.error()));
        if (energy->empty()) continue;
        spread_energy(envelope, *energy, slot_of_tick(static_cast<double>(clip.timeline.start.value), rate) - base,
                      slot_of_tick(end_tick(clip), rate) - base);
    }

    const std::vector<float> gains = decoder::audio::duck_gain(envelope, params);
    for (ClipId id : music) {
        const Clip& clip = **find(project, id);
        const std::int64_t first =
            std::max<std::int64_t>(slot_of_tick(static_cast<double>(clip.timeline.start.value), rate), base);
        const std::int64_t end = slot_of_tick(end_tick(clip), rate);
        const std::int64_t from = std::min(total, first);
        const std::int64_t to = std::min(total, std::max(first, end));
        if (to <= from) continue;
        auto volume = ducked_volume(clip,
                                    std::span<const float>(gains).subspan(static_cast<std::size_t>(from - base),
                                                                          static_cast<std::size_t>(to - from)),
                                    first, rate);
        if (volume) updates.emplace_back(id, std::move(*volume));
    }
    return finish();
}

}  // namespace morvane::engine
