// The scanner must find each key's value exactly, however the value is
// written, or an edit would cut into its neighbours.

#include "toml_layout.hpp"

#include <gtest/gtest.h>

namespace morvane::settings::toml_layout {
namespace {

// Table-driven and single-document tests that run scan() on TOML text held in memory and check the
// byte offsets it returns against the source. Each LayoutCase pairs a document with the Expected
// entries, headers included, in document order, and the parameterised test cuts every value back
// out of the text to compare it. The later tests cover the context flags, the line break style,
// which bare values are taken, the characters marked for the parser and the wording of errors.
struct Expected {
    std::vector<std::string> path;
    std::string value;  // "" for headers
};

struct LayoutCase {
    std::string name;
    std::string text;
    std::vector<Expected> entries;
};

// GoogleTest prints the parameter through this, so a failing case shows its name and not its whole
// document.
std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }

class Scan : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Scan, FindsEveryEntryAndValue) {
    const auto& c = GetParam();
    auto layout = scan(c.text);
    ASSERT_TRUE(layout) << layout.error();
    // Fatal on a mismatch, because the loop below indexes both lists by the same position.
    ASSERT_EQ(layout->entries.size(), c.entries.size());
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = layout->entries[i];
        EXPECT_EQ(e.path, c.entries[i].path) << i;
        // value_end lies one past the value's last byte, and a header must give an empty range to
        // match its "".
        EXPECT_EQ(c.text.substr(e.value_begin, e.value_end - e.value_begin), c.entries[i].value) << i;
        // line_end lies past the line break, or at the end of the text when the last line has
        // none, as in crlf_and_no_final_break.
        EXPECT_TRUE(e.line_end == c.text.size() || c.text[e.line_end - 1] == '\n') << i;
    }
}

