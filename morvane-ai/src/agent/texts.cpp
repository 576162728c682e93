// The system message and the descriptions of applied edits.

#include "morvane/ai/agent/texts.hpp"

#include "morvane/models/generator.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace morvane::ai::agent {

// The literals join with nothing between them, so a rule needs its own "\n" to end its line. The
// text stops right after the heading of the state because system_prompt appends the JSON there,
// and 'editor' in that heading has to match the key state_json writes. The trim rule in numbers:
// to drop the first 2 seconds of a clip at start 10 with duration 8, the call is start 12,
// duration 6, so the end stays at 18.
const std::string_view system_rules =
    "You are the editing agent inside Morvane, a video editor. You edit the user's timeline by calling tools; you never invent state.\n"
    "\n"
    "Rules:\n"
    "- All times are in seconds; they snap to whole frames at the project frame rate.\n"
    "- Ids (clips, tracks, media) are integers from the project state below. Never guess an id; call describe_project if unsure.\n"
    "- trim_clip sets a clip's new timeline start and duration. To cut the FIRST N seconds of a clip, INCREASE start by N and DECREASE duration by N (the source advances automatically). To cut the last N seconds, keep start and decrease duration.\n"
    "- Tracks stack bottom-to-top; later (higher) tracks composite on top. Media clips need video/audio tracks; titles need a text track; solids and shapes need a sticker track.\n"
    "- If a tool call is rejected, read the error and correct course; do not repeat the identical call.\n"
    "- The state below is a fresh snapshot of the project as it is now: it already reflects every edit applied so far, including ones made earlier in this conversation. Trust it over anything said earlier; use the conversation only to understand what the user is referring to.\n"
    "- describe_project returns this same state, kept current as you edit. When the user only asks a question, answer directly from the state below — do not call describe_project first. But once you have applied edits that move, resize, split, add, or remove clips this turn, call describe_project to read the new positions and ids before any further edit that depends on them: recompute, do not assume, and do not give up. Name clips and tracks by id and content so answers stay checkable; if the state cannot answer a question, say what is missing instead of guessing.\n"
    "- Clips on one track can never overlap, and a clip can only grow into free space. To lengthen a clip or insert into a packed track, first make room: move or shift the later clips on that track to the right (shift_clips, move_clip, or ripple_insert), then resize. If a tool call is rejected for an overlap or for exceeding the source media, read the error, re-inspect the current state, and adjust the plan — never abandon the task for lack of state you can fetch.\n"
    "\n"
    "Current state (the user's selection and playhead are in 'editor'):\n";

namespace {

// ---- Number forms of the descriptions.

// "1.50s"
std::string seconds(double value) { return fmt::format("{:.2f}s", value); }

// "+0.25s", "-1.00s"
std::string signed_seconds(double value) { return fmt::format("{:+.2f}s", value); }

// The shortest decimal that reads back as the same double, never with an
// exponent and without a fraction part for integral values: "0.5", "2".
std::string plain(double value) {
    // Handled before std::to_chars, which may put a sign in front of a NaN.
    if (std::isnan(value)) {
        return "NaN";
    }
    // std::isinf holds for both infinities, so the comparison with zero picks the sign.
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The largest doubles need a little over 300 digits in fixed notation.
    char buffer[400];
    // Without a precision argument std::to_chars writes the shortest digits that round-trip, and
    // the fixed format rules out an exponent. Tiny values are the longest: 5e-324 takes "0." and
    // 324 digits, which still fits the buffer.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc{}) {
        return fmt::format("{}", value);
    }
    // std::to_chars writes no terminating null, so the string is built from the range up to end.
    return std::string(buffer, end);
}

// "150%"
std::string percent(double value) { return fmt::format("{:.0f}%", value * 100.0); }

// "90°"
std::string degrees(double value) { return fmt::format("{:.0f}°", value); }

