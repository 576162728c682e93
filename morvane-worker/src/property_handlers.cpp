/*
 * Serves the requests that change the properties of clips, tracks, markers and the canvas.
 * serve_clip_property picks a handler by message type; the handler parses the id, builds one or
 * more edit commands, applies them, logs the result and publishes the projection. Edits that may
 * reach several linked clips go through apply_to_targets as one undo group, the others through
 * apply_single without a group. A request that fails a check here is logged and dropped without an
 * edit. The project is changed only by engine commands, so what a handler needs from it afterwards
 * is copied out before the edit.
 */
#include "engine_access.hpp"
#include "morvane/models/effects.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/overloaded.hpp"
#include "morvane/support/post.hpp"
#include "morvane/worker/overrides.hpp"
#include "placement_handlers.hpp"
#include "session_handlers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::worker {
namespace {

namespace log = support::log;
using commands::EditCommand;
using engine::ApplyOutcome;
using engine::EditChange;
using support::Overloaded;

models::Rational timeline_rate(const engine::Engine& engine) { return project_of(engine).timeline.frame_rate; }

// Logs a text that does not parse and returns none, so a caller only has to return. `operation`
// serves the log line alone. An id that parses may still name no clip; that shows up later, in the
// handler's own lookup or in the engine's answer.
std::optional<models::ClipId> parse_clip(std::string_view operation, const std::string& text) {
    auto clip = parse_typed_id<models::ClipId>(text);
    if (!clip)
        log::error(kLogTarget, fmt::format("{} ignored: unparsable clip id", operation), {log::field("clip", text)});
    return clip;
}

// The clips a change reaches: the whole link group while linkage is on,
// else the clip alone.
std::vector<models::ClipId> linked_targets(const WorkerContext& ctx, models::ClipId clip) {
    // Never empty: with linkage on, a clip without a link or one that does not exist still comes
    // back as the single entry, so the engine gets to refuse an unknown id and the refusal is
    // logged.
    return ctx.linkage ? placement::link_group_ids(ctx.engine, clip) : std::vector<models::ClipId>{clip};
}

// One command per target as one undo step. A failure is logged with the
// target that failed, everything applied is rolled back and the restored
// state published; false then.
bool apply_to_targets(WorkerContext& ctx, std::string_view operation, const std::vector<models::ClipId>& targets,
                      const std::function<EditCommand(models::ClipId)>& command_for) {
    // Both ways out of this function close the group, by rollback or by commit. Success is not
    // published here: the caller logs first and then publishes, while after a failure the caller
    // just returns.
    ctx.engine.begin_group();
    for (const models::ClipId target : targets) {
        if (auto applied = apply_edit(ctx.engine, command_for(target)); !applied) {
            log::error(kLogTarget, fmt::format("{} failed: {}", operation, applied.error()),
                       {log::field("clip_id", target.value())});
            ctx.engine.rollback_group();
            publish_projection(ctx.engine, ctx.sinks);
            return false;
        }
    }
    ctx.engine.commit_group();
    return true;
}

// One command, no group: the engine applies all of it or nothing. The
// failure is logged with `fields`; none then.
std::optional<ApplyOutcome> apply_single(WorkerContext& ctx, std::string_view operation, EditCommand command,
                                         std::vector<log::Field> fields) {
    // The command is moved into the engine and cannot be described afterwards, which is why the
    // caller passes the log fields separately. Nothing is published on failure, since a refused
    // command leaves the project as it was.
    auto applied = ctx.engine.apply(std::move(command));
    if (!applied) {
        log::error(kLogTarget, fmt::format("{} failed: {}", operation, applied.error().message()), std::move(fields));
        return std::nullopt;
    }
    return std::move(*applied);
}

// Whether the outcome is the edit expected; anything else is logged.
template <class Change>
const Change* expect_change(const ApplyOutcome& outcome, std::string_view operation, std::vector<log::Field> fields) {
    // Two layers are checked: the outcome has to be an edit, and the edit has to be of the kind
    // asked for. The pointer returned points into `outcome`, so the outcome must outlive its use.
    if (const auto* edited = outcome.get_if<ApplyOutcome::Edited>()) {
        if (const auto* change = edited->change.get_if<Change>()) return change;
    }
    log::error(kLogTarget, fmt::format("unexpected {} outcome: {}", operation, engine::debug(outcome)),
               std::move(fields));
    return nullptr;
}

std::string transform_text(const models::ClipTransform& t) {
    return fmt::format("position=({}, {}) anchor=({}, {}) scale={} rotation={} opacity={}", t.position.x, t.position.y,
                       t.anchor_point.x, t.anchor_point.y, t.scale, t.rotation, t.opacity);
}

// Zero both when there is no curve and when the curve has no keyframe list.
std::size_t keyframe_count(const std::optional<models::ScalarParam>& curve) {
    if (!curve || curve->keyframes() == nullptr) return 0;
    return curve->keyframes()->size();
}

// A fade in seconds as ticks of `rate`, rounded half away from zero; a
// negative length is none, and a length past the tick range is held there.
// None for a value that is not a number.
std::optional<std::int64_t> fade_ticks(float seconds, models::Rational rate) {
    // Infinities are turned away here along with NaN; only a finite but huge length reaches the
    // upper limit below.
    if (!std::isfinite(seconds)) return std::nullopt;
    // Worked out in double, multiplying before dividing. At a rate of 30000/1001, half a second is
    // 14.985 ticks and becomes 15.
    const double ticks = std::round(static_cast<double>(seconds) * rate.num / rate.den);
    // Negated on purpose: a NaN fails every comparison, so 0 seconds over a zero denominator also
    // ends as 0 instead of reaching the cast. Written as `ticks <= 0.0` it would let the NaN
    // through.
    if (!(ticks > 0.0)) return 0;
    // The largest 64-bit tick is about 9.223e18, and casting a double beyond it is undefined
    // behaviour. The test stops a little short, so whatever reaches the cast fits.
    if (ticks >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(ticks);
}

// ------------------------------------------------------------ single commands

void add_effect_and_publish(WorkerContext& ctx, const msg::AddEffect& m) {
    // The shape shared by the single-command handlers: parse, apply, log, publish. Either early
    // return leaves the project untouched, so the interface needs no new projection.
    const auto clip = parse_clip("add-effect", m.clip_id);
    if (!clip) return;
    if (!apply_single(ctx, "add effect", EditCommand::AddEffect{*clip, m.effect_id},
                      {log::field("clip_id", clip->value()), log::field("effect_id", m.effect_id)}))
        return;
    log::info(kLogTarget, "added effect", {log::field("clip_id", clip->value()), log::field("effect_id", m.effect_id)});
    publish_projection(ctx.engine, ctx.sinks);
}

void remove_effect_and_publish(WorkerContext& ctx, const msg::RemoveEffect& m) {
    // The index goes to the engine without a check here; if it is refused, the failure line
    // carries it beside the clip id.
    const auto clip = parse_clip("remove-effect", m.clip_id);
    if (!clip) return;
    if (!apply_single(ctx, "remove effect", EditCommand::RemoveEffect{*clip, m.index},
                      {log::field("clip_id", clip->value()), log::field("index", m.index)}))
        return;
    log::info(kLogTarget, "removed effect", {log::field("clip_id", clip->value()), log::field("index", m.index)});
    publish_projection(ctx.engine, ctx.sinks);
}

// The parameter's position in the registry entry of the clip's effect at
// `index`; none when the clip, the effect or the parameter is not there.
std::optional<std::uint32_t> effect_param_position(const engine::Engine& engine, models::ClipId clip_id,
                                                   std::uint32_t index, std::string_view param) {
    const models::Clip* clip = project_of(engine).clip(clip_id);
    // The null test and the range test have to come first, in this order, because the next line
    // subscripts the effect list.
    if (clip == nullptr || index >= clip->effects.size()) return std::nullopt;
    // An effect on the clip may have an id the registry does not know; without an entry there are
    // no parameter positions to search.
    const models::EffectSpec* spec = models::effect_spec(clip->effects[index].effect_id);
    if (spec == nullptr) return std::nullopt;
    const auto position = spec->param_index(param);
    if (!position) return std::nullopt;
    return static_cast<std::uint32_t>(*position);
}

void set_effect_param_and_publish(WorkerContext& ctx, const msg::SetEffectParam& m) {
    const auto clip = parse_clip("set-effect-param", m.clip_id);
    if (!clip) return;
    // The request names the parameter by text while the command wants its position, so the name is
    // translated first. A missing clip, an index past the last effect, an unregistered effect and
    // an unknown name all end in the same log line below.
    const auto position = effect_param_position(ctx.engine, *clip, m.index, m.param);
    if (!position) {
        log::error(kLogTarget, "set-effect-param ignored: unknown param",
                   {log::field("clip_id", clip->value()), log::field("index", m.index), log::field("param", m.param)});
        return;
    }
    // Held in a variable because it is used twice: copied into apply_single for a possible failure
    // line, then moved into the success line. The move has to stay the last use.
    std::vector<log::Field> fields{log::field("clip_id", clip->value()), log::field("index", m.index),
                                   log::field("param", m.param), log::field("value", m.value)};
    if (!apply_single(ctx, "set effect param", EditCommand::SetEffectParam{*clip, m.index, *position, m.value}, fields))
        return;
    log::info(kLogTarget, "set effect param", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

void add_transition_and_publish(WorkerContext& ctx, const msg::AddTransition& m) {
    const auto clip = parse_clip("add-transition", m.clip_id);
    if (!clip) return;
    // Built before the edit so that the failure line and the success line carry the same fields.
    std::vector<log::Field> fields{log::field("clip_id", clip->value()), log::field("transition_id", m.transition_id)};
    if (!apply_single(ctx, "add transition", EditCommand::AddTransition{*clip, m.transition_id}, fields)) return;
    log::info(kLogTarget, "added transition", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

void remove_transition_and_publish(WorkerContext& ctx, const msg::RemoveTransition& m) {
    const auto clip = parse_clip("remove-transition", m.clip_id);
    if (!clip) return;
    if (!apply_single(ctx, "remove transition", EditCommand::RemoveTransition{*clip},
                      {log::field("clip_id", clip->value())}))
        return;
    log::info(kLogTarget, "removed transition", {log::field("clip_id", clip->value())});
    publish_projection(ctx.engine, ctx.sinks);
}

void set_transition_and_publish(WorkerContext& ctx, const msg::SetTransition& m) {
    const auto clip = parse_clip("set-transition", m.clip_id);
    if (!clip) return;
    // The duration is passed on as it came, with no limit applied here, and is logged as the
    // request gave it, not as read back from the project.
    std::vector<log::Field> fields{log::field("clip_id", clip->value()), log::field("duration", m.duration)};
    if (!apply_single(ctx, "set transition", EditCommand::SetTransition{*clip, m.duration}, fields)) return;
    log::info(kLogTarget, "set transition duration", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

void set_clip_crop_and_publish(WorkerContext& ctx, const msg::SetClipCrop& m) {
    const auto clip = parse_clip("set-clip-crop", m.clip_id);
    if (!clip) return;
    // The rectangle and both flips travel in one command, so the engine takes or refuses them
    // together; a refused rectangle cannot leave a flip behind.
    if (!apply_single(ctx, "set clip crop",
                      EditCommand::SetClipCrop{*clip, models::CropRect{m.x, m.y, m.w, m.h}, m.flip_h, m.flip_v},
                      {log::field("clip_id", clip->value())}))
        return;
    log::info(kLogTarget, "set clip crop",
              {log::field("clip_id", clip->value()), log::field("x", m.x), log::field("y", m.y), log::field("w", m.w),
               log::field("h", m.h), log::field("flip_h", m.flip_h), log::field("flip_v", m.flip_v)});
    publish_projection(ctx.engine, ctx.sinks);
}

bool has_keyframed_transform(const engine::Engine& engine, models::ClipId clip_id) {
    const models::Clip* clip = project_of(engine).clip(clip_id);
    // A missing clip counts as not keyframed, which keeps this question free of errors; the edit
    // that follows is where an unknown id is reported.
    if (clip == nullptr) return false;
    const models::AnimatedTransform& t = clip->transform;
    return t.position.is_keyframed() || t.anchor_point.is_keyframed() || t.scale.is_keyframed() ||
           t.rotation.is_keyframed() || t.opacity.is_keyframed();
}

void set_transform_and_publish(WorkerContext& ctx, const msg::SetTransform& m) {
    const auto clip = parse_clip("set-transform", m.clip_id);
    if (!clip) return;
    // Asked before the edit, so the notice further down depends on the state the interface last
    // knew, not on what the edit made of the transform.
    const bool keyframed = has_keyframed_transform(ctx.engine, *clip);
    // The request carries a bare tick; it is paired with the timeline's rate as it stands now,
    // because the rate can change between requests.
    const models::RationalTime at{m.tick, timeline_rate(ctx.engine)};
    if (apply_single(ctx, "set transform", EditCommand::SetClipTransform{*clip, m.transform, at},
                     {log::field("clip_id", clip->value())})) {
        // The inspector re-reads its keyframe marks only when told.
        if (keyframed) {
            // A refused notice is only logged. The edit is already in the project by then, and the
            // projection still goes out at the end.
            if (auto posted = ctx.sinks.ui->post_transform_revision_bump(); !posted) {
                support::log_refused_post(kLogTarget, "bump keyframe commit epoch", posted.error());
            }
        }
        log::info(kLogTarget, "set clip transform",
                  {log::field("clip_id", clip->value()), log::field("transform", transform_text(m.transform))});
    }
    // Also after a failure, so the interface drops the live transform it
    // was showing.
    publish_projection(ctx.engine, ctx.sinks);
}

void set_generator_and_publish(WorkerContext& ctx, const msg::SetGenerator& m) {
    // The live preview of the edit ends with the commit, whether it lands.
    clear_generator_override(ctx.engine);
    // Parsed only after the override is gone. With the order swapped, an unparsable id would
    // return early and leave the preview in place.
    const auto clip = parse_clip("set-generator", m.clip_id);
    if (!clip) return;
    if (!apply_single(ctx, "set generator", EditCommand::SetGenerator{*clip, m.generator},
                      {log::field("clip_id", clip->value())}))
        return;
    log::info(kLogTarget, "updated generated clip content", {log::field("clip_id", clip->value())});
    publish_projection(ctx.engine, ctx.sinks);
}

// ------------------------------------------------------------ linked clips

void set_clip_speed_and_publish(WorkerContext& ctx, const msg::SetClipSpeed& m) {
    const auto clip = parse_clip("set-clip-speed", m.clip_id);
    if (!clip) return;
    // The targets are collected into a list of their own before the first command, so the edits
    // cannot disturb the walk over them.
    const auto targets = linked_targets(ctx, *clip);
    // All targets get the same ratio and direction. If the third clip of a group refuses, the
    // first two are rolled back as well, so linked clips never end up retimed in part.
    if (!apply_to_targets(ctx, "set clip speed", targets, [&](models::ClipId target) {
            return EditCommand::SetClipSpeed{target, models::Rational{m.num, m.den}, m.reversed};
        }))
        return;
    log::info(kLogTarget, "retimed clip",
              {log::field("clip_id", clip->value()), log::field("num", m.num), log::field("den", m.den),
               log::field("reversed", m.reversed), log::field("clips", targets.size())});
    publish_projection(ctx.engine, ctx.sinks);
}

void set_clip_pitch_and_publish(WorkerContext& ctx, const msg::SetClipPitch& m) {
    const auto clip = parse_clip("set-clip-pitch", m.clip_id);
    if (!clip) return;
    const auto targets = linked_targets(ctx, *clip);
    // The lambda is called once per target while apply_to_targets runs, so capturing the message
    // by reference holds here; storing it for later would not.
    if (!apply_to_targets(ctx, "set clip pitch", targets, [&](models::ClipId target) {
            return EditCommand::SetClipPitch{target, m.preserve};
        }))
        return;
    log::info(kLogTarget, "set clip pitch",
              {log::field("clip_id", clip->value()), log::field("preserve", m.preserve),
               log::field("clips", targets.size())});
    publish_projection(ctx.engine, ctx.sinks);
}

void set_denoise_and_publish(WorkerContext& ctx, const msg::SetDenoise& m) {
    const auto clip = parse_clip("set-denoise", m.clip_id);
    if (!clip) return;
    const auto targets = linked_targets(ctx, *clip);
    // Linked clips take the setting together or not at all, and `clips` in the log line tells how
    // many were reached: 1 with linkage off.
    if (!apply_to_targets(ctx, "set denoise", targets, [&](models::ClipId target) {
            return EditCommand::SetDenoise{target, m.denoise};
        }))
        return;
    log::info(
        kLogTarget, "set denoise",
        {log::field("clip_id", clip->value()), log::field("denoise", m.denoise), log::field("clips", targets.size())});
    publish_projection(ctx.engine, ctx.sinks);
}

void set_speed_curve_and_publish(WorkerContext& ctx, const std::string& clip_text,
                                 const std::optional<models::ScalarParam>& curve) {
    // The id comes as text and the curve on its own because there are two callers: the request for
    // a whole curve, and the edit of a single point, which hands over the complete changed curve.
    const auto clip = parse_clip("set-speed-curve", clip_text);
    if (!clip) return;
    const auto targets = linked_targets(ctx, *clip);
    if (!apply_to_targets(ctx, "set speed curve", targets, [&](models::ClipId target) {
            return EditCommand::SetSpeedCurve{target, curve};
        }))
        return;
    // `points` counts every keyframe of the curve, including those a trim hid, so it can be higher
    // than the number of handles on show.
    log::info(kLogTarget, "set speed ramp",
              {log::field("clip_id", clip->value()), log::field("points", keyframe_count(curve)),
               log::field("clips", targets.size())});
    publish_projection(ctx.engine, ctx.sinks);
}

void set_speed_curve_point_and_publish(WorkerContext& ctx, const msg::SetSpeedCurvePoint& m) {
    const auto clip_id = parse_clip("set-speed-curve-point", m.clip_id);
    if (!clip_id) return;
    const models::Clip* clip = project_of(ctx.engine).clip(*clip_id);
    if (clip == nullptr) {
        log::error(kLogTarget, "set-speed-curve-point ignored: unknown clip",
                   {log::field("clip_id", clip_id->value())});
        return;
    }
    // The handles are the clip's own: a part's edit makes its curve its own.
    models::ScalarParam curve = clip->own_speed_curve();
    // Points into the local copy of the curve, so it is not to be used once set_keyframe below has
    // changed that copy. The shown keyframes are copied out for the same reason.
    const auto* keys = curve.keyframes();
    // The index counts the handles the ramp shows; keyframes a trim hid
    // are skipped and sent back as they are.
    std::vector<models::Keyframe<float>> shown;
    // The order is kept. With five keyframes of which the first two are hidden, index 0 means the
    // third keyframe, 2 means the fifth, and 3 is out of range.
    if (keys != nullptr)
        std::ranges::copy_if(*keys, std::back_inserter(shown),
                             [](const models::Keyframe<float>& k) { return models::speed_curve_tick_shown(k.t); });
    // A curve without keyframes has no handle to change, so every index is out of range for it, 0
    // included.
    if (keys == nullptr || m.index >= shown.size()) {
        log::warn(kLogTarget, "set-speed-curve-point ignored: index out of range",
                  {log::field("clip_id", clip_id->value()), log::field("index", m.index)});
        return;
    }
    // Clamping would keep a NaN, which no saved project could hold.
    if (!std::isfinite(m.value)) {
        log::warn(kLogTarget, "set-speed-curve-point ignored: value is not a number",
                  {log::field("clip_id", clip_id->value()), log::field("index", m.index)});
        return;
    }
    const models::Keyframe<float> key = shown[m.index];
    // The key goes back with its own `t` and `e`, so only the value changes. It is held between
    // 0.05 and 100: a request for 0 becomes 0.05, one for 250 becomes 100.
    curve.set_keyframe(key.t, std::clamp(m.value, 0.05f, 100.0f), key.e);
    // The whole curve is sent, not just the point. With linkage on, every clip of the link group
    // therefore receives this clip's complete curve in place of its own.
    set_speed_curve_and_publish(ctx, m.clip_id, curve);
}

void set_clip_audio_and_publish(WorkerContext& ctx, const msg::SetClipAudio& m) {
    const auto clip = parse_clip("set-clip-audio", m.clip_id);
    if (!clip) return;
    const models::Timeline& timeline = project_of(ctx.engine).timeline;
    std::vector<models::ClipId> targets;
    // The linkage switch plays no part here. A clip with audio of its own is adjusted alone, even
    // when it is linked; for one without, the request goes to every member of its link group that
    // does carry audio, such as the sound belonging to a picture.
    if (timeline.carries_own_audio(*clip)) {
        targets.push_back(*clip);
    } else {
        for (const models::ClipId member : placement::link_group_ids(ctx.engine, *clip)) {
            if (timeline.carries_own_audio(member)) targets.push_back(member);
        }
    }
    // Without this return an empty list would open and commit an empty group, and the log would
    // report a success for 0 clips.
    if (targets.empty()) {
        log::warn(kLogTarget, "set-clip-audio ignored: no audible clip to adjust",
                  {log::field("clip_id", clip->value())});
        return;
    }
    // Copied, not referenced: `timeline` refers into the project that the edit changes, and the
    // rate is needed again for the log line after it.
    const models::Rational rate = timeline.frame_rate;
    const auto fade_in = fade_ticks(m.fade_in_s, rate);
    const auto fade_out = fade_ticks(m.fade_out_s, rate);
    // Both fades are settled before the group opens, so a bad fade-out cannot follow a fade-in
    // that was already applied.
    if (!fade_in || !fade_out) {
        log::error(kLogTarget, "set-clip-audio ignored: fade is not a number", {log::field("clip_id", clip->value())});
        return;
    }
    // The volume may be empty; it is then passed on as such and logged as unchanged. The fades
    // have no such choice, so each request sets both, and a sender that changes only the volume
    // has to repeat the current fades.
    if (!apply_to_targets(ctx, "set clip audio", targets, [&](models::ClipId target) {
            return EditCommand::SetClipAudio{target, m.volume, models::RationalTime{*fade_in, rate},
                                             models::RationalTime{*fade_out, rate}};
        }))
        return;
    // The fades as the project keeps them, in whole ticks, read back in
    // seconds as the interface's rows read them: a fade asked for between two
    // frames is logged as the frame it was kept at.
    const auto kept_secs = [&](std::int64_t ticks) {
        // The reverse of fade_ticks. At 30 ticks a second, 0.51 s is 15.3 ticks, kept as 15 and
        // logged as 0.5.
        return static_cast<float>(static_cast<double>(ticks) * rate.den / rate.num);
    };
    log::info(kLogTarget, "set clip audio",
              {log::field("clip_id", clip->value()),
               log::field("volume", m.volume ? fmt::format("{}", *m.volume) : std::string("unchanged")),
               log::field("fade_in_s", kept_secs(*fade_in)), log::field("fade_out_s", kept_secs(*fade_out)),
               log::field("clips", targets.size())});
    publish_projection(ctx.engine, ctx.sinks);
}

// ------------------------------------------------------------ checked outcomes

enum class BeatEdit { Detect, Clear };

void beats_and_publish(WorkerContext& ctx, const std::string& clip_text, BeatEdit edit) {
    const bool detect = edit == BeatEdit::Detect;
    // Names the request in the log when the id is bad or the outcome is unexpected; both requests
    // share every other step.
    const std::string_view word = detect ? "detect-beats" : "clear-beats";
    const auto clip = parse_clip(word, clip_text);
    if (!clip) return;
    std::vector<log::Field> fields{log::field("clip_id", clip->value())};
    // Only the chosen branch is evaluated, so exactly one command reaches the engine. `fields` is
    // copied in because two later log lines may need it.
    auto applied = detect ? apply_single(ctx, "detect beats", EditCommand::DetectBeats{*clip}, fields)
                          : apply_single(ctx, "clear beats", EditCommand::ClearBeats{*clip}, fields);
    // The order of the test matters: `*applied` may be read only once an outcome is known to
    // exist.
    if (!applied || expect_change<EditChange::Updated>(*applied, word, fields) == nullptr) return;
    log::info(kLogTarget, detect ? "detected beats" : "cleared beats", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

void duck_under_voice_and_publish(WorkerContext& ctx, const msg::DuckUnderVoice& m) {
    const auto music_id = parse_clip("duck-under-voice", m.clip_id);
    if (!music_id) return;
    const models::Timeline& timeline = project_of(ctx.engine).timeline;
    const models::Clip* music = timeline.clip(*music_id);
    const auto music_track = timeline.track_of(*music_id);
    std::vector<log::Field> fields{log::field("music_id", music_id->value())};
    // Both are needed further on: the clip for its range, and its track so that the walk can leave
    // it out.
    if (music == nullptr || !music_track) {
        log::warn(kLogTarget, "duck-under-voice ignored: unknown clip", fields);
        return;
    }
    const models::TimeRange& m_range = music->timeline;
    std::vector<models::ClipId> voice;
    for (const models::Track* track : timeline.tracks_ordered()) {
        // Voice is whatever lies on an audio track marked as a duck source. The track of the music
        // itself is left out even when marked, so the clip can serve neither as its own voice nor
        // be ducked under its neighbours.
        if (track->kind != models::TrackKind::Audio || !track->duck_source || track->id == *music_track) continue;
        for (const models::Clip* clip : track->clips_ordered()) {
            const models::TimeRange& v_range = clip->timeline;
            // The comparison below works on bare tick numbers, which mean the same time only at
            // the same rate; a clip at another rate is passed over.
            if (v_range.start.rate != m_range.start.rate) continue;
            // An empty range covers no time, yet a zero-length clip at 150 would pass the test
            // below against music from 100 to 200, so it is dropped first.
            if (v_range.duration.value <= 0 || m_range.duration.value <= 0) continue;
            // Ends are exclusive, so clips that merely touch do not overlap. With music from 100
            // to 200, a voice clip ending at 100 fails because 100 < 100 is false, while one
            // starting at 199 counts.
            if (v_range.start.value < models::end_ticks(m_range) && m_range.start.value < models::end_ticks(v_range)) {
                voice.push_back(clip->id);
            }
        }
    }
    if (voice.empty()) {
        log::warn(kLogTarget, "duck-under-voice: no voice-lane clips overlap the selected music", fields);
        return;
    }
    // Only the selected clip is ducked, not its link group. The request carries no settings, so
    // threshold, amount, attack and release are the shared constants. `voice` is moved away here
    // and is empty of meaning afterwards.
    auto applied = apply_single(ctx, "duck under voice",
                                EditCommand::Duck{std::move(voice),
                                                  {*music_id},
                                                  commands::kDuckThreshold,
                                                  commands::kDuckAmount,
                                                  commands::kDuckAttack,
                                                  commands::kDuckRelease},
                                fields);
    if (!applied || expect_change<EditChange::Updated>(*applied, "duck-under-voice", fields) == nullptr) return;
    log::info(kLogTarget, "ducked music under voice", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

void set_track_flag_and_publish(WorkerContext& ctx, const msg::SetTrackFlag& m) {
    const auto track = parse_typed_id<models::TrackId>(m.track_id);
    if (!track) {
        log::error(kLogTarget, "set-track-flag ignored: unparsable track id", {log::field("track", m.track_id)});
        return;
    }
    std::vector<log::Field> fields{log::field("track_id", track->value())};
    std::optional<EditCommand> command;
    // The flag arrives as a bare number, so the case numbers belong to the message format and must
    // not be reassigned. An unknown number leaves `command` empty and is reported below instead of
    // touching some other flag. Flag 3 marks the tracks that duck-under-voice searches.
    switch (m.flag) {
        case 0: command = EditCommand::SetTrackEnabled{*track, m.value}; break;
        case 1: command = EditCommand::SetTrackMuted{*track, m.value}; break;
        case 2: command = EditCommand::SetTrackLocked{*track, m.value}; break;
        case 3: command = EditCommand::SetTrackDuckSource{*track, m.value}; break;
        default: break;
    }
    if (!command) {
        log::error(kLogTarget, "set-track-flag ignored: unknown flag",
                   {log::field("track_id", track->value()), log::field("flag", m.flag)});
        return;
    }
    // The command is moved out of the optional, which the check above has shown to be filled.
    auto applied = apply_single(ctx, "set track flag", std::move(*command), fields);
    if (!applied || expect_change<EditChange::UpdatedTrack>(*applied, "set-track-flag", fields) == nullptr) return;
    log::info(kLogTarget, "set track flag", {log::field("track_id", track->value()), log::field("value", m.value)});
    publish_projection(ctx.engine, ctx.sinks);
}

models::CanvasAspect canvas_aspect(std::int32_t code) {
    using A = models::CanvasAspect;
    // The position in the array is the code: 0 is Auto, 2 is Ratio9x16. A new aspect has to go at
    // the end, or the codes after it would change meaning.
    static constexpr std::array kAspects{A::Auto, A::Ratio16x9, A::Ratio9x16, A::Ratio1x1, A::Ratio4x5, A::Ratio21x9};
    // Codes outside the table, such as -1 or 6, fall back to Auto without a log line. The sign is
    // tested before the cast below, where -1 would turn into a huge index.
    if (code < 0 || code >= static_cast<std::int32_t>(kAspects.size())) return A::Auto;
    return kAspects[static_cast<std::size_t>(code)];
}

void set_canvas_and_publish(WorkerContext& ctx, const msg::SetCanvas& m) {
    const models::CanvasAspect aspect = canvas_aspect(m.aspect);
    // The colour is packed as red, green, blue from the high byte down: 0x1a2b3c gives 0x1a, 0x2b
    // and 0x3c, and is logged as #1a2b3c. Bits above the lowest 24 are dropped.
    const std::array<std::uint8_t, 3> background{static_cast<std::uint8_t>((m.background >> 16) & 0xff),
                                                 static_cast<std::uint8_t>((m.background >> 8) & 0xff),
                                                 static_cast<std::uint8_t>(m.background & 0xff)};
    if (!apply_single(ctx, "set canvas", EditCommand::SetCanvas{aspect, background}, {})) return;
    log::info(
        kLogTarget, "set canvas settings",
        {log::field("aspect", models::name(aspect)),
         log::field("background", fmt::format("#{:02x}{:02x}{:02x}", background[0], background[1], background[2]))});
    publish_projection(ctx.engine, ctx.sinks);
}

std::optional<models::MarkerColor> marker_colour(std::string_view text) {
    using C = models::MarkerColor;
    // Compared with the names the models give the colours, so there is no second list of texts to
    // keep in step. A text that matches none does not stop the marker: add_marker_and_publish
    // passes the empty colour on to the engine.
    for (const C colour : {C::Teal, C::Blue, C::Purple, C::Pink, C::Red, C::Orange, C::Yellow, C::Green}) {
        if (models::name(colour) == text) return colour;
    }
    return std::nullopt;
}

void add_marker_and_publish(WorkerContext& ctx, const msg::AddMarker& m) {
    // A tick before the start is held at 0, so -5 becomes 0. The log lines show the held value,
    // not the one requested.
    const std::int64_t tick = std::max<std::int64_t>(m.tick, 0);
    std::vector<log::Field> fields{log::field("at_tick", tick)};
    auto applied = apply_single(
        ctx, "add marker",
        EditCommand::AddMarker{models::RationalTime{tick, timeline_rate(ctx.engine)}, m.name, marker_colour(m.colour)},
        fields);
    if (!applied) return;
    // The new marker's id exists only in the outcome, so the success line cannot be written
    // without this check.
    const auto* created = expect_change<EditChange::CreatedMarker>(*applied, "add-marker", fields);
    if (created == nullptr) return;
    log::info(kLogTarget, "added timeline marker",
              {log::field("id", created->id.value()), log::field("at_tick", tick)});
    publish_projection(ctx.engine, ctx.sinks);
}

void remove_marker_and_publish(WorkerContext& ctx, const msg::RemoveMarker& m) {
    // Parsed directly because parse_clip handles clip ids only; the log line therefore names the
    // marker text itself.
    const auto marker = parse_typed_id<models::MarkerId>(m.marker_id);
    if (!marker) {
        log::error(kLogTarget, "remove-marker ignored: unparsable marker id", {log::field("marker", m.marker_id)});
        return;
    }
    std::vector<log::Field> fields{log::field("marker_id", marker->value())};
    if (!apply_single(ctx, "remove marker", EditCommand::RemoveMarker{*marker}, fields)) return;
    log::info(kLogTarget, "removed timeline marker", std::move(fields));
    publish_projection(ctx.engine, ctx.sinks);
}

}  // namespace

// Every request of this family is served (true); any other is left for the
// next family of handlers.
bool serve_clip_property(WorkerContext& ctx, WorkerMsg& message) {
    // True means that the message belonged here, not that the edit succeeded: a handler that
    // logged a failure returns true as well. The comma runs the void handler and then yields the
    // bool that std::visit needs from each branch. The last lambda accepts any type, but an exact
    // match is preferred over it; a request type added without a line of its own therefore
    // compiles and is reported as not served.
    return std::visit(
        Overloaded{
            [&](msg::AddEffect& m) { return add_effect_and_publish(ctx, m), true; },
            [&](msg::RemoveEffect& m) { return remove_effect_and_publish(ctx, m), true; },
            [&](msg::SetEffectParam& m) { return set_effect_param_and_publish(ctx, m), true; },
            [&](msg::AddTransition& m) { return add_transition_and_publish(ctx, m), true; },
            [&](msg::RemoveTransition& m) { return remove_transition_and_publish(ctx, m), true; },
            [&](msg::SetTransition& m) { return set_transition_and_publish(ctx, m), true; },
            [&](msg::SetClipCrop& m) { return set_clip_crop_and_publish(ctx, m), true; },
            [&](msg::SetTransform& m) { return set_transform_and_publish(ctx, m), true; },
            [&](msg::SetGenerator& m) { return set_generator_and_publish(ctx, m), true; },
            [&](msg::SetClipAudio& m) { return set_clip_audio_and_publish(ctx, m), true; },
            [&](msg::SetClipPitch& m) { return set_clip_pitch_and_publish(ctx, m), true; },
            [&](msg::SetClipSpeed& m) { return set_clip_speed_and_publish(ctx, m), true; },
            [&](msg::SetSpeedCurve& m) { return set_speed_curve_and_publish(ctx, m.clip_id, m.curve), true; },
            [&](msg::SetSpeedCurvePoint& m) { return set_speed_curve_point_and_publish(ctx, m), true; },
            [&](msg::SetDenoise& m) { return set_denoise_and_publish(ctx, m), true; },
            [&](msg::DetectBeats& m) { return beats_and_publish(ctx, m.clip_id, BeatEdit::Detect), true; },
            [&](msg::ClearBeats& m) { return beats_and_publish(ctx, m.clip_id, BeatEdit::Clear), true; },
            [&](msg::DuckUnderVoice& m) { return duck_under_voice_and_publish(ctx, m), true; },
            [&](msg::SetTrackFlag& m) { return set_track_flag_and_publish(ctx, m), true; },
            [&](msg::SetCanvas& m) { return set_canvas_and_publish(ctx, m), true; },
            [&](msg::AddMarker& m) { return add_marker_and_publish(ctx, m), true; },
            [&](msg::RemoveMarker& m) { return remove_marker_and_publish(ctx, m), true; },
            [](auto&) { return false; },
        },
        message.value);
}

}  // namespace morvane::worker
