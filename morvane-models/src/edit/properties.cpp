// Editing the properties and animated parameters of one clip.

#include "morvane/models/edit.hpp"

#include "edit/cut.hpp"
#include "edit/lookup.hpp"
#include "edit/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace morvane::models {

using namespace edit_detail;

namespace {

constexpr std::string_view kScalarOnly = "effect parameters take a scalar value";

std::unexpected<ModelError> volume_out_of_range() {
    return invalid_parameter(fmt::format("volume must be between 0 and {}", message_number(kMaxVolume)));
}

// Both ends count as in range, so 0 and kMaxVolume itself pass. isfinite turns away NaN and the
// infinities before the comparisons run.
bool volume_in_range(float v) { return std::isfinite(v) && v >= 0.0f && v <= kMaxVolume; }

std::expected<void, ModelError> require_media(const Clip& clip, std::string_view text) {
    if (!clip.content.is_media()) return invalid_parameter(std::string(text));
    return {};
}

// The length a media clip gets when it plays its whole source at `speed`
// under `curve`, in timeline ticks, at least one.
std::expected<std::int64_t, ModelError> derived_duration(const ClipSource::Media& media, Rational timeline_rate,
                                                         Rational speed, const ScalarParam& curve) {
    // resample gives 0 when a rate has a part below 1.
    const i128 source_ticks = resample(media.source.duration, timeline_rate).value;
    // Only a curve that is constant at exactly 1 takes the integer branch. Keyframed curves and
    // constants other than 1 go through the floating-point path below.
    const float* constant = curve.constant_value();
    if (constant && *constant == 1.0f) {
        // Exact integer arithmetic for the common case without a curve, so a
        // clip at 2/1 is exactly half its source.
        const i128 d = source_ticks * speed.den / speed.num;
        // The product is formed in 128 bits, so the range check comes after the division. That
        // division drops the remainder: 101 source ticks at 2/1 give 50, while the path below
        // would round 50.5 up to 51.
        if (!fits_i64(d)) return std::unexpected(ModelError::time_overflow());
        // One source tick at 2/1 divides down to 0, and the floor of 1 keeps such a clip from
        // ending up with no length.
        return std::max<std::int64_t>(static_cast<std::int64_t>(d), 1);
    }
    // The curve multiplies the base speed, and its integral over the whole axis serves as its
    // mean. With speed 2/1 and a mean of 1.5 the rate is 3, so 300 source ticks last 100 timeline
    // ticks.
    const double mean = speed_curve_integral(curve, 1.0);
    const double rate = static_cast<double>(speed.num) / static_cast<double>(speed.den) * mean;
    // Written as a negation so that NaN lands here as well as zero and negative rates. The clip
    // then gets the length of its source instead of a division by zero.
    if (!(rate > 0.0)) return std::max<std::int64_t>(static_cast<std::int64_t>(source_ticks), 1);
    const double d = std::round(static_cast<double>(source_ticks) / rate);
    // The bound is 2^63, the first double that no longer fits a signed 64-bit integer. The cast
    // after it would be undefined for such a value, and the negated test also stops NaN.
    if (!(d < 9223372036854775808.0)) return std::unexpected(ModelError::time_overflow());
    return std::max<std::int64_t>(static_cast<std::int64_t>(d), 1);
}

// The overlap check for a clip whose length changes in place.
std::expected<void, ModelError> check_new_length(const Track& track, const Clip& clip, Rational timeline_rate,
                                                 std::int64_t duration) {
    // The start value is kept and only paired with the timeline rate, not resampled. The range
    // therefore grows or shrinks at its end alone, the same way set_length later writes it.
    const TimeRange range{RationalTime{clip.timeline.start.value, timeline_rate},
                          RationalTime{duration, timeline_rate}};
    // The clip is still on the track under its old length, so its id goes along to tell it apart
    // from its neighbours. A failed query is a separate outcome from a found overlap and is passed
    // on as its own error.
    auto overlap = track.has_overlap(range, clip.id);
    if (!overlap) return std::unexpected(std::move(overlap.error()));
    if (*overlap) return std::unexpected(ModelError::clip_overlap(track.id));
    return {};
}

// Does no checking of its own. Both speed setters call check_new_length with the same duration
// first, and a new caller has to do so too or clips may end up overlapping.
void set_length(Clip& clip, Rational timeline_rate, std::int64_t duration) {
    clip.timeline =
        TimeRange{RationalTime{clip.timeline.start.value, timeline_rate}, RationalTime{duration, timeline_rate}};
}

// A fade as long as the clip is accepted. Each fade is measured alone, so on a clip of 100 ticks a
// fade-in of 80 and a fade-out of 80 both pass.
std::expected<void, ModelError> check_fade(std::string_view name, std::int64_t fade, std::int64_t duration) {
    if (fade < 0) return invalid_parameter(fmt::format("{} must be ≥ 0", name));
    if (fade > duration)
        return invalid_parameter(fmt::format("{} ({} ticks) is longer than the clip ({} ticks)", name, fade, duration));
    return {};
}

// Keyframes outside the per-mille axis are the part of the curve a trim hid;
// an edit of the visible ones sends them along, so they are taken as they are.
std::expected<void, ModelError> check_speed_curve(const ScalarParam& curve) {
    if (auto ok = curve.validate_shape(); !ok) return ok;
    return curve.for_each_value(check_speed_curve_value);
}

}  // namespace

