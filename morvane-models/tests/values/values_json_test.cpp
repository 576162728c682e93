/*
 * Pins the JSON text of parameters, easings, generators, effect instances and transitions, in both
 * directions. Written forms are compared as exact strings, so key order and number formatting
 * count as part of the format. Reading takes more than writing produces, such as positional
 * arrays, left-out fields and unknown keys, and the result is compared with a value built in code.
 * Refused input is checked through its error text. Parameters and easings come first because
 * effect instances embed them and report the same errors.
 */
#include "morvane/models/effects_json.hpp"
#include "morvane/models/generator_json.hpp"
#include "morvane/models/param_json.hpp"
#include "morvane/models/transition_json.hpp"

#include <gtest/gtest.h>

#include "../json_test_support.hpp"

#include <limits>

using namespace morvane::models;
using namespace morvane::models::test;

namespace {

// A parameter that fits neither a constant nor a keyframe list gets this one text whatever the
// inner cause, so a bad easing deep inside reads the same as a wrong type.
constexpr std::string_view kMismatch = "data did not match any variant of untagged enum Param";

}  // namespace

TEST(ParamJson, WrittenForms) {
    // A whole float keeps its decimal point, so 1 is written as 1.0 and stays apart from integers
    // such as ticks.
    EXPECT_EQ(compact(ScalarParam(1.0f)), "1.0");
    EXPECT_EQ(compact(PointParam(Vec2{3, -4.5f})), "[3.0,-4.5]");
    // The linear easing at tick 0 has no "e" key, while ease_out at tick 30 does. A reader must
    // therefore take a missing "e" as linear.
    EXPECT_EQ(compact(ScalarParam::keyframed({{0, 1.0f, Easing::linear()}, {30, 0.0f, Easing::ease_out()}})),
              R"({"kf":[{"t":0,"v":1.0},{"t":30,"v":0.0,"e":"ease_out"}]})");
    EXPECT_EQ(compact(PointParam::keyframed({{-5, {1, 2}, Easing::bezier(0.42f, 0, 0.58f, 1)}})),
              R"({"kf":[{"t":-5,"v":[1.0,2.0],"e":{"bezier":{"points":[0.42,0.0,0.58,1.0]}}}]})");
    // On its own an easing is written even when linear; leaving it out belongs to the keyframe
    // form. Bezier numbers keep their argument order and are not clamped, as -2 and 3 show.
    for (const auto& [easing, text] : std::initializer_list<std::pair<Easing, std::string>>{
             {Easing::linear(), R"("linear")"},
             {Easing::ease_in(), R"("ease_in")"},
             {Easing::ease_out(), R"("ease_out")"},
             {Easing::ease_in_out(), R"("ease_in_out")"},
             {Easing::bezier(0.1f, -2, 1, 3), R"({"bezier":{"points":[0.1,-2.0,1.0,3.0]}})"}})
        EXPECT_EQ(compact(easing), text);
}

TEST(ParamJson, RoundTrips) {
    expect_round_trip(ScalarParam(0.1f));
    expect_round_trip(ScalarParam(-0.0f));
    expect_round_trip(PointParam(Vec2{960, 540}));
    // The outer ticks are the limits of a signed 64-bit integer. Ticks have to pass through as
    // integers, since a double would round 9223372036854775807 up to 9223372036854775808. The
    // value 3.4028235e38 is the largest finite float, so rounding it upwards on the way would
    // overflow.
    expect_round_trip(
        ScalarParam::keyframed({{std::numeric_limits<std::int64_t>::min(), 1e-7f, Easing::ease_in()},
                                {0, 3.4028235e38f, Easing::bezier(0, 1.5f, 1, -0.5f)},
                                {std::numeric_limits<std::int64_t>::max(), 0.5f, Easing::ease_in_out()}}));
    expect_round_trip(PointParam::keyframed({{0, {0, 0}, Easing::linear()}, {10, {10, -20}, Easing::ease_out()}}));
}

