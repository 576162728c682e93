#pragma once
// Reading a tool call's arguments (an untyped JSON value) into an argument
// record. An object is read by field names, an array by position in
// declaration order. The model reads the failure text and corrects its next
// call, so every text is a fixed template.

#include "morvane/ai/wire/records.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

namespace morvane::ai::wire {

// Why a value could not be read. Decoding stops at the first failure.
struct DecodeError {
    // A value of the wrong kind: "invalid type: {found}, expected {expected}".
    struct InvalidType {
        std::string found;
        std::string expected;
        bool operator==(const InvalidType&) const = default;
    };
    // A value of the right kind out of range: "invalid value: {found}, expected {expected}".
    struct InvalidValue {
        std::string found;
        std::string expected;
        bool operator==(const InvalidValue&) const = default;
    };
    // An array too short or too long: "invalid length {length}, expected {expected}".
    struct InvalidLength {
        std::uint64_t length = 0;
        std::string expected;
        bool operator==(const InvalidLength&) const = default;
    };
    // A required field no key named: "missing field `{field}`".
    struct MissingField {
        std::string field;
        bool operator==(const MissingField&) const = default;
    };
    // A string naming no value: "unknown variant `{variant}`, expected {expected}".
    struct UnknownVariant {
        std::string variant;
        std::string expected;
        bool operator==(const UnknownVariant&) const = default;
    };

    std::variant<InvalidType, InvalidValue, InvalidLength, MissingField, UnknownVariant> value;

    // The one-line message handed to the model.
    std::string message() const;

    bool operator==(const DecodeError&) const = default;
};

// Reads `T` from `value`. `T` is one of the 38 argument records, one of the
// six enumerations or `WireGenerator`; every other type fails to link.
template <class T>
std::expected<T, DecodeError> decode(nlohmann::json value);

}  // namespace morvane::ai::wire
