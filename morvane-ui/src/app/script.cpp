/*
 * Turns script text into typed steps in two stages, splitting a line into tokens and then matching
 * the first token to a command whose arguments are checked and converted. Failures travel back as
 * strings in std::expected, so the first bad token ends the parse and its message reaches the
 * caller with a line number put in front. Two further functions serve steps that wait: one
 * compares a property's text with the step's value, the other explains why a preview frame is not
 * yet the wanted one. Nothing here keeps state between calls or touches the window.
 */
#include "script.hpp"

#include <charconv>
#include <cmath>
#include <utility>

namespace morvane::ui::app::script {
namespace {

using Tokens = std::vector<std::string>;
using Parsed = std::expected<std::optional<Action>, std::string>;

// Splits on space, tab and carriage return, so a line ending in CR LF parses like one ending in
// LF. A quote opens a quoted token only as the token's first character: `a"b` stays one token with
// the quote in it, while `"a"b` gives the two tokens `a` and `b`.
std::expected<Tokens, std::string> tokenize(std::string_view line) {
    Tokens tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string token;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Only `\"` and `\\` are escapes. A backslash before anything else is kept as
                // written, so `"C:\dir"` needs no doubling. The size check keeps a backslash at
                // the very end of the line from reading past it.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    token.push_back(line[i++]);
                    continue;
                }
                token.push_back(c);
            }
            if (!closed) return std::unexpected(std::string("unterminated quote"));
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.push_back(line[i++]);
        }
        // A quoted `""` is pushed as an empty token rather than dropped, so it still counts as an
        // argument. Commands that cannot use an empty one test for it themselves.
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Takes the whole text or nothing: `12ms` stops before the end and is refused, as are an empty
// text, a leading `+` and a number too large for int. A leading `-` is accepted, so callers that
// need a lower bound check it themselves.
std::optional<int> to_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Same whole-text rule as to_int. The finite check is needed because from_chars also reads `inf`
// and `nan`, which would make no usable position and would upset numeric comparison.
std::optional<double> to_double(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Every segment named, no empty one: `a//b` or a trailing `/` is a typing
// mistake that would otherwise match the wrong item.
bool valid_target(std::string_view target) {
    if (target.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = target.find('/', start);
        // On the last segment `slash` is npos; the length is then huge and substr cuts it to what
        // remains. After a trailing `/`, start equals the size, which substr allows, and the empty
        // segment is refused on the next line.
        const std::string_view segment = target.substr(start, slash - start);
        if (segment.empty() || segment.front() == '.' || segment.front() == '[') return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// A target that ends with a property: `a/b.property`.
bool property_target(std::string_view target) {
    // The dot must come after the last slash: in `a.b/c` it belongs to an earlier segment, so no
    // property ends the target. `a/b.` fails for want of a name after the dot, and `a/.p` fails in
    // valid_target because its segment starts with a dot.
    const std::size_t slash = target.rfind('/');
    const std::size_t dot = target.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
           dot + 1 != target.size() && valid_target(target);
}

// Splits at the last `@`: `a/b@3,4.5` gives the target `a/b` and the position 3, 4.5. Without an
// `@` the whole token is the target and the position stays unset.
std::expected<Point, std::string> to_point(const std::string& token) {
    Point point{token, std::nullopt};
    if (const std::size_t at = token.rfind('@'); at != std::string::npos) {
        point.target = token.substr(0, at);
        const std::string_view place = std::string_view(token).substr(at + 1);
        const std::size_t comma = place.find(',');
        // A missing comma leaves both coordinates unset, so `@5` falls into the same error as a
        // coordinate that is no number.
        const auto x = comma == std::string_view::npos ? std::nullopt : to_double(place.substr(0, comma));
        const auto y = comma == std::string_view::npos ? std::nullopt : to_double(place.substr(comma + 1));
        if (!x || !y) return std::unexpected("bad position in " + token + " (want @X,Y)");
        point.at = std::pair{*x, *y};
    }
    // Checked after the position is cut off, so `@3,4` with nothing before the `@` is refused as
    // an empty target.
    if (!valid_target(point.target)) return std::unexpected("bad target " + token);
    return point;
}

// Combines the names into one bit set: `ctrl+shift` gives 1 | 2 = 3, and a repeated name changes
// nothing. An empty text or a stray `+`, as in `ctrl+`, yields an empty name and so an error.
std::expected<unsigned, std::string> to_modifiers(std::string_view text) {
    unsigned bits = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        const std::string_view name = text.substr(start, plus - start);
        if (name == "ctrl") {
            bits |= static_cast<unsigned>(Modifier::ctrl);
        } else if (name == "shift") {
            bits |= static_cast<unsigned>(Modifier::shift);
        } else if (name == "alt") {
            bits |= static_cast<unsigned>(Modifier::alt);
        } else {
            return std::unexpected("bad modifiers " + std::string(text) + " (want ctrl, shift, alt joined by +)");
        }
        if (plus == std::string_view::npos) return bits;
        start = plus + 1;
    }
}

std::expected<Op, std::string> to_op(std::string_view text) {
    if (text == "==") return Op::equal;
    if (text == "!=") return Op::not_equal;
    if (text == "<") return Op::less;
    if (text == "<=") return Op::less_equal;
    if (text == ">") return Op::greater;
    if (text == ">=") return Op::greater_equal;
    if (text == "~") return Op::contains;
    return std::unexpected("bad comparison " + std::string(text) + " (want == != < <= > >= ~)");
}

// The last line serves the commands not listed above it: the `answer-` steps and `type`. A new
// command whose argument is not free text needs its own line here.
std::string usage(std::string_view command) {
    if (command == "click") return "usage: click POINT [X Y] [MODIFIERS]";
    if (command == "doubleclick" || command == "rclick") return "usage: " + std::string(command) + " POINT [MODIFIERS]";
    if (command == "drag") return "usage: drag POINT POINT [MOVES]";
    if (command == "wheel") return "usage: wheel POINT DELTA_Y [MODIFIERS]";
    if (command == "wait") return "usage: wait TARGET.PROPERTY OP VALUE [TIMEOUT_MS]";
    if (command == "wait-preview") return "usage: wait-preview [TIMEOUT_MS]";
    if (command == "wait-asked") return "usage: wait-asked COUNT [TIMEOUT_MS]";
    if (command == "wait-file") return "usage: wait-file FILE [TIMEOUT_MS]";
    if (command == "sleep") return "usage: sleep MS";
    if (command == "save") return "usage: save TARGET.PROPERTY FILE";
    if (command == "quit") return "usage: quit";
    if (command == "key") return "usage: key SEQUENCE";
    if (command == "shot") return "usage: shot FILE";
    if (command == "locate") return "usage: locate POINT [TIMEOUT_MS]";
    if (command == "desktop-panels") return "usage: desktop-panels";
    return "usage: " + std::string(command) + (command.starts_with("answer-") ? " VALUE" : " TEXT");
}

// Shared by the three click commands, which differ in button and count; only `click` may carry X
// and Y as separate tokens. `next` marks the first token not yet used.
Parsed parse_click(const Tokens& tokens, Button button, int count) {
    const std::string& command = tokens[0];
    if (tokens.size() < 2) return std::unexpected(usage(command));
    auto point = to_point(tokens[1]);
    if (!point) return std::unexpected(point.error());
    Click click{*point, button, count, 0};
    std::size_t next = 2;
    // Both tokens must read as numbers to be taken as a position. `click a 3 4 ctrl` uses them and
    // moves next to 4, where the modifiers stand; `click a 3` has too few tokens, so `3` is tried
    // as modifiers and reported as such.
    if (command == "click" && tokens.size() >= 4 && to_double(tokens[2]) && to_double(tokens[3])) {
        if (click.point.at) return std::unexpected(std::string("position given twice"));
        click.point.at = std::pair{*to_double(tokens[2]), *to_double(tokens[3])};
        next = 4;
    }
    if (next < tokens.size()) {
        auto modifiers = to_modifiers(tokens[next]);
        if (!modifiers) return std::unexpected(modifiers.error());
        click.modifiers = *modifiers;
        ++next;
    }
    // Tokens left over after the modifiers are an error, so an extra argument is never silently
    // ignored.
    if (next != tokens.size()) return std::unexpected(usage(command));
    return click;
}

// Needs at least one token, since the first is read unchecked; parse_line returns early for an
// empty list. Each branch checks the token count before indexing the arguments.
Parsed parse_tokens(const Tokens& tokens) {
    const std::string& command = tokens[0];
    const std::size_t count = tokens.size();
    if (command == "click") return parse_click(tokens, Button::left, 1);
    if (command == "doubleclick") return parse_click(tokens, Button::left, 2);
    if (command == "rclick") return parse_click(tokens, Button::right, 1);
    if (command == "drag") {
        if (count < 3 || count > 4) return std::unexpected(usage(command));
        auto from = to_point(tokens[1]);
        if (!from) return std::unexpected(from.error());
        auto to = to_point(tokens[2]);
        if (!to) return std::unexpected(to.error());
        Drag drag{*from, *to, 10};
        if (count == 4) {
            const auto moves = to_int(tokens[3]);
            // A drag needs at least one move, so zero is refused here although a zero timeout or
            // duration is accepted elsewhere.
            if (!moves || *moves < 1) return std::unexpected("bad move count " + tokens[3]);
            drag.moves = *moves;
        }
        return drag;
    }
    if (command == "wheel") {
        if (count < 3 || count > 4) return std::unexpected(usage(command));
        auto point = to_point(tokens[1]);
        if (!point) return std::unexpected(point.error());
        const auto delta = to_int(tokens[2]);
        if (!delta) return std::unexpected("bad wheel delta " + tokens[2]);
        Wheel wheel{*point, *delta, 0};
        if (count == 4) {
            auto modifiers = to_modifiers(tokens[3]);
            if (!modifiers) return std::unexpected(modifiers.error());
            wheel.modifiers = *modifiers;
        }
        return wheel;
    }
    // The next question goes unanswered, as when the user presses Escape.
    if (command == "dismiss-ask") {
        if (count != 1) return std::unexpected("usage: dismiss-ask");
        // The empty value is unambiguous: `answer-ask ""` is refused below, so a parsed answer is
        // empty only when it came from this step.
        return Answer{Panel::ask, ""};
    }
    if (command == "key" || command == "type" || command == "shot" || command == "answer-open" ||
        command == "answer-save" || command == "answer-ask") {
        // The count is tested first, so tokens[1] exists when it is read. Text with spaces must be
        // quoted: `type hello world` is three tokens and gets the usage message.
        if (count != 2 || tokens[1].empty()) return std::unexpected(usage(command));
        if (command == "key") return Key{tokens[1]};
        if (command == "type") return Type{tokens[1]};
        if (command == "shot") return Shot{tokens[1]};
        const Panel panel = command == "answer-open"   ? Panel::open
                            : command == "answer-save" ? Panel::save
                                                       : Panel::ask;
        return Answer{panel, tokens[1]};
    }
    if (command == "wait") {
        if (count < 4 || count > 5) return std::unexpected(usage(command));
        const std::string& target = tokens[1];
        if (!property_target(target)) return std::unexpected("wait needs a target and a property: " + target);
        auto op = to_op(tokens[2]);
        if (!op) return std::unexpected(op.error());
        // The value may be empty, unlike most text arguments, so `wait a.text == ""` can wait for
        // a property to become empty.
        Wait wait{target, *op, tokens[3], 5000};
        if (count == 5) {
            const auto timeout = to_int(tokens[4]);
            if (!timeout || *timeout < 0) return std::unexpected("bad timeout " + tokens[4]);
            wait.timeout_ms = *timeout;
        }
        return wait;
    }
    if (command == "wait-preview") {
        if (count > 2) return std::unexpected(usage(command));
        WaitPreview wait;
        if (count == 2) {
            const auto timeout = to_int(tokens[1]);
            if (!timeout || *timeout < 0) return std::unexpected("bad timeout " + tokens[1]);
            wait.timeout_ms = *timeout;
        }
        return wait;
    }
    if (command == "wait-asked") {
        if (count < 2 || count > 3) return std::unexpected(usage(command));
        const auto asked = to_int(tokens[1]);
        if (!asked || *asked < 0) return std::unexpected("bad count " + tokens[1]);
        WaitAsked wait{*asked, 5000};
        if (count == 3) {
            const auto timeout = to_int(tokens[2]);
            if (!timeout || *timeout < 0) return std::unexpected("bad timeout " + tokens[2]);
            wait.timeout_ms = *timeout;
        }
        return wait;
    }
    if (command == "wait-file") {
        if (count < 2 || count > 3 || tokens[1].empty()) return std::unexpected(usage(command));
        WaitFile wait{tokens[1], 5000};
        if (count == 3) {
            const auto timeout = to_int(tokens[2]);
            if (!timeout || *timeout < 0) return std::unexpected("bad timeout " + tokens[2]);
            wait.timeout_ms = *timeout;
        }
        return wait;
    }
    if (command == "save") {
        if (count != 3 || tokens[2].empty()) return std::unexpected(usage(command));
        if (!property_target(tokens[1])) return std::unexpected("save needs a target and a property: " + tokens[1]);
        return Save{tokens[1], tokens[2]};
    }
    if (command == "sleep") {
        if (count != 2) return std::unexpected(usage(command));
        const auto duration = to_int(tokens[1]);
        if (!duration || *duration < 0) return std::unexpected("bad duration " + tokens[1]);
        return Sleep{*duration};
    }
    if (command == "quit") {
        if (count != 1) return std::unexpected(usage(command));
        return Quit{};
    }
    if (command == "locate") {
        if (count < 2 || count > 3) return std::unexpected(usage(command));
        auto point = to_point(tokens[1]);
        if (!point) return std::unexpected(point.error());
        Locate locate{*point};
        if (count == 3) {
            const auto timeout = to_int(tokens[2]);
            if (!timeout || *timeout < 0) return std::unexpected("bad timeout " + tokens[2]);
            locate.timeout_ms = *timeout;
        }
        return locate;
    }
    if (command == "desktop-panels") {
        if (count != 1) return std::unexpected(usage(command));
        return DesktopPanels{};
    }
    return std::unexpected("unknown step " + command);
}

}  // namespace

// Has three outcomes: an error, an empty optional for a line with no step, or the action. Callers
// must test the expected first and the optional inside it second.
std::expected<std::optional<Action>, std::string> parse_line(std::string_view line) {
    auto tokens = tokenize(line);
    if (!tokens) return std::unexpected(tokens.error());
    if (tokens->empty() || tokens->front().starts_with('#')) return std::nullopt;
    return parse_tokens(*tokens);
}

std::expected<std::vector<Step>, std::string> parse(std::string_view text) {
    std::vector<Step> steps;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Counted before parsing and for skipped lines too, so the number in a message or a Step
        // matches the line in the script.
        ++number;
        auto action = parse_line(line);
        if (!action) return std::unexpected("line " + std::to_string(number) + ": " + action.error());
        // The first `*` opens the expected and tests the optional; the `**` reaches the action
        // itself. The line is copied into the step because the view depends on the caller's text.
        if (*action) steps.push_back(Step{number, std::string(line), std::move(**action)});
        // Steps over the newline. A text ending in a newline leaves start at its size, which ends
        // the loop without an extra blank line.
        start = end + 1;
    }
    return steps;
}

