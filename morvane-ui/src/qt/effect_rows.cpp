/*
 * Derives the step and the reset value of an effect parameter from its minimum and maximum alone,
 * through the shared widget functions.
 */
#include "morvane/ui/qt/effect_rows.hpp"

#include "morvane/interface/widgets/effect_rows.hpp"

namespace morvane::ui::qt {

EffectRowLib::EffectRowLib(QObject* parent) : QObject(parent) {}

float EffectRowLib::param_step(float minimum, float maximum) const {
    return widgets::effect_param_step(minimum, maximum);
}

float EffectRowLib::param_reset(float minimum, float maximum) const {
    return widgets::effect_param_reset(minimum, maximum);
}

}  // namespace morvane::ui::qt
