// Reading tool-call arguments: every failure text the model can get back, and
// the accepted forms (keyed, positional, enum and generator forms).
//
// Arguments are parsed from JSON text, as the chat provider hands them over,
// so numbers carry the kinds (unsigned, negative, float) the parser gives.

#include "morvane/ai/wire/command.hpp"
#include "morvane/ai/wire/decode.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace morvane::ai::wire {
namespace {

using json = nlohmann::json;

// The decoder's message for a call of `tool`, or "ok" when it decodes.
std::string outcome(const std::string& tool, const std::string& arguments) {
    // json::parse throws on malformed text, so a typo in a case's JSON ends the whole test with an
    // exception instead of giving an outcome to compare. Arguments in the cases must therefore be
    // well-formed JSON, even where they are wrong for the tool.
    auto command = WireCommand::from_tool_call(tool, json::parse(arguments));
    if (command) {
        return "ok";
    }
    // The error's value is a variant, and get_if gives a null pointer when it holds another
    // alternative than InvalidArguments. That keeps other kinds of tool call failure apart from a
    // decoder message.
    const auto* invalid = std::get_if<ToolCallError::InvalidArguments>(&command.error().value);
    if (invalid == nullptr) {
        // The prefix makes this text differ from every expected message in the tables, so a
        // failure of another kind shows up as a mismatch that carries its own message.
        return "not an argument failure: " + command.error().message();
    }
    return invalid->error.message();
}

// Decodes a call that is expected to succeed and returns its record as R. Failures are recorded
// with EXPECT and a default R is returned, because the ASSERT macros need a function returning
// void. The caller carries on after a failure, so R must be default-constructible, and a follow-up
// comparison may fail as well or even match the default; the test is marked failed either way.
template <class R>
R decoded(const std::string& tool, const std::string& arguments) {
    auto command = WireCommand::from_tool_call(tool, json::parse(arguments));
    EXPECT_TRUE(command.has_value()) << tool << " " << arguments << ": " << (command ? "" : command.error().message());
    if (!command) {
        return R{};
    }
    // Decoding can succeed and still give another record type than the caller asked for. get_if
    // reports that as a null pointer, where std::get would throw.
    const R* record = std::get_if<R>(&command->value);
    EXPECT_NE(record, nullptr) << "wrong variant for " << tool;
    return record != nullptr ? *record : R{};
}

// One table row. The members are bare pointers that own nothing, so the texts must outlive the
// check call that reads them; string literals do, and built strings need the care shown in
// GeneratorVariantFields.
struct Case {
    const char* tool;
    const char* arguments;
    const char* expected;  // "ok" or the decoder's message
};

// Runs each row through outcome and compares whole texts, so a change of a single backtick in a
// message fails. EXPECT_EQ does not stop the loop: one run reports all failing rows, each labelled
// with its tool and arguments.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // outcome returns a std::string, which makes this a comparison of contents although the
        // expected side is a char pointer.
        EXPECT_EQ(outcome(c.tool, c.arguments), c.expected) << c.tool << " " << c.arguments;
    }
}

