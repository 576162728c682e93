#pragma once
// Value checks shared by the operations that store a generator.

#include "morvane/models/error.hpp"
#include "morvane/models/generator.hpp"

#include <cmath>
#include <expected>
#include <initializer_list>
#include <variant>

namespace morvane::models::edit_detail {

// A generator's sizes, spacings and stroke, background and shadow values
// must be finite: the project writer refuses anything else, so storing one
// would make the project unsaveable.
inline std::expected<void, ModelError> check_generator_values(const Generator& generator) {
    auto all_finite = [](std::initializer_list<float> values) {
        for (float v : values)
            if (!std::isfinite(v)) return false;
        return true;
    };
    bool ok = true;
    if (const auto* text = generator.get_if<Generator::Text>()) {
        const TextStyle& s = text->style;
        ok = all_finite({s.size, s.letter_spacing, s.line_spacing});
        if (s.stroke) ok = ok && all_finite({s.stroke->width});
        if (s.background) ok = ok && all_finite({s.background->radius});
        if (s.shadow) ok = ok && all_finite({s.shadow->blur, s.shadow->distance});
    } else if (const auto* shape = generator.get_if<Generator::Shape>()) {
        ok = all_finite({shape->width, shape->height});
    }
    if (!ok) return std::unexpected(ModelError::invalid_parameter("generator: non-finite value"));
    return {};
}

}  // namespace morvane::models::edit_detail
