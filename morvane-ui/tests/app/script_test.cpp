// The `--script` step reader: every step's forms, and the message a wrong
// line gets, since that message is all a failing session shows.

#include <gtest/gtest.h>

#include "app/script.hpp"

namespace {

using namespace morvane::ui::app::script;

// Expected modifiers are bit masks, so `ctrl+shift` is written `kCtrl | kShift`.
constexpr unsigned kCtrl = static_cast<unsigned>(Modifier::ctrl);
constexpr unsigned kShift = static_cast<unsigned>(Modifier::shift);

// Members that `action` leaves out take the struct's own defaults, so a short line also checks
// what the parser fills in.
struct GoodLine {
    const char* line;
    Action action;
};

class ScriptGoodLine : public testing::TestWithParam<GoodLine> {};

// `parse_line` answers in two layers: the outer one fails with a message, the inner one is empty
// for a line without a step. Both are asserted first, because `**parsed` needs both to hold a
// value.
TEST_P(ScriptGoodLine, Parses) {
    const auto parsed = parse_line(GetParam().line);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    ASSERT_TRUE(parsed->has_value());
    EXPECT_TRUE(**parsed == GetParam().action) << GetParam().line;
}

// A position can stand apart (`a/b 10 20.5`) or be attached (`a@3,4`); both end up in the same
// pair. Inside quotes `\"` gives a quote and `\\` a backslash, and the outer quotes are dropped.
// Without a time, the wait steps expect 5000. Values to compare stay text, even `-3`.
// `dismiss-ask` is the `ask` answer with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptGoodLine,
    testing::Values(
        GoodLine{"click launch_screen/new_card", Click{{"launch_screen/new_card", std::nullopt}}},
        GoodLine{"click a/b 10 20.5", Click{{"a/b", std::pair{10.0, 20.5}}}},
        GoodLine{"click a@3,4 ctrl+shift", Click{{"a", std::pair{3.0, 4.0}}, Button::left, 1, kCtrl | kShift}},
        GoodLine{"  click\ta  ", Click{{"a", std::nullopt}}},
        GoodLine{"doubleclick recent_list/row[0]", Click{{"recent_list/row[0]", std::nullopt}, Button::left, 2}},
        GoodLine{"rclick tile[2] shift", Click{{"tile[2]", std::nullopt}, Button::right, 1, kShift}},
        GoodLine{"drag a/b c.lanes_box@100,40", Drag{{"a/b", std::nullopt}, {"c.lanes_box", std::pair{100.0, 40.0}}}},
        GoodLine{"drag a b 3", Drag{{"a", std::nullopt}, {"b", std::nullopt}, 3}},
        GoodLine{"wheel lanes -120 ctrl", Wheel{{"lanes", std::nullopt}, -120, kCtrl}},
        GoodLine{"key Ctrl+Z", Key{"Ctrl+Z"}}, GoodLine{R"(type "a \"b\" \\c")", Type{R"(a "b" \c)"}},
        GoodLine{"wait EditorStore.revision > 2", Wait{"EditorStore.revision", Op::greater, "2", 5000}},
        GoodLine{"wait a/b[1].text ~ \"two words\" 800", Wait{"a/b[1].text", Op::contains, "two words", 800}},
        GoodLine{"wait a.x <= -3", Wait{"a.x", Op::less_equal, "-3", 5000}},
        GoodLine{"wait-preview", WaitPreview{5000}}, GoodLine{"wait-preview 30000", WaitPreview{30000}},
        GoodLine{"wait-asked 2", WaitAsked{2, 5000}}, GoodLine{"wait-asked 0 30000", WaitAsked{0, 30000}},
        GoodLine{"wait-file /t/ready", WaitFile{"/t/ready", 5000}},
        GoodLine{"wait-file \"/t/a b\" 60000", WaitFile{"/t/a b", 60000}},
        GoodLine{"shot out/01.png", Shot{"out/01.png"}}, GoodLine{"sleep 250", Sleep{250}}, GoodLine{"quit", Quit{}},
        GoodLine{"answer-open /tmp/a.mp4", Answer{Panel::open, "/tmp/a.mp4"}},
        GoodLine{"answer-save \"/tmp/a b.morvane\"", Answer{Panel::save, "/tmp/a b.morvane"}},
        GoodLine{"answer-ask Restore", Answer{Panel::ask, "Restore"}}, GoodLine{"dismiss-ask", Answer{Panel::ask, ""}},
        GoodLine{"locate library_panel/import_button", Locate{{"library_panel/import_button", std::nullopt}}},
        GoodLine{"locate a@3,4", Locate{{"a", std::pair{3.0, 4.0}}, 5000}},
        GoodLine{"locate settings_item 60000", Locate{{"settings_item", std::nullopt}, 60000}},
        GoodLine{"desktop-panels", DesktopPanels{}}));

