#pragma once
// Reading a tool call's arguments (an untyped JSON value) into an argument
// record. An object is read by field names, an array by position in
// declaration order. The model reads the failure text and corrects its next
// call, so every text is a fixed template.

#include "morvane/ai/wire/records.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <string>

namespace morvane::ai::wire {

// Why a value could not be read. Decoding stops at the first failure. The
// text follows one of the templates shared with the project file's readers
// (morvane/models/persist.hpp), which do the decoding:
// "invalid type: {found}, expected {expected}", "invalid value: {found},
// expected {expected}", "invalid length {length}, expected {expected}",
// "missing field `{field}`", "unknown variant `{variant}`, expected {expected}".
struct DecodeError {
    std::string text;

    // The one-line message handed to the model.
    std::string message() const { return text; }

    bool operator==(const DecodeError&) const = default;
};

// Reads `T` from `value`. `T` is one of the 38 argument records, one of the
// six enumerations or `WireGenerator`; every other type fails to link.
template <class T>
std::expected<T, DecodeError> decode(nlohmann::json value);

}  // namespace morvane::ai::wire
