/*
 * Pins the exact JSON text written for a clip, its content source, its transform and its crop, and
 * the value or error message that reading a text gives back. The clip tests lean on one baseline
 * kept in two forms: base_clip is the value and clip_text assembles the matching text from shared
 * fragments, so a test changes one member on each side and compares. The helpers compact,
 * expect_round_trip, read_ok and read_error do the conversions. Writing is covered first, then
 * reading in keyed and positional form, then refusals that depend on the values themselves.
 */
#include "morvane/models/clip_json.hpp"

#include <gtest/gtest.h>

#include "../json_test_support.hpp"

#include <limits>
#include <string>
#include <string_view>

using namespace morvane::models;
using namespace morvane::models::test;

namespace {

// Has to agree with the rate spelled out in kMediaContent and kTimeline, because values built from
// it are compared with text built from those two.
constexpr Rational k30{30, 1};

// Compared character for character with writer output, so member order and the absence of spaces
// matter. It stands for media 3 with a source range that starts at 0 and lasts 90 at 30/1, the
// same values base_clip uses.
constexpr std::string_view kMediaContent =
    R"({"Media":{"media":3,"source":{"start":{"value":0,"rate":{"num":30,"den":1}},"duration":{"value":90,"rate":{"num":30,"den":1}}}}})";
// Also serves as an input fragment for the hand-built reading cases, where it supplies a timeline
// that is not itself the cause of an error.
constexpr std::string_view kTimeline =
    R"({"start":{"value":10,"rate":{"num":30,"den":1}},"duration":{"value":90,"rate":{"num":30,"den":1}}})";
// Has no "anchor_point" because a constant centred anchor is left out. Whole floats carry ".0",
// which is how the writer spells them.
constexpr std::string_view kDefaultTransform = R"({"position":[0.0,0.0],"scale":1.0,"rotation":0.0,"opacity":1.0})";

// The value counterpart of clip_text() without arguments: a change to either must be made in the
// other. Each call gives a fresh clip that a test may modify, and its id 7 reappears in expected
// messages such as "speed of clip 7".
Clip base_clip() {
    return Clip(ClipId(7), ClipSource::media(MediaId(3), {{0, k30}, {90, k30}}), {{10, k30}, {90, k30}});
}

// The compact text of a default clip with `members` (",\"key\":value...")
// after "transform".
std::string clip_text(std::string_view members = "") {
    // The extra members land just before the closing brace, so they must be empty or begin with a
    // comma. A key that the fragments already hold, such as "transform", then appears twice, and
    // the later one is what the reader judges. The case with "transform":"none" depends on this.
    return std::string(R"({"id":7,"content":)") + std::string(kMediaContent) + R"(,"timeline":)" +
           std::string(kTimeline) + R"(,"link":null,"transform":)" + std::string(kDefaultTransform) +
           std::string(members) + "}";
}

// ---------------------------------------------------------------- writing

TEST(ClipJson, DefaultClipWritesOnlyTheFiveAlwaysMembers) {
    // Comparing the text is what proves the omissions, since a clip with its defaults spelled out
    // would read back as the same value. The link counts as one of the five and shows up as null.
    EXPECT_EQ(compact(base_clip()), clip_text());
    expect_round_trip(base_clip());
}

// Each row makes a change to a fresh default clip and states the exact tail that the writer must
// add for it. The text is compared first, then the same clip goes through a round trip, so a
// member that is written but not read also fails.
TEST(ClipJson, EachOmittableMemberIsWrittenOnlyAwayFromItsDefault) {
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a row that needs
        // captured state would not compile here.
        void (*change)(Clip&);
        const char* members;  // what the writer adds after "transform", or replaces "link" with
    } cases[] = {
        {"speed",
         [](Clip& c) {
             c.speed = {2, 1};
         },
         R"(,"speed":{"num":2,"den":1})"},
        {"speed 1/2",
         [](Clip& c) {
             c.speed = {1, 2};
         },
         R"(,"speed":{"num":1,"den":2})"},
        {"reversed", [](Clip& c) { c.reversed = true; }, R"(,"reversed":true)"},
        {"constant curve", [](Clip& c) { c.speed_curve = ScalarParam(0.5f); }, R"(,"speed_curve":0.5)"},
        // Keyframes are always written, even when every value is 1.0.
        {"keyframed unit curve",
         [](Clip& c) {
             c.speed_curve = ScalarParam::keyframed({{0, 1.0f, Easing::linear()}});
         },
         R"(,"speed_curve":{"kf":[{"t":0,"v":1.0}]})"},
        {"pitch follows", [](Clip& c) { c.preserve_pitch = false; }, R"(,"preserve_pitch":false)"},
        {"volume", [](Clip& c) { c.volume = ScalarParam(0.25f); }, R"(,"volume":0.25)"},
        {"keyframed unit volume",
         [](Clip& c) {
             // Linear easing is the default of a keyframe and is left out, so the first keyframe
             // has an "e" member and the second has none.
             c.volume = ScalarParam::keyframed({{0, 1.0f, Easing::ease_in()}, {9, 1.0f, Easing::linear()}});
         },
         R"(,"volume":{"kf":[{"t":0,"v":1.0,"e":"ease_in"},{"t":9,"v":1.0}]})"},
        {"fade in", [](Clip& c) { c.fade_in = 15; }, R"(,"fade_in":15)"},
        {"negative fade out", [](Clip& c) { c.fade_out = -2; }, R"(,"fade_out":-2)"},
        {"denoise", [](Clip& c) { c.denoise = true; }, R"(,"denoise":true)"},
        {"crop",
         [](Clip& c) {
             // One component away from its default is enough to write the whole crop: the height
             // is 0.5, and x, y and w are written with it at their default values.
             c.crop = {0.0f, 0.0f, 1.0f, 0.5f};
         },
         R"(,"crop":{"x":0.0,"y":0.0,"w":1.0,"h":0.5})"},
        {"flip h", [](Clip& c) { c.flip_h = true; }, R"(,"flip_h":true)"},
        {"flip v", [](Clip& c) { c.flip_v = true; }, R"(,"flip_v":true)"},
        {"effects", [](Clip& c) { c.effects = {EffectInstance("vignette")}; },
         R"(,"effects":[{"effect_id":"vignette"}])"},
        {"beats",
         [](Clip& c) {
             // Beats are written in the order they are stored, neither sorted nor limited to
             // positive ticks, so 3 stays ahead of -1.
             c.beats = {3, -1};
         },
         R"(,"beats":[3,-1])"},
        {"a curve's source rate, kept by a trim, last",
         [](Clip& c) {
             // The float nearest to 0.3 is written with the short digits 0.3. Widened to a double
             // it would print as 0.30000001192092896, and the text comparison would fail.
             c.curve_source_ticks_per_tick = 0.3f;
             c.beats = {2};
         },
         R"(,"beats":[2],"curve_source_ticks_per_tick":0.3)"},
        {"fades running on past the clip's edges, after the curve's rate",
         [](Clip& c) {
             // The fade of 100 ticks is longer than the clip's 90, and it still round-trips:
             // neither writing nor reading limits a fade by the clip's duration.
             c.fade_in = 100;
             c.fade_in_before = 60;
             c.fade_out = 30;
             c.fade_out_after = 5;
             c.curve_source_ticks_per_tick = 0.5f;
         },
         R"(,"fade_in":100,"fade_out":30,"curve_source_ticks_per_tick":0.5,"fade_in_before":60,"fade_out_after":5)"},
        {"everything in order",
         [](Clip& c) {
             // The assignments run in exactly the reverse of the expected text, from beats back to
             // speed. The order in the output therefore comes from the writer and not from the
             // order of changes.
             c.beats = {1};
             c.flip_v = true;
             c.fade_out = 2;
             c.reversed = true;
             c.speed = {3, 2};
         },
         R"(,"speed":{"num":3,"den":2},"reversed":true,"fade_out":2,"flip_v":true,"beats":[1])"},
    };
    for (const auto& c : cases) {
        // Built anew for each row; reusing one clip would carry the changes of earlier rows into
        // later expectations.
        Clip clip = base_clip();
        c.change(clip);
        EXPECT_EQ(compact(clip), clip_text(c.members)) << c.name;
        expect_round_trip(clip, c.name);
    }
}

