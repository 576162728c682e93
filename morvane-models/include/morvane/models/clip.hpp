#pragma once
// The clip: one span on one track that shows a range of a media file or
// generated content, with its animatable placement, crop, mirroring, effect
// chain, retiming and audio treatment, and the timing functions that map a
// timeline tick to what the clip shows and plays there.

#include "morvane/models/effects.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/time.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::models {

// ---------------------------------------------------------------- properties

// Names one animatable property of a clip. `effect` and `param` only mean
// something for Kind::Effect: parameter number `param` (its position in the
// registry entry) of effect instance number `effect` (its position in the
// clip's effect chain).
struct ClipParam {
    // Declaration order is fixed.
    enum class Kind : std::uint8_t { Position, AnchorPoint, Scale, Rotation, Opacity, Speed, Volume, Effect };

    Kind kind = Kind::Position;
    std::uint32_t effect = 0;
    std::uint32_t param = 0;

    static const ClipParam Position;
    static const ClipParam AnchorPoint;
    static const ClipParam Scale;
    static const ClipParam Rotation;
    static const ClipParam Opacity;
    static const ClipParam Speed;
    static const ClipParam Volume;
    static constexpr ClipParam effect_param(std::uint32_t effect, std::uint32_t param) {
        return ClipParam{Kind::Effect, effect, param};
    }

    // The five properties of the clip's transform.
    constexpr bool is_transform() const { return kind <= Kind::Opacity; }

    // The effect numbers only count for Kind::Effect.
    friend constexpr bool operator==(const ClipParam& a, const ClipParam& b) {
        return a.kind == b.kind && (a.kind != Kind::Effect || (a.effect == b.effect && a.param == b.param));
    }
};

inline constexpr ClipParam ClipParam::Position{ClipParam::Kind::Position};
inline constexpr ClipParam ClipParam::AnchorPoint{ClipParam::Kind::AnchorPoint};
inline constexpr ClipParam ClipParam::Scale{ClipParam::Kind::Scale};
inline constexpr ClipParam ClipParam::Rotation{ClipParam::Kind::Rotation};
inline constexpr ClipParam ClipParam::Opacity{ClipParam::Kind::Opacity};
inline constexpr ClipParam ClipParam::Speed{ClipParam::Kind::Speed};
inline constexpr ClipParam ClipParam::Volume{ClipParam::Kind::Volume};

// "Position", "AnchorPoint", ..., "Effect { effect: 0, param: 1 }".
std::string debug(const ClipParam& param);

// A new value for one property: a scalar, or a point for the position and
// the anchor.
struct ParamValue {
    // Index 0 Scalar, 1 Vec2.
    using Variant = std::variant<float, Vec2>;
    Variant value;

    static constexpr ParamValue scalar(float v) { return ParamValue{Variant(std::in_place_index<0>, v)}; }
    static constexpr ParamValue vec2(Vec2 v) { return ParamValue{Variant(std::in_place_index<1>, v)}; }
    static constexpr ParamValue vec2(float x, float y) { return vec2(Vec2{x, y}); }

    constexpr bool is_scalar() const { return value.index() == 0; }
    constexpr bool is_vec2() const { return value.index() == 1; }
    // The value of that kind, or null.
    constexpr const float* scalar_value() const { return std::get_if<0>(&value); }
    constexpr const Vec2* vec2_value() const { return std::get_if<1>(&value); }

    friend constexpr bool operator==(const ParamValue&, const ParamValue&) = default;
};

// ---------------------------------------------------------------- transform

// The transform at one instant: what rendering works with and what a
// transform edit carries. Never stored in a project file.
struct ClipTransform {
    Vec2 position{0.0f, 0.0f};      // content centre from canvas centre, in canvas fractions; +y down
    Vec2 anchor_point{0.5f, 0.5f};  // within the content bounds, in content fractions
    float scale = 1.0f;             // 1.0 fits the content inside the canvas
    float rotation = 0.0f;          // clockwise, degrees
    float opacity = 1.0f;           // 0 transparent .. 1 opaque

