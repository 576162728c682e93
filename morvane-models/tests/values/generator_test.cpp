/*
 * Checks generator values: how text is recased, which style a new text starts with, whether copies
 * are independent and how values print. The recasing samples are UTF-8 and cover mappings that
 * change the length or depend on neighbouring letters. A Generator is treated as a plain value
 * holding one of several alternatives, compared directly and printed by debug().
 */
#include "morvane/models/generator.hpp"

#include <gtest/gtest.h>

using namespace morvane::models;

TEST(TextCase, EmptyTextForEveryCase) {
    for (TextCase c : {TextCase::Normal, TextCase::Upper, TextCase::Lower, TextCase::Title})
        EXPECT_EQ(apply_text_case(c, ""), "") << name(c);
}

TEST(TextCase, Samples) {
    struct Case {
        TextCase text_case;
        std::string input, expected;
    };
    // Length can change: ß becomes SS, and lower-casing İ gives i plus a combining dot. Lower
    // looks at context, so a capital sigma at a word's end becomes ς, even before a full stop, and
    // σ at its start. Title keeps white space as it was, double spaces included.
    const Case cases[] = {
        {TextCase::Normal, "MiXeD ßtraße", "MiXeD ßtraße"},
        {TextCase::Upper, "straße", "STRASSE"},
        {TextCase::Upper, "ß", "SS"},
        {TextCase::Upper, "ǆ", "Ǆ"},
        {TextCase::Upper, "ﬁx", "FIX"},  // a ligature expands to two letters
        // The Turkish dotted I maps without locale rules.
        {TextCase::Upper, "istanbul", "ISTANBUL"},
        {TextCase::Lower, "ΟΔΟΣ", "οδος"},
        {TextCase::Lower, "ΟΔΟΣ ΣΟΦΟΣ.", "οδος σοφος."},
        {TextCase::Lower, "ÉCOLE", "école"},
        {TextCase::Lower, "İ", "i\u0307"},
        {TextCase::Title, "hello  WORLD", "Hello  World"},
        {TextCase::Title, "a\tb\nc", "A\tB\nC"},
        {TextCase::Title, "ÉCOLE normale", "École Normale"},
        // Per-character lower case keeps the medial sigma.
        {TextCase::Title, "ΟΔΟΣ", "Οδοσ"},
        {TextCase::Title, "ßtraße", "SStraße"},
        // Upper-case mapping, not the title-case mapping (which gives ǅ).
        {TextCase::Title, "ǆemal", "Ǆemal"},
        // Only white space starts a word.
        {TextCase::Title, "don't jean-luc (hello 3rd", "Don't Jean-luc (hello 3rd"},
        {TextCase::Title, "a\u200Bb", "A\u200Bb"},
        {TextCase::Title, "a\u00A0b\u3000c\u2028d\u0085e\u202Ff", "A\u00A0B\u3000C\u2028D\u0085E\u202FF"},
        {TextCase::Title, "  lead", "  Lead"},
    };
    for (const Case& c : cases) EXPECT_EQ(apply_text_case(c.text_case, c.input), c.expected) << c.input;
}

TEST(TextCase, InvalidUtf8DoesNotCrash) {
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the \xfe escape.
    const std::string bad =
        "ab\xff\xfe"
        "cd";
    // Normal returns the bytes untouched, while Upper and Title put one U+FFFD in place of each
    // bad byte. That mark is not white space, so Title leaves the c after it small.
    EXPECT_EQ(apply_text_case(TextCase::Normal, bad), bad);
    EXPECT_EQ(apply_text_case(TextCase::Upper, bad), "AB\uFFFD\uFFFDCD");
    EXPECT_EQ(apply_text_case(TextCase::Title, bad), "Ab\uFFFD\uFFFDcd");
}

TEST(TextStyle, Defaults) {
    const TextStyle s;
    EXPECT_EQ(s.font, "");
    EXPECT_EQ(s.size, 90.0f);
    EXPECT_FALSE(s.bold || s.italic || s.underline);
    EXPECT_EQ(s.text_case, TextCase::Normal);
    // The extra parentheses stop the preprocessor from splitting the braces at their commas into
    // separate macro arguments.
    EXPECT_EQ(s.fill, (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(s.letter_spacing, 0.0f);
    EXPECT_EQ(s.line_spacing, 1.2f);
    EXPECT_EQ(s.align_h, TextAlignH::Center);
    EXPECT_EQ(s.align_v, TextAlignV::Middle);
    EXPECT_TRUE(s.wrap);
    EXPECT_FALSE(s.stroke || s.background || s.shadow);
}

TEST(Generator, CopiesShareNothing) {
    Generator a = Generator::Text{"hello", TextStyle{}};
    Generator b = a;
    // Edits b at two depths, the text and an optional inside its style, so storage shared at
    // either level would show up in a.
    std::get<Generator::Text>(b.value).content += " world";
    std::get<Generator::Text>(b.value).style.stroke = TextStroke{{0, 0, 0, 255}, 2.0f};
    EXPECT_EQ(a.get_if<Generator::Text>()->content, "hello");
    EXPECT_FALSE(a.get_if<Generator::Text>()->style.stroke);
    EXPECT_NE(a, b);
}

TEST(Generator, DebugForms) {
    struct Case {
        Generator generator;
        std::string expected;
    };
    TextStyle styled;
    styled.shadow = TextShadow{{0, 0, 0, 128}, 0.25f, 1e-7f};
    // Whole floats keep a decimal point, as in 90.0, and tiny ones use an exponent, unlike the
    // numbers in error messages. Quotes are escaped, and an empty optional prints as None.
    const Case cases[] = {
        {Generator::SolidColor{{0, 0, 0, 255}}, "SolidColor { rgba: [0, 0, 0, 255] }"},
        {Generator::Shape{}, "Shape { shape: Rectangle, rgba: [255, 255, 255, 255], width: 960.0, height: 540.0 }"},
        {Generator::Sticker{}, "Sticker"},
        {Generator::Adjustment{}, "Adjustment"},
        {Generator::Text{"say \"hi\"", styled},
         "Text { content: \"say \\\"hi\\\"\", style: TextStyle { font: \"\", size: 90.0, bold: false, italic: "
         "false, underline: false, case: Normal, fill: [255, 255, 255, 255], letter_spacing: 0.0, line_spacing: "
         "1.2, align_h: Center, align_v: Middle, wrap: true, stroke: None, background: None, shadow: "
         "Some(TextShadow { rgba: [0, 0, 0, 128], blur: 0.25, distance: 1e-7 }) } }"},
    };
    for (const Case& c : cases) EXPECT_EQ(debug(c.generator), c.expected);
}