TEST(ParamJson, ReadsEveryForm) {
    EXPECT_EQ(read_ok<ScalarParam>("2"), ScalarParam(2.0f));
    EXPECT_EQ(read_ok<ScalarParam>("-0.25"), ScalarParam(-0.25f));
    EXPECT_EQ(read_ok<PointParam>("[3, 4]"), PointParam(Vec2{3, 4}));
    // A keyframe may also be an array of tick, value and optional easing. The entry [0, 1] has no
    // easing and becomes linear.
    EXPECT_EQ(read_ok<ScalarParam>(R"({"kf": [[0, 1], [10, 2, "ease_in"]]})"),
              ScalarParam::keyframed({{0, 1.0f, Easing::linear()}, {10, 2.0f, Easing::ease_in()}}));
    // Keys may come in any order, an easing may be a map from its name to null, and the unknown
    // key "extra" is skipped.
    EXPECT_EQ(read_ok<PointParam>(R"({"kf": [{"v": [1, 2], "t": 4, "e": {"ease_out": null}}], "extra": 1})"),
              PointParam::keyframed({{4, {1, 2}, Easing::ease_out()}}));
    // Reading checks neither order nor easing values; validate_shape does.
    const ScalarParam loose = read_ok<ScalarParam>(R"({"kf": [[10, 1, {"bezier": [[2, 0, 0, 1]]}], [0, 2]]})");
    EXPECT_EQ(loose, ScalarParam::keyframed({{10, 1.0f, Easing::bezier(2, 0, 0, 1)}, {0, 2.0f, Easing::linear()}}));
    // A successful read is thus no proof that the keyframes are well formed; that takes this
    // separate call.
    EXPECT_FALSE(loose.validate_shape());
}

TEST(ParamJson, RefusedFormsShareOneMessage) {
    // Besides wrong types and missing keys, these cover arrays with too few or too many entries, a
    // "bezier" without its points, and a tick of 9223372036854775808, one past the signed 64-bit
    // maximum.
    const char* scalar_cases[] = {
        R"({"kf": [{"t": 0.5, "v": 1}]})",
        R"("ease_in")",
        R"(null)",
        R"(true)",
        R"("1")",
        R"([3, 4])",
        R"({"kf": 1})",
        R"({"frames": []})",
        R"({"kf": [{"v": 1}]})",
        R"({"kf": [{"t": 0}]})",
        R"({"kf": [[0]]})",
        R"({"kf": [[0, 1, "linear", 4]]})",
        R"({"kf": [[0, null]]})",
        R"({"kf": [[0, 1, "bezier"]]})",
        R"({"kf": [[0, 1, "Linear"]]})",
        R"({"kf": [[0, 1, {"linear": 1}]]})",
        R"({"kf": [[0, 1, {"bezier": {"points": [0.1, 0.2, 0.3]}}]]})",
        R"({"kf": [[0, 1, {"bezier": {"points": [0.1, 0.2, 0.3, 0.4, 0.5]}}]]})",
        R"({"kf": [[0, 1, {"bezier": [[0.1, 0.2, 0.3, 0.4], 1]}]]})",
        R"({"kf": [[9223372036854775808, 1]]})",
        // Would be infinite as a 32-bit float.
        R"(1e39)",
    };
    for (const char* text : scalar_cases) EXPECT_EQ(read_error<ScalarParam>(text), kMismatch) << text;
    // The value type decides which shapes fit: a bare number belongs to a scalar and a pair to a
    // point. Keyframe values follow the same rule, so [0, 1] is refused here because its value is
    // a single number.
    for (const char* text : {"3", "[3]", "[3, 4, 5]", "[3, \"4\"]", R"({"kf": [[0, 1]]})"})
        EXPECT_EQ(read_error<PointParam>(text), kMismatch) << text;
}

TEST(ParamJson, EmptyKeyframeListIsRefused) {
    // Such a parameter has no value to sample; loading refuses it outright.
    EXPECT_EQ(read_error<ScalarParam>(R"({"kf": []})"), "keyframed param with no keyframes");
    // The message is the same for both value types and differs from kMismatch, so the user learns
    // the real cause. Effect instances pass it on unchanged.
    EXPECT_EQ(read_error<PointParam>(R"({"kf": []})"), "keyframed param with no keyframes");
}

TEST(ParamJson, WriterRefusesWhatWouldNotReadBack) {
    // A refused write shows up as a result without a value, not as odd text.
    const auto refused = [](const auto& value) { return !json::to_text(value).has_value(); };
    // JSON has no number for infinity or NaN, and the reader turns down an empty keyframe list.
    // Failing at the write keeps such values from becoming text that can't be loaded again.
    EXPECT_TRUE(refused(ScalarParam(std::numeric_limits<float>::infinity())));
    // One bad coordinate is enough to refuse the whole point, even though the other is a plain 0.
    EXPECT_TRUE(refused(PointParam(Vec2{0, std::numeric_limits<float>::quiet_NaN()})));
    EXPECT_TRUE(refused(ScalarParam::keyframed({})));
    EXPECT_TRUE(refused(Easing::bezier(0, 0, 1, std::numeric_limits<float>::infinity())));
}