    // InvalidTransform with the first failing rule: "non-finite component",
    // "scale must be positive", "opacity must be in 0..=1".
    std::expected<void, ModelError> validate() const;

    friend constexpr bool operator==(const ClipTransform&, const ClipTransform&) = default;
};

// The placement of a clip on the canvas, each property a keyframed parameter
// over clip-relative ticks. A default-constructed one is the default
// transform.
struct AnimatedTransform {
    PointParam position{Vec2{0.0f, 0.0f}};
    PointParam anchor_point{Vec2{0.5f, 0.5f}};
    ScalarParam scale{1.0f};
    ScalarParam rotation{0.0f};
    ScalarParam opacity{1.0f};

    // All five properties sampled at the same clip-relative tick; the
    // renderer passes fractional ticks.
    ClipTransform sample(std::int64_t tick) const;
    ClipTransform sample_at(double tick) const;

    // Writes `value` property by property: a constant property takes the new
    // constant, an animated one gets a linear keyframe at `tick`, so each
    // keeps its kind; an animated one whose value there is unchanged gets a
    // keyframe holding it that keeps the shape of its curve. Callers validate
    // `value` first.
    void compose_at(const ClipTransform& value, std::int64_t tick);
    // Makes all five properties constants, dropping every keyframe. Callers
    // validate `value` first.
    void set_constant(const ClipTransform& value);

    // Change one transform property after checking the property, the value's
    // kind and its range; nothing changes on failure. set_param_keyframe
    // checks the easing before anything else.
    std::expected<void, ModelError> set_param_constant(ClipParam property, ParamValue value);
    std::expected<void, ModelError> set_param_keyframe(ClipParam property, std::int64_t tick, ParamValue value,
                                                       Easing easing);
    // "no {property} keyframe at tick {tick}" when there is none there.
    std::expected<void, ModelError> remove_param_keyframe(ClipParam property, std::int64_t tick);

    friend bool operator==(const AnimatedTransform&, const AnimatedTransform&) = default;
};

// ---------------------------------------------------------------- crop

// The kept region of the source frame, in fractions of the frame: top-left
// corner x, y and size w, h. The default keeps the whole frame.
struct CropRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 1.0f;
    float h = 1.0f;

    // True for exactly 0, 0, 1, 1.
    bool is_full_frame() const { return x == 0.0f && y == 0.0f && w == 1.0f && h == 1.0f; }

    // InvalidParameter with the first failing rule: "crop: non-finite
    // component", "crop: kept region must be at least 0.01 per axis", "crop:
    // kept region must lie inside the frame".
    std::expected<void, ModelError> validate() const;

    friend constexpr bool operator==(const CropRect&, const CropRect&) = default;
};

inline constexpr float kCropMinExtent = 0.01f;

// ---------------------------------------------------------------- content

// What a clip shows: a range of a media file of the project's media pool, or
// generated content.
struct ClipSource {
    struct Media {
        MediaId media;
        TimeRange source;  // the used range, in ticks of the range's own rate
        friend bool operator==(const Media&, const Media&) = default;
    };

    // Declaration order is the file's order of variants: Media, Generated.
    using Variant = std::variant<Media, Generator>;
    Variant value;

    ClipSource() = default;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, ClipSource>)ClipSource(V&& variant)
        : value(std::forward<V>(variant)) {}

    static ClipSource media(MediaId id, TimeRange source) { return ClipSource(Media{id, source}); }
    static ClipSource generated(Generator generator) { return ClipSource(std::move(generator)); }

    bool is_media() const { return value.index() == 0; }
    bool is_generated() const { return value.index() == 1; }
    // The variant's content, or null.
    const Media* as_media() const { return std::get_if<0>(&value); }
    Media* as_media() { return std::get_if<0>(&value); }
    const Generator* as_generated() const { return std::get_if<1>(&value); }
    Generator* as_generated() { return std::get_if<1>(&value); }

    friend bool operator==(const ClipSource&, const ClipSource&) = default;
};

inline constexpr std::array<std::string_view, 2> kClipSourceVariantNames = {"Media", "Generated"};

// ---------------------------------------------------------------- fades

