#pragma once
// The numbers behind what the timeline draws over its lanes during a
// gesture: a transition pill's width and the duration its edge drag
// proposes, and the signed change a trim tooltip shows.

#include <cstdint>
#include <string>

namespace morvane::ui::geometry {

// A transition pill spans its duration centred on the cut, but never gets
// narrower than 18 px so its label and remove button stay reachable.
float transition_pill_width(std::int32_t duration, float zoom);

// The duration a drag of a pill's right edge proposes. The pill grows on
// both sides of the cut, so moving the edge by d px changes the duration by
// 2d / zoom ticks (rounded, halves away from zero); never below 1 tick.
// Without a positive zoom the drag proposes the starting duration.
std::int32_t resized_transition_duration(double pointer_x, double press_x, double zoom, std::int32_t base_duration);

// How far a trim moved the clip's length, as the trim tooltip writes it:
// "+24", "-12", and "+0" for no change.
std::string trim_change_text(std::int32_t new_duration, std::int32_t origin_duration);

}  // namespace morvane::ui::geometry