// A speed counts as the default when its two parts are equal, so 2/2 is dropped and comes back as
// 1/1. The pair is therefore not kept through saving, which makes this a check of two separate
// steps and not a round trip.
TEST(ClipJson, EqualSpeedPartsAreLeftOutAndReadBackAsOneOverOne) {
    Clip clip = base_clip();
    clip.speed = {2, 2};
    EXPECT_EQ(compact(clip), clip_text());
    EXPECT_EQ(read_ok<Clip>(compact(clip)).speed, (Rational{1, 1}));
}

TEST(ClipJson, LinkIsAlwaysWritten) {
    Clip clip = base_clip();
    clip.link = LinkId(9);
    std::string expected = clip_text();
    // 11 is the length of "link":null with its quotes, so exactly that member is swapped. With
    // another length the replacement would cut into the comma after it or leave part of null
    // behind.
    expected.replace(expected.find(R"("link":null)"), 11, R"("link":9)");
    EXPECT_EQ(compact(clip), expected);
    expect_round_trip(clip);
}

TEST(ClipJson, TransformWritesTheAnchorOnlyWhenNotCentred) {
    AnimatedTransform t;
    EXPECT_EQ(compact(t), kDefaultTransform);
    // Moving one axis is enough: y stays at the centred 0.5, yet both numbers are written. The
    // member goes between "position" and "scale", not at the end.
    t.anchor_point = PointParam(Vec2{0.0f, 0.5f});
    EXPECT_EQ(compact(t),
              R"({"position":[0.0,0.0],"anchor_point":[0.0,0.5],"scale":1.0,"rotation":0.0,"opacity":1.0})");
    expect_round_trip(t);
    // A centred anchor with keyframes is still animated, so it is written.
    t.anchor_point = PointParam::keyframed({{0, {0.5f, 0.5f}, Easing::linear()}});
    // Looks only for the key; the round trip after it covers the keyframes inside.
    EXPECT_NE(compact(t).find("anchor_point"), std::string::npos);
    expect_round_trip(t);
}

