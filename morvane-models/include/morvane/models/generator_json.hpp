#pragma once
// JSON forms of generated content, written inside a clip's "Generated" member:
// {"Text": {"content": ..., "style": {...}}}, {"SolidColor": {"rgba": [...]}},
// {"Shape": {"shape": "Ellipse", "rgba": [...], "width": ..., "height": ...}},
// and the bare strings "Sticker", "Effect", "Filter", "Adjustment". A style is
// written with all fifteen members; absent stroke, background and shadow are
// null. Colours are arrays of four integers 0..255.

#include "morvane/models/generator.hpp"
#include "morvane/models/persist.hpp"

namespace morvane::models::json {

// A colour: an array of exactly four integers from 0 to 255.
template <>
struct Codec<Rgba> {
    static Result<Rgba> read(const Value& v);
    static void write(Writer& w, const Rgba& rgba);
};

template <>
struct Codec<Shape> {
    static inline const auto enumeration =
        unit_enum<Shape>({{"Rectangle", Shape::Rectangle}, {"Ellipse", Shape::Ellipse}});
};

template <>
struct Codec<TextCase> {
    static inline const auto enumeration = unit_enum<TextCase>({
        {"Normal", TextCase::Normal},
        {"Upper", TextCase::Upper},
        {"Lower", TextCase::Lower},
        {"Title", TextCase::Title},
    });
};

template <>
struct Codec<TextAlignH> {
    static inline const auto enumeration = unit_enum<TextAlignH>(
        {{"Left", TextAlignH::Left}, {"Center", TextAlignH::Center}, {"Right", TextAlignH::Right}});
};

template <>
struct Codec<TextAlignV> {
    static inline const auto enumeration = unit_enum<TextAlignV>(
        {{"Top", TextAlignV::Top}, {"Middle", TextAlignV::Middle}, {"Bottom", TextAlignV::Bottom}});
};

template <>
struct Codec<TextStroke> {
    static inline const auto record =
        json::record<TextStroke>("TextStroke", field("rgba", &TextStroke::rgba), field("width", &TextStroke::width));
};

template <>
struct Codec<TextBackground> {
    static inline const auto record = json::record<TextBackground>(
        "TextBackground", field("rgba", &TextBackground::rgba), field("radius", &TextBackground::radius));
};

template <>
struct Codec<TextShadow> {
    static inline const auto record =
        json::record<TextShadow>("TextShadow", field("rgba", &TextShadow::rgba), field("blur", &TextShadow::blur),
                                 field("distance", &TextShadow::distance));
};

// Every member may be absent and then takes its default; null is accepted
// only for stroke, background and shadow.
template <>
struct Codec<TextStyle> {
    static inline const TextStyle kDefault{};
    static inline const auto record = json::record<TextStyle>(
        "TextStyle", field("font", &TextStyle::font).or_default(kDefault.font),
        field("size", &TextStyle::size).or_default(kDefault.size),
        field("bold", &TextStyle::bold).or_default(kDefault.bold),
        field("italic", &TextStyle::italic).or_default(kDefault.italic),
        field("underline", &TextStyle::underline).or_default(kDefault.underline),
        field("case", &TextStyle::text_case).or_default(kDefault.text_case),
        field("fill", &TextStyle::fill).or_default(kDefault.fill),
        field("letter_spacing", &TextStyle::letter_spacing).or_default(kDefault.letter_spacing),
        field("line_spacing", &TextStyle::line_spacing).or_default(kDefault.line_spacing),
        field("align_h", &TextStyle::align_h).or_default(kDefault.align_h),
        field("align_v", &TextStyle::align_v).or_default(kDefault.align_v),
        field("wrap", &TextStyle::wrap).or_default(kDefault.wrap), field("stroke", &TextStyle::stroke).or_default(),
        field("background", &TextStyle::background).or_default(), field("shadow", &TextStyle::shadow).or_default());
};

template <>
struct Codec<Generator::Text> {
    static inline const auto record =
        json::record<Generator::Text>("Text", field("content", &Generator::Text::content),
                                      field("style", &Generator::Text::style).or_default(TextStyle{}));
};

template <>
struct Codec<Generator::SolidColor> {
    static inline const auto record =
        json::record<Generator::SolidColor>("SolidColor", field("rgba", &Generator::SolidColor::rgba));
};

template <>
struct Codec<Generator::Shape> {
    static inline const auto record =
        json::record<Generator::Shape>("Shape", field("shape", &Generator::Shape::shape),
                                       field("rgba", &Generator::Shape::rgba).or_default(kOpaqueWhite),
                                       field("width", &Generator::Shape::width).or_default(960.0f),
                                       field("height", &Generator::Shape::height).or_default(540.0f));
};

// Externally tagged: a unit kind as its name (or {"Sticker": null}), a kind
// with fields as {"Name": {...}} in the keyed form only.
template <>
struct Codec<Generator> {
    static Result<Generator> read(const Value& v);
    static void write(Writer& w, const Generator& generator);
};

}  // namespace morvane::models::json
