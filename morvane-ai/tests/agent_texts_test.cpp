// The texts the agent writes itself: the system message byte for byte, and
// the description of every tool with its number forms and outcome suffix.

#include "morvane/ai/agent/texts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using morvane::ai::agent::BridgeOutcome;
using morvane::ai::agent::describe_action;
using morvane::ai::agent::generator_phrase;
using morvane::ai::agent::param_value_phrase;
using morvane::ai::agent::system_prompt;
using morvane::ai::agent::system_rules;
using morvane::ai::describe::EditorContext;
using morvane::ai::describe::ProjectSummary;
using morvane::ai::describe::TrackSummary;
using morvane::ai::wire::WireClipParam;
using morvane::ai::wire::WireCommand;
using morvane::ai::wire::WireGenerator;
using morvane::ai::wire::WireShape;
using nlohmann::json;

// The expected rules are spelled out here instead of being taken from the texts under test, so a
// change to the prompt must be made in both places. Adjacent literals join with nothing between
// them, so the space at the end of a piece is part of the text. The final newline matters too: the
// state JSON is appended directly after it and so starts on a line of its own.
const std::string golden_rules =
    "You are the editing agent inside Morvane, a video editor. You edit the user's timeline by calling tools; you "
    "never invent state.\n"
    "\n"
    "Rules:\n"
    "- All times are in seconds; they snap to whole frames at the project frame rate.\n"
    "- Ids (clips, tracks, media) are integers from the project state below. Never guess an id; call "
    "describe_project if unsure.\n"
    "- trim_clip sets a clip's new timeline start and duration. To cut the FIRST N seconds of a clip, INCREASE start "
    "by N and DECREASE duration by N (the source advances automatically). To cut the last N seconds, keep start and "
    "decrease duration.\n"
    "- Tracks stack bottom-to-top; later (higher) tracks composite on top. Media clips need video/audio tracks; "
    "titles need a text track; solids and shapes need a sticker track.\n"
    "- If a tool call is rejected, read the error and correct course; do not repeat the identical call.\n"
    "- The state below is a fresh snapshot of the project as it is now: it already reflects every edit applied so "
    "far, including ones made earlier in this conversation. Trust it over anything said earlier; use the "
    "conversation only to understand what the user is referring to.\n"
    "- describe_project returns this same state, kept current as you edit. When the user only asks a question, "
    "answer directly from the state below \u2014 do not call describe_project first. But once you have applied "
    "edits that move, resize, split, add, or remove clips this turn, call describe_project to read the new "
    "positions and ids before any further edit that depends on them: recompute, do not assume, and do not give up. "
    "Name clips and tracks by id and content so answers stay checkable; if the state cannot answer a question, say "
    "what is missing instead of guessing.\n"
    "- Clips on one track can never overlap, and a clip can only grow into free space. To lengthen a clip or insert "
    "into a packed track, first make room: move or shift the later clips on that track to the right (shift_clips, "
    "move_clip, or ripple_insert), then resize. If a tool call is rejected for an overlap or for exceeding the "
    "source media, read the error, re-inspect the current state, and adjust the plan \u2014 never abandon the task "
    "for lack of state you can fetch.\n"
    "\n"
    "Current state (the user's selection and playhead are in 'editor'):\n";

// Checks the two halves of the prompt: first the constant rules, then the rules followed by the
// JSON of a small project and editor state.
TEST(SystemPrompt, FixedRulesThenCompactSortedState) {
    ASSERT_EQ(golden_rules.size(), 2230u);
    EXPECT_EQ(system_rules, golden_rules);

    // One track without clips is enough to show the fixed members: "clips" and "media" are
    // expected as empty arrays, not left out, and the flags that are not set here appear with
    // their defaults, enabled true and locked and muted false.
    ProjectSummary project;
    project.name = "Demo";
    project.frame_rate_fps = 30.0;
    project.duration_seconds = 0.0;
    TrackSummary track;
    track.id = 4;
    track.kind = "video";
    track.name = "Main";
    project.tracks.push_back(track);
    // The in point is unset and the out point is 4.0, so the expected JSON has "out_point_seconds"
    // and no member for the in point.
    const EditorContext editor{{7}, 2.5, std::nullopt, 4.0};

    // The comparison is on exact text, so it also fixes the layout: no whitespace, keys in
    // alphabetical order at each level ("editor" before "project"), and whole seconds and rates
    // kept as floating-point numbers such as 30.0.
    EXPECT_EQ(system_prompt(project, editor),
              golden_rules +
                  R"({"editor":{"out_point_seconds":4.0,"playhead_seconds":2.5,"selected_clips":[7]},)"
                  R"("project":{"duration_seconds":0.0,"frame_rate_fps":30.0,"media":[],"name":"Demo",)"
                  R"("tracks":[{"clips":[],"enabled":true,"id":4,"kind":"video","locked":false,"muted":false,)"
                  R"("name":"Main"}]}})");
}

