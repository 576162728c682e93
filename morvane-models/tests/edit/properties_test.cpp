// Editing clip properties and animated parameters.

#include "edit_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::models::testing {
namespace {

// Exercises the functions that edit a clip's transform, crop, generator, audio settings, speed and
// keyframes, on small prebuilt projects. The first half hands tables of a row name, a call and the
// expected error to expect_refusals. Rows whose name says that one fault beats another pass
// several bad inputs at once, so they fix the order of the checks and not just their presence. The
// second half makes edits that must succeed and reads the result back from the project. Instants
// passed in are timeline instants at 24/1, while stored keyframes count ticks from the clip's own
// start.
constexpr Rational k30{30, 1};
// The rate of the timeline. A rate_mismatch built as (k24, k30) therefore names the timeline's
// rate first and the foreign one second.
constexpr Rational k24{24, 1};
// NaN compares false with any number, so a range check written as "below the minimum or above the
// maximum" lets it through. The NaN rows below catch a check that is rewritten that way.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An id with no entry in the clip index. Lookups of it end in unknown_clip whichever function is
// called, unlike kOrphan, whose error depends on how the function finds its clip.
const ClipId kNoClip(999999);
const TrackId kGoneTrack(999998);
const ClipId kOrphan(999997);

// The stage plus a clip index entry that names a track the timeline does not
// have: only the lookups that find the track report it.
struct PropertyStage : Stage {
    // The entry is written straight into the index, with no clip or track behind it. Transform,
    // crop, generator and picture-parameter edits then report unknown_track(kGoneTrack), while
    // audio, beats, denoise and Volume edits report unknown_clip(kOrphan). Rows using kOrphan hold
    // that difference in place.
    PropertyStage() { project.timeline.clip_index.emplace(kOrphan, kGoneTrack); }
};

// Takes the keys in the order given. The speed curve refusals depend on this: an empty list and
// two keys on one tick have to reach set_clip_speed_curve as written, so that its own checks
// reject them.
ScalarParam keyframed(std::initializer_list<Keyframe<float>> keys) {
    return ScalarParam::keyframed(ScalarParam::KeyframeList(keys));
}

// ---------------------------------------------------------------- refusals

TEST(PropertyRefusals, TransformCropAndGenerator) {
    // The values are built once, each with a single fault, and the rows pair them with a good or a
    // bad clip id. Pairing with kNoClip shows that the value is checked before the clip is looked
    // up; pairing with a real clip shows the fault is enough by itself.
    PropertyStage s;
    ClipTransform nan_scale;
    nan_scale.scale = kNaN;
    ClipTransform narrowed;
    // 1e39 is above the largest finite float, about 3.4e38, so the row using this value expects
    // the same refusal as the one using NaN.
    narrowed.rotation = static_cast<float>(1e39);
    // Read as an origin followed by a size, 0.5 + 0.6 = 1.1 passes the edge of the frame, while
    // 0.5 + 0.5 = 1 just touches it. One axis out of range is enough for the refusal.
    const CropRect bad_crop{0.5f, 0.5f, 0.6f, 0.5f};
    Generator::Text nan_text{"t", TextStyle{}};
    // The shadow is the one part of the style set here, and one of its numbers is NaN. The finite
    // check has to reach into this nested value, not just the top-level style fields.
    nan_text.style.shadow = TextShadow{{0, 0, 0, 255}, kNaN, 0.0f};
    // The lambdas capture the locals by reference, so the stage and the bad values must outlive
    // this call. Edits go through the Project& each lambda receives; the captured stage supplies
    // just the ids.
    expect_refusals(
        s.project,
        {
            {"transform: invalid value beats an unknown clip",
             [&](Project& p) { return error_of(set_transform(p, kNoClip, nan_scale, std::nullopt)); },
             ModelError::invalid_transform("non-finite component")},
            {"transform: value narrowed from a double to infinity",
             [&](Project& p) { return error_of(set_transform(p, s.a, narrowed, std::nullopt)); },
             ModelError::invalid_transform("non-finite component")},
            {"transform: unknown clip",
             [&](Project& p) { return error_of(set_transform(p, kNoClip, {}, std::nullopt)); },
             ModelError::unknown_clip(kNoClip)},
            {"transform: indexed on a missing track",
             [&](Project& p) { return error_of(set_transform(p, kOrphan, {}, std::nullopt)); },
             ModelError::unknown_track(kGoneTrack)},
            {"transform: audio track beats an instant at another rate",
             [&](Project& p) {
                 // Two faults at once: an audio track and a 30/1 instant. The track's kind must be
                 // reported, so the rate comparison has to stay behind the track check.
                 return error_of(set_transform(p, s.audio, {}, RationalTime{0, k30}));
             },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"transform: instant at another rate",
             [&](Project& p) {
                 // Zero ticks is the same moment at 24/1 and at 30/1, yet it is refused. The rates
                 // themselves are compared and no conversion is tried.
                 return error_of(set_transform(p, s.a, {}, RationalTime{0, k30}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"crop: invalid rectangle beats an unknown clip",
             [&](Project& p) { return error_of(set_clip_crop(p, kNoClip, bad_crop, false, false)); },
             param_error("crop: kept region must lie inside the frame")},
            {"crop: non-finite",
             [&](Project& p) {
                 // The rest of the rectangle is the plain 0, 1, 1, so the NaN alone causes the
                 // refusal. It gets its own message, different from the one for a region outside
                 // the frame.
                 return error_of(set_clip_crop(p, s.a, {kNaN, 0, 1, 1}, false, false));
             },
             param_error("crop: non-finite component")},
            {"crop: unknown clip", [&](Project& p) { return error_of(set_clip_crop(p, kNoClip, {}, true, false)); },
             ModelError::unknown_clip(kNoClip)},
            {"crop: indexed on a missing track",
             [&](Project& p) { return error_of(set_clip_crop(p, kOrphan, {}, true, false)); },
             ModelError::unknown_track(kGoneTrack)},
            {"crop: audio track", [&](Project& p) { return error_of(set_clip_crop(p, s.audio, {}, true, false)); },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"generator: unknown clip",
             [&](Project& p) { return error_of(set_generator(p, kNoClip, Generator::Text{})); },
             ModelError::unknown_clip(kNoClip)},
            {"generator: indexed on a missing track",
             [&](Project& p) { return error_of(set_generator(p, kOrphan, Generator::Text{})); },
             ModelError::unknown_track(kGoneTrack)},
            {"generator: media clip, even with an unfit generator",
             [&](Project& p) { return error_of(set_generator(p, s.a, Generator::Text{})); },
             ModelError::track_kind_mismatch(s.v1, TrackKind::Video)},
            {"generator: media clip on an audio track",
             [&](Project& p) { return error_of(set_generator(p, s.audio, Generator::Text{})); },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"generator: text onto a sticker clip",
             [&](Project& p) { return error_of(set_generator(p, s.solid, Generator::Text{})); },
             ModelError::track_kind_mismatch(s.s1, TrackKind::Sticker)},
            {"generator: effect onto a text clip",
             [&](Project& p) { return error_of(set_generator(p, s.title, Generator::Effect{})); },
             ModelError::track_kind_mismatch(s.t1, TrackKind::Text)},
            {"generator: non-finite style value",
             [&](Project& p) { return error_of(set_generator(p, s.title, nan_text)); },
             param_error("generator: non-finite value")},
        });
}

// The rows for set_clip_audio fix this order: volume range, fade_in rate, fade_out rate, clip
// lookup, media-backed clip, then the bounds of fade_in and of fade_out. Moving a check changes
// which error a caller sees for input with several faults. Beats, pitch and denoise look up the
// clip first and then ask for media; an empty beats list on a generated clip is still refused.
TEST(PropertyRefusals, AudioBeatsPitchDenoise) {
    PropertyStage s;
    const ModelError volume_range = param_error("volume must be between 0 and 10");
    const ModelError media_only = param_error("volume requires a media-backed clip");
    expect_refusals(
        s.project,
        {
            {"volume above 10 beats a fade at another rate",
             [&](Project& p) {
                 // Floats near 10 are about 0.00000095 apart, so this literal rounds to the first
                 // float above 10. It shows the upper bound has no tolerance, while exactly 10 is
                 // accepted in SetClipAudio below.
                 return error_of(set_clip_audio(p, kNoClip, 10.000001f, RationalTime{0, k30}, tl(0)));
             },
             volume_range},
            {"volume NaN", [&](Project& p) { return error_of(set_clip_audio(p, s.a, kNaN, tl(0), tl(0))); },
             volume_range},
            {"volume negative", [&](Project& p) { return error_of(set_clip_audio(p, s.a, -0.5f, tl(0), tl(0))); },
             volume_range},
            {"fade_in at another rate beats fade_out's",
             [&](Project& p) {
                 // The fades carry two different wrong rates, 30/1 and 25/1. An error naming 30/1
                 // can then only come from fade_in, which proves it is checked first.
                 return error_of(set_clip_audio(p, kNoClip, 1.0f, RationalTime{0, k30}, RationalTime{0, {25, 1}}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"fade_out at another rate beats an unknown clip",
             [&](Project& p) {
                 // With no volume given, the volume check has nothing to refuse and the fade rates
                 // come next, still ahead of the lookup of the missing clip.
                 return error_of(set_clip_audio(p, kNoClip, std::nullopt, tl(0), RationalTime{0, k30}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"unknown clip",
             [&](Project& p) { return error_of(set_clip_audio(p, kNoClip, std::nullopt, tl(0), tl(0))); },
             ModelError::unknown_clip(kNoClip)},
            {"indexed on a missing track is an unknown clip here",
             [&](Project& p) { return error_of(set_clip_audio(p, kOrphan, std::nullopt, tl(0), tl(0))); },
             ModelError::unknown_clip(kOrphan)},
            {"generated clip with fades only",
             [&](Project& p) { return error_of(set_clip_audio(p, s.title, std::nullopt, tl(1), tl(1))); }, media_only},
            {"negative fade_in beats a long fade_out",
             [&](Project& p) { return error_of(set_clip_audio(p, s.a, std::nullopt, tl(-1), tl(500))); },
             param_error("fade_in must be ≥ 0")},
            {"fade_in one tick longer than the clip",
             [&](Project& p) { return error_of(set_clip_audio(p, s.a, 1.0f, tl(101), tl(0))); },
             param_error("fade_in (101 ticks) is longer than the clip (100 ticks)")},
            {"negative fade_out", [&](Project& p) { return error_of(set_clip_audio(p, s.a, 1.0f, tl(0), tl(-3))); },
             param_error("fade_out must be ≥ 0")},
            {"fade_out one tick longer than the clip",
             [&](Project& p) { return error_of(set_clip_audio(p, s.a, 1.0f, tl(100), tl(101))); },
             param_error("fade_out (101 ticks) is longer than the clip (100 ticks)")},
            {"beats: unknown clip", [&](Project& p) { return error_of(set_clip_beats(p, kNoClip, {1})); },
             ModelError::unknown_clip(kNoClip)},
            {"beats: indexed on a missing track", [&](Project& p) { return error_of(set_clip_beats(p, kOrphan, {1})); },
             ModelError::unknown_clip(kOrphan)},
            {"beats: generated clip", [&](Project& p) { return error_of(set_clip_beats(p, s.title, {})); },
             param_error("beats require a media-backed clip")},
            {"pitch: unknown clip", [&](Project& p) { return error_of(set_clip_pitch(p, kNoClip, false)); },
             ModelError::unknown_clip(kNoClip)},
            {"pitch: generated clip", [&](Project& p) { return error_of(set_clip_pitch(p, s.solid, false)); },
             param_error("pitch lock requires a media-backed clip")},
            {"denoise: unknown clip", [&](Project& p) { return error_of(set_clip_denoise(p, kOrphan, true)); },
             ModelError::unknown_clip(kOrphan)},
            {"denoise: generated clip", [&](Project& p) { return error_of(set_clip_denoise(p, s.title, true)); },
             param_error("noise reduction requires a media-backed clip")},
        });
}

// Speed is a fraction whose numerator and denominator must both be positive, and that is checked
// before the clip is looked up. A speed curve is checked whole, its keyframe order and the value
// of each key, also before the lookup. Both edits change the clip's length, so both can end in
// clip_overlap when the longer clip would reach its neighbour.
TEST(PropertyRefusals, SpeedAndSpeedCurve) {
    PropertyStage s;
    const ModelError positive = param_error("speed must be positive");
    Stage damaged;
    // The zero speed is written directly because set_clip_speed refuses it. Removing the curve
    // still has to work out a new duration from the stored speed, so the edit must refuse instead
    // of dividing by zero. A second stage keeps this damage away from the other rows.
    damaged.clip(damaged.c).speed = Rational{0, 1};
    expect_refusals(
        s.project,
        {
            {"speed 0/1 beats an unknown clip",
             [&](Project& p) {
                 return error_of(set_clip_speed(p, kNoClip, {0, 1}, false));
             },
             positive},
            {"speed 1/0",
             [&](Project& p) {
                 // A zero denominator gets the same refusal as a zero numerator, before any
                 // duration is computed from it.
                 return error_of(set_clip_speed(p, s.a, {1, 0}, false));
             },
             positive},
            {"speed -1/1",
             [&](Project& p) {
                 return error_of(set_clip_speed(p, s.a, {-1, 1}, false));
             },
             positive},
            {"speed 1/-1",
             [&](Project& p) {
                 // The sign on the denominator is refused just as it is on the numerator. A check
                 // of the numerator alone would let this one pass.
                 return error_of(set_clip_speed(p, s.a, {1, -1}, false));
             },
             positive},
            {"speed: unknown clip",
             [&](Project& p) {
                 return error_of(set_clip_speed(p, kNoClip, {2, 1}, false));
             },
             ModelError::unknown_clip(kNoClip)},
            {"speed: generated clip",
             [&](Project& p) {
                 return error_of(set_clip_speed(p, s.title, {2, 1}, false));
             },
             param_error("speed requires a media-backed clip")},
            {"speed: slower runs into the right neighbour",
             [&](Project& p) {
                 // `a` covers ticks 0 to 100 and `b` starts at 100. At 99/100 the 100 source ticks
                 // last 100 * 100 / 99 = 101 ticks after truncation, one tick into `b`.
                 return error_of(set_clip_speed(p, s.a, {99, 100}, false));
             },
             ModelError::clip_overlap(s.v1)},
            {"curve: empty keyframe list beats an unknown clip",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, kNoClip, keyframed({}))); },
             param_error("keyframed param with no keyframes")},
            {"curve: unsorted keyframes",
             [&](Project& p) {
                 // Both keys sit on tick 500. Sorting must be strict, because two values on one
                 // tick leave the value there undecided.
                 return error_of(set_clip_speed_curve(p, s.a, keyframed({{500, 1.0f, {}}, {500, 2.0f, {}}})));
             },
             param_error("keyframes must be strictly sorted by tick")},
            {"curve: a bad value of a keyframe a trim hid",
             [&](Project& p) {
                 // A negative tick is no fault by itself: the error is about the value 0 of the
                 // key at -1. Keys that lie before the clip's start are therefore validated like
                 // the visible ones.
                 return error_of(set_clip_speed_curve(p, s.a, keyframed({{-1, 0.0f, {}}, {10, 2.0f, {}}})));
             },
             param_error("speed ramp value 0 must be within 0.05..=100")},
            {"curve: value 0.04",
             [&](Project& p) {
                 // The first key is valid and the second is just under the 0.05 limit, so stopping
                 // after the first key would miss it. The message carries the offending value.
                 return error_of(set_clip_speed_curve(p, s.a, keyframed({{0, 1.0f, {}}, {1000, 0.04f, {}}})));
             },
             param_error("speed ramp value 0.04 must be within 0.05..=100")},
            {"curve: constant 101",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, s.a, ScalarParam(101.0f))); },
             param_error("speed ramp value 101 must be within 0.05..=100")},
            {"curve: constant NaN",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, s.a, ScalarParam(kNaN))); },
             param_error("speed ramp value NaN must be within 0.05..=100")},
            {"curve: unknown clip",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, kNoClip, std::nullopt)); },
             ModelError::unknown_clip(kNoClip)},
            {"curve: generated clip",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, s.solid, ScalarParam(2.0f))); },
             param_error("speed ramps require a media-backed clip")},
            {"curve: slow ramp runs into the right neighbour",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, s.a, speed_preset("hero"))); },
             ModelError::clip_overlap(s.v1)},
        });
    // The damaged stage needs a call of its own, since a table runs against one project.
    expect_refusals(
        damaged.project,
        {
            {"curve: stored speed with a zero numerator",
             [&](Project& p) { return error_of(set_clip_speed_curve(p, damaged.c, std::nullopt)); }, positive},
        });
}

