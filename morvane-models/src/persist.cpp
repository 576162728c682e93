/*
 * Reads JSON text into a Value tree, words the errors for values that do not fit, and writes JSON
 * back out. parse() feeds the library's parser events to a TreeBuilder, which keeps numbers that a
 * double would spoil as text in binary nodes; number_text() recognises those nodes for the float
 * and double codecs and for describe(). Reads and error wording consult per-thread options that a
 * ReadOptionsScope installs and puts back. Writer appends to one string, remembers its first error
 * and reports it only from finish().
 */
#include "morvane/models/persist.hpp"
#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace morvane::models::json {

// ---------------------------------------------------------------- parsing

namespace {

// Line and column (both from 1) of the byte where nesting first reaches
// kMaxDepth. Only called after the parser accepted everything before it, so
// strings and escapes are well formed up to there.
std::pair<std::size_t, std::size_t> depth_limit_position(std::string_view text) {
    std::size_t line = 1, column = 0;
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        // Brackets inside a string do not nest, and an escaped quote must not end the string.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            // This has to stop at the same bracket that TreeBuilder::open() refuses, or the
            // message points to the wrong place. With kMaxDepth at 4, both stop at the fourth open
            // bracket.
            if (++depth >= kMaxDepth) break;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return {line, column};
}

// Subtypes of the binary nodes that hold a number as written.
constexpr std::uint8_t kIntegerText = 1;
constexpr std::uint8_t kNumberText = 2;

// Wraps the digits of a number in a binary node. TreeBuilder::binary() refuses real binary values,
// so in a parsed tree such a node can only be a number.
Value number_as_written(std::string_view text, std::uint8_t subtype) {
    return Value::binary(std::vector<std::uint8_t>(text.begin(), text.end()), subtype);
}

// The float nearest the decimal number `text`.
float nearest_f32(std::string_view text) {
    float value = 0.0f;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{}) return value;
    // Past the float range the text's float is infinite, below its smallest
    // step zero; the double narrows alike, since both limits are doubles.
    double wide = 0.0;
    // Text too small even for a double leaves wide at 0.0, which is also its nearest float. Text
    // too large would leave 0.0 as well, but number_float() turns infinite values down before it
    // gets here.
    std::from_chars(text.data(), text.data() + text.size(), wide);
    return static_cast<float>(wide);
}

// Builds the tree from parser events. Assigning through operator[] makes a
// repeated member name keep its last value.
class TreeBuilder {
public:
    using number_integer_t = Value::number_integer_t;
    using number_unsigned_t = Value::number_unsigned_t;
    using number_float_t = Value::number_float_t;
    using string_t = Value::string_t;
    using binary_t = Value::binary_t;

    Value root;
    std::string error;
    // Set instead of error, so that parse() can work out the position, which open() does not know.
    bool depth_exceeded = false;

