#pragma once
// The bridge through which the agent's prompt loop reads and edits the agent
// worker's sandbox engine. Every edit the model asks for is validated against
// the sandbox project, applied there, and, when the engine accepts it,
// recorded as a plan step that keeps the command exactly as the model wrote
// it. The plan is later replayed on the live project, where the creating
// steps tell which live id stands for which sandbox id.
//
// A bridge lives for one prompt on the agent thread; it touches only the
// sandbox, which no other thread sees.

#include "morvane/ai/agent/bridge.hpp"
#include "morvane/ai/describe.hpp"
#include "morvane/ai/wire/command.hpp"
#include "morvane/engine/action/outcome.hpp"
#include "morvane/engine/engine.hpp"

#include <expected>
#include <string>
#include <vector>

namespace morvane::worker::agent {

using ai::agent::BridgeOutcome;

// One accepted edit of a plan.
struct AgentPlanStep {
    // What the edit created in the sandbox (with the sandbox id), or Other.
    BridgeOutcome outcome;
    // The command as it was accepted, still naming sandbox ids.
    ai::wire::WireCommand command;

    bool operator==(const AgentPlanStep&) const = default;
};

// CreatedClip, CreatedTrack or CreatedMarker with the new id for the
// creating changes; Other for every other change.
BridgeOutcome bridge_outcome(const engine::EditChange& change);

class SandboxBridge final : public ai::agent::EngineBridge {
public:
    // Both are borrowed for one run: the sandbox engine and the plan the
    // accepted edits are appended to.
    SandboxBridge(engine::Engine& sandbox, std::vector<AgentPlanStep>& plan) : sandbox_(sandbox), plan_(plan) {}
    SandboxBridge(const SandboxBridge&) = delete;
    SandboxBridge& operator=(const SandboxBridge&) = delete;

    ai::describe::ProjectSummary summary() override;

    // Validates, applies and records a step. A rejection is the validator's
    // text unchanged, an engine failure its display text; neither adds a
    // step.
    std::expected<BridgeOutcome, std::string> apply(const ai::wire::WireCommand& command) override;

    // Validation only: neither the sandbox nor the plan changes.
    std::expected<void, std::string> check(const ai::wire::WireCommand& command) override;

    void begin_group() override;
    void end_group() override;
    void rollback_group() override;

private:
    engine::Engine& sandbox_;
    std::vector<AgentPlanStep>& plan_;
};

}  // namespace morvane::worker::agent