// Order differs by parameter, and the rows hold each path. Volume checks its value before the clip
// and never looks at the track's kind; transform and effect parameters check the track first. A
// missing volume keyframe is reported by its timeline tick: on `b`, which starts at 100, the
// message says 150, although the key would be stored at 50.
TEST(PropertyRefusals, KeyframeTickAndParameters) {
    PropertyStage s;
    // One effect with one parameter, `amount` in [0, 1]. Effect index 1 and parameter index 1 are
    // thus the first positions out of range.
    s.clip(s.a).effects = {EffectInstance("vignette")};
    // The audio clip gets the same effect so that effect_param(0, 0) would resolve on it. The
    // refusal in its row can then come from the track's kind alone.
    s.clip(s.audio).effects = {EffectInstance("vignette")};
    const ModelError scalar_only = param_error("effect parameters take a scalar value");
    const ModelError volume_range = param_error("volume must be between 0 and 10");
    const ModelError media_only = param_error("volume requires a media-backed clip");
    const ModelError not_transform = param_error("parameter is not a clip transform property");
    const Easing bad_easing = Easing::bezier(2.0f, 0.0f, 0.5f, 1.0f);
    // The expected error is taken from the easing's own validation, so the rows check when the
    // easing is examined and do not repeat its wording. The easing has to be invalid for error()
    // to be meaningful here.
    const auto bezier_error = bad_easing.validate().error();
    Stage stray;
    // Just the rate of the clip's start is changed, written directly into the stored clip.
    // keyframe_tick subtracts that start from the instant, which makes sense only when both count
    // ticks at one rate.
    stray.clip(stray.c).timeline.start.rate = k30;

    expect_refusals(
        s.project,
        {
            {"keyframe_tick: instant at another rate beats an unknown clip",
             [&](Project& p) {
                 return error_of(keyframe_tick(p, kNoClip, RationalTime{5, k30}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"keyframe_tick: unknown clip", [&](Project& p) { return error_of(keyframe_tick(p, kNoClip, tl(5))); },
             ModelError::unknown_clip(kNoClip)},
            {"keyframe_tick: before the clip", [&](Project& p) { return error_of(keyframe_tick(p, s.b, tl(99))); },
             param_error(fmt::format("keyframe position 99 is outside clip ClipId#{}", s.b.value()))},
            {"keyframe_tick: at the clip's end", [&](Project& p) { return error_of(keyframe_tick(p, s.b, tl(200))); },
             param_error(fmt::format("keyframe position 200 is outside clip ClipId#{}", s.b.value()))},

            {"constant Volume: vec2 beats an unknown clip",
             [&](Project& p) {
                 // Three checks could speak here, but the kind of the value comes before its range
                 // and before the lookup.
                 return error_of(set_param_constant(p, kNoClip, ClipParam::Volume, ParamValue::vec2(1, 1)));
             },
             scalar_only},
            {"constant Volume: 11",
             [&](Project& p) {
                 return error_of(set_param_constant(p, kNoClip, ClipParam::Volume, ParamValue::scalar(11)));
             },
             volume_range},
            {"constant Volume: unknown clip",
             [&](Project& p) {
                 return error_of(set_param_constant(p, kOrphan, ClipParam::Volume, ParamValue::scalar(1)));
             },
             ModelError::unknown_clip(kOrphan)},
            {"constant Volume: generated clip",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.title, ClipParam::Volume, ParamValue::scalar(1)));
             },
             media_only},
            {"constant: unknown clip",
             [&](Project& p) {
                 return error_of(set_param_constant(p, kNoClip, ClipParam::Scale, ParamValue::scalar(1)));
             },
             ModelError::unknown_clip(kNoClip)},
            {"constant: indexed on a missing track",
             [&](Project& p) {
                 // The counterpart of the Volume row with the same id: Scale is looked up through
                 // the track, so the missing track is what gets reported.
                 return error_of(set_param_constant(p, kOrphan, ClipParam::Scale, ParamValue::scalar(1)));
             },
             ModelError::unknown_track(kGoneTrack)},
            {"constant Speed on an audio clip: the track's kind first",
             [&](Project& p) {
                 // Speed is no transform property on any track, but on an audio clip the track's
                 // kind is reported first. The same call on a video clip, further down, gives the
                 // other error.
                 return error_of(set_param_constant(p, s.audio, ClipParam::Speed, ParamValue::scalar(2)));
             },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"constant Effect on an audio clip",
             [&](Project& p) {
                 return error_of(
                     set_param_constant(p, s.audio, ClipParam::effect_param(0, 0), ParamValue::scalar(0.5f)));
             },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"constant Speed on a video clip",
             [&](Project& p) { return error_of(set_param_constant(p, s.a, ClipParam::Speed, ParamValue::scalar(2))); },
             not_transform},
            {"constant Position given a scalar",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.a, ClipParam::Position, ParamValue::scalar(2)));
             },
             param_error("expected a vec2 value, got a scalar")},
            {"constant Opacity above 1",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.a, ClipParam::Opacity, ParamValue::scalar(1.5f)));
             },
             ModelError::invalid_transform("opacity must be in 0..=1")},
            {"constant Effect: vec2 beats the effect position",
             [&](Project& p) {
                 // Effect 7 does not exist either. The value's kind is tested before the effect is
                 // looked up, so the caller hears about the vec2.
                 return error_of(set_param_constant(p, s.a, ClipParam::effect_param(7, 0), ParamValue::vec2(1, 1)));
             },
             scalar_only},
            {"constant Effect: effect position out of range",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.a, ClipParam::effect_param(1, 0), ParamValue::scalar(1)));
             },
             param_error("effect index 1 out of range")},
            {"constant Effect: parameter position out of range",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.a, ClipParam::effect_param(0, 1), ParamValue::scalar(1)));
             },
             param_error("effect 'vignette' has no parameter at index 1")},
            {"constant Effect: value out of range",
             [&](Project& p) {
                 return error_of(set_param_constant(p, s.a, ClipParam::effect_param(0, 0), ParamValue::scalar(2)));
             },
             param_error("amount = 2 out of range [0, 1]")},

            {"keyframe Volume: bad easing beats a vec2 value",
             [&](Project& p) {
                 // Three faults together: an unknown clip, a vec2 and a bad easing. For a Volume
                 // keyframe the easing is checked before the rest.
                 return error_of(
                     set_param_keyframe(p, kNoClip, ClipParam::Volume, tl(0), ParamValue::vec2(1, 1), bad_easing));
             },
             bezier_error},
            {"keyframe Volume: vec2 beats the range",
             [&](Project& p) {
                 // 11 would also break the volume range, but a vec2 has no single number to
                 // compare, so its kind has to be settled first.
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Volume, tl(0), ParamValue::vec2(11, 1), {}));
             },
             scalar_only},
            {"keyframe Volume: NaN",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Volume, tl(0), ParamValue::scalar(kNaN), {}));
             },
             volume_range},
            {"keyframe Volume: unknown clip",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, kNoClip, ClipParam::Volume, tl(0), ParamValue::scalar(1), {}));
             },
             ModelError::unknown_clip(kNoClip)},
            {"keyframe Volume: generated clip beats an instant outside",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.title, ClipParam::Volume, tl(500), ParamValue::scalar(1), {}));
             },
             media_only},
            {"keyframe Volume: instant outside the clip",
             [&](Project& p) {
                 // The clip's range is half open. `a` starts at 0 and lasts 100 ticks, so 99 is
                 // the last instant that takes a keyframe and 100 is already outside.
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Volume, tl(100), ParamValue::scalar(1), {}));
             },
             param_error(fmt::format("keyframe position 100 is outside clip ClipId#{}", s.a.value()))},
            {"keyframe: indexed on a missing track",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, kOrphan, ClipParam::Scale, tl(0), ParamValue::scalar(1), {}));
             },
             ModelError::unknown_track(kGoneTrack)},
            {"keyframe: audio track beats an instant outside",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.audio, ClipParam::Scale, tl(500), ParamValue::scalar(1), {}));
             },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"keyframe: instant at another rate beats a bad value",
             [&](Project& p) {
                 // The scale of -1 is invalid as well. The instant is settled first, its rate and
                 // then its position, and the value is examined after that.
                 return error_of(
                     set_param_keyframe(p, s.a, ClipParam::Scale, RationalTime{0, k30}, ParamValue::scalar(-1), {}));
             },
             ModelError::rate_mismatch(k24, k30)},
            {"keyframe: instant outside beats a bad value",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Scale, tl(-1), ParamValue::scalar(-1), {}));
             },
             param_error(fmt::format("keyframe position -1 is outside clip ClipId#{}", s.a.value()))},
            {"keyframe Scale: bad easing beats a bad value",
             [&](Project& p) {
                 // For transform properties the easing comes before the value. Effect parameters
                 // do it the other way round, as the row with amount = 5 shows, so the two paths
                 // cannot share one order of checks without changing an error.
                 return error_of(
                     set_param_keyframe(p, s.a, ClipParam::Scale, tl(3), ParamValue::scalar(-1), bad_easing));
             },
             bezier_error},
            {"keyframe Scale: not positive",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Scale, tl(3), ParamValue::scalar(0), {}));
             },
             ModelError::invalid_transform("scale must be positive")},
            {"keyframe Speed",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.a, ClipParam::Speed, tl(3), ParamValue::scalar(1), {}));
             },
             not_transform},
            {"keyframe Effect: vec2",
             [&](Project& p) {
                 return error_of(
                     set_param_keyframe(p, s.a, ClipParam::effect_param(0, 0), tl(3), ParamValue::vec2(0, 0), {}));
             },
             scalar_only},
            {"keyframe Effect: effect position out of range",
             [&](Project& p) {
                 return error_of(
                     set_param_keyframe(p, s.a, ClipParam::effect_param(3, 0), tl(3), ParamValue::scalar(0), {}));
             },
             param_error("effect index 3 out of range")},
            {"keyframe Effect: value checked before the easing",
             [&](Project& p) {
                 // Both the value and the easing are bad. Here the effect's range check wins, the
                 // reverse of the Scale row above.
                 return error_of(set_param_keyframe(p, s.a, ClipParam::effect_param(0, 0), tl(3), ParamValue::scalar(5),
                                                    bad_easing));
             },
             param_error("amount = 5 out of range [0, 1]")},
            {"keyframe Effect: bad easing",
             [&](Project& p) {
                 return error_of(set_param_keyframe(p, s.a, ClipParam::effect_param(0, 0), tl(3),
                                                    ParamValue::scalar(0.5f), bad_easing));
             },
             bezier_error},

            {"remove Volume: unknown clip",
             [&](Project& p) { return error_of(remove_param_keyframe(p, kOrphan, ClipParam::Volume, tl(0))); },
             ModelError::unknown_clip(kOrphan)},
            {"remove Volume: generated clip",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.title, ClipParam::Volume, tl(0))); },
             media_only},
            {"remove Volume: outside the clip",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.b, ClipParam::Volume, tl(0))); },
             param_error(fmt::format("keyframe position 0 is outside clip ClipId#{}", s.b.value()))},
            {"remove Volume: no keyframe names the timeline tick",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.b, ClipParam::Volume, tl(150))); },
             param_error("no volume keyframe at 150 to remove")},
            {"remove: indexed on a missing track",
             [&](Project& p) { return error_of(remove_param_keyframe(p, kOrphan, ClipParam::Scale, tl(0))); },
             ModelError::unknown_track(kGoneTrack)},
            {"remove: audio track",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.audio, ClipParam::Scale, tl(0))); },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"remove Effect: position out of range",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.a, ClipParam::effect_param(1, 0), tl(3))); },
             param_error("effect index 1 out of range")},
            {"remove Effect: no keyframe",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.a, ClipParam::effect_param(0, 0), tl(3))); },
             param_error("no keyframe at tick 3 on vignette.amount")},
            {"remove Rotation: no keyframe",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.a, ClipParam::Rotation, tl(3))); },
             param_error("no Rotation keyframe at tick 3")},
            {"remove Volume on an audio clip is not refused for the track: no keyframe",
             [&](Project& p) { return error_of(remove_param_keyframe(p, s.audio, ClipParam::Volume, tl(3))); },
             param_error("no volume keyframe at 3 to remove")},
        });
    // 310 lies inside `c` by its tick count, since the clip starts at 300 and lasts 40 ticks. The
    // rate is then the only thing wrong. The instant's 24/1 is named first and the clip's 30/1
    // second.
    expect_refusals(stray.project, {
                                       {"keyframe_tick: clip held at another rate than the instant",
                                        [&](Project& p) { return error_of(keyframe_tick(p, stray.c, tl(310))); },
                                        ModelError::rate_mismatch(k24, k30)},
                                   });
}

