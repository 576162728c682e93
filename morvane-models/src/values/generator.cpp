/*
 * Renders generator values and text styles as one-line diagnostic strings and supplies the enum
 * spellings they contain. debug(Generator) visits the held alternative and formats its fields; a
 * text alternative passes its style on to debug(TextStyle), which renders the optional parts first
 * and then joins them with the plain fields. Floats, colours, booleans and optionals go through
 * small helpers, so each kind of value looks the same wherever it appears. Nothing is shared or
 * kept between calls.
 */
#include "morvane/models/generator.hpp"

#include "morvane/models/schema.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace morvane::models {

// There is no default label, so a compiler with switch warnings on can point out an enumerator
// that was added without a spelling. A value outside the enumerators falls through to the empty
// string.
std::string_view name(Shape value) {
    switch (value) {
        case Shape::Rectangle: return "Rectangle";
        case Shape::Ellipse: return "Ellipse";
    }
    return "";
}

std::string_view name(TextCase value) {
    switch (value) {
        case TextCase::Normal: return "Normal";
        case TextCase::Upper: return "Upper";
        case TextCase::Lower: return "Lower";
        case TextCase::Title: return "Title";
    }
    return "";
}

std::string_view name(TextAlignH value) {
    switch (value) {
        case TextAlignH::Left: return "Left";
        case TextAlignH::Center: return "Center";
        case TextAlignH::Right: return "Right";
    }
    return "";
}

std::string_view name(TextAlignV value) {
    switch (value) {
        case TextAlignV::Top: return "Top";
        case TextAlignV::Middle: return "Middle";
        case TextAlignV::Bottom: return "Bottom";
    }
    return "";
}

namespace {

// Floats in diagnostics always show a decimal point (960.0); very small and
// very large magnitudes use an exponent (1e-7, 1e16).
std::string debug_float(float value) {
    // NaN and the infinities have to leave first: to_chars writes them without an exponent, and
    // the exponent code below relies on finding an 'e'.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const float magnitude = std::fabs(value);
    // Zero is tested by itself because it lies below the lower bound. Negative zero also takes
    // this path and prints as "-0.0".
    const bool plain = magnitude == 0.0f || (magnitude >= 1e-4f && magnitude < 1e16f);
    // Without a precision argument to_chars gives the shortest digits that read back to the same
    // float, so 960 arrives as "960" and gets its ".0" below. Either notation fits well inside the
    // 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    // "1.5e-07" -> "1.5e-7", "1e+16" -> "1e16".
    const std::size_t e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    // to_chars puts a sign in front of each exponent, so exactly one character is dropped here.
    exponent.erase(0, 1);
    // Exponents have at least two digits: "07" loses one zero and becomes "7", "16" stays. The min
    // keeps the last digit even if all of them were zero.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e) + "e" + (negative ? "-" : "") + exponent;
}

std::string debug_rgba(const Rgba& rgba) { return fmt::format("[{}, {}, {}, {}]", rgba[0], rgba[1], rgba[2], rgba[3]); }

std::string debug_bool(bool value) { return value ? "true" : "false"; }

template <class T, class F>
std::string debug_optional(const std::optional<T>& value, F&& print) {
    // print runs only when a value is present, so it may take the contained type by reference
    // without a test of its own.
    return value ? fmt::format("Some({})", print(*value)) : std::string("None");
}

}  // namespace

std::string debug(const TextStyle& s) {
    const auto stroke = debug_optional(s.stroke, [](const TextStroke& v) {
        return fmt::format("TextStroke {{ rgba: {}, width: {} }}", debug_rgba(v.rgba), debug_float(v.width));
    });
    const auto background = debug_optional(s.background, [](const TextBackground& v) {
        return fmt::format("TextBackground {{ rgba: {}, radius: {} }}", debug_rgba(v.rgba), debug_float(v.radius));
    });
    const auto shadow = debug_optional(s.shadow, [](const TextShadow& v) {
        return fmt::format("TextShadow {{ rgba: {}, blur: {}, distance: {} }}", debug_rgba(v.rgba), debug_float(v.blur),
                           debug_float(v.distance));
    });
    // Doubled braces print as single ones. The arguments must follow the order of the
    // placeholders: two of the same type that are swapped, such as bold and italic, still compile
    // but print under the wrong label.
    return fmt::format(
        "TextStyle {{ font: {}, size: {}, bold: {}, italic: {}, underline: {}, case: {}, fill: {}, "
        "letter_spacing: {}, line_spacing: {}, align_h: {}, align_v: {}, wrap: {}, stroke: {}, background: {}, "
        "shadow: {} }}",
        debug_quoted(s.font), debug_float(s.size), debug_bool(s.bold), debug_bool(s.italic), debug_bool(s.underline),
        name(s.text_case), debug_rgba(s.fill), debug_float(s.letter_spacing), debug_float(s.line_spacing),
        name(s.align_h), name(s.align_v), debug_bool(s.wrap), stroke, background, shadow);
}

std::string debug(const Generator& generator) {
    // std::visit needs an overload for each alternative of the variant, so a new alternative does
    // not compile until it gets one here.
    struct Printer {
        std::string operator()(const Generator::Text& v) const {
            return fmt::format("Text {{ content: {}, style: {} }}", debug_quoted(v.content), debug(v.style));
        }
        std::string operator()(const Generator::SolidColor& v) const {
            return fmt::format("SolidColor {{ rgba: {} }}", debug_rgba(v.rgba));
        }
        std::string operator()(const Generator::Shape& v) const {
            return fmt::format("Shape {{ shape: {}, rgba: {}, width: {}, height: {} }}", name(v.shape),
                               debug_rgba(v.rgba), debug_float(v.width), debug_float(v.height));
        }
        // These four print as their bare name; a field added to one of them would not show up
        // until its overload is changed.
        std::string operator()(const Generator::Sticker&) const { return "Sticker"; }
        std::string operator()(const Generator::Effect&) const { return "Effect"; }
        std::string operator()(const Generator::Filter&) const { return "Filter"; }
        std::string operator()(const Generator::Adjustment&) const { return "Adjustment"; }
    };
    return std::visit(Printer{}, generator.value);
}

}  // namespace morvane::models
