// The argument decoder: one generic reader per field type, driven by the
// record descriptions. Failures are values; the first one ends decoding.

#include "morvane/ai/wire/decode.hpp"

#include "wire/description.hpp"
#include "wire/fields.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::ai::wire {

namespace {

using json = nlohmann::json;
using desc::Record;
using desc::StructKind;

template <class T>
using Result = std::expected<T, DecodeError>;

// How a null met where a record or generator was expected is named: the
// tool-call reader calls it "unit value" at the top of the arguments; every
// other message calls it "null".
enum class NullName { Null, UnitValue };

// The value met, as the messages show it.
std::string describe(const json& value, NullName null_name = NullName::Null) {
    switch (value.type()) {
        case json::value_t::null:
        case json::value_t::discarded: return null_name == NullName::UnitValue ? "unit value" : "null";
        case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case json::value_t::number_float:
            // The JSON writer's shortest form that reads back the same number.
            return fmt::format("floating point `{}`", value.dump());
        case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        case json::value_t::binary: return "byte array";
    }
    return "map";
}

DecodeError invalid_type(const json& value, std::string expected, NullName null_name = NullName::Null) {
    return {DecodeError::InvalidType{describe(value, null_name), std::move(expected)}};
}

DecodeError invalid_value(std::string found, std::string expected) {
    return {DecodeError::InvalidValue{std::move(found), std::move(expected)}};
}

DecodeError invalid_length(std::uint64_t length, std::string expected) {
    return {DecodeError::InvalidLength{length, std::move(expected)}};
}

DecodeError missing_field(std::string_view field) { return {DecodeError::MissingField{std::string(field)}}; }

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
template <class Names>
std::string name_list(const Names& names) {
    if (names.size() == 1) {
        return fmt::format("`{}`", names[0]);
    }
    if (names.size() == 2) {
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    }
    std::string text = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    }
    return text;
}

// ---- Readers by field type ----

template <class T>
struct Reader;

Result<std::uint64_t> read_unsigned(const json& value, std::uint64_t max, std::string_view expected) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max) {
            return std::unexpected(invalid_value(fmt::format("integer `{}`", number), std::string(expected)));
        }
        return number;
    }
    if (value.is_number_integer()) {
        // Values built in code rather than parsed may hold a non-negative
        // number as signed.
        const auto number = value.get<std::int64_t>();
        if (number < 0 || static_cast<std::uint64_t>(number) > max) {
            return std::unexpected(invalid_value(fmt::format("integer `{}`", number), std::string(expected)));
        }
        return static_cast<std::uint64_t>(number);
    }
    return std::unexpected(invalid_type(value, std::string(expected)));
}

template <>
struct Reader<std::uint64_t> {
    static Result<std::uint64_t> read(const json& value) {
        return read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
    }
};

template <>
struct Reader<std::uint32_t> {
    static Result<std::uint32_t> read(const json& value) {
        auto number = read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32");
        if (!number) {
            return std::unexpected(std::move(number.error()));
        }
        return static_cast<std::uint32_t>(*number);
    }
};

template <>
struct Reader<std::uint8_t> {
    static Result<std::uint8_t> read(const json& value) {
        auto number = read_unsigned(value, std::numeric_limits<std::uint8_t>::max(), "u8");
        if (!number) {
            return std::unexpected(std::move(number.error()));
        }
        return static_cast<std::uint8_t>(*number);
    }
};

template <>
struct Reader<double> {
    static Result<double> read(const json& value) {
        if (value.is_number_unsigned()) {
            return static_cast<double>(value.get<std::uint64_t>());
        }
        if (value.is_number_integer()) {
            return static_cast<double>(value.get<std::int64_t>());
        }
        if (value.is_number_float()) {
            return value.get<double>();
        }
        return std::unexpected(invalid_type(value, "f64"));
    }
};

template <>
struct Reader<float> {
    static Result<float> read(const json& value) {
        // Integers convert straight to the nearest float, not through a double.
        if (value.is_number_unsigned()) {
            return static_cast<float>(value.get<std::uint64_t>());
        }
        if (value.is_number_integer()) {
            return static_cast<float>(value.get<std::int64_t>());
        }
        if (value.is_number_float()) {
            return static_cast<float>(value.get<double>());
        }
        return std::unexpected(invalid_type(value, "f32"));
    }
};

