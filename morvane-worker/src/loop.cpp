/*
 * The worker's message loop: serve blocks for the next message, serves it on the calling thread
 * and goes on until the channel yields no more. Frame requests and drag overrides go through
 * drain, which empties the queue and renders once at the newest tick. Other messages go to
 * dispatch, which handles some itself and passes the rest to serve_pending_handler. The context
 * carries what lasts between messages, such as the clipboard, the toggles, the export job and
 * last_tick, the tick that drain last rendered and that later rerenders reuse.
 */
#include "loop.hpp"

#include "engine_access.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/overloaded.hpp"
#include "morvane/worker/overrides.hpp"
#include "morvane/worker/plan_replay.hpp"
#include "session_handlers.hpp"

#include <fmt/format.h>

#include <variant>

namespace morvane::worker {
namespace {

namespace log = support::log;

template <std::size_t I, class T>
constexpr bool kAt = std::is_same_v<std::variant_alternative_t<I, WorkerMsg::Variant>, T>;
// serve switches on bare index numbers. Adding or reordering message types would shift them
// silently; this stops the build instead.
static_assert(kAt<0, msg::RenderFrame> && kAt<10, msg::ShapeSizeOverride> && kAt<29, msg::TransformOverride> &&
              kAt<31, msg::GeneratorOverride> && kAt<56, msg::RemoveMedia> && kAt<61, msg::AgentApplyPlan>);

using support::Overloaded;

// The override a drain holds back until the drain ends or another request
// has to be served first.
struct PendingTransform {
    std::string clip_id;
    models::ClipTransform transform;
};
struct PendingGenerator {
    std::string clip_id;
    models::Generator generator;
};
// Holds just the wanted size. The generator is worked out from the engine when the value is
// applied, so it builds on whatever requests served meanwhile have changed.
struct PendingShape {
    std::string clip_id;
    float width = 0.0f;
    float height = 0.0f;
};
using Pending = std::variant<std::monostate, PendingTransform, PendingGenerator, PendingShape>;

// Does nothing for an empty value, and leaves the override as it was when no generator can be made
// for the wanted size.
void apply_pending(WorkerContext& ctx, const Pending& pending) {
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](const PendingTransform& p) { apply_transform_override(ctx.engine, p.clip_id, p.transform); },
                   // A copy, so the pending value outlives a request served in between.
                   [&](const PendingGenerator& p) { apply_generator_override(ctx.engine, p.clip_id, p.generator); },
                   [&](const PendingShape& p) {
                       if (auto resized = shape_size_from_engine(ctx.engine, p.clip_id, p.width, p.height)) {
                           apply_generator_override(ctx.engine, p.clip_id, std::move(*resized));
                       }
                   },
               },
               pending);
}

void prefetch_ahead(WorkerContext& ctx, support::Receiver<WorkerMsg>& messages, std::int64_t tick) {
    for (std::int64_t k = 1; k <= 4; ++k) {
        // The duration is read afresh: a request served during the drain may
        // have changed it.
        const std::int64_t end = project_of(ctx.engine).timeline.duration().value;
        // The end is exclusive: with a duration of 100 and tick 97, ticks 98 and 99 are prefetched
        // and 100 stops the loop. A waiting message also stops it, so prefetching delays a new
        // request by one frame at most.
        if (tick + k >= end || messages.pending() != 0) return;
        ctx.prefetch(ctx.engine, tick + k);
    }
}