bool compare(std::string_view actual, Op op, std::string_view expected) {
    // Handled before any number is read, so `~` works on the digits as text: `120` contains `2`.
    if (op == Op::contains) return actual.find(expected) != std::string_view::npos;
    const auto a = to_double(actual);
    const auto b = to_double(expected);
    // Both sides must be numbers for a numeric comparison: `5` equals `5.0`, and `9` is less than
    // `10`. Equality is exact, with no tolerance for rounding.
    if (a && b) {
        switch (op) {
            case Op::equal: return *a == *b;
            case Op::not_equal: return *a != *b;
            case Op::less: return *a < *b;
            case Op::less_equal: return *a <= *b;
            case Op::greater: return *a > *b;
            case Op::greater_equal: return *a >= *b;
            case Op::contains: break;
        }
        return false;
    }
    // One side that is no number puts both into character order, where `10px` is less than `9px`
    // because `1` sorts before `9`.
    switch (op) {
        case Op::equal: return actual == expected;
        case Op::not_equal: return actual != expected;
        case Op::less: return actual < expected;
        case Op::less_equal: return actual <= expected;
        case Op::greater: return actual > expected;
        case Op::greater_equal: return actual >= expected;
        case Op::contains: break;
    }
    return false;
}

// An empty result means the preview has caught up; otherwise the text says what is being waited
// for. Tick and revision must both match, so a frame for tick 10 at revision 3 still lags when
// tick 10 at revision 4 is wanted, as after an edit that leaves the playhead in place.
std::optional<std::string> preview_lag(const std::optional<PreviewFrame>& shown, const PreviewFrame& wanted) {
    const auto frame = [](const PreviewFrame& f) {
        return "tick " + std::to_string(f.tick) + " at revision " + std::to_string(f.history_revision);
    };
    if (!shown) return "no frame rendered yet for " + frame(wanted);
    if (*shown == wanted) return std::nullopt;
    return "the frame shown is for " + frame(*shown) + ", not " + frame(wanted);
}

}  // namespace morvane::ui::app::script
