#pragma once
// The fixed registry of picture effects and the effect instances that clips
// carry. Effect and parameter identifiers are shared with the compositor.

#include "morvane/models/error.hpp"
#include "morvane/models/param.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morvane::models {

struct EffectParamSpec {
    std::string_view id;     // key of EffectInstance::params
    std::string_view label;  // display label
    float default_value;     // used while an instance stores nothing
    float min;               // inclusive
    float max;               // inclusive
};

struct EffectSpec {
    std::string_view id;  // stored in files, shared with the compositor
    std::string_view name;
    // A parameter's position here is its index.
    std::span<const EffectParamSpec> params;

    // The index of the parameter `param_id`, if the effect has it.
    std::optional<std::size_t> param_index(std::string_view param_id) const;
};

// The registry entry with exactly this identifier (case matters), or null.
// The result points into the immutable registry.
const EffectSpec* effect_spec(std::string_view id);

// Heterogeneous lookup, so parameters can be found by string_view.
struct ParamNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using EffectParams = std::unordered_map<std::string, ScalarParam, ParamNameHash, std::equal_to<>>;

// One effect applied to one clip. Parameters without an entry take the
// registry default. Reading a file keeps unknown effects and parameters as
// they are; only the operations below refuse them.
struct EffectInstance {
    std::string effect_id;
    EffectParams params;

    EffectInstance() = default;
    explicit EffectInstance(std::string id, EffectParams set = {}) : effect_id(std::move(id)), params(std::move(set)) {}

    // "unknown effect '{}'" when the registry does not hold the effect.
    std::expected<const EffectSpec*, ModelError> spec() const;

    // The parameter `name` at time t, its default when nothing is stored,
    // none when the effect or the parameter is unknown.
    std::optional<float> sample_param(std::string_view name, double t) const;

    // Replaces the parameter's curve by a constant. The value must be finite
    // and within the parameter's range.
    std::expected<void, ModelError> set_param_constant(std::size_t index, float value);
    // Sets one keyframe, starting from the default when nothing is stored.
    std::expected<void, ModelError> set_param_keyframe(std::size_t index, std::int64_t tick, Easing easing,
                                                       float value);
    // "no keyframe at tick {} on {}.{}" unless a keyframe at exactly `tick`
    // was removed.
    std::expected<void, ModelError> remove_param_keyframe(std::size_t index, std::int64_t tick);

    // Known effect, known parameter names, well-formed curves, values finite
    // and in range.
    std::expected<void, ModelError> validate() const;

    friend bool operator==(const EffectInstance&, const EffectInstance&) = default;
};

}  // namespace morvane::models
