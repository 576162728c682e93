// One table per tool: the order of its checks (cases where two checks would
// fail show which one speaks), every rejection text and the command built
// for valid calls, on the small project of validate_fixture.hpp.

#include "morvane/ai/validate.hpp"
#include "validate_fixture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace morvane::ai::validate {
namespace {

namespace m = morvane::models;
namespace w = morvane::ai::wire;
using commands::EditCommand;
using testing::kRate;
using testing::small_project;
using testing::ticks;

// The infinities and NaN probe how a check is written. A plain "less than zero" test catches -inf
// but lets NaN through, because NaN compares false with everything, so the tables send both to
// tell a sign check from a finiteness check.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a timeline position from a tick count at kRate. The tables work out to 30 ticks per
// second, so a start of 4 seconds is expected as at(120).
m::RationalTime at(std::int64_t tick) { return {tick, kRate}; }

// One table row. The type held by expected decides the test: a Rejection means the call must fail
// with exactly that text, an EditCommand means it must succeed and build exactly that command.
struct Case {
    // Shown with each failure in the row through SCOPED_TRACE, so it should stay distinct within
    // its table.
    std::string label;
    w::WireCommand command;
    // Rows give either a plain text or an EditCommand alternative here, and the variant picks the
    // matching type by conversion.
    std::variant<Rejection, EditCommand> expected;
};

// Validates each row against the same project and applies none of the commands, so rows don't
// build on each other and can be reordered or added freely. The ASSERT macros return from this
// function on failure, so one such failure also skips the rows after it, while a failed EXPECT
// lets the loop go on.
void run(const m::Project& project, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Copied afresh for each row, so a change made by validate is reported under the label of
        // the row that caused it.
        const m::Project before = project;
        auto result = validate(c.command, project);
        if (const auto* text = std::get_if<Rejection>(&c.expected)) {
            // This has to be an ASSERT, since error() may only be read when the result holds no
            // value.
            ASSERT_FALSE(result.has_value()) << "expected rejection: " << *text;
            EXPECT_EQ(result.error(), *text);
        } else {
            // This has to be an ASSERT as well, because the next check dereferences the result.
            // The rejection text is streamed so that an unexpected refusal explains itself.
            ASSERT_TRUE(result.has_value()) << result.error();
            // Commands are compared with ==, floats included, so expected values must match bit
            // for bit. A failure reports only that they differ, not which field does; the label is
            // the way to the row.
            EXPECT_TRUE(*result == std::get<EditCommand>(c.expected));
        }
        EXPECT_TRUE(project == before);  // validation only reads
    }
}

// Spells out the clip ids of small_project, so adding or removing a clip in the fixture means
// changing this text. Tests that insert clip 41 append ", 41" to it.
const std::string kNoClip99 = "clip 99 does not exist; clips on the timeline: 10, 11, 12, 20, 30, 40";
// Depends on the fixture in the same way: tracks 1 to 4 must exist and track 9 must not.
const std::string kNoTrack9 = "track 9 does not exist; tracks on the timeline: 1, 2, 3, 4";

// There is no rejection row for this tool. An empty name goes through unchanged, and an absent
// index stays absent rather than being turned into a position.
TEST(ValidateTool, AddTrack) {
    const m::Project p = small_project();
    // The index 4000000000 lies far past the four tracks of the project and above the signed
    // 32-bit range, yet it must arrive unchanged in the size_t. That shows it is neither clamped
    // to the track count nor narrowed on the way.
    run(p, {
               {"no index",
                {w::AddTrack{w::WireTrackKind::Text, "", std::nullopt}},
                EditCommand::AddTrack{m::TrackKind::Text, "", std::nullopt}},
               {"index as sent",
                {w::AddTrack{w::WireTrackKind::Sticker, "Titles", 4000000000u}},
                EditCommand::AddTrack{m::TrackKind::Sticker, "Titles", std::size_t{4000000000u}}},
           });
}

// The first rows leave later arguments wrong on purpose and repair one more each time, which pins
// the order: track, media, lane, source_start, source_duration, start. The checks that need
// converted or combined values, the media length and the range of start, have rows of their own
// with everything else valid.
TEST(ValidateTool, AddClip) {
    const m::Project p = small_project();
    // Two rates meet in the valid row. The source range counts in the rate of media 101, 25 per
    // second, so 0.2 s and 1 s become 5 and 25 ticks; the start counts in timeline ticks, so 4 s
    // becomes 120. In the row beyond the media, 9.5 s plus 1 s makes 10.5 s against a length of 10
    // s.
    run(p, {
               {"track first", {w::AddClip{9, 99, -1, 0, -1}}, kNoTrack9},
               {"media second", {w::AddClip{3, 99, -1, 0, -1}}, "media 99 does not exist; media in the pool: 100, 101"},
               {"lane third",
                {w::AddClip{3, 100, -1, 0, -1}},
                "track 3 is a sticker lane; media clips need a video or audio track"},
               {"source start", {w::AddClip{1, 100, -1, 0, -1}}, "source_start must not be negative (got -1s)"},
               {"source duration", {w::AddClip{1, 100, 0, -0.5, -1}}, "source_duration must be positive (got -0.5s)"},
               {"start", {w::AddClip{1, 100, 0, 1, -2.5}}, "start must not be negative (got -2.5s)"},
               {"beyond media",
                {w::AddClip{1, 100, 9.5, 1, 0}},
                "source range 9.500s + 1.000s exceeds media 100 which is 10.000s long"},
               {"start out of range",
                {w::AddClip{1, 100, 0, 1, 1e300}},
                "start of " + number_text(1e300) + "s is out of range"},
               {"valid",
                {w::AddClip{2, 101, 0.2, 1, 4}},
                EditCommand::AddClip{m::TrackId(2), m::MediaId(101), ticks(5, 25, {25, 1}), at(120)}},
           });
}

