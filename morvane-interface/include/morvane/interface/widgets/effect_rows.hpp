#pragma once
// The numbers of an effect's parameter rows in the inspector, free of Qt:
// the slider's step and the value its reset gesture commits.

namespace morvane::ui::widgets {

// The smallest step a parameter slider moves by.
inline constexpr float kEffectParamMinStep = 0.001f;

// The step of a parameter slider: a two-hundredth of the range, computed in
// double precision and kept in single precision, never below
// kEffectParamMinStep (so an empty or inverted range still moves).
float effect_param_step(float minimum, float maximum);

// What resetting a parameter row commits: zero brought into the range. An
// inverted range gives its minimum.
float effect_param_reset(float minimum, float maximum);

}  // namespace morvane::ui::widgets
