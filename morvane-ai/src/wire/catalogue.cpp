// The tool catalogue: the 38 edit tools in the order of the command variants,
// each with the schema generated from its record's description, and the
// read-only describe_project.

#include "morvane/ai/wire/catalogue.hpp"

#include "morvane/ai/wire/command.hpp"
#include "wire/description.hpp"
#include "wire/schema.hpp"

#include <string>
#include <utility>
#include <variant>

namespace morvane::ai::wire {

namespace {

using Commands = decltype(WireCommand::value);

template <std::size_t... I>
std::vector<ToolSpec> edit_tools(std::index_sequence<I...>) {
    std::vector<ToolSpec> specs;
    specs.reserve(sizeof...(I));
    (
        [&] {
            using R = std::variant_alternative_t<I, Commands>;
            specs.push_back(ToolSpec{std::string(desc::Record<R>::tool), std::string(desc::tool_summary<R>()),
                                     schema::root_schema<R>()});
        }(),
        ...);
    return specs;
}

}  // namespace

std::vector<ToolSpec> tool_specs() { return edit_tools(std::make_index_sequence<std::variant_size_v<Commands>>{}); }

ToolSpec describe_project_spec() {
    return ToolSpec{"describe_project",
                    "Get the current state of the project: tracks, clips with ids and times in seconds, the media "
                    "pool, and the user's selection and playhead. Call this whenever you are unsure about ids or "
                    "timing.",
                    nlohmann::json{{"type", "object"}, {"properties", nlohmann::json::object()}}};
}

}  // namespace morvane::ai::wire