// Each generator has its own lane: text needs a text track and a shape needs a sticker track. The
// lane is checked before the numbers, and start before duration.
TEST(ValidateTool, AddGenerated) {
    const m::Project p = small_project();
    const w::WireGenerator text{w::WireGenerator::Text{"Hi"}};
    // The first of the two sizes is left out and the second is sent as 80, so one row shows both
    // the default and a value passed on.
    const w::WireGenerator shape{w::WireGenerator::Shape{w::WireShape::Ellipse, {9, 9, 9, 9}, std::nullopt, 80.0f}};
    // A duration above zero lasts at least one tick: 0.01 s is 0.3 ticks and would round to
    // nothing, but the command carries 1. The shape row expects 200 for the size left out and 80
    // for the one sent, with 2 s and 1 s becoming 60 and 30 ticks. New text gets a default
    // TextStyle.
    run(p, {
               {"track", {w::AddGenerated{9, text, -1, 0}}, kNoTrack9},
               {"lane before range",
                {w::AddGenerated{3, text, -1, 0}},
                "track 3 is a sticker lane; this generator needs a text track"},
               {"shape on text",
                {w::AddGenerated{4, shape, 0, 1}},
                "track 4 is a text lane; this generator needs a sticker (overlay) track"},
               {"start", {w::AddGenerated{4, text, -1, 0}}, "start must not be negative (got -1s)"},
               {"duration", {w::AddGenerated{4, text, 0, 0}}, "duration must be positive (got 0s)"},
               {"text",
                {w::AddGenerated{4, text, 1, 0.01}},
                EditCommand::AddGenerated{m::TrackId(4), m::Generator::Text{"Hi", m::TextStyle{}}, ticks(30, 1)}},
               {"shape",
                {w::AddGenerated{3, shape, 2, 1}},
                EditCommand::AddGenerated{
                    m::TrackId(3), m::Generator::Shape{m::Shape::Ellipse, {9, 9, 9, 9}, 200.0f, 80.0f}, ticks(60, 30)}},
           });
}

// Replaces the content of a generated clip while carrying over what the wire form leaves out. The
// result therefore depends on the clip's present generator as well as on the call.
TEST(ValidateTool, SetGenerator) {
    const m::Project p = small_project();
    // Repeats the style clip 40 has in the fixture. The command must carry it along, since the
    // wire text holds only the words; if the fixture's style changes, this has to follow.
    m::TextStyle bold;
    bold.size = 60.0f;
    bold.bold = true;
    const w::WireGenerator text{w::WireGenerator::Text{"Bye"}};
    // Only the first size is sent. The second must come from clip 30's present shape, where it is
    // 100, and not from the default of 200 that a new shape would get.
    const w::WireGenerator shape{w::WireGenerator::Shape{w::WireShape::Rectangle, {1, 1, 1, 1}, 10.0f, std::nullopt}};
    // The last row puts text on clip 30, which holds a shape. It is accepted without the lane rule
    // of add_generated, and as a shape has no text style to carry over, the default TextStyle is
    // used.
    run(p, {
               {"clip", {w::SetGenerator{99, text}}, kNoClip99},
               {"media clip",
                {w::SetGenerator{10, text}},
                "clip 10 is a media clip; set_generator only works on generated clips (text, solid, shape)"},
               {"text keeps style",
                {w::SetGenerator{40, text}},
                EditCommand::SetGenerator{m::ClipId(40), m::Generator::Text{"Bye", bold}}},
               {"shape keeps size",
                {w::SetGenerator{30, shape}},
                EditCommand::SetGenerator{m::ClipId(30),
                                          m::Generator::Shape{m::Shape::Rectangle, {1, 1, 1, 1}, 10.0f, 100.0f}}},
               {"no lane check",
                {w::SetGenerator{30, text}},
                EditCommand::SetGenerator{m::ClipId(30), m::Generator::Text{"Bye", m::TextStyle{}}}},
           });
}

// Fields left out are filled from the clip, and the completed transform is then checked as a
// whole. The rejections thus begin with "invalid transform" rather than with the name of an
// argument.
TEST(ValidateTool, SetClipTransform) {
    m::Project p = small_project();
    // Clip 11's scale is keyframed: 2 at its first frame, 4 later.
    p.timeline.clip_mut(m::ClipId(11))->transform.scale =
        m::ScalarParam::keyframed({{0, 2.0f, m::Easing::linear()}, {20, 4.0f, m::Easing::linear()}});
    // What clip 11 should end up with when only opacity is sent: the scale of 2 from its first
    // keyframe, not the 4 of the later one, and default values elsewhere.
    m::ClipTransform only_opacity;
    only_opacity.scale = 2.0f;
    only_opacity.opacity = 0.5f;
    // The numbers chosen here, such as 0.25, 3 and 45, have exact float forms, so narrowing them
    // from the double arguments can't spoil the == comparison.
    m::ClipTransform all;
    all.position = {0.25f, -0.25f};
    all.anchor_point = {0.0f, 1.0f};
    all.scale = 3.0f;
    all.rotation = 45.0f;
    all.opacity = 0.0f;
    // The fields run position x and y, anchor x and y, scale, rotation, opacity. The value 1e39 is
    // finite as a double but above the largest float, about 3.4e38, so it turns infinite when
    // narrowed and the check must run after that step. An opacity of 0 is allowed, while a scale
    // of 0 is not.
    run(p, {
               {"clip", {w::SetClipTransform{99, 1.0}}, kNoClip99},
               {"scale",
                {w::SetClipTransform{10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0}},
                "invalid transform: scale must be positive"},
               {"opacity",
                {w::SetClipTransform{10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, 1.5}},
                "invalid transform: opacity must be in 0..=1"},
               {"narrowed to infinity", {w::SetClipTransform{10, 1e39}}, "invalid transform: non-finite component"},
               {"keyframed scale becomes its first-frame constant",
                {w::SetClipTransform{11, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, 0.5}},
                EditCommand::SetClipTransform{m::ClipId(11), only_opacity, std::nullopt}},
               {"every field",
                {w::SetClipTransform{10, 0.25, -0.25, 0.0, 1.0, 3.0, 45.0, 0.0}},
                EditCommand::SetClipTransform{m::ClipId(10), all, std::nullopt}},
           });
}