// ---------------------------------------------------------------- transform, crop, generator

std::expected<void, ModelError> set_transform(Project& project, ClipId clip_id, const ClipTransform& value,
                                              const std::optional<RationalTime>& at) {
    // The value is judged before the clip is looked up, and all checks precede the first write, so
    // a refused call leaves the clip as it was.
    if (auto ok = value.validate(); !ok) return ok;
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = audio_track_guard(*found->track); !ok) return ok;
    const Rational timeline_rate = project.timeline.frame_rate;
    // The instant's raw tick count is used below without conversion, which is only right when both
    // rates are the same.
    if (at && at->rate != timeline_rate) return std::unexpected(ModelError::rate_mismatch(timeline_rate, at->rate));

    Clip& clip = *found->clip;
    if (!at) {
        clip.transform.set_constant(value);
        return {};
    }
    // An instant outside the clip writes at its nearest frame.
    const i128 last = std::max<i128>(static_cast<i128>(clip.timeline.duration.value) - 1, 0);
    // The result is relative to the clip's start. For a clip at 100 with 50 ticks, last is 49, so
    // an instant of 90 gives 0, 120 gives 20 and 200 gives 49. An empty clip has last held at 0,
    // because std::clamp is undefined when its upper bound is below its lower one.
    const i128 tick = std::clamp<i128>(static_cast<i128>(at->value) - clip.timeline.start.value, 0, last);
    clip.transform.compose_at(value, static_cast<std::int64_t>(tick));
    return {};
}

std::expected<void, ModelError> set_clip_crop(Project& project, ClipId clip_id, const CropRect& crop, bool flip_h,
                                              bool flip_v) {
    if (auto ok = crop.validate(); !ok) return ok;
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = audio_track_guard(*found->track); !ok) return ok;
    // Crop and both flips are overwritten together, so a caller that changes just one of them must
    // pass the current values of the others.
    found->clip->crop = crop;
    found->clip->flip_h = flip_h;
    found->clip->flip_v = flip_v;
    return {};
}

// Swaps the generator of a clip that is already generated; a media clip is refused and can't be
// converted this way. The new content is built and checked as a local first, and the clip changes
// only at the final move.
std::expected<void, ModelError> set_generator(Project& project, ClipId clip_id, Generator generator) {
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    const Track& track = *found->track;
    if (found->clip->content.is_media()) return std::unexpected(ModelError::track_kind_mismatch(track.id, track.kind));
    ClipSource content = ClipSource::generated(std::move(generator));
    if (!accepts_content(track.kind, content))
        return std::unexpected(ModelError::track_kind_mismatch(track.id, track.kind));
    if (auto ok = check_generator_values(*content.as_generated()); !ok) return ok;
    found->clip->content = std::move(content);
    return {};
}

// ---------------------------------------------------------------- audio, beats, pitch, denoise