template <>
struct Reader<bool> {
    static Result<bool> read(const json& value) {
        if (value.is_boolean()) {
            return value.get<bool>();
        }
        return std::unexpected(invalid_type(value, "a boolean"));
    }
};

template <>
struct Reader<std::string> {
    static Result<std::string> read(const json& value) {
        if (value.is_string()) {
            return value.get<std::string>();
        }
        return std::unexpected(invalid_type(value, "a string"));
    }
};

template <>
struct Reader<std::vector<std::uint64_t>> {
    static Result<std::vector<std::uint64_t>> read(const json& value) {
        if (!value.is_array()) {
            return std::unexpected(invalid_type(value, "a sequence"));
        }
        std::vector<std::uint64_t> ids;
        ids.reserve(value.size());
        for (const json& element : value) {
            auto id = Reader<std::uint64_t>::read(element);
            if (!id) {
                return std::unexpected(std::move(id.error()));
            }
            ids.push_back(*id);
        }
        return ids;
    }
};

template <class E, std::size_t N>
struct Reader<std::array<E, N>> {
    static Result<std::array<E, N>> read(const json& value) {
        const std::string expected = fmt::format("an array of length {}", N);
        if (!value.is_array()) {
            return std::unexpected(invalid_type(value, expected));
        }
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= value.size()) {
                return std::unexpected(invalid_length(value.size(), expected));
            }
            auto element = Reader<E>::read(value[i]);
            if (!element) {
                return std::unexpected(std::move(element.error()));
            }
            out[i] = *element;
        }
        if (value.size() > N) {
            return std::unexpected(invalid_length(value.size(), "fewer elements in array"));
        }
        return out;
    }
};

template <desc::WireEnum E>
struct Reader<E> {
    static Result<E> match(const std::string& text) {
        for (const auto& v : desc::Enum<E>::values) {
            if (v.value == text) {
                return v.variant;
            }
        }
        std::vector<std::string_view> names;
        for (const auto& v : desc::Enum<E>::values) {
            names.push_back(v.value);
        }
        return std::unexpected(DecodeError{DecodeError::UnknownVariant{text, name_list(names)}});
    }

    static Result<E> read(const json& value) {
        if (value.is_string()) {
            return match(value.get_ref<const std::string&>());
        }
        if (value.is_object()) {
            // The externally tagged form of a unit variant: {"16:9": null}.
            if (value.size() != 1) {
                return std::unexpected(invalid_value("map", "map with a single key"));
            }
            const auto entry = value.begin();
            auto variant = match(entry.key());
            if (!variant) {
                return variant;
            }
            if (!entry.value().is_null()) {
                return std::unexpected(invalid_type(entry.value(), "unit"));
            }
            return variant;
        }
        return std::unexpected(invalid_type(value, "string or map"));
    }
};

// ---- Records and generator variants ----

template <class R>
std::string length_text() {
    constexpr std::size_t n = desc::field_count<R>;
    return fmt::format("{} {} with {} element{}", Record<R>::kind == StructKind::Record ? "struct" : "struct variant",
                       Record<R>::name, n, n == 1 ? "" : "s");
}

// The reader of a field's member: an optional field turns null into absent.
template <class M>
Result<M> read_member(const json& value) {
    if constexpr (desc::IsOptional<M>::value) {
        if (value.is_null()) {
            return M{};
        }
        auto inner = Reader<typename M::value_type>::read(value);
        if (!inner) {
            return std::unexpected(std::move(inner.error()));
        }
        return M{std::move(*inner)};
    } else {
        return Reader<M>::read(value);
    }
}

// Reads the entries of `object` by key, in the object's (ascending) key
// order; `skip` is a key already consumed (the generator's tag). Keys that
// name no field are passed over without looking at their values.
template <class R>
Result<R> read_keyed(const json& object, std::string_view skip = {}) {
    R out{};
    std::array<bool, desc::field_count<R>> given{};
    for (const auto& [key, value] : object.items()) {
        if (!skip.empty() && key == skip) {
            continue;
        }
        std::optional<DecodeError> failure;
        desc::each_field<R>([&](const auto& f, auto index) {
            if (f.name != key) {
                return true;
            }
            auto member = read_member<desc::MemberOf<decltype(f)>>(value);
            if (member) {
                out.*(f.member) = std::move(*member);
                given[index] = true;
            } else {
                failure = std::move(member.error());
            }
            return false;
        });
        if (failure) {
            return std::unexpected(std::move(*failure));
        }
    }
    std::optional<DecodeError> missing;
    desc::each_field<R>([&](const auto& f, auto index) {
        if (!desc::IsOptional<desc::MemberOf<decltype(f)>>::value && !given[index]) {
            missing = missing_field(f.name);
            return false;
        }
        return true;
    });
    if (missing) {
        return std::unexpected(std::move(*missing));
    }
    return out;
}

