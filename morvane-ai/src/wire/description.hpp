/*
 * Compile-time tables tie JSON keys to pointers to C++ members, so that generic code can read and
 * rewrite a record without a function written for it. Enum and Record are declared without a body,
 * and a specialisation supplies the rows of one type; the WireEnum and WireStruct concepts detect
 * whether it exists. On decoding, a tool name leads to a record, its fields tuple yields the
 * readers, and a member that is an enumeration or the generator leads on to further tables.
 * Remapping walks the same tuple and looks at the id kind. The order of a fields tuple is part of
 * the protocol, because arguments may also arrive as a plain array, and required fields must come
 * before optional ones.
 */
#pragma once
// The one description of every argument record, enumeration and generator
// variant of the tool protocol: names, fields in declaration order, id kinds
// and the texts the model reads. The schema generator, the decoder and the id
// remapping are all driven by these tables, so they cannot drift apart.

#include "morvane/ai/wire/records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace morvane::ai::wire::desc {

// Which map an id field goes through when a plan is replayed; media ids have
// no map because the agent never changes the media pool.
enum class IdKind { None, Clip, Track, Media, Marker };

// One field of a record or generator variant. Its type (and whether it is
// optional) comes from the member; `description` is empty when the field has
// no text of its own.
template <class R, class T>
struct Field {
    // The JSON key in the keyed form. It is a view, so it must point at text that lives as long as
    // the table, as the string literals here do.
    std::string_view name;
    // Applied as record.*(member). The pointer carries the member's type, from which the decoder
    // picks a reader and the remapping picks its branch, so changing a member's type in the record
    // changes both without an edit here.
    T R::*member;
    std::string_view description;
    // Says which id space the number belongs to. Clip 4 and track 4 are different things, and the
    // integer alone cannot tell them apart.
    IdKind id = IdKind::None;
};

// For values that are not ids. An id declared with this by mistake would still decode, but a
// replay would leave its old number in place.
template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member, std::string_view description = {}) {
    return {name, member, description, IdKind::None};
}
// Marks a member holding clip ids. It takes a list as well as a single id: for a list, the
// remapping sends each element through the clip map on its own.
template <class R, class T>
constexpr Field<R, T> clip_id(std::string_view name, T R::*member, std::string_view description = {}) {
    return {name, member, description, IdKind::Clip};
}
// Marks a member holding a track id, which a replay looks up in the track map.
template <class R, class T>
constexpr Field<R, T> track_id(std::string_view name, T R::*member, std::string_view description = {}) {
    return {name, member, description, IdKind::Track};
}
// Marks a media id. The kind gives no map on replay, so the number passes through unchanged, just
// as with a plain field; the difference is only that the table records what the number refers to.
template <class R, class T>
constexpr Field<R, T> media_id(std::string_view name, T R::*member, std::string_view description = {}) {
    return {name, member, description, IdKind::Media};
}
// Marks a member holding a marker id, which a replay looks up in the marker map.
template <class R, class T>
constexpr Field<R, T> marker_id(std::string_view name, T R::*member, std::string_view description = {}) {
    return {name, member, description, IdKind::Marker};
}

// Decides whether a field may be left out and whether null is accepted for it. It matches
// std::optional itself and not a const or reference form, so it has to be given the bare member
// type.
template <class T>
struct IsOptional : std::false_type {};
// Chosen for any std::optional, whatever it holds.
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Gives the type inside an optional, and any other type unchanged, so code can treat both kinds of
// member alike.
template <class T>
struct Unwrapped {
    using type = T;
};
// Strips one layer only: an optional of an optional would still give an optional.
template <class T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};

// ---- Enumerations ----

template <class E>
struct EnumValue {
    // Compared with the incoming text on decoding, so changing it changes the protocol, not just a
    // label.
    std::string_view value;  // the JSON string
    E variant;
    // Separate from the JSON string, since the two can differ in more than case: "16:9" is the
    // JSON string where the identifier is Ratio16x9.
    std::string_view identifier;   // the variant's debug text
    std::string_view description;  // empty: none of its own
};

// Left without a definition on purpose: asking for the values of a type with no specialisation is
// then an error that a requires expression can turn into a plain false.
template <class E>
struct Enum;

// True once a specialisation with values exists. That specialisation has to be declared before the
// concept is first asked about the type. The decoder uses the answer to read a member by looking
// its string up in the table.
template <class T>
concept WireEnum = requires {
    Enum<T>::values;
};

// The strings are what the model may send as a track kind. The text tells the model that other
// lanes exist in the engine, but a lane with no row here cannot be named, so decoding refuses it.
template <>
struct Enum<WireTrackKind> {
    static constexpr std::string_view name = "WireTrackKind";
    // Adjacent literals are joined with nothing between them, so a space or a line break has to be
    // written inside one of the pieces. The \n marks are real line breaks in the text the model
    // reads.
    static constexpr std::string_view description =
        "Track lane categories the agent may create or target.\n\nThe engine has more kinds (effect / filter / "
        "adjustment lanes); they are\nplaceholders that render nothing today, so the agent cannot create them.";
    // The row count is written out. One row too many does not compile, but one too few does, and
    // leaves a last row with an empty string and a zero enumerator. Change the number together
    // with the rows.
    static constexpr std::array<EnumValue<WireTrackKind>, 4> values{{
        {"video", WireTrackKind::Video, "Video", "Footage and other imported picture media."},
        {"audio", WireTrackKind::Audio, "Audio", "Imported sound media."},
        {"text", WireTrackKind::Text, "Text", "Titles and captions."},
        {"sticker", WireTrackKind::Sticker, "Sticker", "Graphic overlays: solid colors and shapes."},
    }};
};

// These strings fill the param field of the three keyframe and constant commands. Position is the
// odd one out: it takes a pair of numbers, so those commands carry a separate position argument
// beside value.
template <>
struct Enum<WireClipParam> {
    static constexpr std::string_view name = "WireClipParam";
    static constexpr std::string_view description = "An animatable clip property the keyframe commands can address.";
    // The texts state ranges, such as 0.0 to 1.0 for opacity, but the table holds no limits, so
    // decoding the name of a property checks nothing about the value sent with it.
    static constexpr std::array<EnumValue<WireClipParam>, 5> values{{
        {"position", WireClipParam::Position, "Position",
         "Canvas placement of the content center (vec2: use the `position`\nargument, not `value`)."},
        {"scale", WireClipParam::Scale, "Scale", "Uniform scale (1.0 = fit inside the canvas)."},
        {"rotation", WireClipParam::Rotation, "Rotation", "Clockwise rotation in degrees."},
        {"opacity", WireClipParam::Opacity, "Opacity", "Layer opacity 0.0–1.0."},
        {"volume", WireClipParam::Volume, "Volume",
         "Audio gain envelope (0.0 = mute, 1.0 = unchanged, up to 10.0 boost).\nKeyframing it draws volume "
         "automation; this is how you fade audio in\nor out over time or duck music under a voice. Media-backed "
         "clips only."},
    }};
};

