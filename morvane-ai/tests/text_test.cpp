#include "providers/openai_compat/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane::ai::providers::openai_compat {
namespace {

TEST(Utf8, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode_whitespace(" \t{} \r"), "{}");
    EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0[DONE]\xE3\x80\x80"), "[DONE]");  // U+00A0, U+3000
    EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\xA8x\xE2\x80\xA9"), "x");        // U+2028, U+2029
    EXPECT_EQ(trim_unicode_whitespace("   "), "");
    // U+200B (zero width space) is not white space.
    EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
    EXPECT_EQ(trim_unicode_whitespace("a b"), "a b");
}

TEST(ErrorBody, CutsOnACharacterBoundaryAndMarksTheCut) {
    struct Case {
        std::string body;
        std::size_t limit;
        std::string shown;
    };
    const std::string a499(499, 'a');
    const std::string a498(498, 'a');
    const Case cases[] = {
        {"", 500, ""},
        {std::string(500, 'x'), 500, std::string(500, 'x')},
        {std::string(501, 'x'), 500, std::string(500, 'x') + "\u2026"},
        // "é" occupies bytes 499 and 500: the cut falls inside it.
        {a499 + "\xC3\xA9" + std::string(499, 'b'), 500, a499 + "\u2026"},
        // "€" occupies bytes 498 to 500.
        {a498 + "\xE2\x82\xAC" + std::string(10, 'b'), 500, a498 + "\u2026"},
        // A character ending exactly at the limit stays.
        {a498 + "\xC3\xA9" + "tail", 500, a498 + "\xC3\xA9\u2026"},
        {"  spaces stay  \n", 200, "  spaces stay  \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_error_body(c.body, c.limit), c.shown) << c.body.size() << " bytes, limit " << c.limit;
    }
}

TEST(QuotedServerText, StopsAtTheLimitOrAtTheFirstInvalidByte) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"short", 10, "short"},
        {std::string(11, 'x'), 10, std::string(10, 'x') + "\u2026"},
        {std::string(9, 'a') + "\xC3\xA9", 10, std::string(9, 'a') + "\u2026"},
        // A parser may quote a lone byte of a character; the quote ends there.
        {"ab\xC3", 10, "ab\u2026"},
        {"ab\xFF"
         "cd",
         10, "ab\u2026"},
        {std::string(12, 'a') + "\xFF", 10, std::string(10, 'a') + "\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote_server_text(c.text, c.limit), c.shown) << c.text.size() << " bytes, limit " << c.limit;
    }
}

TEST(DurationText, UsesTheLargestWholeUnit) {
    EXPECT_EQ(duration_text(600'000), "10 min");
    EXPECT_EQ(duration_text(120'000), "2 min");
    EXPECT_EQ(duration_text(90'000), "90 s");
    EXPECT_EQ(duration_text(1'000), "1 s");
    EXPECT_EQ(duration_text(300), "300 ms");
    EXPECT_EQ(duration_text(1'500), "1500 ms");
    EXPECT_EQ(duration_text(0), "0 ms");
}

TEST(DisplayUrl, DropsCredentialsQueryAndFragment) {
    struct Case {
        std::string url;
        std::string shown;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/v1/chat/completions", "http://127.0.0.1:8080/v1/chat/completions"},
        {"https://user:secret@api.example/v1/models", "https://api.example/v1/models"},
        {"https://token@api.example", "https://api.example"},
        {"https://api.example/v1?key=secret/chat/completions", "https://api.example/v1"},
        {"https://api.example/v1#frag", "https://api.example/v1"},
        {"https://api.example?x=1", "https://api.example"},
        // An "@" in the path is not a credential separator.
        {"https://api.example/a@b", "https://api.example/a@b"},
        {"not a url?key=1", "not a url"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(url_for_display(c.url), c.shown) << c.url;
    }
}

TEST(Redact, ReplacesEveryOccurrenceOfTheSecret) {
    EXPECT_EQ(redact_secret("bad key sk-12345678 (sk-12345678)", "sk-12345678"), "bad key [redacted] ([redacted])");
    EXPECT_EQ(redact_secret("nothing here", "sk-12345678"), "nothing here");
    // Too short to tell from ordinary text.
    EXPECT_EQ(redact_secret("a b c", "a"), "a b c");
}

TEST(ParseJson, RefusesTrailingTextAndDeepNesting) {
    EXPECT_TRUE(parse_json(" {\"a\": [1, 2]} \n", 8).has_value());
    EXPECT_FALSE(parse_json("{} x", 8).has_value());
    EXPECT_FALSE(parse_json("", 8).has_value());
    EXPECT_TRUE(parse_json(std::string(8, '[') + std::string(8, ']'), 8).has_value());
    const auto deep = parse_json(std::string(9, '[') + std::string(9, ']'), 8);
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error(), "JSON nested deeper than 8 levels");
    // Brackets inside strings do not count.
    EXPECT_TRUE(parse_json("[\"[[[[[[[[[[[[\"]", 2).has_value());
}

}  // namespace
}  // namespace morvane::ai::providers::openai_compat