// ---------------------------------------------------------------- behaviour

TEST(SetTransform, InstantIsClampedIntoTheClip) {
    // `instant` is a timeline tick and `tick` the clip-relative one expected from it: the instant
    // less the clip's start, held within 0 and duration - 1. For a clip at 100 lasting 100, 130
    // gives 30, 50 gives 0, and both 200 and 1000 give 99. A one-tick clip leaves 0 as the only
    // choice.
    struct Case {
        const char* name;
        std::int64_t clip_start, clip_duration, instant, tick;
    };
    const Case cases[] = {
        {"inside", 100, 100, 130, 30},         {"before the start", 100, 100, 50, 0}, {"at the end", 100, 100, 200, 99},
        {"after the end", 100, 100, 1000, 99}, {"one-tick clip", 100, 1, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        // The trim gives `b` the range of the case before any keyframe is added, so the trim
        // cannot move or drop the keys set below.
        ASSERT_TRUE(trim_clip(s.project, s.b, tl_range(c.clip_start, c.clip_duration)));
        Clip& b = s.clip(s.b);
        // Scale and position become animated, rotation stays constant, so one edit covers both
        // ways of storing a value. When the expected tick is 0, the edit lands on this very key
        // and has to replace both its value and its ease-in.
        b.transform.scale.set_keyframe(0, 1.0f, Easing::ease_in());
        b.transform.position.set_keyframe(50, Vec2{0.0f, 0.0f}, Easing::ease_out());
        ClipTransform value;
        value.scale = 2.0f;
        value.position = {0.25f, -0.5f};
        value.rotation = 30.0f;
        // This succeeds even for instants outside the clip, where set_param_keyframe would refuse
        // them. That is why the cases can include 50 and 1000.
        ASSERT_TRUE(set_transform(s.project, s.b, value, tl(c.instant)));
        const Clip& after = *s.project.clip(s.b);
        // Animated properties get a linear keyframe at the tick, constants
        // take the value.
        EXPECT_EQ(after.transform.scale.sample_at(static_cast<double>(c.tick)), 2.0f);
        EXPECT_EQ(after.transform.position.sample_at(static_cast<double>(c.tick)), (Vec2{0.25f, -0.5f}));
        const auto& scale_keys = *after.transform.scale.keyframes();
        // The key is searched by tick because its place in the list varies: it may replace the key
        // at 0 or follow it.
        const auto at = std::find_if(scale_keys.begin(), scale_keys.end(), [&](auto& k) { return k.t == c.tick; });
        ASSERT_NE(at, scale_keys.end());
        EXPECT_EQ(at->e, Easing::linear());
        // An instant alone does not start an animation. Rotation had no keyframes, so it takes 30
        // as its constant.
        EXPECT_FALSE(after.transform.rotation.is_keyframed());
        EXPECT_EQ(*after.transform.rotation.constant_value(), 30.0f);
    }
}

TEST(SetTransform, ConstantPropertiesStayConstantAndNoInstantDropsKeyframes) {
    Stage s;
    // All the properties get a value, so the comparisons of the whole transform below notice any
    // property that was skipped or became animated.
    ClipTransform value{{0.1f, 0.2f}, {0.5f, 0.5f}, 1.5f, 10.0f, 0.5f};
    ASSERT_TRUE(set_transform(s.project, s.a, value, tl(40)));
    AnimatedTransform expected;
    expected.set_constant(value);
    EXPECT_EQ(s.project.clip(s.a)->transform, expected);

    // A single key is enough to make opacity animated. The next edit has no instant, so it has
    // nowhere to put a keyframe and must turn the property back into a constant.
    s.clip(s.a).transform.opacity.set_keyframe(5, 0.2f, Easing::linear());
    ASSERT_TRUE(set_transform(s.project, s.a, value, std::nullopt));
    EXPECT_EQ(s.project.clip(s.a)->transform, expected);
}

// Typing one property at the playhead writes a keyframe there into every
// animated property; those whose value it leaves as it was keep their
// curves: a keyframe inside an eased segment cuts it into two stretches of
// the same curve, one already at the instant keeps its easing.
TEST(SetTransform, PropertiesLeftAsTheyWereKeepTheirCurves) {
    // The easings are varied because cutting a segment means computing new controls for each half.
    // The last one has control heights of -0.4 and 1.4, so its curve leaves the span between the
    // two keys and a cut that clamps to that span would show.
    const struct {
        const char* name;
        Easing easing;
    } easings[] = {
        {"linear", Easing::linear()},
        {"ease in", Easing::ease_in()},
        {"ease out", Easing::ease_out()},
        {"ease in and out", Easing::ease_in_out()},
        {"bezier", Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f)},
        {"overshooting bezier", Easing::bezier(0.3f, -0.4f, 0.7f, 1.4f)},
    };
    // `a` starts at 0, so 50 serves both as the timeline instant passed in and as the
    // clip-relative tick of the keys.
    constexpr std::int64_t kTyped = 50;
    for (const auto& [name, e] : easings) {
        SCOPED_TRACE(name);
        Stage s;
        AnimatedTransform& t = s.clip(s.a).transform;
        // The instant inside a segment, on a keyframe, before the first and
        // after the last.
        t.rotation = keyframed({{20, 10.0f, e}, {80, 100.0f, Easing::linear()}});
        // Opacity already has a key at the typed instant, with the same value and its own easing.
        // This is the case where nothing at all may change, not even that easing.
        t.opacity = keyframed({{0, 1.0f, e}, {kTyped, 0.4f, e}, {90, 0.0f, Easing::linear()}});
        t.scale = keyframed({{60, 1.0f, e}, {90, 2.0f, Easing::linear()}});
        t.anchor_point = PointParam::keyframed({{10, Vec2{0.0f, 1.0f}, e}, {30, Vec2{1.0f, 0.0f}, Easing::linear()}});
        // The typed property is animated too.
        t.position = PointParam::keyframed({{0, Vec2{0.0f, 0.0f}, e}, {100, Vec2{1.0f, 1.0f}, Easing::linear()}});
        // A copy, not a reference: `t` points into the project and changes with the edit, so the
        // old curves would be lost for the comparison.
        const AnimatedTransform before = t;

        // Sampling at the typed instant gives each property the value it already has there.
        // Changing position.x afterwards makes position the one property that differs.
        ClipTransform value = before.sample(kTyped);
        value.position.x = 0.9f;
        ASSERT_TRUE(set_transform(s.project, s.a, value, tl(kTyped)));
        const AnimatedTransform& after = s.project.clip(s.a)->transform;

        // The typed value lands in a linear keyframe, the easing before it
        // untouched, as any committed value does.
        EXPECT_EQ(*after.position.keyframes(), (PointParam::KeyframeList{{0, Vec2{0.0f, 0.0f}, e},
                                                                         {kTyped, value.position, Easing::linear()},
                                                                         {100, Vec2{1.0f, 1.0f}, Easing::linear()}}));
        EXPECT_EQ(after.opacity, before.opacity);
        // Keeping the curve does not mean skipping the write: rotation and scale must each own a
        // key at 50 now. For scale that key lies before the former first key at 60.
        for (const auto* keys : {after.rotation.keyframes(), after.scale.keyframes()}) {
            ASSERT_NE(keys, nullptr);
            EXPECT_TRUE(std::ranges::any_of(*keys, [](const Keyframe<float>& k) { return k.t == kTyped; }));
        }
        // The range runs past both ends of the keys, so the flat parts before the first key and
        // after the last are compared too. Position is left out, as it was meant to change.
        for (std::int64_t tick = -5; tick <= 105; ++tick) {
            SCOPED_TRACE(tick);
            const ClipTransform old_value = before.sample(tick);
            const ClipTransform new_value = after.sample(tick);
            // A hundredth of a percent of each property's travel: the
            // stretches' controls are floats, like a split's.
            EXPECT_NEAR(new_value.rotation, old_value.rotation, 90.0f * 1e-4f);
            // Rotation travels from 10 to 100, so its tolerance is 90 * 0.0001 = 0.009. Scale and
            // the anchor point travel 1, which leaves the bare 0.0001.
            EXPECT_NEAR(new_value.scale, old_value.scale, 1e-4f);
            EXPECT_NEAR(new_value.anchor_point.x, old_value.anchor_point.x, 1e-4f);
            EXPECT_NEAR(new_value.anchor_point.y, old_value.anchor_point.y, 1e-4f);
            // Exact equality holds here because the keys of opacity were left as they were, so the
            // same curve is sampled twice.
            EXPECT_EQ(new_value.opacity, old_value.opacity);
        }
    }
}