// `message` is the complete error text, compared exactly, so a new wording in the parser has to be
// repeated here.
struct BadLine {
    const char* line;
    const char* message;
};

class ScriptBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(ScriptBadLine, SaysWhy) {
    const auto parsed = parse_line(GetParam().line);
    ASSERT_FALSE(parsed.has_value()) << GetParam().line;
    EXPECT_EQ(parsed.error(), GetParam().message);
}

// The pairs also fix how lines are split. `doubleclick` takes no separate X and Y, so the `1` in
// `doubleclick a 1 2` is read as modifiers, while `click` accepts the two numbers. `a.b/c` is
// refused because a slash follows its dot, which leaves no plain property name. Zero is a bad move
// count for `drag` but, as the table above shows, a valid count for `wait-asked`.
INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptBadLine,
    testing::Values(
        BadLine{"clik a", "unknown step clik"}, BadLine{"click", "usage: click POINT [X Y] [MODIFIERS]"},
        BadLine{"click a 1 2 ctrl extra", "usage: click POINT [X Y] [MODIFIERS]"},
        BadLine{"click a@1,2 3 4", "position given twice"}, BadLine{"click a@1 ", "bad position in a@1 (want @X,Y)"},
        BadLine{"click a//b", "bad target a//b"}, BadLine{"click a/", "bad target a/"},
        BadLine{"click a meta", "bad modifiers meta (want ctrl, shift, alt joined by +)"},
        BadLine{"doubleclick a 1 2", "bad modifiers 1 (want ctrl, shift, alt joined by +)"},
        BadLine{"drag a", "usage: drag POINT POINT [MOVES]"}, BadLine{"drag a b 0", "bad move count 0"},
        BadLine{"wheel a up", "bad wheel delta up"}, BadLine{"key", "usage: key SEQUENCE"},
        BadLine{"type \"open", "unterminated quote"}, BadLine{"type a b", "usage: type TEXT"},
        BadLine{"wait a/b == 1", "wait needs a target and a property: a/b"},
        BadLine{"wait a.b/c == 1", "wait needs a target and a property: a.b/c"},
        BadLine{"wait a. == 1", "wait needs a target and a property: a."},
        BadLine{"wait a.b = 1", "bad comparison = (want == != < <= > >= ~)"},
        BadLine{"wait a.b == 1 soon", "bad timeout soon"},
        BadLine{"wait a.b ==", "usage: wait TARGET.PROPERTY OP VALUE [TIMEOUT_MS]"},
        BadLine{"wait-preview soon", "bad timeout soon"}, BadLine{"wait-preview -5", "bad timeout -5"},
        BadLine{"wait-preview 100 200", "usage: wait-preview [TIMEOUT_MS]"},
        BadLine{"wait-asked", "usage: wait-asked COUNT [TIMEOUT_MS]"}, BadLine{"wait-asked -1", "bad count -1"},
        BadLine{"wait-asked 1 soon", "bad timeout soon"}, BadLine{"wait-file", "usage: wait-file FILE [TIMEOUT_MS]"},
        BadLine{"wait-file /t/ready soon", "bad timeout soon"}, BadLine{"sleep -1", "bad duration -1"},
        BadLine{"quit now", "usage: quit"}, BadLine{"answer-ask", "usage: answer-ask VALUE"},
        BadLine{"dismiss-ask now", "usage: dismiss-ask"}, BadLine{"answer-open a b", "usage: answer-open VALUE"},
        BadLine{"shot", "usage: shot FILE"},
        BadLine{"save PreviewStore f.png", "save needs a target and a property: PreviewStore"},
        BadLine{"save PreviewStore.frame", "usage: save TARGET.PROPERTY FILE"},
        BadLine{"locate", "usage: locate POINT [TIMEOUT_MS]"}, BadLine{"locate a soon", "bad timeout soon"},
        BadLine{"locate a -5", "bad timeout -5"}, BadLine{"locate a 100 200", "usage: locate POINT [TIMEOUT_MS]"},
        BadLine{"desktop-panels now", "usage: desktop-panels"}));