// "#ff0000ff"
std::string colour(const std::array<std::uint8_t, 4>& rgba) {
    // Two zero-padded digits per channel keep the width constant: {0, 128, 255, 64} gives
    // "#0080ff40".
    return fmt::format("#{:02x}{:02x}{:02x}{:02x}", rgba[0], rgba[1], rgba[2], rgba[3]);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added parameter. The return after it only serves values outside the listed ones.
std::string param_name(wire::WireClipParam param) {
    switch (param) {
        case wire::WireClipParam::Position: return "position";
        case wire::WireClipParam::Scale: return "scale";
        case wire::WireClipParam::Rotation: return "rotation";
        case wire::WireClipParam::Opacity: return "opacity";
        case wire::WireClipParam::Volume: return "volume";
    }
    return "position";
}

// Lets enumerator names from wire::debug_name read as ordinary words inside a sentence.
std::string lower(std::string_view text) { return models::apply_text_case(models::TextCase::Lower, text); }

// The parts that apply joined with ", ", or the fallback when none does.
std::string parts_or(const std::vector<std::string>& parts, std::string_view fallback) {
    // Callers put the result right after "set clip 7 ", so an empty string here would leave the
    // sentence unfinished.
    if (parts.empty()) {
        return std::string(fallback);
    }
    return fmt::format("{}", fmt::join(parts, ", "));
}

// The result is glued directly onto the line of the command, so a non-empty suffix brings its own
// leading space. No outcome and an outcome of kind Other both add nothing.
std::string outcome_suffix(const std::optional<BridgeOutcome>& outcome) {
    if (!outcome) {
        return {};
    }
    // std::visit needs an overload for every alternative, so a new kind of outcome does not
    // compile until it is given a suffix here, even an empty one.
    struct Visitor {
        std::string operator()(const BridgeOutcome::CreatedClip& c) const {
            return fmt::format(" (new clip {})", c.id);
        }
        std::string operator()(const BridgeOutcome::CreatedTrack& c) const { return fmt::format(" (track {})", c.id); }
        std::string operator()(const BridgeOutcome::CreatedMarker& c) const {
            return fmt::format(" (marker {})", c.id);
        }
        std::string operator()(const BridgeOutcome::Other&) const { return {}; }
    };
    return std::visit(Visitor{}, outcome->value);
}

// One line per tool, without the outcome suffix.
struct Line {
    std::string operator()(const wire::AddTrack& c) const {
        return lower(fmt::format("added {} track '{}'", wire::debug_name(c.kind), c.name));
    }
    std::string operator()(const wire::AddClip& c) const {
        // The command carries a start and a length, while the text shows a range. With
        // source_start 2, source_duration 3.5 and start 10 it reads "(2.00s–5.50s of source) at
        // 10.00s".
        return fmt::format("placed media {} ({}–{} of source) at {} on track {}", c.media, seconds(c.source_start),
                           seconds(c.source_start + c.source_duration), seconds(c.start), c.track);
    }
    std::string operator()(const wire::AddGenerated& c) const {
        // The wording of the generator comes from generator_phrase, which SetGenerator uses too,
        // so both commands name the same content alike.
        return fmt::format("added {} at {} for {} on track {}", generator_phrase(c.generator), seconds(c.start),
                           seconds(c.duration), c.track);
    }
    std::string operator()(const wire::SetGenerator& c) const {
        return fmt::format("changed clip {} to {}", c.clip, generator_phrase(c.generator));
    }
    std::string operator()(const wire::SetClipTransform& c) const {
        std::vector<std::string> parts;
        // One axis is enough to count as a position change, and the coordinates themselves are not
        // printed.
        if (c.position_x || c.position_y) {
            parts.emplace_back("position");
        }
        if (c.scale) {
            parts.push_back("scale " + percent(*c.scale));
        }
        // Rotation is already in degrees and is printed unscaled, whereas scale and opacity are
        // fractions that percent multiplies by 100.
        if (c.rotation) {
            parts.push_back("rotation " + degrees(*c.rotation));
        }
        if (c.opacity) {
            parts.push_back("opacity " + percent(*c.opacity));
        }
        // The anchor alone is still a change worth naming; with no field at
        // all the transform stays as it was.
        const bool anchor = c.anchor_x || c.anchor_y;
        // Scale 1.5 with opacity 0.5 gives "set clip 7 scale 150%, opacity 50%". The anchor lives
        // only in the fallback, so it goes unmentioned when another field is set as well.
        return fmt::format("set clip {} {}", c.clip, parts_or(parts, anchor ? "anchor point" : "transform unchanged"));
    }
    std::string operator()(const wire::SetClipCrop& c) const {
        std::vector<std::string> parts;
        std::vector<std::string> sides;
        // The table fixes the order left, top, right, bottom whatever fields are set. It stores
        // pointers into c, which outlives the loop, so nothing is copied.
        const std::pair<std::string_view, const std::optional<double>*> named[] = {
            {"left", &c.left}, {"top", &c.top}, {"right", &c.right}, {"bottom", &c.bottom}};
        for (const auto& [side, value] : named) {
            // One dereference reaches the optional, the second its number. The test is for
            // presence, so a side explicitly set to 0 is still listed as "left 0%".
            if (*value) {
                sides.push_back(fmt::format("{} {}", side, percent(**value)));
            }
        }
        // The sides are joined into a single part so that "cropped" is said once. Left 0.1, top
        // 0.25 and flip_h true give "cropped left 10%, top 25%, flipped horizontally".
        if (!sides.empty()) {
            parts.push_back(fmt::format("cropped {}", fmt::join(sides, ", ")));
        }
        // Presence and value are separate questions: an absent flag says nothing, while a present
        // false is a request to undo the flip and is reported as such.
        if (c.flip_h) {
            parts.emplace_back(*c.flip_h ? "flipped horizontally" : "unflipped horizontally");
        }
        if (c.flip_v) {
            parts.emplace_back(*c.flip_v ? "flipped vertically" : "unflipped vertically");
        }
        return fmt::format("set clip {} {}", c.clip, parts_or(parts, "framing unchanged"));
    }
    std::string operator()(const wire::AddEffect& c) const {
        return fmt::format("added {} effect to clip {}", c.effect, c.clip);
    }
    std::string operator()(const wire::RemoveEffect& c) const {
        return fmt::format("removed effect {} from clip {}", c.index, c.clip);
    }
    std::string operator()(const wire::SetEffectParam& c) const {
        // plain keeps every digit the value needs, so 0.125 stays "0.125" where a two-decimal form
        // would round it.
        return fmt::format("set clip {} effect {} {} = {}", c.clip, c.index, c.param, plain(c.value));
    }
    std::string operator()(const wire::AddTransition& c) const {
        return fmt::format("added {} transition after clip {}", c.transition, c.clip);
    }
    std::string operator()(const wire::RemoveTransition& c) const {
        return fmt::format("removed transition after clip {}", c.clip);
    }
    std::string operator()(const wire::SetTransition& c) const {
        // Goes through plain rather than seconds, so half a second reads "0.5s" and not "0.50s".
        return fmt::format("set transition after clip {} to {}s", c.clip, plain(c.seconds));
    }
    std::string operator()(const wire::SetParamKeyframe& c) const {
        // Both value and position are handed over, and param_value_phrase picks the one that fits
        // the parameter. Opacity 0.5 at 2 seconds gives "keyframed clip 7 opacity = 50% at 2.00s".
        return fmt::format("keyframed clip {} {} = {} at {}", c.clip, param_name(c.param),
                           param_value_phrase(c.param, c.value, c.position), seconds(c.at));
    }
    std::string operator()(const wire::RemoveParamKeyframe& c) const {
        return fmt::format("removed clip {} {} keyframe at {}", c.clip, param_name(c.param), seconds(c.at));
    }
    std::string operator()(const wire::SetParamConstant& c) const {
        // The value is worded as for a keyframe; the bracketed note is what tells a reader that
        // the parameter is now constant.
        return fmt::format("set clip {} {} to {} (animation cleared)", c.clip, param_name(c.param),
                           param_value_phrase(c.param, c.value, c.position));
    }
    std::string operator()(const wire::SetClipSpeed& c) const {
        std::vector<std::string> parts;
        // A speed of 2 reads "speed 2x" and 0.75 reads "speed 0.75x". Speed and direction are
        // independent, so either may be reported without the other.
        if (c.speed) {
            parts.push_back(fmt::format("speed {}x", plain(*c.speed)));
        }
        if (c.reversed) {
            parts.emplace_back(*c.reversed ? "reversed" : "forward");
        }
        return fmt::format("set clip {} {}", c.clip, parts_or(parts, "retiming unchanged"));
    }
    std::string operator()(const wire::SetSpeedCurve& c) const {
        // The absence of a preset is itself the request to clear the ramp, not a field left
        // unchanged.
        if (c.preset) {
            return fmt::format("applied {} speed ramp to clip {}", *c.preset, c.clip);
        }
        return fmt::format("cleared speed ramp on clip {}", c.clip);
    }
    std::string operator()(const wire::SetClipPitch& c) const {
        return fmt::format("set clip {} pitch to {}", c.clip, c.preserve_pitch ? "preserved" : "follow speed");
    }
    std::string operator()(const wire::SetClipAudio& c) const {
        std::vector<std::string> parts;
        if (c.volume) {
            // Only an exact zero is called mute. A volume of 0.004 is not zero and reads "volume
            // 0%" after rounding.
            parts.push_back(*c.volume == 0.0 ? std::string("mute") : "volume " + percent(*c.volume));
        }
        // A present fade of zero is still printed, as "fade in 0.00s", because it can remove an
        // earlier fade.
        if (c.fade_in) {
            parts.push_back("fade in " + seconds(*c.fade_in));
        }
        if (c.fade_out) {
            parts.push_back("fade out " + seconds(*c.fade_out));
        }
        return fmt::format("set clip {} {}", c.clip, parts_or(parts, "audio unchanged"));
    }
    std::string operator()(const wire::SetDenoise& c) const {
        return fmt::format("turned noise reduction {} on clip {}", c.denoise ? "on" : "off", c.clip);
    }
    std::string operator()(const wire::Duck& c) const {
        return fmt::format("ducked {} music clip(s) under {} voice clip(s)", c.music.size(), c.voice.size());
    }
    std::string operator()(const wire::DetectBeats& c) const {
        return fmt::format("detected beats on clip {}", c.clip);
    }
    std::string operator()(const wire::SplitClip& c) const {
        return fmt::format("split clip {} at {}", c.clip, seconds(c.at));
    }
    std::string operator()(const wire::TrimClip& c) const {
        // Shows the resulting range instead of the duration: start 3 and duration 4.5 read
        // "3.00s–7.50s".
        return fmt::format("trimmed clip {} to {}–{}", c.clip, seconds(c.start), seconds(c.start + c.duration));
    }
    std::string operator()(const wire::MoveClip& c) const {
        return fmt::format("moved clip {} to {} on track {}", c.clip, seconds(c.start), c.to_track);
    }
    std::string operator()(const wire::RemoveClip& c) const { return fmt::format("removed clip {}", c.clip); }
    std::string operator()(const wire::RemoveTrack& c) const { return fmt::format("removed track {}", c.track); }
    std::string operator()(const wire::SetTrackEnabled& c) const {
        return fmt::format("{} track {}", c.enabled ? "showed" : "hid", c.track);
    }
    std::string operator()(const wire::SetTrackMuted& c) const {
        return fmt::format("{} track {}", c.muted ? "muted" : "unmuted", c.track);
    }
    std::string operator()(const wire::SetTrackLocked& c) const {
        return fmt::format("{} track {}", c.locked ? "locked" : "unlocked", c.track);
    }
    std::string operator()(const wire::RippleDelete& c) const {
        return fmt::format("ripple-deleted clip {} (later clips closed the gap)", c.clip);
    }
    std::string operator()(const wire::ShiftClips& c) const {
        // The explicit sign gives the direction of the shift: a delta of -1.5 from 10 seconds
        // reads "from 10.00s by -1.50s", and a positive one gets a plus.
        return fmt::format("shifted clips on track {} from {} by {}", c.track, seconds(c.from),
                           signed_seconds(c.delta));
    }
    std::string operator()(const wire::RippleInsert& c) const {
        return fmt::format("ripple-inserted media {} at {} on track {} (later clips moved right)", c.media,
                           seconds(c.at), c.track);
    }
    std::string operator()(const wire::LinkClips& c) const {
        return fmt::format("linked clips {}", fmt::join(c.clips, ", "));
    }
    std::string operator()(const wire::AddMarker& c) const {
        // Name and colour each carry their own leading space, so leaving one out leaves no gap:
        // "added marker 'intro' at 4.00s". An empty name is treated like a missing one.
        const std::string name = c.name && !c.name->empty() ? fmt::format(" '{}'", *c.name) : std::string();
        const std::string color = c.color ? fmt::format(" ({})", lower(wire::debug_name(*c.color))) : std::string();
        return fmt::format("added marker{} at {}{}", name, seconds(c.at), color);
    }
    std::string operator()(const wire::RemoveMarker& c) const { return fmt::format("removed marker {}", c.marker); }
    std::string operator()(const wire::SetMarker& c) const {
        std::vector<std::string> parts;
        if (c.at) {
            parts.push_back("moved to " + seconds(*c.at));
        }
        // Unlike in AddMarker, an empty name is reported here, as "named ''", since it replaces
        // the name the marker had.
        if (c.name) {
            parts.push_back(fmt::format("named '{}'", *c.name));
        }
        // Only the colour wording is lowered; the name above keeps the case the user gave it.
        if (c.color) {
            parts.push_back(lower(fmt::format("colored {}", wire::debug_name(*c.color))));
        }
        return fmt::format("set marker {} {}", c.marker, parts_or(parts, "unchanged"));
    }
    std::string operator()(const wire::SetCanvas& c) const {
        std::vector<std::string> parts;
        if (c.aspect) {
            parts.push_back(fmt::format("aspect {}", wire::name(*c.aspect)));
        }
        if (c.background) {
            const auto& rgb = *c.background;
            parts.push_back(fmt::format("background rgb({}, {}, {})", rgb[0], rgb[1], rgb[2]));
        }
        return fmt::format("set canvas {}", parts_or(parts, "unchanged"));
    }
};

}  // namespace