// Builds a command from a tool name and JSON argument text through from_tool_call, so the tests
// describe what the decoder yields and not a hand-built value. Malformed JSON in a case makes
// json::parse throw, which ends the running test.
WireCommand command(const std::string& tool, const std::string& arguments) {
    auto result = WireCommand::from_tool_call(tool, json::parse(arguments));
    // EXPECT_TRUE is used because the ASSERT macros return without a value and so do not compile
    // in a function that returns one. The failure message carries the tool, its arguments and the
    // decoder's error.
    EXPECT_TRUE(result.has_value()) << tool << " " << arguments << ": " << (result ? "" : result.error().message());
    // A rejected call has already been recorded as a failure above; the default command only lets
    // the caller carry on with the remaining cases.
    return result ? *result : WireCommand{};
}

// One tool call with the sentence expected for it. Times carry two decimals and the end of a span
// is computed: start 1 with duration 2.5 reads 1.00s–3.50s. Effect values use plain decimals
// without an exponent, so 1e-7 reads 0.0000001 and 2 reads 2. Fractions become whole percentages,
// 0.333 giving 33%, and colour bytes become two hex digits each, 255, 0, 16, 255 giving #ff0010ff.
struct DescriptionCase {
    // Has to be a name that from_tool_call knows, otherwise command() records a failure.
    std::string tool;
    // Leaving a member out differs from giving it a false or empty value. For set_clip_crop,
    // "flip_v": false reads "unflipped vertically", while no member at all reads "framing
    // unchanged". An empty name is reported by set_marker as "named ''", but add_marker treats it
    // like no name.
    std::string arguments;
    // Parts come in a fixed order, whatever the order of the arguments: a crop given as bottom,
    // top, right, left still reads left, top, right, bottom. Some parts are fallbacks: the anchor
    // is mentioned only when no other transform part is, so position_y with anchor_x reads just
    // "position". A volume of 0 reads "mute" in set_clip_audio. Track names are lowercased beyond
    // ASCII, with the last sigma of ΟΔΟΣ in its word-final form.
    std::string expected;
};

