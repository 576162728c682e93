// The rules of each edit tool: its checks in a fixed order, the first failing
// one ending validation with its text, and the command it lowers to.

#include "morvane/ai/validate.hpp"

#include <fmt/format.h>

#include <cmath>
#include <variant>

namespace morvane::ai::validate {

namespace m = morvane::models;
using commands::EditCommand;

namespace {

// Turns one edit request from the model into an EditCommand, or into a text saying why it can't be
// done. Control enters at validate, which picks the rule overload for the record held in the
// command. A rule looks up the ids it was given in the project, tests the remaining fields,
// converts seconds to ticks at the timeline rate and builds the command from what it found.
// Lookups come before the steps that dereference their results, so the order inside a rule
// matters. The project is read through a const reference and is the one state the rules share, so
// validating changes nothing.
std::unexpected<Rejection> reject(std::string text) { return std::unexpected(std::move(text)); }

// Propagates a failed check out of the rule that ran it.
#define MORVANE_TRY(name, expr) \
    auto name = (expr);         \
    if (!name) return std::unexpected(std::move(name.error()))

// For checks that yield no value. The do/while makes it a single statement with its own scope, so
// one rule can use it several times without the result names clashing. MORVANE_TRY can't be
// wrapped that way, because the variable it declares has to stay visible to the lines after it.
#define MORVANE_CHECK(expr)                                                                                        \
    do {                                                                                                           \
        if (auto check_result_ = (expr); !check_result_) return std::unexpected(std::move(check_result_.error())); \
    } while (false)

// The rules convert seconds with this one rate, so ticks from different fields can be compared
// directly: at 30 frames per second, 2 s is tick 60.
m::Rational rate_of(const m::Project& project) { return project.timeline.frame_rate; }

// Null covers both a clip that no track holds and a track id the timeline can't resolve, so
// callers must test it. The pointer leads into the project and must not outlive it.
const m::Track* track_holding(const m::Project& project, m::ClipId clip) {
    const auto track_id = project.timeline.track_of(clip);
    return track_id ? project.timeline.track(*track_id) : nullptr;
}

// The tool name is spliced into the text, so the caller passes the name the model used for its
// call.
Checked<void> require_media_clip(const m::Clip& clip, std::uint64_t clip_id, std::string_view tool) {
    if (clip.content.is_media()) return {};
    return reject(fmt::format("clip {} is a generated clip; {} only works on media clips (footage with a source file)",
                              clip_id, tool));
}

// set_clip_audio and set_denoise act on the clip whose sound plays; for any
// other clip the model is pointed at the one that does.
Checked<void> require_audible(const m::Project& project, const m::Clip& clip, std::uint64_t clip_id,
                              std::string_view tool, std::string_view nothing_to) {
    // The three outcomes are tried in order: the clip sounds itself and passes, a linked companion
    // sounds for it and is named in the refusal, or there is no companion either. The last text
    // ends with the caller's verb in nothing_to, such as "adjust" or "clean".
    if (project.timeline.carries_own_audio(clip.id)) return {};
    if (const auto companion = linked_audio_companion(project, clip.link))
        return reject(fmt::format(
            "clip {} is not on an audio lane; its audio plays through linked clip {} \u2014 call {} on clip {} instead",
            clip_id, companion->value(), tool, companion->value()));
    return reject(
        fmt::format("clip {} is not on an audio lane and has no linked audio companion; there is nothing audible to {}",
                    clip_id, nothing_to));
}

// ---------------------------------------------------------------- tracks and clips

Checked<EditCommand> rule(const wire::AddTrack& r, const m::Project&) {
    // An index left out stays empty in the command instead of turning into 0, which would be a
    // real position.
    std::optional<std::size_t> index;
    if (r.index) index = *r.index;
    return EditCommand::AddTrack{lower(r.kind), r.name, index};
}

Checked<EditCommand> rule(const wire::AddClip& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    MORVANE_TRY(media, media_ref(p, r.media));
    // Both ids are resolved before the lane is tested, so an unknown media id is reported ahead of
    // an unsuitable lane.
    MORVANE_CHECK(require_media_lane((*track)->kind, r.track));
    MORVANE_TRY(placed, media_placement(rate_of(p), **media, "start", r.source_start, r.source_duration, r.start));
    return EditCommand::AddClip{(*track)->id, (*media)->id, placed->source, placed->start};
}

Checked<EditCommand> rule(const wire::AddGenerated& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    // There is no earlier generator to hand over here, hence nullptr; set_generator passes the
    // clip's current one.
    MORVANE_TRY(generator, lower_generator(r.generator, nullptr));
    MORVANE_CHECK(require_generator_lane(r.track, (*track)->kind, *generator));
    MORVANE_TRY(range, timeline_range(rate_of(p), r.start, r.duration));
    // The generator is moved out only now, since the lane check above still had to read it.
    return EditCommand::AddGenerated{(*track)->id, std::move(*generator), *range};
}

Checked<EditCommand> rule(const wire::SetGenerator& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // Null means the clip holds media, so this has to be settled before current is handed to
    // lower_generator. The pointer leads into the project's own clip.
    const m::Generator* current = (*clip)->content.as_generated();
    if (!current)
        return reject(fmt::format(
            "clip {} is a media clip; set_generator only works on generated clips (text, solid, shape)", r.clip));
    MORVANE_TRY(generator, lower_generator(r.generator, current));
    return EditCommand::SetGenerator{(*clip)->id, std::move(*generator)};
}

Checked<EditCommand> rule(const wire::SetClipTransform& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // The command carries a complete transform, so fields the request leaves out are filled from
    // the clip's transform sampled at 0. A request with only an opacity still sends position,
    // anchor, scale and rotation, each with its sampled value.
    m::ClipTransform t = (*clip)->transform.sample(0);
    if (r.position_x) t.position.x = narrow(*r.position_x);
    if (r.position_y) t.position.y = narrow(*r.position_y);
    if (r.anchor_x) t.anchor_point.x = narrow(*r.anchor_x);
    if (r.anchor_y) t.anchor_point.y = narrow(*r.anchor_y);
    if (r.scale) t.scale = narrow(*r.scale);
    if (r.rotation) t.rotation = narrow(*r.rotation);
    if (r.opacity) t.opacity = narrow(*r.opacity);
    // The merged transform is tested as a whole, after all overrides. The specific text is used
    // when the error is an InvalidTransform; for another kind get_if gives null and the general
    // message stands in.
    if (auto ok = t.validate(); !ok) {
        const auto* invalid = std::get_if<m::ModelError::InvalidTransform>(&ok.error().payload());
        return reject(fmt::format("invalid transform: {}", invalid ? invalid->text : ok.error().message()));
    }
    return EditCommand::SetClipTransform{(*clip)->id, t, std::nullopt};
}

// Returns one inset as a fraction of the frame, or the current inset unchanged when the side was
// left out. 0 is allowed and 1 is not, as one side alone would then take the whole frame. The
// finite test is needed for NaN, which would slip through both comparisons.
Checked<float> crop_side(std::string_view name, std::optional<double> side, float current) {
    if (!side) return current;
    if (!std::isfinite(*side) || *side < 0 || *side >= 1)
        return reject(fmt::format("{} must be a fraction between 0 and 1 (got {})", name, number_text(*side)));
    return narrow(*side);
}

Checked<EditCommand> rule(const wire::SetClipCrop& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // A clip without a track gives null here and isn't treated as audio, so the crop goes on.
    const m::Track* track = track_holding(p, (*clip)->id);
    if (track && track->kind == m::TrackKind::Audio)
        return reject(fmt::format("clip {} is on an audio lane; there is no frame to crop", r.clip));
    // The clip stores an origin and a size while the tool speaks of four insets, so the stored
    // crop is turned into insets, merged and turned back. With x 0.1 and w 0.7 the right inset is
    // 0.2; a request for left 0.3 alone then gives w = 1 - 0.3 - 0.2 = 0.5, and the right edge
    // stays at 0.8.
    const m::CropRect& crop = (*clip)->crop;
    MORVANE_TRY(left, crop_side("left", r.left, crop.x));
    MORVANE_TRY(top, crop_side("top", r.top, crop.y));
    MORVANE_TRY(right, crop_side("right", r.right, 1.0f - crop.x - crop.w));
    MORVANE_TRY(bottom, crop_side("bottom", r.bottom, 1.0f - crop.y - crop.h));
    const m::CropRect rect{*left, *top, 1.0f - *left - *right, 1.0f - *top - *bottom};
    // Sides that pass one by one can still add up to too much: left 0.6 and right 0.5 give a width
    // of -0.1. Only the finished rectangle shows that.
    if (!rect.validate())
        return reject(fmt::format(
            "crop leaves no visible frame: left {} + right {} and top {} + bottom {} must "
            "each keep at least 1% of the frame",
            m::message_number(*left), m::message_number(*right), m::message_number(*top), m::message_number(*bottom)));
    // A flip left out is sent as the clip has it now, so cropping alone doesn't undo a mirror.
    return EditCommand::SetClipCrop{(*clip)->id, rect, r.flip_h.value_or((*clip)->flip_h),
                                    r.flip_v.value_or((*clip)->flip_v)};
}

// ---------------------------------------------------------------- effects and transitions

Checked<EditCommand> rule(const wire::AddEffect& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(reject_audio_lane(p, (*clip)->id, "effects need a visual frame", r.clip));
    // The refusal lists the ids that exist, so the model can choose a valid one on its next call.
    if (!m::effect_spec(r.effect))
        return reject(fmt::format("unknown effect '{}'; available effects: {}", r.effect, effect_ids()));
    return EditCommand::AddEffect{(*clip)->id, r.effect};
}

Checked<EditCommand> rule(const wire::RemoveEffect& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // An effect is addressed by its position in the clip's list, so the list's size is what the
    // index is checked against.
    MORVANE_TRY(index, effect_index((*clip)->effects.size(), r.index, r.clip));
    return EditCommand::RemoveEffect{(*clip)->id, *index};
}

Checked<EditCommand> rule(const wire::SetEffectParam& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_TRY(index, effect_index((*clip)->effects.size(), r.index, r.clip));
    // The subscript does no bounds check of its own and relies on effect_index having accepted the
    // index just before.
    const std::string& effect_id = (*clip)->effects[*index].effect_id;
    const m::EffectSpec* spec = m::effect_spec(effect_id);
    // The clip stores only the effect's id, which the catalog may not know. The null test has to
    // come before the spec is read below.
    if (!spec) return reject(fmt::format("effect '{}' on clip {} is not in the catalog", effect_id, r.clip));
    const auto param = spec->param_index(r.param);
    // The position is also held against the size of the list, because it is used as a subscript
    // further down.
    if (!param || *param >= spec->params.size()) {
        std::string names;
        for (const m::EffectParamSpec& each : spec->params) {
            // The separator goes in front of each name but the first, so the list has no trailing
            // comma; an effect without parameters gives an empty list.
            if (!names.empty()) names += ", ";
            names += each.id;
        }
        return reject(fmt::format("effect '{}' has no parameter '{}'; parameters: {}", effect_id, r.param, names));
    }
    const m::EffectParamSpec& bounds = spec->params[*param];
    // Both bounds are allowed values. NaN compares false with either bound, so the finite test is
    // what refuses it.
    if (!std::isfinite(r.value) || r.value < bounds.min || r.value > bounds.max)
        return reject(fmt::format("{} must be between {} and {} (got {})", r.param, m::message_number(bounds.min),
                                  m::message_number(bounds.max), number_text(r.value)));
    // The command names the parameter by its position in the effect's spec, not by the id the
    // model sent.
    return EditCommand::SetEffectParam{(*clip)->id, *index, static_cast<std::uint32_t>(*param), narrow(r.value)};
}

Checked<EditCommand> rule(const wire::AddTransition& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(reject_audio_lane(p, (*clip)->id, "transitions need a visual frame", r.clip));
    if (!m::transition_spec(r.transition))
        return reject(
            fmt::format("unknown transition '{}'; available transitions: {}", r.transition, transition_ids()));
    // A transition is addressed by the clip on its left, so the clip given needs another one
    // touching its right edge. The command carries just that left clip's id.
    if (!has_right_neighbor(p, **clip))
        return reject(fmt::format("clip {} has no clip butting against its right edge to transition into", r.clip));
    return EditCommand::AddTransition{(*clip)->id, r.transition};
}

Checked<EditCommand> rule(const wire::RemoveTransition& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_transition(p, (*clip)->id, r.clip));
    return EditCommand::RemoveTransition{(*clip)->id};
}

Checked<EditCommand> rule(const wire::SetTransition& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_transition(p, (*clip)->id, r.clip));
    // Tested in seconds before the conversion, so zero, negative, infinite and NaN durations never
    // reach seconds_to_ticks.
    if (!std::isfinite(r.seconds) || r.seconds <= 0)
        return reject(fmt::format("transition duration must be positive (got {}s)", number_text(r.seconds)));
    MORVANE_TRY(ticks, seconds_to_ticks(rate_of(p), r.seconds));
    // A positive duration may be shorter than one tick: 0.01 s at 30 frames per second is 0.3 of a
    // tick. It is raised to one tick so that the transition doesn't end up with no length.
    return EditCommand::SetTransition{(*clip)->id, std::max<std::int64_t>(*ticks, 1)};
}