// Gives a clip non-default values in many members at once, so that a member lost or swapped in
// writing or reading shows up as a difference. Values such as 0.1 and 0.2 have no exact binary
// form and so also test that the written digits read back as the same float.
Clip rich_clip() {
    Clip clip = base_clip();
    clip.link = LinkId(4);
    // The first call turns the constant position into a curve with one keyframe and the next adds
    // a second at tick 30. The result is checked because the setter validates easing and value,
    // and a refusal would silently leave the position constant. The bezier's last control value,
    // 1.4, lies above 1.
    EXPECT_TRUE(clip.transform.set_param_keyframe(ClipParam::Position, 0, ParamValue::vec2(-0.25f, 0.1f),
                                                  Easing::bezier(0.1f, 0.2f, 0.3f, 1.4f)));
    EXPECT_TRUE(
        clip.transform.set_param_keyframe(ClipParam::Position, 30, ParamValue::vec2(0.25f, 0.1f), Easing::linear()));
    clip.transform.anchor_point = PointParam(Vec2{0.0f, 1.0f});
    clip.transform.rotation = ScalarParam(-12.5f);
    clip.transform.opacity = ScalarParam::keyframed({{0, 0.0f, Easing::ease_out()}, {15, 1.0f, Easing::linear()}});
    clip.speed = {1, 2};
    clip.reversed = true;
    // Dereferenced without a check, so "bullet" must remain a name that speed_preset knows.
    clip.speed_curve = *speed_preset("bullet");
    clip.preserve_pitch = false;
    clip.volume = ScalarParam::keyframed({{0, 0.5f, Easing::ease_in_out()}, {60, 1.5f, Easing::linear()}});
    clip.fade_in = 5;
    clip.fade_out = 7;
    // This and fade_out_after must be zero or more for the round trip to work, since the reader
    // refuses negative values for both. Plain fade_in and fade_out have no such rule.
    clip.fade_in_before = 2;
    clip.fade_out_after = 11;
    clip.denoise = true;
    clip.crop = {0.125f, 0.2f, 0.5f, 0.3f};
    clip.flip_h = true;
    clip.flip_v = true;
    // Covers an effect with parameters and one without; the second is written as its "effect_id"
    // alone.
    clip.effects = {EffectInstance("glow", {{"threshold", ScalarParam(0.6f)}, {"intensity", ScalarParam(1.5f)}}),
                    EffectInstance("blur")};
    // Unsorted, with a duplicate, and with a value above 2147483647, the largest signed 32-bit
    // integer. Sorting, removing duplicates or narrowing the ticks would each break the round
    // trip.
    clip.beats = {120, 7, 7, 4000000000};
    return clip;
}

