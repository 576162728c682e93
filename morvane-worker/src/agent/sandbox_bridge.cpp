/*
 * Tries the agent's commands on a sandbox engine and records those that succeed as plan steps.
 * Applying lowers a wire command against the sandbox's current project, runs it, and appends it
 * with its outcome to the plan. Each command is validated against what earlier ones left behind,
 * so the order of calls matters.
 */
#include "morvane/worker/agent/sandbox_bridge.hpp"

#include "morvane/ai/validate.hpp"

#include <utility>

namespace morvane::worker::agent {

// A change that creates no clip, track or marker becomes Other, so a step carries an id just when
// it made something later steps can name.
BridgeOutcome bridge_outcome(const engine::EditChange& change) {
    using C = engine::EditChange;
    if (const auto* created = change.get_if<C::Created>()) {
        return BridgeOutcome{BridgeOutcome::CreatedClip{created->id.value()}};
    }
    if (const auto* created = change.get_if<C::CreatedTrack>()) {
        return BridgeOutcome{BridgeOutcome::CreatedTrack{created->id.value()}};
    }
    if (const auto* created = change.get_if<C::CreatedMarker>()) {
        return BridgeOutcome{BridgeOutcome::CreatedMarker{created->id.value()}};
    }
    return BridgeOutcome{BridgeOutcome::Other{}};
}

ai::describe::ProjectSummary SandboxBridge::summary() { return ai::describe::summarize(sandbox_.project()); }

std::expected<BridgeOutcome, std::string> SandboxBridge::apply(const ai::wire::WireCommand& command) {
    auto lowered = ai::validate::validate(command, sandbox_.project());
    if (!lowered) {
        return std::unexpected(std::move(lowered.error()));
    }
    auto applied = sandbox_.apply(std::move(*lowered));
    if (!applied) {
        return std::unexpected(applied.error().message());
    }
    // Edit commands only ever report an edit; anything else means the
    // validator and the engine disagree about what the command was, and
    // recording it would replay something else on the live project.
    const auto* edited = applied->get_if<engine::ApplyOutcome::Edited>();
    if (edited == nullptr) {
        return std::unexpected("unexpected engine outcome: " + engine::debug(*applied));
    }
    BridgeOutcome outcome = bridge_outcome(edited->change);
    // The wire command is kept, not the lowered one, because replay has to rewrite the sandbox ids
    // inside it.
    plan_.push_back(AgentPlanStep{outcome, command});
    return outcome;
}

// Validates as apply does but drops the lowered command, so sandbox and plan stay unchanged.
std::expected<void, std::string> SandboxBridge::check(const ai::wire::WireCommand& command) {
    auto lowered = ai::validate::validate(command, sandbox_.project());
    if (!lowered) {
        return std::unexpected(std::move(lowered.error()));
    }
    return {};
}

void SandboxBridge::begin_group() { sandbox_.begin_group(); }

void SandboxBridge::end_group() { sandbox_.commit_group(); }

void SandboxBridge::rollback_group() { sandbox_.rollback_group(); }

}  // namespace morvane::worker::agent