// The call names how much to cut from each side, while the clip stores a rectangle of origin and
// size. Sides left out must be worked back from the stored rectangle: a width of 0.5 at x 0 means
// 0.5 is cut on the right.
TEST(ValidateTool, SetClipCrop) {
    m::Project p = small_project();
    p.timeline.clip_mut(m::ClipId(11))->crop = m::CropRect{0.0f, 0.0f, 0.5f, 1.0f};  // 0.5 off the right
    // Set so that a call sending only the other flip shows this one being carried over. With false
    // here, a lost value would look the same as a kept one.
    p.timeline.clip_mut(m::ClipId(11))->flip_v = true;
    // Arguments are given by position, so each one skipped before a later value has to be written
    // out.
    const auto none = std::nullopt;
    // Each side must be at least 0 and below 1, and the sides are checked left, top, right,
    // bottom. Then opposite sides are added up, with current values for those left out: a new left
    // of 0.6 and the kept right of 0.5 make 1.1, leaving nothing. The accepted crop expects a
    // width of 1 - 0.25 - 0.5 and is written as that subtraction, in float, so that rounding
    // agrees with the result.
    run(p,
        {
            {"clip", {w::SetClipCrop{99, 2.0}}, kNoClip99},
            {"audio lane first", {w::SetClipCrop{20, 2.0}}, "clip 20 is on an audio lane; there is no frame to crop"},
            {"left 1", {w::SetClipCrop{10, 1.0}}, "left must be a fraction between 0 and 1 (got 1)"},
            {"sides in order",
             {w::SetClipCrop{10, 0.1, -0.2, 2.0}},
             "top must be a fraction between 0 and 1 (got -0.2)"},
            {"right", {w::SetClipCrop{10, none, none, kNaN}}, "right must be a fraction between 0 and 1 (got NaN)"},
            {"bottom",
             {w::SetClipCrop{10, none, none, none, kInf}},
             "bottom must be a fraction between 0 and 1 (got inf)"},
            {"with the current right",
             {w::SetClipCrop{11, 0.6}},
             "crop leaves no visible frame: left 0.6 + right 0.5 and top 0 + bottom 0 must each keep at least 1% of the frame"},
            {"keeps what was left out",
             {w::SetClipCrop{11, 0.25, 0.1, none, none, true}},
             EditCommand::SetClipCrop{m::ClipId(11), m::CropRect{0.25f, 0.1f, 1.0f - 0.25f - 0.5f, 1.0f - 0.1f - 0.0f},
                                      true, true}},
            {"flags only",
             {w::SetClipCrop{10, none, none, none, none, none, true}},
             EditCommand::SetClipCrop{m::ClipId(10), m::CropRect{}, false, true}},
        });
}

// Covers adding, removing and tuning effects. Clip 12 carries two: vignette at index 0 and, at
// index 1, one the catalogue doesn't know. The second shows which tools consult the catalogue.
TEST(ValidateTool, Effects) {
    const m::Project p = small_project();
    // Removing index 1 of clip 12 works although its effect isn't in the catalogue, so a clip can
    // still be rid of it; setting a parameter on it fails. Index 2 is the first one past the
    // chain. For parameters the order is clip, index, catalogue, name, value, as the value 99 for
    // the unknown radius shows. The name amount becomes parameter index 0 in the command. Effect
    // ids are case-sensitive, so "Vignette" is refused.
    run(p,
        {
            {"add: clip", {w::AddEffect{99, "nope"}}, kNoClip99},
            {"add: audio lane before catalogue",
             {w::AddEffect{20, "nope"}},
             "clip 20 is on an audio lane; effects need a visual frame"},
            {"add: unknown",
             {w::AddEffect{10, "Vignette"}},
             "unknown effect 'Vignette'; available effects: gaussian_blur, vignette, sharpen, pixelate, glitch, "
             "chromatic_aberration, grain, glow, zoom_blur, mirror"},
            {"add: twice is fine", {w::AddEffect{12, "vignette"}}, EditCommand::AddEffect{m::ClipId(12), "vignette"}},
            {"add: generated clip", {w::AddEffect{30, "glow"}}, EditCommand::AddEffect{m::ClipId(30), "glow"}},
            {"remove: clip", {w::RemoveEffect{99, 0}}, kNoClip99},
            {"remove: index", {w::RemoveEffect{12, 2}}, "clip 12 has no effect at index 2 (2 on the chain)"},
            {"remove: empty chain", {w::RemoveEffect{10, 0}}, "clip 10 has no effect at index 0 (0 on the chain)"},
            {"remove", {w::RemoveEffect{12, 1}}, EditCommand::RemoveEffect{m::ClipId(12), 1}},
            {"param: clip", {w::SetEffectParam{99, 0, "amount", 0.5}}, kNoClip99},
            {"param: index",
             {w::SetEffectParam{12, 7, "amount", 0.5}},
             "clip 12 has no effect at index 7 (2 on the chain)"},
            {"param: not in catalogue",
             {w::SetEffectParam{12, 1, "amount", 0.5}},
             "effect 'retired_effect' on clip 12 is not in the catalog"},
            {"param: unknown parameter",
             {w::SetEffectParam{12, 0, "radius", 99}},
             "effect 'vignette' has no parameter 'radius'; parameters: amount"},
            {"param: above", {w::SetEffectParam{12, 0, "amount", 1.5}}, "amount must be between 0 and 1 (got 1.5)"},
            {"param: NaN", {w::SetEffectParam{12, 0, "amount", kNaN}}, "amount must be between 0 and 1 (got NaN)"},
            {"param: bound included",
             {w::SetEffectParam{12, 0, "amount", 1.0}},
             EditCommand::SetEffectParam{m::ClipId(12), 0, 0, 1.0f}},
        });
}