TEST(ClipJson, EveryFieldSetRoundTripsByteIdentical) {
    expect_round_trip(rich_clip());
    Clip generated = rich_clip();
    // The quotes and the newline must be escaped in the text and restored on reading. Everything
    // but the content stays as rich_clip made it.
    generated.content = ClipSource::generated(Generator(Generator::Text{"Title \"one\"\n", TextStyle{}}));
    expect_round_trip(generated);
    generated.content = ClipSource::generated(Generator(Generator::Adjustment{}));
    expect_round_trip(generated);
}

TEST(ClipJson, NonFiniteValuesAreNeverWritten) {
    Clip clip = base_clip();
    // JSON has no spelling for NaN or infinity, so to_text has to fail as a whole even when the
    // bad number sits deep inside the clip.
    clip.crop.w = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(json::to_text(clip));
    // Starts again from a clean clip; otherwise the NaN left in the crop would cause the second
    // failure and the infinite volume would go untested.
    clip = base_clip();
    clip.volume = ScalarParam(std::numeric_limits<float>::infinity());
    EXPECT_FALSE(json::to_text(clip));
}

// ---------------------------------------------------------------- reading

TEST(ClipJson, AbsentMembersTakeTheirDefaults) {
    // Holds just the required members, in an order the writer does not use, so it also shows that
    // the keyed form does not depend on order. Even link and transform, which are always written,
    // may be absent.
    const std::string minimal = std::string(R"({"timeline":)") + std::string(kTimeline) + R"(,"content":)" +
                                std::string(kMediaContent) + R"(,"id":7})";
    EXPECT_EQ(read_ok<Clip>(minimal), base_clip());
    // Checked by itself because this flag defaults to true while the clip's other flags default to
    // false. A reader that filled absent flags with false would get it wrong.
    EXPECT_TRUE(read_ok<Clip>(minimal).preserve_pitch);
    // null is read as no link; unknown members are dropped.
    EXPECT_EQ(read_ok<Clip>(clip_text(R"(,"foo":[1,2],"link":null)")), base_clip());
    // A repeated member keeps its last value.
    EXPECT_EQ(read_ok<Clip>(clip_text(R"(,"fade_in":3,"fade_in":8)")).fade_in, 8);
    EXPECT_FALSE(read_ok<Clip>(clip_text(R"(,"preserve_pitch":false)")).preserve_pitch);
}

// Messages are compared whole, so the rows also fix which error wins. When several required
// members are missing, they are reported in the order id, content, timeline: {"link":null} lacks
// all three and names id. The array [7, media] is reported by its length instead, because
// positions carry no names.
TEST(ClipJson, ReaderMessages) {
    const std::string media(kMediaContent);
    const std::string range(kTimeline);
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {R"({"id":7,"timeline":)" + range + "}", "missing field `content`"},
        {R"({"link":null})", "missing field `id`"},
        {R"({"id":7})", "missing field `content`"},
        {R"({"id":7,"content":)" + media + "}", "missing field `timeline`"},
        {R"("clip")", "invalid type: string \"clip\", expected struct Clip"},
        {"7", "invalid type: integer `7`, expected struct Clip"},
        {"[7, " + media + "]", "invalid length 2, expected struct Clip with 18 elements"},
        {"[]", "invalid length 0, expected struct Clip with 18 elements"},
        {R"({"id":-1,"content":)" + media + R"(,"timeline":)" + range + "}",
         "invalid value: integer `-1`, expected u64"},
        {clip_text(R"(,"reversed":1)"), "invalid type: integer `1`, expected a boolean"},
        {clip_text(R"(,"denoise":null)"), "invalid type: null, expected a boolean"},
        {clip_text(R"(,"fade_in":1.0)"), "invalid type: floating point `1.0`, expected i64"},
        {clip_text(R"(,"fade_in":9,"fade_in_before":-1)"), "fade_in_before of clip 7 is negative"},
        {clip_text(R"(,"fade_out_after":-3)"), "fade_out_after of clip 7 is negative"},
        {clip_text(R"(,"beats":{})"), "invalid type: map, expected a sequence"},
        {clip_text(R"(,"transform":"none")"), "invalid type: string \"none\", expected struct AnimatedTransform"},
        {clip_text(R"(,"crop":[0,0,1])"), "invalid length 3, expected struct CropRect with 4 elements"},
        {clip_text(R"(,"speed":{"num":2})"), "missing field `den`"},
        {clip_text(R"(,"volume":{"kf":[]})"), "keyframed param with no keyframes"},
        {clip_text(R"(,"speed_curve":null)"), "data did not match any variant of untagged enum Param"},
        // A value that becomes infinite as a 32-bit float would not save again.
        {clip_text(R"(,"volume":1e39)"), "data did not match any variant of untagged enum Param"},
        {clip_text(R"(,"crop":[0,0,1e39,1])"), "invalid value: floating point `1e+39`, expected a finite 32-bit float"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<Clip>(c.text), c.message) << c.text;
}