TEST(SetClipAudio, BoundsAndStoredValues) {
    Stage s;
    // The volume starts out animated so that the check after the edit can tell a replaced curve
    // from an untouched one.
    s.clip(s.a).volume.set_keyframe(10, 0.5f, Easing::linear());
    // Volume 10 and fades equal to the duration pass; together they may
    // exceed the clip.
    ASSERT_TRUE(set_clip_audio(s.project, s.a, 10.0f, tl(100), tl(100)));
    const Clip& a = *s.project.clip(s.a);
    // Comparing with a constant ScalarParam also proves the keyframe is gone: giving a volume
    // replaces the whole curve.
    EXPECT_EQ(a.volume, ScalarParam(10.0f));
    EXPECT_EQ(a.fade_in, 100);
    EXPECT_EQ(a.fade_out, 100);
    // Without a volume the curve stays.
    s.clip(s.a).volume.set_keyframe(10, 0.5f, Easing::linear());
    // The fades have no "leave as is" form, unlike the volume, so a caller who wants to change one
    // fade has to pass the current value of the other.
    ASSERT_TRUE(set_clip_audio(s.project, s.a, std::nullopt, tl(0), tl(3)));
    EXPECT_TRUE(s.project.clip(s.a)->volume.is_keyframed());
    // An audio-track clip takes audio settings.
    EXPECT_TRUE(set_clip_audio(s.project, s.audio, 0.0f, tl(1), tl(1)));
}