// The rows carry no text of their own, because the color names already say what they mean; the
// empty braces give an empty view.
template <>
struct Enum<WireMarkerColor> {
    static constexpr std::string_view name = "WireMarkerColor";
    static constexpr std::string_view description = "Marker flag colors (the editor's fixed palette).";
    static constexpr std::array<EnumValue<WireMarkerColor>, 8> values{{
        {"teal", WireMarkerColor::Teal, "Teal", {}},
        {"blue", WireMarkerColor::Blue, "Blue", {}},
        {"purple", WireMarkerColor::Purple, "Purple", {}},
        {"pink", WireMarkerColor::Pink, "Pink", {}},
        {"red", WireMarkerColor::Red, "Red", {}},
        {"orange", WireMarkerColor::Orange, "Orange", {}},
        {"yellow", WireMarkerColor::Yellow, "Yellow", {}},
        {"green", WireMarkerColor::Green, "Green", {}},
    }};
};

// An easing belongs to the keyframe it is set on and shapes the stretch up to the next one. With
// keyframes at 1 s and 3 s, the easing of the first governs those two seconds.
template <>
struct Enum<WireEasing> {
    static constexpr std::string_view name = "WireEasing";
    static constexpr std::string_view description =
        "Interpolation toward the next keyframe. (Custom bezier curves exist in\nthe engine but are inspector-only; "
        "the agent surface stays simple.)";
    // The JSON strings use underscores and the identifiers do not, so "ease_in" is accepted where
    // "EaseIn" is refused as an unknown value.
    static constexpr std::array<EnumValue<WireEasing>, 4> values{{
        {"linear", WireEasing::Linear, "Linear", {}},
        {"ease_in", WireEasing::EaseIn, "EaseIn", {}},
        {"ease_out", WireEasing::EaseOut, "EaseOut", {}},
        {"ease_in_out", WireEasing::EaseInOut, "EaseInOut", {}},
    }};
};

// Used by the generator's shape variant. A new geometry needs an enumerator, a row here and a
// larger array size.
template <>
struct Enum<WireShape> {
    static constexpr std::string_view name = "WireShape";
    static constexpr std::string_view description = "Geometry of a generated shape clip.";
    static constexpr std::array<EnumValue<WireShape>, 2> values{{
        {"rectangle", WireShape::Rectangle, "Rectangle", {}},
        {"ellipse", WireShape::Ellipse, "Ellipse", {}},
    }};
};

// The ratios are sent as strings with a colon, which no C++ identifier may contain, hence the
// Ratio names for the enumerators. "auto" is a value in its own right and differs from leaving the
// field out, which keeps the current preset.
template <>
struct Enum<WireCanvasAspect> {
    static constexpr std::string_view name = "WireCanvasAspect";
    static constexpr std::string_view description = "Canvas aspect-ratio presets the agent may pick.";
    static constexpr std::array<EnumValue<WireCanvasAspect>, 6> values{{
        {"auto", WireCanvasAspect::Auto, "Auto",
         "Follow the footage: canvas shape and size derive from the largest\nvideo media on the timeline (the "
         "default)."},
        {"16:9", WireCanvasAspect::Ratio16x9, "Ratio16x9", {}},
        {"9:16", WireCanvasAspect::Ratio9x16, "Ratio9x16", {}},
        {"1:1", WireCanvasAspect::Ratio1x1, "Ratio1x1", {}},
        {"4:5", WireCanvasAspect::Ratio4x5, "Ratio4x5", {}},
        {"21:9", WireCanvasAspect::Ratio21x9, "Ratio21x9", {}},
    }};
};

// ---- Records and generator variants ----

// How a record reads from an array and what its messages call it: a tool's
// argument record ("struct AddClip") or a variant of the generator
// ("struct variant WireGenerator::Text"), whose leftover elements are
// counted differently.
enum class StructKind { Record, Variant };

template <class R>
struct Record;

// Only fields is tested, so both tool records and generator variants satisfy it. WireGenerator
// itself has no Record and does not, which is why the decoder takes another path for it.
template <class T>
concept WireStruct = requires {
    Record<T>::fields;
};

// Selected by the tag "text". Both {"type": "text", "content": "Hello"} and ["text", "Hello"] read
// as the same value: in the array form the tag takes element 0 and the fields are read from
// element 1.
template <>
struct Record<WireGenerator::Text> {
    // Makes the decoder build a variant reader, which can start one element into an array, past
    // the tag.
    static constexpr StructKind kind = StructKind::Variant;
    static constexpr std::string_view name = "WireGenerator::Text";
    // Compared with the value under the tag key. It has to differ from the tags of the other
    // variants, because the first match ends the search.
    static constexpr std::string_view tag = "text";
    static constexpr std::string_view description =
        "A title / text layer (rendered with the default style; styling is\npreserved when replacing the text of an "
        "existing text clip).";
    // A tuple and not an array, because each row has its own type, made of the record and the
    // member. The braces deduce those types, even for a single row.
    static constexpr auto fields = std::tuple{
        field("content", &WireGenerator::Text::content, "The text to display."),
    };
};

// The color is one array inside the variant, so the positional form nests: ["solid", [0, 0, 0,
// 255]] is opaque black, while a flat list of four numbers after the tag would not fit the single
// field.
template <>
struct Record<WireGenerator::Solid> {
    static constexpr StructKind kind = StructKind::Variant;
    static constexpr std::string_view name = "WireGenerator::Solid";
    static constexpr std::string_view tag = "solid";
    static constexpr std::string_view description = "A solid color fill covering the canvas.";
    static constexpr auto fields = std::tuple{
        field("rgba", &WireGenerator::Solid::rgba, "Fill color as `[red, green, blue, alpha]`, each 0-255."),
    };
};

// Here "shape" is both the tag's value and the name of a field. They do not clash, since the tag
// sits under the key "type": {"type": "shape", "shape": "ellipse", "rgba": [255, 0, 0, 255]} picks
// this variant first and then its geometry.
template <>
struct Record<WireGenerator::Shape> {
    static constexpr StructKind kind = StructKind::Variant;
    static constexpr std::string_view name = "WireGenerator::Shape";
    static constexpr std::string_view tag = "shape";
    static constexpr std::string_view description = "A filled vector shape centered on the canvas.";
    // The two sizes come last so that a short array may drop them: ["shape", "ellipse", [255, 0,
    // 0, 255]] leaves both empty. To give a height without a width in an array, null has to hold
    // the width's place.
    static constexpr auto fields = std::tuple{
        field("shape", &WireGenerator::Shape::shape),
        field("rgba", &WireGenerator::Shape::rgba, "Fill color as `[red, green, blue, alpha]`, each 0-255."),
        field("width", &WireGenerator::Shape::width,
              "Width in reference pixels (1080px-tall canvas). Omit to keep the\nclip's current size when editing an "
              "existing shape."),
        field("height", &WireGenerator::Shape::height,
              "Height in reference pixels. Omit to keep the clip's current size."),
    };
};