// A top-level value that is neither object nor array fails as a whole, and the message names the
// record. A top-level null is called "unit value" here, while a null inside a field is called
// plain "null" in the later tests; the two wordings are distinct and both are pinned.
TEST(WireDecode, ArgumentsThatAreNeitherObjectNorArray) {
    check({
        {"add_clip", "null", "invalid type: unit value, expected struct AddClip"},
        {"remove_track", "null", "invalid type: unit value, expected struct RemoveTrack"},
        {"remove_clip", "5", "invalid type: integer `5`, expected struct RemoveClip"},
        {"remove_clip", "-5", "invalid type: integer `-5`, expected struct RemoveClip"},
        {"add_clip", "1.5", "invalid type: floating point `1.5`, expected struct AddClip"},
        {"add_clip", "true", "invalid type: boolean `true`, expected struct AddClip"},
        // A string is never parsed again, even when it holds a JSON object.
        {"add_clip", R"("{\"track\": 1}")", R"(invalid type: string "{\"track\": 1}", expected struct AddClip)"},
        {"set_canvas", "false", "invalid type: boolean `false`, expected struct SetCanvas"},
    });
}

// Ties each tool name to the record it decodes into. The argument 7 is neither an object nor an
// array, so the failure names the record itself instead of one of its fields, and the same
// argument works for every tool whatever its fields are.
TEST(WireDecode, EveryToolNamesItsOwnRecord) {
    const std::vector<std::pair<std::string, std::string>> tools = {
        {"add_track", "AddTrack"},
        {"add_clip", "AddClip"},
        {"add_generated", "AddGenerated"},
        {"set_generator", "SetGenerator"},
        {"set_clip_transform", "SetClipTransform"},
        {"set_clip_crop", "SetClipCrop"},
        {"add_effect", "AddEffect"},
        {"remove_effect", "RemoveEffect"},
        {"set_effect_param", "SetEffectParam"},
        {"add_transition", "AddTransition"},
        {"remove_transition", "RemoveTransition"},
        {"set_transition", "SetTransition"},
        {"set_param_keyframe", "SetParamKeyframe"},
        {"remove_param_keyframe", "RemoveParamKeyframe"},
        {"set_param_constant", "SetParamConstant"},
        {"set_clip_speed", "SetClipSpeed"},
        {"set_speed_curve", "SetSpeedCurve"},
        {"set_clip_pitch", "SetClipPitch"},
        {"set_clip_audio", "SetClipAudio"},
        {"set_denoise", "SetDenoise"},
        {"duck", "Duck"},
        {"detect_beats", "DetectBeats"},
        {"split_clip", "SplitClip"},
        {"trim_clip", "TrimClip"},
        {"move_clip", "MoveClip"},
        {"remove_clip", "RemoveClip"},
        {"remove_track", "RemoveTrack"},
        {"set_track_enabled", "SetTrackEnabled"},
        {"set_track_muted", "SetTrackMuted"},
        {"set_track_locked", "SetTrackLocked"},
        {"ripple_delete", "RippleDelete"},
        {"shift_clips", "ShiftClips"},
        {"ripple_insert", "RippleInsert"},
        {"link_clips", "LinkClips"},
        {"add_marker", "AddMarker"},
        {"remove_marker", "RemoveMarker"},
        {"set_marker", "SetMarker"},
        {"set_canvas", "SetCanvas"},
    };
    // The list is written by hand, so the count guards against a dropped entry. A new tool needs
    // an entry here, this number raised, and the matching number in AcceptedArgumentCorpusDecodes
    // raised with at least one corpus entry.
    ASSERT_EQ(tools.size(), 38u);
    for (const auto& [tool, record] : tools) {
        EXPECT_EQ(outcome(tool, "7"), "invalid type: integer `7`, expected struct " + record) << tool;
    }
}

// Keys must match exactly: another case or a leading space makes a key unknown, so it is skipped
// and the real field counts as absent. Present keys are read first and absent required fields are
// looked for afterwards. The byte order of keys comes from nlohmann::json, which keeps object
// members in a sorted map; a type that preserves insertion order would change which failure is
// reported first.
TEST(WireDecode, ObjectForm) {
    check({
        // Keys that name no field are skipped without looking at their values.
        {"remove_clip", R"({"clip": 7, "reason": {"anything": [1, null]}})", "ok"},
        {"remove_clip", R"({"Clip": 7})", "missing field `clip`"},
        {"remove_clip", R"({" clip": 7})", "missing field `clip`"},
        {"remove_clip", "{}", "missing field `clip`"},
        // The first absent required field in declaration order.
        {"add_clip", R"({"track": 1, "source_start": 0, "source_duration": 1})", "missing field `media`"},
        // A wrong value under a present key wins over an absent field.
        {"add_clip", R"({"track": "x"})", R"(invalid type: string "x", expected u64)"},
        // Keys are visited in byte order: "media" before "track", whatever the text's order.
        {"add_clip", R"({"media": "a", "track": "b"})", R"(invalid type: string "a", expected u64)"},
        {"add_clip", R"({"track": "b", "media": "a"})", R"(invalid type: string "a", expected u64)"},
        {"add_clip", R"({"track": 1, "media": 2, "source_start": 0, "source_duration": 3, "start": 10})", "ok"},
        // The value read last of a repeated key is kept.
        {"remove_clip", R"({"clip": "x", "clip": 7})", "ok"},
        {"set_canvas", "{}", "ok"},
    });
    // An outcome of "ok" says nothing about the values, so the accepted forms are decoded again
    // and their fields compared.
    EXPECT_EQ(decoded<RemoveClip>("remove_clip", R"({"clip": 7, "reason": "x"})").clip, 7u);
    // The parser already drops the earlier value of a repeated key. The decoder sees just {"clip":
    // 8}, which is why the wrongly typed "x" causes no failure.
    EXPECT_EQ(decoded<RemoveClip>("remove_clip", R"({"clip": "x", "clip": 8})").clip, 8u);
}

// An array gives the fields in declaration order. Ending before a required field reports the
// elements present against the number of declared fields, optional ones included: ["video"] has 1
// of the 3 in AddTrack, although its index may be null. Trailing optional fields can be left off,
// so [12] is enough for set_clip_transform. An element too many reports the array's full length,
// with a different wording.
TEST(WireDecode, PositionalForm) {
    check({
        {"add_clip", "[1, 2, 0.5]", "invalid length 3, expected struct AddClip with 5 elements"},
        {"add_clip", "[1, 2, 0.5, 3, 10, 99]", "invalid length 6, expected fewer elements in array"},
        {"add_clip", "[1, 2, 0, 3, 10]", "ok"},
        {"remove_clip", "[]", "invalid length 0, expected struct RemoveClip with 1 element"},
        {"add_track", "[\"video\"]", "invalid length 1, expected struct AddTrack with 3 elements"},
        {"set_clip_speed", "[1, 2, true, 4]", "invalid length 4, expected fewer elements in array"},
        // Elements are read in order; leftover elements are reported only
        // after every field was read.
        {"add_clip", R"(["x"])", R"(invalid type: string "x", expected u64)"},
        {"set_clip_speed", R"([1, "fast", true, 4])", R"(invalid type: string "fast", expected f64)"},
        {"set_canvas", "[]", "ok"},
        {"set_canvas", R"(["16:9"])", "ok"},
        {"set_canvas", "[null, [0, 0, 0]]", "ok"},
        {"set_canvas", R"(["16:9", [0, 0, 0], 1])", "invalid length 3, expected fewer elements in array"},
        {"set_clip_transform", "[12]", "ok"},
        {"set_clip_transform", "[12, null, null, null, null, 2]", "ok"},
        // A required field given null is a wrong value, not an absent one.
        {"remove_clip", "[null]", "invalid type: null, expected u64"},
    });

    const auto clip = decoded<AddClip>("add_clip", "[1, 2, 0, 3, 10]");
    // The parentheses around the braced value are needed because the preprocessor splits macro
    // arguments at commas inside braces. The JSON integers 0, 3 and 10 arrive as the floating
    // values 0.0, 3.0 and 10.0.
    EXPECT_EQ(clip, (AddClip{1, 2, 0.0, 3.0, 10.0}));
    EXPECT_EQ(decoded<SetCanvas>("set_canvas", R"(["16:9"])"), (SetCanvas{WireCanvasAspect::Ratio16x9, std::nullopt}));
    // Null leaves the aspect empty, while three zeros are a present background. Comparing with a
    // filled optional makes sure that an all-zero array is not taken for an absent one.
    EXPECT_EQ(decoded<SetCanvas>("set_canvas", "[null, [0, 0, 0]]"),
              (SetCanvas{std::nullopt, std::array<std::uint8_t, 3>{0, 0, 0}}));
    // Fields left off the end must equal the record's own defaults, which is what
    // SetClipTransform{12} holds after its first member.
    EXPECT_EQ(decoded<SetClipTransform>("set_clip_transform", "[12]"), SetClipTransform{12});
    // Setting the member by name checks which position it has: scale is the sixth element, and the
    // four nulls before it must each use up a place without setting anything.
    SetClipTransform scaled{12};
    scaled.scale = 2.0;
    EXPECT_EQ(decoded<SetClipTransform>("set_clip_transform", "[12, null, null, null, null, 2]"), scaled);
}

// The kind of a number is judged before its range. A float is a wrong type even when it is whole,
// so 7.0 fails as 7.5 does, while a negative or too large integer has the right type and a wrong
// value. Booleans and numeric strings are not converted. Floats are printed in a normalised form:
// 1e3 appears as 1000.0. A bad value is reported before an absent field, so a case can give the
// tested key alone.
TEST(WireDecode, IntegerFields) {
    check({
        {"move_clip", R"({"clip": 7.5})", "invalid type: floating point `7.5`, expected u64"},
        {"move_clip", R"({"clip": 7.0})", "invalid type: floating point `7.0`, expected u64"},
        {"move_clip", R"({"clip": 1e3})", "invalid type: floating point `1000.0`, expected u64"},
        {"move_clip", R"({"clip": -3})", "invalid value: integer `-3`, expected u64"},
        {"move_clip", R"({"clip": "7"})", R"(invalid type: string "7", expected u64)"},
        {"move_clip", R"({"clip": true})", "invalid type: boolean `true`, expected u64"},
        {"move_clip", R"({"clip": null})", "invalid type: null, expected u64"},
        {"move_clip", R"({"clip": [7]})", "invalid type: sequence, expected u64"},
        {"move_clip", R"({"clip": {"id": 7}})", "invalid type: map, expected u64"},
        // Beyond 64 bits the parser gives a float.
        {"remove_clip", R"({"clip": 18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {"remove_clip", R"({"clip": 18446744073709551615})", "ok"},
        {"remove_effect", R"({"clip": 1, "index": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {"remove_effect", R"({"clip": 1, "index": 4294967295})", "ok"},
        {"remove_effect", R"({"clip": 1, "index": -1})", "invalid value: integer `-1`, expected u32"},
        {"remove_effect", R"({"clip": 1, "index": 0.5})", "invalid type: floating point `0.5`, expected u32"},
        {"set_canvas", R"({"background": [255, 0, 256]})", "invalid value: integer `256`, expected u8"},
        {"set_canvas", R"({"background": [255, -1, 0]})", "invalid value: integer `-1`, expected u8"},
        {"set_canvas", R"({"background": [1.5, 0, 0]})", "invalid type: floating point `1.5`, expected u8"},
    });
    // The largest 64-bit value has to pass through unchanged. A detour through a double would
    // round 18446744073709551615 up to 18446744073709551616, which no longer fits.
    EXPECT_EQ(decoded<RemoveClip>("remove_clip", R"({"clip": 18446744073709551615})").clip, UINT64_MAX);
    // The same limit for a 32-bit field, 4294967295, this time in the positional form; the object
    // form above rejects the next integer, 4294967296.
    EXPECT_EQ(decoded<RemoveEffect>("remove_effect", "[1, 4294967295]").index, UINT32_MAX);
}

// None of these fields converts a string, not even "1.5" or "true". Null is accepted for an
// optional field and is a wrong type for a required one. A failing list element is reported by its
// own type, as u64 for the "2" in a voice list. Lists may have any length, even zero, whereas
// fixed arrays have separate messages for too few and too many elements.
TEST(WireDecode, FloatBoolTextAndListFields) {
    check({
        {"split_clip", R"({"clip": 1, "at": "1.5"})", R"(invalid type: string "1.5", expected f64)"},
        {"split_clip", R"({"clip": 1, "at": null})", "invalid type: null, expected f64"},
        {"split_clip", R"({"clip": 1, "at": [1]})", "invalid type: sequence, expected f64"},
        {"set_clip_speed", R"({"clip": 1, "reversed": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
        {"set_clip_speed", R"({"clip": 1, "reversed": "true"})", R"(invalid type: string "true", expected a boolean)"},
        {"set_clip_speed", R"({"clip": 1, "reversed": 1})", "invalid type: integer `1`, expected a boolean"},
        {"set_clip_speed", R"({"clip": 1, "speed": null, "reversed": null})", "ok"},
        {"add_effect", R"({"clip": 1, "effect": 5})", "invalid type: integer `5`, expected a string"},
        {"add_effect", R"({"clip": 1, "effect": ""})", "ok"},
        {"duck", R"({"voice": 5, "music": [1]})", "invalid type: integer `5`, expected a sequence"},
        {"duck", R"({"voice": [], "music": []})", "ok"},
        {"duck", R"({"voice": [1, "2"], "music": []})", R"(invalid type: string "2", expected u64)"},
        {"duck", R"({"voice": [1], "music": [2, -4]})", "invalid value: integer `-4`, expected u64"},
        {"link_clips", R"({"clips": {"a": 1}})", "invalid type: map, expected a sequence"},
        {"set_param_keyframe", R"({"clip": 1, "param": "position", "at": 0, "position": [0.1]})",
         "invalid length 1, expected an array of length 2"},
        {"set_param_keyframe", R"({"clip": 1, "param": "position", "at": 0, "position": [0.1, 0.2, 0.3]})",
         "invalid length 3, expected fewer elements in array"},
        {"set_param_keyframe", R"({"clip": 1, "param": "position", "at": 0, "position": "0,0"})",
         R"(invalid type: string "0,0", expected an array of length 2)"},
        {"set_param_keyframe", R"({"clip": 1, "param": "position", "at": 0, "position": [0.1, "a"]})",
         R"(invalid type: string "a", expected f64)"},
        {"set_canvas", R"({"background": [255, 0]})", "invalid length 2, expected an array of length 3"},
        {"set_canvas", R"({"background": [1, 2, 3, 4]})", "invalid length 4, expected fewer elements in array"},
        {"set_canvas", R"({"background": "#ff0000"})",
         R"(invalid type: string "#ff0000", expected an array of length 3)"},
    });
    // An integer is accepted for a floating field: "at": 2 is read as 2.0. The refusal of mixed
    // kinds works in one direction, since an integer field takes no float.
    const auto split = decoded<SplitClip>("split_clip", R"({"clip": 1, "at": 2})");
    EXPECT_EQ(split.at, 2.0);
    // Null for speed and reversed must leave the same values as not giving them, so the result
    // equals a record where only the clip is set.
    EXPECT_EQ(decoded<SetClipSpeed>("set_clip_speed", R"({"clip": 3, "speed": null, "reversed": null})"),
              SetClipSpeed{3});
    // Duck{} is also what decoded returns after a failure, so this comparison alone would not
    // notice one. The expectation inside decoded is what catches it.
    EXPECT_EQ(decoded<Duck>("duck", R"({"voice": [], "music": []})"), Duck{});
}

TEST(WireDecode, StringsInMessagesAreEscaped) {
    check({
        {"remove_clip", R"({"clip": "a\"b\\c\nd"})", R"(invalid type: string "a\"b\\c\nd", expected u64)"},
        {"remove_clip", R"({"clip": "\u0001"})", R"(invalid type: string "\u0001", expected u64)"},
        {"remove_clip", R"({"clip": "café"})", R"(invalid type: string "café", expected u64)"},
    });
}

// An enumeration value is either its name as a string or an object with that name as its single
// key and null as the value. An empty object and one with two keys give the same message. Names
// are case-sensitive, and a failure lists the accepted ones, so adding or renaming a value changes
// these texts. Null is accepted for the optional aspect but not for the required kind.
TEST(WireDecode, EnumerationValues) {
    check({
        {"set_canvas", R"({"aspect": "16x9"})",
         "unknown variant `16x9`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, `21:9`"},
        {"set_canvas", R"({"aspect": {"16:9": null}})", "ok"},
        {"set_canvas", R"({"aspect": {"16:9": 1}})", "invalid type: integer `1`, expected unit"},
        {"set_canvas", R"({"aspect": {}})", "invalid value: map, expected map with a single key"},
        {"set_canvas", R"({"aspect": {"16:9": null, "1:1": null}})",
         "invalid value: map, expected map with a single key"},
        // The key is matched before the value is looked at.
        {"set_canvas", R"({"aspect": {"16x9": 1}})",
         "unknown variant `16x9`, expected one of `auto`, `16:9`, `9:16`, `1:1`, `4:5`, `21:9`"},
        // An integer is never taken as a value's position.
        {"set_canvas", R"({"aspect": 1})", "invalid type: integer `1`, expected string or map"},
        {"set_canvas", R"({"aspect": ["16:9"]})", "invalid type: sequence, expected string or map"},
        {"set_canvas", R"({"aspect": true})", "invalid type: boolean `true`, expected string or map"},
        {"set_canvas", R"({"aspect": null})", "ok"},
        {"add_track", R"({"kind": "Video", "name": "V2"})",
         "unknown variant `Video`, expected one of `video`, `audio`, `text`, `sticker`"},
        {"add_track", R"({"kind": null, "name": "V2"})", "invalid type: null, expected string or map"},
        {"add_track", R"({"kind": "video", "name": "V2", "index": null})", "ok"},
        {"set_param_keyframe", R"({"clip": 1, "param": "position", "at": 0, "easing": "bezier"})",
         "unknown variant `bezier`, expected one of `linear`, `ease_in`, `ease_out`, `ease_in_out`"},
        {"set_param_constant", R"({"clip": 1, "param": "Position"})",
         "unknown variant `Position`, expected one of `position`, `scale`, `rotation`, `opacity`, `volume`"},
        {"add_marker", R"({"at": 1, "color": "cyan"})",
         "unknown variant `cyan`, expected one of `teal`, `blue`, `purple`, `pink`, `red`, `orange`, `yellow`, "
         "`green`"},
    });
    // The object form must give the same value as the plain string "16:9".
    EXPECT_EQ(decoded<SetCanvas>("set_canvas", R"({"aspect": {"16:9": null}})").aspect, WireCanvasAspect::Ratio16x9);
    const auto track = decoded<AddTrack>("add_track", R"({"kind": "sticker", "name": "S", "index": null})");
    EXPECT_EQ(track, (AddTrack{WireTrackKind::Sticker, "S", std::nullopt}));
}

// The variant is chosen by a tag: the key "type" in an object, or the first element of an array.
// An empty array therefore reports a missing `type` rather than a length. The tag is looked up
// ahead of the normal key order: "content" sorts before "type", yet in {"content": 5, "type":
// "bogus"} the failure reported is the one for the tag.
TEST(WireDecode, GeneratorTag) {
    check({
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"content": "Hi"}})",
         "missing field `type`"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"type": "title"}})",
         "unknown variant `title`, expected one of `text`, `solid`, `shape`"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"type": "Text", "content": "a"}})",
         "unknown variant `Text`, expected one of `text`, `solid`, `shape`"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"type": 1}})",
         "invalid type: integer `1`, expected variant identifier"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"type": null}})",
         "invalid type: null, expected variant identifier"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": "Hi"})",
         R"(invalid type: string "Hi", expected internally tagged enum WireGenerator)"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": null})",
         "invalid type: null, expected internally tagged enum WireGenerator"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": []})", "missing field `type`"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": [5, "Hi"]})",
         "invalid type: integer `5`, expected variant identifier"},
        // The tag is judged before any of the variant's fields.
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": {"content": 5, "type": "bogus"}})",
         "unknown variant `bogus`, expected one of `text`, `solid`, `shape`"},
        // "generator" sorts before "track": its failure is the one reported.
        {"add_generated", R"({"track": "t", "generator": {"type": "x"}})",
         "unknown variant `x`, expected one of `text`, `solid`, `shape`"},
        {"add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": ["text", "Hi"]})", "ok"},
    });
    const auto generated = decoded<AddGenerated>(
        "add_generated", R"({"track": 1, "start": 0, "duration": 1, "generator": ["text", "Hi"]})");
    // The element after the tag fills the variant's first field, so ["text", "Hi"] becomes a Text
    // holding "Hi".
    EXPECT_EQ(generated.generator, WireGenerator{WireGenerator::Text{"Hi"}});
}