TEST(ClipJson, PositionalForm) {
    const std::string media(kMediaContent);
    const std::string range(kTimeline);
    // Deliberately left without its closing bracket so that each case can end it or add more
    // elements. It holds the id, content and timeline, the shortest array accepted.
    const std::string head = "[7," + media + "," + range;

    EXPECT_EQ(read_ok<Clip>(head + "]"), base_clip());
    EXPECT_EQ(read_ok<Clip>(head + ",null]"), base_clip());

    // The 18 fields the positional form holds, in declaration order; the
    // members added after its files were written are keyed only.
    const std::string full =
        head + R"(,4,[[0.0,0.0]],{"num":1,"den":2},true,0.5,false,0.25,3,4,true,[0,0,0.5,0.5],true,false,)"
               R"([["blur"]],[5,6]])";
    // Transform and flip_v are not set here although the text supplies them: [[0.0,0.0]] gives
    // only the position, at its default value, and flip_v is given as false. The eighteenth and
    // last element is the beat list.
    Clip expected = base_clip();
    expected.link = LinkId(4);
    expected.speed = {1, 2};
    expected.reversed = true;
    expected.speed_curve = ScalarParam(0.5f);
    expected.preserve_pitch = false;
    expected.volume = ScalarParam(0.25f);
    expected.fade_in = 3;
    expected.fade_out = 4;
    expected.denoise = true;
    expected.crop = {0.0f, 0.0f, 0.5f, 0.5f};
    expected.flip_h = true;
    expected.effects = {EffectInstance("blur")};
    expected.beats = {5, 6};
    EXPECT_EQ(read_ok<Clip>(full), expected);

    // Drops the final bracket and adds a nineteenth element. 0.75 would be valid as the keyed
    // curve_source_ticks_per_tick, so this shows that the extra element is refused and not taken
    // for that member.
    EXPECT_EQ(read_error<Clip>(full.substr(0, full.size() - 1) + ",0.75]"),
              "invalid length 19, expected fewer elements in array");
    // The reported length counts every element, 20 here, and does not stop at the first one too
    // many.
    EXPECT_EQ(read_error<Clip>(full.substr(0, full.size() - 1) + ",0.75,[]]"),
              "invalid length 20, expected fewer elements in array");
    // null stands only for the link.
    EXPECT_EQ(read_error<Clip>(head + ",null,null]"), "invalid type: null, expected struct AnimatedTransform");
    // An empty array is a complete default transform, so reading gets past that slot and the null
    // is met at the speed. The next case fills the speed as well, to reach the reversed flag.
    EXPECT_EQ(read_error<Clip>(head + ",null,[],null]"), "invalid type: null, expected struct Rational");
    EXPECT_EQ(read_error<Clip>(head + ",null,[],{\"num\":1,\"den\":1},null]"),
              "invalid type: null, expected a boolean");
}