// Reads the elements of `array` from index `first` on, one per field in
// declaration order. Trailing optional fields may be left out.
template <class R>
Result<R> read_positional(const json& array, std::size_t first = 0) {
    R out{};
    const std::size_t given = array.size() - first;
    std::optional<DecodeError> failure;
    desc::each_field<R>([&](const auto& f, auto index) {
        using Member = desc::MemberOf<decltype(f)>;
        if (index >= given) {
            if (!desc::IsOptional<Member>::value) {
                failure = invalid_length(given, length_text<R>());
                return false;
            }
            return true;
        }
        auto member = read_member<Member>(array[first + index]);
        if (!member) {
            failure = std::move(member.error());
            return false;
        }
        out.*(f.member) = std::move(*member);
        return true;
    });
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    constexpr std::size_t n = desc::field_count<R>;
    if (given > n) {
        if constexpr (Record<R>::kind == StructKind::Record) {
            return std::unexpected(invalid_length(given, "fewer elements in array"));
        } else {
            return std::unexpected(
                invalid_length(given, fmt::format("{} element{} in sequence", n, n == 1 ? "" : "s")));
        }
    }
    return out;
}

template <class R>
requires(desc::WireStruct<R>&& Record<R>::kind == StructKind::Record) struct Reader<R> {
    static Result<R> read(const json& value) {
        if (value.is_object()) {
            return read_keyed<R>(value);
        }
        if (value.is_array()) {
            return read_positional<R>(value);
        }
        return std::unexpected(invalid_type(value, fmt::format("struct {}", Record<R>::name), NullName::UnitValue));
    }
};

// ---- The generator: internally tagged by "type" ----

using GeneratorVariants = std::variant<WireGenerator::Text, WireGenerator::Solid, WireGenerator::Shape>;

template <std::size_t I = 0>
Result<WireGenerator> read_variant(std::string_view tag, const json& value, bool keyed) {
    if constexpr (I == std::variant_size_v<GeneratorVariants>) {
        // Unreachable: the tag was matched against the same list.
        return std::unexpected(DecodeError{DecodeError::UnknownVariant{std::string(tag), ""}});
    } else {
        using V = std::variant_alternative_t<I, GeneratorVariants>;
        if (Record<V>::tag != tag) {
            return read_variant<I + 1>(tag, value, keyed);
        }
        auto variant = keyed ? read_keyed<V>(value, desc::Generator::tag_key) : read_positional<V>(value, 1);
        if (!variant) {
            return std::unexpected(std::move(variant.error()));
        }
        return WireGenerator{std::move(*variant)};
    }
}

Result<std::string_view> read_tag(const json& value) {
    static constexpr std::array<std::string_view, 3> tags{
        Record<WireGenerator::Text>::tag, Record<WireGenerator::Solid>::tag, Record<WireGenerator::Shape>::tag};
    if (!value.is_string()) {
        return std::unexpected(invalid_type(value, "variant identifier"));
    }
    const auto& text = value.get_ref<const std::string&>();
    for (std::string_view tag : tags) {
        if (tag == text) {
            return tag;
        }
    }
    return std::unexpected(DecodeError{DecodeError::UnknownVariant{text, name_list(tags)}});
}

template <>
struct Reader<WireGenerator> {
    static Result<WireGenerator> read(const json& value) {
        if (value.is_object()) {
            const auto tag_entry = value.find(desc::Generator::tag_key);
            if (tag_entry == value.end()) {
                return std::unexpected(missing_field(desc::Generator::tag_key));
            }
            auto tag = read_tag(*tag_entry);
            if (!tag) {
                return std::unexpected(std::move(tag.error()));
            }
            return read_variant(*tag, value, true);
        }
        if (value.is_array()) {
            if (value.empty()) {
                return std::unexpected(missing_field(desc::Generator::tag_key));
            }
            auto tag = read_tag(value[0]);
            if (!tag) {
                return std::unexpected(std::move(tag.error()));
            }
            return read_variant(*tag, value, false);
        }
        return std::unexpected(invalid_type(value, fmt::format("internally tagged enum {}", desc::Generator::name)));
    }
};

}  // namespace