// ---------------------------------------------------------------- parameters

Checked<EditCommand> rule(const wire::SetParamKeyframe& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // The clip goes along with the time because a keyframe position is worked out in relation to
    // it, not from the rate alone.
    MORVANE_TRY(at, keyframe_position(rate_of(p), **clip, r.at));
    // Both the value and the position field are handed over with the parameter, so the choice
    // between them is made in param_value and not in this rule.
    MORVANE_TRY(value, param_value(r.param, r.value, r.position));
    return EditCommand::SetParamKeyframe{(*clip)->id, lower(r.param), *at, *value, lower(r.easing)};
}

Checked<EditCommand> rule(const wire::RemoveParamKeyframe& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    // The same conversion as in set_param_keyframe, so the same time on the same clip leads to the
    // same tick.
    MORVANE_TRY(at, keyframe_position(rate_of(p), **clip, r.at));
    return EditCommand::RemoveParamKeyframe{(*clip)->id, lower(r.param), *at};
}

Checked<EditCommand> rule(const wire::SetParamConstant& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_TRY(value, param_value(r.param, r.value, r.position));
    return EditCommand::SetParamConstant{(*clip)->id, lower(r.param), *value};
}

// ---------------------------------------------------------------- timing and audio

Checked<EditCommand> rule(const wire::SetClipSpeed& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "set_clip_speed"));
    // Starts from the clip's present speed, so a request that only sets reversed leaves the speed
    // alone, and the other way round.
    m::Rational speed = (*clip)->speed;
    if (r.speed) {
        MORVANE_TRY(factor, rational_speed(*r.speed));
        speed = *factor;
    }
    return EditCommand::SetClipSpeed{(*clip)->id, speed, r.reversed.value_or((*clip)->reversed)};
}