// Describes the generator as a whole, while its variants have records of their own. It is a plain
// struct and not a Record specialisation, because the generator has no fields to list, only a tag
// that leads to one of the three variants.
struct Generator {
    static constexpr std::string_view name = "WireGenerator";
    static constexpr std::string_view description = "Synthetic clip content the agent may create.";
    // Looked up in the keyed form and named in the error when the tag is absent, also for an empty
    // array. No variant may have a field with this key; the decoder asserts that at build time,
    // because the tag is read beside the fields.
    static constexpr std::string_view tag_key = "type";
};

// The argument records, in tool order. `description` is the tool's one text:
// it goes inside the schema and beside it in the tool list, unless the record
// has a `summary`, its own one-line form for the list.
template <>
struct Record<AddTrack> {
    // Makes the decoder build a plain record reader, which takes the fields from element 0 of an
    // array. This is the kind of the table, not the track kind that AddTrack has as a field.
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddTrack";
    // The exact string a tool call has to carry. It also appears in the list of available tools
    // shown after an unknown name, so renaming it changes what the model can call.
    static constexpr std::string_view tool = "add_track";
    static constexpr std::string_view description = "Add a track to the timeline stack.";
    // Optional for a record. When present it replaces the description in the tool list only.
    static constexpr std::string_view summary =
        "Add a track to the timeline stack (video, audio, text, or sticker overlay lane).";
    // Only the kind is needed: ["audio"] is a complete call. The index is a place in the stack and
    // not a track id, so it is a plain field and a replay does not remap it.
    static constexpr auto fields = std::tuple{
        field("kind", &AddTrack::kind),
        field("name", &AddTrack::name, "Display name, e.g. \"V2\" or \"Music\"."),
        field("index", &AddTrack::index,
              "Stack position (0 = bottom layer, composited first). Omit to add on\ntop of the stack."),
    };
};

// Mixes two id spaces. When a plan is replayed with track 2 now numbered 7, a call for track 2 and
// media 5 becomes track 7 and still media 5.
template <>
struct Record<AddClip> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddClip";
    static constexpr std::string_view tool = "add_clip";
    static constexpr std::string_view description =
        "Place a trimmed range of imported media on a video or audio track.";
    static constexpr std::string_view summary =
        "Place a trimmed range of an imported media file on a video or audio track. Times are in seconds.";
    // The array form follows this order, so [2, 5, 1.5, 4, 10] takes four seconds from 1.5 s into
    // media 5 and places them at 10 s on track 2. Swapping two of the time fields would still
    // decode, with a different meaning.
    static constexpr auto fields = std::tuple{
        track_id("track", &AddClip::track, "Target track id."),
        media_id("media", &AddClip::media, "Media pool id of the source file."),
        field("source_start", &AddClip::source_start, "In-point within the source media, in seconds."),
        field("source_duration", &AddClip::source_duration, "Length of the source range to use, in seconds."),
        field("start", &AddClip::start, "Where the clip begins on the timeline, in seconds."),
    };
};

// The command that creates content without a media file, so it has a generator and a duration
// where the media command has a source range. The tool name is also compared when an error message
// is built, to add an example of the tagged form.
template <>
struct Record<AddGenerated> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddGenerated";
    static constexpr std::string_view tool = "add_generated";
    static constexpr std::string_view description =
        "Place a generated clip (text, solid color, shape) on a matching track.";
    static constexpr std::string_view summary =
        "Place a generated clip (text title, solid color, or shape) on a matching track. Times are in seconds.";
    // The generator keeps its own shape inside the array form, for instance [2, {"type": "text",
    // "content": "Hello"}, 0, 3] for a three second title at the start. That the variant suits the
    // kind of track is only said in the text; the table does not tie the two together.
    static constexpr auto fields = std::tuple{
        track_id("track", &AddGenerated::track,
                 "Target track id. Text goes on text tracks; solids and shapes go on\nsticker (overlay) tracks."),
        field("generator", &AddGenerated::generator,
              "The content to generate, as a tagged object — e.g.\n`{\"type\": \"text\", \"content\": "
              "\"Hello\"}`,\n`{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]}`, or\n`{\"type\": \"shape\", "
              "\"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]}`."),
        field("start", &AddGenerated::start, "Where the clip begins on the timeline, in seconds."),
        field("duration", &AddGenerated::duration, "Clip length on the timeline, in seconds."),
    };
};

// Takes the same generator as the adding command but a clip id in place of a track, so a replay
// remaps it through the clip map. Sizes left out of a shape mean keeping the current ones here, as
// the variant's text tells the model.
template <>
struct Record<SetGenerator> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetGenerator";
    static constexpr std::string_view tool = "set_generator";
    static constexpr std::string_view description =
        "Replace a generated clip's content (edit a title's text, recolor a\nshape). Rejected for media-backed "
        "clips. Replacing the text of a text\nclip keeps its current styling.";
    static constexpr std::string_view summary =
        "Replace a generated clip's content: change a title's text (styling preserved) or recolor a solid/shape. Not "
        "valid for media clips.";
    // The examples in the generator's text also stand in the adding command and in the hint of the
    // error messages. A change to the tagged form has to reach all three, or the model is shown
    // forms that no longer decode.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetGenerator::clip, "The generated clip to modify."),
        field("generator", &SetGenerator::generator,
              "The replacement content, as a tagged object — e.g.\n`{\"type\": \"text\", \"content\": "
              "\"Hello\"}`,\n`{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]}`, or\n`{\"type\": \"shape\", "
              "\"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]}`."),
    };
};

// Leaving a field out and sending a default are different requests: without a scale the clip keeps
// its size, while 1.0 sets it back to fitting the canvas. The decoder therefore hands on an empty
// value and fills in no number.
template <>
struct Record<SetClipTransform> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetClipTransform";
    static constexpr std::string_view tool = "set_clip_transform";
    static constexpr std::string_view description =
        "Change a clip's placement on the canvas. Omitted fields keep their\ncurrent value. Rejected for clips on "
        "audio tracks.";
    static constexpr std::string_view summary =
        "Change a clip's placement on the canvas: position, scale, rotation, opacity. Omitted fields keep their "
        "current value. Not valid on audio tracks.";
    // Positions are fractions of the canvas, measured from its center. On a canvas 1920 wide,
    // position_x 0.5 is 960 pixels to the right of the middle, which is the right edge. An array
    // that sets only the opacity needs null for the six fields between: [4, null, null, null,
    // null, null, null, 0.5].
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetClipTransform::clip),
        field("position_x", &SetClipTransform::position_x,
              "Horizontal offset of the content center from the canvas center, as a\nfraction of canvas width (+ is "
              "right; 0.5 puts the center on the\nright edge)."),
        field("position_y", &SetClipTransform::position_y,
              "Vertical offset of the content center from the canvas center, as a\nfraction of canvas height (+ is "
              "down)."),
        field("anchor_x", &SetClipTransform::anchor_x,
              "Horizontal anchor within the content bounds (0 = left, 0.5 = center)."),
        field("anchor_y", &SetClipTransform::anchor_y,
              "Vertical anchor within the content bounds (0 = top, 0.5 = center)."),
        field("scale", &SetClipTransform::scale, "Uniform scale; 1.0 fits the content inside the canvas (100%)."),
        field("rotation", &SetClipTransform::rotation, "Clockwise rotation in degrees about the content center."),
        field("opacity", &SetClipTransform::opacity, "Layer opacity, 0.0 (transparent) to 1.0 (opaque)."),
    };
};