    bool null() { return put(Value(nullptr)); }
    bool boolean(bool v) { return put(Value(v)); }
    bool number_integer(number_integer_t v) { return put(Value(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Value(v)); }
    // Chooses how a number is kept. 18446744073709551616 is one past the 64-bit range and stays as
    // integer text. 1.0000000596046447753906250001 becomes, as a double, the exact midpoint
    // between 1 and the next float; narrowing that gives 1, while the float nearest the text is
    // about 1.00000012, so the text is kept.
    bool number_float(number_float_t v, const string_t& lexeme) {
        if (!std::isfinite(v)) {
            error = fmt::format("number out of range: {}", lexeme);
            return false;
        }
        // The parser hands integers beyond 64 bits over as doubles.
        if (lexeme.find_first_of(".eE") == string_t::npos) return put(number_as_written(lexeme, kIntegerText));
        // Rounding the text to a double first can land exactly halfway
        // between two floats, and that tie then rounds the wrong way.
        if (nearest_f32(lexeme) != static_cast<float>(v)) return put(number_as_written(lexeme, kNumberText));
        return put(Value(v));
    }
    bool string(string_t& v) { return put(Value(std::move(v))); }
    bool binary(binary_t&) {
        error = "unexpected binary value";
        return false;
    }
    bool start_object(std::size_t) { return open(Value::value_t::object); }
    bool key(string_t& name) {
        // operator[] creates the member at once and the next put() fills it through pending_.
        // Nothing else is inserted into this object in between, so the pointer stays good.
        pending_ = &(*stack_.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        std::string_view what = ex.what();
        if (auto bracket = what.find("] "); what.starts_with("[json.exception") && bracket != what.npos)
            what.remove_prefix(bracket + 2);
        error = std::string(what);
        return false;
    }

private:
    // Stores v where the events have got to: as the root, at the end of the open array, or in the
    // member that key() prepared. Returns its address in the tree so that open() can push it. A
    // repeated member is replaced whole: an object with x followed by one with y under the same
    // name leaves only y.
    Value* put(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Value& parent = *stack_.back();
        if (parent.is_array()) {
            parent.get_ref<Value::array_t&>().push_back(std::move(v));
            return &parent.get_ref<Value::array_t&>().back();
        }
        *pending_ = std::move(v);
        return pending_;
    }
    bool open(Value::value_t type) {
        // Tested before put(), so a refused container never enters the tree. With kMaxDepth at 4,
        // three containers may be open at once, which is why the message in parse() says kMaxDepth
        // - 1.
        if (static_cast<int>(stack_.size()) + 1 >= kMaxDepth) {
            depth_exceeded = true;
            return false;
        }
        stack_.push_back(put(Value(type)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    // The open containers, outermost first. A parent gets no new element while a child is open, so
    // a growing array cannot move a container that is still pointed to from here.
    std::vector<Value*> stack_;
    Value* pending_ = nullptr;
};

}  // namespace

Result<Value> parse(std::string_view text) {
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = Value::sax_parse(text, &builder, Value::input_format_t::json, /*strict=*/true);
    } catch (const std::exception& e) {
        return std::unexpected(JsonError{e.what()});
    }
    if (ok) return std::move(builder.root);
    // Tested before error, because open() sets only the flag; otherwise the caller would get the
    // generic text below.
    if (builder.depth_exceeded) {
        auto [line, column] = depth_limit_position(text);
        return std::unexpected(
            JsonError{fmt::format("nesting deeper than {} levels at line {}, column {}", kMaxDepth - 1, line, column)});
    }
    if (builder.error.empty()) builder.error = "malformed document";
    return std::unexpected(JsonError{std::move(builder.error)});
}

// Gives back the text stored by number_as_written(), or nothing for other values. The view points
// into the bytes of value, so it must not be used once value is changed or destroyed.
std::optional<NumberText> number_text(const Value& value) {
    if (!value.is_binary()) return std::nullopt;
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || (bytes.subtype() != kIntegerText && bytes.subtype() != kNumberText))
        return std::nullopt;
    return NumberText{std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      bytes.subtype() == kIntegerText};
}

// ---------------------------------------------------------------- messages

namespace {

double parse_double(std::string_view text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string describe_double(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, end);
    // A whole number gets .0 so that it does not read like an integer: 3 becomes 3.0. Text with an
    // exponent such as 1e+30, and nan or inf, stays as it is.
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string describe(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Value::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Value::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Value::value_t::number_float:
            return fmt::format("floating point `{}`", describe_double(value.get<double>()));
        case Value::value_t::string: return fmt::format("string {}", debug_quoted(value.get_ref<const std::string&>()));
        case Value::value_t::array: return "sequence";
        case Value::value_t::object: return "map";
        default:
            if (auto number = number_text(value)) {
                if (number->integer) return fmt::format("integer `{}`", number->text);
                return fmt::format("floating point `{}`", describe_double(parse_double(number->text)));
            }
            return "unsupported value";
    }
}

std::string found(const Value& value) {
    const Phrasing& phrasing = current_read_options().phrasing;
    // A number kept as text skips the phrasing hook, which would otherwise be handed a raw binary
    // node.
    if (number_text(value) || !phrasing.describe) return describe(value);
    return phrasing.describe(value);
}

JsonError missing_field(std::string_view field) { return {fmt::format("missing field `{}`", field)}; }

JsonError duplicate_field(std::string_view field) { return {fmt::format("duplicate field `{}`", field)}; }

JsonError invalid_type(const Value& value, std::string_view expected) {
    return invalid_type_text(found(value), expected);
}

JsonError invalid_type_text(std::string_view found, std::string_view expected) {
    return {fmt::format("invalid type: {}, expected {}", found, expected)};
}

JsonError invalid_value(std::string_view found, std::string_view expected) {
    return {fmt::format("invalid value: {}, expected {}", found, expected)};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
    return {fmt::format("invalid length {}, expected {}", length, expected)};
}

// Words the list by its length: two names are joined by "or", three or more follow "one of" with
// commas. With no names the message drops the word "expected".
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
    std::string list;
    if (expected.empty()) {
        list = "there are no variants";
    } else if (expected.size() == 1) {
        list = fmt::format("`{}`", expected[0]);
    } else if (expected.size() == 2) {
        list = fmt::format("`{}` or `{}`", expected[0], expected[1]);
    } else {
        list = "one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i) list += ", ";
            list += fmt::format("`{}`", expected[i]);
        }
    }
    if (expected.empty()) return {fmt::format("unknown variant `{}`, {}", name, list)};
    return {fmt::format("unknown variant `{}`, expected {}", name, list)};
}

std::string struct_with_elements(std::string_view record, std::size_t count) {
    return fmt::format("struct {} with {} element{}", record, count, count == 1 ? "" : "s");
}

// ---------------------------------------------------------------- read options

namespace {
thread_local ReadOptions t_read_options;
}

const ReadOptions& current_read_options() { return t_read_options; }

// Scopes must end in the reverse order of their start and on the thread that opened them, because
// the destructor writes previous_ back into that thread's own options.
ReadOptionsScope::ReadOptionsScope(const ReadOptions& options) : previous_(t_read_options) { t_read_options = options; }

ReadOptionsScope::~ReadOptionsScope() { t_read_options = previous_; }

// ---------------------------------------------------------------- values

Result<bool> Codec<bool>::read(const Value& v) {
    if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
    return v.get<bool>();
}

Result<float> Codec<float>::read(const Value& v) {
    // IEEE conversions: magnitudes past the float range round to infinity.
    float value = 0.0f;
    // Unsigned comes first because is_number_integer() is also true for unsigned values; read as a
    // signed integer, 18446744073709551615 would turn into -1.
    if (v.is_number_unsigned())
        value = static_cast<float>(v.get<std::uint64_t>());
    else if (v.is_number_integer())
        value = static_cast<float>(v.get<std::int64_t>());
    else if (v.is_number_float())
        value = static_cast<float>(v.get<double>());
    else if (auto number = number_text(v))
        value = nearest_f32(number->text);
    else
        return std::unexpected(invalid_type(v, "f32"));
    // 1e39 is finite as a double but infinite as a float. It is an error only when the options say
    // Refuse; otherwise the infinity is returned.
    if (!std::isfinite(value) && current_read_options().non_finite_floats == NonFiniteFloats::Refuse)
        return std::unexpected(invalid_value(found(v), "a finite 32-bit float"));
    return value;
}

Result<double> Codec<double>::read(const Value& v) {
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    if (v.is_number_float()) return v.get<double>();
    if (auto number = number_text(v)) return parse_double(number->text);
    return std::unexpected(invalid_type(v, "f64"));
}

Result<std::string> Codec<std::string>::read(const Value& v) {
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    return v.get<std::string>();
}

Result<void> unit_content(const Value* content) {
    // No content at all and an explicit null both count as empty.
    if (content && !content->is_null())
        return std::unexpected(invalid_type(*content, current_read_options().phrasing.unit_variant));
    return {};
}

// ---------------------------------------------------------------- writer

std::string format_f32(float value) {
    // Needs a finite value, since inf and nan have no exponent to split off. Digits and exponent
    // are taken apart and laid out anew: 1234.5 arrives as 1.2345e+03, which gives digits 12345
    // and exponent 3, and leaves as 1234.5.
    char buf[64];
    // Scientific with no precision gives the shortest round-trip digits.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const std::size_t e_pos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_pos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view exp_text = text.substr(e_pos + 1);
    // from_chars accepts a leading minus but not a plus.
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

    const auto n = static_cast<int>(digits.size());
    // Exponents from -6 to 12 give plain decimals, others scientific form: 1e12 becomes
    // 1000000000000.0, while 1e13 becomes 1e+13.
    if (exponent >= -6 && exponent <= 12) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            // No digit falls after the point, so zeros fill the gap: 100 has the single digit 1
            // and whole is 3, giving 100.0.
            if (n <= whole) {
                out += digits;
                out.append(static_cast<std::size_t>(whole - n), '0');
                out += ".0";
            } else {
                out += digits.substr(0, static_cast<std::size_t>(whole));
                out += '.';
                out += digits.substr(static_cast<std::size_t>(whole));
            }
        } else {
            out += "0.";
            // 0.05 arrives as 5e-02, so one zero goes between the point and the digits.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
        return out;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += fmt::format("e{}{}", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out;
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        // Unsigned, so that the bytes of a multi-byte UTF-8 character stay at 0x80 or above. As
        // negative signed values they would pass the test for less than 0x20 and index kHex out of
        // bounds.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 0x08: out += "\\b"; break;
            case 0x09: out += "\\t"; break;
            case 0x0A: out += "\\n"; break;
            case 0x0C: out += "\\f"; break;
            case 0x0D: out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

namespace {

using support::is_valid_utf8;

}  // namespace

void Writer::newline_indent() {
    if (style_ != Style::Pretty) return;
    out_ += '\n';
    // Two spaces per open container. close() pops its level first, so the closing bracket lines up
    // with the line on which the container began.
    out_.append(stack_.size() * 2, ' ');
}

void Writer::before_value() {
    // key() has already written the comma and indent and counted the member, so the value follows
    // directly.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (stack_.empty()) return;
    Level& level = stack_.back();
    if (level.count++) out_ += ',';
    newline_indent();
}

void Writer::open(char bracket, bool object) {
    // The comma and indent belong to the parent, so they are written before the new level is
    // pushed.
    before_value();
    out_ += bracket;
    stack_.push_back(Level{object, 0});
}

void Writer::close(char bracket) {
    if (stack_.empty() || stack_.back().object != (bracket == '}')) {
        fail("unbalanced end of an array or object");
        return;
    }
    const Level level = stack_.back();
    stack_.pop_back();
    // An empty container stays on one line, as [] or {}.
    if (level.count) newline_indent();
    out_ += bracket;
}

void Writer::begin_object() { open('{', true); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('[', false); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view name) {
    // A second name in a row is refused too, because the first still waits for its value.
    if (stack_.empty() || !stack_.back().object || after_key_) {
        fail("member name outside an object");
        return;
    }
    Level& level = stack_.back();
    if (level.count++) out_ += ',';
    newline_indent();
    if (!is_valid_utf8(name)) fail("member name is not valid UTF-8");
    append_escaped(out_, name);
    out_ += style_ == Style::Pretty ? ": " : ":";
    last_key_ = name;
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
    before_value();
    out_ += fmt::format("{}", value);
}

void Writer::unsigned_integer(std::uint64_t value) {
    before_value();
    out_ += fmt::format("{}", value);
}

void Writer::f32(float value) {
    before_value();
    if (!std::isfinite(value)) {
        // Written as null the file would not load again; refuse instead.
        const char* what = std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
        // An array element has no member name of its own, so the message then leaves the name out.
        if (stack_.empty() || !stack_.back().object)
            fail(fmt::format("cannot write the non-finite number {}", what));
        else
            fail(fmt::format("cannot write the non-finite number {} in member `{}`", what, last_key_));
        out_ += "null";
        return;
    }
    out_ += format_f32(value);
}

void Writer::string(std::string_view text) {
    before_value();
    if (!is_valid_utf8(text)) fail("text is not valid UTF-8");
    append_escaped(out_, text);
}

void Writer::fail(std::string message) {
    // The first error wins. Writing goes on after it, so callers need not check each call;
    // finish() then returns the error instead of the text.
    if (!error_) error_ = JsonError{std::move(message)};
}

// Callable only on an expiring Writer, because it moves the text out. Without an earlier error the
// document must still be complete: no open container, no name waiting for its value, and some
// output.
Result<std::string> Writer::finish() && {
    if (!error_ && (!stack_.empty() || after_key_ || out_.empty())) fail("unfinished document");
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(out_);
}

}  // namespace morvane::models::json