Checked<EditCommand> rule(const wire::SetSpeedCurve& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "set_speed_curve"));
    // Leaving out the preset is valid and sends an empty curve. An unknown preset also yields an
    // empty curve, so it is refused inside the branch and can't pass for one left out. The names
    // in that text are written by hand and have to be kept in step with speed_preset.
    std::optional<m::ScalarParam> curve;
    if (r.preset) {
        curve = m::speed_preset(*r.preset);
        if (!curve)
            return reject(fmt::format(
                "unknown speed ramp preset '{}'; choose one of: ramp_up, ramp_down, montage, hero, bullet", *r.preset));
    }
    return EditCommand::SetSpeedCurve{(*clip)->id, std::move(curve)};
}

Checked<EditCommand> rule(const wire::SetClipPitch& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "set_clip_pitch"));
    return EditCommand::SetClipPitch{(*clip)->id, r.preserve_pitch};
}

// Gives a fade length in ticks at the timeline rate. Without seconds it returns the current length
// and skips the checks. Otherwise the length is compared in ticks and may equal the clip's: on a
// clip of 60 ticks at 30 frames per second, 2 s passes and 2.5 s, or 75 ticks, is refused.
Checked<m::RationalTime> fade_time(const m::Project& p, const m::Clip& clip, std::uint64_t clip_id,
                                   std::string_view field, std::optional<double> seconds, std::int64_t current) {
    if (!seconds) return m::RationalTime{current, rate_of(p)};
    MORVANE_CHECK(require_non_negative(field, *seconds));
    MORVANE_TRY(time, timeline_time(rate_of(p), field, *seconds));
    if (time->value > clip.timeline.duration.value)
        return reject(fmt::format("{} of {}s is longer than clip {} ({}s)", field, number_text(*seconds), clip_id,
                                  seconds_text(ticks_to_seconds(clip.timeline.duration.value, rate_of(p)))));
    return *time;
}