// Expected values keep their delimiters and inner comments byte for byte. In multi_line_strings,
// the five quotes after z are two of content and three that close the string. Header paths count
// from the root, so w under [arr.sub] is arr, sub, w, with no index for the array element.
const LayoutCase layout_cases[] = {
    {"quoted_and_dotted_keys",
     "\"a.b\" = 1\n'c' . d = 2 # note\n\"\\u0041\\t\" = 3\n",
     {{{"a.b"}, "1"}, {{"c", "d"}, "2"}, {{"A\t"}, "3"}}},
    {"multi_line_strings",
     "a = \"\"\"x\n\"y\" \\\"\"\" z\"\"\"\"\"\nb = '''\n'' '''''\nc = 1\n",
     {{{"a"}, "\"\"\"x\n\"y\" \\\"\"\" z\"\"\"\"\""}, {{"b"}, "'''\n'' '''''"}, {{"c"}, "1"}}},
    {"arrays_and_inline_tables",
     "a = [\n  \"]\", # ] in a comment\n  [1, 2],\n  { x = \"}\" },\n]\nb = { y = [1], z.w = 'q' }\n",
     {{{"a"}, "[\n  \"]\", # ] in a comment\n  [1, 2],\n  { x = \"}\" },\n]"}, {{"b"}, "{ y = [1], z.w = 'q' }"}}},
    {"dates_with_a_space",
     "a = 1979-05-27 07:32:00Z # c\nb = 1979-05-27\nc = 07:32:00\nd = -inf\n",
     {{{"a"}, "1979-05-27 07:32:00Z"}, {{"b"}, "1979-05-27"}, {{"c"}, "07:32:00"}, {{"d"}, "-inf"}}},
    {"headers_set_the_context",
     "x = 1\n[ t . \"u\" ] # c\ny = 2\n[[arr]]\nz = 3\n[arr.sub]\nw = 4\n",
     {{{"x"}, "1"},
      {{"t", "u"}, ""},
      {{"t", "u", "y"}, "2"},
      {{"arr"}, ""},
      {{"arr", "z"}, "3"},
      {{"arr", "sub"}, ""},
      {{"arr", "sub", "w"}, "4"}}},
    {"crlf_and_no_final_break", "a = 1\r\n\r\n[t]\r\nb = \"x\"", {{{"a"}, "1"}, {{"t"}, ""}, {{"t", "b"}, "\"x\""}}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Documents, Scan, ::testing::ValuesIn(layout_cases),
                         [](const auto& info) { return info.param.name; });

TEST(Scan, MarksContextLineBreaksAndByteOrderMark) {
    const std::string text =
        "\xEF\xBB\xBF"
        "a.b = 1\r\n[[arr]]\r\n[arr.sub]\r\nc = 2\r\n[t]\r\nd = 3\r\n";
    auto layout = scan(text);
    ASSERT_TRUE(layout) << layout.error();
    // The byte order mark takes three bytes, and offsets still count from the start of the text,
    // mark included.
    EXPECT_EQ(layout->body_begin, 3u);
    EXPECT_EQ(layout->newline, "\r\n");
    const auto& e = layout->entries;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_TRUE(e[0].at_root);
    EXPECT_FALSE(e[0].in_array);
    EXPECT_TRUE(e[1].in_array);  // [[arr]]
    EXPECT_TRUE(e[2].in_array);  // [arr.sub] belongs to the last element
    EXPECT_TRUE(e[3].in_array);
    EXPECT_FALSE(e[3].at_root);
    EXPECT_FALSE(e[4].in_array);  // [t]
    EXPECT_FALSE(e[5].in_array);
    // The line's range takes in both bytes of its CRLF break.
    EXPECT_EQ(text.substr(e[5].line_begin, e[5].line_end - e[5].line_begin), "d = 3\r\n");
}

// Bare values are passed to the parser only as TOML writes them: it fails
// assertions on some other texts in their place.
TEST(Scan, TakesBareValuesOnlyAsTomlWritesThem) {
    const std::string accepted[] = {
        "true",
        "false",
        "0",
        "-0",
        "+17",
        "1_000",
        "0xDEAD_beef",
        "0o755",
        "0b1101",
        "3.14",
        "-0.0",
        "1e10",
        "5E+22",
        "6.626e-34",
        "1_0.0_1e1_0",
        "inf",
        "-inf",
        "+nan",
        "1979-05-27",
        "1979-05-27T07:32:00Z",
        "1979-05-27t07:32:00.999-07:00",
        "1979-05-27 07:32:00",
        "07:32:00.5",
    };
    // Near misses of the accepted forms: a leading zero, misplaced underscores, a signed or
    // upper-case radix prefix, a time without seconds, an offset on a time without a date.
    const std::string refused[] = {
        "True",
        "01",
        "1__0",
        "_1",
        "1_",
        "0x",
        "-0x1",
        "0X1",
        ".5",
        "1.",
        "1e",
        "1979-05-27t:",
        "1979-05-27true",
        "07:32",
        "1979-05-27T07:32",
        "07:32:00.",
        "07:32:00Z",
        "nan1",
        "1\xC2\xA1",
    };
    // Each value is the only one in its document, so the outcome depends on that value alone.
    for (const auto& value : accepted) EXPECT_TRUE(scan("a = " + value + "\n")) << value;
    for (const auto& value : refused) EXPECT_FALSE(scan("a = " + value + "\n")) << value;
}

TEST(Scan, MarksWhatTheParserMustGetAsEscapesAndTellsWhereItStopped) {
    // Only a non-ASCII character that comes first after a line-ending backslash and the white
    // space it trims is marked: the first é but not the second, the emoji but not the plain x.
    const std::string text =
        "a = \"\"\"\\\n  \xC3\xA9\xC3\xA9\"\"\"\nb = \"\"\"\\ \r\n\n\xF0\x9F\x98\x80 \\\n x\"\"\"\n";
    auto layout = scan(text);
    ASSERT_TRUE(layout) << layout.error();
    const auto& marked = layout->escaped_for_parser;
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(text.substr(marked[0].offset, marked[0].length), "\xC3\xA9");
    EXPECT_EQ(marked[0].code_point, U'\u00E9');
    EXPECT_EQ(text.substr(marked[1].offset, marked[1].length), "\xF0\x9F\x98\x80");
    EXPECT_EQ(marked[1].code_point, U'\U0001F600');

    EXPECT_EQ(scan("a = 1\n[t]\n\xC3\xA9 = 2\n").error(), "expected a key at line 3, column 1");
    // Columns count characters, not bytes: é takes two bytes but one column, which puts x at 9 and
    // not 10.
    EXPECT_EQ(scan("a = '\xC3\xA9' x").error(), "expected the end of the line at line 1, column 9");
}

}  // namespace
}  // namespace morvane::settings::toml_layout