// Serves a burst of preview requests or drag updates with one render at the
// newest tick; requests of other kinds met on the way are served in order.
void drain(WorkerContext& ctx, support::Receiver<WorkerMsg>& messages, WorkerMsg first) {
    std::int64_t tick = 0;
    Pending pending;
    // Taken before the loop, as it decides at the end whether to prefetch.
    const bool frame_drain = first.get_if<msg::RenderFrame>() != nullptr;
    if (const auto* frame = first.get_if<msg::RenderFrame>()) {
        tick = frame->tick;
    } else if (const auto* transform = first.get_if<msg::TransformOverride>()) {
        tick = transform->tick;
        pending = PendingTransform{transform->clip_id, transform->transform};
    } else if (const auto* generator = first.get_if<msg::GeneratorOverride>()) {
        tick = generator->tick;
        pending = PendingGenerator{generator->clip_id, generator->generator};
    } else if (const auto* shape = first.get_if<msg::ShapeSizeOverride>()) {
        tick = shape->tick;
        pending = PendingShape{shape->clip_id, shape->width, shape->height};
    }
    // The variant's index: 0 for a frame request, 1 transform, 2 generator, 3 shape size. It is
    // kept apart because pending is emptied during the loop, yet later updates of the same kind
    // should still be held back.
    const std::size_t drain_kind = pending.index();

    // Takes only what is already queued and never waits; the first empty read ends the burst.
    for (auto next = messages.try_recv(); next; next = messages.try_recv()) {
        WorkerMsg message = std::move(*next);
        if (const auto* frame = message.get_if<msg::RenderFrame>()) {
            // Asked for faster than frames are made: only the newest is.
            if (frame_drain && frame->tick != tick) {
                log::debug(kLogTarget, "preview request superseded", {log::field("tick", tick)});
            }
            // With ticks 10, 11 and 12 queued, only 12 is rendered. In an override drain this
            // moves the final render without touching the held override.
            tick = frame->tick;
            continue;
        }
        if (const auto* transform = message.get_if<msg::TransformOverride>()) {
            if (drain_kind == 1) {
                // Replaces the held value, so of a run of drag updates only the newest reaches the
                // engine.
                pending = PendingTransform{transform->clip_id, transform->transform};
            } else {
                // This drain holds back another kind, or none, so the transform is applied at
                // once; its render is still left to the end of the drain.
                apply_transform_override(ctx.engine, transform->clip_id, transform->transform);
            }
            tick = transform->tick;
            continue;
        }
        // A generator or shape update that doesn't match the drain's kind falls through to
        // dispatch, which applies it and renders it by itself.
        if (const auto* generator = message.get_if<msg::GeneratorOverride>(); generator && drain_kind == 2) {
            pending = PendingGenerator{generator->clip_id, generator->generator};
            tick = generator->tick;
            continue;
        }
        if (const auto* shape = message.get_if<msg::ShapeSizeOverride>(); shape && drain_kind == 3) {
            pending = PendingShape{shape->clip_id, shape->width, shape->height};
            tick = shape->tick;
            continue;
        }
        // The held override came first in the queue, so it has to be in the engine before the
        // other request runs.
        apply_pending(ctx, pending);
        // Emptied so that it isn't applied again at the end: after a ClearTransformOverride, for
        // example, that would bring the cleared override back.
        pending = std::monostate{};
        dispatch(ctx, std::move(message));
    }
    apply_pending(ctx, pending);

    render_frame(ctx.engine, ctx.sinks, tick);
    // serve uses this tick for messages that need a rerender but don't go through drain.
    ctx.last_tick = tick;
    // Drag updates skip this: prefetching follows frame requests only.
    if (frame_drain) prefetch_ahead(ctx, messages, tick);
}

}  // namespace