Checked<EditCommand> rule(const wire::SetClipAudio& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "set_clip_audio"));
    MORVANE_CHECK(require_audible(p, **clip, r.clip, "set_clip_audio", "adjust"));
    // Unlike the fades, a volume left out stays empty in the command and isn't filled in from the
    // clip.
    std::optional<float> volume;
    if (r.volume) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(*r.volume >= 0 && *r.volume <= 10))
            return reject(fmt::format("volume must be between 0 (mute) and 10 (got {})", number_text(*r.volume)));
        volume = narrow(*r.volume);
    }
    // A fade left out is sent as the clip plays it, which keeps it as it is.
    MORVANE_TRY(fade_in, fade_time(p, **clip, r.clip, "fade_in", r.fade_in, (*clip)->fade_in_ramp().shown()));
    MORVANE_TRY(fade_out, fade_time(p, **clip, r.clip, "fade_out", r.fade_out, (*clip)->fade_out_ramp().shown()));
    return EditCommand::SetClipAudio{(*clip)->id, volume, *fade_in, *fade_out};
}

Checked<EditCommand> rule(const wire::SetDenoise& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "set_denoise"));
    MORVANE_CHECK(require_audible(p, **clip, r.clip, "set_denoise", "clean"));
    return EditCommand::SetDenoise{(*clip)->id, r.denoise};
}

