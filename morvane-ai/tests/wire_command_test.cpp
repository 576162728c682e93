// Tool calls to commands (names, failure texts) and the id remapping of a
// replayed plan.

#include "morvane/ai/wire/command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace morvane::ai::wire {
namespace {

using json = nlohmann::json;

// Turns tool calls given as JSON text into commands and checks which names are accepted, how
// failures are worded, and how ids are rewritten afterwards. One helper reduces a call to its
// message, the other returns the command itself. The first remap test decodes both its input and
// its expected result, so it relies on the decoding checked before it; the second builds its
// commands directly. The list of names here serves twice, as the tail of the unknown-tool message
// and as the expected order of the command variants, so its order matters.
const std::string all_tools =
    "add_track, add_clip, add_generated, set_generator, set_clip_transform, set_clip_crop, add_effect, "
    "remove_effect, set_effect_param, add_transition, remove_transition, set_transition, set_param_keyframe, "
    "remove_param_keyframe, set_param_constant, set_clip_speed, set_speed_curve, set_clip_pitch, set_clip_audio, "
    "set_denoise, duck, detect_beats, split_clip, trim_clip, move_clip, remove_clip, remove_track, "
    "set_track_enabled, set_track_muted, set_track_locked, ripple_delete, shift_clips, ripple_insert, link_clips, "
    "add_marker, remove_marker, set_marker, set_canvas";

// Appended straight to a message, hence the leading space. Of the two closing parentheses, the
// first belongs to the text and the second ends the raw string.
const std::string generator_hint =
    R"( ('generator' must be a tagged object: {"type": "text", "content": "Hello"} or {"type": "solid", "rgba": [0, 0, 0, 255]} or {"type": "shape", "shape": "ellipse", "rgba": [255, 0, 0, 255]}))";

// Returns "ok" for an accepted call, which equals none of the expected messages, so a call that
// wrongly succeeds fails the comparison. The arguments must be valid JSON, because json::parse
// throws otherwise.
std::string error_text(const std::string& tool, const std::string& arguments) {
    auto command = WireCommand::from_tool_call(tool, json::parse(arguments));
    return command ? "ok" : command.error().message();
}

WireCommand command(const std::string& tool, const std::string& arguments) {
    auto result = WireCommand::from_tool_call(tool, json::parse(arguments));
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. The inner condition keeps error() from being called on a
    // success.
    EXPECT_TRUE(result.has_value()) << tool << " " << arguments << ": " << (result ? "" : result.error().message());
    // Reading a failed result would be undefined, so a default command is returned after the
    // failure has been recorded.
    return result ? *result : WireCommand{};
}

// Matching is exact: case, surrounding spaces and hyphens all count. describe_project is in the
// catalogue but is not an edit tool, so it is refused here too.
TEST(WireCommandFromToolCall, NamesThatAreNoEditTool) {
    for (const std::string name : {"describe_project", "Remove_clip", "REMOVE_CLIP", " remove_clip", "remove_clip ",
                                   "removeClip", "", "remove-clip"}) {
        // The arguments are valid for remove_clip, so the name alone is at fault. It is quoted
        // unchanged, spaces included.
        EXPECT_EQ(error_text(name, R"({"clip": 7})"), "unknown tool '" + name + "'; available tools: " + all_tools);
    }
}

TEST(WireCommandFromToolCall, ToolNamesFollowCatalogueOrder) {
    std::vector<std::string> names;
    std::string list = all_tools;
    // npos doubles as the end marker: it is stored in "at" once no comma is left.
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t comma = list.find(", ", at);
        // For the first name the comma is at 9, which gives "add_track", and the next search
        // starts at 11. With no comma left, a length of npos takes the rest of the string, which
        // yields "set_canvas".
        names.push_back(list.substr(at, comma == std::string::npos ? comma : comma - at));
        at = comma == std::string::npos ? comma : comma + 2;
    }
    ASSERT_EQ(names.size(), 38u);
    // The variant index is the catalogue position.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty object decodes for a tool without required fields, such as set_canvas, and
        // gives an error for the others; both outcomes are handled below.
        auto result = WireCommand::from_tool_call(names[i], json::object());
        // Decoding may fail for a missing field; the name is what matters here.
        if (result) {
            EXPECT_EQ(result->value.index(), i) << names[i];
        } else {
            // Gives null if the error is of another kind, such as an unknown tool, so this also
            // proves that the name was recognised.
            const auto* invalid = std::get_if<ToolCallError::InvalidArguments>(&result.error().value);
            // Ends the test before the pointer is read on the next line.
            ASSERT_NE(invalid, nullptr) << names[i];
            EXPECT_EQ(invalid->tool, names[i]);
        }
    }
}