// The values are amounts trimmed off, not coordinates of a rectangle. With left 0.25 and right
// 0.25 on a frame 1920 wide, 480 pixels go from each side and the middle 960 remain.
template <>
struct Record<SetClipCrop> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetClipCrop";
    static constexpr std::string_view tool = "set_clip_crop";
    static constexpr std::string_view description =
        "Crop a clip to a sub-region of its frame and/or mirror it. Crop values\nare the fractions trimmed off each "
        "edge (left 0.25 removes the left\nquarter); the kept region aspect-fits the canvas exactly like the "
        "full\nframe did, so cropping never moves the layer. Omitted fields keep\ntheir current value. Rejected for "
        "clips on audio tracks.";
    static constexpr std::string_view summary =
        "Crop a clip to a sub-region of its frame (fractions trimmed off each edge; 0 restores an edge) and/or "
        "mirror it with flip_h / flip_v. Omitted fields keep their current value. Not valid on audio tracks.";
    // The edges run left, top, right, bottom, so an array of [4, 0.1, 0.2] trims the left and the
    // top, not the left and the right. Zero restores an edge, whereas null or a missing value
    // leaves the present trim alone.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetClipCrop::clip),
        field("left", &SetClipCrop::left,
              "Fraction of the frame width trimmed off the left edge (0–1). Omit\nto keep the current value; 0 "
              "restores the edge."),
        field("top", &SetClipCrop::top, "Fraction of the frame height trimmed off the top edge (0–1)."),
        field("right", &SetClipCrop::right, "Fraction of the frame width trimmed off the right edge (0–1)."),
        field("bottom", &SetClipCrop::bottom, "Fraction of the frame height trimmed off the bottom edge (0–1)."),
        field("flip_h", &SetClipCrop::flip_h, "Mirror the content left-right. Omit to keep the current state."),
        field("flip_v", &SetClipCrop::flip_v, "Mirror the content top-bottom. Omit to keep the current state."),
    };
};

// The effect goes at the end of the chain, so the indices of effects already there stay valid
// after the call.
template <>
struct Record<AddEffect> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddEffect";
    static constexpr std::string_view tool = "add_effect";
    static constexpr std::string_view description =
        "Add a visual effect to the end of a clip's effect chain. Effects run on\nthe placed layer before it "
        "composites, in chain order. Use\n`describe_project` to see a clip's current effects and their "
        "indices.\nRejected for clips on audio tracks.";
    // The effects are listed by hand in this text and are not taken from a table here, so a new
    // effect is unknown to the model from the tool list until the sentence is extended.
    static constexpr std::string_view summary =
        "Add a visual effect to a clip's effect chain. Available effects: gaussian_blur (param 'radius'), vignette "
        "(param 'amount'). Effects render on the placed layer, in chain order. Not valid on audio tracks.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &AddEffect::clip),
        field("effect", &AddEffect::effect, "Effect id from the catalog, e.g. `gaussian_blur` or `vignette`."),
    };
};

// Works by position, so a removal moves later effects down: after removing index 0 from a blur
// followed by a vignette, the vignette is at index 0. Several removals in one plan are simplest
// from the highest index down.
template <>
struct Record<RemoveEffect> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveEffect";
    static constexpr std::string_view tool = "remove_effect";
    static constexpr std::string_view description =
        "Remove an effect from a clip's chain by its position (0 = the first\neffect). See `describe_project` for "
        "the current chain order.";
    static constexpr std::string_view summary =
        "Remove an effect from a clip's chain by its index (0 = first). See describe_project for a clip's current "
        "effects.";
    // The index counts effects within one clip and is no id, so a replay remaps the clip and
    // leaves the index as sent.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &RemoveEffect::clip),
        field("index", &RemoveEffect::index, "Index of the effect in the clip's chain (0 = first)."),
    };
};

// Addresses a value in three steps: the clip, the effect's place in its chain, then the
// parameter's name. The place depends on the effects before it, so a removal earlier in the plan
// changes which effect the same index reaches.
template <>
struct Record<SetEffectParam> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetEffectParam";
    static constexpr std::string_view tool = "set_effect_param";
    static constexpr std::string_view description =
        "Set one parameter of an effect already on a clip to a fixed value. The\nvalue is range-checked against the "
        "catalog. Use `set_param_keyframe`\nwith an effect param to animate it instead.";
    static constexpr std::string_view summary =
        "Set a parameter of an effect on a clip to a value (e.g. gaussian_blur 'radius', vignette 'amount'). Use "
        "describe_project to see effect indices and current params.";
    // The parameter is given by name and has to belong to the effect at that index: radius goes
    // with gaussian_blur and amount with vignette. These rows do not connect the two.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetEffectParam::clip),
        field("index", &SetEffectParam::index, "Index of the effect in the clip's chain (0 = first)."),
        field("param", &SetEffectParam::param, "Parameter name, e.g. `radius` (gaussian_blur) or `amount` (vignette)."),
        field("value", &SetEffectParam::value, "New value (clamped to the parameter's catalog range)."),
    };
};

// A transition is held by the clip on the left of the cut. With one clip from 2 s to 5 s and the
// next from 5 s to 9 s, the first one is named; there is no field for the second.
template <>
struct Record<AddTransition> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddTransition";
    static constexpr std::string_view tool = "add_transition";
    static constexpr std::string_view description =
        "Add a transition at the junction where `clip` abuts the next clip on its\ntrack. `clip` must butt directly "
        "against a following clip (same track, the\nnext clip starts exactly where this one ends). Rejected for "
        "clips on audio\ntracks and clips with no abutting neighbor.";
    // Spells out the transition ids in prose, so it has to be edited by hand when the catalog
    // changes.
    static constexpr std::string_view summary =
        "Add a transition at the cut where a clip meets the next clip on its track. Available transitions: "
        "crossfade, dip_to_black, dip_to_white, wipe_left, wipe_right, wipe_up, wipe_down, slide. The clip must butt "
        "directly against a following clip. Not valid on audio tracks.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &AddTransition::clip),
        field("transition", &AddTransition::transition,
              "Transition id from the catalog, e.g. `crossfade` or `dip_to_black`."),
    };
};

// Uses the same addressing as adding: the clip to the left of the cut. Naming the clip on the
// right would mean the cut at that clip's own end.
template <>
struct Record<RemoveTransition> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveTransition";
    static constexpr std::string_view tool = "remove_transition";
    static constexpr std::string_view description =
        "Remove the transition at `clip`'s right junction. See `describe_project`\nfor which clips currently carry "
        "one.";
    static constexpr std::string_view summary =
        "Remove the transition at a clip's right cut. See describe_project for which clips carry one.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &RemoveTransition::clip),
    };
};