Checked<EditCommand> rule(const wire::Duck& r, const m::Project& p) {
    // Empty lists are refused first, since the loops below would accept them without a word.
    if (r.voice.empty()) return reject("duck needs at least one voice clip id");
    if (r.music.empty()) return reject("duck needs at least one music clip id");
    EditCommand::Duck duck;
    // One bad id ends the whole request; the partly filled command is local and is dropped with
    // it.
    for (std::uint64_t id : r.voice) {
        MORVANE_TRY(clip, clip_ref(p, id));
        duck.voice.push_back((*clip)->id);
    }
    for (std::uint64_t id : r.music) {
        MORVANE_TRY(clip, clip_ref(p, id));
        duck.music.push_back((*clip)->id);
    }
    const double amount = r.amount.value_or(0.66);
    // Negated for the same reason as the volume range: NaN must not get through.
    if (!(amount >= 0 && amount <= 1)) return reject("duck amount must be between 0 (no change) and 1 (silence)");
    const double attack = r.attack.value_or(0.08);
    const double release = r.release.value_or(0.32);
    // Checked as the 32-bit values the command carries, so a huge time that
    // narrows to infinity is refused too.
    const float attack_f = narrow(attack);
    const float release_f = narrow(release);
    // The sign is tested on the 64-bit values, because a tiny negative such as -1e-60 becomes
    // minus zero in 32 bits and no longer compares below 0.
    if (!std::isfinite(attack_f) || attack < 0 || !std::isfinite(release_f) || release < 0)
        return reject("duck attack/release must be non-negative seconds");
    // The threshold is a fixed constant, not something the request can set.
    duck.threshold = commands::kDuckThreshold;
    duck.amount = narrow(amount);
    duck.attack = attack_f;
    duck.release = release_f;
    return duck;
}