TEST(SetClipBeats, FiltersSortsDedupsAndReturnsThePreviousList) {
    Stage s;
    ASSERT_TRUE(trim_clip(s.project, s.b, tl_range(100, 100)));
    // The source is set to 1000 ticks while the clip shows 100 on the timeline. A beat at 999
    // survives only if the source range is the limit and not the clip's duration.
    s.clip(s.b).content.as_media()->source = range_at(k24, 0, 1000);
    s.clip(s.b).beats = {7};
    // The list mixes the cases: 3 twice, values below and far above the range, and both sides of
    // the end. 1000 goes because the end is exclusive, 999 stays, and the result is 3, 5, 999.
    const auto old = set_clip_beats(s.project, s.b, {5, 3, 3, 999999, -1, 1000, 999});
    ASSERT_TRUE(old);
    // The previous list is returned as it was stored, which is what a caller needs to put it back.
    EXPECT_EQ(*old, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(s.project.clip(s.b)->beats, (std::vector<std::int64_t>{3, 5, 999}));
    const auto cleared = set_clip_beats(s.project, s.b, {});
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*cleared, (std::vector<std::int64_t>{3, 5, 999}));
    EXPECT_TRUE(s.project.clip(s.b)->beats.empty());
    // The source range, not the media, bounds them: `a` shows 0..100.
    ASSERT_TRUE(set_clip_beats(s.project, s.a, {99, 100, 0}));
    EXPECT_EQ(s.project.clip(s.a)->beats, (std::vector<std::int64_t>{0, 99}));
}

