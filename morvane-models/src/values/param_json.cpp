/*
 * Converts points, easings, keyframes and whole params to and from JSON. A param carries no tag:
 * it is either a bare constant or an object whose "kf" key holds the keyframes, and read_param and
 * write_param handle both forms for float and Vec2. Keyframes go through a record that describes
 * their fields, which in turn uses the easing codec, and a bezier easing uses a record of its own
 * for the control points. The inner readers return specific errors, but read_param replaces them
 * with one general mismatch message.
 */
#include "morvane/models/param_json.hpp"

#include <array>

namespace morvane::models::json {
namespace {

// The control points [x1, y1, x2, y2], with a JSON form of their own below.
struct Points {
    std::array<float, 4> values{};
};

// Indexed by the numeric value of Easing::Kind in both directions, so the order must match the
// enumerators. Reordering either one alone would silently turn one curve into another.
constexpr std::array<std::string_view, 5> kEasingNames = {"linear", "ease_in", "ease_out", "ease_in_out", "bezier"};

// The control points: an array of exactly four numbers.
Result<Points> read_points(const Value& v) {
    constexpr std::string_view kExpected = "an array of length 4";
    if (!v.is_array()) return std::unexpected(invalid_type(v, kExpected));
    if (v.size() < 4) return std::unexpected(invalid_length(v.size(), kExpected));
    Points points;
    for (std::size_t i = 0; i < 4; ++i) {
        auto value = json::read<float>(v[i]);
        if (!value) return std::unexpected(std::move(value.error()));
        points.values[i] = *value;
    }
    // Tested last, so a bad number among the first four is reported before the surplus length.
    if (v.size() > 4) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return points;
}

void write_points(Writer& w, const Points& points) {
    w.begin_array();
    for (float p : points.values) w.f32(p);
    w.end_array();
}

// The content of the "bezier" variant: {"points": [...]} or [[...]].
struct BezierContent {
    Points points;
};

}  // namespace

// A specialisation has to stand in the namespace of its template, which is why the unnamed
// namespace is closed around it. It also has to come before bezier_record, whose "points" field
// needs this codec.
template <>
struct Codec<Points> {
    static Result<Points> read(const Value& v) { return read_points(v); }
    static void write(Writer& w, const Points& points) { write_points(w, points); }
};

namespace {

const auto& bezier_record() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const auto record =
        json::record<BezierContent>("variant Easing::Bezier", field("points", &BezierContent::points));
    return record;
}

// Looks at the kind alone: control points left in a linear easing do not cause it to be written.
bool is_linear(const Easing& easing) { return easing.kind == Easing::Kind::Linear; }

template <class T>
const auto& keyframe_record() {
    // Each T gets its own static record. A linear easing is left out when writing and filled in by
    // the default when reading, so the omission loses nothing. The time and value have no default.
    static const auto record =
        json::record<Keyframe<T>>("Keyframe", field("t", &Keyframe<T>::t), field("v", &Keyframe<T>::v),
                                  field("e", &Keyframe<T>::e).or_default(Easing::linear()).skip_if(is_linear),
                                  // Only in the keyed form: the positional [t, v, e] holds none.
                                  field("of", &Keyframe<T>::of)
                                      .or_default()
                                      .skip_if([](const auto& of) { return !of.has_value(); })
                                      .keyed_only());
    return record;
}

JsonError mismatch() { return JsonError{std::string(kParamMismatch)}; }

// The two untagged forms, tried in turn: an object is the keyframed form, any
// other value the constant. A failed attempt's own message is not kept.
template <class T>
Result<Param<T>> read_param(const Value& v) {
    // The form is settled by the JSON type alone. An object without "kf" is a mismatch and is
    // never tried as a constant, while [1, 2] is read as a constant and succeeds only for a Vec2
    // param.
    if (v.is_object()) {
        const auto kf = v.find("kf");
        if (kf == v.end()) return std::unexpected(mismatch());
        auto list = json::read<std::vector<Keyframe<T>>>(*kf);
        if (!list) return std::unexpected(mismatch());
        // An empty list parses correctly, so it gets its own message instead of the general
        // mismatch. Param::validate_shape refuses the same state.
        if (list->empty()) return std::unexpected(JsonError{std::string(kEmptyKeyframes)});
        return Param<T>::keyframed(std::move(*list));
    }
    auto constant = json::read<T>(v);
    if (!constant) return std::unexpected(mismatch());
    return Param<T>(*constant);
}

template <class T>
void write_param(Writer& w, const Param<T>& param) {
    if (const T* constant = param.constant_value()) return json::write(w, *constant);
    // A param holds either a constant or a list, so keyframes() is not null once the constant test
    // has failed.
    const auto& list = *param.keyframes();
    // It would not read back.
    if (list.empty()) w.fail(std::string("cannot write a ") + std::string(kEmptyKeyframes));
    w.begin_object();
    w.key("kf");
    json::write(w, list);
    w.end_object();
}

}  // namespace