TEST(EasingJson, ReadForms) {
    struct Case {
        const char* text;
        Easing expected;
    };
    // The positional bezier form nests two arrays: the outer one lists the fields, and the inner
    // one is the single field with its four numbers. In the object form the key "other" is
    // ignored.
    const Case cases[] = {
        {R"("linear")", Easing::linear()},
        {R"({"linear": null})", Easing::linear()},
        {R"("ease_in_out")", Easing::ease_in_out()},
        {R"({"bezier": [[0.1, 0.2, 0.3, 0.4]]})", Easing::bezier(0.1f, 0.2f, 0.3f, 0.4f)},
        {R"({"bezier": {"points": [0, 1, 1, 0], "other": true}})", Easing::bezier(0, 1, 1, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ok<Easing>(c.text), c.expected) << c.text;
    // A kind without numbers takes a plain string or null, so a 0 after "linear" is refused, while
    // "bezier" can't stand without four points. The check leaves the wording of the error open and
    // fails just when the input is accepted.
    for (const char* text : {R"("bezier")", R"({"bezier": {"points": [0.1, 0.2, 0.3]}})", R"({"bezier": []})",
                             R"({"bezier": {}})", R"("ease")", R"({"linear": 0})", R"(3)"})
        EXPECT_NE(read_error<Easing>(text), "<accepted>") << text;
}

TEST(GeneratorJson, WrittenForms) {
    // A kind with data becomes a map whose single key is the kind's name; one without data, such
    // as Filter below, becomes a bare string.
    EXPECT_EQ(compact(Generator(Generator::SolidColor{{0, 0, 0, 255}})), R"({"SolidColor":{"rgba":[0,0,0,255]}})");
    EXPECT_EQ(compact(Generator(Generator::Shape{})),
              R"({"Shape":{"shape":"Rectangle","rgba":[255,255,255,255],"width":960.0,"height":540.0}})");
    EXPECT_EQ(compact(Generator(Generator::Filter{})), R"("Filter")");
    // Default fields are written out too, with null for an absent stroke, background or shadow.
    // Saved text therefore keeps its look even if the defaults change later.
    EXPECT_EQ(compact(Generator(Generator::Text{"hi", TextStyle{}})),
              R"({"Text":{"content":"hi","style":{"font":"","size":90.0,"bold":false,"italic":false,)"
              R"("underline":false,"case":"Normal","fill":[255,255,255,255],"letter_spacing":0.0,)"
              R"("line_spacing":1.2,"align_h":"Center","align_v":"Middle","wrap":true,"stroke":null,)"
              R"("background":null,"shadow":null}}})");
    TextStyle decorated;
    decorated.stroke = TextStroke{{1, 2, 3, 4}, 2.5f};
    decorated.background = TextBackground{{5, 6, 7, 8}, 12};
    decorated.shadow = TextShadow{{0, 0, 0, 128}, 0.3f, 4};
    const std::string text = compact(decorated);
    // The pattern ends with the braces that close the shadow and then the style, which pins the
    // shadow as the last field.
    EXPECT_NE(text.find(R"("stroke":{"rgba":[1,2,3,4],"width":2.5},"background":{"rgba":[5,6,7,8],"radius":12.0},)"
                        R"("shadow":{"rgba":[0,0,0,128],"blur":0.3,"distance":4.0}})"),
              std::string::npos)
        << text;
}

TEST(GeneratorJson, RoundTrips) {
    // Each field is set to something other than its default. A field that the writer or the reader
    // dropped would come back as the default and break the comparison.
    TextStyle style;
    style.font = "DejaVu Sans \"Bold\"";
    style.size = 40.5f;
    style.bold = style.italic = style.underline = true;
    style.text_case = TextCase::Title;
    style.fill = {10, 20, 30, 0};
    style.letter_spacing = -1.25f;
    style.line_spacing = 0.9f;
    style.align_h = TextAlignH::Right;
    style.align_v = TextAlignV::Bottom;
    style.wrap = false;
    style.stroke = TextStroke{{1, 2, 3, 4}, 2.5f};
    style.background = TextBackground{{5, 6, 7, 8}, 12};
    style.shadow = TextShadow{{0, 0, 0, 128}, 0.3f, 4};
    // The first text holds a newline, a tab and the control character U+0001, which JSON strings
    // may carry only in escaped form, next to a letter outside ASCII that must survive as well.
    const Generator cases[] = {
        Generator::Text{"hello\nwörld\t\u0001", style},
        Generator::Text{"", TextStyle{}},
        Generator::SolidColor{{255, 0, 128, 7}},
        Generator::Shape{Shape::Ellipse, {1, 2, 3, 4}, 0.5f, 1e6f},
        Generator::Sticker{},
        Generator::Effect{},
        Generator::Filter{},
        Generator::Adjustment{},
    };
    for (const Generator& g : cases) expect_round_trip(g);
}

TEST(GeneratorJson, ReadDefaults) {
    const Generator text = read_ok<Generator>(R"({"Text": {"content": "hi"}})");
    // The next line dereferences the result of get_if, so a wrong kind has to end the test here.
    ASSERT_TRUE(text.holds<Generator::Text>());
    EXPECT_EQ(text.get_if<Generator::Text>()->style, TextStyle{});
    EXPECT_EQ(read_ok<TextStyle>("{}"), TextStyle{});
    TextStyle size40;
    size40.size = 40;
    EXPECT_EQ(read_ok<TextStyle>(R"({"size": 40})"), size40);
    // Null means absent for the optional parts. Fields such as size and bold refuse it, as the
    // reader messages below show.
    EXPECT_EQ(read_ok<TextStyle>(R"({"stroke": null, "shadow": null})"), TextStyle{});
    TextStyle positional;
    positional.font = "Serif";
    positional.size = 40;
    // An array fills the fields in their written order, font and then size, and the rest keep
    // their defaults, so even an empty array is a valid style. Moving a field would change what
    // such input means.
    EXPECT_EQ(read_ok<TextStyle>(R"(["Serif", 40])"), positional);
    EXPECT_EQ(read_ok<TextStyle>("[]"), TextStyle{});
    EXPECT_EQ(read_ok<TextStyle>(R"({"case": {"Upper": null}})").text_case, TextCase::Upper);
    EXPECT_EQ(read_ok<Generator>(R"({"Shape": {"shape": "Ellipse"}})"),
              Generator(Generator::Shape{Shape::Ellipse, {255, 255, 255, 255}, 960, 540}));
    EXPECT_EQ(read_ok<Generator>(R"("Sticker")"), Generator(Generator::Sticker{}));
    EXPECT_EQ(read_ok<Generator>(R"({"Sticker": null})"), Generator(Generator::Sticker{}));
    EXPECT_EQ(read_ok<Generator>(R"({"Adjustment": null})"), Generator(Generator::Adjustment{}));
    // Unlike a style, a shadow has no defaults to fall back on, so its array must hold all three
    // entries.
    EXPECT_EQ(read_ok<TextShadow>(R"([[0, 0, 0, 255], 0.5, 3])"), (TextShadow{{0, 0, 0, 255}, 0.5f, 3}));
}

TEST(GeneratorJson, ReaderMessages) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A colour component must be an integer from 0 to 255: 256 and -1 are refused by value, 0.5 by
    // type. Arrays that are too short and too long give different messages, and an object naming
    // two kinds is refused because it wouldn't be clear which one is meant.
    const Case generator_cases[] = {
        {R"({"SolidColor": {}})", "missing field `rgba`"},
        {R"({"SolidColor": {"rgba": [255, 0, 0]}})", "invalid length 3, expected an array of length 4"},
        {R"({"SolidColor": {"rgba": [256, 0, 0, 255]}})", "invalid value: integer `256`, expected u8"},
        {R"({"SolidColor": {"rgba": [-1, 0, 0, 255]}})", "invalid value: integer `-1`, expected u8"},
        {R"({"SolidColor": {"rgba": [0.5, 0, 0, 255]}})", "invalid type: floating point `0.5`, expected u8"},
        {R"({"SolidColor": {"rgba": [0, 0, 0, 255, 0]}})", "invalid length 5, expected fewer elements in array"},
        {R"({"Shape": {}})", "missing field `shape`"},
        {R"({"Shape": {"shape": "Circle"}})", "unknown variant `Circle`, expected `Rectangle` or `Ellipse`"},
        {R"({"Text": {}})", "missing field `content`"},
        {R"({"Text": {"content": 5}})", "invalid type: integer `5`, expected a string"},
        {R"("Text")", "invalid type: unit variant, expected struct variant"},
        {R"({"Text": ["hi"]})", "invalid type: sequence, expected struct variant"},
        {R"({"Text": {"content": "hi", "style": null}})", "invalid type: null, expected struct TextStyle"},
        {R"({"Text": {"content": "a"}, "Shape": {"shape": "Ellipse"}})",
         "invalid value: map, expected map with a single key"},
        {R"(3)", "invalid type: integer `3`, expected string or map"},
        {R"("Circle")",
         "unknown variant `Circle`, expected one of `Text`, `SolidColor`, `Shape`, `Sticker`, `Effect`, `Filter`, "
         "`Adjustment`"},
    };
    for (const Case& c : generator_cases) EXPECT_EQ(read_error<Generator>(c.text), c.message) << c.text;
    // A unit kind takes only null; the expectation's wording is the reader's.
    EXPECT_TRUE(read_error<Generator>(R"({"Sticker": {}})").starts_with("invalid type: map, expected "));

    // Enum names are matched by exact case and spelling. The last case has 16 entries for a style
    // of 15 fields, so the extra one is refused and not ignored, in contrast to unknown keys in an
    // object.
    const Case style_cases[] = {
        {R"({"size": null})", "invalid type: null, expected f32"},
        {R"({"bold": null})", "invalid type: null, expected a boolean"},
        {R"({"case": "upper"})", "unknown variant `upper`, expected one of `Normal`, `Upper`, `Lower`, `Title`"},
        {R"({"case": 1})", "invalid type: integer `1`, expected string or map"},
        {R"({"align_h": "Centre"})", "unknown variant `Centre`, expected one of `Left`, `Center`, `Right`"},
        {R"({"stroke": {"rgba": [0, 0, 0, 255]}})", "missing field `width`"},
        {R"({"stroke": [[0, 0, 0, 255]]})", "invalid length 1, expected struct TextStroke with 2 elements"},
        {R"({"background": [[0, 0, 0, 255]]})", "invalid length 1, expected struct TextBackground with 2 elements"},
        {R"({"shadow": [[0, 0, 0, 255], 1]})", "invalid length 2, expected struct TextShadow with 3 elements"},
        {R"({"shadow": {"rgba": [0, 0, 0, 255], "blur": 1}})", "missing field `distance`"},
        {R"("bold")", "invalid type: string \"bold\", expected struct TextStyle"},
        {R"(["", 90, false, false, false, "Normal", [255, 255, 255, 255], 0, 1.2, "Center", "Middle", true,
            null, null, null, 0])",
         "invalid length 16, expected fewer elements in array"},
    };
    for (const Case& c : style_cases) EXPECT_EQ(read_error<TextStyle>(c.text), c.message) << c.text;
}