// A transition belongs to the cut at a clip's right edge. Clip 10 ends at 2 s where clip 11
// starts, so it can have one; clip 11 has no neighbour there and serves for the refusals.
TEST(ValidateTool, Transitions) {
    const m::Project p = small_project();
    // Clip 10 already has a transition, as the remove row shows, and adding another is still
    // accepted. For set_transition the transition must exist before the seconds are looked at. NaN
    // and -inf fail the positive check, while 1e300 passes it and fails in the conversion to
    // ticks. A length of 0.001 s is 0.03 ticks and is raised to 1; 0.5 s gives 15.
    run(p, {
               {"add: clip", {w::AddTransition{99, "x"}}, kNoClip99},
               {"add: audio lane",
                {w::AddTransition{20, "x"}},
                "clip 20 is on an audio lane; transitions need a visual frame"},
               {"add: unknown before neighbour",
                {w::AddTransition{11, "fade"}},
                "unknown transition 'fade'; available transitions: crossfade, dip_to_black, dip_to_white, wipe_left, "
                "wipe_right, wipe_up, wipe_down, slide"},
               {"add: no neighbour",
                {w::AddTransition{11, "slide"}},
                "clip 11 has no clip butting against its right edge to transition into"},
               {"add", {w::AddTransition{10, "wipe_up"}}, EditCommand::AddTransition{m::ClipId(10), "wipe_up"}},
               {"remove: clip", {w::RemoveTransition{99}}, kNoClip99},
               {"remove: none", {w::RemoveTransition{11}}, "clip 11 has no transition at its right cut"},
               {"remove", {w::RemoveTransition{10}}, EditCommand::RemoveTransition{m::ClipId(10)}},
               {"set: clip", {w::SetTransition{99, 0}}, kNoClip99},
               {"set: none before seconds", {w::SetTransition{11, 0}}, "clip 11 has no transition at its right cut"},
               {"set: zero", {w::SetTransition{10, 0}}, "transition duration must be positive (got 0s)"},
               {"set: -inf", {w::SetTransition{10, -kInf}}, "transition duration must be positive (got -infs)"},
               {"set: NaN", {w::SetTransition{10, kNaN}}, "transition duration must be positive (got NaNs)"},
               {"set: huge", {w::SetTransition{10, 1e300}}, "duration of " + number_text(1e300) + "s is out of range"},
               {"set: one tick at least", {w::SetTransition{10, 0.001}}, EditCommand::SetTransition{m::ClipId(10), 1}},
               {"set", {w::SetTransition{10, 0.5}}, EditCommand::SetTransition{m::ClipId(10), 15}},
           });
}

// Keyframe times are positions on the timeline, not offsets into the clip: 2.5 s on clip 11, which
// starts at 2 s, is expected as tick 75. The clip's start is included and its end is not, so two
// clips that touch don't both claim the cut.
TEST(ValidateTool, ParamKeyframesAndConstants) {
    const m::Project p = small_project();
    using P = w::WireClipParam;
    // A two-component value for position. Both numbers are exact as floats, so they survive
    // narrowing unchanged.
    const std::array<double, 2> xy{0.5, -0.5};
    // The parameter decides which argument counts: position needs the pair and ignores a lone
    // number, while volume and opacity need the number. The place is checked before the value,
    // since 3.0 on clip 11 is refused for its place although the value is missing too. A constant
    // opacity of 7 goes through here, whereas set_clip_transform refuses 1.5.
    run(p,
        {
            {"key: clip", {w::SetParamKeyframe{99, P::Scale, -1}}, kNoClip99},
            {"key: position before value",
             {w::SetParamKeyframe{11, P::Scale, 3.0}},
             "keyframe position 3.000s is outside clip 11 (2.000s to 3.000s)"},
            {"key: at finite", {w::SetParamKeyframe{11, P::Scale, kInf}}, "at must be a finite number"},
            {"key: value",
             {w::SetParamKeyframe{11, P::Volume, 2.0}},
             "param 'volume' needs the 'value' argument (a number)"},
            {"key: point",
             {w::SetParamKeyframe{11, P::Position, 2.0, 1.0}},
             "param 'position' needs the 'position' argument as [x, y]"},
            {"key: linear by default",
             {w::SetParamKeyframe{11, P::Rotation, 2.5, 90.0}},
             EditCommand::SetParamKeyframe{m::ClipId(11), m::ClipParam::Rotation, at(75),
                                           commands::ParamValue::scalar(90.0f), m::Easing::linear()}},
            {"key: point with easing",
             {w::SetParamKeyframe{11, P::Position, 2.0, std::nullopt, xy, w::WireEasing::EaseOut}},
             EditCommand::SetParamKeyframe{m::ClipId(11), m::ClipParam::Position, at(60),
                                           commands::ParamValue::vec2(0.5f, -0.5f), m::Easing::ease_out()}},
            {"remove: clip", {w::RemoveParamKeyframe{99, P::Opacity, 0}}, kNoClip99},
            {"remove: end excluded",
             {w::RemoveParamKeyframe{10, P::Opacity, 2.0}},
             "keyframe position 2.000s is outside clip 10 (0.000s to 2.000s)"},
            {"remove",
             {w::RemoveParamKeyframe{10, P::Opacity, 0}},
             EditCommand::RemoveParamKeyframe{m::ClipId(10), m::ClipParam::Opacity, at(0)}},
            {"constant: clip", {w::SetParamConstant{99, P::Opacity}}, kNoClip99},
            {"constant: value",
             {w::SetParamConstant{10, P::Opacity}},
             "param 'opacity' needs the 'value' argument (a number)"},
            {"constant: no range check",
             {w::SetParamConstant{10, P::Opacity, 7.0}},
             EditCommand::SetParamConstant{m::ClipId(10), m::ClipParam::Opacity, commands::ParamValue::scalar(7.0f)}},
            {"constant: point",
             {w::SetParamConstant{10, P::Position, std::nullopt, xy}},
             EditCommand::SetParamConstant{m::ClipId(10), m::ClipParam::Position,
                                           commands::ParamValue::vec2(0.5f, -0.5f)}},
        });
}