// A fade as a clip plays it: a linear ramp `length` ticks long of which the
// first (fade-in) or last (fade-out) `hidden` ticks lie outside the clip.
struct FadeRamp {
    std::int64_t length = 0;
    std::int64_t hidden = 0;

    // The ticks of the ramp inside the clip, counted from the clip's edge:
    // what the interface shows and sets as the fade; none when a trim hid
    // all of it.
    constexpr std::int64_t shown() const { return length > hidden ? length - hidden : 0; }

    friend constexpr bool operator==(const FadeRamp&, const FadeRamp&) = default;
};

// ---------------------------------------------------------------- window

// The clip a split part or a trimmed media clip is a window of: every tick of
// the clip plays what the whole played at the same moment, so no cut or trim
// rewrites the speed curve or rounds a source position. A clip made whole (a
// new one, or one whose speed was set since) has none.
struct ClipWindow {
    std::int64_t offset = 0;    // timeline ticks from the whole's start to the clip's; negative before it
    std::int64_t duration = 1;  // the whole's length in timeline ticks: the speed curve's per-mille axis
    TimeRange source;           // the whole's source range: where its tick 0 and its curve's integral count from

    friend constexpr bool operator==(const ClipWindow&, const ClipWindow&) = default;
};

// ---------------------------------------------------------------- clip

// A value: copies share nothing. Its own fields accept any values; the
// validators above and the project's editing operations keep them in range.
struct Clip {
    ClipId id;
    ClipSource content;
    TimeRange timeline;  // ticks of the timeline's rate, half-open
    std::optional<LinkId> link;
    AnimatedTransform transform;
    Rational speed{1, 1};  // both parts positive
    bool reversed = false;
    ScalarParam speed_curve{1.0f};  // per-mille axis 0..1000, hidden beyond; the constant 1.0 is no curve
    // The source ticks a timeline tick plays at speed curve value 1, fixed by
    // the first trim of a clip with a speed curve: the parts a trim hides play
    // at it when trimmed back in, whatever whole source ticks the trimmed
    // clip kept. None: the rate its source range and curve give.
    std::optional<float> curve_source_ticks_per_tick;
    bool preserve_pitch = true;
    ScalarParam volume{1.0f};   // gain factor over clip-relative ticks
    std::int64_t fade_in = 0;   // the fade-in's length, in ticks of the timeline's rate
    std::int64_t fade_out = 0;  // the fade-out's length, in ticks of the timeline's rate
    // The part of each fade a split or a trim left outside the clip, as the
    // keyframes a trim hides: the fade-in's ramp begins this many ticks
    // before the clip's start, the fade-out's ends this many after its end.
    // Either fade may be longer than the clip.
    std::int64_t fade_in_before = 0;
    std::int64_t fade_out_after = 0;
    bool denoise = false;
    CropRect crop;
    bool flip_h = false;
    bool flip_v = false;
    std::vector<EffectInstance> effects;  // an instance's position is its ClipParam effect number
    std::vector<std::int64_t> beats;      // source ticks, in stored order
    // The whole clip this one is a window of. With it the speed curve's
    // per-mille axis spans the whole, not the clip, and the source range is
    // what the clip's own ticks play.
    std::optional<ClipWindow> window;

    Clip() = default;
    // Every other field at its default.
    Clip(ClipId clip_id, ClipSource clip_content, TimeRange clip_timeline)
        : id(clip_id), content(std::move(clip_content)), timeline(clip_timeline) {}

    Clip clone() const { return *this; }

    // ---- timing

    // The speed curve's mean value over the clip (1.0 without a curve).
    double speed_curve_average() const;

    // The whole clip the clip is a window of: its window, or the clip itself.
    // Only meaningful for media clips.
    ClipWindow whole() const;

    // The clip's span on the per-mille axis of its speed curve: [0, 1] for a
    // clip that is its own whole.
    std::pair<double, double> speed_curve_window() const;

    // The speed curve on the clip's own per-mille axis, as the ramp editor
    // shows it and as a render of the clip's own source plays it: the
    // window's stretch of the whole's curve (rounded onto that axis), the
    // rest outside 0..1000; the curve itself for a clip that is its own whole.
    ScalarParam own_speed_curve() const;