// Every tool at least once, with the parts and fallbacks of the tools that
// list parts.
const std::vector<DescriptionCase> description_cases = {
    {"add_track", R"({"kind":"video","name":"Intro B"})", "added video track 'intro b'"},
    {"add_track", R"({"kind":"sticker","name":"ÉCRAN ΟΔΟΣ"})", "added sticker track 'écran οδος'"},
    {"add_track", R"({"kind":"audio","name":""})", "added audio track ''"},
    {"add_clip", R"({"track":2,"media":3,"source_start":1.5,"source_duration":2,"start":10})",
     "placed media 3 (1.50s\u20133.50s of source) at 10.00s on track 2"},
    {"add_generated", R"({"track":5,"generator":{"type":"text","content":"Hello"},"start":0,"duration":2.5})",
     "added text 'Hello' at 0.00s for 2.50s on track 5"},
    {"add_generated", R"({"track":5,"generator":{"type":"solid","rgba":[255,0,16,255]},"start":1,"duration":1})",
     "added solid #ff0010ff at 1.00s for 1.00s on track 5"},
    {"set_generator",
     R"({"clip":6,"generator":{"type":"shape","shape":"ellipse","rgba":[0,0,0,128],"width":199.6,"height":100.2}})",
     "changed clip 6 to #00000080 ellipse 200\u00d7100 ref px"},
    {"set_generator", R"({"clip":6,"generator":{"type":"shape","shape":"rectangle","rgba":[1,2,3,4],"width":50}})",
     "changed clip 6 to #01020304 rectangle"},
    {"set_clip_transform", R"({"clip":4,"position_x":0.1,"scale":1.5,"rotation":89.6,"opacity":0.25})",
     "set clip 4 position, scale 150%, rotation 90\u00b0, opacity 25%"},
    {"set_clip_transform", R"({"clip":4,"position_y":-0.2,"anchor_x":0.5})", "set clip 4 position"},
    {"set_clip_transform", R"({"clip":4,"anchor_x":0.5,"anchor_y":0.1})", "set clip 4 anchor point"},
    {"set_clip_transform", R"({"clip":4})", "set clip 4 transform unchanged"},
    {"set_clip_crop", R"({"clip":4,"left":0.1,"flip_h":false})", "set clip 4 cropped left 10%, unflipped horizontally"},
    {"set_clip_crop", R"({"clip":4,"bottom":0.05,"top":0.2,"right":0,"left":0.333,"flip_h":true,"flip_v":true})",
     "set clip 4 cropped left 33%, top 20%, right 0%, bottom 5%, flipped horizontally, flipped vertically"},
    {"set_clip_crop", R"({"clip":4,"flip_v":false})", "set clip 4 unflipped vertically"},
    {"set_clip_crop", R"({"clip":4})", "set clip 4 framing unchanged"},
    {"add_effect", R"({"clip":9,"effect":"vignette"})", "added vignette effect to clip 9"},
    {"remove_effect", R"({"clip":9,"index":1})", "removed effect 1 from clip 9"},
    {"set_effect_param", R"({"clip":9,"index":0,"param":"radius","value":12.345})",
     "set clip 9 effect 0 radius = 12.345"},
    {"set_effect_param", R"({"clip":9,"index":0,"param":"amount","value":2})", "set clip 9 effect 0 amount = 2"},
    {"set_effect_param", R"({"clip":9,"index":0,"param":"amount","value":1e21})",
     "set clip 9 effect 0 amount = 1000000000000000000000"},
    {"set_effect_param", R"({"clip":9,"index":0,"param":"amount","value":1e-7})",
     "set clip 9 effect 0 amount = 0.0000001"},
    {"add_transition", R"({"clip":3,"transition":"wipe_left"})", "added wipe_left transition after clip 3"},
    {"remove_transition", R"({"clip":3})", "removed transition after clip 3"},
    {"set_transition", R"({"clip":3,"seconds":0.5})", "set transition after clip 3 to 0.5s"},
    {"set_param_keyframe", R"({"clip":2,"param":"position","at":1,"position":[0.126,-0.5],"easing":"ease_in"})",
     "keyframed clip 2 position = [0.13, -0.50] at 1.00s"},
    {"set_param_keyframe", R"({"clip":2,"param":"position","at":1,"value":3})",
     "keyframed clip 2 position = ? at 1.00s"},
    {"set_param_keyframe", R"({"clip":2,"param":"rotation","at":0.25,"value":-45})",
     "keyframed clip 2 rotation = -45\u00b0 at 0.25s"},
    {"set_param_keyframe", R"({"clip":2,"param":"volume","at":0,"value":0.5})",
     "keyframed clip 2 volume = 50% at 0.00s"},
    {"remove_param_keyframe", R"({"clip":2,"param":"opacity","at":3})", "removed clip 2 opacity keyframe at 3.00s"},
    {"set_param_constant", R"({"clip":2,"param":"scale","value":2})", "set clip 2 scale to 200% (animation cleared)"},
    {"set_param_constant", R"({"clip":2,"param":"opacity"})", "set clip 2 opacity to ? (animation cleared)"},
    {"set_clip_speed", R"({"clip":5,"speed":0.5,"reversed":true})", "set clip 5 speed 0.5x, reversed"},
    {"set_clip_speed", R"({"clip":5,"speed":2})", "set clip 5 speed 2x"},
    {"set_clip_speed", R"({"clip":5,"reversed":false})", "set clip 5 forward"},
    {"set_clip_speed", R"({"clip":5})", "set clip 5 retiming unchanged"},
    {"set_speed_curve", R"({"clip":5,"preset":"hero"})", "applied hero speed ramp to clip 5"},
    {"set_speed_curve", R"({"clip":5})", "cleared speed ramp on clip 5"},
    {"set_clip_pitch", R"({"clip":5,"preserve_pitch":true})", "set clip 5 pitch to preserved"},
    {"set_clip_pitch", R"({"clip":5,"preserve_pitch":false})", "set clip 5 pitch to follow speed"},
    {"set_clip_audio", R"({"clip":4,"volume":0,"fade_in":0.5})", "set clip 4 mute, fade in 0.50s"},
    {"set_clip_audio", R"({"clip":4,"volume":1.5,"fade_out":2})", "set clip 4 volume 150%, fade out 2.00s"},
    {"set_clip_audio", R"({"clip":4})", "set clip 4 audio unchanged"},
    {"set_denoise", R"({"clip":4,"denoise":true})", "turned noise reduction on on clip 4"},
    {"set_denoise", R"({"clip":4,"denoise":false})", "turned noise reduction off on clip 4"},
    {"duck", R"({"voice":[1],"music":[2,3,4]})", "ducked 3 music clip(s) under 1 voice clip(s)"},
    {"detect_beats", R"({"clip":8})", "detected beats on clip 8"},
    {"split_clip", R"({"clip":8,"at":2.346})", "split clip 8 at 2.35s"},
    {"trim_clip", R"({"clip":8,"start":1,"duration":2.5})", "trimmed clip 8 to 1.00s\u20133.50s"},
    {"move_clip", R"({"clip":8,"to_track":3,"start":4})", "moved clip 8 to 4.00s on track 3"},
    {"remove_clip", R"({"clip":8})", "removed clip 8"},
    {"remove_track", R"({"track":3})", "removed track 3"},
    {"set_track_enabled", R"({"track":3,"enabled":true})", "showed track 3"},
    {"set_track_enabled", R"({"track":3,"enabled":false})", "hid track 3"},
    {"set_track_muted", R"({"track":3,"muted":true})", "muted track 3"},
    {"set_track_muted", R"({"track":3,"muted":false})", "unmuted track 3"},
    {"set_track_locked", R"({"track":3,"locked":true})", "locked track 3"},
    {"set_track_locked", R"({"track":3,"locked":false})", "unlocked track 3"},
    {"ripple_delete", R"({"clip":8})", "ripple-deleted clip 8 (later clips closed the gap)"},
    {"shift_clips", R"({"track":3,"from":2,"delta":-0.25})", "shifted clips on track 3 from 2.00s by -0.25s"},
    {"shift_clips", R"({"track":3,"from":0,"delta":1})", "shifted clips on track 3 from 0.00s by +1.00s"},
    {"ripple_insert", R"({"track":3,"media":2,"source_start":0,"source_duration":1,"at":5})",
     "ripple-inserted media 2 at 5.00s on track 3 (later clips moved right)"},
    {"link_clips", R"({"clips":[4,2,4]})", "linked clips 4, 2, 4"},
    {"add_marker", R"({"at":2})", "added marker at 2.00s"},
    {"add_marker", R"({"at":2,"name":""})", "added marker at 2.00s"},
    {"add_marker", R"({"at":2,"name":"Drop","color":"pink"})", "added marker 'Drop' at 2.00s (pink)"},
    {"remove_marker", R"({"marker":6})", "removed marker 6"},
    {"set_marker", R"({"marker":6,"at":1,"name":"Intro","color":"orange"})",
     "set marker 6 moved to 1.00s, named 'Intro', colored orange"},
    {"set_marker", R"({"marker":6,"name":""})", "set marker 6 named ''"},
    {"set_marker", R"({"marker":6})", "set marker 6 unchanged"},
    {"set_canvas", R"({"aspect":"9:16","background":[10,20,30]})",
     "set canvas aspect 9:16, background rgb(10, 20, 30)"},
    {"set_canvas", R"({"aspect":"auto"})", "set canvas aspect auto"},
    {"set_canvas", R"({})", "set canvas unchanged"},
};

