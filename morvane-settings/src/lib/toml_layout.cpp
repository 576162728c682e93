#include "toml_layout.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

namespace morvane::settings::toml_layout {
namespace {

struct ScanError {
    std::string what;
};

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

class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}

    Layout run() {
        Layout layout;
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") p_ = 3;
        layout.body_begin = p_;
        const auto first_lf = s_.find('\n', p_);
        if (first_lf != std::string_view::npos && first_lf > 0 && s_[first_lf - 1] == '\r') layout.newline = "\r\n";

        std::vector<std::string> context;
        bool context_in_array = false;
        bool at_root = true;
        std::set<std::vector<std::string>> array_tables;

        while (p_ < s_.size()) {
            Entry e;
            e.line_begin = p_;
            skip_ws();
            e.indent_end = p_;
            if (p_ >= s_.size()) break;
            const char c = s_[p_];
            if (c == '\n' || c == '\r' || c == '#') {
                end_of_line();
                continue;
            }
            if (c == '[') {
                const bool array = peek(1) == '[';
                p_ += array ? 2 : 1;
                e.path = key();
                skip_ws();
                expect(']');
                if (array) expect(']');
                e.line_end = end_of_line();
                e.kind = array ? EntryKind::ArrayTable : EntryKind::Table;
                bool inside = array;
                for (std::size_t n = 1; n < e.path.size() && !inside; ++n) {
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
                for (auto& part : key()) e.path.push_back(std::move(part));
                skip_ws();
                expect('=');
                skip_ws();
                e.value_begin = p_;
                value();
                e.value_end = p_;
                e.line_end = end_of_line();
                e.at_root = at_root;
                e.in_array = context_in_array;
            }
            layout.entries.push_back(std::move(e));
        }
        return layout;
    }

private:
    char peek(std::size_t ahead = 0) const { return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0'; }
    bool starts(std::string_view what) const { return s_.substr(p_, what.size()) == what; }
    [[noreturn]] void fail(std::string what) const { throw ScanError{what + " at byte " + std::to_string(p_)}; }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++p_;
    }

    void skip_ws() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }

    bool at_newline() const { return peek() == '\n' || (peek() == '\r' && peek(1) == '\n'); }

    // Inside arrays: white space, line breaks and comments.
    void skip_ws_lines() {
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
        if (p_ >= s_.size()) return p_;
        if (!at_newline()) fail("expected the end of the line");
        p_ += peek() == '\r' ? 2 : 1;
        return p_;
    }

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
            if (out.empty()) fail("expected a key");
        }
        return out;
    }

    void escape(std::string& out) {
        ++p_;  // the backslash
        const char c = peek();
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
        if (starts("\"\"\"")) return multi_line_string('"');
        if (starts("'''")) return multi_line_string('\'');
        if (peek() == '"') {
            ++p_;
            while (peek() != '"') {
                if (p_ >= s_.size() || at_newline()) fail("unterminated string");
                p_ += peek() == '\\' ? 2 : 1;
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
            ++p_;
            for (;;) {
                skip_ws_lines();
                if (peek() == '}') break;
                key();
                skip_ws();
                expect('=');
                skip_ws();
                value();
                skip_ws_lines();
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
        const auto token_char = [&](char c) {
            return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#' && c != ',' && c != ']' && c != '}';
        };
        while (p_ < s_.size() && token_char(s_[p_])) ++p_;
        // A date and a time may be separated by a space: 1979-05-27 07:32:00.
        const std::string_view token = s_.substr(begin, p_ - begin);
        if (token.size() == 10 && token[4] == '-' && token[7] == '-' && peek() == ' ' && is_digit(peek(1)) &&
            is_digit(peek(2)) && peek(3) == ':') {
            ++p_;
            while (p_ < s_.size() && token_char(s_[p_])) ++p_;
        }
        if (p_ == begin) fail("expected a value");
    }

    void multi_line_string(char quote) {
        p_ += 3;
        for (;;) {
            if (p_ >= s_.size()) fail("unterminated multi-line string");
            if (quote == '"' && peek() == '\\') {
                p_ += 2;
                continue;
            }
            if (peek() == quote && peek(1) == quote && peek(2) == quote) {
                // Up to two quotes may end the content right before the delimiter.
                std::size_t run = 0;
                while (peek(run) == quote) ++run;
                p_ += std::min<std::size_t>(run, 5);
                return;
            }
            ++p_;
        }
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

}  // namespace

std::expected<Layout, std::string> scan(std::string_view text) {
    try {
        return Scanner(text).run();
    } catch (const ScanError& e) {
        return std::unexpected(e.what);
    }
}

}  // namespace morvane::settings::toml_layout