// A range holds two rates, one in its start and one in its duration, and rows that zero just one
// of them show that both are checked. The bare "Generated" row also has a zero timeline rate but
// reports the shape of the content, so shape errors come before this check. Ids 8 and 9 show that
// the message takes its number from the text.
TEST(ClipJson, ZeroDenominatorsAreRefused) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {clip_text(R"(,"speed":{"num":2,"den":0})"), "speed of clip 7 has a zero denominator"},
        {clip_text(R"(,"speed":[0,0])"), "speed of clip 7 has a zero denominator"},
        {R"({"id":8,"content":"Generated","timeline":[[0,[30,0]],[5,[30,1]]]})",
         "invalid type: unit variant, expected newtype variant"},
        {R"({"id":8,"content":{"Generated":"Sticker"},"timeline":[[0,[30,0]],[5,[30,0]]]})",
         "timeline rate of clip 8 has a zero denominator"},
        {R"({"id":8,"content":{"Generated":"Sticker"},"timeline":[[0,[30,1]],[5,[30,0]]]})",
         "timeline rate of clip 8 has a zero denominator"},
        {R"({"id":9,"content":{"Media":{"media":1,"source":[[0,[25,0]],[5,[25,1]]]}},"timeline":)" +
             std::string(kTimeline) + "}",
         "source rate of clip 9 has a zero denominator"},
        {R"({"id":9,"content":{"Media":{"media":1,"source":[[0,[25,1]],[5,[25,0]]]}},"timeline":)" +
             std::string(kTimeline) + "}",
         "source rate of clip 9 has a zero denominator"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<Clip>(c.text), c.message) << c.text;
    // Trims multiply by a curve's source rate.
    for (const char* rate : {"0", "-0.5"})
        EXPECT_EQ(read_error<Clip>(clip_text(std::string(R"(,"curve_source_ticks_per_tick":)") + rate)),
                  "curve_source_ticks_per_tick of clip 7 is not a positive number")
            << rate;
    // 0.625 is 5/8, exact in binary, so comparing the float directly is sound.
    EXPECT_EQ(read_ok<Clip>(clip_text(R"(,"curve_source_ticks_per_tick":0.625)")).curve_source_ticks_per_tick, 0.625f);
    // Other rates and speeds are not this reader's business.
    EXPECT_EQ(read_ok<Clip>(clip_text(R"(,"speed":{"num":-1,"den":3})")).speed, (Rational{-1, 3}));
}

// A source is a map with a single key that names the variant. The tests cover its exact text, the
// looser forms the reader accepts, and the message for each malformed one.
TEST(ClipSourceJson, Forms) {
    const ClipSource media = ClipSource::media(MediaId(3), {{0, k30}, {90, k30}});
    EXPECT_EQ(compact(media), kMediaContent);
    expect_round_trip(media);
    const ClipSource text = ClipSource::generated(Generator(Generator::Shape{}));
    EXPECT_EQ(compact(text),
              R"({"Generated":{"Shape":{"shape":"Rectangle","rgba":[255,255,255,255],"width":960.0,"height":540.0}}})");
    expect_round_trip(text);
    // A generator without data is written as its bare name, whereas Shape above needs a map for
    // its members.
    EXPECT_EQ(compact(ClipSource::generated(Generator(Generator::Filter{}))), R"({"Generated":"Filter"})");

    // Other members beside "media" and "source" are ignored.
    EXPECT_EQ(read_ok<ClipSource>(R"({"Media":{"x":1,"source":[[0,[30,1]],[90,[30,1]]],"media":3}})"), media);

    // The body of "Media" must be a map, even though the ranges inside it may be arrays. The outer
    // map must have exactly one key, so both {} and a map naming two variants get the same
    // message. With media and source both missing, media is named.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"Media":[3,[[0,[30,1]],[90,[30,1]]]]})", "invalid type: sequence, expected struct variant"},
        {R"("Generated")", "invalid type: unit variant, expected newtype variant"},
        {R"("Media")", "invalid type: unit variant, expected struct variant"},
        {R"({"Media":null})", "invalid type: null, expected struct variant"},
        {R"({"Clip":{}})", "unknown variant `Clip`, expected `Media` or `Generated`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"Media":{},"Generated":"Sticker"})", "invalid value: map, expected map with a single key"},
        {R"(3)", "invalid type: integer `3`, expected string or map"},
        {R"({"Media":{"source":[[0,[30,1]],[90,[30,1]]]}})", "missing field `media`"},
        {R"({"Media":{"media":3}})", "missing field `source`"},
        {R"({"Media":{}})", "missing field `media`"},
        {R"({"Generated":"Text"})", "invalid type: unit variant, expected struct variant"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<ClipSource>(c.text), c.message) << c.text;
}

