// Tool calls to commands and the id remapping of a replayed plan, both driven
// by the record descriptions.

#include "morvane/ai/wire/command.hpp"

#include "wire/description.hpp"
#include "wire/fields.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <type_traits>
#include <utility>

namespace morvane::ai::wire {

namespace {

using Commands = decltype(WireCommand::value);
// Sizes the name and decoder tables below. Slot i of both stands for alternative i of the variant,
// so reordering the alternatives moves both tables with it.
constexpr std::size_t command_count = std::variant_size_v<Commands>;

// Expands to one check per alternative, joined by a fold, so a single malformed record makes the
// whole result false and stops the build.
template <std::size_t... I>
consteval bool all_well_formed(std::index_sequence<I...>) {
    return (desc::well_formed<std::variant_alternative_t<I, Commands>>() && ...);
}
// Adding or removing a command fails here until the number is changed by hand.
static_assert(command_count == 38);
static_assert(all_well_formed(std::make_index_sequence<command_count>{}));
static_assert(desc::well_formed<WireGenerator::Text>() && desc::well_formed<WireGenerator::Solid>() &&
              desc::well_formed<WireGenerator::Shape>());

template <std::size_t... I>
constexpr std::array<std::string_view, command_count> tool_names(std::index_sequence<I...>) {
    return {desc::Record<std::variant_alternative_t<I, Commands>>::tool...};
}
constexpr auto names = tool_names(std::make_index_sequence<command_count>{});

// Only these two tools take the tagged generator, which models most often get
// wrong; their failures carry an example of the expected form.
constexpr std::string_view generator_hint =
    " ('generator' must be a tagged object: {\"type\": \"text\", \"content\": \"Hello\"} or {\"type\": \"solid\", "
    "\"rgba\": [0, 0, 0, 255]} or {\"type\": \"shape\", \"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]})";

using Decoder = std::expected<WireCommand, DecodeError> (*)(nlohmann::json);

// One instantiation per alternative, all with the same signature so that they fit in one table.
// The record is placed by index, not by type, so the result holds exactly the alternative whose
// name matched.
template <std::size_t I>
std::expected<WireCommand, DecodeError> decode_command(nlohmann::json arguments) {
    using R = std::variant_alternative_t<I, Commands>;
    auto record = decode<R>(std::move(arguments));
    if (!record) {
        return std::unexpected(std::move(record.error()));
    }
    return WireCommand{Commands{std::in_place_index<I>, std::move(*record)}};
}

template <std::size_t... I>
constexpr std::array<Decoder, command_count> decoders(std::index_sequence<I...>) {
    return {&decode_command<I>...};
}

// A null result means the id is left as it is: media ids and plain numbers go through no map.
const IdMap* map_of(desc::IdKind kind, const IdMap& clips, const IdMap& tracks, const IdMap& markers) {
    switch (kind) {
        case desc::IdKind::Clip: return &clips;
        case desc::IdKind::Track: return &tracks;
        case desc::IdKind::Marker: return &markers;
        case desc::IdKind::Media:
        case desc::IdKind::None: return nullptr;
    }
    return nullptr;
}

// Each id is looked up once, so with 3 mapped to 7 and 7 mapped to 9, a 3 becomes 7, not 9. An id
// with no entry keeps its value.
void remap(std::uint64_t& id, const IdMap& map) {
    if (const auto found = map.find(id); found != map.end()) {
        id = found->second;
    }
}

}  // namespace

std::string ToolCallError::message() const {
    if (const auto* unknown = std::get_if<UnknownTool>(&value)) {
        return fmt::format("unknown tool '{}'; available tools: {}", unknown->name, fmt::join(names, ", "));
    }
    const auto& invalid = std::get<InvalidArguments>(value);
    // The error carries the tool only as text, so the two generator tools are recognised by
    // comparing names.
    const bool takes_generator =
        invalid.tool == desc::Record<AddGenerated>::tool || invalid.tool == desc::Record<SetGenerator>::tool;
    return fmt::format("invalid arguments for {}: {}{}", invalid.tool, invalid.error.message(),
                       takes_generator ? generator_hint : std::string_view{});
}

// Matches the name exactly against the table. The arguments are moved only in the matching slot,
// which returns on success and failure alike, so they cannot be moved twice.
std::expected<WireCommand, ToolCallError> WireCommand::from_tool_call(std::string_view name, nlohmann::json arguments) {
    static constexpr auto decode_by_index = decoders(std::make_index_sequence<command_count>{});
    for (std::size_t i = 0; i < command_count; ++i) {
        if (names[i] != name) {
            continue;
        }
        auto command = decode_by_index[i](std::move(arguments));
        if (!command) {
            return std::unexpected(
                ToolCallError{ToolCallError::InvalidArguments{std::string(name), std::move(command.error())}});
        }
        return std::move(*command);
    }
    return std::unexpected(ToolCallError{ToolCallError::UnknownTool{std::string(name)}});
}

// Rewrites the ids of the record held now, in place. The member type picks the branch at compile
// time: a plain integer is remapped alone, a list element by element, and other types, an optional
// id included, are passed over. Running it twice with the same maps could map an already mapped id
// again.
void WireCommand::remap_ids(const IdMap& clips, const IdMap& tracks, const IdMap& markers) {
    std::visit(
        [&]<class R>(R& record) {
            desc::each_field<R>([&](const auto& f, auto) {
                using Member = desc::MemberOf<decltype(f)>;
                if constexpr (std::is_same_v<Member, std::uint64_t>) {
                    if (const IdMap* map = map_of(f.id, clips, tracks, markers)) {
                        remap(record.*(f.member), *map);
                    }
                } else if constexpr (std::is_same_v<Member, std::vector<std::uint64_t>>) {
                    if (const IdMap* map = map_of(f.id, clips, tracks, markers)) {
                        for (std::uint64_t& id : record.*(f.member)) {
                            remap(id, *map);
                        }
                    }
                }
                return true;
            });
        },
        value);
}

}  // namespace morvane::ai::wire
