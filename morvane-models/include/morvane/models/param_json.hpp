#pragma once
// JSON forms of keyframed parameters.
//
// A parameter has no tag: a constant is its bare value (1.0, or [x, y] for a
// point) and a keyframed one is {"kf": [{"t": 0, "v": 1.0}, {"t": 30, "v": 0.0,
// "e": "ease_out"}]}. Keyframes also read as [t, v] or [t, v, e]; "e" is left
// out when linear. Easings are "linear", "ease_in", "ease_out", "ease_in_out"
// or {"bezier": {"points": [x1, y1, x2, y2]}}. A keyframe that a value typed
// into another property cut a segment at carries, in the keyed form only,
// the segment it plays a stretch of ("of").
//
// Any failure inside a parameter reads as the one message kParamMismatch,
// except an empty keyframe list, which is refused with "keyframed param with no
// keyframes": such a parameter cannot be sampled or edited.

#include "morvane/models/param.hpp"
#include "morvane/models/persist.hpp"

namespace morvane::models::json {

inline constexpr std::string_view kParamMismatch = "data did not match any variant of untagged enum Param";
inline constexpr std::string_view kEmptyKeyframes = "keyframed param with no keyframes";

// A point: an array of exactly two numbers.
template <>
struct Codec<Vec2> {
    static Result<Vec2> read(const Value& v);
    static void write(Writer& w, const Vec2& value);
};

template <>
struct Codec<Easing> {
    static Result<Easing> read(const Value& v);
    static void write(Writer& w, const Easing& easing);
};

// The segment a held value cut: {"from": 0, "to": 30, "from_value": 1.0,
// "to_value": 0.0, "e": "ease_in"}, "e" left out when linear.
template <class T>
struct SegmentCodec {
    static inline const auto record =
        json::record<Segment<T>>("Segment", field("from", &Segment<T>::from), field("to", &Segment<T>::to),
                                 field("from_value", &Segment<T>::from_value), field("to_value", &Segment<T>::to_value),
                                 field("e", &Segment<T>::e).or_default(Easing::linear()).skip_if([](const Easing& e) {
                                     return e.kind == Easing::Kind::Linear;
                                 }));
};

template <>
struct Codec<Segment<float>> : SegmentCodec<float> {};

template <>
struct Codec<Segment<Vec2>> : SegmentCodec<Vec2> {};

template <>
struct Codec<Keyframe<float>> {
    static Result<Keyframe<float>> read(const Value& v);
    static void write(Writer& w, const Keyframe<float>& keyframe);
};

template <>
struct Codec<Keyframe<Vec2>> {
    static Result<Keyframe<Vec2>> read(const Value& v);
    static void write(Writer& w, const Keyframe<Vec2>& keyframe);
};

template <>
struct Codec<ScalarParam> {
    static Result<ScalarParam> read(const Value& v);
    static void write(Writer& w, const ScalarParam& param);
};

template <>
struct Codec<PointParam> {
    static Result<PointParam> read(const Value& v);
    static void write(Writer& w, const PointParam& param);
};

}  // namespace morvane::models::json