TEST(EffectInstanceJson, WrittenFormsAndRoundTrips) {
    EffectInstance glow("glow");
    // Index 0 is the threshold and index 1 the intensity, yet the text lists intensity first:
    // parameters are written in name order, not by index or in the order they were set.
    ASSERT_TRUE(glow.set_param_constant(0, 0.6f));
    ASSERT_TRUE(glow.set_param_constant(1, 1.5f));
    EXPECT_EQ(compact(glow), R"({"effect_id":"glow","params":[["intensity",1.5],["threshold",0.6]]})");
    // With no parameters the "params" key is left out, so the reader has to accept an object
    // without it.
    EXPECT_EQ(compact(EffectInstance("mirror")), R"({"effect_id":"mirror"})");

    EffectInstance keyed("grain");
    // One effect can mix keyframed and constant parameters, and each is written in its own
    // parameter form. The linear easing at tick 48 is again left out.
    ASSERT_TRUE(keyed.set_param_keyframe(0, 0, Easing::ease_in(), 0.0f));
    ASSERT_TRUE(keyed.set_param_keyframe(0, 48, Easing::linear(), 1.0f));
    ASSERT_TRUE(keyed.set_param_constant(1, 7.0f));
    EXPECT_EQ(compact(keyed),
              R"({"effect_id":"grain","params":[["amount",{"kf":[{"t":0,"v":0.0,"e":"ease_in"},{"t":48,"v":1.0}]}],)"
              R"(["seed",7.0]]})");
    for (const EffectInstance& instance :
         {glow, EffectInstance("mirror"), keyed, EffectInstance("unknown", {{"zeta", ScalarParam(9.0f)}})})
        expect_round_trip(instance);
}

