/*
 * Edits a TOML text by splicing bytes at offsets the layout scanner found, and reads current
 * values from the parsed tree. A setter first asks find whether the stored value already matches,
 * then goes through set_literal, which overwrites a value in place or falls through to insert_key.
 * An edit ends in reparse, which rebuilds text, tree and layout together, so offsets, entry
 * references and node pointers taken before it are stale. Call ensure_table before a setter when
 * the name may hold an inline table, an array of tables or a plain value: a key added beside one
 * is invalid TOML, and reparse throws.
 */
#include "toml_document.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "morvane/support/utf8.hpp"

namespace morvane::settings {
namespace {

using toml_layout::Entry;
using toml_layout::EntryKind;

// Compares whole path parts, not characters: {ai} is a prefix of {ai, model} and of itself, but
// not of {air}.
bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The table name is one path part even when it contains a dot; an empty key gives the path of the
// table itself.
std::vector<std::string> path_of(std::string_view table, std::string_view key = {}) {
    std::vector<std::string> path{std::string(table)};
    if (!key.empty()) path.emplace_back(key);
    return path;
}

std::string key_text(std::string_view key) {
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    return bare ? std::string(key) : toml_string_literal(key);
}

std::uint64_t clamp_to_toml(std::uint64_t value) {
    // TOML integers are signed 64-bit; a larger count is stored as the largest one.
    return std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max());
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The text as the parser gets it, with the characters the scanner marked as escapes.
std::string parser_text(std::string_view text, const toml_layout::Layout& layout) {
    std::string out;
    // An escape takes at most 10 characters: a backslash, U and eight digits.
    out.reserve(text.size() + 10 * layout.escaped_for_parser.size());
    std::size_t at = 0;
    for (const auto& e : layout.escaped_for_parser) {
        // Copies the untouched text before the mark. This needs the marks in rising order without
        // overlap, which holds because the scanner records them as it moves forward.
        out.append(text.substr(at, e.offset - at));
        const auto code_point = static_cast<std::uint32_t>(e.code_point);
        out += code_point > 0xFFFF ? fmt::format("\\U{:08X}", code_point) : fmt::format("\\u{:04X}", code_point);
        at = e.offset + e.length;
    }
    out.append(text.substr(at));
    return out;
}

// Only a text the scanner has accepted goes to the parser: see toml_layout.hpp.
std::expected<toml::table, std::string> parse_scanned(std::string_view text, const toml_layout::Layout& layout) {
    try {
        if (layout.escaped_for_parser.empty()) return toml::parse(text);
        return toml::parse(parser_text(text, layout));
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        std::string message = fmt::format("{} at line {}, column {}", e.description(), where.line, where.column);
        std::replace(message.begin(), message.end(), '\n', ' ');
        return std::unexpected(std::move(message));
    }
}

}  // namespace

std::string toml_string_literal(std::string_view raw) {
    const std::string text = support::utf8_lossy(raw);
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                // The cast matters where char is signed: a byte such as 0xC3 would be negative and
                // pass for a control character. Bytes from 0x80 up belong to UTF-8 sequences and
                // are copied as they are.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    out.push_back(c);
                }
        }
    }
    out += "\"";
    return out;
}

std::expected<toml::table, std::string> parse_toml(std::string_view text) {
    auto layout = toml_layout::scan(text);
    if (!layout) return std::unexpected(layout.error());
    return parse_scanned(text, *layout);
}

const toml::table* standard_table(const toml::table& root, std::string_view name) {
    const toml::table* table = root.get_as<toml::table>(name);
    return table && !table->is_inline() ? table : nullptr;
}

// The offsets in layout_ refer to text_ itself; an escaped copy made for the parser is dropped
// after parsing.
std::expected<TomlDocument, std::string> TomlDocument::parse(std::string text) {
    TomlDocument doc;
    doc.text_ = std::move(text);
    auto layout = toml_layout::scan(doc.text_);
    if (!layout) return std::unexpected(layout.error());
    auto root = parse_scanned(doc.text_, *layout);
    if (!root) return std::unexpected(root.error());
    doc.root_ = std::move(*root);
    doc.layout_ = std::move(*layout);
    return doc;
}

void TomlDocument::reparse() {
    // The edits only ever produce valid TOML; failing here is a bug in them.
    auto again = parse(std::move(text_));
    if (!again) throw std::logic_error("settings edit produced invalid TOML: " + again.error());
    *this = std::move(*again);
}

// Null means that the table is absent or not a standard one, or that the key is absent. The node
// belongs to root_, so it must not be kept across an edit.
const toml::node* TomlDocument::find(std::string_view table, std::string_view key) const {
    const toml::table* t = standard_table(root_, table);
    return t ? t->get(key) : nullptr;
}

void TomlDocument::ensure_table(std::string_view table) {
    if (standard_table(root_, table)) return;
    // For [[ai]] this takes out the repeated headers, their keys and sub-tables such as [ai.x].
    // Otherwise the new header would define the name a second time.
    if (root_.contains(table)) remove_under(path_of(table));
    append_header(table);
}

void TomlDocument::set_string(std::string_view table, std::string_view key, std::string_view value) {
    const toml::node* node = find(table, key);
    if (node && node->is_string() && *node->value<std::string>() == value) return;
    set_literal(table, key, toml_string_literal(value));
}

