/*
 * Holds the fixed table of effects with their parameters, and edits, samples and checks effect
 * instances against it. An instance stores an effect id and a map of curves keyed by parameter id;
 * a parameter without a curve takes its default from the table. The setters take a parameter
 * index, which param_at resolves through the table, and check the value before they touch the map.
 */
#include "morvane/models/effects.hpp"

#include <fmt/format.h>

#include <array>

namespace morvane::models {
namespace {

// The numbers are default, minimum and maximum, so the radius starts at 4 and may run from 0 to
// 64. The place of a parameter in its array is the index that the setters take, so reordering an
// array changes what callers' indexes mean.
constexpr std::array<EffectParamSpec, 1> kGaussianBlur = {{{"radius", "Radius", 4.0f, 0.0f, 64.0f}}};
constexpr std::array<EffectParamSpec, 1> kVignette = {{{"amount", "Amount", 0.6f, 0.0f, 1.0f}}};
constexpr std::array<EffectParamSpec, 1> kSharpen = {{{"amount", "Amount", 0.5f, 0.0f, 3.0f}}};
constexpr std::array<EffectParamSpec, 1> kPixelate = {{{"size", "Cell Size", 8.0f, 1.0f, 256.0f}}};
constexpr std::array<EffectParamSpec, 2> kGlitch = {{
    {"amount", "Amount", 0.5f, 0.0f, 1.0f},
    {"seed", "Seed", 0.0f, 0.0f, 1000.0f},
}};
constexpr std::array<EffectParamSpec, 1> kChromaticAberration = {{{"amount", "Amount", 0.4f, 0.0f, 1.0f}}};
constexpr std::array<EffectParamSpec, 2> kGrain = {{
    {"amount", "Amount", 0.3f, 0.0f, 1.0f},
    {"seed", "Seed", 0.0f, 0.0f, 1000.0f},
}};
constexpr std::array<EffectParamSpec, 2> kGlow = {{
    {"threshold", "Threshold", 0.7f, 0.0f, 1.0f},
    {"intensity", "Intensity", 0.8f, 0.0f, 4.0f},
}};
constexpr std::array<EffectParamSpec, 1> kZoomBlur = {{{"amount", "Amount", 0.5f, 0.0f, 1.0f}}};
// The mode is a continuous value like any other; the compositor rounds it.
constexpr std::array<EffectParamSpec, 1> kMirror = {{{"mode", "Mode", 0.0f, 0.0f, 3.0f}}};

// Instances refer to these entries by id with an exact match, so renaming an id makes instances
// that hold the old one fail as unknown.
constexpr std::array<EffectSpec, 10> kRegistry = {{
    {"gaussian_blur", "Gaussian Blur", kGaussianBlur},
    {"vignette", "Vignette", kVignette},
    {"sharpen", "Sharpen", kSharpen},
    {"pixelate", "Pixelate", kPixelate},
    {"glitch", "Glitch", kGlitch},
    {"chromatic_aberration", "Chromatic Aberration", kChromaticAberration},
    {"grain", "Film Grain", kGrain},
    {"glow", "Glow", kGlow},
    {"zoom_blur", "Zoom Blur", kZoomBlur},
    {"mirror", "Mirror", kMirror},
}};

ModelError unknown_effect(std::string_view id) {
    return ModelError::invalid_parameter(fmt::format("unknown effect '{}'", id));
}

// The registry entry and the parameter at `index`, or the error that names
// what is missing.
std::expected<const EffectParamSpec*, ModelError> param_at(std::string_view effect_id, std::size_t index) {
    const EffectSpec* spec = effect_spec(effect_id);
    if (spec == nullptr) return std::unexpected(unknown_effect(effect_id));
    if (index >= spec->params.size())
        return std::unexpected(
            ModelError::invalid_parameter(fmt::format("effect '{}' has no parameter at index {}", effect_id, index)));
    // The pointer leads into the constant table, so editing an instance doesn't invalidate it.
    return &spec->params[index];
}

std::expected<void, ModelError> check_range(const EffectParamSpec& param, float value) {
    return check_effect_param_range(param.id, value, param.min, param.max);
}

}  // namespace

std::optional<std::size_t> EffectSpec::param_index(std::string_view param_id) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].id == param_id) return i;
    return std::nullopt;
}