std::expected<void, ModelError> set_clip_audio(Project& project, ClipId clip_id, std::optional<float> volume,
                                               const RationalTime& fade_in, const RationalTime& fade_out) {
    // An absent volume means the clip's volume stays as it is; the two fades are always given.
    if (volume && !volume_in_range(*volume)) return volume_out_of_range();
    const Rational timeline_rate = project.timeline.frame_rate;
    if (fade_in.rate != timeline_rate) return std::unexpected(ModelError::rate_mismatch(timeline_rate, fade_in.rate));
    if (fade_out.rate != timeline_rate) return std::unexpected(ModelError::rate_mismatch(timeline_rate, fade_out.rate));
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    Clip& clip = *found->clip;
    if (auto ok = require_media(clip, "volume requires a media-backed clip"); !ok) return ok;
    // A fade asked for as the clip plays it stays as it is, also when it is
    // longer than the clip (a trim or a speed change made it so) or began
    // before it (a split inside it): a volume edit sends both fades along.
    // Any other length is a new fade at the clip's edge.
    const std::int64_t duration = clip.timeline.duration.value;
    // Suppose shown() gives 80 on a clip trimmed to 50 ticks: sending 80 back keeps the ramp,
    // while 70 counts as a new fade and fails check_fade for being too long. Both flags are taken
    // before anything is written, since the writes change what the ramps are built from.
    const bool keeps_in = fade_in.value == clip.fade_in_ramp().shown();
    const bool keeps_out = fade_out.value == clip.fade_out_ramp().shown();
    if (!keeps_in)
        if (auto ok = check_fade("fade_in", fade_in.value, duration); !ok) return ok;
    if (!keeps_out)
        if (auto ok = check_fade("fade_out", fade_out.value, duration); !ok) return ok;

    // Writing starts only once both fades have passed, so a bad fade-out can't leave a new volume
    // or fade-in behind.
    if (volume) clip.volume.set_constant(*volume);
    if (!keeps_in) {
        clip.fade_in = fade_in.value;
        clip.fade_in_before = 0;
    }
    if (!keeps_out) {
        clip.fade_out = fade_out.value;
        clip.fade_out_after = 0;
    }
    return {};
}

// Beats are positions in the source's own ticks, not on the timeline. The stored list is sorted,
// free of duplicates and inside the source range, and the list it replaces is returned.
std::expected<std::vector<std::int64_t>, ModelError> set_clip_beats(Project& project, ClipId clip_id,
                                                                    std::vector<std::int64_t> beats) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    Clip& clip = *found->clip;
    if (auto ok = require_media(clip, "beats require a media-backed clip"); !ok) return std::unexpected(ok.error());
    const TimeRange& source = clip.content.as_media()->source;
    const i128 first = source.start.value;
    const i128 end = first + source.duration.value;
    // Beats outside the range are dropped without an error. For a source starting at 100 with 50
    // ticks, 100 and 149 stay while 99 and 150 go.
    std::erase_if(beats, [&](std::int64_t b) { return b < first || b >= end; });
    // std::unique removes only neighbouring duplicates, so the sort has to come first: 120, 100,
    // 120 becomes 100, 120.
    std::sort(beats.begin(), beats.end());
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    return std::exchange(clip.beats, std::move(beats));
}

std::expected<void, ModelError> set_clip_pitch(Project& project, ClipId clip_id, bool preserve) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = require_media(*found->clip, "pitch lock requires a media-backed clip"); !ok) return ok;
    found->clip->preserve_pitch = preserve;
    return {};
}

std::expected<bool, ModelError> set_clip_denoise(Project& project, ClipId clip_id, bool on) {
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = require_media(*found->clip, "noise reduction requires a media-backed clip"); !ok)
        return std::unexpected(ok.error());
    // The result is the flag's old value: true says noise reduction was on before this call, not
    // that it is on now.
    return std::exchange(found->clip->denoise, on);
}

// ---------------------------------------------------------------- speed