TEST(WireCommandFromToolCall, InvalidArgumentTexts) {
    struct Case {
        const char* tool;
        const char* arguments;
        // A std::string because some rows are joined with generator_hint; a pointer into such a
        // temporary would dangle once the row is built.
        std::string expected;
    };
    // A call reports a single problem. In the first generator row, "track" has the wrong type and
    // both "generator" and "start" are absent, yet the message names only the bad string. The hint
    // follows even there, although the generator itself was not the problem.
    const Case cases[] = {
        {"add_clip", R"({"track": 1, "media": 2, "source_start": 0, "start": 1})",
         "invalid arguments for add_clip: missing field `source_duration`"},
        {"remove_clip", "null",
         "invalid arguments for remove_clip: invalid type: unit value, expected struct RemoveClip"},
        // The two generator tools add the example whatever field failed.
        {"add_generated", R"({"track": "x"})",
         R"(invalid arguments for add_generated: invalid type: string "x", expected u64)" + generator_hint},
        {"add_generated", R"({"track": 1, "generator": {"type": "text", "content": "a"}, "start": 0})",
         "invalid arguments for add_generated: missing field `duration`" + generator_hint},
        {"set_generator", R"({"clip": 1, "generator": "Hello"})",
         R"(invalid arguments for set_generator: invalid type: string "Hello", expected internally tagged enum WireGenerator)" +
             generator_hint},
        {"set_generator", "{}", "invalid arguments for set_generator: missing field `clip`" + generator_hint},
        {"set_canvas", R"({"aspect": "wide"})",
         "invalid arguments for set_canvas: unknown variant `wide`, expected one of `auto`, `16:9`, `9:16`, `1:1`, "
         "`4:5`, `21:9`"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_text(c.tool, c.arguments), c.expected) << c.tool << " " << c.arguments;
    }
}

TEST(WireCommandFromToolCall, KeyedAndPositionalFormsGiveTheSameCommand) {
    // The unknown key "why" is ignored, not reported as an error.
    EXPECT_EQ(command("remove_clip", R"({"clip": 7, "why": "extra"})"), (WireCommand{RemoveClip{7}}));
    // An array fills the fields in declaration order, so [7] sets the clip.
    EXPECT_EQ(command("remove_clip", "[7]"), (WireCommand{RemoveClip{7}}));
    EXPECT_EQ(command("set_canvas", "{}"), (WireCommand{SetCanvas{}}));
    // Keys may come in any order, while positions may not: [9, 3, 2.5] means clip 9, track 3 and
    // start 2.5.
    EXPECT_EQ(command("move_clip", R"({"start": 2.5, "to_track": 3, "clip": 9})"), command("move_clip", "[9, 3, 2.5]"));
    EXPECT_EQ(command("add_marker", R"({"at": 1, "name": "Drop", "color": "teal"})"),
              (WireCommand{AddMarker{1.0, "Drop", WireMarkerColor::Teal}}));
}

// ---- Id remapping ----

IdMap map(std::initializer_list<std::pair<const std::uint64_t, std::uint64_t>> pairs) { return IdMap(pairs); }