const EffectSpec* effect_spec(std::string_view id) {
    for (const EffectSpec& spec : kRegistry)
        if (spec.id == id) return &spec;
    return nullptr;
}

std::expected<const EffectSpec*, ModelError> EffectInstance::spec() const {
    const EffectSpec* found = effect_spec(effect_id);
    if (found == nullptr) return std::unexpected(unknown_effect(effect_id));
    return found;
}

// An empty result means an unknown effect or parameter, not a missing curve: glow's threshold
// without a curve gives 0.7.
std::optional<float> EffectInstance::sample_param(std::string_view name, double t) const {
    const EffectSpec* spec = effect_spec(effect_id);
    if (spec == nullptr) return std::nullopt;
    const std::optional<std::size_t> index = spec->param_index(name);
    if (!index) return std::nullopt;
    if (const auto curve = params.find(name); curve != params.end()) return curve->second.sample_at(t);
    return spec->params[*index].default_value;
}

std::expected<void, ModelError> EffectInstance::set_param_constant(std::size_t index, float value) {
    const auto param = param_at(effect_id, index);
    if (!param) return std::unexpected(param.error());
    if (auto ok = check_range(**param, value); !ok) return ok;
    // Replaces the whole curve, so keyframes set earlier are lost.
    params.insert_or_assign(std::string((*param)->id), ScalarParam(value));
    return {};
}

std::expected<void, ModelError> EffectInstance::set_param_keyframe(std::size_t index, std::int64_t tick, Easing easing,
                                                                   float value) {
    const auto param = param_at(effect_id, index);
    if (!param) return std::unexpected(param.error());
    // The value is checked before the easing.
    if (auto ok = check_range(**param, value); !ok) return ok;
    if (auto ok = easing.validate(); !ok) return ok;
    // Without a curve one is started from the default; an existing curve is kept and gains the
    // keyframe. This comes after the checks, so a refused call doesn't leave a new entry behind.
    auto [curve, inserted] = params.try_emplace(std::string((*param)->id), ScalarParam((*param)->default_value));
    curve->second.set_keyframe(tick, value, easing);
    return {};
}

std::expected<void, ModelError> EffectInstance::remove_param_keyframe(std::size_t index, std::int64_t tick) {
    const auto param = param_at(effect_id, index);
    if (!param) return std::unexpected(param.error());
    // A parameter with no curve and a curve with no keyframe at this tick give the same error. The
    // curve's entry stays in the map after a removal, so sampling goes on using it and not the
    // table's default.
    if (const auto curve = params.find((*param)->id); curve != params.end() && curve->second.remove_keyframe(tick))
        return {};
    return std::unexpected(
        ModelError::invalid_parameter(fmt::format("no keyframe at tick {} on {}.{}", tick, effect_id, (*param)->id)));
}

// Checks only the stored curves and stops at the first problem; parameters left at their default
// have no entry to check.
std::expected<void, ModelError> EffectInstance::validate() const {
    const EffectSpec* spec = effect_spec(effect_id);
    if (spec == nullptr) return std::unexpected(unknown_effect(effect_id));
    for (const auto& [key, curve] : params) {
        const std::optional<std::size_t> index = spec->param_index(key);
        if (!index)
            return std::unexpected(
                ModelError::invalid_parameter(fmt::format("effect '{}' has no parameter '{}'", effect_id, key)));
        // The shape of the curve is checked before its values, so an error in shape is reported
        // first.
        if (auto ok = curve.validate_shape(); !ok) return ok;
        const EffectParamSpec& param = spec->params[*index];
        // The range applies to the values that the curve holds, so one keyframe of 1.5 on
        // vignette's amount, which ends at 1, fails the whole instance.
        if (auto ok = curve.for_each_value([&](float value) { return check_range(param, value); }); !ok) return ok;
    }
    return {};
}

}  // namespace morvane::models
