#pragma once
// The tools offered to the language model: the 38 edit tools, each with the
// JSON Schema (draft 2020-12) of its argument record, and the read-only
// `describe_project`, which the prompt loop answers itself and appends last.

#include "morvane/ai/wire/tool.hpp"

#include <vector>

namespace morvane::ai::wire {

// The edit tools in catalogue order, schemas built afresh on every call.
std::vector<ToolSpec> tool_specs();

// `describe_project`: no arguments, so its schema is a bare empty object.
ToolSpec describe_project_spec();

}  // namespace morvane::ai::wire