// Changes the length of a transition that is there already; the kind is not among the fields. The
// window lies half on each side, so 1.0 second at a cut at 5 s runs from 4.5 s to 5.5 s.
template <>
struct Record<SetTransition> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetTransition";
    static constexpr std::string_view tool = "set_transition";
    static constexpr std::string_view description =
        "Set the duration (in seconds) of the transition at `clip`'s right junction.\nThe window is centered on the "
        "cut.";
    static constexpr std::string_view summary =
        "Set the duration in seconds of the transition at a clip's right cut (centered on the cut).";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetTransition::clip),
        field("seconds", &SetTransition::seconds, "New window length in seconds (must be positive)."),
    };
};

// One command serves scalar and position properties, so it carries both a value and a position,
// and the param decides which of them counts. The one that is not wanted can stay out in the keyed
// form.
template <>
struct Record<SetParamKeyframe> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetParamKeyframe";
    static constexpr std::string_view tool = "set_param_keyframe";
    static constexpr std::string_view description =
        "Add or replace a keyframe on one animatable clip property, making the\nproperty animate over time. The "
        "first keyframe on a property turns its\nfixed value into a curve.";
    static constexpr std::string_view summary =
        "Add or replace a keyframe on a clip property (position, scale, rotation, opacity) at a timeline position in "
        "seconds, animating it over time. Use 'value' for scalar params, 'position' for position.";
    // In an array the value stands before the position, so a position keyframe needs null in
    // between: [3, "position", 2.0, null, [0.1, 0]] moves clip 3 a tenth of the canvas to the
    // right at 2 s. A scale keyframe can stop earlier, as in [3, "scale", 2.0, 1.5].
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetParamKeyframe::clip),
        field("param", &SetParamKeyframe::param),
        field("at", &SetParamKeyframe::at,
              "Timeline position of the keyframe, in seconds. Must fall inside the\nclip."),
        field("value", &SetParamKeyframe::value,
              "New value for `scale` / `rotation` / `opacity`. Ignored for\n`position`."),
        field("position", &SetParamKeyframe::position,
              "New `[x, y]` for `position` (fractions of canvas size from center,\n+x right, +y down). Ignored for "
              "scalar params."),
        field("easing", &SetParamKeyframe::easing, "Interpolation toward the next keyframe. Defaults to linear."),
    };
};

// The time selects the keyframe and has to hit it exactly; it does not pick the nearest one. The
// param is needed as well, because two properties may have a keyframe at the same moment.
template <>
struct Record<RemoveParamKeyframe> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveParamKeyframe";
    static constexpr std::string_view tool = "remove_param_keyframe";
    static constexpr std::string_view description =
        "Remove the keyframe at exactly a timeline position on one property.\nRemoving the last keyframe freezes the "
        "property at that value.";
    static constexpr std::string_view summary =
        "Remove the keyframe at a timeline position (seconds) on a clip property. Removing the last keyframe freezes "
        "the property at that value.";
    // The time is on the timeline, not counted from the clip's start: for a clip that begins at 10
    // s, a keyframe two seconds in is at 12.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &RemoveParamKeyframe::clip),
        field("param", &RemoveParamKeyframe::param),
        field("at", &RemoveParamKeyframe::at, "Timeline position of the keyframe to remove, in seconds."),
    };
};

// Differs from removing the last keyframe, which freezes the property at the value that keyframe
// had: here the caller chooses the value and the whole curve goes in one call.
template <>
struct Record<SetParamConstant> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetParamConstant";
    static constexpr std::string_view tool = "set_param_constant";
    static constexpr std::string_view description =
        "Set one animatable property to a fixed value, removing all its\nkeyframes (stops the animation).";
    static constexpr std::string_view summary =
        "Set a clip property to a fixed value and remove all its keyframes (stops its animation).";
    // Has no time field, since a constant holds for the whole clip. Value and position share the
    // work as in the keyframe command, so centering a clip by array is [3, "position", null, [0,
    // 0]].
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetParamConstant::clip),
        field("param", &SetParamConstant::param),
        field("value", &SetParamConstant::value,
              "New value for `scale` / `rotation` / `opacity`. Ignored for\n`position`."),
        field("position", &SetParamConstant::position, "New `[x, y]` for `position`. Ignored for scalar params."),
    };
};

// The timeline length is a result and not an argument: ten seconds of source last five at speed
// 2.0 and twenty at 0.5. Commands later in a plan have to count with the new length.
template <>
struct Record<SetClipSpeed> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetClipSpeed";
    static constexpr std::string_view tool = "set_clip_speed";
    static constexpr std::string_view description =
        "Change a media clip's constant playback speed and/or direction. The clip\nkeeps its timeline start and "
        "source footage; its timeline length\nre-derives from the speed (a 2x clip takes half the time). "
        "Audio\ntime-stretches to match (pitch preserved by default; see set_clip_pitch).\nNot valid for generated "
        "clips (text/solid/shape).";
    static constexpr std::string_view summary =
        "Change a media clip's playback speed (2.0 = double speed, 0.5 = slow motion) and/or play it in reverse. The "
        "clip's timeline length re-derives from the speed; its audio time-stretches to match (pitch preserved by "
        "default). Not valid for generated clips.";
    // Direction is a separate flag and not a negative speed. Reversing alone keeps the present
    // speed and reads [3, null, true] in the array form. The allowed range stands only in the
    // text; this row sets no limit.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetClipSpeed::clip, "The media clip to retime."),
        field("speed", &SetClipSpeed::speed,
              "Playback rate multiplier: 2.0 plays at double speed (half as long on\nthe timeline), 0.5 is "
              "half-speed slow motion. Allowed range 0.05 to\n100. Omit to keep the current speed."),
        field("reversed", &SetClipSpeed::reversed,
              "Play the clip's footage backwards. Omit to keep the current\ndirection."),
    };
};

// Ends with the clip's length changed, as a constant speed does, but taken from the average of the
// ramp: ten seconds of source at an average of 2.0 last five.
template <>
struct Record<SetSpeedCurve> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetSpeedCurve";
    static constexpr std::string_view tool = "set_speed_curve";
    static constexpr std::string_view description =
        "Apply (or clear) a speed ramp on a media clip: its playback\nspeed varies across its length following a "
        "named preset, instead of a\nsingle constant speed. The clip keeps its source footage; its timeline\nlength "
        "re-derives from the ramp's average speed. The audio time-stretches\nalong the ramp. Not valid for generated "
        "clips.";
    static constexpr std::string_view summary =
        "Apply a speed ramp to a media clip so its speed varies across its length: preset 'ramp_up' (slow to fast), "
        "'ramp_down' (fast to slow), 'montage' (fast/slow/fast), 'hero' (slow-mo on the action), or 'bullet' "
        "(fast/hard-slow/fast). Omit preset to clear the ramp. The clip's length re-derives from the ramp's average "
        "speed; its audio time-stretches along the ramp. Not valid for generated clips.";
    // An optional field left out and one sent as null both decode to empty, and for the preset
    // empty means clearing the ramp. So [3] alone clears it, unlike other commands where a missing
    // field keeps the current value.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetSpeedCurve::clip, "The media clip to ramp."),
        field("preset", &SetSpeedCurve::preset,
              "Named ramp preset: \"ramp_up\" (slow→fast), \"ramp_down\" (fast→slow),\n\"montage\" (fast/slow/fast), "
              "\"hero\" (dip to slow-mo on the action),\n\"bullet\" (fast / hard slow / fast). Omit or set null to "
              "clear the ramp\nback to a constant speed."),
    };
};

