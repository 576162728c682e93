#pragma once
// Cutting a clip's fades: a fade is cut like any keyframed value, so each
// part of a split keeps the gain every instant had (its fades times its
// volume envelope), and no clip is left holding a fade longer than itself.

#include "morvane/models/clip.hpp"

#include <cstdint>

namespace morvane::models::edit_detail {

// Gives `part`, the clip-relative stretch [from, to) of `whole`, fades that
// fit inside it and a volume envelope that together play the gain `whole`
// had over that stretch. `part` holds the keyframes of `whole` already cut to
// its own axis (tick 0 at `from`). A part starting at the clip's start keeps
// the share of the fade-in that falls in it as a fade of that length, the
// envelope scaled to the level the fade reached; a part ending at the clip's
// end keeps the fade-out alike; a fade whose edge the part does not hold
// becomes a ramp of the envelope, keyframed closely enough that the gain
// stays within about a thousandth of the clip's.
void cut_fades(const Clip& whole, Clip& part, std::int64_t from, std::int64_t to);

// A clip left shorter than one of its fades (a trim) keeps the sound of
// that fade at its edge: the fade is shortened to the clip, the envelope
// scaled by the level the fade reaches at the other edge and, past that
// edge, ramped as the rest of the fade was, so a trim taken back out plays
// the whole fade again.
void fit_fades(Clip& clip);

}  // namespace morvane::models::edit_detail