// Runs the table twice per case, without an outcome and with one that created nothing, and expects
// the same sentence both times. It also proves that the table covers the whole set of tools.
TEST(Descriptions, EveryToolWithoutOutcome) {
    // One flag per alternative of the command variant. The size follows the variant, so a tool
    // added there without a case in the table makes the loop at the end fail.
    std::vector<bool> seen(std::variant_size_v<decltype(WireCommand::value)>, false);
    for (const DescriptionCase& c : description_cases) {
        const WireCommand cmd = command(c.tool, c.arguments);
        // The alternative is marked from the decoded command and not from the tool's name, so the
        // coverage reflects what the decoder produced.
        seen[cmd.value.index()] = true;
        EXPECT_EQ(describe_action(cmd, std::nullopt), c.expected) << c.tool << " " << c.arguments;
        // An outcome that created nothing adds nothing.
        EXPECT_EQ(describe_action(cmd, BridgeOutcome{BridgeOutcome::Other{}}), c.expected);
    }
    // The number in the message is the position of the alternative in the variant, which is how to
    // find the tool that lacks a case.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i]) << "no description case for tool number " << i;
    }
}

// The created id is appended in parentheses after the complete sentence, which itself stays the
// same as without an outcome. The wording depends on the object: "new clip 17" for clips, but
// plain "track" or "marker" followed by the id for the others.
TEST(Descriptions, OutcomeSuffixNamesTheCreatedObject) {
    const WireCommand add_clip =
        command("add_clip", R"({"track":2,"media":3,"source_start":1.5,"source_duration":2,"start":10})");
    EXPECT_EQ(describe_action(add_clip, BridgeOutcome{BridgeOutcome::CreatedClip{17}}),
              "placed media 3 (1.50s\u20133.50s of source) at 10.00s on track 2 (new clip 17)");
    // The id 12345678901234 does not fit in 32 bits, so narrowing it anywhere on the way to the
    // text would show here. The name is lowercased in the same sentence, from "Titles" to
    // 'titles'.
    EXPECT_EQ(describe_action(command("add_track", R"({"kind":"text","name":"Titles"})"),
                              BridgeOutcome{BridgeOutcome::CreatedTrack{12345678901234}}),
              "added text track 'titles' (track 12345678901234)");
    // Without a name or colour both parts are dropped, and the only parentheses left are those of
    // the outcome.
    EXPECT_EQ(describe_action(command("add_marker", R"({"at":0.5})"), BridgeOutcome{BridgeOutcome::CreatedMarker{3}}),
              "added marker at 0.50s (marker 3)");
}