Checked<EditCommand> rule(const wire::DetectBeats& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_CHECK(require_media_clip(**clip, r.clip, "detect_beats"));
    return EditCommand::DetectBeats{(*clip)->id};
}

// ---------------------------------------------------------------- arrangement

Checked<EditCommand> rule(const wire::SplitClip& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_TRY(at, timeline_time(rate_of(p), "at", r.at));
    const std::int64_t start = (*clip)->timeline.start.value;
    const std::int64_t end = m::end_ticks((*clip)->timeline);
    // The comparison is made in ticks and excludes both edges, where one of the two parts would be
    // empty. For a clip from tick 30 to 90, ticks 31 to 89 are accepted; a time slightly past the
    // start is refused too if it converts to tick 30.
    if (at->value <= start || at->value >= end)
        return reject(fmt::format("split position {}s is not strictly inside clip {} ({}s to {}s)", seconds_text(r.at),
                                  r.clip, seconds_text(ticks_to_seconds(start, rate_of(p))),
                                  seconds_text(ticks_to_seconds(end, rate_of(p)))));
    return EditCommand::SplitClip{(*clip)->id, *at};
}

Checked<EditCommand> rule(const wire::TrimClip& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_TRY(range, timeline_range(rate_of(p), r.start, r.duration));
    return EditCommand::TrimClip{(*clip)->id, *range};
}

Checked<EditCommand> rule(const wire::MoveClip& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    MORVANE_TRY(track, track_ref(p, r.to_track));
    // The clip being moved may hold media or generated content, so the lane is checked against the
    // clip's actual content, not with the media-only check that add_clip uses.
    if (!m::accepts_content((*track)->kind, (*clip)->content))
        return reject(
            fmt::format("clip {} cannot live on track {} ({} lane)", r.clip, r.to_track, kind_name((*track)->kind)));
    MORVANE_TRY(start, timeline_time(rate_of(p), "start", r.start));
    // Looks at the seconds as sent, so a slightly negative start is refused even if its tick came
    // out as 0.
    MORVANE_CHECK(require_non_negative("start", r.start));
    return EditCommand::MoveClip{(*clip)->id, (*track)->id, *start};
}

Checked<EditCommand> rule(const wire::RemoveClip& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    return EditCommand::RemoveClip{(*clip)->id};
}

// Needs no more than remove_clip does; the two differ in the command they send.
Checked<EditCommand> rule(const wire::RippleDelete& r, const m::Project& p) {
    MORVANE_TRY(clip, clip_ref(p, r.clip));
    return EditCommand::RippleDelete{(*clip)->id};
}

Checked<EditCommand> rule(const wire::RemoveTrack& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    return EditCommand::RemoveTrack{(*track)->id};
}

// The track's present state isn't consulted, so asking for the state it already has still produces
// a command.
Checked<EditCommand> rule(const wire::SetTrackEnabled& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    return EditCommand::SetTrackEnabled{(*track)->id, r.enabled};
}

Checked<EditCommand> rule(const wire::SetTrackMuted& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    return EditCommand::SetTrackMuted{(*track)->id, r.muted};
}

Checked<EditCommand> rule(const wire::SetTrackLocked& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    return EditCommand::SetTrackLocked{(*track)->id, r.locked};
}