std::expected<void, ModelError> set_clip_speed(Project& project, ClipId clip_id, Rational speed, bool reversed) {
    // Both parts must be positive on their own, so -2/-1 is refused too. derived_duration divides
    // by each of them, and backward play is asked for through reversed instead of a negative
    // speed.
    if (speed.num <= 0 || speed.den <= 0) return invalid_parameter("speed must be positive");
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    Clip& clip = *found->clip;
    if (auto ok = require_media(clip, "speed requires a media-backed clip"); !ok) return ok;
    const Rational timeline_rate = project.timeline.frame_rate;
    // close_window changes the clip it is given, so it works on a copy. If the length overflows or
    // overlaps a neighbour, the clip in the project is still untouched.
    Clip own = clip;
    close_window(own);
    // Measured on the copy after close_window, so the length belongs to the content and curve that
    // will be stored. With a constant curve of 1, 300 source ticks at 3/2 give 200.
    auto duration = derived_duration(*own.content.as_media(), timeline_rate, speed, own.speed_curve);
    if (!duration) return std::unexpected(duration.error());
    if (auto ok = check_new_length(*found->track, clip, timeline_rate, *duration); !ok) return ok;

    clip = std::move(own);
    // These writes must follow the move, which replaces the whole clip and would wipe out anything
    // set before it.
    clip.speed = speed;
    clip.reversed = reversed;
    // The new length plays the source at a rate of its own.
    clip.curve_source_ticks_per_tick.reset();
    set_length(clip, timeline_rate, *duration);
    return {};
}

std::expected<void, ModelError> set_clip_speed_curve(Project& project, ClipId clip_id,
                                                     const std::optional<ScalarParam>& curve) {
    if (curve)
        if (auto ok = check_speed_curve(*curve); !ok) return ok;
    auto found = find_clip(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    Clip& clip = *found->clip;
    if (auto ok = require_media(clip, "speed ramps require a media-backed clip"); !ok) return ok;
    // Only a damaged file holds such a speed; the length rule divides by it.
    if (clip.speed.num <= 0 || clip.speed.den <= 0) return invalid_parameter("speed must be positive");
    // No curve means a constant 1, which sends derived_duration down its exact integer branch at
    // the clip's base speed.
    const ScalarParam new_curve = curve ? *curve : ScalarParam(1.0f);
    const Rational timeline_rate = project.timeline.frame_rate;
    // The base speed stays in force beneath the new curve: at 2/1 with a curve whose mean is 0.5,
    // the rate is 1 and the clip lasts as long as its source.
    auto duration = derived_duration(*clip.content.as_media(), timeline_rate, clip.speed, new_curve);
    if (!duration) return std::unexpected(duration.error());
    // A slower curve makes the clip longer. If it would then run into a neighbour the edit is
    // refused; no other clip is moved to make room.
    if (auto ok = check_new_length(*found->track, clip, timeline_rate, *duration); !ok) return ok;

    clip.speed_curve = new_curve;
    clip.curve_source_ticks_per_tick.reset();
    // The new curve is the clip's own, over the clip's own length.
    clip.window.reset();
    set_length(clip, timeline_rate, *duration);
    return {};
}

// ---------------------------------------------------------------- animated parameters

std::expected<std::int64_t, ModelError> keyframe_tick(const Project& project, ClipId clip_id, const RationalTime& at) {
    const Rational timeline_rate = project.timeline.frame_rate;
    if (at.rate != timeline_rate) return std::unexpected(ModelError::rate_mismatch(timeline_rate, at.rate));
    const Clip* clip = project.clip(clip_id);
    if (!clip) return std::unexpected(ModelError::unknown_clip(clip_id));
    // The subtraction below works on raw tick counts, so the clip's start must carry the same rate
    // as the instant.
    if (clip->timeline.start.rate != at.rate)
        return std::unexpected(ModelError::rate_mismatch(at.rate, clip->timeline.start.rate));
    const i128 offset = static_cast<i128>(at.value) - clip->timeline.start.value;
    // The end is exclusive: a clip at 100 with 50 ticks takes 100 to 149, giving 0 to 49, and
    // refuses 150. An empty clip refuses every position. set_transform differs here, as it clamps
    // to the nearest frame.
    if (offset < 0 || offset >= clip->timeline.duration.value)
        return invalid_parameter(fmt::format("keyframe position {} is outside clip {}", at.value, clip_id));
    return static_cast<std::int64_t>(offset);
}

// Volume is handled first and skips audio_track_guard; what it needs is a media-backed clip. Other
// parameters pass the guard and then go to an effect or to the transform.
std::expected<void, ModelError> set_param_constant(Project& project, ClipId clip_id, ClipParam param,
                                                   const ParamValue& value) {
    if (param.kind == ClipParam::Kind::Volume) {
        const float* v = value.scalar_value();
        if (!v) return invalid_parameter(std::string(kScalarOnly));
        if (!volume_in_range(*v)) return volume_out_of_range();
        auto found = find_clip(project, clip_id);
        if (!found) return std::unexpected(std::move(found.error()));
        if (auto ok = require_media(*found->clip, "volume requires a media-backed clip"); !ok) return ok;
        found->clip->volume.set_constant(*v);
        return {};
    }
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = audio_track_guard(*found->track); !ok) return ok;
    Clip& clip = *found->clip;
    if (param.kind == ClipParam::Kind::Effect) {
        const float* v = value.scalar_value();
        if (!v) return invalid_parameter(std::string(kScalarOnly));
        auto effect = effect_mut(clip.effects, param.effect);
        if (!effect) return std::unexpected(effect.error());
        // effect points into the clip's own list, so this edits the clip in place. Whether
        // param.param fits the effect is left to the effect to decide.
        return (*effect)->set_param_constant(param.param, *v);
    }
    // Every kind other than Volume and Effect ends up here, so a new kind that isn't part of the
    // transform needs a branch of its own above.
    return clip.transform.set_param_constant(param, value);
}