TEST(WireDecode, GeneratorVariantFields) {
    // Wraps a generator's JSON in the arguments of set_generator. The text is inserted as it is,
    // so it has to be a complete JSON value, in object or array form.
    const auto with = [](const std::string& generator) { return R"({"clip": 4, "generator": )" + generator + "}"; };
    // Each with(...) makes a temporary string, and c_str points into it. Temporaries live until
    // the end of the full expression, here the entire check call, so the pointers hold while the
    // rows are read. Moving the table into a named vector would leave them dangling. In the
    // positional rows the tag is not counted: ["shape", "ellipse"] has two elements but reports
    // length 1 against Shape's 4 fields.
    check({
        {"set_generator", with(R"({"type": "text"})").c_str(), "missing field `content`"},
        {"set_generator", with(R"({"type": "text", "content": 5})").c_str(),
         "invalid type: integer `5`, expected a string"},
        {"set_generator", with(R"({"type": "text", "content": null})").c_str(),
         "invalid type: null, expected a string"},
        {"set_generator", with(R"({"type": "text", "content": "Hi", "font": "Serif"})").c_str(), "ok"},
        {"set_generator", with(R"({"type": "solid"})").c_str(), "missing field `rgba`"},
        {"set_generator", with(R"({"type": "solid", "rgba": [1, 2, 3]})").c_str(),
         "invalid length 3, expected an array of length 4"},
        {"set_generator", with(R"({"type": "solid", "rgba": [1, 2, 3, 4, 5]})").c_str(),
         "invalid length 5, expected fewer elements in array"},
        {"set_generator", with(R"({"type": "solid", "rgba": [1, 2, 3, 300]})").c_str(),
         "invalid value: integer `300`, expected u8"},
        {"set_generator", with(R"({"type": "shape", "shape": "Circle", "rgba": [0, 0, 0, 255]})").c_str(),
         "unknown variant `Circle`, expected `rectangle` or `ellipse`"},
        {"set_generator", with(R"({"type": "shape", "shape": {}, "rgba": [0, 0, 0, 255]})").c_str(),
         "invalid value: map, expected map with a single key"},
        {"set_generator", with(R"({"type": "shape", "shape": 1, "rgba": [0, 0, 0, 255]})").c_str(),
         "invalid type: integer `1`, expected string or map"},
        {"set_generator", with(R"({"type": "shape", "shape": {"ellipse": null}, "rgba": [0, 0, 0, 255]})").c_str(),
         "ok"},
        {"set_generator",
         with(R"({"type": "shape", "shape": "ellipse", "rgba": [0, 0, 0, 255], "width": "big"})").c_str(),
         R"(invalid type: string "big", expected f32)"},
        {"set_generator", with(R"({"type": "shape", "rgba": [0, 0, 0, 255]})").c_str(), "missing field `shape`"},
        {"set_generator",
         with(R"({"type": "shape", "shape": "ellipse", "rgba": [0, 0, 0, 255], "width": null})").c_str(), "ok"},
        // Positional variant fields, counted after the tag.
        {"set_generator", with(R"(["solid"])").c_str(),
         "invalid length 0, expected struct variant WireGenerator::Solid with 1 element"},
        {"set_generator", with(R"(["text"])").c_str(),
         "invalid length 0, expected struct variant WireGenerator::Text with 1 element"},
        {"set_generator", with(R"(["shape", "ellipse"])").c_str(),
         "invalid length 1, expected struct variant WireGenerator::Shape with 4 elements"},
        {"set_generator", with(R"(["text", "a", "b"])").c_str(), "invalid length 2, expected 1 element in sequence"},
        {"set_generator", with(R"(["shape", "ellipse", [1, 2, 3, 4], 1, 2, 3])").c_str(),
         "invalid length 5, expected 4 elements in sequence"},
        {"set_generator", with(R"(["shape", "ellipse", [255, 0, 0, 255]])").c_str(), "ok"},
        {"set_generator", with(R"(["shape", "rectangle", [0, 0, 0, 255], null, 50])").c_str(), "ok"},
    });

    // The last two fields of Shape are optional, so an array that stops after the colour leaves
    // both empty.
    EXPECT_EQ(decoded<SetGenerator>("set_generator", with(R"(["shape", "ellipse", [255, 0, 0, 255]])")).generator,
              (WireGenerator{WireGenerator::Shape{WireShape::Ellipse, {255, 0, 0, 255}, std::nullopt, std::nullopt}}));
    // Null keeps the third field's place, so 50 lands in the fourth one and is read from an
    // integer into a float.
    EXPECT_EQ(
        decoded<SetGenerator>("set_generator", with(R"(["shape", "rectangle", [0, 0, 0, 255], null, 50])")).generator,
        (WireGenerator{WireGenerator::Shape{WireShape::Rectangle, {0, 0, 0, 255}, std::nullopt, 50.0f}}));
    // The unknown key "font" is skipped inside a variant just as it is in a record, and leaves no
    // trace in the result.
    EXPECT_EQ(
        decoded<SetGenerator>("set_generator", with(R"({"type": "text", "content": "Hi", "font": "Serif"})")).generator,
        WireGenerator{WireGenerator::Text{"Hi"}});
    // Positional record form with a positional generator inside.
    EXPECT_EQ(decoded<SetGenerator>("set_generator", R"([4, ["solid", [1, 2, 3, 4]]])"),
              (SetGenerator{4, WireGenerator{WireGenerator::Solid{{1, 2, 3, 4}}}}));
}

