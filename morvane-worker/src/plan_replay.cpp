/*
 * Replays a plan already run in a sandbox against the live engine, as one undo group. Each step is
 * copied, its sandbox ids are swapped for live ones, and it is validated against the project as it
 * then stands and applied. The ids it created are recorded for the steps after it. The first
 * failure undoes the whole group and returns a text naming the step.
 */
#include "morvane/worker/plan_replay.hpp"

#include "engine_access.hpp"
#include "morvane/ai/validate.hpp"
#include "morvane/ai/wire/command.hpp"
#include "morvane/support/log.hpp"
#include "morvane/worker/edit.hpp"

#include <fmt/format.h>

namespace morvane::worker {
namespace {

namespace log = support::log;

// Sandbox id to live id, one map per kind of object. The two sides may number new objects
// differently.
struct IdMaps {
    ai::wire::IdMap clips;
    ai::wire::IdMap tracks;
    ai::wire::IdMap markers;

    // Only when the sandbox and the live engine agree on what was created.
    void record(const ai::agent::BridgeOutcome& sandbox, const engine::EditChange& live) {
        using Outcome = ai::agent::BridgeOutcome;
        if (const auto* clip = std::get_if<Outcome::CreatedClip>(&sandbox.value)) {
            if (const auto* made = live.get_if<engine::EditChange::Created>()) clips[clip->id] = made->id.value();
        } else if (const auto* track = std::get_if<Outcome::CreatedTrack>(&sandbox.value)) {
            if (const auto* made = live.get_if<engine::EditChange::CreatedTrack>()) {
                tracks[track->id] = made->id.value();
            }
        } else if (const auto* marker = std::get_if<Outcome::CreatedMarker>(&sandbox.value)) {
            if (const auto* made = live.get_if<engine::EditChange::CreatedMarker>()) {
                markers[marker->id] = made->id.value();
            }
        }
    }
};

}  // namespace

PlanResult agent_apply_and_publish(engine::Engine& engine, const std::vector<agent::AgentPlanStep>& plan,
                                   const WorkerSinks& sinks) {
    IdMaps maps;
    const std::size_t n = plan.size();
    engine.begin_group();

    // Each early return after begin_group goes through here, or the group would stay open. The
    // publish replaces the projections sent after earlier steps, whose edits are now undone.
    const auto fail = [&](std::string text) -> PlanResult {
        engine.rollback_group();
        publish_projection(engine, sinks);
        return std::unexpected(std::move(text));
    };

    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t step = i + 1;
        ai::wire::WireCommand command = plan[i].command;
        command.remap_ids(maps.clips, maps.tracks, maps.markers);

        // Validated step by step, not up front, because a step can name what an earlier one made:
        // if step 1 created clip 7 in the sandbox and 12 here, step 2's 7 already reads 12.
        auto lowered = ai::validate::validate(command, project_of(engine));
        if (!lowered) return fail(fmt::format("step {}/{}: {}", step, n, lowered.error()));

        auto applied = engine.apply(std::move(*lowered));
        if (!applied) return fail(fmt::format("step {}/{}: {}", step, n, applied.error().message()));
        const auto* edited = applied->get_if<engine::ApplyOutcome::Edited>();
        if (edited == nullptr) {
            return fail(fmt::format("step {}/{}: unexpected engine outcome {}", step, n, engine::debug(*applied)));
        }
        maps.record(plan[i].outcome, edited->change);
        publish_projection(engine, sinks);
    }

    engine.commit_group();
    log::info(kLogTarget, "agent plan applied", {log::field("steps", n)});
    publish_projection(engine, sinks);
    return {};
}

}  // namespace morvane::worker