// Calls the two phrase helpers directly, with values built in C++, so inputs can be tried without
// passing through the decoder.
TEST(Phrases, GeneratorsAndParameterValues) {
    // The quotes around the text are only decoration: an apostrophe inside it is written as it is,
    // without an escape.
    EXPECT_EQ(generator_phrase(WireGenerator{WireGenerator::Text{"It's"}}), "text 'It's'");
    EXPECT_EQ(generator_phrase(WireGenerator{WireGenerator::Solid{{0, 0, 0, 255}}}), "solid #000000ff");
    EXPECT_EQ(generator_phrase(
                  WireGenerator{WireGenerator::Shape{WireShape::Rectangle, {255, 255, 255, 255}, 1920.4f, 1080.0f}}),
              "#ffffffff rectangle 1920\u00d71080 ref px");
    // The size is written only when both dimensions are present. Here the width is missing, so the
    // height of 10 is dropped as well.
    EXPECT_EQ(
        generator_phrase(WireGenerator{WireGenerator::Shape{WireShape::Ellipse, {1, 2, 3, 4}, std::nullopt, 10.0f}}),
        "#01020304 ellipse");

    // A parameter value arrives in one of two optional forms, a scalar or a pair, and the
    // parameter decides which of them is read.
    struct Case {
        WireClipParam param;
        std::optional<double> value;
        std::optional<std::array<double, 2>> position;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {WireClipParam::Position, std::nullopt, std::array<double, 2>{0.5, -1.0}, "[0.50, -1.00]"},
        {WireClipParam::Position, 0.5, std::nullopt, "?"},
        {WireClipParam::Rotation, 180.4, std::nullopt, "180\u00b0"},
        {WireClipParam::Rotation, std::nullopt, std::array<double, 2>{1, 1}, "?"},
        {WireClipParam::Scale, 0.756, std::nullopt, "76%"},
        {WireClipParam::Opacity, 1.0, std::nullopt, "100%"},
        {WireClipParam::Volume, 0.0, std::nullopt, "0%"},
        {WireClipParam::Volume, std::nullopt, std::nullopt, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(param_value_phrase(c.param, c.value, c.position), c.expected) << c.expected;
    }
}

}  // namespace