// Calls decode directly on single types, without a tool name, and expects the same messages as
// through a full call. json("...") builds a string value from the text, while json::parse reads
// the text as JSON; swapping them would test something else.
TEST(WireDecode, FieldTypesDecodeOnTheirOwn) {
    EXPECT_EQ(decode<WireEasing>(json("ease_in_out")).value(), WireEasing::EaseInOut);
    EXPECT_EQ(decode<WireShape>(json("Circle")).error().message(),
              "unknown variant `Circle`, expected `rectangle` or `ellipse`");
    EXPECT_EQ(decode<WireMarkerColor>(json::parse(R"({"red": null})")).value(), WireMarkerColor::Red);
    EXPECT_EQ(decode<WireGenerator>(json(3)).error().message(),
              "invalid type: integer `3`, expected internally tagged enum WireGenerator");
    EXPECT_EQ(decode<WireGenerator>(json::parse(R"({"type": "solid", "rgba": [9, 8, 7, 6]})")).value(),
              (WireGenerator{WireGenerator::Solid{{9, 8, 7, 6}}}));
    // Values built in code hold small non-negative numbers as signed.
    EXPECT_EQ(decode<RemoveClip>(json{{"clip", 7}}).value().clip, 7u);
    // The nested braces build the object {"clip": -7}, since nlohmann::json turns a list of
    // string-and-value pairs into an object. The number is stored as signed here, as 7 is in the
    // case above, so the decoder has to go by its sign and not by its stored kind.
    EXPECT_EQ(decode<RemoveClip>(json{{"clip", -7}}).error().message(), "invalid value: integer `-7`, expected u64");
}