TEST(AnimatedTransformJson, ReadingForms) {
    EXPECT_EQ(read_ok<AnimatedTransform>("{}"), AnimatedTransform{});
    // Both empty forms give the default transform, because no member of it is required. A crop
    // differs: there all four are.
    EXPECT_EQ(read_ok<AnimatedTransform>("[]"), AnimatedTransform{});
    AnimatedTransform t;
    t.position = PointParam(Vec2{1.0f, 2.0f});
    t.anchor_point = PointParam(Vec2{0.0f, 0.0f});
    t.scale = ScalarParam(3.0f);
    // Positions stand for position, anchor_point, scale, rotation and opacity, and an array may
    // stop early; here the last two keep their defaults. Whole JSON numbers are accepted for
    // floats.
    EXPECT_EQ(read_ok<AnimatedTransform>("[[1,2],[0,0],3]"), t);
    t.rotation = ScalarParam(90.0f);
    t.opacity = ScalarParam(0.5f);
    EXPECT_EQ(read_ok<AnimatedTransform>("[[1,2],[0,0],3,90,0.5]"), t);
    EXPECT_EQ(read_ok<AnimatedTransform>(
                  R"({"opacity":0.5,"junk":1,"rotation":90,"scale":3,"anchor_point":[0,0],"position":[1,2]})"),
              t);
    EXPECT_EQ(read_ok<AnimatedTransform>(R"({"scale":2,"scale":3})").scale, ScalarParam(3.0f));

    EXPECT_EQ(read_error<AnimatedTransform>("[[1,2],[0,0],3,90,0.5,1]"),
              "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(read_error<AnimatedTransform>("true"), "invalid type: boolean `true`, expected struct AnimatedTransform");
    // A lone number does not fit a two-component position. The message is the general one for a
    // parameter, because a parameter may be either a constant or keyframes and neither form
    // matched.
    EXPECT_EQ(read_error<AnimatedTransform>(R"({"position":1.0})"),
              "data did not match any variant of untagged enum Param");
}

TEST(CropRectJson, Forms) {
    const CropRect crop{0.25f, 0.5f, 0.125f, 0.375f};
    EXPECT_EQ(compact(crop), R"({"x":0.25,"y":0.5,"w":0.125,"h":0.375})");
    expect_round_trip(crop);
    // On its own a default crop is written in full; leaving it out is done by the clip that holds
    // it.
    EXPECT_EQ(compact(CropRect{}), R"({"x":0.0,"y":0.0,"w":1.0,"h":1.0})");
    EXPECT_EQ(read_ok<CropRect>("[0.25,0.5,0.125,0.375]"), crop);
    EXPECT_EQ(read_ok<CropRect>(R"({"h":0.375,"w":0.125,"y":0.5,"x":0.25,"z":9})"), crop);
    // Values are checked when a crop is set, not when one is read.
    EXPECT_EQ(read_ok<CropRect>("[-5,7,0,100]"), (CropRect{-5.0f, 7.0f, 0.0f, 100.0f}));

    // All four members are required in both forms, and the first missing one in the order x, y, w,
    // h is named: {"x":0,"y":0} lacks two and reports w. Unlike a clip's link, a crop has no null
    // form.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"w":1,"h":1})", "missing field `x`"},
        {R"({"x":0,"w":1,"h":1})", "missing field `y`"},
        {R"({"x":0,"y":0})", "missing field `w`"},
        {R"({"x":0,"y":0,"w":1})", "missing field `h`"},
        {"[0,0,1]", "invalid length 3, expected struct CropRect with 4 elements"},
        {"[0,0,1,1,1]", "invalid length 5, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct CropRect"},
        {R"({"x":"0","y":0,"w":1,"h":1})", "invalid type: string \"0\", expected f32"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<CropRect>(c.text), c.message) << c.text;
}

}  // namespace
