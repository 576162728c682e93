/*
 * Turns the UI's keyframe requests into engine edit commands. serve_keyframe picks the handler by
 * message type; each handler parses the clip id, applies its edits and, only when they succeed,
 * publishes the new projection to the sinks. Ticks in messages count along the timeline, not from
 * the clip's start. The two requests that act on a whole tick first collect the clip's transform
 * keyframes there, then edit them one by one inside an engine group, which is rolled back at the
 * first failure so that no partial change stays.
 */
#include "engine_access.hpp"
#include "morvane/support/log.hpp"
#include "session_handlers.hpp"

#include <fmt/format.h>

#include <string_view>
#include <variant>

namespace morvane::worker {
namespace {

namespace log = support::log;
using commands::EditCommand;

// The operation name only labels the log line. An empty result has already been logged, so callers
// just return.
std::optional<models::ClipId> parse_clip(std::string_view operation, const std::string& text) {
    auto clip = parse_typed_id<models::ClipId>(text);
    if (!clip)
        log::error(kLogTarget, fmt::format("{} ignored: unparsable clip id", operation), {log::field("clip", text)});
    return clip;
}

// The instant of a timeline tick at the rate the project has now.
models::RationalTime at_tick(const engine::Engine& engine, std::int64_t tick) {
    // The rate is read at the time of the call, so a tick means the same instant as on the current
    // timeline: at 30 frames per second, tick 45 is 1.5 seconds.
    return models::RationalTime{tick, project_of(engine).timeline.frame_rate};
}

void set_param_keyframe_and_publish(WorkerContext& ctx, const msg::SetParamKeyframe& m) {
    const auto clip = parse_clip("set-param-keyframe", m.clip_id);
    if (!clip) return;
    const std::string param = models::debug(m.param);
    auto applied = apply_edit(
        ctx.engine, EditCommand::SetParamKeyframe{*clip, m.param, at_tick(ctx.engine, m.tick), m.value, m.easing});
    // A refused edit is logged and nothing is published, so the UI keeps the projection it has.
    if (!applied) {
        log::error(kLogTarget, fmt::format("set param keyframe failed: {}", applied.error()),
                   {log::field("clip_id", clip->value()), log::field("param", param)});
        return;
    }
    log::info(kLogTarget, "set param keyframe",
              {log::field("clip_id", clip->value()), log::field("param", param), log::field("tick", m.tick)});
    publish_projection(ctx.engine, ctx.sinks);
}

void remove_param_keyframe_and_publish(WorkerContext& ctx, const msg::RemoveParamKeyframe& m) {
    const auto clip = parse_clip("remove-param-keyframe", m.clip_id);
    if (!clip) return;
    const std::string param = models::debug(m.param);
    // The tick is passed as a timeline instant here, without subtracting the clip's start as
    // transform_keyframes does for its lookup.
    auto applied =
        apply_edit(ctx.engine, EditCommand::RemoveParamKeyframe{*clip, m.param, at_tick(ctx.engine, m.tick)});
    if (!applied) {
        log::error(kLogTarget, fmt::format("remove param keyframe failed: {}", applied.error()),
                   {log::field("clip_id", clip->value()), log::field("param", param)});
        return;
    }
    log::info(kLogTarget, "removed param keyframe",
              {log::field("clip_id", clip->value()), log::field("param", param), log::field("tick", m.tick)});
    publish_projection(ctx.engine, ctx.sinks);
}

// The transform keyframes of the clip at a timeline tick; none when the
// clip is not on the timeline (logged under `operation`).
std::optional<std::vector<KeyframeAtTick>> transform_keyframes(const engine::Engine& engine, std::string_view operation,
                                                               models::ClipId clip_id, std::int64_t tick) {
    // Borrowed from the project, so it is used before any edit and not kept. The keyframes are
    // returned by value, which lets callers edit the clip while looping over them.
    const models::Clip* clip = project_of(engine).clip(clip_id);
    if (clip == nullptr) {
        log::error(kLogTarget, fmt::format("{} ignored: clip not on the timeline", operation),
                   {log::field("clip_id", clip_id.value())});
        // Distinct from an empty list, which means the clip exists but has no transform keyframe
        // at that tick. Callers log that case themselves.
        return std::nullopt;
    }
    // Keyframes are looked up relative to the clip's start: for a clip starting at tick 100,
    // timeline tick 120 is looked up at 20.
    return keyframes_at(clip->transform, tick - clip->timeline.start.value);
}

void retime_keyframes_and_publish(WorkerContext& ctx, const msg::RetimeKeyframes& m) {
    const auto clip = parse_clip("retime-keyframes", m.clip_id);
    // A move onto the same tick changes nothing, so it ends here without an edit, a log line or a
    // publish.
    if (!clip || m.from_tick == m.to_tick) return;
    const auto entries = transform_keyframes(ctx.engine, "retime-keyframes", *clip, m.from_tick);
    if (!entries) return;
    if (entries->empty()) {
        log::error(kLogTarget, "retime-keyframes ignored: no keyframes at tick",
                   {log::field("clip_id", clip->value()), log::field("from_tick", m.from_tick)});
        return;
    }
    engine::Engine& engine = ctx.engine;
    // From here each way out has to close the group: commit after the last entry, rollback on
    // either failure.
    engine.begin_group();
    for (const KeyframeAtTick& entry : *entries) {
        // Removing first lets the moved keyframe replace one already at the
        // target tick.
        if (auto removed =
                apply_edit(engine, EditCommand::RemoveParamKeyframe{*clip, entry.param, at_tick(engine, m.from_tick)});
            !removed) {
            log::error(kLogTarget, fmt::format("retime keyframes failed removing: {}", removed.error()),
                       {log::field("clip_id", clip->value()), log::field("param", models::debug(entry.param))});
            // Also takes back the entries moved before this one, so the keyframes of one tick move
            // together or not at all.
            engine.rollback_group();
            return;
        }
        if (auto set = apply_edit(engine, EditCommand::SetParamKeyframe{*clip, entry.param, at_tick(engine, m.to_tick),
                                                                        entry.value, entry.easing});
            !set) {
            log::error(kLogTarget, fmt::format("retime keyframes failed setting: {}", set.error()),
                       {log::field("clip_id", clip->value()), log::field("param", models::debug(entry.param))});
            // Here the removal just above has already gone through; without the rollback this
            // parameter's keyframe would be lost.
            engine.rollback_group();
            return;
        }
    }
    // Reached only when each entry was both removed and set again with its own value and easing.
    // Publishing waits until after this, so the UI isn't shown a half-moved set.
    engine.commit_group();
    log::info(
        kLogTarget, "retimed keyframes",
        {log::field("clip_id", clip->value()), log::field("from_tick", m.from_tick), log::field("to_tick", m.to_tick)});
    publish_projection(engine, ctx.sinks);
}

void remove_keyframes_at_and_publish(WorkerContext& ctx, const msg::RemoveKeyframesAt& m) {
    const auto clip = parse_clip("remove-keyframes", m.clip_id);
    if (!clip) return;
    const auto entries = transform_keyframes(ctx.engine, "remove-keyframes", *clip, m.tick);
    if (!entries) return;
    if (entries->empty()) {
        log::error(kLogTarget, "remove-keyframes ignored: no keyframes at tick",
                   {log::field("clip_id", clip->value()), log::field("tick", m.tick)});
        return;
    }
    engine::Engine& engine = ctx.engine;
    // Grouped as in the retime handler: if the second of three removals fails, the first is
    // restored too.
    engine.begin_group();
    for (const KeyframeAtTick& entry : *entries) {
        if (auto removed =
                apply_edit(engine, EditCommand::RemoveParamKeyframe{*clip, entry.param, at_tick(engine, m.tick)});
            !removed) {
            log::error(kLogTarget, fmt::format("remove keyframes failed: {}", removed.error()),
                       {log::field("clip_id", clip->value()), log::field("param", models::debug(entry.param))});
            engine.rollback_group();
            return;
        }
    }
    engine.commit_group();
    log::info(kLogTarget, "removed keyframes at tick",
              {log::field("clip_id", clip->value()), log::field("tick", m.tick)});
    publish_projection(engine, ctx.sinks);
}

}  // namespace

// Returns whether the message was a keyframe request, not whether it succeeded: a request with a
// bad clip id or a failed edit is still served and gives true. On false the message is untouched
// and can be offered elsewhere.
bool serve_keyframe(WorkerContext& ctx, WorkerMsg& message) {
    if (auto* m = std::get_if<msg::SetParamKeyframe>(&message.value)) {
        set_param_keyframe_and_publish(ctx, *m);
    } else if (auto* m = std::get_if<msg::RemoveParamKeyframe>(&message.value)) {
        remove_param_keyframe_and_publish(ctx, *m);
    } else if (auto* m = std::get_if<msg::RetimeKeyframes>(&message.value)) {
        retime_keyframes_and_publish(ctx, *m);
    } else if (auto* m = std::get_if<msg::RemoveKeyframesAt>(&message.value)) {
        remove_keyframes_at_and_publish(ctx, *m);
    } else {
        return false;
    }
    return true;
}

}  // namespace morvane::worker