// These tools share one gate: the clip must exist, then it must be a media clip, and only then are
// the other arguments read. A speed of 0 on generated clip 30 therefore gets the clip message, not
// the range message.
TEST(ValidateTool, MediaOnlyTimingTools) {
    m::Project p = small_project();
    // Speed and direction are moved away from normal so that a call with neither argument can show
    // both being kept.
    p.timeline.clip_mut(m::ClipId(11))->speed = {1, 2};
    p.timeline.clip_mut(m::ClipId(11))->reversed = true;
    // The text names clip 30, so this helper fits only rows that use that clip; the beats row on
    // clip 40 writes its message out. The tool name is copied into a std::string because a
    // string_view can't be joined to a literal with +.
    const auto generated = [](std::string_view tool) {
        return "clip 30 is a generated clip; " + std::string(tool) +
               " only works on media clips (footage with a source file)";
    };
    // A speed is sent as a decimal but stored as a fraction in lowest terms, so 1.5 is expected as
    // 3/2. The value 0.049 sits just under the lower limit of 0.05. A curve call without a name
    // clears the curve instead of failing. The preset row takes its expected curve from
    // speed_preset, so the table need not follow changes to the curve's points.
    run(p,
        {
            {"speed: clip", {w::SetClipSpeed{99, 0.0}}, kNoClip99},
            {"speed: generated", {w::SetClipSpeed{30, 0.0}}, generated("set_clip_speed")},
            {"speed: range", {w::SetClipSpeed{11, 0.049}}, "speed must be between 0.05 and 100 (got 0.049)"},
            {"speed: keeps current", {w::SetClipSpeed{11}}, EditCommand::SetClipSpeed{m::ClipId(11), {1, 2}, true}},
            {"speed: new", {w::SetClipSpeed{11, 1.5, false}}, EditCommand::SetClipSpeed{m::ClipId(11), {3, 2}, false}},
            {"curve: clip", {w::SetSpeedCurve{99}}, kNoClip99},
            {"curve: generated", {w::SetSpeedCurve{30, "hero"}}, generated("set_speed_curve")},
            {"curve: names match exactly",
             {w::SetSpeedCurve{10, "Hero"}},
             "unknown speed ramp preset 'Hero'; choose one of: ramp_up, ramp_down, montage, hero, bullet"},
            {"curve: clears", {w::SetSpeedCurve{10}}, EditCommand::SetSpeedCurve{m::ClipId(10), std::nullopt}},
            {"curve: preset",
             {w::SetSpeedCurve{10, "bullet"}},
             EditCommand::SetSpeedCurve{m::ClipId(10), m::speed_preset("bullet")}},
            {"pitch: clip", {w::SetClipPitch{99}}, kNoClip99},
            {"pitch: generated", {w::SetClipPitch{30}}, generated("set_clip_pitch")},
            {"pitch", {w::SetClipPitch{10, false}}, EditCommand::SetClipPitch{m::ClipId(10), false}},
            {"beats: clip", {w::DetectBeats{99}}, kNoClip99},
            {"beats: generated",
             {w::DetectBeats{40}},
             "clip 40 is a generated clip; detect_beats only works on media clips (footage with a source file)"},
            {"beats", {w::DetectBeats{20}}, EditCommand::DetectBeats{m::ClipId(20)}},
        });
}

// The tool has to find a clip whose sound can be changed. Clip 10 is refused because its sound
// plays through linked clip 20, and the message gives the id to use. Clips 11 and 12 aren't on an
// audio lane either, but they are accepted because they carry their own sound.
TEST(ValidateTool, SetClipAudio) {
    m::Project p = small_project();
    // The two fades differ, 4 and 5 ticks, so swapping them in the command would fail the test.
    p.timeline.clip_mut(m::ClipId(11))->fade_in = 4;
    p.timeline.clip_mut(m::ClipId(11))->fade_out = 5;
    // A media clip on a text lane, as a damaged file may hold: it plays no
    // sound of its own and has no companion.
    m::Clip stray(m::ClipId(41), m::ClipSource::media(m::MediaId(100), ticks(0, 10)), ticks(100, 10));
    // The clip is written straight into the containers, so both must be filled: the track's own
    // clips and clip_index, which records the track for each clip id. With only one of them set,
    // the project would contradict itself.
    p.timeline.track_mut(m::TrackId(4))->clips.emplace(stray.id, stray);
    p.timeline.clip_index.emplace(stray.id, m::TrackId(4));
    const auto none = std::nullopt;
    // After the clip the order is volume, fade_in, fade_out. Both 0 and 10 are valid volumes. A
    // fade is checked for sign, then for being finite, then against the clip's length, so -inf is
    // called negative and 1.1 s is too long for the 1 s clip 11. Fades left out are filled from
    // the clip, whereas a volume left out stays empty in the command.
    run(p,
        {
            {"clip", {w::SetClipAudio{99, 20.0}}, kNoClip99 + ", 41"},
            {"generated",
             {w::SetClipAudio{40, 20.0}},
             "clip 40 is a generated clip; set_clip_audio only works on media clips (footage with a source file)"},
            {"linked companion",
             {w::SetClipAudio{10, 20.0}},
             "clip 10 is not on an audio lane; its audio plays through linked clip 20 \u2014 call set_clip_audio on "
             "clip 20 instead"},
            {"no companion",
             {w::SetClipAudio{41, 20.0}},
             "clip 41 is not on an audio lane and has no linked audio companion; there is nothing audible to adjust"},
            {"volume", {w::SetClipAudio{11, 10.5, -1.0}}, "volume must be between 0 (mute) and 10 (got 10.5)"},
            {"volume NaN", {w::SetClipAudio{11, kNaN}}, "volume must be between 0 (mute) and 10 (got NaN)"},
            {"fade_in sign", {w::SetClipAudio{11, 10.0, -1.0, -1.0}}, "fade_in must not be negative (got -1s)"},
            {"fade_in finite", {w::SetClipAudio{11, none, kInf}}, "fade_in must be a finite number"},
            {"fade_in length", {w::SetClipAudio{11, none, 1.1}}, "fade_in of 1.1s is longer than clip 11 (1.000s)"},
            {"fade_out sign", {w::SetClipAudio{11, none, 1.0, -kInf}}, "fade_out must not be negative (got -infs)"},
            {"keeps the current fades",
             {w::SetClipAudio{11, 0.0}},
             EditCommand::SetClipAudio{m::ClipId(11), 0.0f, at(4), at(5)}},
            {"whole-clip fades",
             {w::SetClipAudio{20, none, 2.0, 0.5}},
             EditCommand::SetClipAudio{m::ClipId(20), std::nullopt, at(60), at(15)}},
            {"video clip with its own sound",
             {w::SetClipAudio{12, 10.0}},
             EditCommand::SetClipAudio{m::ClipId(12), 10.0f, at(0), at(0)}},
        });
}