// Two spellings exist for a value. name gives the text used in arguments, which must decode back
// to the same value; debug_name gives the enumerator's own spelling. They are not interchangeable:
// EnumerationValues expects "Position" to be refused where "position" is accepted.
TEST(WireEnums, NamesReadBackAndDebugTexts) {
    const std::pair<WireCanvasAspect, const char*> aspects[] = {
        {WireCanvasAspect::Auto, "auto"},      {WireCanvasAspect::Ratio16x9, "16:9"},
        {WireCanvasAspect::Ratio9x16, "9:16"}, {WireCanvasAspect::Ratio1x1, "1:1"},
        {WireCanvasAspect::Ratio4x5, "4:5"},   {WireCanvasAspect::Ratio21x9, "21:9"},
    };
    for (const auto& [aspect, text] : aspects) {
        EXPECT_EQ(name(aspect), text);
        // The round trip catches a name table and a decoder that have drifted apart, such as a
        // ratio that is written one way and read another.
        EXPECT_EQ(decode<WireCanvasAspect>(json(name(aspect))).value(), aspect) << text;
    }
    EXPECT_EQ(debug_name(WireClipParam::Position), "Position");
    EXPECT_EQ(debug_name(WireClipParam::Volume), "Volume");
    EXPECT_EQ(debug_name(WireTrackKind::Sticker), "Sticker");
    EXPECT_EQ(debug_name(WireMarkerColor::Teal), "Teal");
    EXPECT_EQ(debug_name(WireMarkerColor::Green), "Green");
}

