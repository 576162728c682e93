#pragma once
// JSON forms of clips.
//
// A clip is an object with its members in declaration order. "id", "content",
// "timeline", "link" (null for none) and "transform" are always written; the
// rest only when they differ from their defaults (speed num != den, reversed,
// a speed curve or volume other than the constant 1.0, a curve's source rate
// kept by a trim, preserve_pitch false,
// non-zero fades, denoise, a crop other than the whole frame, flips, effects,
// beats, the window a split or a trim opened into the whole clip). Reading
// also takes the positional form (at least the first three
// fields) and fills absent fields with their defaults.
//
// A clip whose speed or time ranges have a zero rate denominator is refused
// on reading: timing divides by these denominators; so is one whose curve
// source rate is not a positive number.
//
// Content is {"Media": {"media": 3, "source": {...}}} or {"Generated": ...};
// a transform writes "anchor_point" only when it is not the centre; a crop is
// always its four numbers "x", "y", "w", "h".

#include "morvane/models/clip.hpp"
#include "morvane/models/effects_json.hpp"
#include "morvane/models/generator_json.hpp"
#include "morvane/models/param_json.hpp"
#include "morvane/models/persist.hpp"

namespace morvane::models::json {

template <>
struct Codec<CropRect> {
    static inline const auto record =
        json::record<CropRect>("CropRect", field("x", &CropRect::x), field("y", &CropRect::y), field("w", &CropRect::w),
                               field("h", &CropRect::h));
};

// Every member may be absent and then takes its default.
template <>
struct Codec<AnimatedTransform> {
    static inline const AnimatedTransform kDefault{};
    static inline const auto record = json::record<AnimatedTransform>(
        "AnimatedTransform", field("position", &AnimatedTransform::position).or_default(kDefault.position),
        field("anchor_point", &AnimatedTransform::anchor_point)
            .or_default(kDefault.anchor_point)
            .skip_if([](const PointParam& p) {
                const Vec2* c = p.constant_value();
                return c != nullptr && *c == Vec2{0.5f, 0.5f};
            }),
        field("scale", &AnimatedTransform::scale).or_default(kDefault.scale),
        field("rotation", &AnimatedTransform::rotation).or_default(kDefault.rotation),
        field("opacity", &AnimatedTransform::opacity).or_default(kDefault.opacity));
};

// The content of the "Media" variant: keyed form only, both members required.
template <>
struct Codec<ClipSource::Media> {
    static inline const auto record = json::record<ClipSource::Media>(
        "Media", field("media", &ClipSource::Media::media), field("source", &ClipSource::Media::source));
};

// Keyed form only, all three members required.
template <>
struct Codec<ClipWindow> {
    static inline const auto record =
        json::record<ClipWindow>("ClipWindow", field("offset", &ClipWindow::offset),
                                 field("duration", &ClipWindow::duration), field("source", &ClipWindow::source));
};

template <>
struct Codec<ClipSource> {
    static Result<ClipSource> read(const Value& v);
    static void write(Writer& w, const ClipSource& source);
};

template <>
struct Codec<Clip> {
    static Result<Clip> read(const Value& v);
    static void write(Writer& w, const Clip& clip);
};

}  // namespace morvane::models::json