std::string DecodeError::message() const {
    struct Writer {
        std::string operator()(const InvalidType& e) const {
            return fmt::format("invalid type: {}, expected {}", e.found, e.expected);
        }
        std::string operator()(const InvalidValue& e) const {
            return fmt::format("invalid value: {}, expected {}", e.found, e.expected);
        }
        std::string operator()(const InvalidLength& e) const {
            return fmt::format("invalid length {}, expected {}", e.length, e.expected);
        }
        std::string operator()(const MissingField& e) const { return fmt::format("missing field `{}`", e.field); }
        std::string operator()(const UnknownVariant& e) const {
            return fmt::format("unknown variant `{}`, expected {}", e.variant, e.expected);
        }
    };
    return std::visit(Writer{}, value);
}

template <class T>
std::expected<T, DecodeError> decode(nlohmann::json value) {
    return Reader<T>::read(value);
}

#define MORVANE_WIRE_DECODE(T) template std::expected<T, DecodeError> decode<T>(nlohmann::json);
MORVANE_WIRE_DECODE(WireTrackKind)
MORVANE_WIRE_DECODE(WireClipParam)
MORVANE_WIRE_DECODE(WireMarkerColor)
MORVANE_WIRE_DECODE(WireEasing)
MORVANE_WIRE_DECODE(WireShape)
MORVANE_WIRE_DECODE(WireCanvasAspect)
MORVANE_WIRE_DECODE(WireGenerator)
MORVANE_WIRE_DECODE(AddTrack)
MORVANE_WIRE_DECODE(AddClip)
MORVANE_WIRE_DECODE(AddGenerated)
MORVANE_WIRE_DECODE(SetGenerator)
MORVANE_WIRE_DECODE(SetClipTransform)
MORVANE_WIRE_DECODE(SetClipCrop)
MORVANE_WIRE_DECODE(AddEffect)
MORVANE_WIRE_DECODE(RemoveEffect)
MORVANE_WIRE_DECODE(SetEffectParam)
MORVANE_WIRE_DECODE(AddTransition)
MORVANE_WIRE_DECODE(RemoveTransition)
MORVANE_WIRE_DECODE(SetTransition)
MORVANE_WIRE_DECODE(SetParamKeyframe)
MORVANE_WIRE_DECODE(RemoveParamKeyframe)
MORVANE_WIRE_DECODE(SetParamConstant)
MORVANE_WIRE_DECODE(SetClipSpeed)
MORVANE_WIRE_DECODE(SetSpeedCurve)
MORVANE_WIRE_DECODE(SetClipPitch)
MORVANE_WIRE_DECODE(SetClipAudio)
MORVANE_WIRE_DECODE(SetDenoise)
MORVANE_WIRE_DECODE(Duck)
MORVANE_WIRE_DECODE(DetectBeats)
MORVANE_WIRE_DECODE(SplitClip)
MORVANE_WIRE_DECODE(TrimClip)
MORVANE_WIRE_DECODE(MoveClip)
MORVANE_WIRE_DECODE(RemoveClip)
MORVANE_WIRE_DECODE(RemoveTrack)
MORVANE_WIRE_DECODE(SetTrackEnabled)
MORVANE_WIRE_DECODE(SetTrackMuted)
MORVANE_WIRE_DECODE(SetTrackLocked)
MORVANE_WIRE_DECODE(RippleDelete)
MORVANE_WIRE_DECODE(ShiftClips)
MORVANE_WIRE_DECODE(RippleInsert)
MORVANE_WIRE_DECODE(LinkClips)
MORVANE_WIRE_DECODE(AddMarker)
MORVANE_WIRE_DECODE(RemoveMarker)
MORVANE_WIRE_DECODE(SetMarker)
MORVANE_WIRE_DECODE(SetCanvas)
#undef MORVANE_WIRE_DECODE

}  // namespace morvane::ai::wire