TEST(SetClipPitchAndDenoise, StoreAndReturnThePreviousFlag) {
    Stage s;
    ASSERT_TRUE(set_clip_pitch(s.project, s.audio, false));
    EXPECT_FALSE(s.project.clip(s.audio)->preserve_pitch);
    // The result carries two booleans that are easy to confuse: `first` itself says whether the
    // edit succeeded, `*first` is the flag as it was before. Success is asserted first because the
    // old flag exists only then.
    const auto first = set_clip_denoise(s.project, s.audio, true);
    ASSERT_TRUE(first);
    EXPECT_FALSE(*first);
    const auto second = set_clip_denoise(s.project, s.audio, false);
    ASSERT_TRUE(second);
    EXPECT_TRUE(*second);
    EXPECT_FALSE(s.project.clip(s.audio)->denoise);
}

// A media clip of `source_ticks` at 24/1 alone on V2 from tick 50.
ClipId lone_clip(Stage& s, std::int64_t source_ticks) {
    // With no neighbour on the track, slow speeds can lengthen the clip without ending in
    // clip_overlap, as they would for `a`. The start at 50 lets the tests see that a new speed
    // moves the end and not the start.
    return Stage::ok(add_clip(s.project, s.v2, s.media24, range_at(k24, 0, source_ticks), tl(50)));
}