// Uses the same rule as set_clip_audio for finding the clip that is heard, with the tool's name in
// the messages and "to clean" as the ending of the last one. The two tables should be changed
// together if that rule changes.
TEST(ValidateTool, SetDenoise) {
    m::Project p = small_project();
    m::Clip stray(m::ClipId(41), m::ClipSource::media(m::MediaId(100), ticks(0, 10)), ticks(100, 10));
    // Track and index are filled by hand together, as in the audio test, and clip 41 then appears
    // in the list of known clips.
    p.timeline.track_mut(m::TrackId(4))->clips.emplace(stray.id, stray);
    p.timeline.clip_index.emplace(stray.id, m::TrackId(4));
    run(p, {
               {"clip", {w::SetDenoise{99, true}}, kNoClip99 + ", 41"},
               {"generated",
                {w::SetDenoise{30, true}},
                "clip 30 is a generated clip; set_denoise only works on media clips (footage with a source file)"},
               {"linked companion",
                {w::SetDenoise{10, true}},
                "clip 10 is not on an audio lane; its audio plays through linked clip 20 \u2014 call set_denoise on "
                "clip 20 instead"},
               {"no companion",
                {w::SetDenoise{41, true}},
                "clip 41 is not on an audio lane and has no linked audio companion; there is nothing audible to clean"},
               {"audio clip", {w::SetDenoise{20, true}}, EditCommand::SetDenoise{m::ClipId(20), true}},
           });
}

// Both lists must be non-empty before any id is looked up, then voice ids are checked before music
// ids, and the numbers come last.
TEST(ValidateTool, Duck) {
    const m::Project p = small_project();
    const auto none = std::nullopt;
    // The values expected when the call sends none: 0.66 for the amount, 0.08 s for the attack and
    // 0.32 s for the release. The 0.025 before them has no argument in the calls and is the same
    // in both commands. Clip 20 is listed twice because repeated ids are kept.
    EditCommand::Duck defaults{{m::ClipId(20), m::ClipId(20)}, {m::ClipId(11)}, 0.025f, 0.66f, 0.08f, 0.32f};
    // The music ids stand in the order sent, 12 before 11, so sorting them would fail the test. An
    // amount of 1 and an attack of 0 are the ends of their ranges and are accepted.
    EditCommand::Duck given{{m::ClipId(20)}, {m::ClipId(12), m::ClipId(11)}, 0.025f, 1.0f, 0.0f, 2.0f};
    // With voice 20, 99 and music 98 the message names 99, which shows the voice list is checked
    // first. A release of 1e39 is a finite double but infinite as a float, so the check must look
    // at the narrowed value. A NaN amount gets the same text as one out of range.
    run(p, {
               {"voice empty first", {w::Duck{{}, {}}}, "duck needs at least one voice clip id"},
               {"music empty", {w::Duck{{99}, {}}}, "duck needs at least one music clip id"},
               {"voice ids before music ids", {w::Duck{{20, 99}, {98}}}, kNoClip99},
               {"music ids", {w::Duck{{20}, {11, 99}}}, kNoClip99},
               {"amount", {w::Duck{{20}, {11}, 1.5}}, "duck amount must be between 0 (no change) and 1 (silence)"},
               {"amount NaN", {w::Duck{{20}, {11}, kNaN}}, "duck amount must be between 0 (no change) and 1 (silence)"},
               {"attack", {w::Duck{{20}, {11}, none, -0.1}}, "duck attack/release must be non-negative seconds"},
               {"release", {w::Duck{{20}, {11}, none, none, kInf}}, "duck attack/release must be non-negative seconds"},
               {"release beyond float",
                {w::Duck{{20}, {11}, none, none, 1e39}},
                "duck attack/release must be non-negative seconds"},
               {"defaults, repeats kept", {w::Duck{{20, 20}, {11}}}, EditCommand(defaults)},
               {"given", {w::Duck{{20}, {12, 11}, 1.0, 0.0, 2.0}}, EditCommand(given)},
           });
}

