#pragma once
// A TOML document edited in place. The parser gives the meaning of the text
// (types and values); the layout scanner gives where each key and header
// is. Every edit splices the text and parses it again, so the text is the
// only state and whatever an edit does not touch keeps its exact bytes.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "toml_layout.hpp"

namespace morvane::settings {

// Parses TOML once the layout scanner has screened it (toml++ cannot be
// trusted with every text); the error is the scanner's or the parser's
// message with its position, on one line.
std::expected<toml::table, std::string> parse_toml(std::string_view text);

// The top-level table under `name` when it is a standard table (a bracketed
// header, dotted keys or implied by a sub-table's header); inline tables,
// arrays of tables and plain values are not.
const toml::table* standard_table(const toml::table& root, std::string_view name);

class TomlDocument {
public:
    static std::expected<TomlDocument, std::string> parse(std::string text);

    const std::string& text() const { return text_; }

    // Makes `name` a standard top-level table: anything else under that name
    // is removed and a new header is appended after the existing content.
    void ensure_table(std::string_view table);

    // Each setter leaves the text alone when the key already holds that
    // value with that type; otherwise only the value's bytes are replaced,
    // or a new line is added after the table's last key.
    void set_string(std::string_view table, std::string_view key, std::string_view value);
    void set_bool(std::string_view table, std::string_view key, bool value);
    void set_integer(std::string_view table, std::string_view key, std::uint64_t value);

    // Removes the key's line(s); comments around it stay.
    void remove(std::string_view table, std::string_view key);

private:
    TomlDocument() = default;
    void reparse();
    const toml::node* find(std::string_view table, std::string_view key) const;
    void set_literal(std::string_view table, std::string_view key, const std::string& literal);
    void remove_under(const std::vector<std::string>& prefix);
    void insert_key(std::string_view table, std::string_view key, const std::string& literal);
    void append_header(std::string_view table);
    void insert_line(std::size_t at, const std::string& line);

    std::string text_;
    toml::table root_;
    toml_layout::Layout layout_;
};

// TOML literals as this writer renders them.
std::string toml_string_literal(std::string_view text);

}  // namespace morvane::settings
