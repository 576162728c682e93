#pragma once
// Content that the program generates itself: text with its style, a solid
// colour, a rectangle or ellipse, and the kinds without content of their own.
// The model only stores it; the engine draws it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvane::models {

// Red, green, blue, alpha; not premultiplied.
using Rgba = std::array<std::uint8_t, 4>;

inline constexpr Rgba kOpaqueWhite = {255, 255, 255, 255};

enum class Shape : std::uint8_t { Rectangle, Ellipse };
enum class TextCase : std::uint8_t { Normal, Upper, Lower, Title };
enum class TextAlignH : std::uint8_t { Left, Center, Right };
enum class TextAlignV : std::uint8_t { Top, Middle, Bottom };

std::string_view name(Shape value);
std::string_view name(TextCase value);
std::string_view name(TextAlignH value);
std::string_view name(TextAlignV value);

// The text with the case transformation applied, using Unicode's
// locale-independent full case mappings. Title case upper-cases the first
// character after white space (not the separate title-case mapping) and
// lower-cases the others one by one; only White_Space characters separate
// words. Invalid UTF-8 comes out with U+FFFD in its place.
std::string apply_text_case(TextCase text_case, std::string_view text);

struct TextStroke {
    Rgba rgba{};
    float width = 0.0f;  // in units of the font size's canvas

    friend bool operator==(const TextStroke&, const TextStroke&) = default;
};

struct TextBackground {
    Rgba rgba{};
    float radius = 0.0f;  // corner radius

    friend bool operator==(const TextBackground&, const TextBackground&) = default;
};

struct TextShadow {
    Rgba rgba{};
    float blur = 0.0f;      // softness as a fraction of the font size
    float distance = 0.0f;  // offset from the letters

    friend bool operator==(const TextShadow&, const TextShadow&) = default;
};

// Sizes are in pixels of a canvas 1080 pixels high. A default-constructed
// style is the default text style.
struct TextStyle {
    std::string font;  // empty: the renderer chooses the family
    float size = 90.0f;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    TextCase text_case = TextCase::Normal;  // the file's key is "case"
    Rgba fill = kOpaqueWhite;
    float letter_spacing = 0.0f;
    float line_spacing = 1.2f;  // multiple of the font size
    TextAlignH align_h = TextAlignH::Center;
    TextAlignV align_v = TextAlignV::Middle;
    bool wrap = true;
    std::optional<TextStroke> stroke;
    std::optional<TextBackground> background;
    std::optional<TextShadow> shadow;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A value: copies share nothing, and the model replaces a generator whole
// instead of changing it.
struct Generator {
    struct Text {
        std::string content;  // stored as typed; the case applies when drawn
        TextStyle style;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct SolidColor {
        Rgba rgba{};
        friend bool operator==(const SolidColor&, const SolidColor&) = default;
    };
    struct Shape {
        models::Shape shape = models::Shape::Rectangle;
        Rgba rgba = kOpaqueWhite;
        float width = 960.0f;
        float height = 540.0f;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Sticker {
        friend bool operator==(const Sticker&, const Sticker&) = default;
    };
    struct Effect {
        friend bool operator==(const Effect&, const Effect&) = default;
    };
    struct Filter {
        friend bool operator==(const Filter&, const Filter&) = default;
    };
    struct Adjustment {
        friend bool operator==(const Adjustment&, const Adjustment&) = default;
    };

    // Declaration order is the file's order of variants.
    using Variant = std::variant<Text, SolidColor, Shape, Sticker, Effect, Filter, Adjustment>;
    Variant value;

    Generator() = default;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
        (!std::is_same_v<std::remove_cvref_t<V>, Generator>)Generator(V&& variant)
        : value(std::forward<V>(variant)) {}

    template <class V>
    bool holds() const {
        return std::holds_alternative<V>(value);
    }
    template <class V>
    const V* get_if() const {
        return std::get_if<V>(&value);
    }

    friend bool operator==(const Generator&, const Generator&) = default;
};

// The variant names in declaration order, as the file spells them.
inline constexpr std::array<std::string_view, 7> kGeneratorVariantNames = {
    "Text", "SolidColor", "Shape", "Sticker", "Effect", "Filter", "Adjustment",
};

// Structured diagnostic forms: SolidColor { rgba: [0, 0, 0, 255] },
// Shape { shape: Rectangle, rgba: [...], width: 960.0, height: 540.0 }.
std::string debug(const Generator& generator);
std::string debug(const TextStyle& style);

}  // namespace morvane::models
