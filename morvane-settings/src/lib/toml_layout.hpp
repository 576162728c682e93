#pragma once
// Where things are in the text of a TOML document: every table header and
// every key/value line with its byte offsets. The settings writer edits the
// text through these offsets, so everything it does not touch keeps its
// exact bytes.
//
// The scanner also screens the text before the TOML parser sees it. toml++
// 3.3 reaches undefined behaviour (an unreachable branch in its white-space
// table) when it tests some non-ASCII characters for white space, and fails
// assertions on some malformed lines ("[=", "a = 1979-05-27t:"). So a text
// is refused when the scanner cannot follow its structure, when a bare value
// is not a boolean, number, date or time as TOML writes them, or when it
// holds a non-ASCII character outside strings and comments (TOML allows none
// there) or right after a backslash; the one place where valid TOML still
// trips the parser is marked in Layout::escaped_for_parser. Everything else
// (duplicate keys, ranges of numbers and dates ...) is left to the parser.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::settings::toml_layout {

enum class EntryKind { KeyValue, Table, ArrayTable };

struct Entry {
    EntryKind kind = EntryKind::KeyValue;
    // Absolute key path: the header's path for a header, the enclosing
    // header's path followed by the dotted key for a key/value line.
    std::vector<std::string> path;
    // The whole line(s): from the line's first byte to just after its line
    // break (or the end of the text).
    std::size_t line_begin = 0;
    std::size_t line_end = 0;
    std::size_t indent_end = 0;  // end of the line's leading white space
    // Key/value lines only: the value's bytes, without white space or comment.
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
    // Written before the first header.
    bool at_root = false;
    // An [[array]] header, or anything inside an element of an array of
    // tables: such paths do not name a key of a standard table.
    bool in_array = false;
};

// A character the TOML parser is given as a \u escape instead of as itself.
struct ParserEscape {
    std::size_t offset = 0;  // of its first byte
    std::size_t length = 0;  // in bytes
    char32_t code_point = 0;
};

struct Layout {
    std::size_t body_begin = 0;  // after a UTF-8 byte-order mark
    std::string newline = "\n";  // the document's line break, "\r\n" when it uses those
    std::vector<Entry> entries;  // in document order
    // In document order: every non-ASCII character that begins the text
    // after a line-ending backslash in a multi-line basic string. Written as
    // an escape it means the same and is never tested for white space.
    std::vector<ParserEscape> escaped_for_parser;
};

std::expected<Layout, std::string> scan(std::string_view text);

}  // namespace morvane::settings::toml_layout
