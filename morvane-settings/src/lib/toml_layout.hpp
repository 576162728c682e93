#pragma once
// Where things are in the text of a TOML document: every table header and
// every key/value line with its byte offsets. The settings writer edits the
// text through these offsets, so everything it does not touch keeps its
// exact bytes. The scanner expects a document that the TOML parser has
// already accepted; it checks only what it needs to find its way.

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

struct Layout {
    std::size_t body_begin = 0;  // after a UTF-8 byte-order mark
    std::string newline = "\n";  // the document's line break, "\r\n" when it uses those
    std::vector<Entry> entries;  // in document order
};

std::expected<Layout, std::string> scan(std::string_view text);

}  // namespace morvane::settings::toml_layout
