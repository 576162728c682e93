"""A saved project's clips and what each plays at its own ticks, for the
whole-program tests that read a saved project's sound: the eased volume and
the fade ramps."""

import json
import sys


# The clips of the project saved at path, in timeline order.
def saved_clips(path):
    project = json.load(open(path))
    return sorted((clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]),
                  key=lambda c: c["timeline"]["start"]["value"])

# Each clip's (start, length) in ticks.
def spans(clips):
    return [(c["timeline"]["start"]["value"], c["timeline"]["duration"]["value"]) for c in clips]

# Prints the first 20 faults and fails the check if there is any.
def fail_on(faults):
    for fault in faults[:20]:
        print(fault)
    if faults:
        sys.exit(1)

# The eased progress at u: the fixed curves, or a cubic Bezier from (0, 0) to
# (1, 1) read as y at x.
def ease(e, u):
    if e in (None, "linear"):
        return u
    if e == "ease_in":
        return u * u
    if e == "ease_out":
        return u * (2 - u)
    if e == "ease_in_out":
        return u * u * (3 - 2 * u)
    x1, y1, x2, y2 = e["bezier"]["points"]
    coord = lambda s, a, b: 3 * (1 - s) ** 2 * s * a + 3 * (1 - s) * s * s * b + s ** 3
    lo, hi = 0.0, 1.0
    for _ in range(60):
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if coord(mid, x1, x2) < u else (lo, mid)
    return coord((lo + hi) / 2, y1, y2)

def volume_at(param, t):
    if not isinstance(param, dict):
        return param
    kf = param["kf"]
    if t <= kf[0]["t"]:
        return kf[0]["v"]
    for a, b in zip(kf, kf[1:]):
        if t <= b["t"]:
            return a["v"] + (b["v"] - a["v"]) * ease(a.get("e"), (t - a["t"]) / (b["t"] - a["t"]))
    return kf[-1]["v"]

# The gain of a clip at its own tick t (fractions allowed): the volume times
# the linear fade-in and fade-out ramps, the fade-in's begun fade_in_before
# ticks before the clip, the fade-out's ending fade_out_after after it.
def gain(clip, t):
    length = clip["timeline"]["duration"]["value"]
    g = volume_at(clip.get("volume", 1.0), t)
    fade_in, fade_out = clip.get("fade_in", 0), clip.get("fade_out", 0)
    into = t + clip.get("fade_in_before", 0)
    remaining = length - t + clip.get("fade_out_after", 0)
    if fade_in >= 1 and into < fade_in:
        g *= max(into, 0) / fade_in
    if fade_out >= 1 and remaining < fade_out:
        g *= max(remaining, 0) / fade_out
    return g