// Holds the pitch choice apart from the speed, so a clip can be retimed first and its sound
// decided later. At speed 2.0 with preservation off, the sound rises by an octave; with it on,
// only the duration changes.
template <>
struct Record<SetClipPitch> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetClipPitch";
    static constexpr std::string_view tool = "set_clip_pitch";
    static constexpr std::string_view description =
        "Lock or unlock a retimed media clip's pitch. When\npreserved (the default), the audio time-stretches and "
        "keeps its original\npitch; when not, pitch rides the playback speed — the \"chipmunk\" effect on\na sped-up "
        "clip, a deep growl on a slowed one. Only affects sound on a\nretimed clip (a speed change, reverse, or "
        "ramp). Not valid for generated\nclips.";
    static constexpr std::string_view summary =
        "Lock or unlock a retimed media clip's pitch. preserve_pitch true (default) keeps the original pitch while "
        "time-stretching; false lets pitch follow speed (the chipmunk effect when sped up). Only affects a clip that "
        "is retimed (speed change, reverse, or ramp). Not valid for generated clips.";
    // The flag says what to preserve, so the chipmunk effect needs false. The field's own text
    // repeats this to keep the model from reading it the other way round.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetClipPitch::clip, "The media clip whose pitch handling to set."),
        field("preserve_pitch", &SetClipPitch::preserve_pitch,
              "True keeps the original pitch (time-stretch); false lets the pitch\nfollow the playback speed."),
    };
};

// Sets constant values for the whole clip. A volume that changes over time goes through the
// keyframe command with the volume property instead.
template <>
struct Record<SetClipAudio> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetClipAudio";
    static constexpr std::string_view tool = "set_clip_audio";
    static constexpr std::string_view description =
        "Set a clip's audio mix: a constant volume gain plus linear fade-in/out\nramps. Volume 1.0 is unchanged, 0.0 "
        "mutes, 2.0 doubles (max 10). Fades\nare seconds of ramp at the clip's head/tail. A video clip keeps its "
        "own\nsound, so target it directly; only when a clip's audio was separated onto a\nlinked audio lane do you "
        "target that clip instead.";
    static constexpr std::string_view summary =
        "Set a clip's volume (0.0 mutes, 1.0 unchanged, 2.0 doubles) and/or fade-in/fade-out durations in seconds. "
        "Omitted fields keep their current value. A video clip keeps its own sound, so target it directly.";
    // Zero and missing differ for the fades: 0 removes a fade and a missing value keeps it. A
    // fade-in alone is [5, null, 1.0] as an array, with null holding the place of the volume.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetClipAudio::clip, "The media clip to adjust — a video clip with sound, or an audio clip."),
        field("volume", &SetClipAudio::volume,
              "Gain multiplier: 0.0 mutes, 1.0 keeps the recorded level, up to a\nmaximum of 10. Omit to keep the "
              "current volume."),
        field("fade_in", &SetClipAudio::fade_in,
              "Fade-in duration in seconds from the clip's start (0 removes the\nfade). Omit to keep the current "
              "fade-in."),
        field("fade_out", &SetClipAudio::fade_out,
              "Fade-out duration in seconds ending at the clip's end (0 removes the\nfade). Omit to keep the current "
              "fade-out."),
    };
};

// The flag states the wanted condition, not a flip, so the model need not know whether noise
// reduction is on before it calls. The clip id is remapped on replay like that of other clip
// commands.
template <>
struct Record<SetDenoise> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetDenoise";
    static constexpr std::string_view tool = "set_denoise";
    // Much of this text tells the model when the tool suits, such as a steady hum and not changing
    // noise, because the table has no other place for advice on use.
    static constexpr std::string_view description =
        "Turn noise reduction on or off for a media clip.\nRuns the clip's audio through a speech-preserving "
        "denoiser that suppresses\nsteady background noise — fan hum, hiss, air-conditioning, room tone — "
        "while\nkeeping voice. Best on clips with a constant background drone. A video clip\nkeeps its own sound, so "
        "target it directly; only when its audio was\nseparated onto a linked audio lane do you target that clip "
        "instead. Not\nvalid for generated clips.";
    static constexpr std::string_view summary =
        "Turn noise reduction on or off for a media clip: runs its audio through a speech-preserving denoiser that "
        "suppresses steady background noise (hum, hiss, air-conditioning, room tone) while keeping voice. Use on "
        "clips with a constant background drone. A video clip keeps its own sound, so target it directly. Not valid "
        "for generated clips.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SetDenoise::clip, "The media clip to clean."),
        field("denoise", &SetDenoise::denoise, "True turns noise reduction on, false off."),
    };
};

// Names two groups of clips with different roles: the voice is measured, and the music gets the
// keyframes. Since the result is ordinary volume automation, later keyframe commands on the music
// clips work on the same curve.
template <>
struct Record<Duck> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "Duck";
    static constexpr std::string_view tool = "duck";
    static constexpr std::string_view description =
        "Duck the music clips under the voice clips. The\neditor measures how loud the voice clips are in the speech "
        "band and writes\nvolume keyframes that dip the music while the voice talks, recovering in\nthe gaps. The "
        "result is ordinary, editable volume automation on each music\nclip. Target the clips that carry the sound "
        "by id — a video clip with\naudio, or an audio clip.";
    static constexpr std::string_view summary =
        "Duck music clips under voice/narration clips (sidechain): measures speech-band loudness on the voice clips "
        "and writes volume keyframes that dip the music while the voice talks, recovering in the gaps. amount 0..1 "
        "sets how far it dips (default ~0.66). Pass the clip ids that carry the sound for both lists (a video clip "
        "with audio, or an audio clip). The result is ordinary, editable volume automation.";
    // Both lists carry the clip kind, so a replay maps each element: with clip 4 now 14, voice [4]
    // becomes [14] while an id without an entry stays. The three tuning fields come last and may
    // be dropped from an array.
    static constexpr auto fields = std::tuple{
        clip_id("voice", &Duck::voice, "Ids of the voice / narration clips that drive the ducking (at least\none)."),
        clip_id("music", &Duck::music, "Ids of the music / background clips to duck (at least one)."),
        field("amount", &Duck::amount,
              "How far to dip the music while the voice plays: 0.0 leaves it alone,\n1.0 ducks to silence. Defaults "
              "to 0.66 (about a third of the level\nstays)."),
        field("attack", &Duck::attack,
              "Seconds for the music to dip once the voice starts (the \"grab\").\nDefaults to 0.08."),
        field("release", &Duck::release, "Seconds for the music to recover once the voice stops. Defaults to\n0.32."),
    };
};