TEST(WireCommandRemap, EveryVariantRewritesExactlyItsClipTrackAndMarkerIds) {
    // Every id is 5, and 5 maps to a different number in each map, so the
    // result shows which map (if any) each field went through.
    const IdMap clips = map({{5, 50}});
    // The same number as a key in each map stands for unrelated things, since clips, tracks and
    // markers are numbered separately.
    const IdMap tracks = map({{5, 500}});
    const IdMap markers = map({{5, 5000}});
    struct Case {
        const char* tool;
        const char* before;
        const char* after;
    };
    // In add_clip, for instance, [5, 5, 5, 5, 5] becomes [500, 5, 5, 5, 5]: the first field is a
    // track, and the second, a media id, has no map and stays. move_clip uses two maps and gives
    // [50, 500, 5]. In duck, [5, 1, 5] becomes [50, 1, 50], because both fives are found and 1 is
    // not. Times, effect positions, colors and text that hold a 5 must come through unchanged.
    const Case cases[] = {
        {"add_track", R"({"kind": "video", "name": "V5", "index": 5})",
         R"({"kind": "video", "name": "V5", "index": 5})"},
        {"add_clip", "[5, 5, 5, 5, 5]", "[500, 5, 5, 5, 5]"},
        {"add_generated", R"([5, {"type": "text", "content": "5"}, 5, 5])",
         R"([500, {"type": "text", "content": "5"}, 5, 5])"},
        {"set_generator", R"([5, {"type": "solid", "rgba": [5, 5, 5, 5]}])",
         R"([50, {"type": "solid", "rgba": [5, 5, 5, 5]}])"},
        {"set_clip_transform", "[5, 5, 5, 5, 5, 5, 5, 5]", "[50, 5, 5, 5, 5, 5, 5, 5]"},
        {"set_clip_crop", "[5, 0.5, 0.5, 0.5, 0.5, true, false]", "[50, 0.5, 0.5, 0.5, 0.5, true, false]"},
        {"add_effect", R"([5, "vignette"])", R"([50, "vignette"])"},
        {"remove_effect", "[5, 5]", "[50, 5]"},
        {"set_effect_param", R"([5, 5, "amount", 5])", R"([50, 5, "amount", 5])"},
        {"add_transition", R"([5, "crossfade"])", R"([50, "crossfade"])"},
        {"remove_transition", "[5]", "[50]"},
        {"set_transition", "[5, 5]", "[50, 5]"},
        {"set_param_keyframe", R"([5, "scale", 5, 5, [5, 5], "linear"])", R"([50, "scale", 5, 5, [5, 5], "linear"])"},
        {"remove_param_keyframe", R"([5, "scale", 5])", R"([50, "scale", 5])"},
        {"set_param_constant", R"([5, "scale", 5])", R"([50, "scale", 5])"},
        {"set_clip_speed", "[5, 5, true]", "[50, 5, true]"},
        {"set_speed_curve", R"([5, "hero"])", R"([50, "hero"])"},
        {"set_clip_pitch", "[5, false]", "[50, false]"},
        {"set_clip_audio", "[5, 5, 5, 5]", "[50, 5, 5, 5]"},
        {"set_denoise", "[5, true]", "[50, true]"},
        {"duck", "[[5, 1, 5], [5], 5, 5, 5]", "[[50, 1, 50], [50], 5, 5, 5]"},
        {"detect_beats", "[5]", "[50]"},
        {"split_clip", "[5, 5]", "[50, 5]"},
        {"trim_clip", "[5, 5, 5]", "[50, 5, 5]"},
        {"move_clip", "[5, 5, 5]", "[50, 500, 5]"},
        {"remove_clip", "[5]", "[50]"},
        {"remove_track", "[5]", "[500]"},
        {"set_track_enabled", "[5, true]", "[500, true]"},
        {"set_track_muted", "[5, true]", "[500, true]"},
        {"set_track_locked", "[5, true]", "[500, true]"},
        {"ripple_delete", "[5]", "[50]"},
        {"shift_clips", "[5, 5, 5]", "[500, 5, 5]"},
        {"ripple_insert", "[5, 5, 5, 5, 5]", "[500, 5, 5, 5, 5]"},
        {"link_clips", "[[5, 5, 6]]", "[[50, 50, 6]]"},
        {"add_marker", R"([5, "5", "red"])", R"([5, "5", "red"])"},
        {"remove_marker", "[5]", "[5000]"},
        {"set_marker", R"([5, 5, "5", "red"])", R"([5000, 5, "5", "red"])"},
        {"set_canvas", R"(["auto", [5, 5, 5]])", R"(["auto", [5, 5, 5]])"},
    };
    // One row per edit tool; a tool added to the catalogue needs a row here and a new count.
    ASSERT_EQ(std::size(cases), 38u);
    for (const Case& c : cases) {
        WireCommand remapped = command(c.tool, c.before);
        // Copied before the call below, because remap_ids changes the command in place.
        const WireCommand untouched = remapped;
        remapped.remap_ids(clips, tracks, markers);
        // The expected column goes through the same decoder, so the comparison is between commands
        // and not between texts.
        EXPECT_EQ(remapped, command(c.tool, c.after)) << c.tool;

        WireCommand with_empty_maps = untouched;
        // With empty maps no id is found, so the command must stay exactly as it was.
        with_empty_maps.remap_ids({}, {}, {});
        EXPECT_EQ(with_empty_maps, untouched) << c.tool;
    }
}