// Every entry of the shared corpus of accepted arguments decodes; the schema
// check runs the same corpus against the tool schemas.
TEST(WireDecode, AcceptedArgumentCorpusDecodes) {
    // MORVANE_AI_TEST_DATA is a macro that has to be defined when this is compiled; it gives the
    // directory that contains data/.
    std::ifstream in(std::string(MORVANE_AI_TEST_DATA) + "/data/wire_accepted_arguments.json");
    // ASSERT ends the test here, because parsing a stream that failed to open would throw and hide
    // the real cause.
    ASSERT_TRUE(in) << "corpus missing";
    const json corpus = json::parse(in);
    // A truncated or emptied corpus would let the loop below pass with little or nothing checked.
    ASSERT_GT(corpus.size(), 30u);
    std::set<std::string> tools;
    for (const json& entry : corpus) {
        // at throws when the key is absent, and the conversion to std::string throws when the
        // value is not a string, so a malformed entry ends the test instead of being skipped.
        const std::string tool = entry.at("tool");
        // The tool is recorded before decoding, so the set measures which tools the corpus covers,
        // not which entries succeed. Being a set, it counts a tool with several examples once.
        tools.insert(tool);
        auto command = WireCommand::from_tool_call(tool, entry.at("arguments"));
        EXPECT_TRUE(command.has_value()) << entry.dump() << ": " << (command ? "" : command.error().message());
    }
    // An exact match fails in both directions: 37 means a tool lost its last example, and 39 means
    // the corpus names a tool beyond the expected ones, for instance through a misspelling.
    EXPECT_EQ(tools.size(), 38u) << "every edit tool has at least one accepted example";
}

}  // namespace
}  // namespace morvane::ai::wire