// Only the clip is sent. The beats found are not part of this record, so nothing about them passes
// through the decoder or the id maps.
template <>
struct Record<DetectBeats> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "DetectBeats";
    static constexpr std::string_view tool = "detect_beats";
    static constexpr std::string_view description =
        "Detect beat positions on a media clip's audio. The\neditor runs onset/tempo analysis and drops a beat grid "
        "the timeline magnet\nsnaps clip edges to — the substrate for beat-synced cutting. Target a\nmedia-backed "
        "clip with sound — a video clip with audio, or an audio clip.";
    static constexpr std::string_view summary =
        "Detect beat positions on a media clip's audio (onset/tempo analysis) and store them as beat markers the "
        "timeline magnet snaps clip edges to — use this to set up beat-synced cuts. Target a media-backed clip with "
        "sound — a video clip with audio, or an audio clip. Not valid for generated clips.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &DetectBeats::clip, "Id of the media clip to analyze."),
    };
};

template <>
struct Record<SplitClip> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SplitClip";
    static constexpr std::string_view tool = "split_clip";
    static constexpr std::string_view description = "Split a clip at a timeline position into two abutting clips.";
    static constexpr std::string_view summary =
        "Split a clip at a timeline position (seconds) into two abutting clips.";
    // The cut is a position on the timeline, not an offset into the clip, so in the example above
    // 1.5 would lie before the clip.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &SplitClip::clip),
        field("at", &SplitClip::at, "Timeline position of the cut, in seconds. Must fall strictly inside\nthe clip."),
    };
};

// Gives the clip a new range, so both start and duration are stated even if only one edge moves.
// Pulling the end in by a second repeats the old start; pulling the head in needs a later start
// and a shorter duration.
template <>
struct Record<TrimClip> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "TrimClip";
    static constexpr std::string_view tool = "trim_clip";
    static constexpr std::string_view description =
        "Re-place / trim a clip to a new timeline range. Trimming the head of a\nmedia clip advances its source "
        "in-point to match (like dragging a trim\nhandle).";
    static constexpr std::string_view summary =
        "Re-place / trim a clip to a new timeline start and duration in seconds. Trimming a media clip's head "
        "advances its source in-point.";
    // At normal speed, a clip at 2 s lasting 6 with an in-point of 10 becomes one at 3 s lasting 5
    // with an in-point of 11. The in-point follows from the start and has no field here.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &TrimClip::clip),
        field("start", &TrimClip::start, "New timeline start of the clip, in seconds."),
        field("duration", &TrimClip::duration, "New clip length, in seconds."),
    };
};

// Needs a track even when only the time changes, in which case the clip's present track is
// repeated. There is no duration field, because the length stays as it is.
template <>
struct Record<MoveClip> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "MoveClip";
    static constexpr std::string_view tool = "move_clip";
    static constexpr std::string_view description = "Move a clip to a track at a new start time, keeping its duration.";
    static constexpr std::string_view summary =
        "Move a clip to a track at a new start time (seconds), keeping its duration.";
    // Two integers side by side that use different maps. With clip 4 now 14 and track 4 now 2, a
    // move of clip 4 to track 4 becomes clip 14 to track 2. The helper chosen per row makes the
    // difference.
    static constexpr auto fields = std::tuple{
        clip_id("clip", &MoveClip::clip),
        track_id("to_track", &MoveClip::to_track, "Destination track id (may be the clip's current track)."),
        field("start", &MoveClip::start, "New timeline start, in seconds."),
    };
};

// Has no summary, so the tool list shows the description. The gap stays: with clips at 2 to 5 s
// and 5 to 8 s, removing the first leaves the second at 5.
template <>
struct Record<RemoveClip> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveClip";
    static constexpr std::string_view tool = "remove_clip";
    static constexpr std::string_view description = "Remove a clip, leaving a gap where it sat.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &RemoveClip::clip),
    };
};

// The id goes through the track map on replay. The clips on the track are not named in the call,
// yet they go with it, so a later command in the plan cannot use their ids.
template <>
struct Record<RemoveTrack> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveTrack";
    static constexpr std::string_view tool = "remove_track";
    static constexpr std::string_view description = "Remove a track and any clips still on it.";
    static constexpr auto fields = std::tuple{
        track_id("track", &RemoveTrack::track),
    };
};

// For tracks with a picture; sound tracks have the mute command. The field names the state wanted,
// so true shows the track whatever it was before.
template <>
struct Record<SetTrackEnabled> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetTrackEnabled";
    static constexpr std::string_view tool = "set_track_enabled";
    static constexpr std::string_view description = "Toggle whether a visual track contributes to the composite.";
    static constexpr std::string_view summary = "Show or hide a visual track in the composite.";
    // The fields have no texts, as the key together with the tool's description says enough. An
    // empty description is the mark for that, not a gap to fill.
    static constexpr auto fields = std::tuple{
        track_id("track", &SetTrackEnabled::track),
        field("enabled", &SetTrackEnabled::enabled),
    };
};

// The sense is opposite to the enabled command: true here silences the track, while true there
// shows it. Copying one record to make another needs care with the flag.
template <>
struct Record<SetTrackMuted> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetTrackMuted";
    static constexpr std::string_view tool = "set_track_muted";
    static constexpr std::string_view description = "Toggle whether an audio track is silenced.";
    static constexpr std::string_view summary = "Mute or unmute an audio track.";
    static constexpr auto fields = std::tuple{
        track_id("track", &SetTrackMuted::track),
        field("muted", &SetTrackMuted::muted),
    };
};

// Concerns edits to the track's clips and has no bearing on what is shown or heard, which the two
// commands before it control.
template <>
struct Record<SetTrackLocked> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetTrackLocked";
    static constexpr std::string_view tool = "set_track_locked";
    static constexpr std::string_view description =
        "Toggle whether a track's clips are editable (selection / move / trim).";
    static constexpr std::string_view summary = "Lock or unlock a track's clips against editing.";
    static constexpr auto fields = std::tuple{
        track_id("track", &SetTrackLocked::track),
        field("locked", &SetTrackLocked::locked),
    };
};

// The counterpart to plain removal: with clips at 2 to 5 s and 5 to 8 s, deleting the first moves
// the second to 2. Times for later commands in a plan have to be counted after that shift. It has
// no summary either, so the description serves both places.
template <>
struct Record<RippleDelete> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RippleDelete";
    static constexpr std::string_view tool = "ripple_delete";
    static constexpr std::string_view description =
        "Remove a clip and slide later clips on its track left to close the gap.";
    static constexpr auto fields = std::tuple{
        clip_id("clip", &RippleDelete::clip),
    };
};

// The limit is tested against where a clip starts. With from 5 and delta -2, a clip at 5 goes to
// 3, but one that starts at 4 and runs to 7 stays, although it is still playing at 5.
template <>
struct Record<ShiftClips> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "ShiftClips";
    static constexpr std::string_view tool = "shift_clips";
    static constexpr std::string_view description =
        "Shift every clip on a track that starts at or after `from` by `delta`\nseconds (negative shifts left). "
        "Rejected if a left shift would collide\nwith an earlier clip or push a clip before time 0.";
    static constexpr std::string_view summary =
        "Shift every clip on a track starting at/after a position by a signed number of seconds.";
    // Only the track is an id. Both numbers are seconds, so an array with them swapped still
    // decodes: [1, 5, -2] moves clips left, while [1, -2, 5] moves everything from the start on to
    // the right.
    static constexpr auto fields = std::tuple{
        track_id("track", &ShiftClips::track),
        field("from", &ShiftClips::from, "Clips starting at or after this timeline position (seconds) shift."),
        field("delta", &ShiftClips::delta, "Signed shift amount in seconds."),
    };
};