// A line without a step is a success with nothing in it, not an error, so the outer layer must
// hold a value and the inner one none. Blanks before the `#` make no difference.
TEST(ScriptLines, BlankLinesAndCommentsAreNoSteps) {
    for (const char* line : {"", "   ", "# a comment", "  #click a"}) {
        const auto parsed = parse_line(line);
        ASSERT_TRUE(parsed.has_value()) << line;
        EXPECT_FALSE(parsed->has_value()) << line;
    }
}

TEST(ScriptFile, KeepsLineNumbersAndNamesTheFirstWrongLine) {
    const auto steps = parse("# start\nclick a\n\nsleep 5\n");
    ASSERT_TRUE(steps.has_value()) << steps.error();
    ASSERT_EQ(steps->size(), 2U);
    EXPECT_EQ((*steps)[0].line, 2);
    EXPECT_EQ((*steps)[1].line, 4);
    EXPECT_EQ((*steps)[1].text, "sleep 5");

    const auto wrong = parse("click a\nsleep\nquit x\n");
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error(), "line 2: usage: sleep MS");
}

// Both sides are text, as the expected value of a `Wait` is, so `compare` has to find out itself
// whether they are numbers.
struct Comparison {
    const char* actual;
    Op op;
    const char* expected;
    bool holds;
};

// The rows pin down when values count as numbers. `2.50` equals `2.5` although the texts differ,
// and an empty text is not taken for zero. Words are ordered as text, so `abc` comes before `abd`.
TEST(ScriptCompare, NumbersAsNumbersAndTextAsText) {
    const Comparison table[] = {
        {"10", Op::greater, "9", true},  // as text "10" < "9"
        {"2.50", Op::equal, "2.5", true},
        {"true", Op::equal, "true", true},
        {"true", Op::not_equal, "false", true},
        {"abc", Op::less, "abd", true},
        {"New project", Op::contains, "proj", true},
        {"3", Op::less_equal, "3", true},
        {"3", Op::greater_equal, "3.5", false},
        {"", Op::equal, "0", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(compare(row.actual, row.op, row.expected), row.holds) << row.actual << " vs " << row.expected;
    }
}

// `preview_lag` gives nothing when the shown frame matches in both tick and revision, and
// otherwise the message that says what is shown instead. One match is not enough: the middle rows
// differ first only in the tick, then only in the revision.
TEST(ScriptPreview, WaitsForTheFrameOfThePlayheadAndTheLatestEdit) {
    // Tick 24 at revision 7, the same order as in the messages.
    const PreviewFrame wanted{24, 7};
    const struct {
        std::optional<PreviewFrame> shown;
        std::optional<std::string> lag;
    } table[] = {
        {std::nullopt, "no frame rendered yet for tick 24 at revision 7"},
        {PreviewFrame{23, 7}, "the frame shown is for tick 23 at revision 7, not tick 24 at revision 7"},
        // The playhead's frame from before the last edit.
        {PreviewFrame{24, 6}, "the frame shown is for tick 24 at revision 6, not tick 24 at revision 7"},
        {PreviewFrame{24, 7}, std::nullopt},
    };
    for (const auto& row : table) EXPECT_EQ(preview_lag(row.shown, wanted), row.lag);
}

}  // namespace
