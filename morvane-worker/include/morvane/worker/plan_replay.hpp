#pragma once
// Replaying the agent's plan on the live project. The sandbox and the live
// engine hand out different ids for what the plan creates, so each step's
// command is rewritten through the ids the earlier live steps produced.

#include "morvane/engine/engine.hpp"
#include "morvane/worker/agent/sandbox_bridge.hpp"
#include "morvane/worker/messages.hpp"
#include "morvane/worker/sink.hpp"

#include <string>
#include <vector>

namespace morvane::worker {

// All steps as one undo step, publishing after each; the first failing step
// rolls everything back and answers "step {i}/{n}: {reason}".
PlanResult agent_apply_and_publish(engine::Engine& engine, const std::vector<agent::AgentPlanStep>& plan,
                                   const WorkerSinks& sinks);

}  // namespace morvane::worker