// Covers what the table of fives cannot show: ids found in just one of the maps, ids in none, and
// mapped values that are keys themselves.
TEST(WireCommandRemap, MapsAreConsultedPerKindAndOncePerId) {
    struct Case {
        const char* name;
        WireCommand before;
        // Listed in the order remap_ids takes them. All three have the same type, so a swapped
        // pair would still compile and only give wrong ids.
        IdMap clips, tracks, markers;
        WireCommand after;
    };
    // In "media stays" the number 3 is a key in all three maps, yet only the track changes, to 8.
    // In "duck lists" clip 2 is kept because 2 is a key in the track map alone. In "chains are not
    // followed" clip 1 becomes 2 and stops there: looking up the result again would give 3 and
    // point at a different clip.
    const Case cases[] = {
        {"move clip and track",
         WireCommand{MoveClip{5, 2, 1.0}},
         map({{5, 9}}),
         map({{2, 4}}),
         {},
         WireCommand{MoveClip{9, 4, 1.0}}},
        {"move clip only", WireCommand{MoveClip{5, 2, 1.0}}, map({{5, 9}}), {}, {}, WireCommand{MoveClip{9, 2, 1.0}}},
        {"media stays", WireCommand{AddClip{3, 3, 0, 1, 2}}, map({{3, 30}}), map({{3, 8}}), map({{3, 300}}),
         WireCommand{AddClip{8, 3, 0, 1, 2}}},
        {"link list with duplicates",
         WireCommand{LinkClips{{1, 2, 3, 2}}},
         map({{2, 7}}),
         {},
         {},
         WireCommand{LinkClips{{1, 7, 3, 7}}}},
        {"duck lists",
         WireCommand{Duck{{1, 2}, {3}, 0.5, 0.1, 0.2}},
         map({{1, 11}, {3, 33}}),
         map({{2, 22}}),
         {},
         WireCommand{Duck{{11, 2}, {33}, 0.5, 0.1, 0.2}}},
        {"marker ignores clip map",
         WireCommand{SetMarker{4, 1.0, "x", WireMarkerColor::Red}},
         map({{4, 40}}),
         {},
         map({{4, 6}}),
         WireCommand{SetMarker{6, 1.0, "x", WireMarkerColor::Red}}},
        {"marker without its map",
         WireCommand{RemoveMarker{4}},
         map({{4, 40}}),
         map({{4, 41}}),
         {},
         WireCommand{RemoveMarker{4}}},
        {"chains are not followed",
         WireCommand{RemoveClip{1}},
         map({{1, 2}, {2, 3}}),
         {},
         {},
         WireCommand{RemoveClip{2}}},
        {"unmapped id kept", WireCommand{RippleDelete{8}}, map({{1, 2}}), {}, {}, WireCommand{RippleDelete{8}}},
    };
    for (const Case& c : cases) {
        WireCommand remapped = c.before;
        // Works on a copy, since the table is const.
        remapped.remap_ids(c.clips, c.tracks, c.markers);
        EXPECT_EQ(remapped, c.after) << c.name;
    }
}

}  // namespace
}  // namespace morvane::ai::wire
