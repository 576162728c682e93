/*
 * Builds the current project schema and renders schemas as one-line debug text, with strings
 * quoted and escaped so that control characters can't break the line.
 */
#include "morvane/models/schema.hpp"

#include <fmt/format.h>

namespace morvane::models {

ProjectSchema ProjectSchema::current() { return ProjectSchema{kCurrentSchemaVersion, kProjectSchemaKind, {}}; }

std::string debug_quoted(const std::string& text) {
    std::string out = "\"";
    // Bytes are read as unsigned so that those from 0x80 up, as in UTF-8 text, don't turn negative
    // and pass the control character test below.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out += fmt::format("\\u{{{:x}}}", c);
                else
                    out.push_back(static_cast<char>(c));
        }
    }
    out += '"';
    return out;
}

std::string debug(const ProjectSchema& schema) {
    std::string extensions;
    for (std::size_t i = 0; i < schema.extensions.size(); ++i) {
        if (i) extensions += ", ";
        extensions += debug_quoted(schema.extensions[i]);
    }
    return fmt::format("ProjectSchema {{ version: {}, kind: {}, extensions: [{}] }}", schema.version,
                       debug_quoted(schema.kind), extensions);
}

}  // namespace morvane::models