Result<Vec2> Codec<Vec2>::read(const Value& v) {
    constexpr std::string_view kExpected = "an array of length 2";
    if (!v.is_array()) return std::unexpected(invalid_type(v, kExpected));
    // Same order as for the other fixed arrays: too short first, then the elements from left to
    // right, then too long.
    if (v.size() < 2) return std::unexpected(invalid_length(v.size(), kExpected));
    auto x = json::read<float>(v[0]);
    if (!x) return std::unexpected(std::move(x.error()));
    auto y = json::read<float>(v[1]);
    if (!y) return std::unexpected(std::move(y.error()));
    if (v.size() > 2) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return Vec2{*x, *y};
}

void Codec<Vec2>::write(Writer& w, const Vec2& value) {
    w.begin_array();
    w.f32(value.x);
    w.f32(value.y);
    w.end_array();
}

Result<Easing> Codec<Easing>::read(const Value& v) {
    return read_enum<Easing>(v, kEasingNames, [](std::size_t index, const Value* content) -> Result<Easing> {
        // The index is a position in kEasingNames, for example 4 for "bezier".
        const auto kind = static_cast<Easing::Kind>(index);
        if (kind != Easing::Kind::Bezier) {
            if (auto unit = unit_content(content); !unit) return std::unexpected(std::move(unit.error()));
            // The control points of the simple curves are zeroed; Easing::apply reads them only
            // for a bezier.
            return Easing{kind, {}};
        }
        // A null content means the name stood alone. A bezier without control points has no
        // meaning, so it is refused, whereas the other kinds accept exactly this form.
        if (content == nullptr) return std::unexpected(invalid_type_text("unit variant", "struct variant"));
        if (!content->is_object() && !content->is_array())
            return std::unexpected(invalid_type(*content, "struct variant"));
        // Only the shape and the number types are settled here. Whether the x control points lie
        // within 0 to 1 is tested by Easing::validate.
        auto bezier = bezier_record().read(*content);
        if (!bezier) return std::unexpected(std::move(bezier.error()));
        return Easing{Easing::Kind::Bezier, bezier->points.values};
    });
}

void Codec<Easing>::write(Writer& w, const Easing& easing) {
    const std::string_view name = kEasingNames[static_cast<std::size_t>(easing.kind)];
    // Control points stored in any other kind are not written, so they come back as zeros.
    if (easing.kind != Easing::Kind::Bezier) return w.string(name);
    w.begin_object();
    w.key(name);
    bezier_record().write(w, BezierContent{Points{easing.points}});
    w.end_object();
}

Result<Keyframe<float>> Codec<Keyframe<float>>::read(const Value& v) { return keyframe_record<float>().read(v); }
void Codec<Keyframe<float>>::write(Writer& w, const Keyframe<float>& keyframe) {
    keyframe_record<float>().write(w, keyframe);
}

Result<Keyframe<Vec2>> Codec<Keyframe<Vec2>>::read(const Value& v) { return keyframe_record<Vec2>().read(v); }
void Codec<Keyframe<Vec2>>::write(Writer& w, const Keyframe<Vec2>& keyframe) {
    keyframe_record<Vec2>().write(w, keyframe);
}

Result<ScalarParam> Codec<ScalarParam>::read(const Value& v) { return read_param<float>(v); }
void Codec<ScalarParam>::write(Writer& w, const ScalarParam& param) { write_param(w, param); }

Result<PointParam> Codec<PointParam>::read(const Value& v) { return read_param<Vec2>(v); }
void Codec<PointParam>::write(Writer& w, const PointParam& param) { write_param(w, param); }

}  // namespace morvane::models::json
