/*
 * Walks a TOML text once from left to right and records, for each header and key line, its decoded
 * path and the byte offsets of its line and value. The scanner's functions share one position, and
 * each leaves it just after what it consumed, so their call order follows the grammar. A text that
 * does not fit ends in fail, whose exception scan turns into an error result. Bare values are cut
 * out first and then checked whole with Token. Rules such as duplicate keys and date ranges are
 * not checked here but left to the parser.
 */
#include "toml_layout.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include "morvane/support/utf8.hpp"

namespace morvane::settings::toml_layout {
namespace {

// Carries a finished message, position included, from any depth of the recursion up to scan, which
// catches it.
struct ScanError {
    std::string what;
};

// Splits the code point into groups of six bits from the right. U+00E9 gives 0xC0 | 3 and 0x80 |
// 0x29, the bytes C3 A9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where char is signed, bytes from 0x80 up are negative and would pass the comparison without the
// cast.
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// As deep as the TOML parser nests values; deeper text is refused by both
// instead of exhausting the stack.
constexpr int kMaxNesting = 256;

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }
bool is_binary_digit(char c) { return c == '0' || c == '1'; }

// Reads a bare value from left to right.
class Token {
public:
    explicit Token(std::string_view text) : s_(text) {}

    bool done() const { return i_ == s_.size(); }
    bool eat(char c) {
        return take([c](char d) { return d == c; });
    }
    bool eat_any(std::string_view set) {
        return take([set](char c) { return set.find(c) != std::string_view::npos; });
    }
    bool eat_word(std::string_view word) {
        // Takes the whole word or nothing, so a caller can try one word after another.
        if (!s_.substr(i_).starts_with(word)) return false;
        i_ += word.size();
        return true;
    }
    // On failure the digits already taken stay taken; a caller that wants to try another form has
    // to start with a new Token.
    bool digits(std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) {
            if (!take(is_digit)) return false;
        }
        return true;
    }
    // One digit or more.
    bool some_digits() {
        std::size_t count = 0;
        while (take(is_digit)) ++count;
        return count > 0;
    }
    // One digit or more, with single underscores between digits.
    bool digit_run(bool (*is)(char)) {
        // The first character must be a digit, and so must the one after an underscore. 1_000
        // passes, while _1, 1__0 and 1_ fail.
        if (!take(is)) return false;
        for (;;) {
            if (eat('_')) {
                if (!take(is)) return false;
            } else if (!take(is)) {
                return true;
            }
        }
    }

private:
    template <class Pred>
    bool take(Pred is) {
        // The bounds test has to come before the predicate, which reads the character.
        if (i_ >= s_.size() || !is(s_[i_])) return false;
        ++i_;
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

bool is_number(std::string_view text) {
    Token t(text);
    // The prefixed forms are tried before the sign, so they take none: +0x1 goes on below, where
    // the x after the 0 is left over and the text fails.
    if (t.eat_word("0x")) return t.digit_run(is_hex_digit) && t.done();
    if (t.eat_word("0o")) return t.digit_run(is_octal_digit) && t.done();
    if (t.eat_word("0b")) return t.digit_run(is_binary_digit) && t.done();
    // The result is ignored because the sign is optional; the same goes for the exponent's sign
    // below.
    t.eat_any("+-");
    if (t.eat_word("inf") || t.eat_word("nan")) return t.done();
    // No leading zeros: after a 0 only a fraction or an exponent may come.
    if (!t.eat('0') && !t.digit_run(is_digit)) return false;
    // A point needs digits on both sides, so 1. fails here and .5 has already failed above.
    if (t.eat('.') && !t.digit_run(is_digit)) return false;
    if (t.eat_any("eE")) {
        t.eat_any("+-");
        if (!t.digit_run(is_digit)) return false;
    }
    // Leftover text fails here: 012 takes the 0, finds neither point nor exponent, and stops
    // before 12.
    return t.done();
}

// Accepts a date, a time, or both joined by T, t or a space. Seconds are required.
bool is_date_time(std::string_view text) {
    Token t(text);
    const bool date = t.digits(4) && t.eat('-') && t.digits(2) && t.eat('-') && t.digits(2);
    if (date) {
        if (t.done()) return true;
        if (!t.eat_any("Tt ")) return false;
    } else {
        // Trying the date may have used up digits: for 07:32:00 the four-digit year takes 07 and
        // fails at the colon. The time has to be read from the start again.
        t = Token(text);
    }
    if (!(t.digits(2) && t.eat(':') && t.digits(2) && t.eat(':') && t.digits(2))) return false;
    if (t.eat('.') && !t.some_digits()) return false;
    // An offset is looked for only after a date, so 07:32:00Z keeps an unread Z and fails at the
    // end.
    if (date && !t.done() && !t.eat_any("Zz")) {
        if (!(t.eat_any("+-") && t.digits(2) && t.eat(':') && t.digits(2))) return false;
    }
    return t.done();
}

// A boolean, number, date or time exactly as TOML writes them. The parser
// fails assertions on some other texts in their place ("1979-05-27t:"),
// so nothing else may reach it; checking ranges (month 13) is left to it.
bool is_bare_value(std::string_view text) {
    return text == "true" || text == "false" || is_number(text) || is_date_time(text);
}

// Good for one run: the position is not reset and run moves the collected escapes into the layout.
class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    Layout run() {
        Layout layout;
        // The byte order mark stays in the text, and body_begin marks where content starts, so
        // that offsets still count from the first byte.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
        layout.body_begin = p_;
        const auto first_lf = s_.find('\n', p_);
        // The first line break decides the style for added lines, even in a text with mixed
        // breaks. The test for first_lf > 0 guards the look at the byte before it.
        if (first_lf != std::string_view::npos && first_lf > 0 && s_[first_lf - 1] == '\r') layout.newline = "\r\n";

        // The path of the latest header, put in front of each key that follows. It is empty until
        // the first header.
        std::vector<std::string> context;
        bool context_in_array = false;
        bool at_root = true;
        std::set<std::vector<std::string>> array_tables;

        while (p_ < s_.size()) {
            Entry e;
            // Taken before the indent, while line_end lies after the line break, so erasing
            // between the two removes the whole line, or all lines of a longer value.
            e.line_begin = p_;
            skip_ws();
            e.indent_end = p_;
            if (p_ >= s_.size()) break;
            const char c = s_[p_];
            // Blank and comment lines get no entry. A carriage return without a line feed also
            // comes here and is refused by end_of_line.
            if (c == '\n' || c == '\r' || c == '#') {
                end_of_line();
                continue;
            }
            if (c == '[') {
                const bool array = peek(1) == '[';
                p_ += array ? 2 : 1;
                e.path = key();
                skip_ws();
                // No white space is skipped between the two closing brackets: they must touch, as
                // the opening ones do.
                expect(']');
                if (array) expect(']');
                e.line_end = end_of_line();
                e.kind = array ? EntryKind::ArrayTable : EntryKind::Table;
                bool inside = array;
                for (std::size_t n = 1; n < e.path.size() && !inside; ++n) {
                    // Looks for a shorter path already declared as an array. After [[a]], the
                    // header [a.b] has the prefix {a} in the set, so it and its keys count as part
                    // of an element. Prefixes are needed because [a.b] has no double brackets of
                    // its own.
                    inside = array_tables.contains({e.path.begin(), e.path.begin() + static_cast<long>(n)});
                }
                if (array) array_tables.insert(e.path);
                e.in_array = inside;
                context = e.path;
                context_in_array = inside;
                at_root = false;
            } else {
                e.kind = EntryKind::KeyValue;
                e.path = context;
                // Below [ai], the line model.name = "x" gets the path {ai, model, name}, the same
                // as name below [ai.model].
                for (auto& part : key()) e.path.push_back(std::move(part));
                skip_ws();
                expect('=');
                skip_ws();
                e.value_begin = p_;
                value();
                // Taken before end_of_line skips the spaces and comment after the value, so
                // replacing the value keeps them.
                e.value_end = p_;
                e.line_end = end_of_line();
                e.at_root = at_root;
                e.in_array = context_in_array;
            }
            layout.entries.push_back(std::move(e));
        }
        layout.escaped_for_parser = std::move(escaped_);
        return layout;
    }

private:
    // Gives a zero character past the end, so lookahead needs no bounds check. A zero byte in the
    // text looks the same, which is why loops compare p_ with the size to detect the end.
    char peek(std::size_t ahead = 0) const { return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0'; }
    bool starts(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    [[noreturn]] void fail(std::string what) const {
        // Where the parser would report it: line and column, counted in characters.
        const auto at = s_.begin() + static_cast<long>(std::min(p_, s_.size()));
        // The reverse search stops at the last line feed before the position, and base() turns
        // that into the character after it, or the start of the text when there is none.
        const auto line_begin = std::find(std::make_reverse_iterator(at), s_.rend(), '\n').base();
        const auto line = 1 + std::count(s_.begin(), at, '\n');
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte
        // character moves the column by one.
        const auto column = 1 + std::count_if(line_begin, at, [](char c) { return (c & 0xC0) != 0x80; });
        throw ScanError{what + " at line " + std::to_string(line) + ", column " + std::to_string(column)};
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++p_;
    }

    void skip_ws() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }

    // A carriage return counts only together with a line feed.
    bool at_newline() const { return peek() == '\n' || (peek() == '\r' && peek(1) == '\n'); }

    // Inside arrays: white space, line breaks and comments.
    void skip_ws_lines() {
        // Goes round until none of the three is found. A comment is skipped up to its line break,
        // which the next round takes.
        for (;;) {
            skip_ws();
            if (at_newline()) {
                p_ += peek() == '\r' ? 2 : 1;
            } else if (peek() == '#') {
                while (p_ < s_.size() && !at_newline()) ++p_;
            } else {
                return;
            }
        }
    }

    // White space, an optional comment and the line break; returns the
    // offset after the break.
    std::size_t end_of_line() {
        skip_ws();
        if (peek() == '#') {
            while (p_ < s_.size() && !at_newline()) ++p_;
        }
        // The end of the text also ends a line, so the last line_end can equal the text size with
        // no break before it.
        if (p_ >= s_.size()) return p_;
        // Refuses a second item on the line, as in a = 1 b = 2.
        if (!at_newline()) fail("expected the end of the line");
        p_ += peek() == '\r' ? 2 : 1;
        return p_;
    }

    // Returns the parts decoded: a . "b.c" gives {a, b.c}. White space around the dots is dropped,
    // and a dot inside quotes does not split.
    std::vector<std::string> key() {
        std::vector<std::string> parts;
        for (;;) {
            skip_ws();
            parts.push_back(simple_key());
            skip_ws();
            if (peek() != '.') return parts;
            ++p_;
        }
    }

    // Quotes and escapes are resolved here, so that the same name compares equal however it is
    // written.
    std::string simple_key() {
        std::string out;
        if (peek() == '"') {
            ++p_;
            while (peek() != '"') {
                if (p_ >= s_.size() || at_newline()) fail("unterminated key");
                if (peek() == '\\') {
                    escape(out);
                } else {
                    out.push_back(s_[p_++]);
                }
            }
            ++p_;
        } else if (peek() == '\'') {
            ++p_;
            while (peek() != '\'') {
                if (p_ >= s_.size() || at_newline()) fail("unterminated key");
                out.push_back(s_[p_++]);
            }
            ++p_;
        } else {
            while (p_ < s_.size() && is_bare_key_char(s_[p_])) out.push_back(s_[p_++]);
            // An empty name is allowed in quotes but not bare, so = 1 fails here.
            if (out.empty()) fail("expected a key");
        }
        return out;
    }

    void escape(std::string& out) {
        ++p_;  // the backslash
        const char c = peek();
        // At the end of the text c is the zero character, which falls to the default case and
        // fails.
        ++p_;
        switch (c) {
            case 'b': out.push_back('\b'); return;
            case 't': out.push_back('\t'); return;
            case 'n': out.push_back('\n'); return;
            case 'f': out.push_back('\f'); return;
            case 'r': out.push_back('\r'); return;
            case '"': out.push_back('"'); return;
            case '\\': out.push_back('\\'); return;
            case 'u':
            case 'U': {
                const std::size_t digits = c == 'u' ? 4 : 8;
                // Checked before the digits are read, since they are indexed directly.
                if (p_ + digits > s_.size()) fail("short unicode escape");
                char32_t cp = 0;
                for (std::size_t i = 0; i < digits; ++i) {
                    const char h = s_[p_ + i];
                    const int v = is_digit(h)              ? h - '0'
                                  : (h >= 'a' && h <= 'f') ? h - 'a' + 10
                                  : (h >= 'A' && h <= 'F') ? h - 'A' + 10
                                                           : -1;
                    if (v < 0) fail("bad unicode escape");
                    cp = (cp << 4) | static_cast<char32_t>(v);
                }
                p_ += digits;
                append_utf8(out, cp);
                return;
            }
            default: fail("bad escape");
        }
    }

    // Skips one value of any kind.
    void value() {
        // Arrays and inline tables come back here for their items, so depth_ follows the
        // recursion. The outermost value starts at 0, so 256 levels pass and the 257th is refused.
        if (depth_ >= kMaxNesting) fail("values nested too deeply");
        ++depth_;
        any_value();
        --depth_;
    }

    void any_value() {
        // The triple quotes must be tested before the single ones, or """ would read as an empty
        // string followed by a stray quote.
        if (starts("\"\"\"")) return multi_line_string('"');
        if (starts("'''")) return multi_line_string('\'');
        if (peek() == '"') {
            ++p_;
            while (peek() != '"') {
                if (p_ >= s_.size() || at_newline()) fail("unterminated string");
                if (peek() == '\\') {
                    // Steps over the backslash and the character after it together, so an escaped
                    // quote does not end the string.
                    backslash(false);
                } else {
                    ++p_;
                }
            }
            ++p_;
            return;
        }
        if (peek() == '\'') {
            ++p_;
            while (peek() != '\'') {
                if (p_ >= s_.size() || at_newline()) fail("unterminated string");
                ++p_;
            }
            ++p_;
            return;
        }
        if (peek() == '[') {
            ++p_;
            for (;;) {
                skip_ws_lines();
                // Tested at the top of each round, which covers both an empty array and a comma
                // before the closing bracket.
                if (peek() == ']') break;
                value();
                skip_ws_lines();
                if (peek() == ',') {
                    ++p_;
                } else if (peek() != ']') {
                    fail("expected ',' or ']'");
                }
            }
            ++p_;
            return;
        }
        if (peek() == '{') {
            // One line: TOML allows neither line breaks nor comments between
            // the entries of an inline table.
            ++p_;
            for (;;) {
                skip_ws();
                if (peek() == '}') break;
                // The key is read only to get past it. Keys inside an inline table get no entries,
                // so an edit sees the table as one value.
                key();
                skip_ws();
                expect('=');
                skip_ws();
                value();
                skip_ws();
                if (peek() == ',') {
                    ++p_;
                } else if (peek() != '}') {
                    fail("expected ',' or '}'");
                }
            }
            ++p_;
            return;
        }
        // Numbers, booleans, dates and times.
        const std::size_t begin = p_;
        // A token also ends at a comma, a closing bracket or brace and a comment sign, since it
        // may stand inside an array or inline table.
        const auto token_char = [&](char c) {
            return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#' && c != ',' && c != ']' && c != '}';
        };
        while (p_ < s_.size() && token_char(s_[p_])) ++p_;
        // A date and a time may be separated by a space: 1979-05-27 07:32:00.
        const std::string_view token = s_.substr(begin, p_ - begin);
        // Goes on past the space only when two digits and a colon follow a text shaped like a
        // date. In "1979-05-27 # note" the token therefore ends after the date.
        if (token.size() == 10 && token[4] == '-' && token[7] == '-' && peek() == ' ' && is_digit(peek(1)) &&
            is_digit(peek(2)) && peek(3) == ':') {
            ++p_;
            while (p_ < s_.size() && token_char(s_[p_])) ++p_;
        }
        if (p_ == begin) fail("expected a value");
        if (!is_bare_value(s_.substr(begin, p_ - begin))) {
            // Goes back so that the error points at the start of the token, not its end.
            p_ = begin;
            fail("expected a string, array, inline table, boolean, number, date or time");
        }
    }

    // At a backslash in a basic string. The parser tests the character after
    // it for white space, so it must be ASCII.
    void backslash(bool multi_line) {
        ++p_;
        if (multi_line && (peek() == ' ' || peek() == '\t' || at_newline())) return line_ending_backslash();
        if (p_ < s_.size() && !is_ascii(s_[p_])) fail("expected an escape sequence");
        // Which ASCII character follows is not checked; an unknown escape such as \q is left to
        // the parser.
        ++p_;
    }

    // The white space and line breaks after a line-ending backslash are not
    // part of the string. The parser tests the first character after them
    // for white space too; a non-ASCII one goes to it as an escape.
    void line_ending_backslash() {
        skip_ws();
        // Spaces may stand between the backslash and the break, but nothing else.
        if (!at_newline()) fail("expected the end of the line after a line-ending backslash");
        // Takes blank lines as well, since the parser drops them up to the next visible character.
        for (;;) {
            skip_ws();
            if (!at_newline()) break;
            p_ += peek() == '\r' ? 2 : 1;
        }
        if (p_ >= s_.size() || is_ascii(s_[p_])) return;
        const auto lead = static_cast<unsigned char>(s_[p_]);
        // The lead byte tells the length. A stray continuation byte also gets 2 here, but fails
        // the UTF-8 check below.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view bytes = s_.substr(p_, length);
        // Near the end of the text substr returns fewer bytes than asked for, so the size is
        // tested too.
        if (bytes.size() != length || !support::is_valid_utf8(bytes)) fail("invalid UTF-8");
        // Keeps the payload bits of the lead byte. For C3 A9 that is 3, and the loop adds six bits
        // more: 3 << 6 | 0x29 = 0xE9.
        char32_t code_point = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t i = 1; i < length; ++i)
            code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
        // Offset and length refer to the original bytes, which parser_text replaces in its copy.
        // Marks are added in rising order, because the position moves only forward.
        escaped_.push_back({p_, length, code_point});
        p_ += length;
    }

    void multi_line_string(char quote) {
        p_ += 3;
        for (;;) {
            if (p_ >= s_.size()) fail("unterminated multi-line string");
            // Only the double-quoted form has escapes; between ''' a backslash is an ordinary
            // character.
            if (quote == '"' && peek() == '\\') {
                backslash(true);
                continue;
            }
            if (peek() == quote && peek(1) == quote && peek(2) == quote) {
                // Up to two quotes may end the content right before the delimiter.
                std::size_t run = 0;
                while (peek(run) == quote) ++run;
                // In """a""""" the run is five: two quotes of content and three that close. Of a
                // longer run the rest stays unread, and the caller meets it as text that does not
                // belong after a value.
                p_ += std::min<std::size_t>(run, 5);
                return;
            }
            ++p_;
        }
    }

    std::string_view s_;
    std::size_t p_ = 0;
    int depth_ = 0;
    std::vector<ParserEscape> escaped_;
};

}  // namespace

std::expected<Layout, std::string> scan(std::string_view text) {
    try {
        // The layout holds offsets rather than pieces of the text, so they are meaningful only
        // with the same bytes that were scanned.
        return Scanner(text).run();
    } catch (const ScanError& e) {
        return std::unexpected(e.what);
    }
}

}  // namespace morvane::settings::toml_layout