// A split must leave at least one tick on each side, so both ends of the clip are refused. A trim
// is checked only for its own sign and size, not against where the clip lies now.
TEST(ValidateTool, SplitAndTrim) {
    const m::Project p = small_project();
    // The split is judged after rounding to ticks: 2.01 s is 60.3 ticks and becomes 60, the clip's
    // start, though the message quotes the seconds as sent. The trim to 100 s becomes tick 3000,
    // far from clip 10, and its 0.01 s is raised to one tick.
    run(p, {
               {"split: clip", {w::SplitClip{99, kNaN}}, kNoClip99},
               {"split: finite", {w::SplitClip{11, kNaN}}, "at must be a finite number"},
               {"split: at start",
                {w::SplitClip{11, 2.0}},
                "split position 2.000s is not strictly inside clip 11 (2.000s to 3.000s)"},
               {"split: at end",
                {w::SplitClip{11, 3.0}},
                "split position 3.000s is not strictly inside clip 11 (2.000s to 3.000s)"},
               {"split: rounds onto the start",
                {w::SplitClip{11, 2.01}},
                "split position 2.010s is not strictly inside clip 11 (2.000s to 3.000s)"},
               {"split", {w::SplitClip{11, 2.5}}, EditCommand::SplitClip{m::ClipId(11), at(75)}},
               {"trim: clip", {w::TrimClip{99, -1, 0}}, kNoClip99},
               {"trim: start", {w::TrimClip{10, -1, 0}}, "start must not be negative (got -1s)"},
               {"trim: duration", {w::TrimClip{10, 0, -1}}, "duration must be positive (got -1s)"},
               {"trim: unrelated to the clip",
                {w::TrimClip{10, 100, 0.01}},
                EditCommand::TrimClip{m::ClipId(10), ticks(3000, 1)}},
           });
}

// Checks the clip, the track, whether the two fit together, and last the time. A generated clip is
// held to its own kind of lane, so text clip 40 can't move to the sticker track.
TEST(ValidateTool, MoveClip) {
    const m::Project p = small_project();
    // The start is converted before its sign is checked, so -inf is reported as not finite. The
    // from of shift_clips and the at of add_marker work the other way round and call -inf
    // negative; sharing one helper between them would change these texts.
    run(p, {
               {"clip", {w::MoveClip{99, 9, -1}}, kNoClip99},
               {"track", {w::MoveClip{10, 9, -1}}, kNoTrack9},
               {"lane", {w::MoveClip{10, 3, -1}}, "clip 10 cannot live on track 3 (sticker lane)"},
               {"text on sticker", {w::MoveClip{40, 3, 0}}, "clip 40 cannot live on track 3 (sticker lane)"},
               {"conversion before sign", {w::MoveClip{10, 2, -kInf}}, "start must be a finite number"},
               {"sign", {w::MoveClip{10, 2, -1}}, "start must not be negative (got -1s)"},
               {"valid", {w::MoveClip{10, 2, 4}}, EditCommand::MoveClip{m::ClipId(10), m::TrackId(2), at(120)}},
           });
}

// For these tools the id is the only thing the rows see refused. The flag is passed on as sent,
// whichever way it points.
TEST(ValidateTool, RemovalsAndTrackFlags) {
    const m::Project p = small_project();
    run(p, {
               {"remove clip: clip", {w::RemoveClip{99}}, kNoClip99},
               {"remove clip", {w::RemoveClip{30}}, EditCommand::RemoveClip{m::ClipId(30)}},
               {"ripple delete: clip", {w::RippleDelete{99}}, kNoClip99},
               {"ripple delete", {w::RippleDelete{11}}, EditCommand::RippleDelete{m::ClipId(11)}},
               {"remove track: track", {w::RemoveTrack{9}}, kNoTrack9},
               {"remove track", {w::RemoveTrack{2}}, EditCommand::RemoveTrack{m::TrackId(2)}},
               {"enabled: track", {w::SetTrackEnabled{9, false}}, kNoTrack9},
               {"enabled", {w::SetTrackEnabled{1, false}}, EditCommand::SetTrackEnabled{m::TrackId(1), false}},
               {"muted: track", {w::SetTrackMuted{9, true}}, kNoTrack9},
               {"muted", {w::SetTrackMuted{2, true}}, EditCommand::SetTrackMuted{m::TrackId(2), true}},
               {"locked: track", {w::SetTrackLocked{9, true}}, kNoTrack9},
               {"locked", {w::SetTrackLocked{4, true}}, EditCommand::SetTrackLocked{m::TrackId(4), true}},
           });
}

// Shifts from a point on one track. Unlike a duration, delta may be negative, and it is not raised
// to a tick when it is too small: a shift that moves nothing is refused.
TEST(ValidateTool, ShiftClips) {
    const m::Project p = small_project();
    // At 30 ticks per second 0.01 s is 0.3 ticks and -0.016 s is -0.48, so both round to zero and
    // are refused, the sign and four decimals showing in the text. A delta of -0.05 s is -1.5
    // ticks and becomes -2 instead of being cut to -1. For from, NaN slips past the sign check and
    // is stopped by the conversion.
    run(p, {
               {"track", {w::ShiftClips{9, -1, 0}}, kNoTrack9},
               {"from sign before conversion", {w::ShiftClips{1, -kInf, 0}}, "from must not be negative (got -infs)"},
               {"from finite", {w::ShiftClips{1, kNaN, 0}}, "from must be a finite number"},
               {"delta finite", {w::ShiftClips{1, 0, kInf}}, "delta must be a finite number"},
               {"delta out of range",
                {w::ShiftClips{1, 0, -1e300}},
                "delta of " + number_text(-1e300) + "s is out of range"},
               {"delta rounds to zero",
                {w::ShiftClips{1, 0, 0.01}},
                "delta of +0.0100s rounds to zero frames at the timeline rate; nothing would move"},
               {"negative delta rounds to zero",
                {w::ShiftClips{1, 0, -0.016}},
                "delta of -0.0160s rounds to zero frames at the timeline rate; nothing would move"},
               {"negative delta", {w::ShiftClips{1, 1, -0.05}}, EditCommand::ShiftClips{m::TrackId(1), at(30), at(-2)}},
           });
}

