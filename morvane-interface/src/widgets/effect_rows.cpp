/*
 * Derives an effect parameter's step, a 200th of its range with a lower limit, and its reset
 * value.
 */
#include "morvane/interface/widgets/effect_rows.hpp"

#include <algorithm>

namespace morvane::ui::widgets {

float effect_param_step(float minimum, float maximum) {
    const auto step = static_cast<float>((static_cast<double>(maximum) - static_cast<double>(minimum)) / 200.0);
    return std::max(step, kEffectParamMinStep);
}

// A range of 5 to 10 resets to 5.
float effect_param_reset(float minimum, float maximum) { return std::max(minimum, std::min(maximum, 0.0f)); }

}  // namespace morvane::ui::widgets
