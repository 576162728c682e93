#pragma once
// The texts the agent writes itself: the system message of every prompt
// (fixed working rules followed by the current state as JSON) and the
// one-line, past-tense description of each edit that went through, which the
// model reads back after "ok: " and the user sees in the transcript. Pure
// functions of their arguments.

#include "morvane/ai/agent/bridge.hpp"
#include "morvane/ai/describe.hpp"
#include "morvane/ai/wire/command.hpp"
#include "morvane/ai/wire/records.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::ai::agent {

// The fixed rules the model works under; the state follows right after the
// final line feed.
extern const std::string_view system_rules;

// The rules, then {"editor": ..., "project": ...} written compactly.
std::string system_prompt(const describe::ProjectSummary& project, const describe::EditorContext& editor);

// The line for an edit made with `command`. With an outcome that created an
// object, the line ends naming the new object's id; a dry run passes none.
std::string describe_action(const wire::WireCommand& command, const std::optional<BridgeOutcome>& outcome);

// What a generator draws: "text 'Hi'", "solid #000000ff",
// "#ff0000ff ellipse 200×100 ref px".
std::string generator_phrase(const wire::WireGenerator& generator);

// A parameter's new value as the descriptions write it; "?" when the value
// the parameter needs was not given.
std::string param_value_phrase(wire::WireClipParam param, std::optional<double> value,
                               const std::optional<std::array<double, 2>>& position);

}  // namespace morvane::ai::agent
