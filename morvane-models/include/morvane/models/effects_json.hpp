#pragma once
// JSON form of an effect instance: {"effect_id": "glow", "params":
// [["intensity", 1.5], ["threshold", 0.6]]}, "params" sorted by name and left
// out when empty; also read as [effect_id] or [effect_id, params]. Reading
// accepts any effect and parameter names; only the instance's operations
// consult the registry.

#include "morvane/models/effects.hpp"
#include "morvane/models/pair_map.hpp"
#include "morvane/models/param_json.hpp"
#include "morvane/models/persist.hpp"

namespace morvane::models::json {

template <>
struct Codec<EffectInstance> {
    static inline const auto record =
        json::record<EffectInstance>("EffectInstance", field("effect_id", &EffectInstance::effect_id),
                                     field("params", &EffectInstance::params).or_default().skip_if_empty());
};

}  // namespace morvane::models::json