// The rules come first because their last line introduces the JSON. The state is serialised anew
// on every call, and the claim in the rules that it is a fresh snapshot holds only if the caller
// passes summaries taken just before. Note that state_json takes its arguments in the opposite
// order.
std::string system_prompt(const describe::ProjectSummary& project, const describe::EditorContext& editor) {
    std::string text(system_rules);
    text += describe::state_json(editor, project);
    return text;
}

// Line words the command and outcome_suffix adds the id the edit produced, for example "split clip
// 3 at 2.00s (new clip 9)". A command type without an overload in Line stops this visit from
// compiling.
std::string describe_action(const wire::WireCommand& command, const std::optional<BridgeOutcome>& outcome) {
    return std::visit(Line{}, command.value) + outcome_suffix(outcome);
}

// Returns a noun phrase without an article or capital, so that it fits after "added" as well as
// after "changed clip 5 to".
std::string generator_phrase(const wire::WireGenerator& generator) {
    struct Visitor {
        std::string operator()(const wire::WireGenerator::Text& g) const { return fmt::format("text '{}'", g.content); }
        std::string operator()(const wire::WireGenerator::Solid& g) const {
            return fmt::format("solid {}", colour(g.rgba));
        }
        std::string operator()(const wire::WireGenerator::Shape& g) const {
            // The size is named only when both dimensions are present; half a size is dropped.
            // Width 200 and height 100 give "#ff0000ff rectangle 200×100 ref px". The casts hand
            // the .0f format floating-point arguments.
            const std::string size = g.width && g.height
                                         ? fmt::format(" {:.0f}×{:.0f} ref px", static_cast<double>(*g.width),
                                                       static_cast<double>(*g.height))
                                         : std::string();
            // Any shape other than Ellipse is worded as a rectangle, so a further shape needs its
            // own case here.
            return fmt::format("{} {}{}", colour(g.rgba), g.shape == wire::WireShape::Ellipse ? "ellipse" : "rectangle",
                               size);
        }
    };
    return std::visit(Visitor{}, generator.value);
}

// Position reads only the position argument and the other parameters read only value; the unused
// one is ignored. A Rotation of 90 gives "90°", a Position of {0.5, 0.25} gives "[0.50, 0.25]".
std::string param_value_phrase(wire::WireClipParam param, std::optional<double> value,
                               const std::optional<std::array<double, 2>>& position) {
    switch (param) {
        case wire::WireClipParam::Position:
            if (position) {
                return fmt::format("[{:.2f}, {:.2f}]", (*position)[0], (*position)[1]);
            }
            break;
        case wire::WireClipParam::Rotation:
            if (value) {
                return degrees(*value);
            }
            break;
        // These three are stored as fractions where 1.0 is the full or normal amount, so they
        // share the percentage form.
        case wire::WireClipParam::Scale:
        case wire::WireClipParam::Opacity:
        case wire::WireClipParam::Volume:
            if (value) {
                return percent(*value);
            }
            break;
    }
    // Reached when the argument the parameter needs is missing. The description still gets
    // written, with a question mark in place of the value.
    return "?";
}

}  // namespace morvane::ai::agent