// Joins a shift and a placement in one call. Inserting three seconds at 5 s moves a clip at 5 to 8
// and one at 9 to 12, and the new clip fills the space from 5 to 8.
template <>
struct Record<RippleInsert> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RippleInsert";
    static constexpr std::string_view tool = "ripple_insert";
    static constexpr std::string_view description =
        "Insert a trimmed range of media at a timeline position, first shifting\nevery clip at or after that "
        "position right to make room.";
    static constexpr std::string_view summary =
        "Insert a trimmed range of media at a timeline position, shifting later clips right to make room. Times are "
        "in seconds.";
    // The order matches that of placing a clip, so an array for one fits the other. The keyed
    // forms differ in the last key, which is "at" here and "start" there.
    static constexpr auto fields = std::tuple{
        track_id("track", &RippleInsert::track, "Target track id (video or audio)."),
        media_id("media", &RippleInsert::media, "Media pool id of the source file."),
        field("source_start", &RippleInsert::source_start, "In-point within the source media, in seconds."),
        field("source_duration", &RippleInsert::source_duration, "Length of the source range to use, in seconds."),
        field("at", &RippleInsert::at, "Timeline position of the insert, in seconds."),
    };
};

// Describes a group by listing its members; there is no group id to pass or to remap. Since
// earlier links are replaced, adding a third clip to a pair means naming all three again.
template <>
struct Record<LinkClips> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "LinkClips";
    static constexpr std::string_view tool = "link_clips";
    static constexpr std::string_view description =
        "Put two or more clips into one link group: linked clips select, move,\nand trim together. Replaces any "
        "previous links on those clips.";
    static constexpr std::string_view summary =
        "Link two or more clips so they select, move, and trim together (replaces their previous links).";
    // The single field is itself a list, so the array form has two levels: [[4, 5]] links clips 4
    // and 5. That at least two are needed is told to the model in the text; the row holds no
    // minimum.
    static constexpr auto fields = std::tuple{
        clip_id("clips", &LinkClips::clips, "Ids of the clips to link (at least two)."),
    };
};

// Creates a marker, so there is no id among the fields and a replay has nothing to remap in this
// record. The commands that change or remove a marker refer to it by id.
template <>
struct Record<AddMarker> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "AddMarker";
    static constexpr std::string_view tool = "add_marker";
    static constexpr std::string_view description =
        "Drop a named, colored marker on the timeline ruler — an anchor for\nnavigation and for aligning edits "
        "(\"cut at the marker\", beat sync).";
    static constexpr std::string_view summary =
        "Drop a named, colored marker on the timeline ruler at a position in seconds. Omit color to cycle the "
        "palette.";
    // The time alone is enough: [12.5] drops an unnamed marker at 12.5 s. To choose a color
    // without a name in an array, null takes the place of the name, as in [12.5, null, "red"].
    static constexpr auto fields = std::tuple{
        field("at", &AddMarker::at, "Timeline position of the marker, in seconds."),
        field("name", &AddMarker::name,
              "Short label shown beside the flag (e.g. \"Drop\", \"Beat 1\"). Omit for\nan unnamed marker."),
        field("color", &AddMarker::color, "Flag color. Omit to cycle the palette automatically."),
    };
};

// Uses the marker map on replay, which is separate from the clip and track maps, so a marker may
// share its number with a clip without being mistaken for it.
template <>
struct Record<RemoveMarker> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "RemoveMarker";
    static constexpr std::string_view tool = "remove_marker";
    static constexpr std::string_view description = "Remove a timeline marker.";
    static constexpr std::string_view summary = "Remove a ruler marker by id.";
    static constexpr auto fields = std::tuple{
        marker_id("marker", &RemoveMarker::marker, "The marker to remove."),
    };
};

// The id comes first and is the only part a replay changes; a new time, name or color is passed on
// as decoded.
template <>
struct Record<SetMarker> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetMarker";
    static constexpr std::string_view tool = "set_marker";
    static constexpr std::string_view description =
        "Move, rename, or recolor an existing timeline marker. Omitted fields\nkeep their current value.";
    static constexpr std::string_view summary =
        "Move, rename, or recolor a ruler marker. Omitted fields keep their current value.";
    // The name has three cases: a text sets it, an empty string clears it and a missing value
    // keeps it. The decoder has to keep the last two apart, which an optional member does and a
    // plain string could not.
    static constexpr auto fields = std::tuple{
        marker_id("marker", &SetMarker::marker, "The marker to change."),
        field("at", &SetMarker::at, "New timeline position in seconds. Omit to keep the position."),
        field("name", &SetMarker::name, "New label (\"\" clears it). Omit to keep the name."),
        field("color", &SetMarker::color, "New flag color. Omit to keep the color."),
    };
};

// Acts on the project as a whole, so it carries no id and a replay passes it through unchanged.
template <>
struct Record<SetCanvas> {
    static constexpr StructKind kind = StructKind::Record;
    static constexpr std::string_view name = "SetCanvas";
    static constexpr std::string_view tool = "set_canvas";
    static constexpr std::string_view description =
        "Set the project canvas: the aspect-ratio preset the composite renders\nat, and/or the background color "
        "shown where no clip covers the canvas.\nOmitted fields keep their current value.";
    static constexpr std::string_view summary =
        "Set the project canvas: aspect ratio preset ('auto' follows the footage; '16:9', '9:16', '1:1', '4:5', "
        "'21:9' reshape it) and/or the background color shown where no clip covers the canvas. Omitted fields keep "
        "their current value.";
    // Changing only the background by array takes null for the aspect: [null, [0, 0, 0]]. The
    // background has three numbers, not four as the generator's colors have, since no alpha goes
    // with it.
    static constexpr auto fields = std::tuple{
        field("aspect", &SetCanvas::aspect,
              "Canvas aspect preset: \"auto\" follows the footage; \"16:9\", \"9:16\",\n\"1:1\", \"4:5\", and "
              "\"21:9\" fix the shape (clips re-fit automatically).\nOmit to keep the current preset."),
        field("background", &SetCanvas::background,
              "Canvas background color as `[red, green, blue]`, each 0-255. Omit\nto keep the current background."),
    };
};

// What the tool list shows beside a tool's schema.
template <class R>
constexpr std::string_view tool_summary() {
    // Asks whether the record has a summary without failing when it has none, which works because
    // the test depends on the template argument. AddTrack takes this branch; RemoveClip, which has
    // none, falls to the other.
    if constexpr (requires { Record<R>::summary; }) {
        return Record<R>::summary;
    } else {
        // Makes a summary something a record may leave out: one text then serves the schema and
        // the list, and cannot come to disagree with itself.
        return Record<R>::description;
    }
}

}  // namespace morvane::ai::wire::desc