// Takes the same checks as add_clip in the same order, except that the timeline position is called
// at in the messages.
TEST(ValidateTool, RippleInsert) {
    const m::Project p = small_project();
    // A source range may end exactly where the media ends: 8 s plus 2 s equals the 10 s of media
    // 100 and gives ticks 240 and 60, while 8 s plus 2.5 s is refused.
    run(p, {
               {"track", {w::RippleInsert{9, 99, -1, 0, -1}}, kNoTrack9},
               {"media", {w::RippleInsert{4, 99, -1, 0, -1}}, "media 99 does not exist; media in the pool: 100, 101"},
               {"lane",
                {w::RippleInsert{4, 100, -1, 0, -1}},
                "track 4 is a text lane; media clips need a video or audio track"},
               {"source start", {w::RippleInsert{1, 100, -1, 0, -1}}, "source_start must not be negative (got -1s)"},
               {"at", {w::RippleInsert{1, 100, 0, 1, -1}}, "at must not be negative (got -1s)"},
               {"range",
                {w::RippleInsert{1, 100, 8, 2.5, 0}},
                "source range 8.000s + 2.500s exceeds media 100 which is 10.000s long"},
               {"up to the end",
                {w::RippleInsert{1, 100, 8, 2, 1}},
                EditCommand::RippleInsert{m::TrackId(1), m::MediaId(100), ticks(240, 60), at(30)}},
           });
}

// The number of ids is checked before any of them is looked up, so a lone 99 gets the count
// message although no such clip exists.
TEST(ValidateTool, LinkClips) {
    const m::Project p = small_project();
    // The count is of entries, not of different clips, so 11 sent twice passes and both entries
    // are kept. With 99 and 98 both missing, the message names 99, the first one in the list.
    run(p, {
               {"none", {w::LinkClips{{}}}, "link_clips needs at least two clip ids"},
               {"one", {w::LinkClips{{99}}}, "link_clips needs at least two clip ids"},
               {"first missing", {w::LinkClips{{10, 99, 98}}}, kNoClip99},
               {"same twice", {w::LinkClips{{11, 11}}}, EditCommand::LinkClips{{m::ClipId(11), m::ClipId(11)}}},
               {"order kept",
                {w::LinkClips{{20, 10, 12}}},
                EditCommand::LinkClips{{m::ClipId(20), m::ClipId(10), m::ClipId(12)}}},
           });
}

// An added marker may leave its colour empty in the command, but set_marker builds a complete one,
// taking what the call omits from the marker itself.
TEST(ValidateTool, Markers) {
    const m::Project p = small_project();
    const auto none = std::nullopt;
    // Marker 500 stands at tick 30, named "intro" and blue, and the rows that change it rely on
    // these values. An absent name keeps "intro", whereas an empty one replaces it, so the two
    // must not be treated alike. The marker is looked up before the time is checked, as the call
    // for marker 1 at -1 s shows.
    run(p, {
               {"add: sign before conversion", {w::AddMarker{-kInf}}, "at must not be negative (got -infs)"},
               {"add: finite", {w::AddMarker{kNaN}}, "at must be a finite number"},
               {"add: no name", {w::AddMarker{1.5}}, EditCommand::AddMarker{at(45), "", std::nullopt}},
               {"add",
                {w::AddMarker{0, "Drop", w::WireMarkerColor::Red}},
                EditCommand::AddMarker{at(0), "Drop", m::MarkerColor::Red}},
               {"remove: marker", {w::RemoveMarker{1}}, "marker 1 does not exist; markers on the timeline: 500"},
               {"remove", {w::RemoveMarker{500}}, EditCommand::RemoveMarker{m::MarkerId(500)}},
               {"set: marker", {w::SetMarker{1, -1.0}}, "marker 1 does not exist; markers on the timeline: 500"},
               {"set: sign", {w::SetMarker{500, -1.0}}, "at must not be negative (got -1s)"},
               {"set: finite", {w::SetMarker{500, kInf}}, "at must be a finite number"},
               {"set: repeats current values",
                {w::SetMarker{500}},
                EditCommand::SetMarker{m::MarkerId(500), at(30), "intro", m::MarkerColor::Blue}},
               {"set: new values",
                {w::SetMarker{500, 2.0, none, w::WireMarkerColor::Yellow}},
                EditCommand::SetMarker{m::MarkerId(500), at(60), "intro", m::MarkerColor::Yellow}},
               {"set: empty name is a name",
                {w::SetMarker{500, none, ""}},
                EditCommand::SetMarker{m::MarkerId(500), at(30), "", m::MarkerColor::Blue}},
           });
}

// The command carries both aspect and background, so the half left out is read from the project:
// 16x9 and {20, 20, 20} in the fixture. A call with neither still succeeds and repeats the current
// canvas.
TEST(ValidateTool, SetCanvas) {
    const m::Project p = small_project();
    run(p, {
               {"current values", {w::SetCanvas{}}, EditCommand::SetCanvas{m::CanvasAspect::Ratio16x9, {20, 20, 20}}},
               {"aspect",
                {w::SetCanvas{w::WireCanvasAspect::Ratio9x16}},
                EditCommand::SetCanvas{m::CanvasAspect::Ratio9x16, {20, 20, 20}}},
               {"background",
                {w::SetCanvas{std::nullopt, std::array<std::uint8_t, 3>{1, 2, 3}}},
                EditCommand::SetCanvas{m::CanvasAspect::Ratio16x9, {1, 2, 3}}},
           });
}

}  // namespace
}  // namespace morvane::ai::validate