Checked<EditCommand> rule(const wire::ShiftClips& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    MORVANE_CHECK(require_non_negative("from", r.from));
    MORVANE_TRY(from, timeline_time(rate_of(p), "from", r.from));
    // The shift may go either way, so it uses the signed conversion, while from must not be
    // negative.
    MORVANE_TRY(delta, timeline_time_signed(rate_of(p), r.delta));
    // Tested after the conversion, as a delta that isn't zero in seconds can still vanish: 0.01 s
    // at 30 frames per second is 0.3 of a frame.
    if (delta->value == 0)
        return reject(
            fmt::format("delta of {:+.4f}s rounds to zero frames at the timeline rate; nothing would move", r.delta));
    return EditCommand::ShiftClips{(*track)->id, *from, *delta};
}

Checked<EditCommand> rule(const wire::RippleInsert& r, const m::Project& p) {
    MORVANE_TRY(track, track_ref(p, r.track));
    MORVANE_TRY(media, media_ref(p, r.media));
    MORVANE_CHECK(require_media_lane((*track)->kind, r.track));
    // Places the media as add_clip does, but passes "at" as the field name, since that is what
    // this tool calls its start.
    MORVANE_TRY(placed, media_placement(rate_of(p), **media, "at", r.source_start, r.source_duration, r.at));
    return EditCommand::RippleInsert{(*track)->id, (*media)->id, placed->source, placed->start};
}

Checked<EditCommand> rule(const wire::LinkClips& r, const m::Project& p) {
    if (r.clips.size() < 2) return reject("link_clips needs at least two clip ids");
    EditCommand::LinkClips link;
    // The ids go into the command in the order they were given, and one that can't be resolved
    // refuses the whole link.
    for (std::uint64_t id : r.clips) {
        MORVANE_TRY(clip, clip_ref(p, id));
        link.clips.push_back((*clip)->id);
    }
    return link;
}

// ---------------------------------------------------------------- markers and canvas

Checked<EditCommand> rule(const wire::AddMarker& r, const m::Project& p) {
    MORVANE_CHECK(require_non_negative("at", r.at));
    MORVANE_TRY(at, timeline_time(rate_of(p), "at", r.at));
    // A color left out stays empty in the command, while a missing name becomes an empty string.
    std::optional<m::MarkerColor> color;
    if (r.color) color = lower(*r.color);
    return EditCommand::AddMarker{*at, r.name.value_or(std::string()), color};
}

Checked<EditCommand> rule(const wire::RemoveMarker& r, const m::Project& p) {
    MORVANE_TRY(marker, marker_ref(p, r.marker));
    return EditCommand::RemoveMarker{(*marker)->id};
}

Checked<EditCommand> rule(const wire::SetMarker& r, const m::Project& p) {
    MORVANE_TRY(marker, marker_ref(p, r.marker));
    // Begins with the marker's own tick, so renaming or recoloring alone doesn't move it. Name and
    // color fall back to the marker's present values in the same way.
    m::RationalTime at = (*marker)->tick;
    if (r.at) {
        MORVANE_CHECK(require_non_negative("at", *r.at));
        MORVANE_TRY(time, timeline_time(rate_of(p), "at", *r.at));
        at = *time;
    }
    return EditCommand::SetMarker{(*marker)->id, at, r.name.value_or((*marker)->name),
                                  r.color ? lower(*r.color) : (*marker)->color};
}

Checked<EditCommand> rule(const wire::SetCanvas& r, const m::Project& p) {
    const m::CanvasSettings& canvas = p.timeline.canvas;
    // The command carries both settings, so the one left out is filled from the current canvas and
    // isn't reset.
    return EditCommand::SetCanvas{r.aspect ? lower(*r.aspect) : canvas.aspect,
                                  r.background.value_or(canvas.background)};
}

#undef MORVANE_TRY
#undef MORVANE_CHECK

}  // namespace

// The generic lambda calls rule with the record's own type, so overload resolution does the
// dispatch and a record type without a matching rule fails to compile. New rules have to be
// declared above this point to be found, because the records come from the wire namespace.
Checked<EditCommand> validate(const wire::WireCommand& command, const m::Project& project) {
    return std::visit([&](const auto& record) { return rule(record, project); }, command.value);
}

}  // namespace morvane::ai::validate
