#pragma once
// The timeline ruler's marks for the visible stretch at the current zoom.

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::ui {

// One mark of the ruler.
struct RulerTick {
    std::string label;  // a major mark's label; empty for minor marks
    float x = 0.0f;     // pixels from the ruler's left edge
    bool major = false;

    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// The ruler's marks, left to right, from 60 pixels before the visible area to
// 60 pixels after it; none before tick 0 and at most 2048. `origin_x` is the
// pixel position of tick 0 from the ruler's left edge (negative when
// scrolled). Labelled marks are at least 90 pixels apart and fall on whole
// frames within a second or on whole seconds; minor marks divide them evenly
// when at least 13 pixels apart. Empty for a width, zoom or rate part that is
// not positive, and for one that is not finite.
std::vector<RulerTick> ticks_model(float origin_x, float width, float px_per_tick, std::int32_t rate_num,
                                   std::int32_t rate_den);

}  // namespace morvane::ui::geometry