std::expected<void, ModelError> set_param_keyframe(Project& project, ClipId clip_id, ClipParam param,
                                                   const RationalTime& at, const ParamValue& value, Easing easing) {
    if (param.kind == ClipParam::Kind::Volume) {
        // The easing is checked here only for volume. For effects and the transform it is handed
        // on to their own set_param_keyframe.
        if (auto ok = easing.validate(); !ok) return ok;
        const float* v = value.scalar_value();
        if (!v) return invalid_parameter(std::string(kScalarOnly));
        if (!volume_in_range(*v)) return volume_out_of_range();
        auto found = find_clip(project, clip_id);
        if (!found) return std::unexpected(std::move(found.error()));
        if (auto ok = require_media(*found->clip, "volume requires a media-backed clip"); !ok) return ok;
        auto tick = keyframe_tick(project, clip_id, at);
        if (!tick) return std::unexpected(tick.error());
        found->clip->volume.set_keyframe(*tick, *v, easing);
        return {};
    }
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = audio_track_guard(*found->track); !ok) return ok;
    // Resolved before the branches, so a position outside the clip is reported ahead of a
    // non-scalar value or an unknown effect.
    auto tick = keyframe_tick(project, clip_id, at);
    if (!tick) return std::unexpected(tick.error());
    Clip& clip = *found->clip;
    if (param.kind == ClipParam::Kind::Effect) {
        const float* v = value.scalar_value();
        if (!v) return invalid_parameter(std::string(kScalarOnly));
        auto effect = effect_mut(clip.effects, param.effect);
        if (!effect) return std::unexpected(effect.error());
        // The effect takes the easing before the value, while the transform call below takes the
        // value first.
        return (*effect)->set_param_keyframe(param.param, *tick, easing, *v);
    }
    return clip.transform.set_param_keyframe(param, *tick, value, easing);
}

std::expected<void, ModelError> remove_param_keyframe(Project& project, ClipId clip_id, ClipParam param,
                                                      const RationalTime& at) {
    if (param.kind == ClipParam::Kind::Volume) {
        auto found = find_clip(project, clip_id);
        if (!found) return std::unexpected(std::move(found.error()));
        if (auto ok = require_media(*found->clip, "volume requires a media-backed clip"); !ok) return ok;
        auto tick = keyframe_tick(project, clip_id, at);
        if (!tick) return std::unexpected(tick.error());
        // Only a keyframe on exactly this tick is removed. The lookup uses the clip-relative tick,
        // but the message names the timeline position the caller gave.
        if (!found->clip->volume.remove_keyframe(*tick))
            return invalid_parameter(fmt::format("no volume keyframe at {} to remove", at.value));
        return {};
    }
    auto found = find_clip_and_track(project, clip_id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (auto ok = audio_track_guard(*found->track); !ok) return ok;
    auto tick = keyframe_tick(project, clip_id, at);
    if (!tick) return std::unexpected(tick.error());
    Clip& clip = *found->clip;
    if (param.kind == ClipParam::Kind::Effect) {
        auto effect = effect_mut(clip.effects, param.effect);
        if (!effect) return std::unexpected(effect.error());
        return (*effect)->remove_param_keyframe(param.param, *tick);
    }
    return clip.transform.remove_param_keyframe(param, *tick);
}

}  // namespace morvane::models