void TomlDocument::set_bool(std::string_view table, std::string_view key, bool value) {
    const toml::node* node = find(table, key);
    // The type is tested first because value() in toml++ can convert between types, so an integer
    // 1 could otherwise pass for true.
    if (node && node->is_boolean() && *node->value<bool>() == value) return;
    set_literal(table, key, value ? "true" : "false");
}

void TomlDocument::set_integer(std::string_view table, std::string_view key, std::uint64_t value) {
    // Comparing the clamped number keeps a repeated oversized count from rewriting the line: 2^63
    // is stored as 2^63 - 1 and matches that the next time.
    const std::uint64_t stored = clamp_to_toml(value);
    const toml::node* node = find(table, key);
    if (node && node->is_integer()) {
        const std::int64_t current = *node->value<std::int64_t>();
        if (current >= 0 && static_cast<std::uint64_t>(current) == stored) return;
    }
    set_literal(table, key, std::to_string(stored));
}

void TomlDocument::remove(std::string_view table, std::string_view key) {
    if (!find(table, key)) return;
    remove_under(path_of(table, key));
}

void TomlDocument::set_literal(std::string_view table, std::string_view key, const std::string& literal) {
    const auto path = path_of(table, key);
    for (const Entry& e : layout_.entries) {
        // Keys inside an array of tables are passed over: the elements of [[ai]] give their keys
        // the same path, so a path cannot tell which element is meant.
        if (e.kind == EntryKind::KeyValue && !e.in_array && e.path == path) {
            // In "retries = 3 # max" the replaced bytes are 10 up to 11, so the key, spacing and
            // comment stay. The loop has to end here, since reparse replaces the entries it walks
            // over.
            text_.replace(e.value_begin, e.value_end - e.value_begin, literal);
            reparse();
            return;
        }
    }
    // The key holds a table (a header or dotted keys below it): it becomes a plain value.
    if (find(table, key)) remove_under(path);
    insert_key(table, key, literal);
}

// For {ai, model} this erases model = ..., model.x = ... and [ai.model] with its keys, but leaves
// the [ai] header. Comment and blank lines have no entry, so they stay.
void TomlDocument::remove_under(const std::vector<std::string>& prefix) {
    // Back to front, so earlier offsets stay valid.
    for (auto it = layout_.entries.rbegin(); it != layout_.entries.rend(); ++it) {
        if (starts_with(it->path, prefix)) text_.erase(it->line_begin, it->line_end - it->line_begin);
    }
    reparse();
}

void TomlDocument::insert_key(std::string_view table, std::string_view key, const std::string& literal) {
    const auto& entries = layout_.entries;
    const auto table_path = path_of(table);

    // Under the table's own header: after its last key, else right after the header.
    const auto header = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.kind == EntryKind::Table && !e.in_array && e.path == table_path;
    });
    if (header != entries.end()) {
        const Entry* after = &*header;
        std::string indent;
        // Stops at the next header, because a line added beyond it would belong to that table. The
        // indent ends up as that of the last key.
        for (auto it = std::next(header); it != entries.end() && it->kind == EntryKind::KeyValue; ++it) {
            after = &*it;
            indent = text_.substr(it->line_begin, it->indent_end - it->line_begin);
        }
        insert_line(after->line_end, indent + key_text(key) + " = " + literal);
        return;
    }

    // A table written as dotted keys at the top (ai.model = "..."): one more dotted key after them.
    const Entry* last_dotted = nullptr;
    for (const Entry& e : entries) {
        // Entries are in file order, so the last match wins. at_root keeps the new line ahead of
        // the first header, where a dotted key still counts from the top.
        if (e.kind == EntryKind::KeyValue && e.at_root && starts_with(e.path, table_path)) last_dotted = &e;
    }
    if (last_dotted) {
        const std::string indent =
            text_.substr(last_dotted->line_begin, last_dotted->indent_end - last_dotted->line_begin);
        insert_line(last_dotted->line_end, indent + key_text(table) + "." + key_text(key) + " = " + literal);
        return;
    }

    // Only implied by sub-tables, or just created: it gets a header of its own.
    append_header(table);
    // append_header has reparsed, so entries, header and last_dotted are no longer usable. The new
    // call looks again, finds the fresh header and finishes in the first branch.
    insert_key(table, key, literal);
}

void TomlDocument::append_header(std::string_view table) {
    const std::string& nl = layout_.newline;
    // Counted from body_begin, so a text with just a byte order mark is empty. With LF breaks, "x
    // = 1" without a final break gets two of them before the header, while a text that is one lone
    // break gets none.
    const bool has_content = text_.size() > layout_.body_begin;
    if (has_content && !ends_with(text_, "\n")) text_ += nl;
    // A blank line sets the new table apart from what comes before it.
    if (has_content && !ends_with(text_, nl + nl) && text_.size() > layout_.body_begin + nl.size()) text_ += nl;
    text_ += "[" + key_text(table) + "]" + nl;
    reparse();
}

void TomlDocument::insert_line(std::size_t at, const std::string& line) {
    // For the text "[ai]" without a final break, the insert becomes a break, the line and another
    // break.
    std::string added = line + layout_.newline;
    // The line we follow may be the last one and lack a line break.
    if (at == text_.size() && at > layout_.body_begin && !ends_with(text_, "\n")) added = layout_.newline + added;
    text_.insert(at, added);
    reparse();
}

}  // namespace morvane::settings