TEST(SetClipSpeed, DurationFollowsTheSpeed) {
    struct Case {
        const char* name;
        std::int64_t source;
        Rational speed;
        std::int64_t duration;
    };
    // The duration is the source length times the denominator over the numerator, truncated, but
    // at least 1. 100 at 3/2 gives 200 / 3 = 66, 100 at 2/3 gives 300 / 2 = 150, and 100 at 1000/1
    // would give 0 and is raised to 1.
    const Case cases[] = {
        {"2/1", 240, {2, 1}, 120},
        {"3/1", 240, {3, 1}, 80},
        {"1000/1 never 0", 100, {1000, 1}, 1},
        {"1/2", 240, {1, 2}, 480},
        {"2/3 truncates", 100, {2, 3}, 150},
        {"3/2 truncates", 100, {3, 2}, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        const ClipId id = lone_clip(s, c.source);
        ASSERT_TRUE(set_clip_speed(s.project, id, c.speed, true));
        const Clip& clip = *s.project.clip(id);
        EXPECT_EQ(clip.timeline, tl_range(50, c.duration));
        EXPECT_EQ(clip.speed, c.speed);
        EXPECT_TRUE(clip.reversed);
        // Speed changes how long the source plays, never which part of it: the source range has to
        // stay the same even when the clip is reversed.
        EXPECT_EQ(clip.content.as_media()->source, range_at(k24, 0, c.source));
    }
}

TEST(SetClipSpeed, SourceAtAnotherRateAndCurvesUseTheirMean) {
    Stage s;
    // `c`: 50 ticks at 30/1 are 40 at 24/1; at 2/1 it lasts 20.
    ASSERT_TRUE(set_clip_speed(s.project, s.c, {2, 1}, false));
    // The source length is converted to the timeline's rate before the speed divides it: 50 * 24 /
    // 30 = 40, then 40 / 2 = 20.
    EXPECT_EQ(s.project.clip(s.c)->timeline, tl_range(300, 20));

    Stage m;
    const ClipId id = lone_clip(m, 240);
    // "montage" averages 1.25: 240 / 1.25 = 192; at 2/1, 96.
    ASSERT_TRUE(set_clip_speed_curve(m.project, id, speed_preset("montage")));
    EXPECT_EQ(m.project.clip(id)->timeline, tl_range(50, 192));
    EXPECT_EQ(m.project.clip(id)->speed_curve, *speed_preset("montage"));
    ASSERT_TRUE(set_clip_speed(m.project, id, {2, 1}, false));
    // set_clip_speed leaves the curve in place and combines with it. If it reset the curve, the
    // length would be 240 / 2 = 120.
    EXPECT_EQ(m.project.clip(id)->timeline, tl_range(50, 96));
    // A constant curve other than 1 takes the floating rule: 240 / (2 * 0.5).
    ASSERT_TRUE(set_clip_speed_curve(m.project, id, ScalarParam(0.5f)));
    EXPECT_EQ(m.project.clip(id)->timeline, tl_range(50, 240));
    // No curve: back to the constant 1 and the integer rule.
    ASSERT_TRUE(set_clip_speed_curve(m.project, id, std::nullopt));
    EXPECT_EQ(m.project.clip(id)->speed_curve, ScalarParam(1.0f));
    // The speed of 2/1 outlives the removal of the curve, hence 240 / 2 = 120 and not 240.
    EXPECT_EQ(m.project.clip(id)->timeline, tl_range(50, 120));
    // Edges of the curve's ranges are accepted.
    EXPECT_TRUE(set_clip_speed_curve(m.project, id, keyframed({{0, 0.05f, {}}, {1000, 100.0f, {}}})));
}

TEST(SetClipSpeed, AFasterClipNeverOverlapsAndAnExactFitPasses) {
    Stage s;
    // `a` and `b` abut; 1/1 keeps `a` at exactly 100 ticks.
    EXPECT_TRUE(set_clip_speed(s.project, s.a, {1, 1}, true));
    // The clip ends at 100, exactly where `b` begins. Ranges are half open, so touching is no
    // overlap.
    EXPECT_EQ(s.project.clip(s.a)->timeline, tl_range(0, 100));
    EXPECT_TRUE(set_clip_speed(s.project, s.a, {4, 1}, false));
    // The length is worked out from the 100 source ticks, 100 / 4 = 25, and the start stays at 0,
    // so a gap opens before `b`.
    EXPECT_EQ(s.project.clip(s.a)->timeline, tl_range(0, 25));
}

TEST(KeyframeOperations, TicksAreClipRelative) {
    Stage s;
    // The parameters of this effect are addressed by position in the edits and by name in the
    // checks: index 0 is threshold, index 1 is intensity.
    s.clip(s.b).effects = {EffectInstance("glow")};
    // `b` covers 100 to 200 on the timeline, so its first instant maps to 0 and its last to 99.
    EXPECT_EQ(keyframe_tick(s.project, s.b, tl(100)).value(), 0);
    EXPECT_EQ(keyframe_tick(s.project, s.b, tl(199)).value(), 99);

    ASSERT_TRUE(
        set_param_keyframe(s.project, s.b, ClipParam::Volume, tl(120), ParamValue::scalar(0.5f), Easing::ease_in()));
    // Added second but earlier in time, so it has to be inserted in front of the first key. The
    // empty braces stand for a linear easing, which the comparison below confirms.
    ASSERT_TRUE(set_param_keyframe(s.project, s.b, ClipParam::Volume, tl(110), ParamValue::scalar(2.0f), {}));
    const auto& volume = *s.project.clip(s.b)->volume.keyframes();
    ASSERT_EQ(volume.size(), 2u);
    EXPECT_EQ(volume[0], (Keyframe<float>{10, 2.0f, Easing::linear()}));
    EXPECT_EQ(volume[1], (Keyframe<float>{20, 0.5f, Easing::ease_in()}));
    ASSERT_TRUE(remove_param_keyframe(s.project, s.b, ClipParam::Volume, tl(110)));
    // The order of removal decides the constant that remains: the key at 110 went first, so the
    // 0.5 of this one is what survives.
    ASSERT_TRUE(remove_param_keyframe(s.project, s.b, ClipParam::Volume, tl(120)));
    // Removing the last keyframe leaves its value as the constant.
    EXPECT_EQ(s.project.clip(s.b)->volume, ScalarParam(0.5f));

    ASSERT_TRUE(set_param_keyframe(s.project, s.b, ClipParam::effect_param(0, 1), tl(150), ParamValue::scalar(3.0f),
                                   Easing::ease_out()));
    const ScalarParam& intensity = s.project.clip(s.b)->effects[0].params.at("intensity");
    // Timeline tick 150 is stored as 50. The list holds this one key, so the former constant was
    // not kept as a second keyframe.
    EXPECT_EQ(*intensity.keyframes(), (ScalarParam::KeyframeList{{50, 3.0f, Easing::ease_out()}}));
    ASSERT_TRUE(remove_param_keyframe(s.project, s.b, ClipParam::effect_param(0, 1), tl(150)));
    ASSERT_TRUE(set_param_constant(s.project, s.b, ClipParam::effect_param(0, 0), ParamValue::scalar(0.25f)));
    EXPECT_EQ(s.project.clip(s.b)->effects[0].params.at("threshold"), ScalarParam(0.25f));

    ASSERT_TRUE(set_param_keyframe(s.project, s.b, ClipParam::Position, tl(199), ParamValue::vec2(0.5f, 0.5f), {}));
    EXPECT_EQ(*s.project.clip(s.b)->transform.position.keyframes(),
              (PointParam::KeyframeList{{99, Vec2{0.5f, 0.5f}, Easing::linear()}}));
    // Setting a constant is the way to drop an animation: the key at 99 must be gone, not merely
    // changed.
    ASSERT_TRUE(set_param_constant(s.project, s.b, ClipParam::Position, ParamValue::vec2(0.1f, 0.1f)));
    EXPECT_EQ(s.project.clip(s.b)->transform.position, PointParam(Vec2{0.1f, 0.1f}));
    // Volume is not a picture property: audio-track clips take it.
    EXPECT_TRUE(set_param_constant(s.project, s.audio, ClipParam::Volume, ParamValue::scalar(10.0f)));
    EXPECT_TRUE(set_param_keyframe(s.project, s.audio, ClipParam::Volume, tl(5), ParamValue::scalar(0.0f), {}));
}

}  // namespace
}  // namespace morvane::models::testing