    // The source ticks, in play order from the whole's first source tick,
    // that the whole has played at `offset` ticks from its start (negative
    // or past its end: the curve's edge speed plays on); not rounded for a
    // speed curve. Only for media clips with a window.
    double whole_source_ticks(std::int64_t offset) const;
    // The same as a whole source tick, as the clip's timing rounds it (a
    // constant speed truncates, a curve rounds to the nearest). TimeOverflow
    // when it does not fit 64 bits.
    std::expected<std::int64_t, ModelError> whole_played_ticks(std::int64_t offset) const;

    // The source position shown at timeline tick `t`: nothing outside the
    // clip or for generated content. RateMismatch when `t` is at another
    // rate than the clip's timeline start (expected: t's rate), TimeOverflow
    // when the arithmetic does not fit 64 bits.
    std::expected<std::optional<RationalTime>, ModelError> source_time_at(const RationalTime& t) const;

    // The clip-relative tick for sampling animated properties at timeline
    // tick `t` (fractions allowed), held within the clip's frames.
    double animation_tick_f(double t) const;

    // The pitch factor of retimed audio: 1.0 when pitch is kept, else the
    // effective speed. Reversal does not change it.
    float audio_pitch_factor() const;

    // The stored beats inside the source range, placed linearly over the
    // clip's timeline span (mirrored when reversed), ascending.
    std::vector<std::int64_t> beat_timeline_ticks() const;

    // ---- fades

    FadeRamp fade_in_ramp() const { return FadeRamp{fade_in, fade_in_before}; }
    FadeRamp fade_out_ramp() const { return FadeRamp{fade_out, fade_out_after}; }

    friend bool operator==(const Clip&, const Clip&) = default;
};

// ---------------------------------------------------------------- speed curves

// The per-mille axis of a speed curve over its clip. Keyframes outside
// 0..=kSpeedCurveAxisTicks hold the part of the curve a trim hid: they shape
// the curve at the clip's edges and come back when the trim is taken back,
// and are neither shown nor edited meanwhile.
inline constexpr std::int64_t kSpeedCurveAxisTicks = 1000;
constexpr bool speed_curve_tick_shown(std::int64_t tick) { return tick >= 0 && tick <= kSpeedCurveAxisTicks; }

// The preset curve "hero", "montage", "bullet", "ramp_up" or "ramp_down"
// (exact match), or nothing.
std::optional<ScalarParam> speed_preset(std::string_view name);

// The integral of a speed curve from the clip's start to the clip fraction
// `x` (clamped to 0..1), keyframe ticks read as per-mille of the clip.
double speed_curve_integral(const ScalarParam& curve, double x);

// The integral of a speed curve between the clip fractions `from` and `to`
// (0 when `to` is not past `from`), either of them outside 0..1: keyframes
// outside the per-mille axis keep the part of the curve a trim hid, and the
// curve holds its end values beyond its keyframes.
double speed_curve_span(const ScalarParam& curve, double from, double to);

// The fraction of the source consumed when the fraction `x` of the clip has
// played, in 0..1; `x` itself when the curve's total integral is not positive.
double speed_curve_source_fraction(const ScalarParam& curve, double x);

// ---------------------------------------------------------------- audio

// The gain at `position` inside a clip of length `duration`: the volume curve
// times the linear fade-in and fade-out ramps, each of them possibly begun
// before the clip (fade-in) or ending after it (fade-out). All in the unit of
// the volume curve's keyframe ticks (timeline ticks as stored; a mixer
// working in sample frames converts the curve and the fades first).
float audio_gain_at(std::int64_t position, std::int64_t duration, const ScalarParam& volume, FadeRamp fade_in,
                    FadeRamp fade_out);
// The same with fades that begin and end at the clip's edges.
inline float audio_gain_at(std::int64_t position, std::int64_t duration, const ScalarParam& volume,
                           std::int64_t fade_in, std::int64_t fade_out) {
    return audio_gain_at(position, duration, volume, FadeRamp{fade_in, 0}, FadeRamp{fade_out, 0});
}

}  // namespace morvane::models