TEST(EffectInstanceJson, ReadForms) {
    EXPECT_EQ(read_ok<EffectInstance>(R"({"effect_id": "mirror"})"), EffectInstance("mirror"));
    EXPECT_EQ(read_ok<EffectInstance>(R"(["mirror"])"), EffectInstance("mirror"));
    // A name given twice is not an error: the later entry wins, so 3 replaces 2.
    EXPECT_EQ(read_ok<EffectInstance>(R"(["glow", [["intensity", 2], ["intensity", 3]]])"),
              EffectInstance("glow", {{"intensity", ScalarParam(3.0f)}}));
    // Unknown effects and parameters are kept for the operations to refuse.
    const EffectInstance vignette = read_ok<EffectInstance>(R"({"effect_id": "vignette", "params": [["radius", 3]]})");
    EXPECT_EQ(vignette.params.at("radius"), ScalarParam(3.0f));
    // The wrong name surfaces here, not while reading, so code that loads an instance must
    // validate it before relying on its parameters.
    EXPECT_EQ(vignette.validate().error().message(), "invalid parameter: effect 'vignette' has no parameter 'radius'");

    struct Case {
        const char* text;
        const char* message;
    };
    // One array entry is enough, since the parameters may be left out, but an empty array lacks
    // the required effect_id. Passing kMismatch.data() as a C string works because the view covers
    // a whole literal, which ends in a null character.
    const Case cases[] = {
        {R"({})", "missing field `effect_id`"},
        {R"({"effect_id": 3})", "invalid type: integer `3`, expected a string"},
        {R"([])", "invalid length 0, expected struct EffectInstance with 2 elements"},
        {R"(["glow", [], 1])", "invalid length 3, expected fewer elements in array"},
        {R"("glow")", "invalid type: string \"glow\", expected struct EffectInstance"},
        {R"({"effect_id": "glow", "params": {"intensity": 1}})", "invalid type: map, expected a sequence"},
        {R"({"effect_id": "glow", "params": [["intensity", "x"]]})", kMismatch.data()},
        {R"({"effect_id": "glow", "params": [["intensity", {"kf": []}]]})", "keyframed param with no keyframes"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<EffectInstance>(c.text), c.message) << c.text;
}

TEST(TransitionJson, FormsAndMessages) {
    const Transition t{ClipId(12), ClipId(13), "crossfade", 12};
    EXPECT_EQ(compact(t), R"({"left":12,"right":13,"transition_id":"crossfade","duration":12})");
    expect_round_trip(t);
    // Neither the registry nor the duration's range is checked on reading, so an unregistered id
    // and a hugely negative duration come back as they were. Clip ids use the full unsigned 64-bit
    // range, and the largest would not survive a detour through a signed integer or a double.
    expect_round_trip(Transition{ClipId(std::numeric_limits<std::uint64_t>::max()), ClipId(0), "not_registered",
                                 std::numeric_limits<std::int64_t>::min()});
    // Positional entries stand for left, right, transition_id and duration, in the order they are
    // written.
    EXPECT_EQ(read_ok<Transition>(R"([1, 2, "wipe_up", 24])"), (Transition{ClipId(1), ClipId(2), "wipe_up", 24}));
    EXPECT_EQ(read_ok<Transition>(R"({"duration": 5, "transition_id": "slide", "right": 2, "left": 1, "x": 0})"),
              (Transition{ClipId(1), ClipId(2), "slide", 5}));

    struct Case {
        const char* text;
        const char* message;
    };
    // All four fields are required in either form. Clip ids are unsigned, so -1 is refused for
    // left, whereas a duration is signed and must merely be an integer, which rules out 1.5.
    const Case cases[] = {
        {R"({"left": 1, "right": 2, "transition_id": "slide"})", "missing field `duration`"},
        {R"({"right": 2, "transition_id": "slide", "duration": 5})", "missing field `left`"},
        {R"({"left": 1, "right": 2, "transition_id": "slide", "duration": 1.5})",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"left": -1, "right": 2, "transition_id": "slide", "duration": 1})",
         "invalid value: integer `-1`, expected u64"},
        {R"([1, 2, "wipe_up"])", "invalid length 3, expected struct Transition with 4 elements"},
        {R"([1, 2, "wipe_up", 24, 0])", "invalid length 5, expected fewer elements in array"},
        {R"("crossfade")", "invalid type: string \"crossfade\", expected struct Transition"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<Transition>(c.text), c.message) << c.text;
}