// Serves one message without looking at the queue. The message is taken by value so that handlers
// can move out of it.
void dispatch(WorkerContext& ctx, WorkerMsg message) {
    engine::Engine& engine = ctx.engine;
    const WorkerSinks& sinks = ctx.sinks;
    // The generic overload at the end catches the types not named here; for a named type the
    // exact, non-template lambda wins.
    std::visit(
        Overloaded{
            [&](msg::RenderFrame& m) { render_frame(engine, sinks, m.tick); },
            [&](msg::TransformOverride& m) {
                apply_transform_override(engine, m.clip_id, m.transform);
                render_frame(engine, sinks, m.tick);
            },
            [&](msg::ShapeSizeOverride& m) {
                if (auto resized = shape_size_from_engine(engine, m.clip_id, m.width, m.height)) {
                    apply_generator_override(engine, m.clip_id, std::move(*resized));
                    render_frame(engine, sinks, m.tick);
                }
            },
            [&](msg::GeneratorOverride& m) {
                apply_generator_override(engine, m.clip_id, std::move(m.generator));
                render_frame(engine, sinks, m.tick);
            },
            [&](msg::SetShapeSize& m) {
                // Committed as the clip's new generator.
                if (auto resized = shape_size_from_engine(engine, m.clip_id, m.width, m.height)) {
                    // Goes round through dispatch again, so a resize is committed the same way as
                    // a SetGenerator request.
                    dispatch(ctx, msg::SetGenerator{m.clip_id, std::move(*resized)});
                }
            },
            [&](msg::FitClip& m) {
                // Copied out first, because the message is moved into the handler before the
                // render needs its tick.
                const std::int64_t tick = m.tick;
                serve_pending_handler(ctx, WorkerMsg(std::move(m)));
                render_frame(engine, sinks, tick);
            },
            [&](msg::SetTransform& m) {
                const std::int64_t tick = m.tick;
                // The live drag value has to go before the commit, or the render below would still
                // show the override instead of the committed transform.
                clear_transform_override(engine);
                serve_pending_handler(ctx, WorkerMsg(std::move(m)));
                render_frame(engine, sinks, tick);
            },
            [&](msg::ClearTransformOverride& m) {
                clear_transform_override(engine);
                render_frame(engine, sinks, m.tick);
            },
            [&](msg::ClearGeneratorOverride& m) {
                clear_generator_override(engine);
                render_frame(engine, sinks, m.tick);
            },
            [&](msg::Undo&) { step_history(ctx, HistoryStep::Undo); },
            [&](msg::Redo&) { step_history(ctx, HistoryStep::Redo); },
            [&](msg::CopyClips& m) {
                // Without a block the earlier clipboard contents stay.
                if (auto block = snapshot_block(engine, m.clip_ids)) {
                    log::info(kLogTarget, "copied clips to clipboard", {log::field("count", block->size())});
                    ctx.clipboard = std::move(*block);
                }
            },
            [&](msg::Paste& m) {
                // Covers both a clipboard never filled and one holding no clips.
                if (!ctx.clipboard || ctx.clipboard->empty()) {
                    log::info(kLogTarget, "paste ignored: clipboard empty");
                    return;
                }
                serve_pending_handler(ctx, WorkerMsg(std::move(m)));
            },
            [&](msg::SetMainTrackMagnet& m) {
                // Recorded before the handler runs, so that packing already sees the magnet on.
                // Switching it off only records the flag and moves no clips.
                ctx.magnet = m.enabled;
                log::info(kLogTarget, "main-track magnet toggled", {log::field("enabled", m.enabled)});
                // Switching it on packs the main track.
                if (m.enabled) serve_pending_handler(ctx, WorkerMsg(std::move(m)));
            },
            [&](msg::SetLinkage& m) {
                ctx.linkage = m.enabled;
                log::info(kLogTarget, "linkage toggled", {log::field("enabled", m.enabled)});
            },
            [&](msg::StartExport& m) { start_export(engine, sinks, ctx.export_job, m); },
            [&](msg::CancelExport&) {
                log::info(kLogTarget, "export cancel requested");
                // Only raises the flag; the export thread sees it at its next progress report and
                // publishes the cancelled state itself. With no job running it has no effect, as
                // start_export resets it.
                ctx.export_job.cancel->store(true);
            },
            [&](msg::AutosaveSweep&) {
                const auto swept = autosave_sweep(engine, ctx.paths.autosave_dir, ctx.autosave);
                log::debug(kLogTarget, "autosave tick swept",
                           {log::field("session", ctx.autosave.session), log::field("ok", swept.has_value())});
            },
            [&](msg::EndSession& m) {
                // Ending a session can yield a message to carry on with, which is served straight
                // away. This branch is for an EndSession met during a drain; serve handles one
                // that arrives by itself.
                if (auto next = end_session(ctx, m)) dispatch(ctx, std::move(*next));
            },
            [&](msg::SnapshotProject& m) { (void)m.reply.try_send(project_of(engine)); },
            [&](msg::AgentApplyPlan& m) { (void)m.reply.try_send(agent_apply_and_publish(engine, m.plan, sinks)); },
            [&](auto& other) { serve_pending_handler(ctx, WorkerMsg(std::move(other))); },
        },
        message.value);
}

void serve(WorkerContext& ctx, support::Receiver<WorkerMsg>& messages) {
    // Waits for a message; an empty result ends the worker's loop.
    while (auto next = messages.recv()) {
        WorkerMsg message = std::move(*next);
        switch (message.index()) {
            case 0:   // RenderFrame
            case 10:  // ShapeSizeOverride
            case 29:  // TransformOverride
            case 31:  // GeneratorOverride
                drain(ctx, messages, std::move(message));
                break;
            default: {
                // Unwrapped here instead of in dispatch, so that the rerender and prefetch checks
                // below look at the follow-on message and not at EndSession.
                if (auto* ending = std::get_if<msg::EndSession>(&message.value)) {
                    auto next = end_session(ctx, *ending);
                    // Leaves the switch, not the loop: tell_unkept_ended still runs.
                    if (!next) break;
                    message = std::move(*next);
                }
                // Both checks read the message, so they come before the dispatch that moves it
                // away.
                const bool rerender = rerenders_after(message);
                // A project just opened or restored is usually played from
                // where it shows next: its first frames are warmed up as
                // after a frame request, so they are not decoded from cold
                // while playback is already running.
                const bool loaded =
                    message.get_if<msg::OpenProject>() != nullptr || message.get_if<msg::RestoreAutosave>() != nullptr;
                dispatch(ctx, std::move(message));
                // These messages bring no tick to this render, so the one last shown by drain is
                // drawn again with the new state.
                if (rerender) render_frame(ctx.engine, ctx.sinks, ctx.last_tick);
                if (loaded) prefetch_ahead(ctx, messages, ctx.last_tick);
            }
        }
        // A tick's keep, a save or a new session may have ended the message
        // that the edits couldn't be kept.
        tell_unkept_ended(ctx);
    }
}

}  // namespace morvane::worker
